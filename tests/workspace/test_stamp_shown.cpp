// Stamps on the real window and pipeline reach what the user watches at once, without F8 or a page switch: the
// caption over the picture, the caption counter under it and the marks of the audio lane. So do their undos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>

#include "ScriptedUI.h"
#include "app/Env.h"
#include "app/fMsg.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "media/WaveLane.h"
#include "workspace/InputMoment.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSync.h"
#include "workspace/MainWave.h"
#include "workspace/fMain.h"

// Qt's own entry for a key press from the window system, with the window system's time stamp (ms).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

// cleanPath folds the two '..' steps into a plain directory path, and the trailing slash lets
// SetUp join file names directly onto it.
const QString kDataDir = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');
// 20 s, 320x240, 25 fps, blue picture, tone.
const QString kVideo = QStringLiteral(CALVETTA_TEST_MEDIA "/t.webm");

// Caption lines not timed yet.
const char kUntimed[] =
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {text-align:center;}\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "하나\r\n둘\r\n셋\r\n</BODY>\r\n</SAMI>\r\n";

// Polls done() until it holds, returning true at once, or returns false once more than timeoutMs
// has passed. Between polls it runs the event loop for up to 10 ms and sleeps 2 ms, so queued
// updates from the player, views and lane can arrive; without processEvents the predicates below
// could never change.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Turns the steady clock's nanoseconds into milliseconds, cut to 32 bits as window-system stamps
// are: 5,000,000,300,000 ns gives 5,000,000.
ulong NowStamp() { return ulong(quint32(TInputMoment::NowNs() / 1000000)); }

// The press carries Ctrl and the release carries no modifier. sendEvent hands the event straight
// to the target with the chosen timestamp, so press-and-hold spotting sees the raw press and
// release.
void SendCtrlF2(QWidget* target, QEvent::Type type, ulong stamp) {
    QKeyEvent key(type, Qt::Key_F2, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier, QString());
    key.setTimestamp(stamp);
    QApplication::sendEvent(target, &key);
}

// One parameter set; Name becomes the gtest case name through the generator at the instantiation.
struct TShownCase {
    const char* Name;
    bool List;     // the sync list, else the text view
    bool Playing;  // else paused, with a seek between the two stamps
    bool Hold;     // press-and-hold spotting, else F2 and F3
};

// Each test runs with a fresh temporary program directory holding the copied data files, its own
// environment installed as the global MyEnv, and a scripted message UI that records box texts in
// boxes.Texts instead of showing them.
class StampShownTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<TMyEnv> env;
    TScriptedUI boxes;
    QByteArray oldCache;

    void SetUp() override {
        const QString prog = dir.path() + QLatin1Char('/');
        for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini", "Calvetta.ini"})
            ASSERT_TRUE(QFile::copy(kDataDir + QLatin1String(name), prog + QLatin1String(name))) << name;
        // The old value is kept so TearDown can put it back; meanwhile anything cached lands under
        // the temporary directory.
        oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", (prog + "cache").toUtf8());
        env = std::make_unique<TMyEnv>(prog);
        env->LoadComplete();
        // The global is set only after LoadComplete, so code that reads it sees a fully loaded
        // environment.
        MyEnv = env.get();
        SetMessageUI(&boxes);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order; MyEnv is cleared before env.reset so the global never
        // points at a destroyed environment.
        SetMessageUI(nullptr);
        MyEnv = nullptr;
        env.reset();
        qputenv("XDG_CACHE_HOME", oldCache);
    }
};

class StampShownCases : public StampShownTest, public ::testing::WithParamInterface<TShownCase> {};

}  // namespace

