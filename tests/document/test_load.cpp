// Loading SAMI text into the model: header, body pieces, tail, header parsing and the post-load check.
#include <gtest/gtest.h>

#include "DocTestUtil.h"
#include "document/Errors.h"
#include "document/TextFile.h"

#include <QDir>

namespace {

// Thirteen header lines, so body line numbers start at 14. The P rule mixes pt, px and unitless
// values with a quoted font name. The class rules give LangKind KRCC then ENCC, and "#Src" gives
// IDKind.
const QString kHead = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<TITLE>t</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:8pt; margin-right:6px; margin-top:3; text-align:left; font-size:27px; "
    "font-family:'Malgun Gothic', sans-serif; font-weight:700; color:yellow;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR;}\r\n.ENCC {Name:English; lang:en-US;}\r\n#Src {x:y}\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");

class Load : public ::testing::Test {
protected:
    void SetUp() override { InstallTestColors(); }
    TSAMIFile doc;
    // Returns the i-th sync of BODY, counting only sync nodes, or nullptr when there are fewer
    // than i + 1. n++ == i compares before counting, so Sync(0) is the first sync.
    TSAMINode* Sync(int i) {
        int n = 0;
        for (int k = 0; k < doc.BODY.Count(); ++k)
            if (doc.BODY[k]->IsSync() && n++ == i) return doc.BODY[k];
        return nullptr;
    }
};

TEST_F(Load, HeaderStyleAndFont) {
    doc.LoadSAMI(kHead + QStringLiteral("<SYNC Start=1000><P Class=KRCC>\r\n안녕\r\n</BODY>\r\n</SAMI>\r\n"), loNone);
    EXPECT_TRUE(doc.Filled());
    EXPECT_EQ(doc.Head.Count(), 13);
    EXPECT_EQ(doc.LangKind.ToStringList(), (QStringList{"KRCC", "ENCC"}));
    EXPECT_EQ(doc.IDKind.ToStringList(), (QStringList{"#Src"}));
    // The values fit converting pt to px by 4/3 and px to pt by 3/4 with rounding. Margin-left 8pt
    // gives 11, while 6px and the unitless 3 stay as they are. The unset bottom margin is 1, and
    // font-size 27px gives the size 20.
    EXPECT_EQ(doc.GetMargin(), (TMarginRect{11, 3, 6, 1}));
    EXPECT_EQ(doc.Alignment(), 0);
    EXPECT_EQ(doc.Font().Size, 20);
    EXPECT_EQ(doc.Font().Name, QStringLiteral("Malgun Gothic"));
    EXPECT_TRUE(doc.Font().Bold);
    // FontColor gives the same value as Font().Color, written as "$" followed by eight hex digits.
    EXPECT_EQ(doc.FontColor(), QStringLiteral("$0000FFFF"));
    EXPECT_EQ(doc.Font().Color, 0x0000FFFFu);
    EXPECT_EQ(doc.Tail.ToStringList(), (QStringList{"</BODY>", "</SAMI>"}));
    // Thirteen header lines plus the body and tail lines make up the count.
    EXPECT_EQ(doc.LineCount(), 18);
    ASSERT_EQ(doc.BODY.Count(), 1);
    EXPECT_EQ(doc.BODY[0]->itLine, 14);
    // The paragraph keeps the line break that follows its <P> tag. The break before </BODY> is not
    // part of its text.
    EXPECT_EQ(doc.BODY[0]->SubNode->sText, QStringLiteral("\r\n안녕"));
    // KRCC, first in LangKind, gives 1; the dumps below give 2 for ENCC, the second.
    EXPECT_EQ(doc.BODY[0]->iHasLang, 1);
}

TEST_F(Load, UnreadableStyleValuesKeepTheirDefaults) {
    const QString head = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE>\r\n<!--\r\nP {margin-left:auto; margin-top:2pt; font-size:large; color:white;}\r\n"
        ".KRCC {Name:Korean;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    // Values such as auto and large must not throw; they leave the defaults in place.
    ASSERT_NO_THROW(doc.LoadSAMI(head + QStringLiteral("<SYNC Start=1><P Class=KRCC>\r\nx\r\n</BODY>\r\n"), loNone));
    EXPECT_TRUE(doc.Filled());
    // Only margin-top is read, and 2pt gives 3 at 4/3 with rounding. The other margins and the
    // font size of 20 stay at their defaults.
    EXPECT_EQ(doc.GetMargin(), (TMarginRect{2, 3, 2, 1}));
    EXPECT_EQ(doc.Font().Size, 20);
    EXPECT_EQ(doc.BODY.SyncCount(), 1);
}

