// The playback commands with their panel on a real pipeline, against stand-ins for the main window.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "MediaTestDoubles.h"
#include "PlayerFixture.h"
#include "app/IniStore.h"
#include "document/uTimeCode.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"

namespace {

const QString kVideo = QStringLiteral(CALVETTA_TEST_MEDIA "/t.webm");
const QString kAudio = QStringLiteral(CALVETTA_TEST_MEDIA "/a.ogg");
// 30 s, picture only, key frames at 0, 10 and 20 s.
const QString kSparseKeys = QStringLiteral(CALVETTA_TEST_MEDIA "/k10.webm");
// 6 s muxed for streaming: no length in the header, an estimate at first.
const QString kLive = QStringLiteral(CALVETTA_TEST_MEDIA "/live.webm");
// 2 s, 1280x720, picture only: an 8-pixel chequer board of pure red and pure green.
const QString kCheckers720 = QStringLiteral(CALVETTA_TEST_MEDIA "/checkers720.webm");

bool IsRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }
bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

QRect InkBounds(const QImage& img, const std::function<bool(QRgb)>& pred) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y))) r |= QRect(x, y, 1, 1);
    return r;
}

class PlayerControlTest : public TPlayerFixture<> {
protected:
    void SetUp() override { StartPlayer(); }
    void TearDown() override { StopPlayer(); }
    void Open(const QString& file) {
        Control->MovieOpen(file);
        ASSERT_TRUE(Control->IsActive());
        ASSERT_TRUE(WaitUntil([&] { return Panel.VideoWindow->ShownPts() >= 0 || !Control->Graph().HasVideo(); }));
    }
    // Seeks to the exact time while paused and waits for its picture.
    void ShowAt(qint64 ms) {
        Control->SetCurrPosExact(ms);
        ASSERT_TRUE(WaitUntil([&] { return qAbs(Panel.VideoWindow->ShownPts() - ms) < 40; })) << ms;
    }
    QImage Picture() {
        Panel.VideoWindow->repaint();
        return Panel.VideoWindow->grab().toImage().copy(Panel.VideoWindow->PictureRect());
    }

};

}  // namespace

TEST_F(PlayerControlTest, OpensAndPausesAtTheStart) {
    Host.Companion = QStringLiteral("/films/t.smi");
    Open(kVideo);
    EXPECT_EQ(Host.Opened, QStringList{QStringLiteral("/films/t.smi")});
    EXPECT_EQ(Panel.LblPlayStatus->text(), QStringLiteral("일시정지"));
    EXPECT_EQ(Panel.LblDuration->text(), QStringLiteral("/ 0:00:20"));
    EXPECT_EQ(Panel.DSTrackBar1->maximum(), 20);
    EXPECT_EQ(Control->MovieFileName, QFileInfo(kVideo).absoluteFilePath());
    EXPECT_EQ(Control->GetMediaState(), 2);
    EXPECT_EQ(Control->GetDuration() / 100, 200);
    EXPECT_EQ(Control->Caption().MovieWidth, 320);
    EXPECT_EQ(Control->Caption().MovieHeight, 240);
    EXPECT_TRUE(Control->Follower().IsActive());
    EXPECT_EQ(Control->Follower().FSmiOutSync, -1);
    EXPECT_EQ(Host.FilterRebuilds, 1);
    EXPECT_TRUE(Log.Has(QStringLiteral("BEGIN WRITE LOCK (Media) \"t.webm\"")));
    EXPECT_TRUE(Log.Has(QStringLiteral("END WRITE LOCK (Media)")));
    EXPECT_TRUE(Log.Has(QStringLiteral("ALTER_MODE >>>>> 0")));
    EXPECT_TRUE(Log.Has(QStringLiteral("RenderFile return [0]")));
    EXPECT_TRUE(Messages.Texts.isEmpty());
}

