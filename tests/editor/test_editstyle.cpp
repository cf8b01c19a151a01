// Colouring descriptions and the named look of a text view, on a real editor with the HTML lexer.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QTest>

#include "editor/EditStyle.h"
#include "editor/SciEdit.h"

namespace {

// These are style numbers: 32 is the editor's default style, and 1 and 2 are the HTML lexer's
// styles for a known tag and an unknown tag.
constexpr int kDefault = 32;
constexpr int kHtmlTag = 1;
constexpr int kHtmlUnknownTag = 2;

// The environment's three descriptions as "style.ini" would make them.
struct TStyles {
    // null sets lexer 1 only. sami uses lexer 4 with keyword set 0 and a bold navy tag style. vel
    // sets lexer 999 and 5 style bits.
    TSciLexerStyle null, sami, vel;
    TStyles() {
        null.SetLexer(1);
        sami.SetName(QStringLiteral("SAMI"));
        sami.SetLexer(4);
        sami.SetStyleBits(8);
        sami.AddKeywords(0, QStringLiteral("sami head body sync p br start class"));
        TSciStyleItem tag;
        tag.Number = kHtmlTag;
        tag.ForeColor = 0x00800000;  // navy
        tag.FontStyles = fsBold;
        sami.AddStyle(tag);
        vel.SetName(QStringLiteral("VEL"));
        vel.SetLexer(999);
        vel.SetStyleBits(5);
    }
    // The set points into this object, so a TStyles must outlive every ApplyEditStyle call given
    // its set.
    TEditStyleSet Set() const { return {&null, &sami, &vel}; }
};

}  // namespace

TEST(EditStyle, StyleItemOverridesOnlyWhatItSets) {
    TSciEdit e;
    QFont f(QStringLiteral("NanumGothic"), 13);
    f.setItalic(true);
    f.setUnderline(true);
    e.setFont(f);
    e.SetFontColor(0x00102030);
    e.SetColor(0x00F0E0D0);
    ASSERT_EQ(e.StyleGetSize(kDefault), 13);
    ASSERT_TRUE(e.StyleGetItalic(kDefault));

    TSciLexerStyle ls;
    TSciStyleItem bold;  // a key "style.3=bold": nothing else named
    bold.Number = 3;
    bold.FontStyles = fsBold;
    ls.AddStyle(bold);
    e.SetLexerStyle(&ls);

    // The item names no font, size or colours, so style 3 takes them from the default style.
    EXPECT_EQ(e.StyleGetFont(3), e.StyleGetFont(kDefault));
    EXPECT_EQ(e.StyleGetFont(3), QStringLiteral("NanumGothic"));
    EXPECT_EQ(e.StyleGetSize(3), 13);
    EXPECT_EQ(e.StyleGetFore(3), 0x00102030);
    EXPECT_EQ(e.StyleGetBack(3), 0x00F0E0D0);
    EXPECT_TRUE(e.StyleGetBold(3));
    // FontStyles counts as a full set, so naming only bold turns off the italic and underline that
    // the default font has.
    EXPECT_FALSE(e.StyleGetItalic(3));
    EXPECT_FALSE(e.StyleGetUnderline(3));
    EXPECT_EQ(e.StyleGetCharacterSet(3), 129);
    EXPECT_EQ(e.LexerStyle(), &ls);
}

TEST(EditStyle, FontAndColourChangesKeepTheDescription) {
    TSciEdit e;
    TSciLexerStyle ls;
    TSciStyleItem item;
    item.Number = 5;
    item.ForeColor = 0x000000FF;
    item.FontStyles = fsItalic;
    ls.AddStyle(item);
    e.SetLexerStyle(&ls);

    // A font set after the description is applied reaches style 5, but the style keeps its own
    // colour and italic.
    e.setFont(QFont(QStringLiteral("NanumMyeongjo"), 17));
    EXPECT_EQ(e.StyleGetFont(5), QStringLiteral("NanumMyeongjo"));
    EXPECT_EQ(e.StyleGetSize(5), 17);
    EXPECT_EQ(e.StyleGetFore(5), 0x0000FF);
    EXPECT_TRUE(e.StyleGetItalic(5));

    e.SetColor(0x00112233);
    EXPECT_EQ(e.StyleGetBack(kDefault), 0x112233);
    // Style 5 names no background, so it follows the new default background, while its foreground
    // stays its own.
    EXPECT_EQ(e.StyleGetBack(5), 0x112233);
    EXPECT_EQ(e.StyleGetFore(5), 0x0000FF);
}

