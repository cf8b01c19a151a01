// The audio lane on the real window: peaks of generated media with tone bursts, the document's syncs on it, the
// menu item and its setting, media without sound, seeking by a click.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "ScriptedUI.h"
#include "app/Env.h"
#include "app/fMsg.h"
#include "document/ShotChanges.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "media/WaveLane.h"
#include "workspace/HistoryGrid.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSync.h"
#include "workspace/MainWave.h"
#include "workspace/fConvertOption.h"
#include "workspace/fMain.h"

namespace {

const QString kDataDir = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');
// 10 s, 25 fps, faint noise with 400 ms tone bursts starting at kOnsets.
const QString kBursts = QStringLiteral(CALVETTA_TEST_MEDIA "/bursts.webm");
const QString kPictureOnly = QStringLiteral(CALVETTA_TEST_MEDIA "/k10.webm");
constexpr int kOnsets[] = {1000, 2375, 4125, 6050, 8735};

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// A caption on each burst, cleared when the burst ends; a second language whose syncs must stay off the lane.
QString Companion() {
    QString s = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<TITLE>시험</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
        "P {margin-left:8pt; margin-right:8pt; margin-bottom:3pt; margin-top:3pt; text-align:center;}\r\n"
        ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n.ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n"
        "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    for (int i = 0; i < int(std::size(kOnsets)); ++i) {
        s +=
            QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n<b>소리 %2</b><br>둘째 줄\r\n").arg(kOnsets[i]).arg(i + 1);
        s += QStringLiteral("<SYNC Start=%1><P Class=ENCC>\r\nsound %2\r\n").arg(kOnsets[i] + 150).arg(i + 1);
        s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;\r\n").arg(kOnsets[i] + 400);
    }
    return s + QStringLiteral("</BODY>\r\n</SAMI>\r\n");
}

class FormMainWaveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<TMyEnv> env;
    TScriptedUI boxes;
    QString movie;
    QByteArray oldCache;

    void SetUp() override {
        const QString prog = dir.path() + QLatin1Char('/');
        for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini", "Calvetta.ini"})
            ASSERT_TRUE(QFile::copy(kDataDir + QLatin1String(name), prog + QLatin1String(name))) << name;
        oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", (prog + "cache").toUtf8());
        env = std::make_unique<TMyEnv>(prog);
        env->LoadComplete();
        MyEnv = env.get();
        SetMessageUI(&boxes);
        UseMovie(kBursts);
    }
    void TearDown() override {
        SetMessageUI(nullptr);
        MyEnv = nullptr;
        env.reset();
        qputenv("XDG_CACHE_HOME", oldCache);
    }
    void UseMovie(const QString& from) {
        movie = dir.filePath(QStringLiteral("소리.mkv"));
        QFile::remove(movie);
        ASSERT_TRUE(QFile::copy(from, movie));
        WriteTextFile(dir.filePath(QStringLiteral("소리.smi")), Companion(), TTextFormat{TTextEncoding::encUtf8});
    }
    void Open(TFormMain& form, bool picture = true) {
        form.resize(1000, 700);
        form.show();
        form.OpenGivenFile(movie);
        ASSERT_TRUE(form.Media()->Player().IsActive());
        if (picture) ASSERT_TRUE(WaitUntil([&] { return form.Media()->Panel()->VideoWindow->ShownPts() >= 0; }));
    }
    static TWaveLane* Lane(TFormMain& form) { return form.Wave()->Lane(); }
};

}  // namespace