TEST_F(PlayerControlTest, DecoderAndSwitchSettingsCostNothing) {
    // The pipeline picks its own decoders and switches audio itself: asking for the old extras makes nothing
    // and logs nothing.
    Host.Settings.DivXG400Load = Host.Settings.FfdshowVideoLoad = Host.Settings.FfdshowAudioLoad = true;
    Host.Settings.VelSwitchLoad = true;
    Host.Companion = QStringLiteral("/films/t.smi");
    Open(kVideo);
    for (const QString& line : Log.Lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Loading "))) << line.toStdString();
}

TEST_F(PlayerControlTest, CompanionSubtitleOnlyForAnUnchangedOtherDocument) {
    struct TCase {
        bool Modified;
        const char* DocFile;
        bool Opens;
    };
    const TCase cases[] = {{false, "", true}, {true, "", false}, {false, "/FILMS/T.SMI", false}};
    for (const TCase& c : cases) {
        Host.Companion = QStringLiteral("/films/t.smi");
        Host.Modified = c.Modified;
        Host.DocFile = QLatin1String(c.DocFile);
        Host.Opened.clear();
        Control->MovieOpen(kVideo);
        EXPECT_EQ(Host.Opened.size(), c.Opens ? 1 : 0) << c.Modified << c.DocFile;
    }
}

TEST_F(PlayerControlTest, FailedOpenShowsTheCodeAndLeavesNoMedia) {
    Control->MovieOpen(QStringLiteral(CALVETTA_TEST_MEDIA "/no-such-file.mkv"));
    EXPECT_FALSE(Control->IsActive());
    ASSERT_EQ(Messages.Texts.size(), 1);
    EXPECT_TRUE(Messages.Texts[0].startsWith(QStringLiteral("미디어 파일 로딩에 실패했습니다.\r\n(0x80070002) ")))
        << Messages.Texts[0].toStdString();
    EXPECT_EQ(Panel.LblPlayStatus->text(), QStringLiteral("없음"));
    EXPECT_TRUE(Log.Has(QStringLiteral("RenderFile: (0x80070002)")));
    EXPECT_EQ(Control->GetMovieCurrSync(-1), -1);
    EXPECT_EQ(Control->GetDuration(), 0);
    EXPECT_EQ(Control->GetMediaState(), 0);
}

TEST_F(PlayerControlTest, DrawsTheCaptionOverThePicture) {
    Captions.Syncs = {{1000, QStringLiteral("<c:$000000FF>RED CAPTION</c>")}, {3000, QString()}};
    Open(kVideo);
    ShowAt(1500);
    Control->FollowCaption();
    EXPECT_EQ(Control->Follower().FSmiOutSync, 1000);
    EXPECT_EQ(Panel.LblCaptionPos->text(), QStringLiteral("0001 {0001, 0:00:01}"));
    ASSERT_TRUE(WaitUntil([&] { return Panel.VideoWindow->HasCaption(); }));
    QImage pic = Picture();
    QRect red = InkBounds(pic, IsRed);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_GT(red.top(), pic.height() * 3 / 4);  // in the band at the bottom of the picture
    EXPECT_LT(red.left(), pic.width() / 2);      // centred
    EXPECT_GT(red.right(), pic.width() / 2);
    // The dark outline surrounds the letters on the blue picture, reaching beyond their ink.
    const QRect dark = InkBounds(pic.copy(red.adjusted(-8, -8, 8, 8)),
                                 [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; });
    ASSERT_FALSE(dark.isEmpty());
    EXPECT_LT(dark.left(), 8);
    EXPECT_GT(dark.right(), red.width() + 8 - 1);

    // At the top edge, and wrapped onto more lines when it is longer than the picture shown is wide.
    Control->Caption().Align = TCaptionAlign::alTop;
    Control->Caption().SetText(QStringLiteral(
        "<c:$000000FF>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq</c>"));
    pic = Picture();
    red = InkBounds(pic, IsRed);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_LT(red.bottom(), pic.height() / 2);
    EXPECT_GT(red.height(), 2 * 27);  // more than one line of a 20-point font

    // The clearing sync takes it away.
    ShowAt(3500);
    Control->FollowCaption();
    ASSERT_TRUE(WaitUntil([&] { return !Panel.VideoWindow->HasCaption(); }));
    EXPECT_TRUE(InkBounds(Picture(), IsRed).isEmpty());
}

TEST_F(PlayerControlTest, CaptionsFollowThePlayback) {
    Captions.Syncs = {{500, QStringLiteral("A")}, {1000, QString()}, {1500, QStringLiteral("B")}};
    Open(kVideo);
    std::vector<std::pair<qint64, QString>> frames;
    QObject::connect(Panel.VideoWindow, &TVideoWindow::FramePresented,
                     [&](qint64 pts, const QString& key) { frames.emplace_back(pts, key); });
    Control->ActPlay();
    EXPECT_TRUE(Control->Playing());
    EXPECT_EQ(Panel.LblPlayStatus->text(), QStringLiteral("재생 중"));
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > 1800; }));
    Control->ActPause();
    EXPECT_FALSE(Control->Playing());
    EXPECT_EQ(Panel.LblPlayStatus->text(), QStringLiteral("일시정지"));

    auto first = [&](const QString& key) -> qint64 {
        for (const auto& [pts, k] : frames)
            if (k == key) return pts;
        return -1;
    };
    // Each caption joins the first frame of its time: never an earlier one, whatever the machine's load.
    EXPECT_GE(first(QStringLiteral("A")), 500);
    EXPECT_LT(first(QStringLiteral("A")), 1000);
    EXPECT_GE(first(QStringLiteral("B")), 1500);
    bool cleared = false;
    for (const auto& [pts, k] : frames) cleared = cleared || (k.isEmpty() && pts >= 1000 && pts < 1500);
    EXPECT_TRUE(cleared);
}

