// SSA/ASS import: override codes, event layout, sorting, header lines and sections.
#include <gtest/gtest.h>

#include "ConvertTestUtil.h"
#include "convert/ConvertUtil.h"

namespace {

// Each case pairs a line of override codes with the HTML it must become. \N and \n give a break,
// and a block holding one on/off code gives a tag. A block with two codes gives nothing. Colours
// are read as BGR and padded on the left, so &HFF8000& gives #0080FF and &HFF& gives #FF0000. With
// eight digits the first two are dropped. Other blocks vanish with their content. An unclosed
// brace, \h and a trailing backslash are kept as written.
TEST(AssText, OverrideCodesAndEscapes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Hello\\NWorld", "Hello<br>\r\nWorld"},
        {"a\\nb", "a<br>\r\nb"},
        {"{\\i1}word{\\i0}", "<i>word</i>"},
        {"{\\b1}{\\u1}x{\\u0}{\\b0}", "<b><u>x</u></b>"},
        {"{\\b1\\i1}two codes in one block", "two codes in one block"},
        {"{\\fnArial}{\\fs28}x", "<font face=\"Arial\"><font size=\"28pt\">x"},
        {"{\\c&HFF&}two digits", "<font color=\"#FF0000\">two digits"},
        {"{\\c&H00FF&}four digits", "<font color=\"#FF0000\">four digits"},
        {"{\\c&HFF8000&}six digits", "<font color=\"#0080FF\">six digits"},
        {"{\\c&H80FF8000&}alpha dropped", "<font color=\"#0080FF\">alpha dropped"},
        {"{\\c&HXYZ&}not hexadecimal", "not hexadecimal"},
        {"{\\pos(400,570)}placed", "placed"},
        {"comment {ignored} dropped", "comment  dropped"},
        {"{ \\pos( 150, 101 ) }spaced block", "spaced block"},
        {"empty{\\}block", "emptyblock"},
        {"open {\\b1 never closed", "open {\\b1 never closed"},
        {"hard\\hspace", "hard\\hspace"},
        {"tail\\", "tail\\"},
    };
    // The input goes into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(convert::AssTextToHtml(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Builds a whole script: Script Info with WrapStyle and Collisions lines, a one-style styles
// section, and an Events section under the given Format line. The default format is the ten-field
// layout with Text last, so commas in the text belong to it.
QString Script(const char* events,
               const char* format = "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text") {
    return QStringLiteral(
               "[Script Info]\nTitle: T\nWrapStyle: 0\nCollisions: Normal\nPlayResX: 640\nScriptType: v4.00+\n\n"
               "[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n[Events]\n") +
           QString::fromUtf8(format) + QLatin1Char('\n') + QString::fromUtf8(events);
}

TEST(ImportASS, Events) {
    struct {
        const char* name;
        QString script;
        const char* syncs;
        // Set to 1 where the single event must be counted as refused rather than imported: too few
        // fields, a time with no fraction, or 999 hours.
        int leftOut = 0;
    } cases[] = {
        {"line break and end time", Script("Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,Hello\\NWorld\n"),
         "1000 Hello<br>/World ; 3500 -"},
        {"commas in the text", Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a, b, c\n"),
         "1000 a, b, c ; 2000 -"},
        {"sorted by time as numbers",
         Script("Dialogue: 0,10:00:00.00,10:00:01.00,D,,0,0,0,,late\n"
                "Dialogue: 0,9:59:59.00,10:00:00.00,D,,0,0,0,,early\n"),
         "35999000 early ; 36000000 late ; 36001000 -"},
        {"equal starts by end, then file order",
         Script("Dialogue: 0,0:00:01.00,0:00:05.00,D,,0,0,0,,B\n"
                "Dialogue: 0,0:00:01.00,0:00:03.00,D,,0,0,0,,A\n"
                "Dialogue: 0,0:00:01.00,0:00:05.00,D,,0,0,0,,C\n"),
         "1000 A ; 1000 B ; 1000 C ; 5000 -"},
        {"declared layout with text first",
         Script("Dialogue: Hi there,0:00:02.00,0:00:04.00\n", "Format: Text, Start, End"), "2000 Hi there ; 4000 -"},
        {"one hour", Script("Dialogue: 0,1:00:00.00,1:00:01.00,D,,0,0,0,,A\n"), "3600000 A ; 3601000 -"},
        {"too few fields", Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default\n"), "", 1},
        {"a time that does not read", Script("Dialogue: 0,0:00:01,0:00:02.00,D,,0,0,0,,A\n"), "", 1},
        {"colon before the centiseconds", Script("Dialogue: 0,0:00:04:56,0:00:08:90,D,,0,0,0,,A\n"), "4560 A ; 8900 -"},
        {"hours beyond the time range", Script("Dialogue: 0,999:00:00.00,999:00:01.00,D,,0,0,0,,A\n"), "", 1},
        {"indented lines", QStringLiteral(" [Events]\n Format: Start, End, Text\n Dialogue: 0:00:01.00,0:00:02.00,A\n"),
         "1000 A ; 2000 -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSAMIFile doc;
        const TImportResult r = ImportText(doc, ifASS, c.script, TestOptions());
        // ASSERT returns from the whole test body, so one import that fails ends every case after
        // it.
        ASSERT_TRUE(r.Imported);
        EXPECT_EQ(SyncDump(doc), QString::fromUtf8(c.syncs));
        EXPECT_EQ(r.OutOfRange, c.leftOut);
    }
}

// The Script Info and style lines go into an HTML comment before </HEAD>, one per CRLF line with
// blank lines left out. WrapStyle, Collisions, the Fonts, Graphics and project sections, and the
// events stay out of it.
TEST(ImportASS, ScriptLinesGoIntoTheHeaderComment) {
    const QString script = Script("Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,A\n") +
                           QStringLiteral("[Fonts]\nfontname: x.ttf\nM0!5I=\n[Graphics]\nfilename: y.png\n"
                                          "[Aegisub Project Garbage]\nActive Line: 3\n");
    const TImportText t = BuildImportText(ifASS, script, TestOptions());
    // Only the text before <BODY> is checked, so cue text cannot satisfy or spoil these checks.
    const QString head = t.Sami.left(t.Sami.indexOf(QStringLiteral("<BODY>")));
    EXPECT_TRUE(head.contains(
        QStringLiteral("<!-- SSA/ASS File Info\r\n[Script Info]\r\nTitle: T\r\nPlayResX: 640\r\nScriptType: v4.00+\r\n"
                       "[V4+ Styles]\r\nFormat: Name, Fontname\r\nStyle: Default,Arial\r\n-->\r\n</HEAD>\r\n")))
        << head.toStdString();
    EXPECT_FALSE(head.contains(QStringLiteral("WrapStyle")));
    EXPECT_FALSE(head.contains(QStringLiteral("Collisions")));
    // Embedded font and picture data belong to sections of their own, not to the styles.
    EXPECT_FALSE(head.contains(QStringLiteral("fontname")));
    EXPECT_FALSE(head.contains(QStringLiteral("M0!5I=")));
    EXPECT_FALSE(head.contains(QStringLiteral("y.png")));
    EXPECT_FALSE(head.contains(QStringLiteral("Active Line")));
    // The template's own head end and body line were taken out and come once, after the script lines.
    EXPECT_EQ(t.Sami.count(QStringLiteral("</HEAD>")), 1);
    EXPECT_EQ(t.Sami.count(QStringLiteral("<BODY>")), 1);
    TSAMIFile doc;
    ImportText(doc, ifASS, script, TestOptions());
    // The header lines do not change the import: one language and the same two syncs.
    EXPECT_EQ(doc.LangKind.Count(), 1);
    EXPECT_EQ(SyncDump(doc), QStringLiteral("1000 A ; 2000 -"));
}

}  // namespace
