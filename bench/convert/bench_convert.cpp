// SRT import and export of a generated 50,000-cue file, against the floor of reading and decoding it; the
// same cues as WebVTT.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/Env.h"
#include "convert/ExportFormats.h"
#include "convert/SubtitleFormats.h"
#include "document/SAMIFile.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

namespace {

// Cues of two lines, Korean and English, with a tag now and then, as UTF-8 with its mark.
QString GenerateSrt(int cues) {
    static const QString kr[] = {QStringLiteral("안녕, 날씨 좋네"), QStringLiteral("어디 가?"),
                                 QStringLiteral("<i>조심해!</i>")};
    static const QString en[] = {QStringLiteral("Hello, nice weather"), QStringLiteral("Where to?"),
                                 QStringLiteral("Watch out!")};
    QString s;
    s.reserve(qsizetype(cues) * 90);
    int64_t t = 1000;
    for (int i = 0; i < cues; ++i) {
        s += QString::number(i + 1) + QStringLiteral("\r\n") + MsToSrtTime(t) + QStringLiteral(" --> ") +
             MsToSrtTime(t + 2500) + QStringLiteral("\r\n") + kr[i % 3] + QStringLiteral("\r\n") + en[(i + 1) % 3] +
             QStringLiteral("\r\n\r\n");
        t += 3000;
    }
    return s;
}

struct SrtFile {
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;
    SrtFile() {
        path = dir.filePath(QStringLiteral("bench.srt"));
        const QByteArray data = EncodeText(GenerateSrt(50000), TTextEncoding::encUtf8);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        bytes = data.size();
    }
};

SrtFile& File() {
    static SrtFile f;
    return f;
}

TImportOptions Options() {
    TImportOptions o;
    o.Header = DefaultHeader(QStringLiteral("bench"));
    return o;
}

// Reading the file and decoding it: what any import must do at least.
void BM_SrtFloor(benchmark::State& state) {
    SrtFile& f = File();
    for (auto _ : state) {
        const QString s = ReadTextFile(f.path);
        benchmark::DoNotOptimize(s.constData());
    }
    state.counters["MB"] = double(f.bytes) / 1e6;
}

// The same floor the other way: the whole file's bytes, then decoded in one step.
void BM_SrtFloorBytesThenText(benchmark::State& state) {
    SrtFile& f = File();
    for (auto _ : state) {
        const QString s = DecodeText(ReadFileBytes(f.path));
        benchmark::DoNotOptimize(s.constData());
    }
}

// The whole import as a user's import runs it: read, decode, nodes built from the cues (in parts on
// several threads). Freeing the document is not timed.
void BM_SrtImport(benchmark::State& state) {
    SrtFile& f = File();
    const TImportOptions o = Options();
    for (auto _ : state) {
        auto* doc = new TSAMIFile;
        const TImportResult r = ImportFile(*doc, ifSrt, f.path, o);
        benchmark::DoNotOptimize(r.Cues);
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
}

// The same import on one thread.
void BM_SrtImportOneThread(benchmark::State& state) {
    SetImportParts(qsizetype(1) << 40, 1);
    BM_SrtImport(state);
    SetImportParts(qsizetype(1) << 18, 0);
}

// Timings of two jobs run back to back, so that both meet the same load on a shared machine: the second's
// times and its ratio to the first, as medians over the iterations. After runs untimed after each pair.
class TPairedTimes {
public:
    template <class First, class Second, class After>
    void Run(benchmark::State& state, First&& first, Second&& second, After&& after) {
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            Wipe();
            const Clock::time_point t0 = Clock::now();
            first();
            const Clock::time_point t1 = Clock::now();
            Wipe();
            const Clock::time_point t1b = Clock::now();
            second();
            const Clock::time_point t2 = Clock::now();
            const double a = std::chrono::duration<double>(t1 - t0).count();
            after();
            const double b = std::chrono::duration<double>(t2 - t1b).count();
            state.SetIterationTime(b);
            fFirst.push_back(a);
            fRatio.push_back(b / a);
        }
        state.counters["floor_ms"] = Median(fFirst) * 1e3;
        state.counters["ratio"] = Median(fRatio);
    }

private:
    // Both jobs start with caches holding none of their data, as a job does that follows other work.
    void Wipe() {
        if (fWipe.empty()) fWipe.assign(std::size_t(64) << 20, 1);
        for (std::size_t i = 0; i < fWipe.size(); i += 64) fWipe[i] = char(fWipe[i] + 1);
        benchmark::DoNotOptimize(fWipe.data());
    }
    std::vector<char> fWipe;
    static double Median(std::vector<double>& v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    std::vector<double> fFirst, fRatio;
};

// The import against the floor (bytes, then text), each iteration one of each.
void BM_SrtImportAgainstFloor(benchmark::State& state) {
    SrtFile& f = File();
    const TImportOptions o = Options();
    std::unique_ptr<TSAMIFile> doc;
    TPairedTimes().Run(
        state,
        [&] {
            const QString s = DecodeText(ReadFileBytes(f.path));
            benchmark::DoNotOptimize(s.constData());
        },
        [&] {
            doc = std::make_unique<TSAMIFile>();
            benchmark::DoNotOptimize(ImportFile(*doc, ifSrt, f.path, o).Cues);
        },
        [&] { doc.reset(); });
}

// The export against its floor (the same bytes, already made, written the same safe way).
void BM_SrtExportAgainstFloor(benchmark::State& state) {
    SrtFile& f = File();
    TSAMIFile doc;
    ImportFile(doc, ifSrt, f.path, Options());
    const QByteArray bytes = SrtFileBytes(doc, doc.GetLangKind(0));
    const QString floor = f.dir.filePath(QStringLiteral("floor.srt")), out = f.dir.filePath(QStringLiteral("out.srt"));
    TPairedTimes().Run(
        state, [&] { WriteFileAtomic(floor, bytes); }, [&] { Write2SRT(doc, out, doc.GetLangKind(0)); }, [] {});
}

// The long way: the SAMI text made and loaded (what the import did before it built nodes from the cues).
void BM_SrtImportViaSami(benchmark::State& state) {
    SrtFile& f = File();
    const TImportOptions o = Options();
    for (auto _ : state) {
        auto* doc = new TSAMIFile;
        const TImportResult r = ImportText(*doc, ifSrt, ReadTextFile(f.path), o);
        benchmark::DoNotOptimize(r.Cues);
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
}

// The SAMI text alone (no file, no load).
void BM_SrtBuildText(benchmark::State& state) {
    const QString text = ReadTextFile(File().path);
    const TImportOptions o = Options();
    for (auto _ : state) {
        const TImportText t = BuildImportText(ifSrt, text, o);
        benchmark::DoNotOptimize(t.Sami.constData());
    }
}

// Loading the SAMI text an import builds, alone: the loader's share of an import.
void BM_SrtLoadBuiltText(benchmark::State& state) {
    const TImportText t = BuildImportText(ifSrt, ReadTextFile(File().path), Options());
    for (auto _ : state) {
        auto* doc = new TSAMIFile;
        doc->LoadSAMI(t.Sami, loBR);
        benchmark::DoNotOptimize(doc->BODY.Count());
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
}

// The whole export: SRT text, UTF-8, written atomically.
void BM_SrtExport(benchmark::State& state) {
    SrtFile& f = File();
    TSAMIFile doc;
    ImportFile(doc, ifSrt, f.path, Options());
    const QString out = f.dir.filePath(QStringLiteral("out.srt"));
    for (auto _ : state) Write2SRT(doc, out, doc.GetLangKind(0));
}

// The file's bytes without the file system.
void BM_SrtExportBytes(benchmark::State& state) {
    TSAMIFile doc;
    ImportFile(doc, ifSrt, File().path, Options());
    for (auto _ : state) {
        const QByteArray b = SrtFileBytes(doc, doc.GetLangKind(0));
        benchmark::DoNotOptimize(b.constData());
    }
}

// The floor of an export: the same bytes as BM_SrtExport writes, already made, written atomically.
void BM_SrtExportWriteFloor(benchmark::State& state) {
    SrtFile& f = File();
    TSAMIFile doc;
    ImportFile(doc, ifSrt, f.path, Options());
    const QByteArray bytes = SrtFileBytes(doc, doc.GetLangKind(0));
    const QString out = f.dir.filePath(QStringLiteral("floor.srt"));
    for (auto _ : state) WriteFileAtomic(out, bytes);
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// The Windows Media script of the same document.
void BM_AsfScriptExport(benchmark::State& state) {
    SrtFile& f = File();
    TSAMIFile doc;
    ImportFile(doc, ifSrt, f.path, Options());
    const QString out = f.dir.filePath(QStringLiteral("out.xml"));
    for (auto _ : state) Write2ASFScript(doc, out, doc.GetLangKind(0));
}

// The same cues as WebVTT: a voice span, a class span and a reference now and then, LF line ends, no mark.
QString GenerateVtt(int cues) {
    static const QString kr[] = {QStringLiteral("<v 민수>안녕, 날씨 좋네</v>"), QStringLiteral("어디 가?"),
                                 QStringLiteral("<i>조심해!</i>")};
    static const QString en[] = {QStringLiteral("Hello, nice weather"), QStringLiteral("Where to? &amp; why"),
                                 QStringLiteral("<c.yellow>Watch out!</c>")};
    QString s = QStringLiteral("WEBVTT\n\n");
    s.reserve(qsizetype(cues) * 90);
    int64_t t = 1000;
    auto time = [](int64_t ms) { return MsToSrtTime(ms).replace(QLatin1Char(','), QLatin1Char('.')); };
    for (int i = 0; i < cues; ++i) {
        s += QString::number(i + 1) + QStringLiteral("\n") + time(t) + QStringLiteral(" --> ") + time(t + 2500) +
             QStringLiteral(" align:center\n") + kr[i % 3] + QStringLiteral("\n") + en[(i + 1) % 3] +
             QStringLiteral("\n\n");
        t += 3000;
    }
    return s;
}

struct VttFile {
    QTemporaryDir dir;
    QString path;
    VttFile() {
        path = dir.filePath(QStringLiteral("bench.vtt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(GenerateVtt(50000).toUtf8());
    }
};

VttFile& Vtt() {
    static VttFile f;
    return f;
}

void BM_VttImport(benchmark::State& state) {
    const TImportOptions o = Options();
    const QString path = Vtt().path;
    for (auto _ : state) {
        auto* doc = new TSAMIFile;
        benchmark::DoNotOptimize(ImportFile(*doc, ifVTT, path, o).Cues);
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
}

void BM_VttExport(benchmark::State& state) {
    TSAMIFile doc;
    ImportFile(doc, ifVTT, Vtt().path, Options());
    const QString out = Vtt().dir.filePath(QStringLiteral("out.vtt"));
    for (auto _ : state) Write2VTT(doc, out, doc.GetLangKind(0));
}

}  // namespace

BENCHMARK(BM_VttImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VttExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtFloorBytesThenText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SrtImportOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SrtImportAgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SrtExportAgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SrtImportViaSami)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SrtBuildText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtLoadBuiltText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtExportBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtExportWriteFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsfScriptExport)->Unit(benchmark::kMillisecond);