TEST_F(PlayerControlTest, PauseStopAndTheEnd) {
    Open(kVideo);
    QTest::mouseClick(Panel.VideoWindow, Qt::LeftButton);  // a click on the picture plays
    EXPECT_TRUE(Control->Playing());
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > 300; }));
    QTest::mouseClick(Panel.VideoWindow, Qt::LeftButton);  // and pauses
    EXPECT_FALSE(Control->Playing());

    Control->ActStop();
    EXPECT_EQ(Panel.LblPlayStatus->text(), QStringLiteral("정지"));
    EXPECT_EQ(Panel.LblCurrTime->text(), QStringLiteral("0:00:00"));
    EXPECT_EQ(Panel.DSTrackBar1->value(), 0);
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMediaState() == 2 && Control->GetMovieCurrSync(-1) == 0; }));

    // Played to its end: stopped at the end; playing again starts from the beginning.
    Control->SetCurrPosExact(17900);  // the slider stands 3 s before its end: play goes on from here
    Control->ActPlay();
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > 18000; }));
    ASSERT_TRUE(WaitUntil([&] { return Panel.LblPlayStatus->text() == QStringLiteral("정지"); }, 5000));
    EXPECT_FALSE(Control->Playing());
    EXPECT_EQ(Control->GetMediaState(), 1);
    Control->PositionTick();
    EXPECT_GE(Panel.DSTrackBar1->value(), 19);
    Control->ActPlay();
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMediaState() == 3 && !Control->Graph().SeekUnderWay(); }));
    EXPECT_LT(Control->GetMovieCurrSync(-1), 2000);
}

TEST_F(PlayerControlTest, SeeksStayInsideTheMedia) {
    Open(kVideo);
    const std::pair<qint64, qint64> cases[] = {{-500, 0}, {4321, 4321}, {999999, 20000}};
    for (const auto& [asked, expected] : cases) {
        Control->SetCurrPosExact(asked);
        ASSERT_TRUE(WaitUntil([&] { return qAbs(Control->GetMovieCurrSync(-1) - expected) <= 40; })) << asked;
        if (expected < 20000) EXPECT_EQ(Panel.DSTrackBar1->value(), int(expected / 1000));
    }
    Control->SetCurrPosExact(3456);
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(-1) == 3456; }));
    Control->PositionTick();
    EXPECT_EQ(Panel.edSyncPosition->text(), QStringLiteral("3456"));
    EXPECT_EQ(Panel.LblCurrTime->text(), QStringLiteral("0:00:03"));
}