TEST_F(Load, SyncValueBeyond32BitsNamesItsLine) {
    try {
        doc.LoadSAMI(kHead + QStringLiteral("<SYNC Start=1><P>a\r\n<SYNC Start=99999999999><P>b\r\n"), loNone);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("15번째 줄"))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QStringLiteral("99999999999")));
    }
    // A load that throws leaves Filled() false.
    EXPECT_FALSE(doc.Filled());
}

TEST_F(Load, NoHeaderGetsTheDefaultHeader) {
    // Text without a header gets the eleven-line default header and the two-line tail. The default
    // sheet's font-weight:bold and color:white show in Font() and FontColor().
    doc.LoadSAMI(QStringLiteral("<SYNC Start=0><P Class=KRCC>\r\nHi\r\n"), loNone);
    EXPECT_EQ(doc.Head.ToStringList(),
              (QStringList{"<SAMI>", "<HEAD>", "<Style TYPE=\"text/css\">", "<!--",
                           "P {margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;",
                           "   text-align:center; font-size:20pt; font-family:Arial, Sans-serif;",
                           "   font-weight:bold; color:white;}", "-->", "</Style>", "</HEAD>", "<BODY>"}));
    EXPECT_EQ(doc.Tail.ToStringList(), (QStringList{"</BODY>", "</SAMI>"}));
    ASSERT_EQ(doc.BODY.Count(), 1);
    EXPECT_EQ(doc.BODY[0]->iSync, 0);
    EXPECT_EQ(doc.BODY[0]->iHasLang, LANG_UNDECLARED);  // the default sheet declares no class
    EXPECT_TRUE(doc.Font().Bold);
    EXPECT_EQ(doc.FontColor(), QStringLiteral("$00FFFFFF"));
    // Closing lines of such a file are kept once, not after a second default set.
    doc.LoadSAMI(QStringLiteral("<SYNC Start=0><P>Hi\r\n</BODY></SAMI>\r\n"), loNone);
    EXPECT_EQ(doc.Tail.ToStringList(), (QStringList{"</BODY>", "</SAMI>"}));
}

TEST_F(Load, HeaderWithoutBody) {
    // The header has no <BODY> line, so "<BODY>" becomes the head's last line and the body stays
    // empty. The style written on one line with the HEAD tag is not parsed.
    doc.LoadSAMI(QStringLiteral("<SAMI>\r\n<HEAD><STYLE>.KR {a:b}</STYLE>\r\n<SYNC Start=1>x\r\n"), loNone);
    EXPECT_TRUE(doc.Filled());
    EXPECT_EQ(doc.Head.Count(), 4);
    EXPECT_EQ(doc.Head[3], QStringLiteral("<BODY>"));
    EXPECT_EQ(doc.BODY.Count(), 0);
    EXPECT_EQ(doc.LangKind.Count(), 0);  // the style sheet is not read
    EXPECT_EQ(doc.Tail.ToStringList(), (QStringList{"</BODY>", "</SAMI>"}));
}

