// Sync stamping measured on the real main window and pipeline (run by hand, figures in the notes):
// how far the stamped value lies from the playback position at the moment of the key press, quiet and loaded, the time
// from the key event to the tag shown in the view, F2 with a row insertion and its undo in a 100,000-row list, and what
// a stamp while playing costs the GUI thread and the frames in a 50,000-sync document.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "GuiBenchMain.h"
#include "SpellSami.h"
#include "document/SpellCheck.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "editor/SpellMarks.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "workspace/InputMoment.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSpell.h"
#include "workspace/MainSync.h"
#include "workspace/SyncStamp.h"
#include "workspace/fMain.h"

// Qt's own entry for a key press from the window system, with the window system's time stamp (ms).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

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

// Reads the pipeline's position the moment a stamping key reaches the GUI thread, before any widget sees it: the
// value a stamp read in the handler would get.
class TKeyArrival : public QObject {
public:
    TPlayerControl* Player = nullptr;
    qint64 Position = -1;
    qint64 ArrivedNs = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        // Short cuts are matched on the override event that comes before the key press.
        if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) && Position < 0) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_F2 || key == Qt::Key_F3) {
                ArrivedNs = TInputMoment::NowNs();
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

// Threads that only burn a core each, beside the player and the window.
class THogs {
public:
    explicit THogs(int n) {
        for (int i = 0; i < n; ++i)
            fThreads.emplace_back([this] {
                volatile quint64 x = 0;
                while (!fStop.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~THogs() {
        fStop = true;
        for (std::thread& t : fThreads) t.join();
    }

private:
    std::atomic<bool> fStop{false};
    std::vector<std::thread> fThreads;
};

struct TPressFigures {
    std::vector<double> Stamp, Handler, Queue, Shown;
};

void Report(benchmark::State& state, const TPressFigures& f, const char* view) {
    const auto over = [](const std::vector<double>& v) {
        return double(std::count_if(v.begin(), v.end(), [](double d) { return std::abs(d) > 1; }));
    };
    const auto absMax = [](const std::vector<double>& v) {
        double m = 0;
        for (double d : v) m = std::max(m, std::abs(d));
        return m;
    };
    std::vector<double> absStamp, absHandler;
    for (double d : f.Stamp) absStamp.push_back(std::abs(d));
    for (double d : f.Handler) absHandler.push_back(std::abs(d));
    const std::string v(view);
    state.counters[v + "_presses"] = double(f.Stamp.size());
    state.counters[v + "_stamp_over_1ms"] = over(f.Stamp);
    state.counters[v + "_stamp_abs_p99_ms"] = Percentile(absStamp, 0.99);
    state.counters[v + "_stamp_abs_max_ms"] = absMax(f.Stamp);
    state.counters[v + "_handler_over_1ms"] = over(f.Handler);
    state.counters[v + "_handler_abs_p50_ms"] = Percentile(absHandler, 0.5);
    state.counters[v + "_handler_abs_p99_ms"] = Percentile(absHandler, 0.99);
    state.counters[v + "_handler_abs_max_ms"] = absMax(f.Handler);
    state.counters[v + "_queue_p50_ms"] = Percentile(f.Queue, 0.5);
    state.counters[v + "_queue_max_ms"] = Percentile(f.Queue, 1.0);
    state.counters[v + "_shown_p95_ms"] = Percentile(f.Shown, 0.95);
}

// Presses of F2 in the text view and in the list (range(1) each) while the media plays, at irregular intervals of
// 60 to 140 ms, with range(0) CPU hogs beside. Range(2) 1: the document also holds 50,000 bilingual syncs after
// the lines, whose spelling check runs in the background the whole time (started again whenever it ends). A presser
// thread plays the window system: it notes the moment of the press and the pipeline's position then, and hands the key
// (with that moment as its time stamp) to the GUI thread, which gets to it when it can. "stamp": the position the stamp
// wrote (before the delay is added), against the position at the press. "handler": the position when the key reached
// the GUI thread (what a stamp read there would write).
void BM_StampAccuracy(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.smi"));
    const int presses = int(state.range(1));
    const bool spelling = state.range(2) == 1;
    QString text = MakeSami(presses + 100, false);
    if (spelling) {
        text.replace(QStringLiteral("</BODY>"), SpellSamiBody(50000, 100000) + QStringLiteral("</BODY>"));
        text.replace(QStringLiteral("-->"), QStringLiteral(".ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n-->"));
        TSpellCheck::Instance().StartLoading();
        TSpellCheck::Instance().WaitLoaded();
    }
    WriteTextFile(file, text, TTextFormat{TTextEncoding::encUtf8});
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
    const TMediaPlayer& graph = player.Graph();
    TKeyArrival arrival;
    arrival.Player = &player;
    qApp->installEventFilter(&arrival);
    TPressFigures figures[2];
    TSpellMarks* marks = form.Spell()->TextMarks();
    int passes = 0;
    if (spelling) {
        if (!QTest::qWaitFor([&] { return form.Spell()->Active(); }, 60000)) {
            state.SkipWithError("spelling did not start");
            return;
        }
        QObject::connect(marks, &TSpellMarks::Settled, &form, [&] {
            ++passes;
            marks->RecheckAll();
        });
        marks->RecheckAll();
    }
    for (auto _ : state) {
        THogs hogs(int(state.range(0)));
        form.Commands().Execute(QStringLiteral("ActPlay"));
        Spin(500);
        for (int view = 0; view < 2; ++view) {
            // Each view from the film's start: the presses of both together outlast the film.
            player.SetCurrPosExact(0);
            Spin(300);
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
            std::atomic<int> handled{0};
            TPressFigures& f = figures[view];
            std::thread presser([&] {
                std::mt19937 random(7 + view);
                std::uniform_int_distribution<int> gap(60, 140);
                for (int i = 0; i < presses; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
                    // At the start of a millisecond, as the window system's stamp counts it.
                    const qint64 ms = TInputMoment::NowNs() / 1000000;
                    while (TInputMoment::NowNs() / 1000000 == ms) {
                    }
                    qint64 pos = 0, at = 0;
                    bool advancing = false;
                    graph.PositionSample(pos, at, advancing);
                    QMetaObject::invokeMethod(
                        &form,
                        [&, pos, at] {
                            arrival.Position = -1;
                            qt_sendShortcutOverrideEvent(target, ulong(quint32(at / 1000000)), Qt::Key_F2,
                                                         Qt::NoModifier, QString(), false, 1);
                            target->repaint();
                            const double pressMs = double(pos / 1000000);
                            f.Stamp.push_back(form.Sync().LastPosition() - pressMs);
                            f.Handler.push_back(double(arrival.Position) - pressMs);
                            f.Queue.push_back((arrival.ArrivedNs - at) / 1e6);
                            f.Shown.push_back((TInputMoment::NowNs() - arrival.ArrivedNs) / 1e6);
                            ++handled;
                        },
                        Qt::QueuedConnection);
                }
            });
            while (handled.load() < presses) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            presser.join();
        }
        form.Commands().Execute(QStringLiteral("ActPause"));
    }
    qApp->removeEventFilter(&arrival);
    if (spelling) {
        QObject::disconnect(marks, &TSpellMarks::Settled, &form, nullptr);
        state.counters["spell_passes"] = passes;
        state.counters["spell_longest_slice_ms"] = marks->LongestSliceNs() / 1e6;
    }
    Report(state, figures[0], "text");
    Report(state, figures[1], "list");
    form.close();
}
BENCHMARK(BM_StampAccuracy)
    ->ArgNames({"hogs", "presses", "spell"})
    ->Args({0, 400, 0})
    ->Args({2, 400, 0})
    ->Args({0, 400, 1})
    ->Args({2, 400, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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

// F2 in the text view or the list (range(2)) of a 50,000-sync document while the 720p film plays: what a stamp costs the GUI thread (the
// handler, and the longest stretch the thread was held, which includes reading the view into the document), and
// whether frames come later than without stamps. A 1 ms probe timer on the GUI thread records every gap of more than
// 3 ms; each presented frame's lateness is its wall time less its presentation time, taken against the earliest of the
// run. The first half of the run plays without stamps, the second stamps every 300 to 700 ms.
void BM_StampWhilePlayingLargeDocument(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.smi"));
    WriteTextFile(file, MakeSami(int(state.range(0)) / 2, true), TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1100, 750);
    form.show();
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form)) {
        state.SkipWithError("the window did not become active: short cuts would not reach it");
        return;
    }
    form.OpenGivenFile(kMedia);
    form.SmiOpen(file);
    const bool list = state.range(2) == 1;
    TSciEdit* e = form.CaptionEdit();
    QWidget* target = e;
    if (list) {
        form.UI().PageControl1->setCurrentIndex(1);
        target = form.UI().sgBodyList;
        form.Sync().Grid().SetRow(form.Sync().Grid().RowCount() / 2);
    } else {
        const int line = int(e->Lines().ToStringList().indexOf(QStringLiteral("%1번째 자막").arg(state.range(0) / 4)));
        e->GotoPos(e->PositionFromLine(line));
    }
    target->setFocus();

    // F8 of the same view, paused: the cost of one full read.
    QElapsedTimer t;
    t.start();
    form.SetSAMIForce();
    const double f8 = t.nsecsElapsed() / 1e6;

    struct TFrame {
        qint64 WallNs, Pts;
        bool Stamping;
    };
    std::vector<TFrame> frames;
    bool stamping = false;
    QObject::connect(form.Media()->Panel()->VideoWindow, &TVideoWindow::FramePresented, &form,
                     [&](qint64 pts, const QString&) { frames.push_back({TInputMoment::NowNs(), pts, stamping}); });
    std::vector<double> gapsQuiet, gapsStamping, handler;
    qint64 lastProbe = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &form, [&] {
        const qint64 now = TInputMoment::NowNs();
        const double gap = (now - lastProbe) / 1e6;
        if (lastProbe > 0 && gap > 3) (stamping ? gapsStamping : gapsQuiet).push_back(gap);
        lastProbe = now;
    });
    const int presses = int(state.range(1));
    for (auto _ : state) {
        form.Commands().Execute(QStringLiteral("ActPlay"));
        Spin(1000);
        probe.start();
        Spin(presses * 500);
        stamping = true;
        std::mt19937 random(11);
        std::uniform_int_distribution<int> gap(300, 700);
        for (int i = 0; i < presses; ++i) {
            Spin(gap(random));
            QElapsedTimer h;
            h.start();
            QTest::keyClick(target, Qt::Key_F2);
            handler.push_back(h.nsecsElapsed() / 1e6);
        }
        Spin(500);
        probe.stop();
        form.Commands().Execute(QStringLiteral("ActPause"));
    }
    qint64 base = std::numeric_limits<qint64>::max();
    for (const TFrame& f : frames) base = std::min(base, f.WallNs / 1000000 - f.Pts);
    std::vector<double> lateQuiet, lateStamping;
    for (const TFrame& f : frames) (f.Stamping ? lateStamping : lateQuiet).push_back(double(f.WallNs / 1000000 - f.Pts - base));
    const auto over = [](const std::vector<double>& v, double limit) {
        return double(std::count_if(v.begin(), v.end(), [limit](double d) { return d > limit; }));
    };
    state.counters["syncs"] = form.Document().BODY.SyncCount();
    state.counters["f8_read_ms"] = f8;
    state.counters["handler_p50_ms"] = Percentile(handler, 0.5);
    state.counters["handler_max_ms"] = Percentile(handler, 1.0);
    state.counters["quiet_gui_gaps"] = double(gapsQuiet.size());
    state.counters["quiet_gui_gap_max_ms"] = Percentile(gapsQuiet, 1.0);
    state.counters["stamping_gui_gaps"] = double(gapsStamping.size());
    state.counters["stamping_gui_gap_p95_ms"] = Percentile(gapsStamping, 0.95);
    state.counters["stamping_gui_gap_max_ms"] = Percentile(gapsStamping, 1.0);
    state.counters["quiet_frames"] = double(lateQuiet.size());
    state.counters["quiet_late_p99_ms"] = Percentile(lateQuiet, 0.99);
    state.counters["quiet_late_over_40ms"] = over(lateQuiet, 40);
    state.counters["stamping_frames"] = double(lateStamping.size());
    state.counters["stamping_late_p99_ms"] = Percentile(lateStamping, 0.99);
    state.counters["stamping_late_over_40ms"] = over(lateStamping, 40);
    form.close();
}
BENCHMARK(BM_StampWhilePlayingLargeDocument)
    ->ArgNames({"syncs", "presses", "list"})
    ->Args({50000, 30, 0})
    ->Args({50000, 30, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