TEST_F(FormMainWaveTest, LaneShowsTheEnvelopeWithTheChosenLanguagesSyncsOnTheBursts) {
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    EXPECT_FALSE(form.Wave()->ProgressLabel()->isVisible());
    EXPECT_EQ(Lane(form)->parentWidget(), form.Media()->Panel());
    EXPECT_EQ(Lane(form)->width(), form.Media()->Panel()->VideoWindow->width());

    std::vector<TLaneMark> marks;
    form.Wave()->Marks(0, 10000, marks);
    ASSERT_EQ(marks.size(), 2 * std::size(kOnsets));
    const TWavePeaks& peaks = *Lane(form)->Peaks();
    const int loud = peaks.MaxIn(kOnsets[0], kOnsets[0] + 400);
    for (size_t i = 0; i < std::size(kOnsets); ++i) {
        SCOPED_TRACE(kOnsets[i]);
        const TLaneMark& start = marks[2 * i];
        EXPECT_FALSE(start.Clear);
        EXPECT_EQ(start.Ms, kOnsets[i]);
        EXPECT_EQ(start.Text, QStringLiteral("소리 %1").arg(i + 1));  // first line, without tags
        EXPECT_TRUE(marks[2 * i + 1].Clear);
        EXPECT_EQ(marks[2 * i + 1].Ms, kOnsets[i] + 400);
        // The start marker is where the envelope rises, the clearing one where it falls.
        EXPECT_LT(peaks.At(start.Ms - 15), loud / 4);
        EXPECT_GT(peaks.At(start.Ms + 10), loud / 2);
        EXPECT_GT(peaks.At(start.Ms + 380), loud / 2);
        EXPECT_LT(peaks.At(start.Ms + 420), loud / 4);
    }
    // A stretch inside a caption has the caption's start with it: the lane fills from there.
    marks.clear();
    form.Wave()->Marks(kOnsets[1] + 100, kOnsets[1] + 200, marks);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Ms, kOnsets[1]);
    EXPECT_FALSE(marks[0].Clear);

    // The other language in the box: the lane shows its syncs without waiting for a move.
    auto marked = [&](qint64 ms) {
        const auto shown = Lane(form)->PaintedMarks();
        return std::any_of(shown.begin(), shown.end(), [ms](const TLaneMark& m) { return m.Ms == ms; });
    };
    // Once the shot scan, which redraws the lane as it goes, is over.
    ASSERT_TRUE(WaitUntil([&] { return !form.Wave()->ShotJob().Running() && marked(kOnsets[0]); }));
    QTest::qWait(50);
    form.UI().cmbLangKind->setCurrentIndex(1);
    EXPECT_TRUE(WaitUntil([&] { return marked(kOnsets[0] + 150) && !marked(kOnsets[0]); }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

TEST_F(FormMainWaveTest, OpeningTheSameFilmAgainTakesTheCachedPeaksAtOnce) {
    {
        TFormMain form;
        Open(form);
        ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    }
    TFormMain form;
    QSignalSpy progress(&form.Wave()->Job(), &TWavePeaksJob::Progress);
    Open(form);
    // The player tick that takes the new film finds the peaks at once; no decode runs.
    ASSERT_TRUE(WaitUntil([&] { return form.Wave()->PeaksFile() == movie; }));
    EXPECT_TRUE(Lane(form)->HasPeaks());
    EXPECT_FALSE(form.Wave()->Job().Running());
    EXPECT_EQ(progress.count(), 0);
}

TEST_F(FormMainWaveTest, MenuItemHidesAndShowsTheLaneAndTheSettingKeepsIt) {
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    QAction* item = form.Commands().Action(QStringLiteral("ActWaveLane"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(Lane(form)->isVisible());
    EXPECT_FALSE(MyEnv->IniFile->ReadBool(cfg::WAVE_LANE));
    item->trigger();
    EXPECT_TRUE(Lane(form)->isVisible());
    EXPECT_TRUE(MyEnv->IniFile->ReadBool(cfg::WAVE_LANE));
}

TEST_F(FormMainWaveTest, TheSettingOffStartsWithoutTheLane) {
    MyEnv->IniFile->WriteBool(cfg::WAVE_LANE, false);
    TFormMain form;
    Open(form);
    EXPECT_FALSE(form.Commands().Action(QStringLiteral("ActWaveLane"))->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->HasPeaks(); }));
    // Every player tick decides again whether the lane shows.
    QSignalSpy ticks(&form.Media()->Player(), &TPlayerControl::PositionTicked);
    ASSERT_TRUE(WaitUntil([&] { return ticks.count() >= 2; }));
    EXPECT_FALSE(Lane(form)->isVisible());
}

TEST_F(FormMainWaveTest, MediaWithoutSoundShowNoLane) {
    UseMovie(kPictureOnly);
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return form.Wave()->PeaksFile() == movie && !form.Wave()->Job().Running(); }));
    // The job's answer is delivered, and every player tick decides again whether the lane shows.
    QSignalSpy ticks(&form.Media()->Player(), &TPlayerControl::PositionTicked);
    ASSERT_TRUE(WaitUntil([&] { return ticks.count() >= 2; }));
    EXPECT_FALSE(Lane(form)->isVisible());
    EXPECT_FALSE(Lane(form)->HasPeaks());
}

