// The GStreamer player on generated media: render results, states, positions, seeks, end of media, frames.
#include <gtest/gtest.h>

#include <gst/gst.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "MediaTestDoubles.h"
#include "media/MediaPlayer.h"

namespace {
const QString kVideo = QStringLiteral(CALVETTA_TEST_MEDIA "/t.webm");
const QString kAudio = QStringLiteral(CALVETTA_TEST_MEDIA "/a.ogg");
// 30 s, picture only, key frames at 0, 10 and 20 s.
const QString kSparseKeys = QStringLiteral(CALVETTA_TEST_MEDIA "/k10.webm");
}  // namespace

TEST(MediaPlayer, RendersVideoPausedAtTheStart) {
    TMediaPlayer player;
    const TRenderResult r = player.Render(kVideo);
    ASSERT_EQ(r.Code, RENDER_OK) << r.Text.toStdString();
    EXPECT_TRUE(player.IsActive());
    EXPECT_NEAR(player.Duration(), 20000, 100);
    EXPECT_TRUE(player.HasVideo());
    EXPECT_TRUE(player.HasAudio());
    EXPECT_EQ(player.VideoSize(), QSize(320, 240));
    ASSERT_TRUE(player.Pause());
    ASSERT_TRUE(WaitUntil([&] { return !player.CurrentFrame().Image.isNull(); }));
    EXPECT_EQ(player.CurrentFrame().PtsMs, 0);
    EXPECT_EQ(player.CurrentFrame().Image.size(), QSize(320, 240));
    EXPECT_EQ(player.State(), TMediaState::msPaused);
    EXPECT_EQ(player.Position(), 0);
    player.Close();
    EXPECT_FALSE(player.IsActive());
    EXPECT_EQ(player.State(), TMediaState::msUninitialized);
    EXPECT_EQ(player.Position(), -1);
}

// A paused picture is converted again at once to the area it is shown in; the stream keeps its own size.
TEST(MediaPlayer, ConvertsTheFrameToTheAreaItIsShownIn) {
    struct TCase {
        QSize Area;
        bool KeepAspect;
        QSize Expected;
    };
    const TCase cases[] = {
        {QSize(160, 120), true, QSize(160, 120)}, {QSize(400, 100), true, QSize(133, 100)},
        {QSize(400, 100), false, QSize(400, 100)}, {QSize(1000, 1000), true, QSize(1000, 750)},
        {QSize(), true, QSize(320, 240)},  // nothing said: the stream's own size
    };
    TMediaPlayer player;
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    ASSERT_TRUE(player.Pause());
    ASSERT_TRUE(WaitUntil([&] { return !player.CurrentFrame().Image.isNull(); }));
    for (const TCase& c : cases) {
        player.SetPictureArea(c.Area, c.KeepAspect);
        EXPECT_TRUE(WaitUntil([&] { return player.CurrentFrame().Image.size() == c.Expected; }))
            << c.Area.width() << "x" << c.Area.height() << " gives " << player.CurrentFrame().Image.width() << "x"
            << player.CurrentFrame().Image.height();
        EXPECT_EQ(player.CurrentFrame().SourceSize, QSize(320, 240));
        EXPECT_EQ(player.CurrentFrame().PtsMs, 0);
    }
    // Playing, the frames come at the area's size.
    player.SetPictureArea(QSize(80, 60), true);
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(WaitUntil([&] { return player.CurrentFrame().PtsMs >= 400; }));
    EXPECT_EQ(player.CurrentFrame().Image.size(), QSize(80, 60));
}

TEST(MediaPlayer, ReportsFilesThatCannotBePlayed) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("not-media.mkv"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is plain text, not a matroska file\n");
    f.close();
    const std::pair<QString, quint32> cases[] = {
        {dir.filePath(QStringLiteral("missing.mkv")), RENDER_NOT_FOUND}, {text, 0},  // any failure code
    };
    for (const auto& [file, code] : cases) {
        TMediaPlayer player;
        const TRenderResult r = player.Render(file, 5000);
        if (code) EXPECT_EQ(r.Code, code) << file.toStdString();
        EXPECT_NE(r.Code, RENDER_OK) << file.toStdString();
        EXPECT_NE(r.Code, RENDER_PARTIAL) << file.toStdString();
        EXPECT_FALSE(r.Text.isEmpty());
    }
}