TEST(MediaSettings, DefaultsAreTheSettingsTablesAndStoredValuesWin) {
    // Nothing stored: every value is the table's default, whatever the struct would have guessed.
    const TMediaSettings table = TMediaSettings::Read(TIniStore());
    const TMediaSettings made;
    const std::pair<int, int> ints[] = {
        {made.LogLevel, table.LogLevel},
        {made.SyncTimer, table.SyncTimer},
        {made.SyncMargin, table.SyncMargin},
        {made.MoveInterval, table.MoveInterval},
        {made.AspectRatio, table.AspectRatio},
        {made.CaptionViewPosTop, table.CaptionViewPosTop},
        {made.CaptionViewPos, table.CaptionViewPos},
        {made.UseAlterWindow, table.UseAlterWindow},
        {made.AlterWindowHeight, table.AlterWindowHeight},
        {made.Volume, table.Volume},
        {made.DivXG400Load, table.DivXG400Load},
        {made.FfdshowVideoLoad, table.FfdshowVideoLoad},
        {made.FfdshowAudioLoad, table.FfdshowAudioLoad},
        {made.VelSwitchLoad, table.VelSwitchLoad},
        {made.ForceLoading, table.ForceLoading},
    };
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(ints[i].first, ints[i].second) << i;
    EXPECT_EQ(made.OutlineColor, table.OutlineColor);
    EXPECT_EQ(made.MovieFolder, table.MovieFolder);
    EXPECT_EQ(made.SyncTimer, 50);  // one known default, so that both sides cannot be wrong together
    EXPECT_TRUE(made.VelSwitchLoad);

    TIniStore ini;
    ini.LoadFromText(QStringLiteral("[Calvetta]\r\nMOVE_INTERVAL=3000\r\nOUTLINE_COLOR=red\r\nFORCE_LOADING=1\r\n"));
    const TMediaSettings stored = TMediaSettings::Read(ini);
    EXPECT_EQ(stored.MoveInterval, 3000);
    EXPECT_EQ(stored.OutlineColor, QStringLiteral("red"));
    EXPECT_TRUE(stored.ForceLoading);
    EXPECT_EQ(stored.SyncMargin, made.SyncMargin);
}

TEST(PlayerSeekTarget, StaysInsideAKnownLength) {
    struct TCase {
        qint64 Asked, Stop, Expected;
    };
    const TCase cases[] = {
        {-500, 20000, 0},      {0, 20000, 0},      {4321, 20000, 4321}, {20000, 20000, 20000},
        {99999, 20000, 20000}, {99999, -1, 99999}, {4321, -1, 4321},    {-1, -1, 0},
    };
    for (const TCase& c : cases) EXPECT_EQ(SeekTargetWithin(c.Asked, c.Stop), c.Expected) << c.Asked << " " << c.Stop;
}

TEST_F(PlayerControlTest, MediaWithoutALengthInTheHeaderSeekAsFarAsTheyPlay) {
    Open(kLive);
    const int estimate = Control->GetDuration();
    ASSERT_LT(estimate, 5800);  // the header has no length: an estimate (or nothing) at first
    EXPECT_EQ(Panel.DSTrackBar1->maximum(), estimate / 1000);
    ShowAt(qMax(0, estimate - 2500));  // far enough from the end that play goes on from here
    Control->ActPlay();
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(0) > estimate + 300; }, 8000));
    Control->ActPause();
    // The length grew while playing: the display and the seeks follow it.
    ASSERT_TRUE(WaitUntil([&] { return Control->GetDuration() >= 5900; }, 8000)) << Control->GetDuration();
    EXPECT_EQ(Panel.DSTrackBar1->maximum(), Control->GetDuration() / 1000);
    EXPECT_EQ(Panel.LblDuration->text(), QStringLiteral("/ ") + MsToClockText(Control->GetDuration()));
    ShowAt(estimate + 400);
    EXPECT_NEAR(Control->GetMovieCurrSync(-1), estimate + 400, 40);
}

TEST_F(PlayerControlTest, JumpsNeverLandOnTheWrongSide) {
    // Key frames 10 s apart, jumps of 5 s: the key frame before a forward target lies behind the start.
    Open(kSparseKeys);
    struct TCase {
        qint64 From;
        bool Forward;
        qint64 Lo, Hi;  // where it may land
    };
    const TCase cases[] = {
        {3000, true, 3001, 13000},    // the next key frame (10 s) is on the right side and near enough
        {21000, true, 21001, 26000},  // no key frame after: the exact target
        {12000, false, 2000, 11999},  // the key frame before (0 s) is too far: the exact target
        {13000, false, 3000, 12999},
    };
    for (const TCase& c : cases) {
        ShowAt(c.From);
        if (c.Forward)
            Control->ActMoveFront();
        else
            Control->ActMoveBack();
        EXPECT_TRUE(WaitUntil([&] {
            const qint64 p = Control->GetMovieCurrSync(-1);
            return p >= c.Lo && p <= c.Hi && Panel.VideoWindow->ShownPts() == p;
        })) << c.From
            << (c.Forward ? " F5 " : " F4 ") << "lands on " << Control->GetMovieCurrSync(-1);
    }
}

