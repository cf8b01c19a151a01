// The picture in shared memory on a real X display (run under Xvfb): what reaches the screen is the frame with
// its caption, and the frame's own pixels come back when the caption goes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "MediaTestDoubles.h"
#include "media/MediaPlayer.h"
#include "media/ShmPicture.h"
#include "media/VideoWindow.h"

namespace {

const QString kVideo = QStringLiteral(CALVETTA_TEST_MEDIA "/t.webm");  // solid blue, a clock at the top left

QImage ScreenOf(const QWidget& w) {
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

bool Bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80; }
bool Reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

TEST(SharedPicture, TheScreenShowsTheFrameWithItsCaptionAndWithoutIt) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(TShmPictures::Open()) << "the display offers no shared memory";

    TMediaPlayer player;
    TVideoWindow video;
    video.resize(480, 360);
    video.SetPlayer(&player);
    video.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&video));
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    ASSERT_TRUE(player.Pause());
    ASSERT_TRUE(WaitUntil([&] { return video.PicturesShared() && video.ShownPts() >= 0; }));
    EXPECT_TRUE(TShmPictures::Shared(player.CurrentFrame().Image));
    const QRect pic = video.PictureRect();
    EXPECT_EQ(pic.size(), QSize(480, 360));

    const QPoint inBand(pic.center().x(), pic.top() + int(0.8 * pic.height()));
    EXPECT_TRUE(Bluish(ScreenOf(video).pixel(inBand)));

    QImage caption(pic.width(), int(0.2 * pic.height()), QImage::Format_ARGB32_Premultiplied);
    caption.fill(Qt::transparent);
    QPainter(&caption).fillRect(caption.rect().adjusted(100, 10, -100, -10), Qt::red);
    video.SetCaption(caption, 0.7, 0.9, QStringLiteral("red"));
    EXPECT_TRUE(WaitUntil([&] { return Reddish(ScreenOf(video).pixel(inBand)); }));
    // Outside the caption's own pixels the band shows the frame.
    EXPECT_TRUE(Bluish(ScreenOf(video).pixel(pic.left() + 20, inBand.y())));

    video.ClearCaption();
    EXPECT_TRUE(WaitUntil([&] { return Bluish(ScreenOf(video).pixel(inBand)); }));

    // Playing, each new frame carries the caption of its moment.
    video.SetCaption(caption, 0.7, 0.9, QStringLiteral("red"));
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(WaitUntil([&] { return video.ShownPts() >= 400; }));
    EXPECT_TRUE(video.PicturesShared());
    EXPECT_TRUE(Reddish(ScreenOf(video).pixel(inBand)));
    video.ClearCaption();
    const qint64 cleared = video.ShownPts();
    ASSERT_TRUE(WaitUntil([&] { return video.ShownPts() > cleared + 80; }));
    EXPECT_TRUE(Bluish(ScreenOf(video).pixel(inBand)));

    // No film: black where the picture was, not its last frame.
    player.Close();
    video.ClearFrame();
    EXPECT_TRUE(WaitUntil([&] { return ScreenOf(video).pixel(pic.center()) == qRgb(0, 0, 0); }));
    // A caption without a picture (sound alone) is shown over the black.
    video.SetCaption(caption, 0.7, 0.9, QStringLiteral("red"));
    EXPECT_TRUE(WaitUntil([&] { return Reddish(ScreenOf(video).pixel(inBand)); }));
    EXPECT_FALSE(video.PicturesShared());
}

TEST(SharedPicture, ACaptionReachingIntoTheBarsIsPaintedByTheWindow) {
    TMediaPlayer player;
    TVideoWindow video;
    video.resize(600, 300);  // bars left and right of a 4:3 picture
    video.SetPlayer(&player);
    video.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&video));
    ASSERT_EQ(player.Render(kVideo).Code, RENDER_OK);
    ASSERT_TRUE(player.Pause());
    ASSERT_TRUE(WaitUntil([&] { return video.PicturesShared(); }));
    QImage wide(600, 40, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    video.SetCaption(wide, 1.05, 1.2, QStringLiteral("below"));  // below the picture's bottom edge: outside it
    EXPECT_TRUE(WaitUntil([&] { return !video.PicturesShared(); }));
    video.ClearCaption();
    player.Close();
}

}  // namespace
