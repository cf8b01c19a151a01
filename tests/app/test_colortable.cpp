// Colour names, colour texts and the platform colour identifiers.
#include <gtest/gtest.h>

#include "document/ColorTable.h"
#include "document/Errors.h"

namespace {

// The cases follow Lookup's order: empty text, then "#" with six digits, then a colour name in any
// case, then exactly six bare hex digits; anything else gives the default colour. Results are
// "$00" then blue, green, red, so "#FF8000" becomes "$000080FF".
TEST(ColorTable, LookupFollowsItsRulesInOrder) {
    const TColorTable t;
    struct Case {
        const char* in;
        const char* out;
    };
    // Bare digits must be exactly six ("ff800" and "ff80001" both fail), while a "#" text drops
    // what follows its sixth digit. The table is expected to have "lightgrey" but not "lightgray",
    // "lawngreen", "moccasin" or "palegreen".
    const Case cases[] = {
        {"", "$00000000"},
        {"#FF8000", "$000080FF"},
        {"#ff8000", "$000080FF"},
        {"#FF8000AB", "$000080FF"},  // characters after the seventh are ignored
        {"#FFF", "$00000000"},       // too short
        {"#FF800", "$00000000"},
        {"White", "$00FFFFFF"},
        {"WHITE", "$00FFFFFF"},
        {"ff8000", "$000080FF"},
        {"FF8000", "$000080FF"},
        {"ff800", "$00000000"},
        {"ff80001", "$00000000"},
        {"gg8000", "$00000000"},
        {"nosuchcolour", "$00000000"},
        {"aliceblue", "$00FFF8F0"},
        {"paleturquoise", "$00EEEEAF"},
        {"lightgrey", "$00D3D3D3"},
        {"lightgray", "$00000000"},
        {"lawngreen", "$00000000"},
        {"moccasin", "$00000000"},
        {"palegreen", "$00000000"},
        {"red", "$000000FF"},
        {"lime", "$0000FF00"},
        {"green", "$00008000"},
        {"gray", "$00808080"},
        {"aqua", "$00FFFF00"},
        {"black", "$00000000"},
        // A name that is also six hexadecimal digits is a name first.
        {"beige", "$00DCF5F5"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.Lookup(QString::fromUtf8(c.in)), QLatin1String(c.out)) << c.in;
}

// The list is checked as a whole: the first and last entries fix its ends, removeDuplicates
// returning 0 shows no name repeats, and a sorted copy equal to the original shows the order is
// already sorted.
TEST(ColorTable, HoldsExactlyTheNamedColours) {
    const TColorTable t;
    ASSERT_EQ(t.Names().size(), 137);
    EXPECT_EQ(t.Names().first(), QLatin1String("aliceblue"));
    EXPECT_EQ(t.Names().last(), QLatin1String("yellowgreen"));
    QStringList unique = t.Names();
    EXPECT_EQ(unique.removeDuplicates(), 0);
    QStringList sorted = t.Names();
    sorted.sort();
    EXPECT_EQ(sorted, t.Names()) << "table order is alphabetical";
}

TEST(ColorTable, ValuesAndDialogDigits) {
    const TColorTable t;
    EXPECT_EQ(t.ToColor(QStringLiteral("#FF8000")), 0x000080FF);
    EXPECT_EQ(t.ToColor(QStringLiteral("navy")), 0x00800000);
    EXPECT_EQ(t.ToColor(QStringLiteral("nosuch")), 0);
    // "#" texts are not checked for digits; what cannot be a number is still the default colour.
    EXPECT_EQ(t.Lookup(QStringLiteral("#GGHHII")), QLatin1String("$00IIHHGG"));
    // ToColor reads the text that Lookup gives; "$00IIHHGG" is no number, so the result is 0, the
    // default.
    EXPECT_EQ(t.ToColor(QStringLiteral("#GGHHII")), 0);
    // ToPascal gives the same six blue-green-red digits without the "$00" prefix: "#FF0000"
    // becomes "0000FF", white "FFFFFF".
    EXPECT_EQ(t.ToPascal(QStringLiteral("#FF0000")), QLatin1String("0000FF"));
    EXPECT_EQ(t.ToPascal(QStringLiteral("white")), QLatin1String("FFFFFF"));
}

// SetDefaultColor changes what every failed lookup returns, including the empty text and a
// too-short "#12", while a known name such as red still gives its own value.
TEST(ColorTable, DefaultColourCanBeChanged) {
    TColorTable t;
    t.SetDefaultColor(0x00FFFFFF);
    EXPECT_EQ(t.Lookup(QStringLiteral("nosuch")), QLatin1String("$00FFFFFF"));
    EXPECT_EQ(t.Lookup(QString()), QLatin1String("$00FFFFFF"));
    EXPECT_EQ(t.ToColor(QStringLiteral("#12")), 0x00FFFFFF);
    EXPECT_EQ(t.Lookup(QStringLiteral("red")), QLatin1String("$000000FF"));
}

// ToHtml writes a known colour as its capitalised name, otherwise "#" with red, green and blue
// digits: 0x00123456 has red 0x56, green 0x34 and blue 0x12, so "#563412". Values with 0xFF in the
// top byte are system colours, resolved to their current value first.
TEST(ColorTable, ToHtmlGivesATextThatReadsBack) {
    const TColorTable t;
    struct Case {
        int32_t color;
        const char* html;
    };
    const Case cases[] = {
        {0x00FFFFFF, "White"},
        {0x00000000, "Black"},
        {0x000000FF, "Red"},
        {0x00C0C0C0, "Silver"},
        {0x00123456, "#563412"},
        {0x000080FF, "#FF8000"},
        // Identifiers that are no colour name fall back to lower-case digits.
        {0x00C0DCC0, "#c0dcc0"},  // clMoneyGreen
        {0x00F0CAA6, "#a6caf0"},  // clSkyBlue is not the CSS skyblue
        // A system colour becomes its current value (the built-in scheme here).
        {static_cast<int32_t>(0xFF00000F), "#f0f0f0"},  // clBtnFace
        {static_cast<int32_t>(0xFF000005), "#ffffff"},  // clWindow
    };
    for (const Case& c : cases) EXPECT_EQ(t.ToHtml(c.color), QLatin1String(c.html)) << std::hex << c.color;
}

// The resolver is process-wide. Here it answers only index 15, the low byte of 0xFF00000F, giving
// "#112233"; for index 5 it returns -1, so ColorToRGB falls back to its built-in scheme. It is
// reset to nullptr so later tests do not see it.
TEST(ColorTable, SystemColoursFollowTheInstalledResolver) {
    const TColorTable t;
    SetSystemColorResolver([](int index) { return index == 15 ? 0x00332211 : -1; });
    EXPECT_EQ(t.ToHtml(static_cast<int32_t>(0xFF00000F)), QLatin1String("#112233"));
    EXPECT_EQ(ColorToRGB(static_cast<int32_t>(0xFF000005)), 0x00FFFFFF) << "unanswered index uses the built-in scheme";
    SetSystemColorResolver(nullptr);
}

// Identifiers match in any case; "$" text reads as hexadecimal and plain text as decimal, "-1"
// included. Anything else, including the plain colour name "red", a bare "$" or "12a", throws
// EConvertError.
TEST(ColorIdents, StringToColorReadsIdentifiersAndNumbers) {
    struct Case {
        const char* text;
        int32_t color;
    };
    const Case cases[] = {
        {"clRed", 0x000000FF},
        {"CLRED", 0x000000FF},
        {"clWindow", static_cast<int32_t>(0xFF000005)},
        {"clBtnFace", static_cast<int32_t>(0xFF00000F)},
        {"$00FF0000", 0x00FF0000},
        {"$FF", 0xFF},
        {"255", 255},
        {"-1", -1},
        {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},
    };
    for (const Case& c : cases) EXPECT_EQ(StringToColor(QLatin1String(c.text)), c.color) << c.text;
    for (const char* bad : {"", "red", "$", "$GG", "12a", "clNoSuch"})
        EXPECT_THROW(StringToColor(QLatin1String(bad)), EConvertError) << bad;
}

// A value that has an identifier prints as that identifier; any other value prints as "$" and
// eight upper-case hexadecimal digits.
TEST(ColorIdents, ColorToStringPrefersIdentifiers) {
    EXPECT_EQ(ColorToString(0x00FFFFFF), QLatin1String("clWhite"));
    EXPECT_EQ(ColorToString(static_cast<int32_t>(0xFF000008)), QLatin1String("clWindowText"));
    EXPECT_EQ(ColorToString(0x00123456), QLatin1String("$00123456"));
    EXPECT_EQ(ColorToString(0x00ABCDEF), QLatin1String("$00ABCDEF"));
}

}  // namespace
