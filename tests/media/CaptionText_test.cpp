// Caption overlay: line cutting, band placement, colours and outline in the drawn picture, booked drawing.
#include <gtest/gtest.h>

#include <QPainter>
#include <QThread>

#include "MediaTestDoubles.h"
#include "media/CaptionText.h"
#include "media/VideoWindow.h"

namespace {

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }
bool IsOutline(QRgb c) { return qAbs(qRed(c) - 0x0F) < 4 && qAbs(qGreen(c) - 0x0F) < 4 && qAbs(qBlue(c) - 0x0F) < 4; }

// Bounding box of the pixels that satisfy Pred.
QRect InkBounds(const QImage& img, const std::function<bool(QRgb)>& pred) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y))) r |= QRect(x, y, 1, 1);
    return r;
}

bool NotBlack(QRgb c) { return qRed(c) > 40 || qGreen(c) > 40 || qBlue(c) > 40; }

QImage Preview(TCaptionText& c, const QString& text, int width = 800, int height = 120) {
    QImage img(width, height, QImage::Format_RGB32);
    c.PaintBmp(img, text);
    return img;
}

}  // namespace

struct TSplitCase {
    const char* Line;
    QStringList Expected;
};

// A stand-in for the font: 10 pixels a Latin character, 20 a Hangul syllable, nothing for tags.
int TenPerLetter(const QString& piece) {
    int w = 0;
    bool inTag = false;
    for (QChar c : piece) {
        if (c == u'<') inTag = true;
        if (!inTag) w += c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3 ? 20 : 10;
        if (c == u'>') inTag = false;
    }
    return w;
}

TEST(CaptionText, CutsLinesByTheirMeasuredWidth) {
    // An area of 100 px.
    const TSplitCase cases[] = {
        {"short", {"short"}},
        {"aaaa bbbb cccc dddd", {"aaaa bbbb", "cccc dddd"}},
        {"aaaa bbbb cccc dddd eeee ffff gggg", {"aaaa bbbb", "cccc dddd", "eeee ffff", "gggg"}},
        {"abcdefghij klmn", {"abcdefghij", "klmn"}},                             // blank right after a full line
        {"abcdefghijklmnopqrstuvwxyz", {"abcdefghij", "klmnopqrst", "uvwxyz"}},  // no blank: between letters
        {"<B>abcdefghij</B>klmnop", {"<B>abcdefghij</B>", "klmnop"}},            // tags are not counted; cut after ">"
        {"<c:$000000FF>aaaa bbbb</c>", {"<c:$000000FF>aaaa bbbb</c>"}},          // few visible characters
        // Hangul is twice as wide: five syllables fill a line, where the character count would allow ten.
        {"자막을 지우는 싱크를 기록합니다", {"자막을", "지우는", "싱크를", "기록합니다"}},
        {"가나다라마바사아", {"가나다라마", "바사아"}},
        {"F2 키는 현재 위치", {"F2 키는", "현재 위치"}},
        {"abcdefghi\xF0\x9F\x98\x80"
         "jk",
         {"abcdefghi",
          "\xF0\x9F\x98\x80"
          "jk"}},  // a pair is never cut apart
    };
    for (const TSplitCase& c : cases)
        EXPECT_EQ(TCaptionText::SplitDisplayLines(QString::fromUtf8(c.Line), TenPerLetter, 100), c.Expected) << c.Line;
}

TEST(CaptionText, ReadsColourTexts) {
    const std::pair<const char*, QColor> good[] = {
        {"$000000FF", QColor(255, 0, 0)}, {"$00FF0000", QColor(0, 0, 255)}, {"clRed", QColor(255, 0, 0)},
        {"CLBLUE", QColor(0, 0, 255)},    {"255", QColor(255, 0, 0)},       {"$0000FF00", QColor(0, 255, 0)},
    };
    for (const auto& [text, want] : good) {
        QColor c;
        EXPECT_TRUE(CaptionColorFromText(QString::fromLatin1(text), c)) << text;
        EXPECT_EQ(c, want) << text;
    }
    for (const char* bad : {"bogus", "$XYZ", ""}) {
        QColor c;
        EXPECT_FALSE(CaptionColorFromText(QString::fromLatin1(bad), c)) << bad;
    }
}

struct TPlaceCase {
    TCaptionAlign Align;
    TCaptionLayout Layout;
    std::function<int(int h)> OriginY;
    int OriginX;
};

