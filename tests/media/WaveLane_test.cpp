// The lane: where markers and the envelope land, zoom limits, clicks and marker drags.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "media/WaveLane.h"

namespace {

const QString kMedia = QStringLiteral(CALVETTA_TEST_MEDIA);
constexpr int kOnsets[] = {CALVETTA_BURST_ONSETS};

std::shared_ptr<const TWavePeaks> BurstPeaks() {
    static std::shared_ptr<const TWavePeaks> peaks = [] {
        auto p = std::make_shared<TWavePeaks>();
        ComputeWavePeaks(kMedia + "/bursts.webm", *p);
        return p;
    }();
    return peaks;
}

struct TLaneRig {
    TWaveLane Lane;
    std::vector<TLaneMark> Marks;
    TLaneRig() {
        Lane.resize(1000, 72);
        Lane.SetPeaks(BurstPeaks());
        Lane.MarksSource = [this](qint64 from, qint64 to, std::vector<TLaneMark>& out) {
            const TLaneMark* before = nullptr;
            for (const TLaneMark& m : Marks)
                if (m.Ms < from)
                    before = &m;
                else if (m.Ms <= to)
                    out.push_back(m);
            if (before) out.insert(out.begin(), *before);
        };
        for (int i = 0; i < int(std::size(kOnsets)); ++i) {
            Marks.push_back({kOnsets[i], false, QStringLiteral("자막 %1").arg(i), 2 * i});
            Marks.push_back({kOnsets[i] + 400, true, QString(), 2 * i + 1});
        }
        Lane.show();
    }
    // The lane as shown, at the screen's pixels, and brought to one pixel a column (on a high-density screen).
    QImage Exact() { return Lane.grab().toImage(); }
    QImage Shot() { return Exact().scaled(Lane.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation); }
};

// The envelope's first lit column right of x0 in the row just above the middle line.
int FirstWaveColumn(const QImage& img, int x0) {
    const int y = img.height() / 2 - 6;
    for (int x = x0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.blue() > 200 && c.red() < 120) return x;
    }
    return -1;
}

TEST(WaveLane, MarkersSitOnTheBurstOnsets) {
    ASSERT_GT(BurstPeaks()->DurationMs(), 9000);
    for (int onset : kOnsets) {
        SCOPED_TRACE(onset);
        TLaneRig rig;
        rig.Lane.SetSpanMs(2000);  // 2 ms a pixel
        rig.Lane.SetPosition(onset + 200);
        const int markX = rig.Lane.XAtMs(onset);
        rig.Marks.clear();  // the envelope alone, so marker lines do not hide it
        const int waveX = FirstWaveColumn(rig.Shot(), markX - 40);
        EXPECT_NEAR(waveX, markX, 5) << "10 ms of the onset";
    }
}

TEST(WaveLane, TimeAndPixelsMapBothWays) {
    TLaneRig rig;
    struct Case {
        int Span;
        qint64 Pos;
    };
    for (const Case c : {Case{10000, 5000}, Case{2000, 0}, Case{60000, 123456}}) {
        rig.Lane.SetSpanMs(c.Span);
        rig.Lane.SetPosition(c.Pos);
        EXPECT_EQ(rig.Lane.XAtMs(c.Pos), 500) << "playhead in the middle";
        EXPECT_EQ(rig.Lane.MsAtX(0), c.Pos - c.Span / 2);
        for (int x : {0, 1, 333, 999}) EXPECT_EQ(rig.Lane.XAtMs(rig.Lane.MsAtX(x)), x);
    }
}

TEST(WaveLane, CtrlWheelZoomsWithinItsLimits) {
    TLaneRig rig;
    auto wheel = [&](int notches, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(10, 10), rig.Lane.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&rig.Lane, &e);
    };
    EXPECT_EQ(rig.Lane.SpanMs(), TWaveLane::DefaultSpanMs);
    wheel(1, Qt::NoModifier);
    EXPECT_EQ(rig.Lane.SpanMs(), TWaveLane::DefaultSpanMs) << "a plain wheel does not zoom";
    wheel(1, Qt::ControlModifier);
    EXPECT_LT(rig.Lane.SpanMs(), TWaveLane::DefaultSpanMs);
    wheel(30, Qt::ControlModifier);
    EXPECT_EQ(rig.Lane.SpanMs(), TWaveLane::MinSpanMs);
    wheel(-40, Qt::ControlModifier);
    EXPECT_EQ(rig.Lane.SpanMs(), TWaveLane::MaxSpanMs);
}