TEST_F(PlayerControlTest, JumpsLandOnTheirTarget) {
    // Key frames at 0, 10 and 20 s, a frame every 200 ms: a jump lands on the frame of its target, or on a key
    // frame that lies within the tolerance of it on the jump's side of the start.
    Open(kSparseKeys);
    struct TCase {
        qint64 From;
        bool Forward;
        int Tolerance;
        qint64 Lo, Hi;  // where the position may land
    };
    const TCase cases[] = {
        {3000, true, 250, 7800, 8000},      // the next key frame lies 2 s beyond the target
        {12000, false, 250, 6800, 7000},    // key frames 3 s and 7 s away
        {5100, true, 250, 9850, 10350},     // a key frame 100 ms before the target will do
        {14900, false, 250, 9650, 10150},   // one 100 ms after the target, still before the start
        {5100, true, 0, 10000, 10100},      // no tolerance: the exact frame
        {24000, true, 250, 28800, 29000},   // no key frame after the start
    };
    for (const TCase& c : cases) {
        Host.Settings.JumpKeyTolerance = c.Tolerance;
        ShowAt(c.From);
        if (c.Forward)
            Control->ActMoveFront();
        else
            Control->ActMoveBack();
        EXPECT_TRUE(WaitUntil([&] {
            const qint64 p = Control->GetMovieCurrSync(-1);
            return p >= c.Lo && p <= c.Hi && qAbs(Panel.VideoWindow->ShownPts() - p) < 200;
        })) << c.From
            << (c.Forward ? " F5 " : " F4 ") << "lands on " << Control->GetMovieCurrSync(-1) << ", shows "
            << Panel.VideoWindow->ShownPts();
    }
}

TEST_F(PlayerControlTest, JumpsMoveByTheIntervalAndQuickPressesAddUp) {
    Open(kVideo);
    Control->SetCurrPosExact(5000);
    ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(-1) == 5000; }));
    const std::pair<std::function<void()>, qint64> steps[] = {
        {[&] { Control->ActMoveFront(); }, 10000},
        {[&] { Control->ActMoveBack(); }, 5000},
        {[&] {
             Control->ActMoveFront();
             Control->ActMoveFront();
         },
         15000},
    };
    for (const auto& [press, expected] : steps) {
        press();
        ASSERT_TRUE(WaitUntil([&] { return Control->GetMovieCurrSync(-1) == expected; }))
            << expected << " at " << Control->GetMovieCurrSync(-1);
    }
}

TEST_F(PlayerControlTest, CoalescedJumpsWaitForTheSeek) {
    Control->FImmediateJumps = false;
    Open(kVideo);
    Control->ActPlay();
    ASSERT_TRUE(WaitUntil([&] { return Control->Graph().Running() && Control->MoveCompleted(); }));
    const int start = Control->GetMovieCurrSync(-1);
    Control->ActMoveFront();
    Control->ActMoveFront();
    Control->ActMoveFront();
    EXPECT_FALSE(Control->MoveCompleted());
    EXPECT_EQ(Control->Buffering(), 10000);
    EXPECT_TRUE(Log.Has(QStringLiteral("Buffering = 10000")));
    ASSERT_TRUE(WaitUntil([&] {
        // Key-frame seeks land on the second before the target.
        return Control->Buffering() == 0 && Control->GetMovieCurrSync(-1) >= start + 14000;
    })) << Control->GetMovieCurrSync(-1)
        << " start " << start << " buffering " << Control->Buffering() << " state " << Control->GetMediaState();

    // Backward jumps that wait are not applied by the pause notification; the next jump adds them.
    ASSERT_TRUE(WaitUntil([&] { return Control->MoveCompleted() && Control->Graph().Running(); }));
    Control->ActMoveBack();
    Control->ActMoveBack();
    EXPECT_EQ(Control->Buffering(), -5000);
    ASSERT_TRUE(WaitUntil([&] { return Control->MoveCompleted(); }));
    Spin(300);
    EXPECT_EQ(Control->Buffering(), -5000);
    Control->ActPause();
    const int before = Control->GetMovieCurrSync(-1);
    Control->ActMoveFront();  // p + 5000 - 5000
    EXPECT_EQ(Control->Buffering(), 0);
    Spin(300);
    EXPECT_NEAR(Control->GetMovieCurrSync(-1), before, 1000);
}

