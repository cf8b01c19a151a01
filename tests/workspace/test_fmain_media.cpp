// The main window with its player on a real pipeline: media given at start with its companion subtitle, captions
// over the playing picture, the follower on the GUI thread, the document's font on the overlay, the
// playback commands and the close.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <memory>

#include <gst/gst.h>

#include "ScriptedUI.h"
#include "app/Env.h"
#include "app/fMsg.h"
#include "document/ColorTable.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "script/uVelScript.h"
#include "workspace/InputMoment.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainScript.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

// Qt's own entry for a key press from the window system, with the window system's time stamp (ms).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

const QString kDataDir = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');
// 20 s, 320x240, 25 fps, blue picture, tone.
const QString kVideo = QStringLiteral(CALVETTA_TEST_MEDIA "/t.webm");
// The same picture with two sound tracks: 440 Hz tagged ko "Dub", 880 Hz tagged en "Original".
const QString kTwoAudio = QStringLiteral(CALVETTA_TEST_MEDIA "/two-audio.mkv");

// The list as "sync|text" per row.
QStringList SyncAndTextRows(const TStrGrid& g) {
    QStringList rows;
    for (int r = 0; r < g.RowCount(); ++r) rows << g.Cell(0, r) + u'|' + g.Cell(3, r);
    return rows;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Two Korean captions, each taken away by a clearing sync; a left-aligned 24-point yellow paragraph font.
const char kCompanion[] =
    "<SAMI>\r\n<HEAD>\r\n<TITLE>시험</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:8pt; margin-right:8pt; margin-bottom:3pt; margin-top:3pt; text-align:left; "
    "font-size:24pt; font-family:돋움; color:yellow;}\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=600><P Class=KRCC>\r\n첫째 자막\r\n"
    "<SYNC Start=1200><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=1700><P Class=KRCC>\r\n둘째 자막\r\n"
    "<SYNC Start=2400><P Class=KRCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";

class FormMainMediaTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<TMyEnv> env;
    TScriptedUI boxes;
    QString movie, subtitle;

    void SetUp() override {
        const QString prog = dir.path() + QLatin1Char('/');
        for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini", "Calvetta.ini"})
            ASSERT_TRUE(QFile::copy(kDataDir + QLatin1String(name), prog + QLatin1String(name))) << name;
        env = std::make_unique<TMyEnv>(prog);
        env->LoadComplete();
        MyEnv = env.get();
        SetMessageUI(&boxes);
        // A media name the window takes as media, with the companion subtitle beside it.
        movie = dir.filePath(QStringLiteral("장면.mkv"));
        ASSERT_TRUE(QFile::copy(kVideo, movie));
        subtitle = dir.filePath(QStringLiteral("장면_kor.smi"));
        WriteTextFile(subtitle, QString::fromUtf8(kCompanion), TTextFormat{TTextEncoding::encUtf8});
    }
    void TearDown() override {
        SetMessageUI(nullptr);
        MyEnv = nullptr;
        env.reset();
    }
    // The window on screen with the media opened as the command line or a drop opens it.
    void UseTwoAudioMovie() {
        QFile::remove(movie);
        ASSERT_TRUE(QFile::copy(kTwoAudio, movie));
    }
    void OpenGiven(TFormMain& form) {
        form.resize(1000, 700);
        form.show();
        form.OpenGivenFile(movie);
        TPlayerControl& player = form.Media()->Player();
        ASSERT_TRUE(player.IsActive());
        ASSERT_TRUE(WaitUntil([&] { return form.Media()->Panel()->VideoWindow->ShownPts() >= 0; }));
    }
};

}  // namespace

TEST_F(FormMainMediaTest, MediaGivenAtStartOpensWithItsCompanionAndCaptionsFollowThePlay) {
    TFormMain form;
    OpenGiven(form);
    TPlayerControl& player = form.Media()->Player();
    TMediaPanel* panel = form.Media()->Panel();
    EXPECT_EQ(form.SmiFileName(), subtitle);
    EXPECT_EQ(form.MovieFileName(), movie);
    EXPECT_EQ(form.UI().StatusPanels[0]->text(), QStringLiteral("[영상: 장면.mkv]  [자막: 장면_kor.smi]"));
    EXPECT_EQ(panel->LblPlayStatus->text(), QStringLiteral("일시정지"));
    // The window's widgets are the panel's: one slider, one volume control.
    EXPECT_EQ(form.UI().SoundLevel, panel->SoundLevel);
    EXPECT_EQ(form.findChildren<QSlider*>().size(), 2);

    std::vector<std::pair<qint64, QString>> frames;
    QObject::connect(panel->VideoWindow, &TVideoWindow::FramePresented,
                     [&](qint64 pts, const QString& key) { frames.emplace_back(pts, key); });
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPlay")));
    EXPECT_TRUE(player.Playing());
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > 2600; }));
    form.Commands().Execute(QStringLiteral("ActPause"));
    EXPECT_FALSE(player.Playing());

    // Each caption is on the first frame of its time or a later one, never before, and goes at its clearing sync.
    auto firstWith = [&](const QString& part) -> qint64 {
        for (const auto& [pts, key] : frames)
            if (key.contains(part)) return pts;
        return -1;
    };
    const qint64 one = firstWith(QStringLiteral("첫째 자막")), two = firstWith(QStringLiteral("둘째 자막"));
    EXPECT_GE(one, 600);
    EXPECT_LT(one, 1200);
    EXPECT_GE(two, 1700);
    EXPECT_LT(two, 2400);
    for (const auto& [pts, key] : frames) {
        const bool inOne = pts >= 600 + 40 && pts < 1200, inTwo = pts >= 1700 + 40 && pts < 2400;
        const bool clear = (pts >= 1200 + 40 && pts < 1700) || pts >= 2400 + 40;
        if (inOne) EXPECT_TRUE(key.contains(QStringLiteral("첫째"))) << pts;
        if (inTwo) EXPECT_TRUE(key.contains(QStringLiteral("둘째"))) << pts;
        if (clear) EXPECT_TRUE(key.isEmpty()) << pts << " " << key.toStdString();
    }
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

TEST_F(FormMainMediaTest, TheFollowerLooksUpCaptionsOnlyOnTheGuiThread) {
    TFormMain form;
    OpenGiven(form);
    form.Commands().Execute(QStringLiteral("ActPlay"));
    ASSERT_TRUE(WaitUntil([&] { return form.Media()->CaptionLookups() > 3; }));

    // The GUI thread is busy (as in a long command): the pacing thread waits for it and looks nothing up itself.
    const int before = form.Media()->CaptionLookups();
    QThread::msleep(300);
    EXPECT_EQ(form.Media()->CaptionLookups(), before);
    EXPECT_TRUE(WaitUntil([&] { return form.Media()->CaptionLookups() > before + 2; }));
    form.Commands().Execute(QStringLiteral("ActPause"));
    EXPECT_EQ(form.Media()->CaptionLookupsOffGuiThread(), 0);
}

TEST_F(FormMainMediaTest, TheDocumentsFontAlignmentAndMarginsReachTheOverlay) {
    TFormMain form;
    OpenGiven(form);
    const TCaptionText& view = form.Media()->Player().Caption();
    EXPECT_EQ(view.Font().family(), QStringLiteral("돋움"));
    EXPECT_EQ(view.Font().pointSize(), 24);
    EXPECT_EQ(view.FontColor(), QColor(Qt::yellow));
    EXPECT_EQ(view.Alignment, TCaptionAlignment::taLeftJustify);
    const TMarginRect m = form.Document().GetMargin();
    EXPECT_EQ(view.Margin.Left, m.Left);
    EXPECT_EQ(view.Margin.Right, m.Right);
    EXPECT_EQ(view.Margin.Top, m.Top);
    EXPECT_EQ(view.Margin.Bottom, m.Bottom);
    EXPECT_GT(m.Left, 2);  // the document's own margins, not the overlay's defaults

    // Paused inside a caption: the caption of the position shows at once.
    form.Media()->Player().SetCurrPosExact(800);
    EXPECT_TRUE(WaitUntil(
        [&] { return form.Media()->Panel()->VideoWindow->CaptionKey().contains(QStringLiteral("첫째 자막")); }));
    // A new document takes the old caption away; its own default font replaces the old one.
    form.Commands().Execute(QStringLiteral("ActSmiInit"));
    EXPECT_TRUE(WaitUntil([&] { return !form.Media()->Panel()->VideoWindow->HasCaption(); }));
    EXPECT_NE(view.Font().family(), QStringLiteral("돋움"));
}

