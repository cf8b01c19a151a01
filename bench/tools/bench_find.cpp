// Find, count and replace over a 50,000-sync text view and a 100,000-row list (run by hand, figures in the notes).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "GuiBenchMain.h"
#include "document/RegExpr.h"
#include "document/StrGrid.h"
#include "editor/SciEdit.h"
#include "tools/TextSearch.h"
#include "tools/fGridFindReplace.h"

namespace {

QString MakeSami(int n) {
    QString s = QStringLiteral("<SAMI>\r\n<BODY>\r\n");
    for (int i = 0; i < n; ++i) {
        s +=
            QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n%2번째 자막 줄입니다<br>둘째 줄\r\n").arg(i * 2000).arg(i);
        s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;\r\n").arg(i * 2000 + 1500);
    }
    return s + QStringLiteral("</BODY>\r\n</SAMI>\r\n");
}

// Count all: plain text through the component, a Korean pattern through PCRE2.
void BM_CountAll(benchmark::State& state) {
    TSciEdit e;
    e.SetCodePage(65001);
    e.LoadFromString(MakeSami(int(state.range(1))));
    const bool pattern = state.range(0) != 0;
    int count = 0;
    for (auto _ : state)
        count = TTextSearch(&e, pattern ? QStringLiteral("자.") : QStringLiteral("자막"), pattern ? kFindRegExp : 0)
                    .CountAll();
    state.counters["matches"] = count;
}
BENCHMARK(BM_CountAll)
    ->Args({0, 2000})
    ->Args({0, 4000})
    ->Args({1, 2000})
    ->Args({1, 4000})
    ->Args({0, 50000})
    ->Args({1, 50000})
    ->Unit(benchmark::kMillisecond);

// Replace all with groups, one undo step, undone after each run.
void BM_ReplaceAll(benchmark::State& state) {
    TSciEdit e;
    e.SetCodePage(65001);
    e.LoadFromString(MakeSami(int(state.range(1))));
    int count = 0;
    for (auto _ : state) {
        count = TTextSearch(&e, QStringLiteral("(\\d+)번째"), kFindRegExp).ReplaceAll(QStringLiteral("\\1번"));
        state.PauseTiming();
        e.Undo();
        state.ResumeTiming();
    }
    state.counters["replaced"] = count;
}
BENCHMARK(BM_ReplaceAll)->Args({0, 2000})->Args({0, 4000})->Args({0, 50000})->Unit(benchmark::kMillisecond);

// Count all over the text column of the list.
void BM_GridCountAll(benchmark::State& state) {
    TStrTable grid;
    grid.SetRowCount(100000);
    for (int r = 0; r < grid.RowCount(); ++r) grid.SetCell(3, r, QStringLiteral("%1번째 자막 줄입니다").arg(r));
    TRegExpr re(GridFindPattern(QStringLiteral("자막"), false, true));
    int count = 0;
    for (auto _ : state) {
        count = 0;
        for (int r = 0; r < grid.RowCount(); ++r) count += GridCountMatches(re, grid.Cell(3, r));
    }
    state.counters["matches"] = count;
}
BENCHMARK(BM_GridCountAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