TEST_F(PlayerControlTest, RateStepsAroundNormalSpeed) {
    Control->ActSlowPlay();  // nothing without media
    EXPECT_TRUE(Host.RateTexts.isEmpty());
    Open(kVideo);
    Control->ActSlowPlay();
    EXPECT_DOUBLE_EQ(Control->FRate(), 0.95);
    EXPECT_EQ(Host.RateTexts.last(), QStringLiteral("Rate : 0.95"));
    Control->ActFastPlay();
    EXPECT_EQ(Control->FRate(), 1.0);  // exactly, not 0.9999
    Control->ActFastPlay();
    Control->ActFastPlay();
    EXPECT_NEAR(Control->FRate(), 1.10, 1e-9);
    Control->ActNormalPlay();
    EXPECT_EQ(Control->FRate(), 1.0);
    EXPECT_EQ(Host.RateTexts.last(), QStringLiteral("Rate : 1.00"));
    for (int i = 0; i < 30; ++i) Control->ActSlowPlay();
    EXPECT_LE(Control->FRate(), 0.1);
    EXPECT_GT(Control->FRate(), 0.05);  // stops at 0.1
    Control->ActNormalPlay();
}

TEST_F(PlayerControlTest, VolumeSliderLabelAndMute) {
    struct TCase {
        int Start;
        void (TPlayerControl::*Act)();
        int Expected;
    };
    const TCase cases[] = {{9600, &TPlayerControl::ActSoundUp, 10000},
                           {9000, &TPlayerControl::ActSoundUp, 9500},
                           {300, &TPlayerControl::ActSoundDown, 0},
                           {10000, &TPlayerControl::ActSoundUp, 10000},
                           {0, &TPlayerControl::ActSoundDown, 0}};
    for (const TCase& c : cases) {
        Panel.SoundLevel->setValue(c.Start);
        (Control.get()->*c.Act)();
        EXPECT_EQ(Panel.SoundLevel->value(), c.Expected) << c.Start;
    }
    Panel.SoundLevel->setValue(0);
    EXPECT_EQ(Panel.LblVolume->text(), QStringLiteral("0%"));
    Panel.SoundLevel->setValue(4300);
    EXPECT_EQ(Panel.LblVolume->text(), QStringLiteral("43%"));

    EXPECT_EQ(VolumeToAttenuation(10000), 0);
    EXPECT_EQ(VolumeToAttenuation(0), -10000);
    EXPECT_EQ(VolumeToAttenuation(8000), int(std::lround(std::log(8001.0) * 1085.73)) - 10000);

    Open(kVideo);
    Control->ActSoundMute();
    EXPECT_EQ(Control->Graph().VolumeAttenuation(), -10000);
    Panel.SoundLevel->setValue(7000);
    EXPECT_EQ(Panel.LblVolume->text(), QStringLiteral("70%"));
    EXPECT_EQ(Control->Graph().VolumeAttenuation(), -10000);  // still silent
    Control->ActSoundMute();
    EXPECT_EQ(Control->Graph().VolumeAttenuation(), VolumeToAttenuation(7000));
    Panel.btnVolumeReset->click();
    EXPECT_EQ(Panel.SoundLevel->value(), 8000);
}

