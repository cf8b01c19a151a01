// Playback figures: caption timing against frame presentation times, CPU while playing, start to first frame.
//   media_playback_bench [timing|timing-lane|cpu|start|all] [media file]
//   media_playback_bench jump <film> [key frame spacing in ms, default 10000]
// timing-lane: the caption timing with the audio lane shown under the video and following playback.
// Run under the offscreen platform or a real display; prints one block of figures per measurement.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <map>

#include "MediaTestDoubles.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "media/WaveLane.h"

namespace {

double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5));
    return v[i];
}

struct TRig {
    TTestHost Host;
    TTestLog Log;
    TTestCaptions Captions;
    TMediaPanel Panel;
    std::unique_ptr<TPlayerControl> Control;
    TRig() {
        Log.Level = 0;
        Panel.resize(1280 / 2 + 40, 720 / 2 + 160);
        Panel.show();
        Control = std::make_unique<TPlayerControl>(&Host, &Log, &Captions, &Panel);
        Control->Init();
        Control->Show();
    }
};

// 120+ captions at uneven times with clearing syncs between some of them.
void FillCaptions(TTestCaptions& c, int durationMs) {
    int t = 700;
    for (int i = 0; t < durationMs - 800; ++i) {
        c.Syncs.emplace_back(t, QStringLiteral("<c:$0000FFFF>캡션 #%1</c>\r\nline two of %1").arg(i));
        t += 230 + (i * 97) % 211;  // 230..440 ms apart, never on a frame boundary pattern
        if (i % 5 == 4) {
            c.Syncs.emplace_back(t, QString());
            t += 250;
        }
    }
}

int Timing(const QString& file, bool lane = false) {
    TRig rig;
    rig.Control->MovieOpen(file);
    if (!rig.Control->IsActive()) return 1;
    if (lane) {
        // The lane as the window shows it: under the picture, repainted at every 30 ms poll of the position.
        auto peaks = std::make_shared<TWavePeaks>();
        ComputeWavePeaks(file, *peaks);
        auto* w = new TWaveLane(&rig.Panel);
        if (auto* root = qobject_cast<QVBoxLayout*>(rig.Panel.layout())) root->insertWidget(1, w);
        w->SetPeaks(peaks);
        w->PositionSource = [&rig] { return qint64(rig.Control->GetMovieCurrSync(0)); };
        w->MarksSource = [&rig](qint64 from, qint64 to, std::vector<TLaneMark>& out) {
            for (const auto& [sync, text] : rig.Captions.Syncs)
                if (sync >= from && sync <= to) out.push_back({sync, text.isEmpty(), text.left(20), 0});
        };
        w->show();
        w->SetFollowing(true);
    }
    const int duration = rig.Control->GetDuration();
    FillCaptions(rig.Captions, duration);
    std::map<QString, qint64> firstShown;  // caption key -> first frame pts carrying it
    qint64 lastPts = -1;
    int frames = 0;
    QObject::connect(rig.Panel.VideoWindow, &TVideoWindow::FramePresented, [&](qint64 pts, const QString& key) {
        if (pts == lastPts) return;
        lastPts = pts;
        ++frames;
        if (!firstShown.count(key)) firstShown[key] = pts;
    });
    rig.Control->ActPlay();
    WaitUntil([&] { return !rig.Control->Playing(); }, duration + 5000);

    std::vector<double> deltas;
    int missing = 0, early = 0, late = 0;
    for (const auto& [sync, text] : rig.Captions.Syncs) {
        if (text.isEmpty()) continue;
        auto it = firstShown.find(text);
        if (it == firstShown.end()) {
            ++missing;
            continue;
        }
        const double d = double(it->second - sync);
        deltas.push_back(d);
        if (d < 0) ++early;
        if (d > 40) ++late;
    }
    std::printf("caption timing%s: %s\n", lane ? " with the audio lane shown" : "", qPrintable(file));
    std::printf("  captions %zu, shown %zu, missing %d, frames painted %d\n",
                size_t(std::count_if(rig.Captions.Syncs.begin(), rig.Captions.Syncs.end(),
                                     [](const auto& s) { return !s.second.isEmpty(); })),
                deltas.size(), missing, frames);
    std::printf("  first frame pts - sync (ms): min %.0f  median %.0f  p95 %.0f  max %.0f\n", Percentile(deltas, 0),
                Percentile(deltas, 0.5), Percentile(deltas, 0.95), Percentile(deltas, 1.0));
    std::printf("  early (< 0): %d   late by more than one 40 ms frame (> 40): %d\n", early, late);
    return 0;
}

int Cpu(const QString& file) {
    TRig rig;
    rig.Control->MovieOpen(file);
    if (!rig.Control->IsActive()) return 1;
    FillCaptions(rig.Captions, rig.Control->GetDuration());
    rig.Control->ActPlay();
    Spin(2000);  // settle
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Spin(20000);
    const double cpu = CpuSeconds() - cpu0;
    const double seconds = wall.elapsed() / 1000.0;
    // The follower's own cost: ticks run by hand while playing, as the timer would run them.
    QElapsedTimer tickClock;
    const int ticks = 2000;
    qint64 tickNs = 0;
    double tickCpu = 0;  // this thread's own time: other processes on a shared machine do not count
    for (int i = 0; i < ticks; ++i) {
        const double cpuStart = ThreadCpuSeconds();
        tickClock.start();
        rig.Control->FollowCaption();
        tickNs += tickClock.nsecsElapsed();
        tickCpu += ThreadCpuSeconds() - cpuStart;
        if (i % 50 == 0) QCoreApplication::processEvents();
    }
    rig.Control->ActPause();
    const double perTickUs = tickNs / 1000.0 / ticks;
    std::printf("cpu while playing 1280x720 25 fps with captions: %s\n", qPrintable(file));
    std::printf("  process %.1f%% of one core over %.1f s (all threads: decode, convert, paint)\n",
                100.0 * cpu / seconds, seconds);
    std::printf("  follower tick %.1f us; at one tick per %d ms that is %.3f%% of a core\n", perTickUs,
                rig.Host.Settings.SyncTimer, perTickUs / 1000.0 / rig.Host.Settings.SyncTimer * 100.0);
    std::printf("  follower tick, GUI thread CPU only: %.1f us\n", tickCpu * 1e6 / ticks);
    return 0;
}