// BodyTagEnd gives the index just past the ">" that closes a <BODY tag, in any case, after
// whitespace, with attributes, or behind other tags. For example, "--></STYLE></HEAD><BODY>" gives
// 24, its length. A longer tag name, a tag without ">", a tag inside a comment and an empty line
// give -1.
TEST(BodyTag, FoundWhereOtherEditorsPutIt) {
    const struct {
        const char* line;
        qsizetype end;
    } cases[] = {
        {"<BODY>", 6},   {"\t<body>", 7}, {"<BODY bgcolor=black>", 20}, {"--></STYLE></HEAD><BODY>", 24},
        {"<BODYX>", -1}, {"<BODY", -1},   {"<!-- body -->", -1},        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(BodyTagEnd(QString::fromLatin1(c.line)), c.end) << c.line;
}

TEST_F(Load, BodyTagIndentedOrBehindTheHeaderKeepsTheCaptions) {
    const QString sheet = QStringLiteral("<SAMI><HEAD><STYLE>\r\n<!--\r\n.ENCC {Name:English;}\r\n");
    for (const QString& bodyLine : {QStringLiteral("\t<BODY>\r\n"), QStringLiteral("<Body bgcolor=\"black\">\r\n"),
                                    QStringLiteral("--></STYLE></HEAD><BODY>")}) {
        // A body line that starts with "--" closes the style block itself. The other two forms
        // need the closing lines put before them.
        const QString close =
            bodyLine.startsWith(QLatin1String("--")) ? QString() : QStringLiteral("--></STYLE></HEAD>\r\n");
        doc.LoadSAMI(
            sheet + close + bodyLine +
                QStringLiteral(
                    "<SYNC Start=10><P Class=ENCC>a\r\n<SYNC Start=20><P Class=ENCC>&nbsp;\r\n</BODY></SAMI>\r\n"),
            loNone);
        EXPECT_EQ(doc.BODY.SyncCount(), 2) << bodyLine.toStdString();
        // Saved and loaded again, nothing is added to the document.
        TSAMIFile again;
        // A round trip through WriteText must give the same model, so the body line found in an
        // odd place is neither doubled nor lost.
        again.LoadSAMI(doc.WriteText(), loNone);
        EXPECT_EQ(DumpModel(again), DumpModel(doc));
    }
}

TEST_F(Load, BodyConstructs) {
    // Each top-level node is dumped by type and sync. A sync gives "0:" and its time, then each
    // paragraph as "|>class:id:text:iHasLang", with "!" when bIsnbsp is set. A top-level paragraph
    // gives "2:0|class::text", and any other node gives its cType number, "0" and its text.
    struct Case {
        const char* body;
        const char* dump;
    };
    // Dump: one line per top-level node: type:sync:class:id:text, paragraphs after ">".
    const Case cases[] = {
        {"<sync start=100><p class=krcc>\r\nx\r\n", "0:100|>krcc::\r\nx:1"},
        {"<SYNC Start=1000 End=2000><P Class=KRCC>a\r\n", "3:0|<SYNC Start=1000 End=2000>|2:0|KRCC::a"},
        {"<SYNC Start=1><P Class=KRCC>a\r\n<SYNC Start=5 End=9><P Class=ENCC>b\r\n",
         "0:1|>KRCC::a\r\n<SYNC Start=5 End=9>:1|>ENCC::b:2"},
        // Values in quotes, as other editors write them; a quote that does not close leaves the tag text.
        {"<SYNC Start=1><P Class=\"KRCC\">a\r\n", "0:1|>KRCC::a:1"},
        {"<SYNC start=\"9209\"><P class=\"ENCC\">\r\nx\r\n</P></SYNC>\r\n", "0:9209|>ENCC::\r\nx\r\n</P></SYNC>:2"},
        {"<SYNC Start='10ms'><P Class='KRCC' ID=\"Src\">a\r\n", "0:10|>KRCC:Src:a:1"},
        {"<SYNC Start=1><P>a\r\n<SYNC Start=\"2'><P Class=\"KR-CC\">b\r\n",
         "0:1|>::a\r\n<SYNC Start=\"2'>:1023|>::b:1023"},
        {"<SYNC Start=500ms><P>a\r\n<SYNC Start=-20><P>b\r\n", "0:500|>::a:1023|0:-20|>::b:1023"},
        {"<SYNC Start=1><P Class=KRCC>Hi<P Class=ENCC>Hello\r\n", "0:1|>KRCC::Hi:1|>ENCC::Hello:2"},
        {"<P Class=KRCC>top\r\n<SYNC Start=1><P Class=KRCC>a\r\n", "2:0|KRCC::top|0:1|>KRCC::a:1"},
        {"<SYNC Start=1><P Class=KRCC>a<br><b>b</b><font color=red>c</font><BIG>d<FOO>e\r\n",
         "0:1|>KRCC::a<br><b>b</b><font color=red>c</font><BIG>d<FOO>e:1"},
        {"<SYNC Start=1><P Class=KRCC>&nbsp;\r\n<SYNC Start=2><P Class=KRCC><br>\r\n<SYNC Start=3><P Class=KRCC>\r\n  "
         "\r\n",
         "0:1|>KRCC::&nbsp;:1!|0:2|>KRCC::&nbsp;:1!|0:3|>KRCC::&nbsp;:1!"},
        {"<!-- note --><SYNC Start=1><P Class=KRCC>a\r\n", "1:0|<!-- note -->|0:1|>KRCC::a:1"},
        {"<!-- note -->\r\n<SYNC Start=1><P Class=KRCC>a\r\n", "1:0|<!-- note -->|0:1|>KRCC::a:1"},
        {"<SYNC Start=1><P Class=KRCC ID=Src>a\r\n", "0:1|>KRCC:Src:a:1"},
        {"free line one\r\n\r\nfree two\r\n<SYNC Start=1>\r\n<SYNC Start=2><P>x\r\n",
         "3:0|free line one\r\n|3:0|free two|0:1|3:0||0:2|>::x:1023"},
    };
    // A SYNC with End= is kept as text, as is a Start value with mismatched quotes. "500ms",
    // "'10ms'" and "-20" read as 500, 10 and -20. Empty, "<br>" and blank paragraphs become
    // "&nbsp;" with the mark set. A comment before the first sync becomes a node of type 1.
    for (const Case& c : cases) {
        doc.LoadSAMI(kHead + QString::fromUtf8(c.body) + QStringLiteral("</BODY>\r\n</SAMI>\r\n"), loNone);
        QString dump;
        for (int i = 0; i < doc.BODY.Count(); ++i) {
            const TSAMINode* n = doc.BODY[i];
            if (i) dump += QLatin1Char('|');
            if (n->IsSync()) {
                dump += QStringLiteral("0:%1").arg(n->iSync);
                // Paragraphs form a chain. The first is the sync's SubNode, and each next one is
                // the SubNode of the one before.
                for (const TSAMINode* p = n->SubNode; p; p = p->SubNode)
                    dump += QStringLiteral("|>%1:%2:%3:%4%5")
                                .arg(p->sClass, p->sID, p->sText)
                                .arg(p->iHasLang)
                                .arg(p->bIsnbsp ? QStringLiteral("!") : QString());
            } else if (n->cType == TSMINodeType::TYPE_PARM) {
                dump += QStringLiteral("2:0|%1::%2").arg(n->sClass, n->sText);
            } else {
                dump += QStringLiteral("%1:0|%2").arg(int(n->cType)).arg(n->sText);
            }
        }
        EXPECT_EQ(dump.toStdString(), std::string(c.dump)) << c.body;
    }
}

// Set when tags that start like SYNC give not one sync, as with "1s", an End attribute or a
// missing Start. One readable sync anywhere clears it. In these cases "<SYNCHRO>" and text without
// tags leave it unset.
TEST_F(Load, SyncLikeTagsThatGiveNoSyncAreReported) {
    const struct {
        const char* body;
        bool unread;
    } cases[] = {
        {"<SYNC Start=1s><P>a\r\n<SYNC Start=2s><P>b\r\n", true},
        {"<sync start=1 end=2><P>a\r\n", true},
        {"<SYNC>\r\n", true},
        {"<SYNC Start=1s><P>a\r\n<SYNC Start=2><P>b\r\n", false},  // one sync read: the file is understood
        {"<SYNC start=\"9209\"><P class=\"ENCC\">a\r\n", false},
        {"<SYNCHRO>plain text\r\n", false},
        {"no tags at all\r\n", false},
    };
    for (const auto& c : cases) {
        doc.LoadSAMI(kHead + QString::fromUtf8(c.body) + QStringLiteral("</BODY>\r\n</SAMI>\r\n"), loNone);
        EXPECT_EQ(doc.SyncTagsUnread(), c.unread) << c.body;
    }
    // The next load starts afresh.
    doc.LoadSAMI(kHead + QStringLiteral("<SYNC Start=1><P>a\r\n"), loNone);
    EXPECT_FALSE(doc.SyncTagsUnread());
}

TEST_F(Load, RunawayParagraphIsClosed) {
    // A single line of 1005 characters inside the first sync's paragraph, followed by two more
    // text lines.
    const QString longText = QString(1005, QLatin1Char('x'));
    doc.LoadSAMI(kHead + QStringLiteral("<SYNC Start=1><P Class=KRCC>\r\n") + longText +
                     QStringLiteral("\r\nmore text\r\nand more\r\n</BODY>\r\n"),
                 loNone);
    // The piece after the long line still joins (the paragraph did not end in plain text before it).
    ASSERT_EQ(doc.BODY.Count(), 2);
    // The paragraph keeps its leading break, the long line and "more text"; "and more" is left as
    // a top-level text node.
    EXPECT_EQ(doc.BODY[0]->SubNode->sText, QStringLiteral("\r\n") + longText + QStringLiteral("\r\nmore text"));
    EXPECT_EQ(doc.BODY[1]->sText, QStringLiteral("and more"));
}

TEST_F(Load, Tails) {
    struct Case {
        const char* end;
        QStringList tail;
    };
    // Closing tags keep their case as written, and a missing one is added. Blank and space-only
    // lines after them are dropped, a comment between them stays, and an empty end gets both.
    const Case cases[] = {
        {"</BODY></SAMI>", {"</BODY>", "</SAMI>"}},
        {"</BODY>\r\n</SAMI>\r\n\r\n  \r\n", {"</BODY>", "</SAMI>"}},
        {"</body>", {"</body>", "</SAMI>"}},
        {"</SAMI>", {"</BODY>", "</SAMI>"}},
        {"</BODY>  \r\n<!-- after -->\r\n</SAMI>", {"</BODY>", "<!-- after -->", "</SAMI>"}},
        {"", {"</BODY>", "</SAMI>"}},
    };
    for (const Case& c : cases) {
        // The same header and sync come before each ending, so only the tail differs between
        // cases.
        doc.LoadSAMI(kHead + QStringLiteral("<SYNC Start=1><P Class=KRCC>a\r\n") + QString::fromLatin1(c.end), loNone);
        EXPECT_EQ(doc.Tail.ToStringList(), c.tail) << c.end;
    }
}

TEST_F(Load, MissingPRuleIsInsertedAndTheBlockRewritten) {
    // The sheet has no P rule. The three-line default rule is put right after "<!--", before the
    // class rules, and the classes are still read.
    doc.LoadSAMI(
        QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n.KRCC {Name:Korean;}\r\n-->\r\n"
                       "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n<SYNC Start=1><P Class=KRCC>a\r\n</BODY>\r\n</SAMI>\r\n"),
        loNone);
    EXPECT_EQ(doc.Style().Selector(0), QStringLiteral("P"));
    EXPECT_EQ(doc.Head.ToStringList(),
              (QStringList{"<SAMI>", "<HEAD>", "<STYLE TYPE=\"text/css\">", "<!--",
                           "P {margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;",
                           "   text-align:center; font-size:20pt; font-family:Arial, Sans-serif;",
                           "   font-weight:bold; color:white;}", ".KRCC {Name:Korean;}", "-->", "</STYLE>", "</HEAD>",
                           "<BODY>"}));
    EXPECT_EQ(doc.LangKind.ToStringList(), QStringList{"KRCC"});
    // A block ending on the closing tag's line: the closing tag starts a line of its own.
    doc.LoadSAMI(
        QStringLiteral("<SAMI><HEAD><STYLE>\r\n<!--\r\n.KRCC {Name:Korean;}\r\n--></STYLE></HEAD>\r\n<BODY>\r\n"),
        loNone);
    // "<SAMI><HEAD><STYLE>" stays one line and only the closing side is split, so "-->" comes
    // before "</STYLE></HEAD>".
    EXPECT_EQ(
        doc.Head.ToStringList(),
        (QStringList{
            "<SAMI><HEAD><STYLE>", "<!--", "P {margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;",
            "   text-align:center; font-size:20pt; font-family:Arial, Sans-serif;",
            "   font-weight:bold; color:white;}", ".KRCC {Name:Korean;}", "-->", "</STYLE></HEAD>", "<BODY>"}));
}