TEST(WaveLane, ClickSeeksAndDraggingAMarkerReportsIt) {
    TLaneRig rig;
    rig.Lane.SetSpanMs(2000);
    rig.Lane.SetPosition(2375);
    rig.Shot();  // a paint fills the marks
    QSignalSpy seeks(&rig.Lane, &TWaveLane::SeekRequested);
    QSignalSpy drags(&rig.Lane, &TWaveLane::MarkDragged);

    QTest::mouseClick(&rig.Lane, Qt::LeftButton, {}, QPoint(200, 30));
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.at(0).at(0).toLongLong(), rig.Lane.MsAtX(200));

    const int from = rig.Lane.XAtMs(2375);
    QTest::mousePress(&rig.Lane, Qt::LeftButton, {}, QPoint(from + 2, 30));
    QTest::mouseMove(&rig.Lane, QPoint(from + 40, 30));
    QTest::mouseRelease(&rig.Lane, Qt::LeftButton, {}, QPoint(from + 50, 30));
    EXPECT_EQ(seeks.count(), 1) << "a drag is not a seek";
    ASSERT_EQ(drags.count(), 1);
    EXPECT_EQ(drags.at(0).at(0).toInt(), 2);  // the second burst's start
    EXPECT_EQ(drags.at(0).at(1).toLongLong(), 2375);
    EXPECT_EQ(drags.at(0).at(2).toLongLong(), rig.Lane.MsAtX(from + 50));

    // Pressing and letting go on a marker without moving it changes nothing.
    QTest::mouseClick(&rig.Lane, Qt::LeftButton, {}, QPoint(from, 30));
    EXPECT_EQ(drags.count(), 1);
    EXPECT_EQ(seeks.count(), 1);
}