TEST(MediaPlayer, PlaysPausesAndSeeks) {
    TMediaPlayer player;
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    QSignalSpy done(&player, &TMediaPlayer::AsyncDone);
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(WaitUntil([&] { return player.Position() > 300; }));
    EXPECT_EQ(player.State(), TMediaState::msPlaying);
    ASSERT_TRUE(player.Pause());
    ASSERT_TRUE(WaitUntil([&] { return player.State() == TMediaState::msPaused; }));
    const qint64 paused = player.Position();
    Spin(200);
    EXPECT_EQ(player.Position(), paused);

    // The exact seek shows the frame that covers the asked time; the key-frame seek the key frame before it
    // (one a second in this file).
    const std::tuple<qint64, bool, qint64, qint64> seeks[] = {
        {2500, true, 2461, 2500}, {12345, true, 12306, 12345}, {7700, false, 7000, 7000}, {0, true, 0, 0}};
    for (const auto& [target, exact, lo, hi] : seeks) {
        done.clear();
        ASSERT_TRUE(exact ? player.SeekAccurate(target) : player.SeekKeyFrame(target));
        EXPECT_NE(player.Position(), -1);  // never unknown while the seek settles
        ASSERT_TRUE(WaitUntil([&] {
            const qint64 pts = player.CurrentFrame().PtsMs;
            return done.count() > 0 && pts >= lo && pts <= hi;
        })) << target
            << " shows " << player.CurrentFrame().PtsMs;
        EXPECT_NEAR(player.Position(), exact ? target : lo, 1);
    }
    ASSERT_TRUE(player.SeekKeyFrame(7700));
    ASSERT_TRUE(WaitUntil([&] { return player.CurrentFrame().PtsMs == 7000; }));
    // Stopped keeps the position; playing leaves the stopped state.
    ASSERT_TRUE(player.Stop());
    EXPECT_EQ(player.State(), TMediaState::msStopped);
    EXPECT_NEAR(player.Position(), 7000, 40);
    ASSERT_TRUE(player.Run());
    EXPECT_NE(player.State(), TMediaState::msStopped);
}

TEST(MediaPlayer, SignalsTheEndOfTheMedia) {
    TMediaPlayer player;
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    QSignalSpy eos(&player, &TMediaPlayer::EndOfStream);
    QSignalSpy notes(&player, &TMediaPlayer::Notification);
    ASSERT_TRUE(player.SeekAccurate(19700));
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(WaitUntil([&] { return eos.count() > 0; }, 5000));
    bool named = false;
    for (const QList<QVariant>& n : notes) named = named || n.at(0).toString() == QStringLiteral("eos");
    EXPECT_TRUE(named);
}

namespace {

// Media ms per ms of the pipeline's running time over `spanMs` of running time, once playing with no seek under
// way. Both clocks come from the pipeline, so a slow machine moves them alike. -1 when playback never got there.
double MeasuredSpeed(const TMediaPlayer& player, qint64 spanMs) {
    struct TReading {
        qint64 Position = -1, Running = -1;
    };
    // The position between two readings of the running time that lie close together.
    auto read = [&player] {
        for (int i = 0; i < 100; ++i) {
            const GstClockTime a = gst_element_get_current_running_time(player.Pipeline());
            const qint64 position = player.Position();
            const GstClockTime b = gst_element_get_current_running_time(player.Pipeline());
            if (GST_CLOCK_TIME_IS_VALID(a) && GST_CLOCK_TIME_IS_VALID(b) && b - a < 2 * GST_MSECOND && position >= 0)
                return TReading{position, qint64((a + b) / 2 / GST_MSECOND)};
        }
        return TReading{};
    };
    if (!WaitUntil([&] { return player.State() == TMediaState::msPlaying && !player.SeekUnderWay(); }, 10000))
        return -1;
    TReading from;
    if (!WaitUntil([&] { return (from = read()).Running >= 0; }, 10000)) return -1;
    TReading to;
    if (!WaitUntil([&] { return (to = read()).Running >= from.Running + spanMs; }, 30000)) return -1;
    return double(to.Position - from.Position) / double(to.Running - from.Running);
}

}  // namespace