TEST_F(FormMainMediaTest, PlaybackCommandsAreRegisteredWithTheirKeys) {
    TFormMain form;
    const struct {
        const char* Name;
        QKeySequence Key;
    } cases[] = {
        {"ActMovieOpen", QKeySequence(Qt::ALT | Qt::Key_O)},
        {"ActMovieClose", QKeySequence(Qt::ALT | Qt::Key_C)},
        {"ActPlay", QKeySequence()},
        {"ActMoveBack", QKeySequence(Qt::Key_F4)},
        {"ActMoveFront", QKeySequence(Qt::Key_F5)},
        {"ActPause", QKeySequence(Qt::Key_F6)},
        {"ActStop", QKeySequence()},
        {"ActFastPlay", QKeySequence(Qt::CTRL | Qt::Key_Period)},
        {"ActSlowPlay", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"ActNormalPlay", QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {"ActSoundUp", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up)},
        {"ActSoundDown", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down)},
        {"ActSoundMute", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)},
        {"ActLetterBox", QKeySequence()},
        {"ActStretched", QKeySequence()},
    };
    for (const auto& c : cases) {
        QAction* a = form.Commands().Action(QLatin1String(c.Name));
        ASSERT_NE(a, nullptr) << c.Name;
        EXPECT_EQ(a->shortcut(), c.Key) << c.Name;
    }
    // The aspect setting checks its item; the two items switch the picture.
    EXPECT_TRUE(form.Commands().Action(QStringLiteral("ActLetterBox"))->isChecked());
    form.Commands().Execute(QStringLiteral("ActStretched"));
    EXPECT_FALSE(form.Media()->Panel()->VideoWindow->KeepAspectRatio());
    EXPECT_FALSE(form.Commands().Action(QStringLiteral("ActLetterBox"))->isChecked());
    // Sound keys move the panel's slider.
    const int volume = form.UI().SoundLevel->value();
    form.Commands().Execute(QStringLiteral("ActSoundDown"));
    EXPECT_EQ(form.UI().SoundLevel->value(), volume - 500);
}

TEST_F(FormMainMediaTest, F6TogglesPlayAndTheLampFollows) {
    TFormMain form;
    OpenGiven(form);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.CaptionEdit()->setFocus();
    QTest::keyClick(form.CaptionEdit(), Qt::Key_F6);
    EXPECT_TRUE(form.Media()->Player().Playing());
    EXPECT_TRUE(form.UI().JvTransLED1->styleSheet().contains(QStringLiteral("#30e030")));
    QTest::keyClick(form.CaptionEdit(), Qt::Key_F6);
    EXPECT_FALSE(form.Media()->Player().Playing());
    EXPECT_FALSE(form.UI().JvTransLED1->styleSheet().contains(QStringLiteral("#30e030")));
}

TEST_F(FormMainMediaTest, CloseStopsThePlayerAndTheFollower) {
    auto form = std::make_unique<TFormMain>();
    OpenGiven(*form);
    form->Commands().Execute(QStringLiteral("ActPlay"));
    ASSERT_TRUE(WaitUntil([&] { return form->Media()->Player().GetMovieCurrSync(0) > 300; }));
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->Media()->Player().IsActive());
    EXPECT_FALSE(form->Media()->Player().Follower().IsActive());
    const int lookups = form->Media()->CaptionLookups();
    // The pacing thread has ended with the close: a tick it queued before is delivered now and must look nothing up.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Media()->CaptionLookups(), lookups);
    form.reset();
}

namespace {

int LineIndex(TSciEdit* e, const QString& text) { return int(e->Lines().ToStringList().indexOf(text)); }

}  // namespace

TEST_F(FormMainMediaTest, F2AndF3WhilePlayingStampThePositionInBothViews) {
    TFormMain form;
    OpenGiven(form);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TPlayerControl& player = form.Media()->Player();
    TSciEdit* e = form.CaptionEdit();
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPlay")));
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > 1000; }));

    // Text view, insert mode: the caret at the start of the second caption's text.
    const int second = LineIndex(e, QStringLiteral("둘째 자막"));
    ASSERT_GT(second, 0);
    e->setFocus();
    e->GotoPos(e->PositionFromLine(second));
    qint64 before = player.GetMovieCurrSync(0);
    QTest::keyClick(e, Qt::Key_F2);
    qint64 after = player.GetMovieCurrSync(0);
    int value = 0;
    ASSERT_TRUE(LineSyncValue(e->Lines().Get(second), value)) << e->Lines().Get(second).toStdString();
    EXPECT_EQ(e->Lines().Get(second), QStringLiteral("<SYNC Start=%1><P Class=KRCC>").arg(value));
    EXPECT_GE(value, before - 500);
    EXPECT_LE(value, after - 500);
    EXPECT_EQ(value, form.Sync().LastPosition() - 500);
    EXPECT_EQ(e->Lines().Get(second + 1), QStringLiteral("둘째 자막"));
    EXPECT_EQ(e->LineFromPosition(e->GetCurrentPos()), second + 1);
    EXPECT_TRUE(form.Modified().ModifiedEdit());

    // F3 after it, once the playback has moved on: a clearing line under the caption text.
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) >= value + 500 + 150; }));
    QTest::keyClick(e, Qt::Key_F3);
    int clear = 0;
    ASSERT_TRUE(LineSyncValue(e->Lines().Get(second + 2), clear));
    EXPECT_EQ(e->Lines().Get(second + 2), QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;").arg(clear));
    EXPECT_GE(clear, value + 100);

    // The list: F2 on the first caption's row inserts a timed row above it; undo takes it away again.
    form.UI().PageControl1->setCurrentIndex(1);
    TStrGrid& grid = form.Sync().Grid();
    int row = -1;
    for (int r = 0; r < grid.RowCount() && row < 0; ++r)
        if (grid.Cell(3, r) == QStringLiteral("첫째 자막")) row = r;
    ASSERT_GE(row, 0);
    const int rows = grid.RowCount();
    grid.SetRow(row);
    form.UI().sgBodyList->setFocus();
    before = player.GetMovieCurrSync(0);
    QTest::keyClick(form.UI().sgBodyList, Qt::Key_F2);
    after = player.GetMovieCurrSync(0);
    ASSERT_EQ(grid.RowCount(), rows + 1);
    const int listValue = grid.Cell(0, row).toInt();
    EXPECT_GE(listValue, before - 500);
    EXPECT_LE(listValue, after - 500);
    EXPECT_EQ(grid.Cell(1, row), QStringLiteral("KRCC"));
    EXPECT_EQ(grid.Cell(3, row + 1), QStringLiteral("첫째 자막"));
    EXPECT_TRUE(form.Modified().ModifiedList());
    QTest::keyClick(form.UI().sgBodyList, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid.RowCount(), rows);
    EXPECT_EQ(grid.Cell(3, row), QStringLiteral("첫째 자막"));

    // F3 in the list: a clearing row below the caption.
    grid.SetRow(row);
    before = player.GetMovieCurrSync(0);
    QTest::keyClick(form.UI().sgBodyList, Qt::Key_F3);
    after = player.GetMovieCurrSync(0);
    ASSERT_EQ(grid.RowCount(), rows + 1);
    EXPECT_EQ(grid.Cell(3, row + 1), QStringLiteral("&nbsp;"));
    const int clearValue = grid.Cell(0, row + 1).toInt();
    EXPECT_GE(clearValue, before - 500);
    EXPECT_LE(clearValue, after - 500);
    EXPECT_EQ(grid.Row(), row + 2);
    form.Commands().Execute(QStringLiteral("ActPause"));
}

