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

// A document changed under the overlay (a stamp read into it) is looked up again at once; the caption on screen is
// drawn again only when it is not the one now found, so an unchanged caption costs no repaint of the picture.
TEST(CaptionFollower, ARecheckDrawsOnlyACaptionThatChanged) {
    TTestCaptions captions;
    captions.Syncs = {{1000, QStringLiteral("one")}, {3000, QString()}};
    TVideoWindow video;
    TCaptionText caption(nullptr, false);
    caption.SetVideoWindow(&video);
    caption.MovieWidth = 320;
    caption.MovieHeight = 240;
    TCaptionFollower follower(&captions, &caption);
    follower.CurrentSync = [](int) { return 1500; };
    follower.MediaActive = [] { return true; };
    QString label;
    QObject::connect(&follower, &TCaptionFollower::CaptionPosChanged, [&](const QString& t) { label = t; });
    follower.Tick();
    ASSERT_EQ(caption.Text(), QStringLiteral("one"));

    const struct {
        const char* Name;
        std::vector<std::pair<int, QString>> Syncs;
        bool Drawn;
        const char* Text;
        const char* Label;
    } cases[] = {
        {"unchanged", {{1000, QStringLiteral("one")}, {3000, QString()}}, false, "one", "0001 {0001,"},
        {"a sync before it", {{500, QStringLiteral("zero")}, {1000, QStringLiteral("one")}}, false, "one", "0002 {0002,"},
        {"its text", {{500, QStringLiteral("zero")}, {1000, QStringLiteral("uno")}}, true, "uno", "0002 {0002,"},
        {"its start", {{500, QStringLiteral("zero")}, {1100, QStringLiteral("uno")}}, true, "uno", "0002 {0002,"},
        {"cleared before", {{500, QStringLiteral("zero")}, {1100, QStringLiteral("uno")}, {1400, QString()}}, true,
         "", "0002 {0003,"},
        {"gone", {{3000, QString()}}, true, "", "0000 {0000,"},
    };
    for (const auto& c : cases) {
        captions.Syncs = c.Syncs;
        const qint64 before = caption.Bitmap().cacheKey();
        label.clear();
        follower.Recheck();
        // A cleared overlay has no picture to tell by; its text says it.
        if (*c.Text) EXPECT_EQ(caption.Bitmap().cacheKey() != before, c.Drawn) << c.Name;
        EXPECT_EQ(caption.Text(), QString::fromUtf8(c.Text)) << c.Name;
        EXPECT_TRUE(label.startsWith(QLatin1String(c.Label))) << c.Name << " " << label.toStdString();
    }
    // A caption taken off the screen meanwhile is drawn again even when the document gives the same one.
    captions.Syncs = {{1000, QStringLiteral("one")}};
    follower.Tick();
    caption.SetText(QString());
    follower.FSmiOutSync = -1;
    follower.Recheck();
    EXPECT_EQ(caption.Text(), QStringLiteral("one"));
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