// The envelope is kept between paints and only its new columns are drawn: whatever way the lane got to a place,
// it shows what a lane painting there afresh shows.
TEST(WaveLane, MovedLaneShowsWhatAFreshOneShows) {
    struct Case {
        const char* Name;
        int Span;
        std::vector<qint64> Path;  // positions painted in turn; the last is compared
    };
    std::vector<qint64> playing;
    for (qint64 t = 1000; t <= 9000; t += 37) playing.push_back(t);
    const Case cases[] = {
        {"playing forward past the spare width", 10000, playing},
        {"playing zoomed in", 2000, {2000, 2040, 2080, 2400, 2700, 3100, 3350}},
        {"back by less than a window", 10000, {6000, 4500}},
        {"back by more than the spare width", 2000, {9000, 8000, 7300}},
        {"far forward and far back", 10000, {500, 60000, 800}},
        {"before the start", 10000, {3000, 1200, 0, -300}},
        {"zoomed out", 60000, {5000, 5900, 30000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TLaneRig moved;
        moved.Lane.SetSpanMs(c.Span);
        for (qint64 t : c.Path) {
            moved.Lane.SetPosition(t);
            moved.Exact();
        }
        TLaneRig fresh;
        fresh.Lane.SetSpanMs(c.Span);
        fresh.Lane.SetPosition(c.Path.back());
        const QImage a = moved.Exact(), b = fresh.Exact();
        ASSERT_EQ(a.size(), b.size());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
    // A zoom after moving draws the envelope at the new scale.
    TLaneRig zoomed;
    zoomed.Lane.SetPosition(4000);
    zoomed.Exact();
    zoomed.Lane.SetSpanMs(2000);
    TLaneRig fresh;
    fresh.Lane.SetSpanMs(2000);
    fresh.Lane.SetPosition(4000);
    EXPECT_EQ(zoomed.Exact(), fresh.Exact());
}

// A caption begun long before the window (a window's width and more) still fills it up to its end.
TEST(WaveLane, ALongCaptionFillsTheWindowItRunsThrough) {
    auto spanColoured = [](const QColor& c) { return c.green() > c.blue() + 5 && c.green() > c.red() + 10; };
    for (qint64 pos : {3000, 6000, 8800}) {
        SCOPED_TRACE(pos);
        TLaneRig rig;
        rig.Marks = {{1000, false, QStringLiteral("긴 자막"), 0}, {9000, true, QString(), 1}};
        rig.Lane.SetSpanMs(2000);
        rig.Lane.SetPosition(pos);
        const QImage img = rig.Shot();
        // The bottom row: below the envelope, clear of labels.
        const int y = img.height() - 1;
        EXPECT_TRUE(spanColoured(img.pixelColor(5, y)));
        EXPECT_TRUE(spanColoured(img.pixelColor(rig.Lane.XAtMs(std::min<qint64>(pos + 900, 8990)), y)));
    }
}

// While following, each frame of the picture moves the lane at once; not following, frames leave it alone.
TEST(WaveLane, FramesMoveTheLaneWhileItFollows) {
    TLaneRig rig;
    qint64 now = 1000;
    rig.Lane.PositionSource = [&] { return now; };
    rig.Lane.FrameShown();
    EXPECT_EQ(rig.Lane.Position(), 0) << "not following";
    rig.Lane.SetFollowing(true, 60000);  // the timer does not fire during the test
    for (qint64 t : {1040, 1080, 1120}) {
        now = t;
        rig.Lane.FrameShown();
        EXPECT_EQ(rig.Lane.Position(), t);
    }
    // A frame that tells its time moves the lane there without asking for the position.
    rig.Lane.FrameShown(1160);
    EXPECT_EQ(rig.Lane.Position(), 1160);
    now = 1200;
    rig.Lane.SetFollowing(false);  // the last position, asked once
    now = 5000;
    rig.Lane.FrameShown();
    rig.Lane.FrameShown(6000);
    EXPECT_EQ(rig.Lane.Position(), 1200);
}

TEST(WaveLane, WithoutPeaksNothingIsClickable) {
    TWaveLane lane;
    lane.resize(400, 72);
    QSignalSpy seeks(&lane, &TWaveLane::SeekRequested);
    QTest::mouseClick(&lane, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(seeks.count(), 0);
}

}  // namespace

TEST(WaveLane, ShotChangesAreThinMarksUnderTheSyncs) {
    TLaneRig rig;
    rig.Lane.SetSpanMs(2000);
    rig.Lane.SetPosition(kOnsets[1]);
    // One shot change on a caption's start, one alone, one outside the window.
    const std::vector<qint64> shots{kOnsets[1] - 600, kOnsets[1], kOnsets[1] + 5000};
    rig.Lane.ShotsSource = [&](qint64 from, qint64 to, std::vector<qint64>& out) {
        for (qint64 t : shots)
            if (t >= from && t <= to) out.push_back(t);
    };
    const QImage img = rig.Shot();
    EXPECT_EQ(rig.Lane.PaintedShots(), (std::vector<qint64>{kOnsets[1] - 600, kOnsets[1]}));
    auto violet = [](const QColor& c) { return c.red() > 150 && c.blue() > 200 && c.green() < 180; };
    const int alone = rig.Lane.XAtMs(kOnsets[1] - 600), onSync = rig.Lane.XAtMs(kOnsets[1]);
    EXPECT_TRUE(violet(img.pixelColor(alone, 10)));
    EXPECT_TRUE(violet(img.pixelColor(alone, img.height() - 2)));
    EXPECT_FALSE(violet(img.pixelColor(alone + 3, 10))) << "one pixel wide above its foot";
    // The caption's marker covers the shot change it starts on; the foot still shows beside it.
    EXPECT_FALSE(violet(img.pixelColor(onSync, 10)));
    EXPECT_TRUE(violet(img.pixelColor(onSync + 2, img.height() - 2)));
}