TEST(CaptionText, PlacesTheBandAtTheChosenEdge) {
    // Three short lines on a 640x480 picture: the band is a fifth of the height (96) when the text is lower.
    const TPlaceCase cases[] = {
        {TCaptionAlign::alBottom, TCaptionLayout::tlCenter, [](int h) { return 384 + (96 - h) / 2; }, 0},
        {TCaptionAlign::alBottom, TCaptionLayout::tlTop, [](int) { return 384; }, 0},
        {TCaptionAlign::alBottom, TCaptionLayout::tlBottom, [](int h) { return 480 - h; }, 0},
        {TCaptionAlign::alTop, TCaptionLayout::tlTop, [](int) { return 1; }, 2},
        {TCaptionAlign::alTop, TCaptionLayout::tlCenter, [](int h) { return 1 + (96 - h) / 2; }, 2},
        {TCaptionAlign::alTop, TCaptionLayout::tlBottom, [](int h) { return 1 + 96 - h; }, 2},
    };
    TVideoWindow video;
    video.resize(640, 480);
    for (const TPlaceCase& c : cases) {
        TCaptionText caption(nullptr, false);
        caption.SetVideoWindow(&video);
        caption.MovieWidth = 640;
        caption.MovieHeight = 480;
        caption.Align = c.Align;
        caption.Layout = c.Layout;
        QFont f(QStringLiteral("굴림"));
        f.setPointSize(12);
        caption.SetFont(f, Qt::white);
        caption.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
        const int h = caption.Bitmap().height();
        ASSERT_LT(h, 96);
        ASSERT_GT(h, 3 * 16);  // three lines of a 16-pixel font
        EXPECT_EQ(caption.Origin().y(), c.OriginY(h));
        EXPECT_EQ(caption.Origin().x(), c.OriginX);
        EXPECT_EQ(caption.Bitmap().width(), 640);
        EXPECT_TRUE(video.HasCaption());
    }
}

TEST(CaptionText, TallTextMakesTheBandTaller) {
    TVideoWindow video;
    video.resize(320, 240);  // the picture shown at the film's size
    TCaptionText caption(nullptr, false);
    caption.SetVideoWindow(&video);
    caption.MovieWidth = 320;
    caption.MovieHeight = 240;
    caption.SetText(QStringLiteral("1\r\n2\r\n3\r\n4"));  // four lines of 20 points are higher than 48 pixels
    const int h = caption.Bitmap().height();
    EXPECT_GT(h, 240 / 5);
    EXPECT_EQ(caption.Origin().y(), 240 - h);
}

TEST(CaptionText, DrawsStylesColoursAndOutline) {
    TCaptionText caption(nullptr, false);
    caption.BackgroundColor = Qt::black;
    QFont f(QStringLiteral("굴림"));
    f.setPointSize(24);
    caption.SetFont(f, Qt::white);

    const QImage img = Preview(caption, QStringLiteral("<c:$000000FF>Red</c> White"));
    const QRect red = InkBounds(img, IsRed), white = InkBounds(img, IsWhite);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(white.isEmpty());
    EXPECT_LT(red.right(), white.left() + 4);  // the colour ends with its closing tag
    // The outline ring reaches two pixels beyond the letters.
    const QRect outline = InkBounds(img, IsOutline);
    EXPECT_FALSE(outline.isEmpty());
    EXPECT_LE(outline.left(), red.left() - 1);

    // Bold draws wider letters; an unknown tag is drawn as text.
    const int plain = InkBounds(Preview(caption, QStringLiteral("WWWWW")), NotBlack).width();
    const int bold = InkBounds(Preview(caption, QStringLiteral("<B>WWWWW</B>")), NotBlack).width();
    EXPECT_GT(bold, plain);
    const int literal = InkBounds(Preview(caption, QStringLiteral("<font>WWWWW")), NotBlack).width();
    EXPECT_GT(literal, plain + 20);
    // A colour text nobody can read keeps the colour and draws the rest.
    const QImage badColour = Preview(caption, QStringLiteral("<c:nonsense>White"));
    EXPECT_FALSE(InkBounds(badColour, IsWhite).isEmpty());
}

