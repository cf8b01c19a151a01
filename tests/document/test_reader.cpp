// TSAMIReader: line reading, piece sequences and putting text back.
#include <gtest/gtest.h>

#include <QStringList>
#include <utility>
#include <vector>

#include "document/SAMIReader.h"

namespace {

using Piece = std::pair<TTextType, QString>;

// Reads pieces until Eof, stopping after 1000 reads so a reader that stops advancing ends the
// loop. CurLineCount then gives the breaks passed.
std::vector<Piece> Pieces(const QString& text, int* lines = nullptr) {
    TSAMIReader r(text);
    std::vector<Piece> out;
    QString s;
    for (int guard = 0; !r.Eof() && guard < 1000; ++guard) {
        const TTextType t = r.ReadText(s);
        out.emplace_back(t, s);
    }
    if (lines) *lines = r.CurLineCount();
    return out;
}

QStringList Lines(const QString& text, int* count = nullptr) {
    TSAMIReader r(text);
    QStringList out;
    QString s;
    while (!r.Eof()) {
        r.ReadLine(s);
        out << s;
    }
    if (count) *count = r.CurLineCount();
    return out;
}

// ReadLine takes CR LF, LF or a lone CR as one break, and "\n\r" as two. A break at the very end
// adds no empty line, and the count is the number of breaks read: 0 for "tail".
TEST(SAMIReader, ReadLine) {
    struct Case {
        const char* text;
        QStringList lines;
        int count;
    };
    const Case cases[] = {
        {"A\r\nB", {"A", "B"}, 1},
        {"A\nB", {"A", "B"}, 1},
        {"A\r\n\r\nB", {"A", "", "B"}, 2},
        {"A\r\nB\r\n", {"A", "B"}, 2},
        {"A\rB", {"A", "B"}, 1},
        {"A\n\rB", {"A", "", "B"}, 2},  // LF then CR: two breaks
        {"\r\n", {""}, 1},
        {"", {}, 0},
        {"tail", {"tail"}, 0},
    };
    for (const Case& c : cases) {
        int n = -1;
        EXPECT_EQ(Lines(QString::fromLatin1(c.text), &n), c.lines) << c.text;
        EXPECT_EQ(n, c.count) << c.text;
    }
}

// In ReadText a tag runs from "<" to ">", even across a break, which is rewritten as CR LF. A "<"
// followed by another "<" first gives ttTagCut up to it, and an unclosed "<" stays raw text. Text
// up to LF, with any ">" or lone CR, is one ttEndNL piece.
TEST(SAMIReader, ReadTextPieces) {
    using T = TTextType;
    struct Case {
        const char* text;
        std::vector<Piece> pieces;
        int lines;
    };
    const Case cases[] = {
        {"<SYNC Start=1000><P Class=KRCC>\r\nHello<br>\r\n",
         {{T::ttTag, "<SYNC Start=1000>"},
          {T::ttTag, "<P Class=KRCC>"},
          {T::ttEndNL, "\r\n"},
          {T::ttRawText, "Hello"},
          {T::ttTag, "<br>"},
          {T::ttEndNL, "\r\n"}},
         2},
        {"<P\nClass=KR>", {{T::ttTag, "<P\r\nClass=KR>"}}, 1},
        {"a<b>c", {{T::ttRawText, "a"}, {T::ttTag, "<b>"}, {T::ttRawText, "c"}}, 0},
        {"<a<b>", {{T::ttTagCut, "<a"}, {T::ttTag, "<b>"}}, 0},
        {"a > b\n", {{T::ttEndNL, "a > b\r\n"}}, 1},
        {"x\r\ny", {{T::ttEndNL, "x\r\n"}, {T::ttRawText, "y"}}, 1},
        {"<unclosed", {{T::ttRawText, "<unclosed"}}, 0},
        {"<a\n<b>", {{T::ttTagCut, "<a\r\n"}, {T::ttTag, "<b>"}}, 1},
        {"a\rb\n", {{T::ttEndNL, "a\rb\r\n"}}, 1},  // a lone CR is ordinary
        {"\n\n", {{T::ttEndNL, "\r\n"}, {T::ttEndNL, "\r\n"}}, 2},
        {"<>", {{T::ttTag, "<>"}}, 0},
        {"<<<", {{T::ttTagCut, "<"}, {T::ttTagCut, "<"}, {T::ttRawText, "<"}}, 0},
    };
    for (const Case& c : cases) {
        int lines = -1;
        std::vector<Piece> want;
        for (const auto& [t, s] : c.pieces) want.emplace_back(t, s);
        EXPECT_EQ(Pieces(QString::fromLatin1(c.text), &lines), want) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(SAMIReader, EmptyRawTextAtTheEnd) {
    TSAMIReader r(QStringLiteral("<b>"));
    QString s;
    EXPECT_EQ(r.ReadText(s), TTextType::ttTag);
    EXPECT_TRUE(r.Eof());
    s = QStringLiteral("junk");
    // At the end ReadText returns ttRawText and empties s instead of leaving "junk". ReadLine then
    // gives an empty line too.
    EXPECT_EQ(r.ReadText(s), TTextType::ttRawText);
    EXPECT_TRUE(s.isEmpty());
    r.ReadLine(s);
    EXPECT_TRUE(s.isEmpty());
}

TEST(SAMIReader, UnReadAndRewind) {
    TSAMIReader r(QStringLiteral("first\r\nsecond\r\n"));
    QString line;
    r.ReadLine(line);
    EXPECT_EQ(r.CurLineCount(), 1);
    // UnRead puts the line and its break back, and takes that break off the line count.
    r.UnRead(line + QStringLiteral("\r\n"));
    EXPECT_EQ(r.CurLineCount(), 0);
    r.ReadLine(line);
    EXPECT_EQ(line, QStringLiteral("first"));
    // Putting back more than was read stops at the start.
    r.UnRead(QStringLiteral("far too much text to put back"));
    // BufStart() is 1 at the very start of the text, where putting back stops.
    EXPECT_EQ(r.BufStart(), 1);
    r.ReadLine(line);
    r.ReadLine(line);
    EXPECT_EQ(line, QStringLiteral("second"));
    EXPECT_TRUE(r.Eof());
    r.Rewind();
    EXPECT_EQ(r.CurLineCount(), 0);
    // Restore returns to the mark, so the first line is read again, this time as one ttEndNL piece
    // ending in CR LF.
    const TSAMIReader::TMark m = r.Mark();
    r.ReadLine(line);
    r.Restore(m);
    QString piece;
    EXPECT_EQ(r.ReadText(piece), TTextType::ttEndNL);
    EXPECT_EQ(piece, QStringLiteral("first\r\n"));
}

TEST(SAMIReader, PiecesRebuildTheText) {
    // Joined, the pieces give the text back with every line break as CR LF.
    const QString text = QStringLiteral("<SAMI>\n<BODY>\r\n<SYNC Start=1><P>가<br>\n<a<b\n>x>\r<y");
    QString joined;
    for (const auto& [t, s] : Pieces(text)) joined += s;
    QString want = text;
    // CR LF is first turned into LF, so the second step, LF to CR LF, does not double it. The lone
    // CR before "<y" stays.
    want.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(joined, want);
}

}  // namespace