// Stamps the first caption with F2 (or a held Ctrl+F2) and clears it with F3 (or the release),
// then undoes both with Ctrl+Z. After each step it checks the caption on the video, the counter
// label and the lane's painted marks.
TEST_P(StampShownCases, TheCaptionTheCounterAndTheLaneShowEachStampAndItsUndo) {
    const TShownCase& c = GetParam();
    const QString movie = dir.filePath(QStringLiteral("장면.mkv"));
    ASSERT_TRUE(QFile::copy(kVideo, movie));
    const QString file = dir.filePath(QStringLiteral("장면.smi"));
    WriteTextFile(file, QString::fromUtf8(kUntimed), TTextFormat{TTextEncoding::encUtf8});
    // Written before the main window is built; 1 selects press-and-hold spotting for the Hold
    // cases.
    MyEnv->IniFile->WriteInteger(cfg::HOLD_SPOT, c.Hold ? 1 : 0);

    TFormMain form;
    form.resize(1000, 700);
    form.show();
    QApplication::setActiveWindow(&form);
    // An active window is needed for focus and for the key clicks below to reach the target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.OpenGivenFile(movie);
    TPlayerControl& player = form.Media()->Player();
    ASSERT_TRUE(player.IsActive());
    TVideoWindow* video = form.Media()->Panel()->VideoWindow;
    // A non-negative ShownPts means a first frame is on screen before the captions are opened.
    ASSERT_TRUE(WaitUntil([&] { return video->ShownPts() >= 0; }));
    ASSERT_TRUE(form.SmiOpen(file));
    TWaveLane* lane = form.Wave()->Lane();
    ASSERT_TRUE(WaitUntil([&] { return lane->isVisible(); }));

    TSciEdit* e = form.CaptionEdit();
    TStrGrid& grid = form.Sync().Grid();
    // Page 1 is the sync list and page 0 the text view; the target is the widget of that page.
    form.UI().PageControl1->setCurrentIndex(c.List ? 1 : 0);
    QWidget* target = c.List ? static_cast<QWidget*>(form.UI().sgBodyList) : e;
    target->setFocus();
    int first = -1;
    if (c.List) {
        // Takes the first row whose column 3 holds the first caption's text; the loop stops at
        // that match.
        for (int r = 0; r < grid.RowCount() && first < 0; ++r)
            if (grid.Cell(3, r) == QStringLiteral("하나")) first = r;
        ASSERT_GE(first, 0);
        grid.SetRow(first);
    } else {
        first = int(e->Lines().ToStringList().indexOf(QStringLiteral("하나")));
        ASSERT_GE(first, 0);
        e->GotoPos(e->PositionFromLine(first));
    }

    // Seeks exactly and waits until no seek is under way and the shown frame lies within 40 ms
    // (one frame at 25 fps) of the goal. For example, at(3000) accepts a frame with a pts from
    // 2960 to 3040.
    auto at = [&](qint64 ms) {
        player.SetCurrPosExact(ms);
        return WaitUntil([&] { return !player.Graph().SeekUnderWay() && std::abs(video->ShownPts() - ms) <= 40; });
    };
    if (c.Playing) {
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPlay")));
        ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > 1500; }));
    } else {
        ASSERT_TRUE(at(3000));
    }

    QLabel* counter = form.Media()->Panel()->LblCaptionPos;
    auto shows = [&](const char* text) { return video->CaptionKey().contains(QString::fromUtf8(text)); };
    // True when the lane painted a mark at exactly ms whose Clear flag matches: false for a start,
    // true for a clearing sync.
    auto marked = [&](qint64 ms, bool clear) {
        const auto& marks = lane->PaintedMarks();
        return std::any_of(marks.begin(), marks.end(),
                           [&](const TLaneMark& m) { return m.Ms == ms && m.Clear == clear; });
    };
    auto counts = [&](const char* prefix) { return counter->text().startsWith(QLatin1String(prefix)); };

    // The caption starts: on the picture, counted, marked.
    if (c.Hold) {
        // Sends the shortcut-override step the window system sends first; false means no shortcut
        // took Ctrl+F2, so the press that follows reaches the target.
        ASSERT_FALSE(qt_sendShortcutOverrideEvent(target, NowStamp(), Qt::Key_F2, Qt::ControlModifier, QString(),
                                                  false, 1));
        SendCtrlF2(target, QEvent::KeyPress, NowStamp());
    } else {
        QTest::keyClick(target, Qt::Key_F2);
    }
    // The stamped time in ms; the lane marks are checked against it.
    const int start = form.Sync().LastStamp();
    ASSERT_GE(start, 0);
    EXPECT_TRUE(WaitUntil([&] { return shows("하나"); })) << video->CaptionKey().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return counts("0001 {0001,"); })) << counter->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return marked(start, false); }));

    // It is cleared later on.
    if (c.Playing)
        ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > start + 1200; }));
    else
        ASSERT_TRUE(at(4000));
    // With hold spotting, the release writes the clearing sync; the test waits until LastStamp
    // moves off start before reading it.
    if (c.Hold) {
        SendCtrlF2(target, QEvent::KeyRelease, NowStamp());
        ASSERT_TRUE(WaitUntil([&] { return form.Sync().LastStamp() != start; }));
    } else {
        // F3 works from the first caption's row again, whatever row the F2 stamp left selected.
        if (c.List) grid.SetRow(first);
        QTest::keyClick(target, Qt::Key_F3);
    }
    const int end = form.Sync().LastStamp();
    // Holds in both modes: playing waited 1200 ms past start, and the paused case moved from about
    // 3000 to 4000.
    ASSERT_GT(end, start);
    EXPECT_TRUE(WaitUntil([&] { return !video->HasCaption(); })) << video->CaptionKey().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return counts("0001 {0002,"); })) << counter->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return marked(end, true); }));

    // Ctrl+Z of the clearing sync brings the caption back; of the first sync leaves nothing of either on screen.
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    // The first Ctrl+Z takes back the clearing sync, so the caption, its counter and the start
    // mark return while the clear mark goes.
    EXPECT_TRUE(WaitUntil([&] { return shows("하나"); })) << video->CaptionKey().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return counts("0001 {0001,"); })) << counter->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !marked(end, true); }));
    // The second Ctrl+Z takes back the start, so the counter reads zero and no mark of either
    // stamp stays painted.
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return !video->HasCaption(); })) << video->CaptionKey().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return counts("0000 {0000,"); })) << counter->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !marked(start, false); }));

    // Nothing was saved or taken as saved on the way.
    EXPECT_TRUE(c.List ? form.Modified().ModifiedList() : form.Modified().ModifiedEdit());
    // The scripted UI recorded no box on the way.
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    form.Commands().Execute(QStringLiteral("ActPause"));
}

