// TStrList text forms and the style sheet: parsing, changing and formatting rules.
#include <gtest/gtest.h>

#include "document/Errors.h"
#include "document/SAMIStyle.h"
#include "document/StrList.h"

namespace {

// CssValueText joins the items with commas and no blanks. An item holding a blank or a comma, or
// an empty item, is quoted. Double quotes are used unless the item itself holds a double quote, in
// which case single quotes are used. An empty list gives empty text.
TEST(StrList, CssValueTextRead) {
    struct Case {
        QStringList items;
        QString text;
    };
    const Case cases[] = {
        {{"Arial", "sans-serif"}, "Arial,sans-serif"},
        {{"Times New Roman"}, "\"Times New Roman\""},
        {{"say \"hi\""}, "'say \"hi\"'"},
        {{"it's"}, "\"it's\""},
        {{""}, "\"\""},
        {{}, ""},
        {{"a,b", "c"}, "\"a,b\",c"},
    };
    for (const Case& c : cases) {
        TStrList l(c.items);
        EXPECT_EQ(l.CssValueText(), c.text) << c.text.toStdString();
    }
}

// SetCssValueText splits at commas outside quotes. It drops blanks before an unquoted item but
// keeps blanks after it, so "  Times New Roman ,x" gives "Times New Roman ". A doubled quote
// inside quotes reads as one quote mark. A trailing comma adds an empty item, and an unclosed
// quote takes the rest of the text.
TEST(StrList, CssValueTextWrite) {
    struct Case {
        QString text;
        QStringList items;
    };
    const Case cases[] = {
        {"Arial, sans-serif", {"Arial", "sans-serif"}},
        {"'Times New Roman', serif", {"Times New Roman", "serif"}},
        {"a,", {"a", ""}},
        {"  Times New Roman ,x", {"Times New Roman ", "x"}},
        {"\"a\"\"b\",'c''d'", {"a\"b", "c'd"}},
        {"", {}},
        {"'unclosed", {"unclosed"}},
    };
    for (const Case& c : cases) {
        TStrList l;
        l.SetCssValueText(c.text);
        EXPECT_EQ(l.ToStringList(), c.items) << c.text.toStdString();
    }
}

// SetText splits at CRLF, CR or LF and keeps empty lines. Text writes CRLF after every line, the
// last one included. SetCommaText skips the blank after a comma, and CommaText quotes "y z" again.
TEST(StrList, TextCommaTextAndErrors) {
    TStrList l;
    l.SetText(QStringLiteral("a\r\nb\rc\n\nd"));
    EXPECT_EQ(l.ToStringList(), (QStringList{"a", "b", "c", "", "d"}));
    EXPECT_EQ(l.Text(), QStringLiteral("a\r\nb\r\nc\r\n\r\nd\r\n"));
    l.SetCommaText(QStringLiteral("x, \"y z\",,"));
    EXPECT_EQ(l.ToStringList(), (QStringList{"x", "y z", "", ""}));
    EXPECT_EQ(l.CommaText(), QStringLiteral("x,\"y z\",,"));
    // With four items, index 4 is already out of bounds.
    EXPECT_THROW(l[4], EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    try {
        (void)l[7];
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("List index out of bounds (7)"));
    }
    // Sorting is caseless and puts the empty items first. While the list is sorted, Insert at a
    // position is refused. Add returns the index where the item lands: "X0" goes after "x" and
    // before "y z", so it gets 3.
    l.SetSorted(true);
    EXPECT_EQ(l.ToStringList(), (QStringList{"", "", "x", "y z"}));
    EXPECT_THROW(l.Insert(0, QStringLiteral("a")), EListError);
    EXPECT_EQ(l.Add(QStringLiteral("X0")), 3);  // sorted insert, caseless
    EXPECT_EQ(l.IndexOf(QStringLiteral("Y Z")), 4);
    // The name in a name=value pair is matched without regard to case.
    l.SetValue(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(l.Values(QStringLiteral("K")), QStringLiteral("v"));
}

// Declarations are split at semicolons and each one at its first colon. The name and the value are
// trimmed, but the inner blanks of the value stay, so "x : y : z" gives "x:y : z". A part without
// a colon or without a name is dropped, while an empty value is kept. A later declaration of the
// same name, in any case, replaces the earlier one in its place and takes the later spelling.
TEST(SAMIStyleItem, ParseDeclarations) {
    struct Case {
        QString text;
        QStringList props;
    };
    const Case cases[] = {
        {"margin-left:2pt; margin-right:2pt;text-align:center;",
         {"margin-left:2pt", "margin-right:2pt", "text-align:center"}},
        {"color: white ", {"color:white"}},
        {"no colon here", {}},
        {":novalue;a:;b:1", {"a:", "b:1"}},
        {"color:red; COLOR:blue;x:1", {"COLOR:blue", "x:1"}},  // a later declaration replaces in place
        {"font-family: Arial, sans-serif ; x : y : z", {"font-family:Arial, sans-serif", "x:y : z"}},
    };
    for (const Case& c : cases) {
        TSAMIStyleItem item(c.text);
        EXPECT_EQ(item.Styles().ToStringList(), c.props) << c.text.toStdString();
    }
}

// Put with an index changes a single value of a comma list. Index 0 replaces the first value, and
// an index past the end (9) appends. A one-value list becomes just the new value. An empty
// property name is ignored. GetValues returns how many values it found.
TEST(SAMIStyleItem, PutIndexed) {
    TSAMIStyleItem a(QStringLiteral("font-family:Arial, sans-serif"));
    a.Put(QStringLiteral("font-family"), QStringLiteral("굴림"), 0);
    EXPECT_EQ(a.Get(QStringLiteral("FONT-FAMILY")), QStringLiteral("굴림,sans-serif"));
    a.Put(QStringLiteral("font-family"), QStringLiteral("돋움"), 9);
    EXPECT_EQ(a.Get(QStringLiteral("font-family")), QStringLiteral("굴림,sans-serif,돋움"));
    TSAMIStyleItem b(QStringLiteral("font-family:Arial"));
    b.Put(QStringLiteral("font-family"), QStringLiteral("굴림"), 0);
    EXPECT_EQ(b.Get(QStringLiteral("font-family")), QStringLiteral("굴림"));
    b.Put(QString(), QStringLiteral("ignored"));
    EXPECT_EQ(b.Count(), 1);
    TStrList values;
    EXPECT_EQ(a.GetValues(QStringLiteral("font-family"), values), 3);
    EXPECT_EQ(a.GetValues(QStringLiteral("absent"), values), 0);
    QString v;
    EXPECT_FALSE(a.Get(QStringLiteral("absent"), v));
}

// The cases show what the walk takes as a selector. A selector joined directly to its brace is not
// taken, nor is a comma group. A selector starting with a digit is skipped, but later rules are
// still read. A selector followed by a line break before its brace counts. A selector with no
// braces, or an unclosed rule at the end, is kept. The style tag and the comment markers are
// passed over.
TEST(SAMIStyle, ParseSheets) {
    struct Case {
        QString text;
        QStringList selectors;
    };
    const Case cases[] = {
        {"<!-- P {color:white;} .KRCC {Name:Korean;} -->", {"P", ".KRCC"}},
        {"P{color:white}", {}},
        {"P,.KR {color:white}", {}},
        {"  <style type=text/css>\r\n.KR {a:b}\r\n#Src\r\n", {".KR", "#Src"}},
        {"P\r\n{color:white}\r\n_x {}", {"P", "_x"}},
        {".open {a:b", {".open"}},
        {"9P {a:b} .ok {c:d}", {".ok"}},
        {QString(QChar(0)) + " .a {b:c}", {".a"}},  // a NUL does not stall the walk
    };
    for (const Case& c : cases) {
        TSAMIStyle s;
        s.SetText(c.text);
        QStringList sel;
        for (int i = 0; i < s.Count(); ++i) sel << s.Selector(i);
        EXPECT_EQ(sel, c.selectors) << c.text.toStdString();
    }
    // GetValue ignores case in both the selector and the property. An unknown selector answers
    // with an empty string.
    TSAMIStyle s;
    s.SetText(QStringLiteral("<!-- P {color:white;} .KRCC {Name:Korean; lang: ko-KR;} -->"));
    EXPECT_EQ(s.GetValue(QStringLiteral("p"), QStringLiteral("COLOR")), QStringLiteral("white"));
    EXPECT_EQ(s.GetValue(QStringLiteral(".krcc"), QStringLiteral("lang")), QStringLiteral("ko-KR"));
    EXPECT_EQ(s.GetValue(QStringLiteral(".none"), QStringLiteral("lang")), QString());
}

// SetStyleFind reads only the rules inside the STYLE block of a whole document. The Name value
// comes back through Item(1), because P comes first.
TEST(SAMIStyle, StyleFindUsesTheBlockAndBraceBeyondIt) {
    TSAMIStyle s;
    s.SetStyleFind(
        QStringLiteral("<SAMI><HEAD><TITLE>x</TITLE><STYLE TYPE=\"text/css\">\r\n<!--\r\n"
                       "P {font-size:20pt;}\r\n.KRCC {Name:Korean;}\r\n-->\r\n</STYLE></HEAD>"));
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Item(1)->Get(QStringLiteral("name")), QStringLiteral("Korean"));
    // A closing brace after </Style> still ends the rule.
    s.SetStyleFind(QStringLiteral("<Style>.A {x:1</Style>;y:2}"));
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Item(0)->Count(), 2);
    // Without a style tag the sheet is empty. The next case shows that rules read earlier by
    // SetText are dropped as well.
    s.SetStyleFind(QStringLiteral("<SAMI><BODY>"));
    EXPECT_EQ(s.Count(), 0);
    s.SetText(QStringLiteral(".a {b:c}"));
    s.SetStyleFind(QStringLiteral("<Style>"));
    EXPECT_EQ(s.Count(), 0);
}

