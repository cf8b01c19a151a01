// Sync stamping measured on the real main window and pipeline (run by hand, figures in the notes):
// how far the stamped value lies from the playback position at the moment the key event arrived, the time from
// the key event to the tag shown in the view, and F2 with a row insertion and its undo in a 100,000-row list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

#include "GuiBenchMain.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "media/PlayerControl.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSync.h"
#include "workspace/SyncStamp.h"
#include "workspace/fMain.h"

namespace {

const QString kMedia = QStringLiteral(CALVETTA_BENCH_MEDIA);

// Caption lines without syncs (n of them), or n timed captions with their clearing syncs.
QString MakeSami(int n, bool timed) {
    QString s = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {text-align:center;}\r\n"
        ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    for (int i = 0; i < n; ++i) {
        if (timed) {
            s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n%2번째 자막\r\n").arg(i * 2000).arg(i);
            s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;\r\n").arg(i * 2000 + 1500);
        } else {
            s += QStringLiteral("%1번째 자막\r\n").arg(i);
        }
    }
    s += QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    return s;
}

void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// Reads the pipeline's position the moment a stamping key arrives, before any widget sees it.
class TKeyArrival : public QObject {
public:
    TPlayerControl* Player = nullptr;
    qint64 Position = -1;
    QElapsedTimer Clock;
    qint64 ArrivedNs = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        // Short cuts are matched on the override event that comes before the key press.
        if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) && Position < 0) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_F2 || key == Qt::Key_F3) {
                ArrivedNs = Clock.nsecsElapsed();
                Position = Player->Graph().Position();
            }
        }
        return QObject::eventFilter(o, e);
    }
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

// 200 presses of F2 in the text view and 200 in the list while the media plays, about 10 per second.
void BM_StampAccuracy(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.smi"));
    WriteTextFile(file, MakeSami(500, false), TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1100, 750);
    form.show();
    // Short cuts reach only the active window.
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form)) {
        state.SkipWithError("the window did not become active: short cuts would not reach it");
        return;
    }
    form.OpenGivenFile(kMedia);
    form.SmiOpen(file);
    TPlayerControl& player = form.Media()->Player();
    TKeyArrival arrival;
    arrival.Player = &player;
    arrival.Clock.start();
    qApp->installEventFilter(&arrival);
    std::vector<double> diffs, latencies;
    for (auto _ : state) {
        form.Commands().Execute(QStringLiteral("ActPlay"));
        Spin(500);
        for (int view = 0; view < 2; ++view) {
            form.UI().PageControl1->setCurrentIndex(view);
            TSciEdit* e = form.CaptionEdit();
            QWidget* target = view == 0 ? static_cast<QWidget*>(e) : form.UI().sgBodyList;
            target->setFocus();
            if (view == 0) {
                const int first = int(e->Lines().ToStringList().indexOf(QStringLiteral("0번째 자막")));
                e->GotoPos(e->PositionFromLine(first));
            } else {
                form.Sync().Grid().SetRow(1);
            }
            for (int i = 0; i < 200; ++i) {
                arrival.Position = -1;
                QTest::keyClick(target, Qt::Key_F2);
                target->repaint();
                const qint64 shownNs = arrival.Clock.nsecsElapsed();
                int stamped = -1;
                if (view == 0) {
                    const int line = e->LineFromPosition(e->GetCurrentPos()) - 1;
                    LineSyncValue(e->Lines().Get(line), stamped);
                } else {
                    TStrGrid& g = form.Sync().Grid();
                    stamped = g.Cell(0, g.Row()).toInt();
                }
                diffs.push_back(double(stamped + 500 - arrival.Position));
                latencies.push_back((shownNs - arrival.ArrivedNs) / 1e6);
                Spin(90);
            }
        }
        form.Commands().Execute(QStringLiteral("ActPause"));
    }
    qApp->removeEventFilter(&arrival);
    std::vector<double> absDiffs;
    for (double d : diffs) absDiffs.push_back(std::abs(d));
    state.counters["presses"] = double(diffs.size());
    state.counters["diff_min_ms"] = *std::min_element(diffs.begin(), diffs.end());
    state.counters["diff_max_ms"] = *std::max_element(diffs.begin(), diffs.end());
    state.counters["abs_diff_p95_ms"] = Percentile(absDiffs, 0.95);
    state.counters["over_1ms"] =
        double(std::count_if(absDiffs.begin(), absDiffs.end(), [](double d) { return d > 1; }));
    state.counters["shown_median_ms"] = Percentile(latencies, 0.5);
    state.counters["shown_p95_ms"] = Percentile(latencies, 0.95);
    state.counters["shown_max_ms"] = Percentile(latencies, 1.0);
    form.close();
}
BENCHMARK(BM_StampAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond);

// F2 in the list (insert mode: a row insertion plus its undo step) and the undo of it, in a 100,000-row list.
void BM_ListStampAndUndo(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.smi"));
    WriteTextFile(file, MakeSami(int(state.range(0)) / 2, true), TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1100, 750);
    form.show();
    // Short cuts reach only the active window.
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form)) {
        state.SkipWithError("the window did not become active: short cuts would not reach it");
        return;
    }
    form.OpenGivenFile(kMedia);
    form.SmiOpen(file);
    form.UI().PageControl1->setCurrentIndex(1);
    QTableView* list = form.UI().sgBodyList;
    list->setFocus();
    TStrGrid& g = form.Sync().Grid();
    g.SetRow(g.RowCount() / 2);
    double stamp = 0, undo = 0, refresh = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(list, Qt::Key_F2);
        list->repaint();
        stamp += t.nsecsElapsed() / 1e6;
        t.restart();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        list->repaint();
        undo += t.nsecsElapsed() / 1e6;
        t.restart();
        form.Sync().RefreshPanel(g.Row());
        form.Sync().EditPanel()->repaint();
        refresh += t.nsecsElapsed() / 1e6;
    }
    state.counters["rows"] = g.RowCount();
    state.counters["f2_insert_ms"] = stamp / state.iterations();
    state.counters["undo_ms"] = undo / state.iterations();
    state.counters["panel_refresh_ms"] = refresh / state.iterations();
    form.close();
}
BENCHMARK(BM_ListStampAndUndo)->Arg(100000)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
