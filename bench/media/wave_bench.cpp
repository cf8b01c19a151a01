// Audio envelope figures: peaks of a 2-hour track (times real time), its cache file's size, and one repaint of the
// lane while playing (a 10 s window, a caption every 2 s).
//   media_wave_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "media/WaveLane.h"
#include "media/WavePeaks.h"

namespace {

const QString kMedia = QStringLiteral(CALVETTA_WAVE_MEDIA);

// Shared between the two benchmarks. BM_LaneRepaint reuses the peaks BM_Peaks2h left here, and
// builds synthetic ones only when that benchmark did not run first.
std::shared_ptr<TWavePeaks> gPeaks;

void BM_Peaks2h(benchmark::State& state) {
    QTemporaryDir cache;
    // Points the cache at a temporary directory, so the cache file is written there and removed
    // when `cache` goes out of scope.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    for (auto _ : state) {
        gPeaks = std::make_shared<TWavePeaks>();
        if (ComputeWavePeaks(kMedia, *gPeaks) != TPeaksResult::prDone) state.SkipWithError("decode failed");
    }
    const double seconds = gPeaks->DurationMs() / 1000.0;
    state.counters["media_s"] = seconds;
    // kIsRate divides by the elapsed time, giving seconds of media per second of run, which is
    // times real time.
    state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
    StoreCachedPeaks(kMedia, *gPeaks);
    state.counters["cache_bytes"] = double(QFileInfo(WavePeaksCacheFile(kMedia)).size());
}
BENCHMARK(BM_Peaks2h)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LaneRepaint(benchmark::State& state) {
    if (!gPeaks) {
        gPeaks = std::make_shared<TWavePeaks>();
        gPeaks->Peaks.resize(720000);
        for (size_t i = 0; i < gPeaks->Peaks.size(); ++i) gPeaks->Peaks[i] = uint16_t((i * 7919) % 30000);
    }
    std::vector<TLaneMark> marks;
    // Marks are generated in rising Ms order, which the lower_bound below relies on. Every third
    // mark has its flag set.
    for (qint64 t = 500; t < gPeaks->DurationMs(); t += 2000)
        marks.push_back({t, (t / 2000) % 3 == 2, QStringLiteral("자막 한 줄 %1").arg(t), int(marks.size())});
    TWaveLane lane;
    lane.resize(int(state.range(0)), 72);
    lane.SetPeaks(gPeaks);
    // Returns the marks with from ≤ Ms ≤ to, found by binary search.
    lane.MarksSource = [&](qint64 from, qint64 to, std::vector<TLaneMark>& out) {
        auto it =
            std::lower_bound(marks.begin(), marks.end(), from, [](const TLaneMark& m, qint64 v) { return m.Ms < v; });
        for (; it != marks.end() && it->Ms <= to; ++it) out.push_back(*it);
    };
    QImage target(lane.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts one hour in and moves 33 ms per iteration.
    qint64 pos = 3600000;
    for (auto _ : state) {
        lane.SetPosition(pos += 33);  // one poll of playback
        lane.render(&target);
    }
}
BENCHMARK(BM_LaneRepaint)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Keeps any platform already set; otherwise uses offscreen so the lane can render without a
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