TEST(CaptionText, AlignsEachLine) {
    TCaptionText caption(nullptr, false);
    caption.BackgroundColor = Qt::black;
    const std::pair<TCaptionAlignment, int> cases[] = {{TCaptionAlignment::taLeftJustify, 0},
                                                       {TCaptionAlignment::taCenter, 1},
                                                       {TCaptionAlignment::taRightJustify, 2}};
    for (const auto& [alignment, third] : cases) {
        caption.Alignment = alignment;
        const QRect ink = InkBounds(Preview(caption, QStringLiteral("Mid")), NotBlack);
        EXPECT_EQ(ink.center().x() * 3 / 800, third) << int(alignment);
    }
}

TEST(CaptionText, PreviewScalesTheFontToAnEightHundredPixelPicture) {
    TCaptionText caption(nullptr, false);
    caption.BackgroundColor = Qt::black;
    QFont f(QStringLiteral("굴림"));
    f.setPointSize(20);
    caption.SetFont(f, Qt::white);
    const QImage preview = Preview(caption, QStringLiteral("Preview text"), 400, 80);

    QImage expected(400, 80, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QFont ten = f;
    ten.setPointSize(10);
    QRect area = expected.rect().translated(2, 2);
    QPainter p(&expected);
    caption.DrawCaptionText(p, area, QStringLiteral("Preview text"), ten);
    p.end();
    EXPECT_EQ(preview, expected);
}

// The demo's long Korean line and an English one of the same length: both wrap inside the overlay, the strip
// and the preview, and no letter reaches the right edge.
TEST(CaptionText, LongKoreanLinesWrapInsideTheirArea) {
    const QString lines[] = {
        QStringLiteral("F2 키는 현재 위치에 싱크를 기록하고 F3 키는 자막을 지우는 싱크를 기록합니다"),
        QStringLiteral("F2 writes a sync at the playback position, F3 writes a sync that clears the caption"),
    };
    TVideoWindow video;
    TCaptionWindow strip;
    strip.resize(320, 200);
    // The overlay's picture, the strip's and the preview's, in that order.
    auto shots = [&](const QString& text) {
        TCaptionText caption(nullptr, false);
        caption.BackgroundColor = Qt::black;
        caption.SetVideoWindow(&video);
        caption.SetAlterWindow(&strip);
        caption.MovieWidth = 320;
        caption.MovieHeight = 240;
        caption.SetText(text);
        const QImage overlay = caption.Bitmap();
        caption.SetUseVideoWindow(false);
        caption.SetText(text);
        return std::vector<QImage>{overlay, caption.Bitmap(), Preview(caption, text, 400, 200)};
    };
    auto ink = [](const QImage& img) { return InkBounds(img, [](QRgb c) { return qAlpha(c) > 0 && NotBlack(c); }); };
    const std::vector<QImage> oneLine = shots(QStringLiteral("F2 키는"));
    for (const QString& line : lines) {
        const std::vector<QImage> wrapped = shots(line);
        for (int i = 0; i < 3; ++i) {
            const QRect r = ink(wrapped[i]);
            ASSERT_FALSE(r.isEmpty()) << i;
            EXPECT_LT(r.right(), wrapped[i].width() - 2) << line.toStdString() << " in " << i;  // outline included
            EXPECT_GT(r.height(), ink(oneLine[i]).height() * 3 / 2) << line.toStdString() << " in " << i;
        }
    }
}

// A booking made while an earlier one is being drawn must not lend the earlier one its picture.
TEST(CaptionText, EachBookingShowsItsOwnPicture) {
    TCaptionWindow strip;
    strip.resize(320, 90);
    TCaptionText caption;
    caption.SetAlterWindow(&strip);
    caption.SetUseVideoWindow(false);
    caption.MovieWidth = 320;
    QList<QImage> drawn;
    caption.OnEndDraw = [&] { drawn << strip.CaptionImage(); };

    caption.DrawAfter(QStringLiteral("first"), 0);
    const QImage first = caption.Bitmap();
    // The booking thread wakes and hands the first drawing to this thread, which is busy for a while.
    QThread::msleep(100);
    caption.DrawAfter(QStringLiteral("second"), 400);
    const QImage second = caption.Bitmap();
    ASSERT_NE(first, second);
    ASSERT_TRUE(WaitUntil([&] { return !drawn.isEmpty() && drawn.last() == second; }, 3000));
    Spin(600);
    // The second picture once, at its own time; before it only the first (unless the first booking never got
    // its turn, when the second replaced it while it still waited).
    EXPECT_EQ(drawn.count(second), 1);
    for (int i = 0; i + 1 < drawn.size(); ++i) EXPECT_EQ(drawn[i], first) << i;
}

TEST(CaptionText, NewerBookingReplacesTheWaitingOne) {
    TVideoWindow video;
    TCaptionText caption;
    caption.SetVideoWindow(&video);
    caption.MovieWidth = 320;
    caption.MovieHeight = 240;
    QStringList shown;
    int begins = 0, ends = 0;
    caption.OnBeginDraw = [&] { ++begins; };
    caption.OnEndDraw = [&] {
        ++ends;
        shown << video.CaptionKey();
    };

    caption.DrawAfter(QStringLiteral("now"), 0);
    EXPECT_TRUE(shown.isEmpty());  // drawn through the thread, not inside the call
    ASSERT_TRUE(WaitUntil([&] { return shown.contains(QStringLiteral("now")); }, 2000));

    // The first booking's time is beyond the test: the second can only show because it ended that wait.
    caption.DrawAfter(QStringLiteral("first"), 60000);
    Spin(100);
    caption.DrawAfter(QStringLiteral("second"), 0);
    ASSERT_TRUE(WaitUntil([&] { return shown.contains(QStringLiteral("second")); }, 10000));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(shown.contains(QStringLiteral("first")));
    EXPECT_EQ(video.CaptionKey(), QStringLiteral("second"));
    EXPECT_EQ(begins, ends);
}

TEST(CaptionText, EmptyTextClearsAtOnce) {
    TVideoWindow video;
    TCaptionWindow strip;
    strip.resize(320, 90);
    TCaptionText caption;
    caption.SetVideoWindow(&video);
    caption.SetAlterWindow(&strip);
    caption.MovieWidth = 320;
    caption.MovieHeight = 240;

    caption.SetText(QStringLiteral("over the picture"));
    EXPECT_TRUE(video.HasCaption());
    caption.SetText(QString());
    EXPECT_FALSE(video.HasCaption());
    EXPECT_TRUE(caption.NothingToShow());

    caption.SetUseVideoWindow(false);
    caption.SetText(QStringLiteral("in the strip"));
    EXPECT_FALSE(strip.CaptionImage().isNull());
    EXPECT_EQ(strip.CaptionImage().size(), QSize(320, 90));
    caption.SetText(QString());
    EXPECT_TRUE(strip.CaptionImage().isNull());
}

TEST(CaptionText, TurningTheVideoOffRemovesTheCaption) {
    TVideoWindow video;
    TCaptionText caption(nullptr, false);
    caption.SetVideoWindow(&video);
    caption.MovieWidth = 320;
    caption.MovieHeight = 240;
    caption.SetText(QStringLiteral("x"));
    ASSERT_TRUE(video.HasCaption());
    caption.SetUseVideoWindow(false);
    EXPECT_FALSE(video.HasCaption());
}

TEST(CaptionText, WithoutThreadBookingsWaitButImmediateDrawingWorks) {
    TVideoWindow video;
    TCaptionText caption;
    caption.SetVideoWindow(&video);
    caption.MovieWidth = 320;
    caption.MovieHeight = 240;
    caption.StopThread();
    caption.DrawAfter(QStringLiteral("booked"), 0);
    Spin(100);
    EXPECT_FALSE(video.HasCaption());
    caption.SetText(QStringLiteral("direct"));
    EXPECT_EQ(video.CaptionKey(), QStringLiteral("direct"));
}

TEST(CaptionText, NoPictureSizeMeansNothingToShow) {
    TVideoWindow video;
    TCaptionText caption(nullptr, false);
    caption.SetVideoWindow(&video);
    caption.MovieWidth = 0;
    caption.MovieHeight = 0;
    caption.SetText(QStringLiteral("x"));
    EXPECT_TRUE(caption.NothingToShow());
    EXPECT_FALSE(video.HasCaption());
}

TEST(CaptionText, LogsTheDrawingFailureWithoutAnyWindow) {
    TCaptionText caption(nullptr, false);
    QStringList lines;
    caption.OnDebugMsg = [&](const QString& m, int) { lines << m; };
    caption.SetText(QStringLiteral("<B>abcdefghijklmno</B>"));
    caption.DrawBitmap();
    EXPECT_TRUE(lines.contains(QStringLiteral("DrawBitmap Failed - Both Window is invalid (abcdefghij)")));
}