TEST(MediaPlayer, RateChangesTheSpeed) {
    TMediaPlayer player;
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    ASSERT_TRUE(player.SetRate(2.0));
    EXPECT_EQ(player.Rate(), 2.0);
    ASSERT_TRUE(player.Run());
    EXPECT_NEAR(MeasuredSpeed(player, 1000), 2.0, 0.1);
    // Changed while playing, and back.
    ASSERT_TRUE(WaitUntil([&] { return player.Position() >= 1500; }, 10000));
    ASSERT_TRUE(player.SetRate(0.5));
    EXPECT_GE(player.Position(), 1500);  // readable at once: the seek that carries the rate answers with its target
    EXPECT_NEAR(MeasuredSpeed(player, 1000), 0.5, 0.05);
    ASSERT_TRUE(player.SetRate(1.0));
    EXPECT_EQ(player.Rate(), 1.0);
    EXPECT_NEAR(MeasuredSpeed(player, 1000), 1.0, 0.05);
    EXPECT_FALSE(player.SetRate(0));
}

TEST(MediaPlayer, PlaysSoundOnlyMedia) {
    TMediaPlayer player;
    const TRenderResult r = player.Render(kAudio);
    ASSERT_EQ(r.Code, RENDER_OK) << r.Text.toStdString();
    EXPECT_FALSE(player.HasVideo());
    EXPECT_TRUE(player.HasAudio());
    EXPECT_TRUE(player.VideoSize().isEmpty());
    EXPECT_NEAR(player.Duration(), 3000, 100);
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(WaitUntil([&] { return player.Position() > 200; }));
}

TEST(MediaPlayer, VolumeIsAnAttenuation) {
    TMediaPlayer player;
    player.SetVolumeAttenuation(-20000);
    EXPECT_EQ(player.VolumeAttenuation(), -10000);
    player.SetVolumeAttenuation(500);
    EXPECT_EQ(player.VolumeAttenuation(), 0);
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    EXPECT_EQ(player.VolumeAttenuation(), 0);  // kept across a render
}

TEST(MediaPlayer, KeyFrameSeeksSnapToTheAskedSide) {
    TMediaPlayer player;
    ASSERT_EQ(player.Render(kSparseKeys).Code, RENDER_OK);
    QSignalSpy done(&player, &TMediaPlayer::AsyncDone);
    using S = TMediaPlayer::TSnap;
    const std::tuple<qint64, S, qint64> cases[] = {
        {3000, S::Before, 0}, {3000, S::After, 10000}, {13000, S::After, 20000}, {19000, S::Before, 10000}};
    for (const auto& [target, snap, lands] : cases) {
        done.clear();
        ASSERT_TRUE(player.SeekKeyFrame(target, snap));
        // Done with this seek: a late completion of the one before, with the old picture still shown, is not it.
        ASSERT_TRUE(WaitUntil([&] {
            return done.count() > 0 && !player.SeekUnderWay() && player.CurrentFrame().PtsMs == lands;
        })) << target << " shows " << player.CurrentFrame().PtsMs;
        EXPECT_EQ(player.Position(), lands) << target;
    }
}

TEST(MediaPlayer, PositionOnceTheSeekIsDoneIsThePipelines) {
    TMediaPlayer player;
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    QSignalSpy done(&player, &TMediaPlayer::AsyncDone);
    ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }));  // the preroll's
    done.clear();
    ASSERT_TRUE(player.SeekAccurate(5000));
    ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }));
    EXPECT_EQ(player.Position(), 5000);
    // Taken down behind the player's back, the pipeline cannot tell: unknown, not the old target.
    ASSERT_NE(gst_element_set_state(player.Pipeline(), GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
    EXPECT_EQ(player.Position(), -1);
}
