// Caption follower: the paced timer's ticks on the GUI thread, the look-ahead booking, clock texts.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "MediaTestDoubles.h"
#include "document/uTimeCode.h"
#include "media/CaptionFollower.h"
#include "media/CaptionText.h"
#include "media/VideoWindow.h"

TEST(ThreadTimer, TicksOnTheGuiThreadUntilStopped) {
    TThreadTimer timer;
    timer.SetInterval(20);
    int ticks = 0;
    bool offThread = false;
    timer.OnTimer = [&] {
        ++ticks;
        offThread = offThread || QThread::currentThread() != qApp->thread();
    };
    timer.Start();
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 5; }, 3000));
    timer.Stop();
    const int atStop = ticks;
    // The pacing thread is gone once Stop returns: whatever it queued before is delivered now and must not tick.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, atStop);
    EXPECT_FALSE(offThread);
    EXPECT_FALSE(timer.IsActive());
}

struct TFollowCase {
    int Pos;       // playback position of the tick
    double Rate;   // playback rate
    bool Changed;  // a caption change was booked
    int Delay;     // booked delay, ms of wall time
    int RealSync;  // FSmiOutSync after the tick
};

TEST(CaptionFollower, BooksCaptionsFoundThroughTheLookAhead) {
    TTestCaptions captions;
    captions.Syncs = {{1000, QStringLiteral("one")}, {3000, QString()}};
    TVideoWindow video;
    TCaptionText caption(nullptr, false);
    caption.SetVideoWindow(&video);
    caption.MovieWidth = 320;
    caption.MovieHeight = 240;
    TCaptionFollower follower(&captions, &caption);
    int pos = 0;
    double rate = 1.0;
    follower.CurrentSync = [&](int) { return pos; };
    follower.MediaActive = [] { return true; };
    follower.Rate = [&] { return rate; };
    QString label;
    QObject::connect(&follower, &TCaptionFollower::CaptionPosChanged, [&](const QString& t) { label = t; });

    // One sequence of ticks: the margin of 120 ms finds each caption early and books the rest of the wait.
    const TFollowCase cases[] = {
        {500, 1.0, false, 0, -1},      {900, 1.0, true, 100, 1000}, {950, 1.0, false, 100, 1000},
        {1500, 1.0, false, 100, 1000}, {2920, 2.0, true, 40, 3000}, {3100, 1.0, false, 40, 3000},
        {200, 1.0, true, 120, 320},  // back before the first caption: cleared
    };
    int bookingTick = 0;  // ms the last tick that booked took, rounded up
    for (const TFollowCase& c : cases) {
        pos = c.Pos;
        rate = c.Rate;
        label.clear();
        QElapsedTimer tick;
        tick.start();
        follower.Tick();
        if (c.Changed) bookingTick = int(tick.elapsed()) + 1;  // whole ms of a millisecond clock
        EXPECT_EQ(!label.isEmpty(), c.Changed) << c.Pos;
        // The clock moves on while the tick draws and books: the booking is short by at most that tick's time.
        EXPECT_LE(caption.BookedDelay(), c.Delay) << c.Pos;
        EXPECT_GE(caption.BookedDelay(), c.Delay - bookingTick) << c.Pos;
        EXPECT_EQ(follower.FSmiOutSync, c.RealSync) << c.Pos;
    }
    EXPECT_EQ(captions.Calls, int(std::size(cases)));
    EXPECT_EQ(label, QStringLiteral("0000 {0000, 0:00:00}"));

    // Nothing is asked of an empty document or without media.
    const int calls = captions.Calls;
    captions.IsFilled = false;
    follower.Tick();
    captions.IsFilled = true;
    follower.MediaActive = [] { return false; };
    follower.Tick();
    EXPECT_EQ(captions.Calls, calls);
}

TEST(CaptionFollower, ShowsTheCaptionNumbersAndClock) {
    TTestCaptions captions;
    captions.Syncs = {{500, QStringLiteral("a")}, {800, QString()}, {61500, QStringLiteral("b")}};
    TCaptionText caption(nullptr, false);
    TCaptionFollower follower(&captions, &caption);
    int pos = 61400;
    follower.CurrentSync = [&](int) { return pos; };
    follower.MediaActive = [] { return true; };
    QString label;
    QObject::connect(&follower, &TCaptionFollower::CaptionPosChanged, [&](const QString& t) { label = t; });
    follower.Tick();
    EXPECT_EQ(label, QStringLiteral("0002 {0003, 0:01:01}"));
}

TEST(CaptionFollower, ClockTexts) {
    const std::pair<qint64, const char*> seconds[] = {
        {59, "0:00:59"}, {60, "0:01:00"}, {3599, "0:59:59"}, {3600, "1:00:00"}, {3661, "1:01:01"}};
    for (const auto& [s, text] : seconds) EXPECT_EQ(SecondsToClockText(s), QLatin1String(text)) << s;
    const std::pair<qint64, const char*> ms[] = {
        {-5, "0:00:00"}, {999, "0:00:00"}, {5000, "0:00:05"}, {7200000, "2:00:00"}};
    for (const auto& [t, text] : ms) EXPECT_EQ(MsToClockText(t), QLatin1String(text)) << t;
}