TEST_F(Load, StyleBlockWithoutClosingTagKeepsTheBodyLine) {
    const QString text = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE>\r\n<!--\r\n.KRCC {Name:Korean;}\r\n-->\r\n</HEAD>\r\n"
        "<BODY>\r\n<SYNC Start=1><P Class=KRCC>\r\na\r\n</BODY>\r\n</SAMI>\r\n");
    // The sheet lacks "</STYLE>", yet the P rule is inserted and "<BODY>" stays the head's last
    // line.
    doc.LoadSAMI(text, loNone);
    EXPECT_EQ(doc.Head[doc.Head.Count() - 1], QStringLiteral("<BODY>"));
    EXPECT_EQ(doc.Style().Selector(0), QStringLiteral("P"));
    // Written and loaded again, the document keeps its body and its text settles.
    const QString once = doc.WriteText();
    TSAMIFile again;
    again.LoadSAMI(once, loNone);
    EXPECT_EQ(again.BODY.SyncCount(), 1);
    // Writing the reloaded document gives the same text, so the inserted rule is not added a
    // second time.
    EXPECT_EQ(again.WriteText(), once);
}

TEST_F(Load, StyleTagLeftOpenUpToTheBodyLine) {
    // The "<STYLE" tag has no ">" before the body line: the new sheet gets a complete element of its own.
    const QString text = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=text/css\r\n.KRCC {Name:Korean;}\r\n<BODY>\r\n"
        "<SYNC Start=1><P Class=KRCC>\r\na\r\n</BODY>\r\n</SAMI>\r\n");
    doc.LoadSAMI(text, loNone);
    // The head still ends with "<BODY>". After a reload the sheet starts with the inserted P rule,
    // and writing again changes nothing.
    EXPECT_EQ(doc.Head[doc.Head.Count() - 1], QStringLiteral("<BODY>"));
    const QString once = doc.WriteText();
    TSAMIFile again;
    again.LoadSAMI(once, loNone);
    EXPECT_EQ(again.Style().Selector(0), QStringLiteral("P"));
    EXPECT_EQ(again.WriteText(), once);
}