TEST_F(PlayerControlTest, SoundOnlyMediaUsesTheCaptionStrip) {
    Captions.Syncs = {{0, QStringLiteral("<c:$000000FF>소리만</c>")}};
    Open(kAudio);
    EXPECT_FALSE(Control->Caption().UseVideoWindow());
    EXPECT_TRUE(Panel.AlterCaptionWindow->isVisible());
    EXPECT_EQ(Panel.AlterCaptionWindow->height(), 90);
    Control->FollowCaption();
    ASSERT_TRUE(WaitUntil([&] { return !Panel.AlterCaptionWindow->CaptionImage().isNull(); }));
    const QImage strip = Panel.AlterCaptionWindow->grab().toImage();
    EXPECT_FALSE(InkBounds(strip, IsRed).isEmpty());
    Control->SetVideoWidthScale(3, 2);
    EXPECT_EQ(Host.ColumnWidth, Control->Caption().MovieWidth * 3 / 2 + 2);
    QTest::mouseClick(Panel.AlterCaptionWindow, Qt::LeftButton);
    EXPECT_TRUE(Control->Playing());

    // Video again: back over the picture.
    Open(kVideo);
    Control->SetAlterWindowMode(false, true);
    EXPECT_TRUE(Control->Caption().UseVideoWindow());
    EXPECT_FALSE(Panel.AlterCaptionWindow->isVisible());
    EXPECT_EQ(Control->Caption().MovieWidth, 320);
}

TEST_F(PlayerControlTest, LetterBoxKeepsTheAspectStretchedFillsTheArea) {
    Open(kVideo);
    QSignalSpy aspect(Control.get(), &TPlayerControl::AspectModeChanged);
    Panel.VideoWindow->resize(600, 300);
    Control->ActStretched();
    EXPECT_EQ(Panel.VideoWindow->PictureRect(), QRect(0, 0, 600, 300));
    Control->ActLetterBox();
    EXPECT_EQ(Panel.VideoWindow->PictureRect(), QRect(100, 0, 400, 300));  // 4:3 in the middle
    ASSERT_EQ(aspect.count(), 2);
    EXPECT_FALSE(aspect[0][0].toBool());
    EXPECT_TRUE(aspect[1][0].toBool());
    // The bars beside a letter-boxed picture stay black.
    const QImage shot = Panel.VideoWindow->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(50, 150)), QColor(Qt::black));
    EXPECT_NE(QColor(shot.pixel(300, 150)), QColor(Qt::black));
}

// The caption's letters are as high on the screen for a 320x240 film as for a 1280x720 one shown in the same
// window, letter-boxed or stretched, and stay inside the picture; laid out in the film's pixels (CAPTION_SCALE)
// they grow and shrink with the picture instead.
TEST_F(PlayerControlTest, CaptionKeepsItsSizeOnTheScreenWhateverTheFilm) {
    struct TCase {
        QString Film;
        bool Stretched;
        bool ScaleWithPicture;
    };
    const TCase cases[] = {
        {kVideo, false, false}, {kCheckers720, false, false}, {kVideo, true, false},
        {kCheckers720, true, false}, {kVideo, false, true}, {kCheckers720, false, true},
    };
    std::vector<int> heights;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Film.toStdString() + (c.Stretched ? " stretched" : " letter box") +
                     (c.ScaleWithPicture ? " scaled" : ""));
        Open(c.Film);
        if (c.Stretched)
            Control->ActStretched();
        else
            Control->ActLetterBox();
        Control->Caption().ScaleWithPicture = c.ScaleWithPicture;
        Control->Caption().SetText(QStringLiteral("Calvetta 데모 영상입니다"));
        ASSERT_TRUE(Panel.VideoWindow->HasCaption());
        Panel.VideoWindow->repaint();
        const QImage shot = Panel.VideoWindow->grab().toImage();
        const QRect pic = Panel.VideoWindow->PictureRect();
        // Below the film's own clock, which draws white at its top left.
        const QRect lower(pic.left(), pic.center().y(), pic.width(), pic.bottom() - pic.center().y() + 1);
        const QRect ink = InkBounds(shot.copy(lower), IsWhite).translated(lower.topLeft());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(pic.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        heights.push_back(ink.height());
    }
    // A 20-point font is 27 pixels: its ink, without the descenders this text lacks, about 20.
    EXPECT_GE(heights[0], 16);
    EXPECT_LE(heights[0], 30);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(heights[i], heights[0], 1) << i;
    // The window is wider than the small film and narrower than the large one.
    EXPECT_GT(heights[4], heights[0] * 3 / 2);
    EXPECT_LT(heights[5], heights[0] * 3 / 4);
}

