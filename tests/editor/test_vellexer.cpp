// Script text colouring: the styles of single lines, and a text view that keeps them as the text is edited.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "editor/SciEdit.h"
#include "editor/VelLexer.h"

namespace {

// One letter per byte: what each part of a line is.
char Letter(char style) {
    switch (style) {
        case vsComment: return 'c';
        case vsNumber: return 'n';
        case vsKeyword: return 'k';
        case vsString: return 's';
        case vsChar: return 'q';
        case vsOperator: return 'o';
        case vsIdentity: return 'i';
        case vsFunction: return 'f';
        case vsIdentifier: return 'w';
        default: return '.';
    }
}

QByteArray Letters(const QByteArray& styles) {
    QByteArray out;
    for (const char s : styles) out += Letter(s);
    return out;
}

const QSet<QByteArray> kKeywords = VelKeywordSet("if else  end while\treturn div");

TEST(VelLexer, StylesEachPartOfALine) {
    struct Case {
        const char* Line;
        const char* Styles;
    };
    const Case cases[] = {
        {"x = 12.5 + y", "w.o.nnnn.o.w"},
        {"If x > 1 # note 'q'", "kk.w.o.n.cccccccccc"},
        {"s = \"a # b\" + 'c'", "w.o.sssssss.o.qqq"},
        {"RETURN StrLen (s)", "kkkkkk.ffffff.owo"},
        {"$Calvetta('INFO', $1)", "iiiiiiiiioqqqqqqo.iio"},
        {"x = 7 div 2;y=1", "w.o.n.kkk.nowon"},
        {"t = \"open", "w.o.sssss"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Letters(VelLineStyles(QByteArray(c.Line), kKeywords)), QByteArray(c.Styles)) << c.Line;
    // Bytes of a Hangul word belong to the word.
    EXPECT_EQ(Letters(VelLineStyles(QByteArray("이름 = 1"), kKeywords)), QByteArray("wwwwww.o.n"));
}

TEST(VelLexer, TheTextViewRestylesWhatAnEditTouches) {
    TSciLexerStyle vel;
    vel.SetLexer(999);
    vel.SetStyleBits(5);
    vel.AddKeywords(0, QStringLiteral("if end"));
    TSciEdit e;
    e.LoadFromString(QStringLiteral("IF x\r\n# note\r\nEND"));
    e.SetLexerStyle(&vel);
    EXPECT_EQ(e.GetLexer(), 999);
    EXPECT_EQ(e.GetStyleAt(0), vsKeyword);
    EXPECT_EQ(e.GetStyleAt(e.PositionFromLine(1)), vsComment);
    EXPECT_EQ(e.GetStyleAt(e.PositionFromLine(2)), vsKeyword);

    // A line put in ahead moves the others down; each keeps the style of its own text.
    e.GotoPos(0);
    e.AddText(QStringLiteral("'a'\r\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(e.GetStyleAt(0), vsChar);
    EXPECT_EQ(e.GetStyleAt(e.PositionFromLine(1)), vsKeyword);
    EXPECT_EQ(e.GetStyleAt(e.PositionFromLine(2)), vsComment);
    EXPECT_EQ(e.GetStyleAt(e.PositionFromLine(3)), vsKeyword);

    // A whole text loaded while the script colouring is on.
    e.LoadFromString(QStringLiteral("# a\r\nIF b"));
    EXPECT_EQ(e.GetStyleAt(0), vsComment);
    EXPECT_EQ(e.GetStyleAt(e.PositionFromLine(1)), vsKeyword);

    // Plain text again: the view stops styling.
    TSciLexerStyle plain;
    plain.SetLexer(1);
    e.SetLexerStyle(&plain);
    e.GotoPos(0);
    e.AddText(QStringLiteral("# x\r\n"));
    QCoreApplication::processEvents();
    EXPECT_NE(e.GetStyleAt(0), vsComment);
}

}  // namespace