TEST_F(FormMainWaveTest, AClickOnTheLaneSeeksThere) {
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    TWaveLane* lane = Lane(form);
    lane->SetPosition(form.Media()->Player().GetMovieCurrSync(0));
    lane->repaint();
    // A place between markers, right of the playhead.
    const int x = lane->XAtMs(kOnsets[0] + 2 * 200 + 500);
    const qint64 want = lane->MsAtX(x);
    QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(x, lane->height() / 2));
    ASSERT_TRUE(WaitUntil([&] { return std::abs(form.Media()->Player().GetMovieCurrSync(0) - want) <= 40; }, 5000))
        << form.Media()->Player().GetMovieCurrSync(0) << " wanted " << want;
    ASSERT_TRUE(WaitUntil([&] { return std::abs(lane->Position() - want) <= 40; }, 2000));
}

// Drags the start marker of the caption at fromMs by dx pixels.
void DragMarker(TWaveLane* lane, qint64 fromMs, int dx, Qt::KeyboardModifiers mods = {}) {
    lane->SetPosition(fromMs);
    lane->repaint();
    const int x = lane->XAtMs(fromMs), y = lane->height() / 2;
    QTest::mousePress(lane, Qt::LeftButton, mods, QPoint(x, y));
    QTest::mouseMove(lane, QPoint(x + dx / 2, y));
    QTest::mouseRelease(lane, Qt::LeftButton, mods, QPoint(x + dx, y));
}

