// Spell checking of the 50,000-sync bench document on one thread, as a view's background checker runs it, and of
// one line, as a keystroke rechecks it (run by hand, figures in the notes). The dictionaries are opened before
// timing: the window program opens them on a worker at start.
#include <benchmark/benchmark.h>

#include <QFile>

#include "GenSami.h"
#include "document/SAMIFile.h"
#include "document/SpellCheck.h"

namespace {

void OpenDictionaries() {
    TSpellCheck::Instance().StartLoading();
    TSpellCheck::Instance().WaitLoaded();
}

// The first field of each line of a Hunspell word list, every Step-th one.
QStringList DictionaryWords(const QString& file, int step) {
    QStringList words;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return words;
    f.readLine();  // the count
    int i = 0;
    while (!f.atEnd()) {
        const QString w = QString::fromUtf8(f.readLine()).section(QLatin1Char('/'), 0, 0).trimmed();
        if (!w.isEmpty() && i++ % step == 0) words << w;
    }
    return words;
}

// The bench document with other words in every caption: eight English words and four Korean ones from the
// dictionaries' own lists (one in seven garbled), so that few lookups hit the table of words already seen.
QString VariedSami(int syncs) {
    const QStringList en = DictionaryWords(QStringLiteral("/usr/share/hunspell/en_US.dic"), 1);
    const QStringList ko = DictionaryWords(QStringLiteral("/usr/share/hunspell/ko.dic"), 1);
    QString s = GenerateSami(0);
    s.chop(QStringLiteral("</BODY>\r\n</SAMI>\r\n").size());
    int e = 0, k = 0, t = 1000;
    auto word = [](const QStringList& list, int& at) {
        if (list.isEmpty()) return QStringLiteral("word");
        QString w = list[at++ % list.size()];
        if (at % 7 == 0) w += w.right(1);
        return w;
    };
    for (int i = 0; i < syncs; ++i, t += 1500) {
        s += QStringLiteral("<SYNC Start=%1>").arg(t);
        if (i % 2) {
            s += QStringLiteral("<P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n");
            continue;
        }
        s += QStringLiteral("<P Class=KRCC>\r\n");
        for (int j = 0; j < 4; ++j) s += word(ko, k) + (j == 1 ? QStringLiteral("<br>") : QStringLiteral(" "));
        s += QStringLiteral("\r\n<P Class=ENCC>\r\n");
        for (int j = 0; j < 8; ++j) s += word(en, e) + (j == 3 ? QStringLiteral("<br>") : QStringLiteral(" "));
        s += QStringLiteral("\r\n");
    }
    return s + QStringLiteral("</BODY>\r\n</SAMI>\r\n");
}

void BM_SpellBenchText(benchmark::State& state) {
    OpenDictionaries();
    const QString text = GenerateSami(int(state.range(0)));
    size_t misses = 0;
    for (auto _ : state) {
        TSpellScanner scanner(TSpellLanguages::FromText(text));
        misses = scanner.CheckText(text).size();
    }
    state.counters["misspelt"] = double(misses);
}
BENCHMARK(BM_SpellBenchText)->Arg(50000)->Unit(benchmark::kMillisecond);

// Iterations(1): every word is new to the engine only once per process.
void BM_SpellVariedText(benchmark::State& state) {
    OpenDictionaries();
    const QString text = VariedSami(int(state.range(0)));
    size_t misses = 0;
    for (auto _ : state) {
        TSpellScanner scanner(TSpellLanguages::FromText(text));
        misses = scanner.CheckText(text).size();
    }
    state.counters["misspelt"] = double(misses);
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_SpellVariedText)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SpellDocument(benchmark::State& state) {
    OpenDictionaries();
    TSAMIFile doc;
    doc.LoadSAMI(GenerateSami(int(state.range(0))), loNone);
    size_t found = 0;
    for (auto _ : state) found = SpellCheckDocument(doc).size();
    state.counters["misspelt"] = double(found);
}
BENCHMARK(BM_SpellDocument)->Arg(50000)->Unit(benchmark::kMillisecond);

// One caption line in the middle of the document, from the state its line starts in (what a keystroke costs).
void BM_SpellOneLine(benchmark::State& state) {
    OpenDictionaries();
    const QString text = VariedSami(50000);
    TSpellScanner scanner(TSpellLanguages::FromText(text));
    const qsizetype mid = text.indexOf(QStringLiteral("<P Class=ENCC>\r\n"), text.size() / 2) + 16;
    const qsizetype end = text.indexOf(QLatin1Char('\n'), mid) + 1;
    const TSpellState start = scanner.StateAt(text, mid);
    std::vector<TSpellMiss> out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(scanner.Scan(text, mid, end, start, &out));
    }
}
BENCHMARK(BM_SpellOneLine)->Unit(benchmark::kMicrosecond);

// The state at a line start found by scanning from the start of the text (no lookups).
void BM_SpellStateAt(benchmark::State& state) {
    const QString text = GenerateSami(50000);
    TSpellScanner scanner(TSpellLanguages::FromText(text));
    for (auto _ : state) benchmark::DoNotOptimize(scanner.StateAt(text, text.size() - 20));
}
BENCHMARK(BM_SpellStateAt)->Unit(benchmark::kMillisecond);

}  // namespace