TEST_F(FormMainMediaTest, StampingWithoutMediaOnlySaysSo) {
    TFormMain form;
    form.show();
    ASSERT_TRUE(form.SmiOpen(subtitle));
    const QString text = form.CaptionEdit()->GetTextStr();
    for (const char* name : {"ActSync", "ActClearSync"}) {
        boxes.Texts.clear();
        ASSERT_TRUE(form.Commands().Execute(QLatin1String(name)));
        EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("영상/오디오 파일을 불러온 후 작업하세요")}) << name;
    }
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), text);
    EXPECT_FALSE(form.Modified().GetModified());
}

TEST_F(FormMainMediaTest, StampingWithoutAKnownPositionWritesNothingAndSaysSo) {
    TFormMain form;
    OpenGiven(form);
    TPlayerControl& player = form.Media()->Player();
    player.SetCurrPosExact(1500);
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(-1) == 1500; }));
    ASSERT_TRUE(WaitUntil([&] { return !player.Graph().SeekUnderWay(); }));  // the seek's completion reached it
    // The pipeline loses its position after the seek is done (taken down behind the player's back).
    ASSERT_NE(gst_element_set_state(player.Graph().Pipeline(), GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    ASSERT_EQ(player.GetMovieCurrSync(-1), -1);
    TSciEdit* e = form.CaptionEdit();
    const QString text = e->GetTextStr();
    for (int page : {0, 1}) {
        form.UI().PageControl1->setCurrentIndex(page);
        for (const char* name : {"ActSync", "ActClearSync"}) {
            form.statusBar()->clearMessage();
            ASSERT_TRUE(form.Commands().Execute(QLatin1String(name)));
            EXPECT_EQ(form.statusBar()->currentMessage(),
                      QStringLiteral("재생 위치를 알 수 없어 싱크를 기록하지 않았습니다."))
                << page << name;
        }
    }
    form.UI().PageControl1->setCurrentIndex(0);
    EXPECT_EQ(e->GetTextStr(), text);
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(FormMainMediaTest, NavigationBetweenTheViewAndThePlayback) {
    TFormMain form;
    OpenGiven(form);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TPlayerControl& player = form.Media()->Player();
    TSciEdit* e = form.CaptionEdit();
    e->setFocus();

    // The view to the caption of the position: the second caption's tag is selected.
    player.SetCurrPosExact(1800);
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) >= 1790; }));
    form.Commands().Execute(QStringLiteral("ActSHIFTCTRLJ"));
    EXPECT_EQ(e->GetSelText(), QStringLiteral("<SYNC Start=1700>"));
    EXPECT_EQ(e->Lines().Get(e->LineFromPosition(e->GetSelectionStart()) + 1), QStringLiteral("둘째 자막"));

    // The media to the sync above the caret.
    const int first = LineIndex(e, QStringLiteral("첫째 자막"));
    e->GotoPos(e->PositionFromLine(first));
    form.Commands().Execute(QStringLiteral("ActCTRLJ"));
    EXPECT_TRUE(WaitUntil([&] { return std::abs(player.GetMovieCurrSync(0) - 600) < 20; }));

    // Sync steps in the text never go below 0.
    for (const int expected : {400, 200, 0, 0}) {
        e->GotoPos(e->PositionFromLine(first));
        QTest::keyClick(e, Qt::Key_Down, Qt::ControlModifier);
        int v = -1;
        ASSERT_TRUE(LineSyncValue(e->Lines().Get(first - 1), v));
        EXPECT_EQ(v, expected);
    }
    e->GotoPos(e->PositionFromLine(first));
    QTest::keyClick(e, Qt::Key_Up, Qt::ControlModifier);
    int v = -1;
    ASSERT_TRUE(LineSyncValue(e->Lines().Get(first - 1), v));
    EXPECT_EQ(v, 200);

    // Go to a line: the whole line selected.
    boxes.PromptAnswers = {QStringLiteral(" %1 ").arg(first + 1)};
    form.Commands().Execute(QStringLiteral("ActCTRLG"));
    EXPECT_EQ(e->GetSelText(), QStringLiteral("첫째 자막"));
    boxes.PromptAnswers = {QStringLiteral("열")};
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActCTRLG"));
    EXPECT_EQ(boxes.Texts.size(), 1);

    // Following the playback makes the text read-only until it is switched off.
    form.UI().btnAutoScroll->click();
    EXPECT_TRUE(form.Sync().Following());
    EXPECT_TRUE(e->ReadOnly());
    form.UI().btnAutoScroll->click();
    EXPECT_FALSE(e->ReadOnly());

    // F7: the media length into the registered value "CTRL+7".
    form.Commands().Execute(QStringLiteral("ActLastSync"));
    bool found = false;
    for (int r = 0; r < form.UI().VLE_Sync->rowCount(); ++r)
        if (form.UI().VLE_Sync->item(r, 0)->text() == QStringLiteral("CTRL+7")) {
            found = true;
            EXPECT_EQ(form.UI().VLE_Sync->item(r, 1)->text(), QString::number(player.GetDuration()));
        }
    EXPECT_TRUE(found);
}