TEST_F(Load, SubttlIndentedHeaderIsLeftTrimmed) {
    // The class SUBTTL, with indented header lines and a blank line inside a paragraph.
    const QString text = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n   <STYLE TYPE=\"text/css\">\r\n   <!--\r\n   P {color:white;}\r\n   .SUBTTL {Name:x;}\r\n"
        "   -->\r\n   </STYLE>\r\n</HEAD>\r\n<BODY>\r\n<SYNC Start=1><P Class=SUBTTL>\r\nline one\r\n\r\nline two\r\n"
        "</BODY>\r\n</SAMI>\r\n");
    doc.LoadSAMI(text, loNone);
    // Head[2] loses its indent, and the blank line between "line one" and "line two" is removed.
    EXPECT_EQ(doc.Head[2], QStringLiteral("<STYLE TYPE=\"text/css\">"));
    EXPECT_EQ(doc.BODY[0]->SubNode->sText, QStringLiteral("\r\nline one\r\nline two"));
    // Without blank lines to remove nothing changes.
    doc.LoadSAMI(QString(text).replace(QStringLiteral("one\r\n\r\n"), QStringLiteral("one\r\n")), loNone);
    // With the blank line gone from the input, the header keeps its three leading spaces.
    EXPECT_EQ(doc.Head[2], QStringLiteral("   <STYLE TYPE=\"text/css\">"));
}

