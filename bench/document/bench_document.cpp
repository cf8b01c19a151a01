// Loading, writing, the playback caption lookup and the check report on large generated documents.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QFile>
#include <QTemporaryDir>

#include "GenSami.h"
#include "document/SAMIFile.h"
#include "document/StrGrid.h"
#include "document/TextFile.h"

namespace {

// Made on first use, so a run filtered to one size does not generate the other.
BenchFile& File(int syncs) {
    if (syncs == 50000) {
        static BenchFile small(50000);
        return small;
    }
    static BenchFile large(500000);
    return large;
}

void BM_Floor(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray b = file.readAll();
        QString s = QString::fromUtf8(b.constData() + 3, b.size() - 3);
        benchmark::DoNotOptimize(s.constData());
    }
    state.counters["MB"] = double(f.bytes) / 1e6;
}

// Reading the file and building the document; freeing it afterwards is not timed.
void BM_Load(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* doc = new TSAMIFile;
        doc->SetSAMI(f.path, loNone);
        benchmark::DoNotOptimize(doc->BODY.Count());
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
}

// The same on one thread (large bodies are otherwise read in parts on every core).
void BM_LoadOneThread(benchmark::State& state) {
    SetLoadParts(qsizetype(1) << 40, 1);
    BM_Load(state);
    SetLoadParts(qsizetype(1) << 19, 0);
}

void BM_LoadWithTidying(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* doc = new TSAMIFile;
        doc->SetSAMI(f.path, loBR | loNL);
        benchmark::DoNotOptimize(doc->BODY.Count());
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
}

void BM_Write(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    TSAMIFile doc;
    doc.SetSAMI(f.path, loNone);
    const QString out = f.dir.filePath(QStringLiteral("out.smi"));
    for (auto _ : state) doc.Write(out, TTextEncoding::encUtf8);
}

// The file system's share of a save: the same bytes, already encoded, written as every save writes
// them (a temporary file flushed to disk, then renamed over the old one).
void BM_WriteBytesOnly(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    TSAMIFile doc;
    doc.SetSAMI(f.path, loNone);
    const QByteArray bytes = EncodeText(doc.WriteText(), TTextEncoding::encUtf8);
    const QString out = f.dir.filePath(QStringLiteral("out.smi"));
    for (auto _ : state) WriteFileAtomic(out, bytes);
}

// The text and its bytes without the file system.
void BM_WriteInMemory(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    TSAMIFile doc;
    doc.SetSAMI(f.path, loNone);
    for (auto _ : state) {
        const QByteArray b = EncodeText(doc.WriteText(), TTextEncoding::encUtf8);
        benchmark::DoNotOptimize(b.constData());
    }
}

// Building the document from text already in memory (no file read, no decode).
void BM_LoadFromText(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    const QString text = ReadTextFile(f.path);
    for (auto _ : state) {
        auto* doc = new TSAMIFile;
        doc->LoadSAMI(text, loNone);
        benchmark::DoNotOptimize(doc->BODY.Count());
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
}

// The sync list read back into the body, as after every stamp on the list page.
void BM_LoadFromGrid(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    TSAMIFile doc;
    doc.SetSAMI(f.path, loNone);
    TStrTable grid;
    doc.BODY.SaveToGrid(grid);
    for (auto _ : state) benchmark::DoNotOptimize(doc.BODY.LoadFromGrid(grid));
    state.counters["rows"] = grid.RowCount();
}

// Linear on hostile input: one unclosed 5 MB paragraph, and a million "<".
void BM_LoadPathological(benchmark::State& state) {
    const QString head = QStringLiteral("<SAMI>\r\n<BODY>\r\n");
    const QString text =
        state.range(0) == 0 ? head + QStringLiteral("<SYNC Start=1><P Class=KRCC>") + QString(5 << 20, QLatin1Char('a'))
                            : head + QString(1000000, QLatin1Char('<'));
    for (auto _ : state) {
        TSAMIFile doc;
        doc.LoadSAMI(text, loBR | loNL);
        benchmark::DoNotOptimize(doc.BODY.Count());
    }
}

void BM_LoadedMemory(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    const qsizetype chars = ReadTextFile(f.path).size();
    // Loaded from the file: paragraph texts share the text read, which the document then keeps alive.
    // Large blocks come from mmap, so those count too.
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    for (auto _ : state) {
        const size_t before = inUse();
        TSAMIFile doc;
        doc.SetSAMI(f.path, loNone);
        const size_t after = inUse();
        state.counters["doc_MB"] = double(after - before) / 1e6;
        state.counters["text_MB"] = double(chars) * 2 / 1e6;
        state.counters["ratio"] = double(after - before) / (double(chars) * 2);
    }
}

// Playback: the position moves forward 50 ms per call, as the caption follower does.
void BM_FindSyncStripText(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    TSAMIFile doc;
    doc.SetSAMI(f.path, loNone);
    int32_t pos = 0, real = 0;
    QString text;
    const int32_t last = 1000 + int32_t(state.range(0)) / 2 * 3000;
    for (auto _ : state) {
        doc.FindSyncStripText(pos, 0, text, real);
        pos += 50;
        if (pos > last) {
            state.PauseTiming();
            pos = 0;
            real = 0;
            doc.FindSyncStripText(pos, 0, text, real);  // a seek back to the start walks from the first sync
            state.ResumeTiming();
        }
    }
}

void BM_FindSyncStripTextSeek(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    TSAMIFile doc;
    doc.SetSAMI(f.path, loNone);
    int32_t real = 0;
    QString text;
    bool back = false;
    for (auto _ : state) {
        // Alternating seeks to the end and back to the start: a full walk each time.
        doc.FindSyncStripText(back ? 0 : 2000000000, 0, text, real);
        back = !back;
    }
}

void BM_CheckSMI(benchmark::State& state) {
    BenchFile& f = File(static_cast<int>(state.range(0)));
    TSAMIFile doc;
    doc.SetSAMI(f.path, loNone);
    TStrList msg;
    for (auto _ : state) doc.CheckSMI(msg, 800, 8000, 50);
}

}  // namespace

BENCHMARK(BM_Floor)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOneThread)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithTidying)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytesOnly)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteInMemory)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromText)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromGrid)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPathological)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedMemory)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindSyncStripText)->Arg(500000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindSyncStripTextSeek)->Arg(500000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckSMI)->Arg(500000)->Unit(benchmark::kMillisecond);