TEST_F(FormMainMediaTest, SyncStepsInTheListAreOneUndoStep) {
    TFormMain form;
    OpenGiven(form);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UI().PageControl1->setCurrentIndex(1);
    TStrGrid& g = form.Sync().Grid();
    QTableView* list = form.UI().sgBodyList;
    list->setFocus();
    // Rows 0..3 of the list: 600, 1200, 1700, 2400; row 1 made a paragraph without sync.
    g.SetCell(0, 1, QStringLiteral("<TEXT>"));
    list->selectionModel()->select(QItemSelection(g.Model()->index(0, 0), g.Model()->index(2, 3)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int i = 0; i < 4; ++i) QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(g.Cell(0, 0), QStringLiteral("-200"));  // the list value may go below 0
    EXPECT_EQ(g.Cell(0, 1), QStringLiteral("<TEXT>"));
    EXPECT_EQ(g.Cell(0, 2), QStringLiteral("900"));
    EXPECT_EQ(form.Sync().History().Count(), 4);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(g.Cell(0, 0), QStringLiteral("0"));
    EXPECT_EQ(g.Cell(0, 2), QStringLiteral("1100"));
    EXPECT_EQ(g.Cell(0, 3), QStringLiteral("2400"));
    // Values at the ends of the time range stay there.
    for (const auto& [from, key, to] : {std::tuple{"2147483600", Qt::Key_Up, "2147483647"},
                                        std::tuple{"-2147483600", Qt::Key_Down, "-2147483648"}}) {
        g.SetCell(0, 3, QString::fromLatin1(from));
        list->selectionModel()->select(QItemSelection(g.Model()->index(3, 0), g.Model()->index(3, 3)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(list, key, Qt::ControlModifier);
        EXPECT_EQ(g.Cell(0, 3), QString::fromLatin1(to)) << from;
    }
}

TEST_F(FormMainMediaTest, TimeConversionBoxesAndSyncHelp) {
    TFormMain form;
    form.show();
    TFormMainSync& sync = form.Sync();
    ASSERT_NE(sync.edSyncInput, nullptr);
    sync.edSyncInput->setText(QStringLiteral("1:02:03.5"));
    sync.ConvertTime();
    EXPECT_EQ(sync.edSyncView->text(), QStringLiteral("3723500"));
    sync.edSyncInput->setText(QStringLiteral("1.5"));
    sync.ConvertTime();
    EXPECT_EQ(sync.edSyncView->text(), QStringLiteral("3723500"));
    EXPECT_EQ(boxes.Texts.size(), 1);
    form.UI().btnSyncHelp->click();
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_TRUE(boxes.Texts.last().endsWith(QStringLiteral("다음 싱크 위치로 이동        ")));
}

TEST_F(FormMainMediaTest, FollowingNeedsMedia) {
    TFormMain form;
    form.show();
    form.UI().btnAutoScroll->click();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("영상 로딩중이 아닙니다  ")});
    EXPECT_FALSE(form.UI().btnAutoScroll->isChecked());
    EXPECT_FALSE(form.CaptionEdit()->ReadOnly());
}

TEST_F(FormMainMediaTest, TheEditPanelAppliesInsertsDeletesAndUndoes) {
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(form.SmiOpen(subtitle));
    form.UI().PageControl1->setCurrentIndex(1);
    TFormMainSync& sync = form.Sync();
    TListEditPanel* panel = sync.EditPanel();
    TStrGrid& g = sync.Grid();
    const int rows = g.RowCount();
    ASSERT_EQ(panel->cbEditLang->count(), 1);
    g.SetRow(0);
    EXPECT_EQ(panel->Text(), QStringLiteral("첫째 자막"));
    EXPECT_EQ(panel->cbEditLang->currentText(), QStringLiteral("KRCC"));

    // Apply: one modify step; the preview shows the text; an apply without change records nothing.
    panel->edEditText->setPlainText(QStringLiteral("바뀐 자막\n둘째 줄"));
    panel->btnApply->click();
    EXPECT_EQ(g.Cell(3, 0), QStringLiteral("바뀐 자막\r\n둘째 줄"));
    EXPECT_EQ(sync.History().Count(), 1);
    EXPECT_TRUE(form.Modified().ModifiedList());
    EXPECT_FALSE(panel->imgPreview->pixmap().isNull());
    panel->btnApply->click();
    EXPECT_EQ(sync.History().Count(), 1);

    // Insert above applies pending text first, then an empty row; undo removes the row, then restores the text.
    panel->edEditText->setPlainText(QStringLiteral("다시 바뀐"));
    panel->btnAddUp->click();
    EXPECT_EQ(g.RowCount(), rows + 1);
    EXPECT_EQ(g.Row(), 0);
    EXPECT_TRUE(panel->Text().isEmpty());
    EXPECT_EQ(g.Cell(3, 1), QStringLiteral("다시 바뀐"));
    form.UI().sgBodyList->setFocus();
    sync.ActUndo();
    EXPECT_EQ(g.RowCount(), rows);
    sync.ActUndo();
    EXPECT_EQ(g.Cell(3, 0), QStringLiteral("바뀐 자막\r\n둘째 줄"));
    sync.ActUndo();
    EXPECT_EQ(g.Cell(3, 0), QStringLiteral("첫째 자막"));

    // Two rows selected: deleting asks first; Cancel keeps them, OK deletes, undo brings both back.
    QTableView* list = form.UI().sgBodyList;
    list->selectionModel()->select(QItemSelection(list->model()->index(0, 0), list->model()->index(1, 3)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    boxes.Texts.clear();
    boxes.Answers = {idCancel};
    panel->btnDelete->click();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("[2] 개 행을 선택하셨습니다. 모두 삭제할까요?")});
    EXPECT_EQ(g.RowCount(), rows);
    boxes.Answers = {idOK};
    panel->btnDelete->click();
    EXPECT_EQ(g.RowCount(), rows - 2);
    sync.ActUndo();
    EXPECT_EQ(g.RowCount(), rows);
    EXPECT_EQ(g.Cell(3, 0), QStringLiteral("첫째 자막"));
    EXPECT_EQ(g.Cell(0, 1), QStringLiteral("1200"));

    // A page down from the text box (the list is shorter than a page: its last row), a page up back to the top.
    g.SetRow(0);
    QTest::keyClick(panel->edEditText, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), g.RowCount() - 1);
    panel->btnPageUp->click();
    EXPECT_EQ(g.Row(), 0);

    // Moving down applies the text box first.
    g.SetRow(0);
    panel->edEditText->setPlainText(QStringLiteral("이동 전"));
    form.Commands().Execute(QStringLiteral("ActRowGoDn"));
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Cell(3, 0), QStringLiteral("이동 전"));
}

TEST_F(FormMainMediaTest, SyncCellsAreEditedInPlace) {
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(form.SmiOpen(subtitle));
    form.UI().PageControl1->setCurrentIndex(1);
    TFormMainSync& sync = form.Sync();
    TStrGrid& g = sync.Grid();
    QTableView* list = form.UI().sgBodyList;
    g.SetRow(2);
    auto cellCentre = [&](int row, int col) { return list->visualRect(list->model()->index(row, col)).center(); };
    // A double click as the mouse makes it: press, release, then the double-click press.
    auto doubleClick = [&](const QPoint& p) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    };

    // The text column has no box.
    doubleClick(cellCentre(2, 3));
    EXPECT_TRUE(sync.SyncEditBox() == nullptr || !sync.SyncEditBox()->isVisible());

    // Enter keeps the typed value as one undo step; Esc drops it.
    doubleClick(cellCentre(2, 0));
    ASSERT_NE(sync.SyncEditBox(), nullptr);
    ASSERT_TRUE(sync.SyncEditBox()->isVisible());
    EXPECT_EQ(sync.SyncEditBox()->text(), QStringLiteral("1700"));
    QTest::keyClicks(sync.SyncEditBox(), QStringLiteral("1750"));
    QTest::keyClick(sync.SyncEditBox(), Qt::Key_Return);
    EXPECT_FALSE(sync.SyncEditBox()->isVisible());
    EXPECT_EQ(g.Cell(0, 2), QStringLiteral("1750"));
    EXPECT_TRUE(form.Modified().ModifiedList());
    EXPECT_EQ(sync.History().Count(), 1);

    doubleClick(cellCentre(2, 0));
    QTest::keyClicks(sync.SyncEditBox(), QStringLiteral("9"));
    QTest::keyClick(sync.SyncEditBox(), Qt::Key_Escape);
    EXPECT_FALSE(sync.SyncEditBox()->isVisible());
    EXPECT_EQ(g.Cell(0, 2), QStringLiteral("1750"));
    EXPECT_EQ(sync.History().Count(), 1);

    sync.ActUndo();
    EXPECT_EQ(g.Cell(0, 2), QStringLiteral("1700"));
}