TEST_F(Load, StaysLinearOnPathologicalInput) {
    // One unclosed paragraph of 5 MB, and a million "<": both load (quickly, see the benchmark).
    QString para = kHead + QStringLiteral("<SYNC Start=1><P Class=KRCC>");
    // 5 MiB of text after one <P>, with no break or closing tag; all of it becomes that
    // paragraph's text.
    para += QString(5 * 1024 * 1024, QLatin1Char('a'));
    doc.LoadSAMI(para, loNone);
    EXPECT_EQ(doc.BODY.Count(), 1);
    EXPECT_EQ(doc.BODY[0]->SubNode->sText.size(), 5 * 1024 * 1024);
    // A million "<" with loBR | loNL: none closes a tag, and the whole run is one body node of
    // 1,000,000 characters.
    doc.LoadSAMI(kHead + QString(1000000, QLatin1Char('<')), loBR | loNL);
    EXPECT_TRUE(doc.Filled());
    EXPECT_EQ(doc.BODY.Count(), 1);
    EXPECT_EQ(doc.BODY[0]->sText.size(), 1000000);
}

TEST_F(Load, SetSAMIForms) {
    // SetSAMI takes lines already split into a TStrList or a file path. A path that does not exist
    // throws EFileError.
    TStrList lines;
    lines.SetText(kHead + QStringLiteral("<SYNC Start=7><P Class=ENCC>\r\nx\r\n</BODY>\r\n</SAMI>"));
    doc.SetSAMI(lines, loNone);
    EXPECT_EQ(doc.BODY[0]->iSync, 7);
    EXPECT_THROW(doc.SetSAMI(QStringLiteral("/nonexistent/file.smi"), loNone), EFileError);
}