// Text always writes P first, even though it was set second. Each declaration ends with a
// semicolon. Lines that grow too wide break, and the continuation lines are indented three spaces.
// Rules are separated by CRLF, with none after the last rule. A class with no declarations is
// written as "{}".
TEST(SAMIStyle, Format) {
    TSAMIStyle s;
    s.SetClass(QStringLiteral(".KR"), QStringLiteral("Name:Korean; Lang:ko-KR; SAMIType:CC"));
    s.SetClass(
        QStringLiteral("P"),
        QStringLiteral(
            "margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;text-align:center; font-size:20pt; "
            "font-family:Arial, Sans-serif;font-weight:bold; color:white;"));
    s.SetClass(QStringLiteral("#Empty"), QString());
    EXPECT_EQ(s.Selector(0), QStringLiteral("P"));
    EXPECT_EQ(s.Text(), QStringLiteral("P {margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;\r\n"
                                       "   text-align:center; font-size:20pt; font-family:Arial, Sans-serif;\r\n"
                                       "   font-weight:bold; color:white;}\r\n"
                                       ".KR {Name:Korean; Lang:ko-KR; SAMIType:CC;}\r\n"
                                       "#Empty {}"));
    // Formatting and parsing again gives the same sheet.
    TSAMIStyle again;
    again.SetText(s.Text());
    EXPECT_EQ(again.Text(), s.Text());
}