TEST_F(FormMainMediaTest, StampingInTheListRowByRow) {
    TFormMain form;
    OpenGiven(form);
    TPlayerControl& player = form.Media()->Player();
    player.SetCurrPosExact(5000);
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) == 5000; }));
    form.UI().PageControl1->setCurrentIndex(1);
    TFormMainSync& sync = form.Sync();
    TStrGrid& g = sync.Grid();
    // Rows as "sync|text"; the stamp is 5000 - 500 for both keys.
    const struct {
        const char* Name;
        QStringList Rows;
        int Current;
        bool Insert, Stay, Clear;
        QStringList Expected;
        int Selected;
    } cases[] = {
        {"replace retimes and moves on",
         {"1000|a", "2000|&nbsp;", "3000|b"},
         0,
         false,
         false,
         false,
         {"4500|a", "2000|&nbsp;", "3000|b"},
         1},
        {"replace, stay",
         {"1000|a", "2000|&nbsp;", "3000|b"},
         0,
         false,
         true,
         false,
         {"4500|a", "2000|&nbsp;", "3000|b"},
         0},
        {"replace passes clearing rows",
         {"1000|a", "2000|&nbsp;", "3000|b"},
         1,
         false,
         false,
         false,
         {"1000|a", "2000|&nbsp;", "4500|b"},
         2},
        {"replace with only clearing rows below",
         {"1000|a", "2000|&nbsp;"},
         1,
         false,
         false,
         false,
         {"1000|a", "2000|&nbsp;", "4500|"},
         2},
        {"insert above", {"1000|a", "3000|b"}, 1, true, false, false, {"1000|a", "4500|", "3000|b"}, 1},
        {"insert on a paragraph without sync", {"1000|a", "<TEXT>|b"}, 1, true, false, false, {"1000|a", "4500|b"}, 1},
        {"clear: empty text becomes clearing",
         {"1000|a", "2000|"},
         1,
         false,
         false,
         true,
         {"1000|a", "4500|&nbsp;"},
         1},
        {"clear: the next clearing row",
         {"1000|a", "2000|&nbsp;", "3000|b"},
         0,
         false,
         false,
         true,
         {"1000|a", "4500|&nbsp;", "3000|b"},
         2},
        {"clear: insert below", {"1000|a", "3000|b"}, 0, true, false, true, {"1000|a", "4500|&nbsp;", "3000|b"}, 2},
    };
    for (const auto& c : cases) {
        g.Model()->BeginBulk();
        g.Model()->SetRowCount(int(c.Rows.size()));
        for (int r = 0; r < c.Rows.size(); ++r) {
            const QStringList parts = c.Rows[r].split(u'|');
            g.SetCell(0, r, parts[0]);
            g.SetCell(1, r, QStringLiteral("KRCC"));
            g.SetCell(2, r, QString());
            g.SetCell(3, r, parts[1]);
        }
        g.Model()->EndBulk();
        g.SetRow(c.Current);
        form.UI().ckAddSync->setChecked(c.Insert);
        form.UI().ckStopAfterSync->setChecked(c.Stay);
        form.Commands().Execute(QLatin1String(c.Clear ? "ActClearSync" : "ActSync"));
        EXPECT_EQ(SyncAndTextRows(g), c.Expected) << c.Name;
        EXPECT_EQ(g.Row(), c.Selected) << c.Name;
        // Whatever the stamp did is one undo step.
        sync.ActUndo();
        EXPECT_EQ(SyncAndTextRows(g), c.Rows) << c.Name;
    }
}

TEST_F(FormMainMediaTest, ReplaceModeInTheTextRetimesTheTagsInPlace) {
    TFormMain form;
    OpenGiven(form);
    TPlayerControl& player = form.Media()->Player();
    player.SetCurrPosExact(5000);
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) == 5000; }));
    TSciEdit* e = form.CaptionEdit();
    const QString original = e->GetTextStr();
    form.UI().ckAddSync->setChecked(false);
    const int first = LineIndex(e, QStringLiteral("첫째 자막"));
    e->GotoPos(e->PositionFromLine(first));
    form.Commands().Execute(QStringLiteral("ActSync"));
    EXPECT_EQ(e->Lines().Get(first - 1), QStringLiteral("<SYNC Start=4500><P Class=KRCC>"));
    EXPECT_EQ(e->Lines().Get(first), QStringLiteral("첫째 자막"));
    EXPECT_EQ(e->GetCurrentPos(), e->GetLineEndPosition(first));  // before the next sync line
    form.Commands().Execute(QStringLiteral("ActClearSync"));
    EXPECT_EQ(e->Lines().Get(first + 1), QStringLiteral("<SYNC Start=4500><P Class=KRCC>&nbsp;"));
    EXPECT_EQ(e->GetTextStr().size(), original.size() + 1);  // "600" and "1200" became "4500": nothing else changed
    // Each stamp is one step of the editor's undo.
    e->Undo();
    e->Undo();
    EXPECT_EQ(e->GetTextStr(), original);
}

TEST_F(FormMainMediaTest, AStampThatInsertsARowFirstAppliesTheTypedText) {
    TFormMain form;
    OpenGiven(form);
    TPlayerControl& player = form.Media()->Player();
    player.SetCurrPosExact(5000);
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) == 5000; }));
    form.UI().PageControl1->setCurrentIndex(1);
    TFormMainSync& sync = form.Sync();
    TStrGrid& g = sync.Grid();
    form.UI().ckAddSync->setChecked(true);
    form.UI().ckStopAfterSync->setChecked(false);
    const struct {
        const char* Name;
        int Current;
        QStringList Expected;
    } cases[] = {
        {"ActSync", 1, {"1000|a", "4500|", "3000|고친 글"}},
        {"ActClearSync", 0, {"1000|고친 글", "4500|&nbsp;", "3000|b"}},
    };
    for (const auto& c : cases) {
        g.Model()->BeginBulk();
        g.Model()->SetRowCount(2);
        for (int r = 0; r < 2; ++r) {
            g.SetCell(0, r, QString::number(r * 2000 + 1000));
            g.SetCell(1, r, QStringLiteral("KRCC"));
            g.SetCell(3, r, QLatin1String(r == 0 ? "a" : "b"));
        }
        g.Model()->EndBulk();
        g.SetRow(c.Current);
        sync.RefreshPanel(c.Current);
        sync.EditPanel()->edEditText->setPlainText(QStringLiteral("고친 글"));
        form.Commands().Execute(QLatin1String(c.Name));
        EXPECT_EQ(SyncAndTextRows(g), c.Expected) << c.Name;
    }
}

TEST_F(FormMainMediaTest, StampsKeepTheLineEndsOfTheFile) {
    TFormMain form;
    OpenGiven(form);
    TPlayerControl& player = form.Media()->Player();
    player.SetCurrPosExact(5000);
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) == 5000; }));
    for (const char* eol : {"\n", "\r"}) {
        const QString file = dir.filePath(QStringLiteral("줄끝.smi"));
        WriteTextFile(file, QString::fromUtf8(kCompanion).replace(QStringLiteral("\r\n"), QLatin1String(eol)),
                      TTextFormat{TTextEncoding::encUtf8});
        boxes.Answers = {idNo};
        ASSERT_TRUE(form.SmiOpen(file));
        TSciEdit* e = form.CaptionEdit();
        form.UI().ckAddSync->setChecked(true);
        const int first = LineIndex(e, QStringLiteral("둘째 자막"));
        const int lines = e->Lines().Count();
        e->GotoPos(e->PositionFromLine(first));
        form.Commands().Execute(QStringLiteral("ActSync"));
        EXPECT_EQ(e->Lines().Get(first), QStringLiteral("<SYNC Start=4500><P Class=KRCC>"));
        EXPECT_EQ(form.UI().StatusPanels[3]->text(), LinesStatusText(lines + 1)) << "the line count follows the stamp";
        const QString other = QLatin1String(eol) == QLatin1String("\n") ? QStringLiteral("\r") : QStringLiteral("\n");
        EXPECT_FALSE(e->GetTextStr().contains(other)) << "only the file's own line ends";
        // Following the play finds the caption in such a file too.
        player.SetCurrPosExact(1800);
        ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) >= 1790; }));
        form.Commands().Execute(QStringLiteral("ActSHIFTCTRLJ"));
        EXPECT_EQ(e->GetSelText(), QStringLiteral("<SYNC Start=1700>"));
        player.SetCurrPosExact(5000);
        ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) == 5000; }));
    }
}