TEST_F(FormMainWaveTest, DraggingAMarkerRetimesTheSyncAndOneListUndoRestoresTheDocument) {
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    form.UI().PageControl1->setCurrentIndex(1);
    const QString before = form.Document().WriteText();
    const int undoSteps = form.Sync().History().Index();
    TWaveLane* lane = Lane(form);
    DragMarker(lane, kOnsets[1], 20);
    const qint64 moved = lane->MsAtX(lane->XAtMs(kOnsets[1]) + 20);
    ASSERT_NE(moved, kOnsets[1]);

    const QString after = form.Document().WriteText();
    EXPECT_TRUE(after.contains(QStringLiteral("<SYNC Start=%1>").arg(moved)));
    EXPECT_FALSE(after.contains(QStringLiteral("<SYNC Start=%1>").arg(kOnsets[1])));
    EXPECT_EQ(form.Sync().History().Index(), undoSteps + 1);
    const TStrGrid& grid = form.Sync().Grid();
    int rowsMoved = 0;
    for (int r = 0; r < grid.RowCount(); ++r) {
        EXPECT_NE(grid.Cell(0, r), QString::number(kOnsets[1])) << r;
        rowsMoved += grid.Cell(0, r) == QString::number(moved);
    }
    EXPECT_EQ(rowsMoved, 1);
    // The overlay looks the caption up again at the next tick.
    form.Media()->Player().FollowCaption();

    auto painted = [lane](qint64 ms) {
        const auto& marks = lane->PaintedMarks();
        return std::any_of(marks.begin(), marks.end(), [ms](const TLaneMark& m) { return m.Ms == ms; });
    };
    ASSERT_TRUE(WaitUntil([&] { return painted(moved) && !painted(kOnsets[1]); }));

    form.UI().sgBodyList->setFocus();
    form.Sync().ActUndo();
    // The drag was made in the document as well: its undo reaches the document at once, and the lane with it.
    EXPECT_EQ(form.Document().WriteText(), before);
    EXPECT_TRUE(WaitUntil([&] { return painted(kOnsets[1]) && !painted(moved); }, 5000));
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSetSami")));
    EXPECT_EQ(form.Document().WriteText(), before);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

// While paused the lane paints only when asked: a subtitle opened or imported shows on it at once.
TEST_F(FormMainWaveTest, PausedLaneShowsANewDocumentAtOnce) {
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    ASSERT_FALSE(form.Media()->Player().Playing());
    TWaveLane* lane = Lane(form);
    auto painted = [lane](qint64 ms) {
        const auto& marks = lane->PaintedMarks();
        return std::any_of(marks.begin(), marks.end(), [ms](const TLaneMark& m) { return m.Ms == ms; });
    };
    lane->SetPosition(kOnsets[1]);
    lane->repaint();
    ASSERT_TRUE(painted(kOnsets[1]));

    QString moved = Companion();
    moved.replace(QStringLiteral("Start=%1>").arg(kOnsets[1]), QStringLiteral("Start=%1>").arg(kOnsets[1] + 200));
    const QString other = dir.filePath(QStringLiteral("다른.smi"));
    WriteTextFile(other, moved, TTextFormat{TTextEncoding::encUtf8});
    ASSERT_TRUE(form.SmiOpen(other, false));
    EXPECT_TRUE(WaitUntil([&] { return painted(kOnsets[1] + 200); }, 5000));
    EXPECT_FALSE(painted(kOnsets[1]));

    const QString srt = dir.filePath(QStringLiteral("가져올.srt"));
    WriteTextFile(srt, QStringLiteral("1\r\n00:00:02,700 --> 00:00:03,000\r\n가져온 자막\r\n\r\n"),
                  TTextFormat{TTextEncoding::encUtf8});
    form.OnAskImportName = [&](const QString&, QString& name) { return name = srt, true; };
    form.OnAskConvertOption = [](bool, bool, TConvertOptions&) { return true; };
    boxes.Answers = {idNo};  // the opened subtitle is not saved
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActImport")));
    EXPECT_TRUE(WaitUntil([&] { return painted(2700); }, 5000));
    EXPECT_FALSE(painted(kOnsets[1] + 200));
}

TEST_F(FormMainWaveTest, DraggingAMarkerOnTheTextPageRewritesTheTextView) {
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    TWaveLane* lane = Lane(form);
    DragMarker(lane, kOnsets[2] + 400, -40);  // the clearing sync of the third caption
    const qint64 moved = lane->MsAtX(lane->XAtMs(kOnsets[2] + 400) - 40);
    const QString text = form.CaptionEdit()->GetTextStr();
    EXPECT_TRUE(text.contains(QStringLiteral("<SYNC Start=%1><P Class=KRCC>&nbsp;").arg(moved))) << moved;
    EXPECT_FALSE(text.contains(QStringLiteral("<SYNC Start=%1>").arg(kOnsets[2] + 400)));
    EXPECT_TRUE(form.Document().WriteText().contains(QStringLiteral("<SYNC Start=%1>").arg(moved)));
    // A press and release on a marker without moving it changes nothing.
    const QString now = form.Document().WriteText();
    DragMarker(lane, kOnsets[3], 0);
    EXPECT_EQ(form.Document().WriteText(), now);
}

TEST_F(FormMainWaveTest, AltArrowsNudgeTheCurrentSyncByOneFrame) {
    struct Case {
        const char* Name;
        QString Movie;
        int Page;
        const char* Command;
        int Delta;  // ms
        bool Play;      // a few pictures played first
        qint64 SeekMs;  // then, paused, a seek there as a click in the lane makes it (0: none)
    };
    const QString sound = QStringLiteral(CALVETTA_TEST_MEDIA "/a.ogg");
    const Case cases[] = {
        {"list, later", kBursts, 1, "ActWaveNudgeForward", 40, true, 0},  // 25 frames a second
        {"list, earlier", kBursts, 1, "ActWaveNudgeBack", -40, true, 0},
        {"text, earlier", kBursts, 0, "ActWaveNudgeBack", -40, true, 0},
        {"sound only", sound, 0, "ActWaveNudgeForward", 10, false, 0},
        // The step from the first picture to the one the seek shows is no frame.
        {"opened paused, then a seek", kBursts, 1, "ActWaveNudgeForward", 40, false, 5400},
        {"played, then a seek", kBursts, 0, "ActWaveNudgeForward", 40, true, 5400},
        {"5 frames a second, a seek", kPictureOnly, 1, "ActWaveNudgeForward", 200, false, 5400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        UseMovie(c.Movie);
        TFormMain form;
        Open(form, c.Movie != sound);
        if (c.Play) {
            form.Commands().Execute(QStringLiteral("ActPlay"));
            ASSERT_TRUE(WaitUntil([&] { return form.Media()->Player().GetMovieCurrSync(0) > 400; }));
            form.Commands().Execute(QStringLiteral("ActPause"));
        }
        if (c.SeekMs > 0) {
            form.Media()->Player().SetCurrPosExact(c.SeekMs);
            ASSERT_TRUE(WaitUntil(
                [&] { return std::abs(form.Media()->Panel()->VideoWindow->ShownPts() - c.SeekMs) <= c.Delta; }));
        }
        form.UI().PageControl1->setCurrentIndex(c.Page);
        // The second caption is the current one: its list row, or the caret on its text line.
        if (c.Page == 1) {
            form.Sync().Grid().SetRow(3);
            ASSERT_EQ(form.Sync().Grid().Cell(0, 3), QString::number(kOnsets[1]));
        } else {
            TSciEdit* e = form.CaptionEdit();
            const int line = e->GetTextStr().left(e->GetTextStr().indexOf(QStringLiteral("소리 2"))).count(u'\n');
            e->GotoPos(e->PositionFromLine(line) + 2);
        }
        const QString before = form.Document().WriteText();
        ASSERT_TRUE(form.Commands().Execute(QString::fromLatin1(c.Command)));
        QString want = before;
        want.replace(QStringLiteral("<SYNC Start=%1>").arg(kOnsets[1]),
                     QStringLiteral("<SYNC Start=%1>").arg(kOnsets[1] + c.Delta));
        EXPECT_EQ(form.Document().WriteText(), want);
        if (c.Page == 0)
            EXPECT_TRUE(
                form.CaptionEdit()->GetTextStr().contains(QStringLiteral("<SYNC Start=%1>").arg(kOnsets[1] + c.Delta)));
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    }
}

TEST_F(FormMainWaveTest, NudgeCommandsSitOnAltArrows) {
    TFormMain form;
    for (const auto& [name, key] : {std::pair{"ActWaveNudgeBack", "Alt+Left"}, {"ActWaveNudgeForward", "Alt+Right"}}) {
        QAction* a = form.Commands().Action(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(key))) << name;
    }
}

// F2 pressed 120 ms after a burst starts, F3 90 ms after it ends (no stamping delay): with snapping the stamps sit
// on the edges and the status bar says how far they moved; without it they are the positions as read.
TEST_F(FormMainWaveTest, StampsSnapToTheEnvelopeOnlyWhenTheSettingIsOn) {
    struct Case {
        bool Snap;
        bool Clear;
        int Edge;
        int Late;
        int Want;
    };
    const Case cases[] = {
        {true, false, kOnsets[3], 120, kOnsets[3] / 10 * 10},
        {true, true, kOnsets[3] + 400, 90, (kOnsets[3] + 400 + 9) / 10 * 10},
        {false, false, kOnsets[3], 120, kOnsets[3] + 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Snap << " " << c.Clear);
        MyEnv->IniFile->WriteBool(cfg::WAVE_SNAP, c.Snap);
        MyEnv->IniFile->WriteInteger(cfg::DELAY, 0);
        MyEnv->IniFile->WriteInteger(cfg::DELAY_END, 0);
        MyEnv->IniFile->WriteBool(cfg::TING, false);
        TFormMain form;
        Open(form);
        ASSERT_TRUE(WaitUntil([&] { return Lane(form)->HasPeaks(); }));
        TPlayerControl& player = form.Media()->Player();
        player.SetCurrPosExact(c.Edge + c.Late);
        ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) == c.Edge + c.Late; }, 5000))
            << player.GetMovieCurrSync(0);
        form.statusBar()->clearMessage();
        ASSERT_TRUE(form.Commands().Execute(QString::fromLatin1(c.Clear ? "ActClearSync" : "ActSync")));
        EXPECT_EQ(form.Sync().LastStamp(), c.Want);
        const QString message = form.statusBar()->currentMessage();
        if (c.Snap)
            EXPECT_TRUE(message.contains(QString::number(c.Want - c.Edge - c.Late))) << message.toStdString();
        else
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }
}

