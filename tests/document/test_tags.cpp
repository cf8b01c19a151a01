// The loader's hand-written tag matchers and linear tidying forms against the patterns they stand for.
#include <gtest/gtest.h>

#include "document/RegExpr.h"
#include "document/SAMITags.h"

namespace {

// Each tag goes through both a regular expression and its hand-written matcher, and the two must
// agree on whether it matches. On a match, the sync digits must equal group 1, and the class and
// ID must equal groups 1 and 3.
TEST(SAMITags, MatchersAgreeWithThePatterns) {
    TRegExpr sync(SAMIPatterns::SyncTagPattern), para(SAMIPatterns::ParagraphTagPattern),
        cls(SAMIPatterns::ParagraphClassPattern);
    // The tags with U+017F, whose case folding is s, check that both sides treat it alike.
    const char* tags[] = {
        "<SYNC Start=1000>",
        "<sync start = -20ms>",
        "<SYNC\tSTART=+5 >",
        "<SYNCStart=1>",
        "<SYNC Start=>",
        "<SYNC Start=1 End=2>",
        "<SYNC Start=\"1\">",
        "<SYNC Start=12mss>",
        "<SYNC Start=1ms >",
        "<SYNC Start=1m>",
        "<P>",
        "<p >",
        "<P Class=KRCC>",
        "<P\tclass = KR_1 ID = Src-2 >",
        "<P Class=KRCC-x>",
        "<P Class=A ID=>",
        "<P Class=\"KRCC\">",
        "<P Class=KR Src>",
        "<P ID=x Class=KR>",
        "<PClass=KR>",
        "<P\r\nClass=KR>",
        "<P Class=AID=x>",
        "<P Class=KR ID=a b>",
        "<Pre>",
        "<P",
        "<SYNC Start=99999999999>",
        "<P Class=\u017Fx>",
        "<\u017FYNC Start=1>",
        // Quoted values, and quotes that do not make one.
        "<SYNC start=\"9209\">",
        "<SYNC Start='10' >",
        "<SYNC Start=\"-5ms\">",
        "<SYNC Start=\"1\"ms>",
        "<SYNC Start=\"1'>",
        "<SYNC Start='1\">",
        "<SYNC Start=\"\">",
        "<SYNC Start=\"1>",
        "<SYNC Start=1\">",
        "<SYNC Start=\" 1\">",
        "<P class=\"ENCC\">",
        "<P Class='KRCC' ID='x-1'>",
        "<P Class=\"KRCC\" ID=Src >",
        "<P Class=KRCC ID=\"Src\">",
        "<P Class=\"KR-CC\">",
        "<P Class=\"KR\"x>",
        "<P Class=KR\"x\">",
        "<P Class=\"KR\"'x>",
        "<P Class=\"KR\" ID=\"\">",
        "<P Class=\"KR\" ID=\"a b\">",
        "<P Class=\"KR>",
        "<P Class=\"\">",
        "<P Class='KR\">",
    };
    for (const char* t : tags) {
        const QString tag = QString::fromUtf8(t);
        // The views are compared only when the pattern matched.
        QStringView digits, c, id;
        const bool s = sync.Exec(tag);
        EXPECT_EQ(MatchSyncTag(tag, digits), s) << t;
        if (s) EXPECT_EQ(digits.toString(), sync.Match(1)) << t;
        EXPECT_EQ(MatchParagraphTag(tag), para.Exec(tag)) << t;
        const bool m = cls.Exec(tag);
        EXPECT_EQ(MatchParagraphClass(tag, c, id), m) << t;
        if (m) {
            EXPECT_EQ(c.toString(), cls.Match(1)) << t;
            EXPECT_EQ(id.toString(), cls.Match(3)) << t;
        }
    }
}

// RemoveTrailingBr must give what the pattern's groups 1 and 3 give. BreakAfterBrMarks must give
// what applying BrWithTextPattern until it fails gives, each pass putting a line break between
// groups 1 and 2.
TEST(SAMITags, TidyingFormsAgreeWithThePatterns) {
    TRegExpr trailing(SAMIPatterns::TrailingBrPattern), brText(SAMIPatterns::BrWithTextPattern);
    const char* texts[] = {
        "World<br>",
        "World<br>  \r\n",
        "World<BR><br>\r\n  ",
        "a<br>b",
        "a<br> \r\n x",
        "<br>",
        "",
        "a\r\n<br>\t",
        "Hello<br>World<BR> again",
        "x<br>  ",
        "x<br>  \r\ny",
        "<br><br>x",
        "<br>  <br>x",
        "a<br>\tb<br>\r\nc<Br>d",
        "no marks",
        "x<br>\r\n \r\n",
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        QString a = text, b = text;
        const bool ma = RemoveTrailingBr(a);
        const bool mb = trailing.Exec(b);
        // Without a match b stays as it was, and the check expects RemoveTrailingBr to leave a
        // unchanged too.
        if (mb) b = trailing.Match(1) + trailing.Match(3);
        EXPECT_EQ(ma, mb) << t;
        EXPECT_EQ(a, b) << t;
        a += QLatin1Char('#');  // the shortened text may share storage with the one it came from, never change it
        EXPECT_EQ(text, QString::fromUtf8(t)) << t;
        a = text;
        b = text;
        BreakAfterBrMarks(a);
        while (brText.Exec(b)) b = brText.Match(1) + QStringLiteral("\r\n") + brText.Match(2);
        EXPECT_EQ(a, b) << t;
    }
}

TEST(SAMITags, TidyingStaysLinear) {
    // A long paragraph of marks separated by blanks: the pattern loop would take one pass per mark.
    QString t = QStringLiteral("x");
    // Five characters per mark make a text of about a million characters, and each mark must get
    // exactly one line break.
    for (int i = 0; i < 200000; ++i) t += QStringLiteral("<br> ");
    QString a = t;
    BreakAfterBrMarks(a);
    EXPECT_EQ(a.count(QStringLiteral("\r\n")), 200000);  // the last mark keeps one blank on its new line
    // The text still ends in a mark followed only by a line break and a blank, so RemoveTrailingBr
    // finds one to remove.
    EXPECT_TRUE(RemoveTrailingBr(a));
}

}  // namespace