namespace {

QString Bridged(TFormMain& form, const QString& src) {
    TVelScript s;
    form.Script().RegisterBridge(s);
    s.LoadFromString(src);
    return s.Execute();
}

QStringList Captions(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

}  // namespace

// What a script reads of the player before and after the video, and a stamp through the bridge against F2 on
// the same paused picture.
TEST_F(FormMainMediaTest, ScriptsReadThePlayerAndStampAsF2Does) {
    TFormMain form;
    EXPECT_EQ(Bridged(form, QStringLiteral("$Calvetta('info', 'moviestate')")), QStringLiteral("UNLOAD"));
    EXPECT_EQ(Bridged(form, QStringLiteral("$Calvetta('info', 'movieloaded')")), QStringLiteral("False"));
    OpenGiven(form);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(Bridged(form, QStringLiteral("$Calvetta('info', 'movieloaded')")), QStringLiteral("True"));
    EXPECT_EQ(Bridged(form, QStringLiteral("$Calvetta('info', 'moviefilename')")), movie);
    EXPECT_NEAR(Bridged(form, QStringLiteral("$Calvetta('info', 'movieduration')")).toInt(), 20000, 100);

    TPlayerControl& player = form.Media()->Player();
    EXPECT_EQ(Bridged(form, QStringLiteral("$Calvetta('action', 'movieplay')")), QString());
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > 1000; }));
    EXPECT_EQ(Bridged(form, QStringLiteral("$Calvetta('info', 'moviestate')")), QStringLiteral("PLAYING"));
    Bridged(form, QStringLiteral("$Calvetta('action', 'moviepause')"));
    ASSERT_TRUE(WaitUntil(
        [&] { return Bridged(form, QStringLiteral("$Calvetta('info', 'moviestate')")) == QLatin1String("PAUSED"); }));
    const int pos = Bridged(form, QStringLiteral("$Calvetta('info', 'movieposition')")).toInt();
    EXPECT_EQ(pos, player.GetMovieCurrSync(0));

    TSciEdit* e = form.CaptionEdit();
    e->setFocus();
    const int first = LineIndex(e, QStringLiteral("첫째 자막"));
    e->GotoPos(e->PositionFromLine(first));
    EXPECT_EQ(Bridged(form, QStringLiteral("$Calvetta('ACTION', 'SYNC')")), QString());
    const int second = LineIndex(e, QStringLiteral("둘째 자막"));
    e->GotoPos(e->PositionFromLine(second));
    QTest::keyClick(e, Qt::Key_F2);
    int byScript = 0, byKey = 0;
    ASSERT_TRUE(LineSyncValue(e->Lines().Get(first), byScript)) << e->Lines().Get(first).toStdString();
    ASSERT_TRUE(LineSyncValue(e->Lines().Get(second), byKey)) << e->Lines().Get(second).toStdString();
    EXPECT_EQ(byScript, byKey);
    EXPECT_EQ(byScript, pos - 500);
}

TEST_F(FormMainMediaTest, AudioMenuSwitchesTracksWithoutLosingThePositionOrTheCaptionTiming) {
    UseTwoAudioMovie();
    TFormMain form;
    OpenGiven(form);
    TFormMainMedia* media = form.Media();
    TPlayerControl& player = media->Player();
    TMediaPanel* panel = media->Panel();

    // The video menu: the filter and audio submenus and the media information between close and the widths.
    const QStringList items = Captions(media->VideoMenu());
    const int close = items.indexOf(form.Commands().Action(QStringLiteral("ActMovieClose"))->text());
    ASSERT_GE(close, 0);
    EXPECT_EQ(items.mid(close + 1, 5),
              (QStringList{"-", "필터 (&T)", "오디오 선택 (&A)", "미디어정보 (&I)", "영상  5&0% 너비로.."}));

    // The menu is rebuilt each time it opens. While paused after the opening the held track may not have sent
    // its tags yet (its data waits for the track heard), so the names are checked once playing.
    media->UpdateVideoMenu();
    QMenu* audio = media->AudioMenu();
    const QStringList tracks{"1: [ko] Dub", "2: [en] Original"};
    EXPECT_TRUE(audio->isEnabled());
    ASSERT_EQ(audio->actions().size(), 2);
    EXPECT_EQ(audio->actions()[0]->text(), tracks[0]);
    EXPECT_TRUE(audio->actions()[0]->isChecked());
    EXPECT_FALSE(audio->actions()[0]->isEnabled());  // the one heard cannot be chosen again
    EXPECT_FALSE(audio->actions()[1]->isChecked());
    EXPECT_TRUE(audio->actions()[1]->isEnabled());
    EXPECT_TRUE(media->FilterMenu()->isEnabled());
    EXPECT_TRUE(Captions(media->FilterMenu()).contains(QStringLiteral("player")));
    EXPECT_EQ(media->FilterList().VideoSize(), QSize(320, 240));

    std::vector<std::pair<qint64, QString>> frames;
    QObject::connect(panel->VideoWindow, &TVideoWindow::FramePresented,
                     [&](qint64 pts, const QString& key) { frames.emplace_back(pts, key); });
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPlay")));
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > 900; }));
    EXPECT_TRUE(WaitUntil([&] {
        media->UpdateVideoMenu();
        return Captions(audio) == tracks;
    }));
    const int before = player.GetMovieCurrSync(0);
    audio->actions()[1]->trigger();
    EXPECT_NEAR(player.GetMovieCurrSync(0), before, 500);
    EXPECT_TRUE(player.Playing());
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > 2600; }));
    form.Commands().Execute(QStringLiteral("ActPause"));

    // During and after the switch: no caption before its time, none held past its clearing sync by more than a
    // frame (40 ms).
    for (const auto& [pts, key] : frames) {
        const bool inOne = pts >= 600 + 40 && pts < 1200, inTwo = pts >= 1700 + 40 && pts < 2400;
        const bool clear = pts < 600 || (pts >= 1200 + 40 && pts < 1700) || pts >= 2400 + 40;
        if (inOne) EXPECT_TRUE(key.contains(QStringLiteral("첫째"))) << pts;
        if (inTwo) EXPECT_TRUE(key.contains(QStringLiteral("둘째"))) << pts;
        if (clear) EXPECT_TRUE(key.isEmpty()) << pts << " " << key.toStdString();
    }

    // The menu opened again shows the second track as the one heard.
    media->UpdateVideoMenu();
    ASSERT_EQ(audio->actions().size(), 2);
    EXPECT_FALSE(audio->actions()[0]->isChecked());
    EXPECT_TRUE(audio->actions()[1]->isChecked());
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();

    // Closed: no filters, nothing to choose; the media information item does nothing.
    form.Commands().Execute(QStringLiteral("ActMovieClose"));
    media->UpdateVideoMenu();
    EXPECT_FALSE(audio->isEnabled());
    EXPECT_TRUE(audio->actions().isEmpty());
    EXPECT_TRUE(media->FilterMenu()->actions().isEmpty());
    media->ShowMediaInformation();
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->inherits("TFormMediaInfo"));
}

