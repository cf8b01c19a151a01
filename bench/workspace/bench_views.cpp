// Time to fill the text view and the sync list with a large document (run by hand, figures in the notes).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <vector>

#include "GuiBenchMain.h"
#include "SpellSami.h"
#include "document/SpellCheck.h"
#include "document/uTimeCode.h"
#include "editor/EditStyle.h"
#include "editor/SciEdit.h"
#include "editor/SpellMarks.h"
#include "workspace/MainSpell.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

// A SAMI text with n syncs: a caption and a clearing sync each, Hangul text.
QString MakeSami(int n) {
    QString s = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {text-align:center;}\r\n"
        ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    for (int i = 0; i < n; ++i) {
        s +=
            QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n%2번째 자막 줄입니다<br>둘째 줄\r\n").arg(i * 2000).arg(i);
        s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;\r\n").arg(i * 2000 + 1500);
    }
    s += QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    return s;
}

void BM_LoadText(benchmark::State& state) {
    const QString text = MakeSami(static_cast<int>(state.range(0)));
    TSciLexerStyle sami;
    sami.SetLexer(4);
    sami.SetStyleBits(8);
    TSciEdit e;
    ApplyEditStyle(&e, QStringLiteral("SAMI"), true, {nullptr, &sami, nullptr});
    e.resize(600, 500);
    e.show();
    for (auto _ : state) {
        e.LoadFromString(text);
        e.repaint();  // includes styling what the view shows
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_LoadText)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SaveText(benchmark::State& state) {
    TSciEdit e;
    e.LoadFromString(MakeSami(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        e.SaveToStream(&b);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_SaveText)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FillList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    TSyncListModel m;
    QTableView v;
    v.setModel(&m);
    v.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v.verticalHeader()->setDefaultSectionSize(17);
    v.resize(600, 500);
    v.show();
    for (auto _ : state) {
        m.BeginBulk();
        m.SetRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            m.SetCell(0, r, QString::number(r * 1000));
            m.SetCell(1, r, QStringLiteral("KRCC"));
            m.SetCell(3, r, QStringLiteral("%1번째 자막 줄입니다<br>둘째 줄").arg(r));
        }
        m.EndBulk();
        v.repaint();
    }
}
BENCHMARK(BM_FillList)->Arg(100000)->Unit(benchmark::kMillisecond);

// The main window with a 50,000-sync file: opening on the text page, then to the list page and back.
void BM_FormMainOpenAndSwitch(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.smi"));
    WriteTextFile(file, MakeSami(static_cast<int>(state.range(0))), TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    double open = 0, toList = 0, toText = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        form.SmiOpen(file);
        form.repaint();
        open += t.nsecsElapsed() / 1e6;
        t.restart();
        form.UI().PageControl1->setCurrentIndex(1);
        form.repaint();
        toList += t.nsecsElapsed() / 1e6;
        t.restart();
        form.UI().PageControl1->setCurrentIndex(0);
        form.repaint();
        toText += t.nsecsElapsed() / 1e6;
    }
    state.counters["open_ms"] = open / state.iterations();
    state.counters["to_list_ms"] = toList / state.iterations();
    state.counters["to_text_ms"] = toText / state.iterations();
}
BENCHMARK(BM_FormMainOpenAndSwitch)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 50,000-cue file imported by the window as a dropped file is (options as first offered): detection, the
// import, and the text page filled and painted. Range(1): 0 SubRip, 1 WebVTT.
void BM_FormMainImport(benchmark::State& state) {
    QTemporaryDir dir;
    const bool vttFile = state.range(1) == 1;
    const QString file = dir.filePath(vttFile ? QStringLiteral("big.vtt") : QStringLiteral("big.srt"));
    QString text = vttFile ? QStringLiteral("WEBVTT\n\n") : QString();
    for (int i = 0; i < state.range(0); ++i) {
        QString from = MsToSrtTime(i * 2000), to = MsToSrtTime(i * 2000 + 1500);
        if (vttFile)
            text += QStringLiteral(
                        "%1\n%2 --> %3 align:center\n<v 민수>%4번째 자막 줄입니다</v>\n<i>둘째 줄</i> &amp; 끝\n\n")
                        .arg(i + 1)
                        .arg(from.replace(QLatin1Char(','), QLatin1Char('.')),
                             to.replace(QLatin1Char(','), QLatin1Char('.')))
                        .arg(i);
        else
            text += QStringLiteral("%1\n%2 --> %3\n%4번째 자막 줄입니다\n<i>둘째 줄</i> & 끝\n\n")
                        .arg(i + 1)
                        .arg(from, to)
                        .arg(i);
    }
    WriteTextFile(file, text, TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    // The process's processor time, every thread's: what the import costs on a machine that is not busy.
    double cpu = 0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        form.ImportGivenFile(file, false, false);
        form.repaint();
        cpu += double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
    }
    state.counters["syncs"] = form.Document().BODY.SyncCount();
    state.counters["process_cpu_ms"] = cpu / state.iterations();
}
BENCHMARK(BM_FormMainImport)
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Spelling of a 50,000-sync bilingual document in the window: the background check after opening (wall time to
// the last mark, the GUI thread's time in its slices, the longest slice), then keystrokes typed into an English and
// a Korean caption: the checking each costs on the GUI thread, and the thread's time from the key's handling to the
// marks painted. Times are the GUI thread's processor time.
void BM_SpellLargeDocument(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("spell.smi"));
    WriteTextFile(file, kSpellSamiHead + SpellSamiBody(int(state.range(0))) + QStringLiteral("</BODY>\r\n</SAMI>\r\n"),
                  TTextFormat{TTextEncoding::encUtf8});
    TSpellCheck::Instance().StartLoading();
    TSpellCheck::Instance().WaitLoaded();
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    TFormMainSpell* spell = form.Spell();
    TSpellMarks* marks = spell->TextMarks();
    TSciEdit* e = form.CaptionEdit();
    std::vector<double> key, keyCpu;
    double open = 0, settle = 0, gui = 0, slice = 0, found = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        form.SmiOpen(file);
        open += t.nsecsElapsed() / 1e6;
        marks->ResetTimes();
        if (!QTest::qWaitFor([&] { return spell->Active() && !marks->Pending(); }, 120000)) {
            state.SkipWithError("the check did not end");
            return;
        }
        settle += t.nsecsElapsed() / 1e6;
        gui += marks->CheckNs() / 1e6;
        slice = std::max(slice, marks->LongestSliceNs() / 1e6);
        found = double(marks->Ranges().size());
        e->setFocus();
        for (const QString& at : {QStringLiteral("Please close the door"), QStringLiteral("문을 닫아 주세요")}) {
            const int line = int(e->Lines().ToStringList().indexOf(at, 20000));
            e->GotoPos(e->GetLineEndPosition(line));
            for (const QChar c : QStringLiteral(" somethign 잘못된 말이에욬 right")) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(e, &press);
                // Processor time, not the wall clock: on a busy machine that also counts other processes' turns.
                // Key: the check's slice alone; key and paint: everything from the key's handling to the marks shown.
                marks->ResetTimes();
                const qint64 cpu0 = ThreadCpuNs();
                while (marks->Pending()) QCoreApplication::processEvents();
                e->repaint();
                keyCpu.push_back((ThreadCpuNs() - cpu0) / 1e6);
                key.push_back(marks->CheckNs() / 1e6);
            }
        }
    }
    std::sort(key.begin(), key.end());
    const double n = double(state.iterations());
    state.counters["marks"] = found;
    state.counters["open_ms"] = open / n;
    state.counters["settled_ms"] = settle / n;
    state.counters["check_gui_ms"] = gui / n;
    state.counters["longest_slice_ms"] = slice;
    state.counters["key_check_p50_ms"] = key[key.size() / 2];
    state.counters["key_check_p99_ms"] = key[size_t(0.99 * double(key.size() - 1))];
    state.counters["key_check_max_ms"] = key.back();
    std::sort(keyCpu.begin(), keyCpu.end());
    state.counters["key_and_paint_p50_ms"] = keyCpu[keyCpu.size() / 2];
    state.counters["key_and_paint_p99_ms"] = keyCpu[size_t(0.99 * double(keyCpu.size() - 1))];
    state.counters["key_and_paint_max_ms"] = keyCpu.back();
    state.counters["keys"] = double(keyCpu.size());
}
BENCHMARK(BM_SpellLargeDocument)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