// Whatever the selector length, the first line still carries a:1, and parsing the text again finds
// all three declarations.
TEST(SAMIStyle, LongSelectorsStillFormat) {
    // A selector of 59 or more characters leaves no width for properties; each line still takes one.
    for (int len : {58, 59, 60, 80, 200}) {
        TSAMIStyle s;
        const QString sel = QLatin1Char('.') + QString(len - 1, QLatin1Char('L'));
        s.SetClass(sel, QStringLiteral("a:1;b:2;c:3"));
        const QString text = s.Text();
        EXPECT_TRUE(text.startsWith(sel + QStringLiteral(" {a:1;"))) << len;
        EXPECT_TRUE(text.endsWith(QStringLiteral("c:3;}"))) << len;
        TSAMIStyle again;
        again.SetText(text);
        ASSERT_EQ(again.Count(), 1);
        EXPECT_EQ(again.Item(0)->Count(), 3);
    }
}

// SetValue finds its class without regard to case, so ".kr" updates ".KR", and it creates the
// class if it is missing. The index works as in Put.
TEST(SAMIStyle, SetValue) {
    TSAMIStyle s;
    s.SetValue(QStringLiteral(".KR"), QStringLiteral("Name"), QStringLiteral("Korean"));
    s.SetValue(QStringLiteral("P"), QStringLiteral("font-family"), QStringLiteral("굴림"), 0);
    s.SetValue(QStringLiteral(".kr"), QStringLiteral("name"), QStringLiteral("한국어"));
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Selector(1), QStringLiteral("P"));  // SetValue appends, only SetClass puts P first
    EXPECT_EQ(s.GetValue(QStringLiteral(".KR"), QStringLiteral("Name")), QStringLiteral("한국어"));
}

}  // namespace