TEST_F(FormMainMediaTest, OneTrackLeavesTheAudioMenuDisabledAndTheFiltersListed) {
    TFormMain form;
    OpenGiven(form);
    TFormMainMedia* media = form.Media();
    media->UpdateVideoMenu();
    EXPECT_FALSE(media->AudioMenu()->isEnabled());
    EXPECT_TRUE(media->AudioMenu()->actions().isEmpty());
    ASSERT_GT(media->FilterList().Count(), 0);

    // One item per element, captioned with its name (an ampersand shown as itself, not as an accelerator).
    const QStringList filters = Captions(media->FilterMenu());
    EXPECT_EQ(filters.size(), media->FilterList().Count());
    for (int i = 0; i < filters.size(); ++i)
        EXPECT_EQ(filters[i], QString(media->FilterList().Entry(i).Name).replace("&", "&&"));

    // Out of range: nothing happens (no message, no page).
    media->ShowFilterProperties(media->FilterList().Count());
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// A press that waited 40 ms before the GUI thread saw it (the thread busy, the machine loaded) is stamped at the
// position of its own moment, in both views, by key, tool button and macro key; paused playback and a press without a
// time stamp keep the position read in the handler.
TEST_F(FormMainMediaTest, StampsTakeThePositionAtTheMomentOfThePress) {
    TFormMain form;
    OpenGiven(form);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TPlayerControl& player = form.Media()->Player();
    const TMediaPlayer& graph = player.Graph();
    TSciEdit* e = form.CaptionEdit();
    QTableView* list = form.UI().sgBodyList;
    const int delay = MyEnv->IniFile->ReadInteger(cfg::DELAY);
    const int delayEnd = MyEnv->IniFile->ReadInteger(cfg::DELAY_END);
    enum TRoute { rKey, rButton, rMacro };
    // A macro key whose script stamps.
    form.Script().SetSlot(QStringLiteral("CTRL+F4"), QStringLiteral("<script str=$Calvetta('ACTION','SYNC')>"));
    struct TCase {
        const char* Name;
        int Page;
        bool Clear;
        TRoute Route;
        bool Stamped;  // the event carries the window system's time
        bool Paused;
    } cases[] = {
        {"F2 in the text", 0, false, rKey, true, false},
        {"F3 in the text", 0, true, rKey, true, false},
        {"F2 in the list", 1, false, rKey, true, false},
        {"F3 in the list", 1, true, rKey, true, false},
        {"F2 button in the text", 0, false, rButton, true, false},
        {"F3 button in the list", 1, true, rButton, true, false},
        {"macro in the text", 0, false, rMacro, true, false},
        {"F2 without a time stamp", 0, false, rKey, false, false},
        {"F2 paused", 1, false, rKey, true, true},
    };
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPlay")));
    ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) > 1000; }));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Paused) {
            ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPause")));
            ASSERT_TRUE(WaitUntil([&] { return graph.State() == TMediaState::msPaused; }));
        }
        form.UI().PageControl1->setCurrentIndex(c.Page);
        QWidget* target = c.Page == 0 ? static_cast<QWidget*>(e) : list;
        target->setFocus();
        if (c.Page == 0)
            e->GotoPos(e->PositionFromLine(LineIndex(e, QStringLiteral("둘째 자막"))));
        else
            form.Sync().Grid().SetRow(1);
        QCoreApplication::processEvents();
        // The position at the press, read at the start of a millisecond as the window system's stamp counts it.
        const qint64 startMs = TInputMoment::NowNs() / 1000000;
        while (TInputMoment::NowNs() / 1000000 == startMs) {
        }
        qint64 pressPos = 0, pressNs = 0;
        bool advancing = false;
        ASSERT_TRUE(graph.PositionSample(pressPos, pressNs, advancing));
        ASSERT_EQ(advancing, !c.Paused);
        const ulong stamp = c.Stamped ? ulong(quint32(pressNs / 1000000)) : 0;
        // The GUI thread busy for 40 ms before it sees the press.
        while (TInputMoment::NowNs() - pressNs < 40 * 1000000LL) {
        }
        const qint64 handledMs = player.GetMovieCurrSync(0);
        if (c.Route == rKey) {
            qt_sendShortcutOverrideEvent(target, stamp, c.Clear ? Qt::Key_F3 : Qt::Key_F2, Qt::NoModifier, QString(),
                                         false, 1);
        } else if (c.Route == rMacro) {
            ASSERT_TRUE(
                qt_sendShortcutOverrideEvent(target, stamp, Qt::Key_F4, Qt::ControlModifier, QString(), false, 1));
        } else {
            QAction* a = form.Commands().Action(QLatin1String(c.Clear ? "ActClearSync" : "ActSync"));
            ASSERT_NE(a, nullptr);
            QWidget* button = form.UI().SyncToolBar->widgetForAction(a);
            ASSERT_NE(button, nullptr);
            const QPointF at(button->width() / 2.0, button->height() / 2.0);
            QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            press.setTimestamp(stamp);
            QApplication::sendEvent(button, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            release.setTimestamp(stamp ? stamp + 60 : 0);
            QApplication::sendEvent(button, &release);
        }
        const int stamped = form.Sync().LastStamp();
        EXPECT_EQ(stamped, form.Sync().LastPosition() + (c.Clear ? delayEnd : delay));
        if (c.Stamped || c.Paused) {
            EXPECT_NEAR(form.Sync().LastPosition(), double(pressPos / 1000000), 1.0);
        } else {
            EXPECT_GE(form.Sync().LastPosition(), handledMs);
        }
        // The value is what the view shows.
        if (c.Page == 0) {
            EXPECT_TRUE(e->Lines().ToStringList().join(u'\n').contains(QStringLiteral("Start=%1>").arg(stamped)));
        } else {
            TStrGrid& g = form.Sync().Grid();
            bool found = false;
            for (int r = 0; r < g.RowCount() && !found; ++r) found = g.Cell(0, r) == QString::number(stamped);
            EXPECT_TRUE(found);
        }
    }
    form.Commands().Execute(QStringLiteral("ActPause"));
}

namespace {

// Three captions without syncs yet.
const char kUntimed[] =
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {text-align:center;}\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "하나\r\n둘\r\n셋\r\n</BODY>\r\n</SAMI>\r\n";

// The position and the window system's stamp of a press at the start of a millisecond, then the GUI thread busy for
// 30 ms before it gets the event.
struct TLatePress {
    qint64 PositionMs = 0;
    ulong Stamp = 0;
};
TLatePress PressMoment(const TMediaPlayer& graph) {
    const qint64 startMs = TInputMoment::NowNs() / 1000000;
    while (TInputMoment::NowNs() / 1000000 == startMs) {
    }
    qint64 pos = 0, at = 0;
    bool advancing = false;
    graph.PositionSample(pos, at, advancing);
    while (TInputMoment::NowNs() - at < 30 * 1000000LL) {
    }
    return {pos / 1000000, ulong(quint32(at / 1000000))};
}

void SendKey(QWidget* target, QEvent::Type type, Qt::KeyboardModifiers mods, ulong stamp, bool autoRepeat = false) {
    QKeyEvent key(type, Qt::Key_F2, mods, QString(), autoRepeat);
    key.setTimestamp(stamp);
    QApplication::sendEvent(target, &key);
}

}  // namespace