// Paragraph texts are strings of their own: a change to one leaves the loaded text and the other paragraphs
// alone, and nothing holds the loaded text once the document is loaded, also for paragraphs whose text
// became "&nbsp;" while loading.
TEST_F(Load, ParagraphTextsAreTheirOwn) {
    QString text = kHead;
    // Each of the 50 rounds adds two syncs, so BODY[2] and BODY[3] come from round 1 (times 10 and
    // 15). There "<b></b>" becomes "&nbsp;", and "&NBSP;" and " <i> </i> " are both marked blank.
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral(
                    "<SYNC Start=%1><P Class=KRCC>말 %1\r\n<P Class=ENCC><b></b>\r\n"
                    "<SYNC Start=%2><P Class=KRCC>&NBSP;\r\n<P Class=ENCC> <i> </i> \r\n")
                    .arg(i * 10)
                    .arg(i * 10 + 5);
    for (int parts : {1, 2}) {
        SetLoadParts(parts == 1 ? qsizetype(1) << 40 : 64, parts);
        TSAMIFile d;
        d.LoadSAMI(text, loNone);
        // isDetached() is true only when no other QString shares the text's storage. So no
        // paragraph keeps a slice of it.
        EXPECT_TRUE(text.isDetached()) << parts;
        ASSERT_EQ(d.BODY.SyncCount(), 100);
        EXPECT_EQ(d.BODY[2]->SubNode->sText, QStringLiteral("말 10"));
        EXPECT_EQ(d.BODY[2]->SubNode->SubNode->sText, QStringLiteral("&nbsp;"));
        EXPECT_TRUE(d.BODY[3]->SubNode->bIsnbsp && d.BODY[3]->SubNode->SubNode->bIsnbsp);
        // Appending to one paragraph must change neither the loaded text nor round 2's paragraph.
        d.BODY[2]->SubNode->sText += QStringLiteral("!");
        EXPECT_TRUE(text.contains(QStringLiteral("말 10\r\n")));
        EXPECT_EQ(d.BODY[4]->SubNode->sText, QStringLiteral("말 20"));
    }
    SetLoadParts(qsizetype(1) << 19, 0);
}

// Large bodies are read in parts on several threads. With tiny parts, every document must come out as
// one reading makes it: nodes, their lines, marks, header, tail, line count, and the same errors.
class LoadInParts : public ::testing::Test {
protected:
    void SetUp() override { InstallTestColors(); }
    void TearDown() override { SetLoadParts(qsizetype(1) << 19, 0); }

    // Gives "LineCount/SyncCount". Then each top-level node adds " itLine:bIsnbsp:iHasLang",
    // followed by ",itLine" for each of its paragraphs.
    static QString Lines(const TSAMIFile& doc) {
        QString out = QString::number(doc.LineCount()) + QLatin1Char('/') + QString::number(doc.BODY.SyncCount());
        for (int i = 0; i < doc.BODY.Count(); ++i) {
            const TSAMINode* n = doc.BODY[i];
            out += QStringLiteral(" %1:%2:%3").arg(n->itLine).arg(n->bIsnbsp).arg(n->iHasLang);
            for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) out += QStringLiteral(",%1").arg(p->itLine);
        }
        return out;
    }
    // The model, or the error, of one load.
    static QString Outcome(const QString& text, TSMILoadOptions options) {
        TSAMIFile doc;
        try {
            doc.LoadSAMI(text, options);
        } catch (const EConvertError& e) {
            return QStringLiteral("error: ") + e.Message;
        }
        return DumpModel(doc) + QLatin1Char('\n') + Lines(doc);
    }
    // For both option sets, the reading with 2^19 and 0 is the reference. Readings with part size
    // 8 in 2 and then 4 parts must match it exactly.
    static void ExpectSameInParts(const QString& text, const std::string& what) {
        for (TSMILoadOptions options : {TSMILoadOptions(loNone), TSMILoadOptions(loBR | loNL)}) {
            SetLoadParts(qsizetype(1) << 19, 0);
            const QString whole = Outcome(text, options);
            for (int parts : {2, 4}) {
                SetLoadParts(8, parts);
                EXPECT_EQ(Outcome(text, options), whole) << what << " in " << parts << " parts";
            }
        }
    }
};