TEST(EditStyle, SystemColoursFollowThePalette) {
    const QPalette p = QApplication::palette();
    // Packs the colour with red in the low byte and blue in the third byte, the order in which the
    // StyleGet values compare.
    auto bgr = [](const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); };
    TSciEdit e;
    EXPECT_EQ(e.StyleGetFore(kDefault), bgr(p.color(QPalette::Active, QPalette::Text)));
    EXPECT_EQ(e.StyleGetBack(kDefault), bgr(p.color(QPalette::Active, QPalette::Base)));
    // The system colour is resolved through the palette's Highlight colour.
    e.SetColor(clEditHighlight);
    EXPECT_EQ(e.StyleGetBack(kDefault), bgr(p.color(QPalette::Active, QPalette::Highlight)));
}

TEST(EditStyle, SamiColouringUsesTheHtmlLexerAndItsKeywords) {
    TStyles s;
    TSciEdit e;
    e.LoadFromString(QStringLiteral("<SYNC Start=1000><P Class=KRCC>자막\r\n<FOO>"));
    // The name chooses the description from the set; true clears the modified state, as the
    // save-point test below shows.
    ApplyEditStyle(&e, QStringLiteral("SAMI"), true, s.Set());
    EXPECT_EQ(e.GetLexer(), 4);
    EXPECT_EQ(e.GetStyleAt(1), kHtmlTag) << "SYNC is a keyword of set 0";
    const int foo = e.GetTextStr().toUtf8().indexOf("<FOO>");
    // FOO is not in the keyword list, so the lexer marks it with the unknown-tag style.
    EXPECT_EQ(e.GetStyleAt(foo + 1), kHtmlUnknownTag);
    EXPECT_EQ(e.StyleGetFore(kHtmlTag), 0x800000);
    EXPECT_TRUE(e.StyleGetBold(kHtmlTag));

    ApplyEditStyle(&e, QStringLiteral("null"), true, s.Set());
    EXPECT_EQ(e.GetLexer(), 1);
    // Whatever style numbers the text still carries now look like the default style.
    const int used = e.GetStyleAt(1);
    EXPECT_EQ(e.StyleGetFore(used), e.StyleGetFore(kDefault));
    EXPECT_EQ(e.StyleGetBold(used), e.StyleGetBold(kDefault));
    // The switch resets the HTML tag style, and the navy bold is gone.
    EXPECT_FALSE(e.StyleGetBold(kHtmlTag));
    EXPECT_EQ(e.LexerStyle(), &s.null);
}

namespace {

struct TLookCase {
    const char* name;
    int edgeColumn, margin0, margin1, tabWidth, caretWidth, lexer;
};

}  // namespace

TEST(EditStyle, NamedLooks) {
    TStyles s;
    // Names match without regard to case: "sami" gives the same look as "SAMI", and "Vel" the same
    // as "VEL".
    const TLookCase cases[] = {
        {"SAMI", 82, 0, 22, 4, 2, 4},
        {"sami", 82, 0, 22, 4, 2, 4},
        {"VEL", 164, 0, 22, 2, 2, 999},
        {"Vel", 164, 0, 22, 2, 2, 999},
    };
    for (const TLookCase& c : cases) {
        TSciEdit e;
        ApplyEditStyle(&e, QString::fromLatin1(c.name), true, s.Set());
        EXPECT_EQ(e.GetEdgeColumn(), c.edgeColumn) << c.name;
        EXPECT_EQ(e.GetMarginWidthN(0), c.margin0) << c.name;
        EXPECT_EQ(e.GetMarginWidthN(1), c.margin1) << c.name;
        EXPECT_EQ(e.TabWidth(), c.tabWidth) << c.name;
        EXPECT_EQ(e.GetCaretWidth(), c.caretWidth) << c.name;
        EXPECT_EQ(e.GetLexer(), c.lexer) << c.name;
        // The common part.
        EXPECT_EQ(e.GetMarginLeft(), 2);
        EXPECT_EQ(e.GetMarginRight(), 2);
        EXPECT_EQ(e.GetCaretPeriod(), 500);
        EXPECT_EQ(e.GetWrapMode(), 0);
        EXPECT_EQ(e.GetEdgeMode(), 1);
        EXPECT_EQ(e.GetEdgeColour(), 12639424);
    }
}

