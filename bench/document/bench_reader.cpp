// Reading a large SAMI file: the read-and-decode floor against the reader's full piece pass.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "GenSami.h"
#include "document/SAMIReader.h"
#include "document/TextFile.h"

namespace {

// Made on the first call and kept for the process, so every benchmark here reads the same
// 50,000-sync file, and only a run that uses it pays for generating it.
BenchFile& File50k() {
    static BenchFile f(50000);
    return f;
}

void BM_ReadDecodeFloor(benchmark::State& state) {
    BenchFile& f = File50k();
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray b = file.readAll();
        // The file starts with the 3-byte UTF-8 mark that BenchFile writes, so it is skipped and
        // the rest is decoded with no check or encoding detection: the least any reader of this
        // file must do.
        QString s = QString::fromUtf8(b.constData() + 3, b.size() - 3);
        benchmark::DoNotOptimize(s.constData());
    }
    // Counts the whole file per iteration, mark included, so the reported rate compares directly
    // with the other passes that count the same bytes.
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_ReadTextFileAndReaderPass(benchmark::State& state) {
    BenchFile& f = File50k();
    int64_t pieces = 0;
    for (auto _ : state) {
        TSAMIReader r(ReadTextFile(f.path));
        QStringView piece;
        // Reset on each iteration so the counter reports the pieces of one pass, not a sum over
        // all iterations.
        pieces = 0;
        while (!r.Eof()) {
            r.ReadText(piece);
            ++pieces;
        }
        benchmark::DoNotOptimize(piece.data());
    }
    state.counters["pieces"] = double(pieces);
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_ReaderLinePass(benchmark::State& state) {
    BenchFile& f = File50k();
    const QString text = ReadTextFile(f.path);
    for (auto _ : state) {
        TSAMIReader r(text);
        QString line;
        while (!r.Eof()) r.ReadLine(line);
        benchmark::DoNotOptimize(line.constData());
    }
}

}  // namespace

BENCHMARK(BM_ReadDecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextFileAndReaderPass)->Unit(benchmark::kMillisecond);
// ReadTextFile alone: subtracting this from BM_ReadTextFileAndReaderPass leaves the reader's own
// share.
void BM_ReadTextFileOnly(benchmark::State& state) {
    BenchFile& f = File50k();
    for (auto _ : state) {
        const QString s = ReadTextFile(f.path);
        benchmark::DoNotOptimize(s.constData());
    }
}

// The text is read before timing starts, so only the reader's walk over it is measured.
void BM_ReaderPassInMemory(benchmark::State& state) {
    BenchFile& f = File50k();
    const QString text = ReadTextFile(f.path);
    for (auto _ : state) {
        TSAMIReader r(text);
        QStringView piece;
        while (!r.Eof()) r.ReadText(piece);
        benchmark::DoNotOptimize(piece.data());
    }
}

BENCHMARK(BM_ReadTextFileOnly)->Unit(benchmark::kMillisecond);

// A file without a mark: 0 UTF-8 (checked whole, then decoded), 1 code page 949 (found not to be UTF-8 first).
void BM_ReadTextFileWithoutMark(benchmark::State& state) {
    // Both files are built on the first call, whatever its argument, because control passes both
    // declarations; after that each is reused.
    static BenchFile utf8(50000, TTextEncoding::encUtf8, true);
    static BenchFile cp949(50000, TTextEncoding::encDefault, true);
    BenchFile& f = state.range(0) == 0 ? utf8 : cp949;
    for (auto _ : state) {
        const QString s = ReadTextFile(f.path);
        benchmark::DoNotOptimize(s.constData());
    }
    // For the UTF-8 file, f.bytes excludes the removed mark, so the rate is over the bytes
    // actually read.
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_ReadTextFileWithoutMark)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderPassInMemory)->Unit(benchmark::kMillisecond);

// The same pass through the copying form that hands out a QString.
void BM_ReadTextFileAndReaderPassCopying(benchmark::State& state) {
    BenchFile& f = File50k();
    for (auto _ : state) {
        TSAMIReader r(ReadTextFile(f.path));
        QString piece;
        while (!r.Eof()) r.ReadText(piece);
        benchmark::DoNotOptimize(piece.constData());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

BENCHMARK(BM_ReadTextFileAndReaderPassCopying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderLinePass)->Unit(benchmark::kMillisecond);