// Press-and-hold spotting on the real window: Ctrl+F2 held over a caption gives its sync at the press and its
// clearing sync at the release (each at its own moment, auto-repeat ignored), one undo step each, and the caret on
// the next caption, in the text and in the list. With the setting off the key is not a stamping key.
TEST_F(FormMainMediaTest, PressAndHoldSpotsACaption) {
    const QString file = dir.filePath(QStringLiteral("untimed.smi"));
    WriteTextFile(file, QString::fromUtf8(kUntimed), TTextFormat{TTextEncoding::encUtf8});
    const int delay = MyEnv->IniFile->ReadInteger(cfg::DELAY);
    const int delayEnd = MyEnv->IniFile->ReadInteger(cfg::DELAY_END);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page == 0 ? "text" : "list");
        TFormMain form;
        OpenGiven(form);
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_TRUE(form.SmiOpen(file));
        const TMediaPlayer& graph = form.Media()->Player().Graph();
        TSciEdit* e = form.CaptionEdit();
        TStrGrid& grid = form.Sync().Grid();
        form.UI().PageControl1->setCurrentIndex(page);
        QWidget* target = page == 0 ? static_cast<QWidget*>(e) : form.UI().sgBodyList;
        target->setFocus();
        const QStringList textBefore = e->Lines().ToStringList();
        const QStringList rowsBefore = SyncAndTextRows(grid);
        const int first = page == 0 ? int(textBefore.indexOf(QStringLiteral("하나")))
                                    : int(rowsBefore.indexOf(QRegularExpression(QStringLiteral(".*\\|하나"))));
        ASSERT_GE(first, 0);
        if (page == 0)
            e->GotoPos(e->PositionFromLine(first));
        else
            grid.SetRow(first);
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPlay")));
        ASSERT_TRUE(WaitUntil([&] { return form.Media()->Player().GetMovieCurrSync(0) > 1000; }));

        // Setting off: the key stamps nothing.
        MyEnv->IniFile->WriteInteger(cfg::HOLD_SPOT, 0);
        qt_sendShortcutOverrideEvent(target, 0, Qt::Key_F2, Qt::ControlModifier, QString(), false, 1);
        SendKey(target, QEvent::KeyRelease, Qt::ControlModifier, 0);
        EXPECT_EQ(form.Sync().LastStamp(), -1);
        EXPECT_EQ(e->Lines().ToStringList(), textBefore);
        EXPECT_EQ(SyncAndTextRows(grid), rowsBefore);

        MyEnv->IniFile->WriteInteger(cfg::HOLD_SPOT, 1);
        const TLatePress down = PressMoment(graph);
        // The override is kept from the short cuts (no macro runs), then the press itself stamps.
        EXPECT_FALSE(
            qt_sendShortcutOverrideEvent(target, down.Stamp, Qt::Key_F2, Qt::ControlModifier, QString(), false, 1));
        SendKey(target, QEvent::KeyPress, Qt::ControlModifier, down.Stamp);
        const int syncValue = form.Sync().LastStamp();
        EXPECT_NEAR(syncValue, down.PositionMs + delay, 1.0);
        for (int i = 1; i <= 3; ++i) {
            QTest::qWait(50);
            SendKey(target, QEvent::KeyRelease, Qt::ControlModifier, down.Stamp + 50 * i, true);
            SendKey(target, QEvent::KeyPress, Qt::ControlModifier, down.Stamp + 50 * i, true);
        }
        EXPECT_EQ(form.Sync().LastStamp(), syncValue);
        ASSERT_TRUE(WaitUntil([&] { return graph.Position() >= down.PositionMs + 250; }));
        // Ctrl let go before the key: the release still ends the hold.
        const TLatePress up = PressMoment(graph);
        SendKey(target, QEvent::KeyRelease, Qt::NoModifier, up.Stamp);
        // The key counts as up once no repeat's press has followed the release.
        ASSERT_TRUE(WaitUntil([&] { return form.Sync().LastStamp() != syncValue; }));
        const int clearValue = form.Sync().LastStamp();
        EXPECT_NEAR(clearValue, up.PositionMs + delayEnd, 1.0);
        EXPECT_GT(clearValue - delayEnd, syncValue - delay + 200);
        form.Commands().Execute(QStringLiteral("ActPause"));

        if (page == 0) {
            const QStringList lines = e->Lines().ToStringList();
            ASSERT_GT(lines.size(), first + 3);
            EXPECT_EQ(lines[first], QStringLiteral("<SYNC Start=%1><P Class=KRCC>").arg(syncValue));
            EXPECT_EQ(lines[first + 1], QStringLiteral("하나"));
            EXPECT_EQ(lines[first + 2], QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;").arg(clearValue));
            EXPECT_EQ(lines[e->LineFromPosition(e->GetCurrentPos())], QStringLiteral("둘"));
            e->Undo();
            EXPECT_EQ(
                e->Lines().ToStringList().mid(first, 2),
                QStringList({QStringLiteral("<SYNC Start=%1><P Class=KRCC>").arg(syncValue), QStringLiteral("하나")}));
            e->Undo();
            EXPECT_EQ(e->Lines().ToStringList(), textBefore);
        } else {
            const QStringList rows = SyncAndTextRows(grid);
            ASSERT_GT(rows.size(), first + 2);
            EXPECT_EQ(rows[first], QStringLiteral("%1|하나").arg(syncValue));
            EXPECT_EQ(rows[first + 1], QStringLiteral("%1|&nbsp;").arg(clearValue));
            EXPECT_TRUE(rows[grid.Row()].endsWith(QStringLiteral("|둘")));
            form.Sync().ActUndo();
            EXPECT_EQ(SyncAndTextRows(grid).value(first), QStringLiteral("%1|하나").arg(syncValue));
            EXPECT_EQ(SyncAndTextRows(grid).size(), rowsBefore.size());
            form.Sync().ActUndo();
            EXPECT_EQ(SyncAndTextRows(grid), rowsBefore);
        }
    }
}

// X sends the repeats of a held key as a release and a press with one time stamp, not always marked as repeats: they
// stamp nothing, and only the real release writes the clearing sync. Past the last caption the key writes nothing
// (no syncs around the closing tags) and says so, in the text and in the list.
TEST_F(FormMainMediaTest, HeldKeyRepeatsAndTheEndOfTheBodyStampNothing) {
    const QString file = dir.filePath(QStringLiteral("untimed.smi"));
    WriteTextFile(file, QString::fromUtf8(kUntimed), TTextFormat{TTextEncoding::encUtf8});
    for (int page : {0, 1}) {
        SCOPED_TRACE(page == 0 ? "text" : "list");
        TFormMain form;
        OpenGiven(form);
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_TRUE(form.SmiOpen(file));
        MyEnv->IniFile->WriteInteger(cfg::HOLD_SPOT, 1);
        TSciEdit* e = form.CaptionEdit();
        TStrGrid& grid = form.Sync().Grid();
        form.UI().PageControl1->setCurrentIndex(page);
        QWidget* target = page == 0 ? static_cast<QWidget*>(e) : form.UI().sgBodyList;
        target->setFocus();
        // The last caption.
        if (page == 0)
            e->GotoPos(e->PositionFromLine(int(e->Lines().ToStringList().indexOf(QStringLiteral("셋")))));
        else
            grid.SetRow(grid.RowCount() - 1);
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPlay")));
        ASSERT_TRUE(WaitUntil([&] { return form.Media()->Player().GetMovieCurrSync(0) > 1000; }));
        const int rowsBefore = grid.RowCount();

        const ulong down = ulong(quint32(TInputMoment::NowNs() / 1000000));
        SendKey(target, QEvent::KeyPress, Qt::ControlModifier, down);
        const int syncValue = form.Sync().LastStamp();
        ASSERT_GE(syncValue, 0);
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(40);
            const ulong repeat = down + 700 + 40 * i;
            SendKey(target, QEvent::KeyRelease, Qt::ControlModifier, repeat);
            SendKey(target, QEvent::KeyPress, Qt::ControlModifier, repeat);
        }
        EXPECT_EQ(form.Sync().LastStamp(), syncValue);
        SendKey(target, QEvent::KeyRelease, Qt::ControlModifier, down + 1100);
        ASSERT_TRUE(WaitUntil([&] { return form.Sync().LastStamp() != syncValue; }));
        const int clearValue = form.Sync().LastStamp();
        if (page == 0) {
            const QString text = e->GetTextStr();
            EXPECT_EQ(text.count(QStringLiteral("<SYNC")), 2) << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n셋\r\n"
                                                     "<SYNC Start=%2><P Class=KRCC>&nbsp;\r\n</BODY>\r\n</SAMI>\r\n")
                                          .arg(syncValue)
                                          .arg(clearValue)))
                << text.toStdString();
        } else {
            ASSERT_EQ(grid.RowCount(), rowsBefore + 1);
            EXPECT_EQ(SyncAndTextRows(grid).mid(rowsBefore - 1),
                      QStringList({QStringLiteral("%1|셋").arg(syncValue), QStringLiteral("%1|&nbsp;").arg(clearValue)}));
        }

        // Past the last caption: two more holds write nothing (the second press also ends the first hold).
        const QString textAfter = e->GetTextStr();
        const QStringList rowsAfter = SyncAndTextRows(grid);
        form.statusBar()->clearMessage();
        for (int hold = 0; hold < 2; ++hold) {
            const ulong at = down + 2000 + 500 * hold;
            SendKey(target, QEvent::KeyPress, Qt::ControlModifier, at);
            EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("더 이상 싱크를 넣을 자막이 없습니다."));
            SendKey(target, QEvent::KeyRelease, Qt::ControlModifier, at + 200);
        }
        EXPECT_EQ(form.Sync().LastStamp(), clearValue);
        EXPECT_EQ(e->GetTextStr(), textAfter);
        EXPECT_EQ(SyncAndTextRows(grid), rowsAfter);
        form.Commands().Execute(QStringLiteral("ActPause"));
    }
}