TEST(EditStyle, NullAfterSamiKeepsMarginsAndTabs) {
    TStyles s;
    TSciEdit e;
    ApplyEditStyle(&e, QStringLiteral("SAMI"), true, s.Set());
    ApplyEditStyle(&e, QStringLiteral("NULL"), true, s.Set());
    EXPECT_EQ(e.GetMarginWidthN(1), 22);
    EXPECT_EQ(e.TabWidth(), 4);
    EXPECT_EQ(e.GetCaretWidth(), 2);
    // The margins, tab width and caret width stay as "SAMI" left them. The edge column becomes
    // 164, not SAMI's 82.
    EXPECT_EQ(e.GetEdgeColumn(), 164);
    EXPECT_EQ(e.GetLexer(), 1);
}

TEST(EditStyle, UnknownNameOnlySetsTheCommonLook) {
    TStyles s;
    TSciEdit e;
    ApplyEditStyle(&e, QStringLiteral("SAMI"), true, s.Set());
    e.SetMarginLeft(9);
    e.SetEdgeMode(0);
    // With a name not in the set, only the common parts are set again: the left margin goes back
    // to 2 and the edge mode to 1. The SAMI lexer, its edge column and its description stay.
    ApplyEditStyle(&e, QStringLiteral("html"), true, s.Set());
    EXPECT_EQ(e.GetMarginLeft(), 2);
    EXPECT_EQ(e.GetEdgeMode(), 1);
    EXPECT_EQ(e.GetEdgeColumn(), 82);
    EXPECT_EQ(e.GetLexer(), 4);
    EXPECT_EQ(e.LexerStyle(), &s.sami);
}

TEST(EditStyle, ClearModifiedDecidesTheSavePoint) {
    struct TCase {
        bool modified, clearModified, expected;
    };
    // The editor stays modified only when it was modified and the call was told not to clear it.
    const TCase cases[] = {
        {true, false, true},
        {true, true, false},
        {false, false, false},
        {false, true, false},
    };
    TStyles s;
    for (const TCase& c : cases) {
        TSciEdit e;
        e.LoadFromString(QStringLiteral("<P>가</P>"));
        if (c.modified) QTest::keyClicks(&e, QStringLiteral("x"));
        ASSERT_EQ(e.GetModified(), c.modified);
        ApplyEditStyle(&e, QStringLiteral("SAMI"), c.clearModified, s.Set());
        EXPECT_EQ(e.GetModified(), c.expected) << c.modified << c.clearModified;
        // Undo is possible exactly when a key was typed, so applying the look adds no undo step.
        EXPECT_EQ(e.CanUndo(), c.modified) << "colouring is no edit";
    }
}

TEST(EditStyle, DescriptionListsAreWalkedByTheirOwnCounts) {
    TSciLexerStyle ls;
    ls.SetLexer(4);
    ls.AddKeywords(0, QStringLiteral("sync"));
    // An empty second keyword list must not stop the first one from applying.
    ls.AddKeywords(1, QString());
    TSciEdit e;
    e.LoadFromString(QStringLiteral("<SYNC>"));
    e.SetLexerStyle(&ls);
    EXPECT_EQ(e.GetStyleAt(1), kHtmlTag);

    TSciLexerStyle stylesOnly;
    TSciStyleItem a, b;
    a.Number = 1;
    a.FontStyles = fsUnderline;
    b.Number = 2;
    b.FontSize = 21;
    b.CharSet = -1;
    stylesOnly.AddStyle(a);
    stylesOnly.AddStyle(b);
    e.SetLexerStyle(&stylesOnly);
    // A description with only styles sets no lexer of its own, so the editor is on lexer 1.
    EXPECT_EQ(e.GetLexer(), 1);
    EXPECT_TRUE(e.StyleGetUnderline(1));
    EXPECT_EQ(e.StyleGetSize(2), 21);
    // CharSet -1 keeps the default style's character set.
    EXPECT_EQ(e.StyleGetCharacterSet(2), e.StyleGetCharacterSet(kDefault));
}

TEST(EditStyle, NoDescriptionLeavesThePlainDefaultStyle) {
    TSciEdit e;
    TSciLexerStyle ls;
    TSciStyleItem item;
    item.Number = 4;
    item.FontStyles = fsBold;
    ls.AddStyle(item);
    e.SetLexerStyle(&ls);
    ASSERT_TRUE(e.StyleGetBold(4));
    e.SetLexerStyle(nullptr);
    // Removing the description puts every style back to the plain default.
    EXPECT_FALSE(e.StyleGetBold(4));
    EXPECT_EQ(e.LexerStyle(), nullptr);
    // A null editor with an empty set is accepted and changes nothing.
    ApplyEditStyle(nullptr, QStringLiteral("SAMI"), true, {});  // no editor: nothing happens
}