TEST_F(LoadInParts, SameDocumentAsOneReading) {
    QString big = kHead;
    // 200 syncs of four lines each, with Korean text, "<br>" and a blank ENCC paragraph, so the
    // tiny parts cut through tags, lines and paragraphs.
    for (int i = 0; i < 200; ++i)
        big += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n줄 %1<br>\r\n둘째\r\n<P Class=ENCC>&nbsp;\r\n")
                   .arg(i * 100);
    big += QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"usual document", big},
        {"no closing tags", kHead + QStringLiteral("<SYNC Start=1><P>a\r\n<SYNC Start=2><P>b\r\n<SYNC Start=3><P>c")},
        {"body closed early, syncs after it belong to the tail",
         kHead +
             QStringLiteral("<SYNC Start=1><P>a\r\n</BODY>\r\n<SYNC Start=2><P>b\r\n<SYNC Start=3><P>c\r\n</SAMI>")},
        {"sync beyond 32 bits in a later part",
         kHead + QStringLiteral("<SYNC Start=1><P>a\r\n<SYNC Start=2><P>b\r\n<SYNC Start=99999999999><P>c\r\n"
                                "<SYNC Start=4><P>d\r\n<SYNC Start=-99999999999><P>e\r\n")},
        {"body closed before a bad sync",
         kHead + QStringLiteral("<SYNC Start=1><P>a\r\n</SAMI>\r\n<SYNC Start=99999999999><P>c\r\n")},
        {"comments, raw text, bare line feeds, tags over lines",
         kHead + QStringLiteral("<!-- c -->\r\nraw\r\n<SYNC Start=1><P Class=KRCC ID=x>a\nb<br>\r\n<SYNC\r\nStart=2>"
                                "<P\r\nClass=ENCC>b\r\n<!-- d -->\r\n<SYNC Start=3><P>&NBSP;\r\n  tail text\r\n"
                                "<SYNC Start=4 <SYNC Start=5><P><b></b>\r\n<SYNC Start=6ms><P>z")},
        {"quoted values",
         kHead +
             QStringLiteral("<SYNC Start=\"1\"><P Class=\"KRCC\">a\r\n<SYNC start='2'><P class='ENCC' ID=\"x\">b\r\n"
                            "<SYNC Start=\"3'><P>c\r\n<SYNC Start=\"4ms\"><P>d\r\n")},
    };
    for (const auto& c : cases) ExpectSameInParts(c.text, c.what);
    // A literal has no shared storage to slice: its paragraphs are copies, read the same way.
    ExpectSameInParts(QStringLiteral("<SAMI>\r\n<BODY>\r\n<SYNC Start=1><P>a<br>b\r\n<SYNC Start=2><P>&nbsp;\r\n"
                                     "<SYNC Start=3><P>c\r\n<SYNC Start=4><P>d\r\n</BODY>\r\n</SAMI>\r\n"),
                      "literal text");
    const QStringList corpus =
        QDir(QStringLiteral(CALVETTA_CORPUS "/sami")).entryList({QStringLiteral("*.smi")}, QDir::Files);
    // The test corpus's sami folder must hold exactly six .smi files, and each is compared the
    // same way.
    ASSERT_EQ(corpus.size(), 6) << "corpus fixtures missing";
    for (const QString& f : corpus)
        ExpectSameInParts(ReadTextFile(QStringLiteral(CALVETTA_CORPUS "/sami/") + f), f.toStdString());
}

}  // namespace