// With SHOT_SNAP on, F2 and F3 near a shot change go onto its frame, or the rule's frames before it; near a cut that
// rules over speech snapping, away from one speech snapping still serves.
TEST_F(FormMainWaveTest, StampsSnapToShotChangesBeforeSpeech) {
    struct Case {
        const char* Name;
        bool ShotSnap;
        bool Clear;
        int At;
        int Want;
        const char* Message;
    };
    // 25 fps; cuts at 5000 (frame 125) and 6120 (frame 153, 70 ms after the rise of the fourth burst at 6050).
    const Case cases[] = {
        {"start 3 frames before a cut", true, false, 4880, 5000, "시작 싱크를 +3 프레임(+120 ms)"},
        {"end 3 frames after a cut", true, true, 5100, 4920, "끝 싱크를 -5 프레임(-180 ms)"},
        {"start near a cut and a rise", true, false, 6170, 6120, "시작 싱크를 -2 프레임(-50 ms)"},
        {"start near a rise, no cut near", true, false, kOnsets[1] + 120, kOnsets[1] / 10 * 10, "음성 시작"},
        {"setting off", false, false, 4880, 4880, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MyEnv->IniFile->WriteBool(cfg::SHOT_SNAP, c.ShotSnap);
        MyEnv->IniFile->WriteBool(cfg::WAVE_SNAP, c.ShotSnap);
        MyEnv->IniFile->WriteInteger(cfg::DELAY, 0);
        MyEnv->IniFile->WriteInteger(cfg::DELAY_END, 0);
        MyEnv->IniFile->WriteBool(cfg::TING, false);
        TFormMain form;
        Open(form);
        ASSERT_TRUE(WaitUntil([&] { return Lane(form)->HasPeaks(); }));
        TShotList shots;
        shots.CutsMs = {5000, 6120};
        form.Wave()->SetShots(shots);
        EXPECT_DOUBLE_EQ(form.Wave()->FrameRate(), 25.0) << "the stream's declared rate";
        TPlayerControl& player = form.Media()->Player();
        player.SetCurrPosExact(c.At);
        ASSERT_TRUE(WaitUntil([&] { return player.GetMovieCurrSync(0) == c.At; }, 5000)) << player.GetMovieCurrSync(0);
        form.statusBar()->clearMessage();
        ASSERT_TRUE(form.Commands().Execute(QString::fromLatin1(c.Clear ? "ActClearSync" : "ActSync")));
        EXPECT_EQ(form.Sync().LastStamp(), c.Want);
        const QString message = form.statusBar()->currentMessage();
        if (*c.Message)
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << message.toStdString();
        else
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }
}

// A dragged marker dropped near a shot change lands on it (a clearing one the rule's frames before it); Shift held
// drops it where the pointer is.
TEST_F(FormMainWaveTest, DraggedMarkersSnapToShotChangesUnlessShiftIsHeld) {
    MyEnv->IniFile->WriteBool(cfg::SHOT_SNAP, true);
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return Lane(form)->isVisible(); }));
    TShotList shots;
    shots.CutsMs = {2600, 4720};  // frames 65 and 118
    form.Wave()->SetShots(shots);
    TWaveLane* lane = Lane(form);
    struct Case {
        const char* Name;
        qint64 From;
        qint64 To;  // about where the pointer lets go
        Qt::KeyboardModifiers Mods;
        qint64 Want;  // -1: where the pointer is
    };
    const Case cases[] = {
        {"start 3 frames after a cut", kOnsets[1], 2700, {}, 2600},
        {"clear 2 frames after a cut", kOnsets[2] + 400, 4800, {}, 4640},
        {"start near a cut with Shift", kOnsets[2], 4700, Qt::ShiftModifier, -1},
        {"start far from any cut", kOnsets[3], 6300, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        form.statusBar()->clearMessage();
        lane->SetPosition(c.From);
        const int dx = lane->XAtMs(c.To) - lane->XAtMs(c.From);
        const qint64 pointer = lane->MsAtX(lane->XAtMs(c.From) + dx);
        const qint64 want = c.Want < 0 ? pointer : c.Want;
        if (c.Mods) ASSERT_NE(pointer, 4720) << "the pointer itself is not the snapped place";
        DragMarker(lane, c.From, dx, c.Mods);
        EXPECT_TRUE(form.Document().WriteText().contains(QStringLiteral("<SYNC Start=%1>").arg(want))) << want;
        EXPECT_FALSE(form.Document().WriteText().contains(QStringLiteral("<SYNC Start=%1>").arg(c.From)));
        EXPECT_EQ(form.statusBar()->currentMessage().contains(QStringLiteral("장면 전환")), c.Want >= 0)
            << form.statusBar()->currentMessage().toStdString();
    }
}