// Six cases: text or list, paused or playing, with the two hold cases always playing.
INSTANTIATE_TEST_SUITE_P(Views, StampShownCases,
                         ::testing::Values(TShownCase{"TextPaused", false, false, false},
                                           TShownCase{"TextPlaying", false, true, false},
                                           TShownCase{"ListPaused", true, false, false},
                                           TShownCase{"ListPlaying", true, true, false},
                                           TShownCase{"TextHeld", false, true, true},
                                           TShownCase{"ListHeld", true, true, true}),
                         [](const ::testing::TestParamInfo<TShownCase>& info) { return info.param.Name; });

// A text the loader refuses (a sync beyond 32 bits typed further down) still takes the stamp; the document keeps what
// it had, the status bar says why the picture does not show it, and no box interrupts the work.
TEST_F(StampShownTest, ATextThatCannotBeReadKeepsTheDocumentAndSaysSo) {
    // Same setup as the parameterized test, without the hold setting or the wait for the lane.
    const QString movie = dir.filePath(QStringLiteral("장면.mkv"));
    ASSERT_TRUE(QFile::copy(kVideo, movie));
    const QString file = dir.filePath(QStringLiteral("장면.smi"));
    WriteTextFile(file, QString::fromUtf8(kUntimed), TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.OpenGivenFile(movie);
    ASSERT_TRUE(form.Media()->Player().IsActive());
    TVideoWindow* video = form.Media()->Panel()->VideoWindow;
    ASSERT_TRUE(WaitUntil([&] { return video->ShownPts() >= 0; }));
    ASSERT_TRUE(form.SmiOpen(file));

    TSciEdit* e = form.CaptionEdit();
    e->setFocus();
    const int last = int(e->Lines().ToStringList().indexOf(QStringLiteral("셋")));
    ASSERT_GE(last, 0);
    e->GotoPos(e->GetLineEndPosition(last));
    // Adds a sync line after the last caption whose start, 99999999999, exceeds 4294967295, the
    // largest 32-bit unsigned value.
    e->AddText(QStringLiteral("\r\n<SYNC Start=99999999999><P Class=KRCC>"));
    // Back to the first caption line, which F2 stamps.
    e->GotoPos(e->PositionFromLine(int(e->Lines().ToStringList().indexOf(QStringLiteral("하나")))));
    QTest::keyClick(e, Qt::Key_F2);
    ASSERT_GE(form.Sync().LastStamp(), 0);
    // The stamp is written into the text even though the text as a whole cannot be read.
    EXPECT_TRUE(e->GetTextStr().contains(QStringLiteral("<SYNC Start=%1>").arg(form.Sync().LastStamp())));
    EXPECT_TRUE(WaitUntil([&] { return form.statusBar()->currentMessage().contains(QStringLiteral("99999999999")); }))
        << form.statusBar()->currentMessage().toStdString();
    // The document keeps what it had: the untimed file had no syncs, and the refused text does not
    // replace that.
    EXPECT_EQ(form.Document().BODY.SyncCount(), 0);
    EXPECT_FALSE(video->HasCaption());
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    EXPECT_TRUE(form.Modified().ModifiedEdit());
}