int Start(const QString& file) {
    TRig rig;
    std::vector<double> openToFrame;
    for (int i = 0; i < 10; ++i) {
        bool painted = false;
        auto c = QObject::connect(rig.Panel.VideoWindow, &TVideoWindow::FramePresented,
                                  [&](qint64, const QString&) { painted = true; });
        QElapsedTimer t;
        t.start();
        rig.Control->MovieOpen(file);
        WaitUntil([&] { return painted; }, 10000);
        openToFrame.push_back(t.nsecsElapsed() / 1e6);
        QObject::disconnect(c);
        rig.Control->ActMovieClose();
        Spin(50);
    }
    std::printf("start to first frame (open call to first painted frame), 10 runs: %s\n", qPrintable(file));
    std::printf("  min %.1f ms  median %.1f ms  max %.1f ms\n", Percentile(openToFrame, 0),
                Percentile(openToFrame, 0.5), Percentile(openToFrame, 1.0));
    return 0;
}

// Press to picture for jumps on a film with key frames `keyMs` apart: the seek alone (key frame before the target,
// the exact frame) and the whole F5 (its 100 ms wait for more presses included) with the key-frame tolerance at its
// default and at 0. Targets lie inside groups of pictures, where the two kinds of seek differ most.
int Jump(const QString& file, int keyMs) {
    TRig rig;
    rig.Control->MovieOpen(file);
    if (!rig.Control->IsActive()) return 1;
    WaitUntil([&] { return rig.Panel.VideoWindow->ShownPts() >= 0; }, 10000);
    const qint64 length = rig.Control->GetDuration();
    const int distance = rig.Host.Settings.MoveInterval;
    std::vector<qint64> targets;
    for (qint64 t = keyMs + 2300; t + 1000 < length; t += keyMs - 300) targets.push_back(t);
    struct TKind {
        const char* Name;
        int Tolerance;  // -1: the seek alone
        bool Exact;
    } kinds[] = {
        {"seek, key frame before the target", -1, false},
        {"seek, exact frame", -1, true},
        {"F5, tolerance 250 ms", 250, false},
        {"F5, tolerance 0 (exact)", 0, false},
    };
    std::printf("press to picture, %zu jumps each, key frames %d ms apart: %s\n", targets.size(), keyMs,
                qPrintable(file));
    for (const TKind& k : kinds) {
        std::vector<double> ms;
        std::vector<double> off;
        for (const qint64 target : targets) {
            const qint64 from = target - distance;
            rig.Control->SetCurrPosExact(from);
            if (!WaitUntil([&] { return qAbs(rig.Panel.VideoWindow->ShownPts() - from) < 100; }, 20000)) return 1;
            Spin(200);
            // The picture the jump ends on: the key frame before the target for that seek, else one near it.
            const qint64 keyBefore = target / keyMs * keyMs;
            const qint64 slack = k.Tolerance > 0 ? k.Tolerance + 40 : 40;
            qint64 shown = -1;
            QElapsedTimer t;
            auto c = QObject::connect(rig.Panel.VideoWindow, &TVideoWindow::FramePresented,
                                      [&](qint64 pts, const QString&) {
                                          const bool done = k.Tolerance < 0 && !k.Exact ? pts == keyBefore
                                                                                        : qAbs(pts - target) <= slack;
                                          if (done && shown < 0) {
                                              shown = pts;
                                              ms.push_back(t.nsecsElapsed() / 1e6);
                                          }
                                      });
            t.start();
            if (k.Tolerance < 0) {
                if (k.Exact)
                    rig.Control->SetCurrPosExact(target);
                else
                    rig.Control->SetCurrPos(target);
            } else {
                rig.Host.Settings.JumpKeyTolerance = k.Tolerance;
                rig.Control->ActMoveFront();
            }
            WaitUntil([&] { return shown >= 0; }, 20000);
            QObject::disconnect(c);
            if (shown >= 0) off.push_back(double(qAbs(shown - target)));
        }
        std::printf("  %-36s min %7.1f  median %7.1f  max %7.1f ms   picture from target: median %.0f, max %.0f ms\n",
                    k.Name, Percentile(ms, 0), Percentile(ms, 0.5), Percentile(ms, 1.0), Percentile(off, 0.5),
                    Percentile(off, 1.0));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty() && qgetenv("DISPLAY").isEmpty() && qgetenv("WAYLAND_DISPLAY").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(CALVETTA_BENCH_MEDIA);
    int rc = 0;
    if (mode == u"timing" || mode == u"all") rc |= Timing(file);
    if (mode == u"timing-lane" || mode == u"all") rc |= Timing(file, true);
    if (mode == u"cpu" || mode == u"all") rc |= Cpu(file);
    if (mode == u"start" || mode == u"all") rc |= Start(file);
    // Not part of "all": it wants a film with sparse key frames, e.g. 1080p with one every 10 s.
    if (mode == u"jump") rc |= Jump(file, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000);
    return rc;
}