TEST_F(FormMainWaveTest, ShotChangesOfAFilmReachTheWindowAndHandEditsStayWithIt) {
    // 25 fps, hard cuts at frames 30, 58, 121 and 146, a flash at 45, a cross fade over frames 82 to 96.
    const QVector<qint64> detected{1200, 2320, 4840, 5840};
    UseMovie(QStringLiteral(CALVETTA_TEST_MEDIA "/shots25.webm"));
    {
        TFormMain form;
        Open(form);
        ASSERT_TRUE(WaitUntil([&] { return form.Wave()->Shots().CutsMs == detected; }))
            << form.Wave()->Shots().CutsMs.size();
        EXPECT_DOUBLE_EQ(form.Wave()->Shots().FrameRate, 25.0);
        ASSERT_TRUE(WaitUntil([&] { return !form.Wave()->ShotProgressLabel()->isVisible(); }));
        EXPECT_TRUE(QFileInfo::exists(ShotCacheFile(movie)));

        TPlayerControl& player = form.Media()->Player();
        auto at = [&](qint64 ms) {
            player.SetCurrPosExact(ms);
            return WaitUntil([&] { return player.GetMovieCurrSync(0) == ms; }, 5000);
        };
        // Inside frame 75 (3000..3040 ms): the mark goes on the frame's start.
        ASSERT_TRUE(at(3015));
        EXPECT_TRUE(form.Commands().Execute(QStringLiteral("ActShotAdd")));
        EXPECT_TRUE(form.Wave()->Shots().CutsMs.contains(3000));
        // A second one on the same frame is refused.
        EXPECT_FALSE(form.Wave()->AddShotAtPlayhead());
        // Within two frames of the cut at 2320; nothing near 4000.
        ASSERT_TRUE(at(2390));
        EXPECT_TRUE(form.Commands().Execute(QStringLiteral("ActShotRemove")));
        ASSERT_TRUE(at(4000));
        EXPECT_FALSE(form.Wave()->RemoveShotAtPlayhead());
        EXPECT_EQ(form.Wave()->Shots().CutsMs, (QVector<qint64>{1200, 3000, 4840, 5840}));
    }
    // The next open takes the scan and the hand edits from the cache before the first tick is over.
    MyEnv->IniFile->WriteInteger(cfg::SHOT_SENSITIVITY, 10);
    TFormMain form;
    Open(form);
    ASSERT_TRUE(WaitUntil([&] { return !form.Wave()->Shots().IsEmpty(); }));
    EXPECT_FALSE(form.Wave()->ShotJob().Running());
    EXPECT_EQ(form.Wave()->Shots().CutsMs, (QVector<qint64>{1200, 3000, 4840, 5840}));
    // The least sensitivity leaves out the cut between the two dark shots, at once and without a new scan.
    MyEnv->IniFile->WriteInteger(cfg::SHOT_SENSITIVITY, 1);
    form.ApplySettings();
    EXPECT_EQ(form.Wave()->Shots().CutsMs, (QVector<qint64>{1200, 3000, 4840}));
    EXPECT_FALSE(form.Wave()->ShotJob().Running());
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActMovieClose")));
    ASSERT_TRUE(WaitUntil([&] { return form.Wave()->Shots().IsEmpty(); }));
}