// The frames come scaled to the picture's size on the screen, and with a filter: a chequer board of pure red and
// pure green shown at half its size has blended pixels along every edge; dropping pixels would leave none.
TEST_F(PlayerControlTest, PictureComesAtItsShownSizeAndSmooth) {
    Open(kCheckers720);
    Panel.VideoWindow->resize(600, 400);
    const QRect pic = Panel.VideoWindow->PictureRect();
    ASSERT_EQ(pic.size(), QSize(600, 338));
    ASSERT_TRUE(WaitUntil([&] { return Control->Graph().CurrentFrame().Image.size() == pic.size(); }))
        << Control->Graph().CurrentFrame().Image.width();
    EXPECT_EQ(Panel.VideoWindow->FrameSize(), QSize(1280, 720));
    const QImage picture = Picture();
    int blended = 0, pure = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (qRed(c) > 60 && qGreen(c) > 60)
                ++blended;
            else
                ++pure;
        }
    EXPECT_GT(blended, (blended + pure) / 10) << blended << " of " << blended + pure;
}

TEST_F(PlayerControlTest, SliderSeeksAndGivesTheFocusToThePicture) {
    Open(kVideo);
    Panel.activateWindow();
    Panel.DSTrackBar1->setFocus();
    EXPECT_TRUE(WaitUntil([&] { return Panel.VideoWindow->hasFocus(); }, 1000));
    Panel.DSTrackBar1->setValue(11);
    Panel.DSTrackBar1->triggerAction(QAbstractSlider::SliderPageStepAdd);  // one page: 10 s
    ASSERT_TRUE(WaitUntil([&] {
        return Control->GetMovieCurrSync(-1) == 20000 || Control->GetMovieCurrSync(-1) == 19000;
    })) << Control->GetMovieCurrSync(-1);
}

TEST_F(PlayerControlTest, CaptionBandAndStripFollowTheirSettings) {
    struct TCase {
        bool Top;
        int Number;
        int UseAlter;
        TCaptionAlign Align;
        TCaptionLayout Layout;
    };
    const TCase cases[] = {
        {false, 0, 0, TCaptionAlign::alBottom, TCaptionLayout::tlCenter},
        {true, 0, 0, TCaptionAlign::alTop, TCaptionLayout::tlCenter},
        {true, 1, 1, TCaptionAlign::alTop, TCaptionLayout::tlBottom},
    };
    for (const TCase& c : cases) {
        Host.Settings.CaptionViewPosTop = c.Top;
        Host.Settings.CaptionViewPos = c.Number;
        Host.Settings.UseAlterWindow = c.UseAlter;
        Host.Settings.AlterWindowHeight = 70;
        TMediaPanel panel;
        TPlayerControl control(&Host, &Log, &Captions, &panel);
        control.Init();
        control.Show();
        EXPECT_EQ(control.Caption().Align, c.Align);
        EXPECT_EQ(control.Caption().Layout, c.Layout);
        EXPECT_EQ(panel.AlterWindowAtTop(), c.Top);
        EXPECT_EQ(control.Caption().UseVideoWindow(), c.UseAlter != 1);
        if (c.UseAlter == 1) EXPECT_EQ(panel.AlterCaptionWindow->height(), 70);
    }
}

TEST_F(PlayerControlTest, CloseResetsTheDisplays) {
    Open(kVideo);
    Control->Caption().SetText(QStringLiteral("x"));
    Control->ActMovieClose();
    EXPECT_FALSE(Control->IsActive());
    EXPECT_EQ(Panel.LblPlayStatus->text(), QStringLiteral("없음"));
    EXPECT_EQ(Panel.LblDuration->text(), QStringLiteral("/ 0:00:00"));
    EXPECT_EQ(Panel.LblCaptionPos->text(), QStringLiteral("0000 {0000, 0:00:00}"));
    EXPECT_EQ(Panel.DSTrackBar1->maximum(), 0);
    EXPECT_TRUE(Control->Caption().Text().isEmpty());
    EXPECT_TRUE(Control->MovieFileName.isEmpty());
    EXPECT_FALSE(Control->Follower().IsActive());
    EXPECT_GE(Host.FilterClears, 1);
    EXPECT_EQ(Panel.VideoWindow->ShownPts(), -1);
}
