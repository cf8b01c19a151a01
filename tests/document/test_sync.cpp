// Sync operations: shifting and re-timing, clearing-sync removal, line tidying and the playback caption.
#include <gtest/gtest.h>

#include "DocTestUtil.h"

namespace {

// Header shared by every fixture document: a style block declaring the KRCC and ENCC classes, then
// the opening BODY tag. Load appends each test's body and the closing BODY and SAMI tags after it.
const QString kHead = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {color:white;}\r\n.KRCC {Name:Korean;}\r\n"
    ".ENCC {Name:English;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");

// Lists the start of each sync node in BODY order, joined by commas, and skips any other node.
// Syncs at 1000 and 4800 give "1000,4800", and a document with no syncs gives an empty string.
QString Syncs(const TSAMIFile& doc) {
    QStringList out;
    for (int i = 0; i < doc.BODY.Count(); ++i)
        if (doc.BODY[i]->IsSync()) out << QString::number(doc.BODY[i]->iSync);
    return out.join(QLatin1Char(','));
}

// The loops below reload doc once per case and expect only the new body afterwards, so they rely
// on LoadSAMI replacing whatever the previous Load left.
class Sync : public ::testing::Test {
protected:
    // InstallTestColors runs before each test of this fixture; the SyncWalk test has no fixture
    // and calls it itself.
    void SetUp() override { InstallTestColors(); }
    TSAMIFile doc;
    void Load(const char* body, TSMILoadOptions o = loNone) {
        doc.LoadSAMI(kHead + QString::fromUtf8(body) + QStringLiteral("</BODY>\r\n</SAMI>\r\n"), o);
    }
};

TEST_F(Sync, Shift) {
    const char* body =
        "<SYNC Start=1000><P>a\r\n<SYNC Start=5000><P>b\r\n<SYNC Start=8000><P>c\r\n<SYNC Start=9000><P>d\r\n";
    struct Case {
        int64_t start, end;
        int32_t adjust;
        const char* result;
    };
    // With start 5000 and no end, 5000, 8000 and 9000 each lose 200 and 1000 stays. With end 8000
    // the sync at 8000 still moves, so the end is inclusive. A start of 0 moves all four, and 1000
    // - 2000 leaves a negative -1000 that is kept.
    const Case cases[] = {
        {5000, 0, -200, "1000,4800,7800,8800"},
        {5000, 8000, -200, "1000,4800,7800,9000"},
        {5000, 4000, 100, "1000,5100,8100,9100"},  // end before start: open end
        {0, 0, -2000, "-1000,3000,6000,7000"},
    };
    // Each case reloads the body, so the shifts do not add up from one case to the next.
    for (const Case& c : cases) {
        Load(body);
        EXPECT_TRUE(doc.SyncAdjust(c.start, c.end, c.adjust));
        EXPECT_EQ(Syncs(doc), QString::fromLatin1(c.result));
    }
    // A document without syncs has nothing to move, and SyncAdjust reports false.
    TSAMIFile empty;
    EXPECT_FALSE(empty.SyncAdjust(0, 0, 5));
}

TEST_F(Sync, StretchAndFrameRate) {
    Load("<SYNC Start=500><P>a\r\n<SYNC Start=1500><P>b\r\n<SYNC Start=2500><P>c\r\n");
    // The expected values fit a linear map through two points, 1000 kept at 1000 and 2000 moved to
    // 3000. So 1500 becomes 1000 + 500 * 2000 / 1000 = 2000. 500 and 2500 lie outside that range
    // and, with the last argument false, stay.
    EXPECT_TRUE(doc.SyncAdjust(1000, 1000, 2000, 3000, false));
    EXPECT_EQ(Syncs(doc), QStringLiteral("500,2000,2500"));
    Load("<SYNC Start=1000><P>a\r\n<SYNC Start=1001><P>b\r\n");
    // With the flag true the sync outside the range moves too. The range counts as 1 ms long, so
    // 1000 goes to 0 and 1001 to 10.
    EXPECT_TRUE(doc.SyncAdjust(1000, 0, 1000, 10, true));  // zero-length range: length 1
    EXPECT_EQ(Syncs(doc), QStringLiteral("0,10"));
    Load("<SYNC Start=10000><P>a\r\n<SYNC Start=100><P>b\r\n");
    // Syncs from 1000 on, with no end, are scaled by 25 / 23.976, so 10000 becomes about 10427.09,
    // expected as 10427. 100 lies before the start and stays, which also shows the syncs need not
    // be in order.
    EXPECT_TRUE(doc.SyncAdjust(1000, 0, 25.0, 23.976));
    EXPECT_EQ(Syncs(doc), QStringLiteral("10427,100"));
    // A zero, negative or NaN rate on either side is refused, and the check after the loop shows
    // the refused calls left every sync as it was.
    for (double bad : {0.0, -25.0, std::nan("")}) {
        EXPECT_FALSE(doc.SyncAdjust(0, 0, 25.0, bad));
        EXPECT_FALSE(doc.SyncAdjust(0, 0, bad, 25.0));
    }
    EXPECT_EQ(Syncs(doc), QStringLiteral("10427,100"));
}

// DelClear(100) removes a clearing sync, whose paragraph is only &nbsp;, when the next sync starts
// at most 100 ms after it. It returns how many it removed.
TEST_F(Sync, DelClear) {
    struct Case {
        int next;
        int removed;
        const char* result;
    };
    // Against the clearing sync at 2000: 2080 and 2100 are within 100 ms, so it goes. 2150 is 150
    // ms away, so it stays. 1900 comes before it, a negative gap, and it goes as well.
    const Case cases[] = {
        {2080, 1, "1000,2080"}, {2150, 0, "1000,2000,2150"}, {2100, 1, "1000,2100"}, {1900, 1, "1000,1900"}};
    for (const Case& c : cases) {
        Load(QStringLiteral("<SYNC Start=1000><P Class=KRCC>a\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
                            "<SYNC Start=%1><P Class=KRCC>b\r\n")
                 .arg(c.next)
                 .toUtf8()
                 .constData());
        EXPECT_EQ(doc.DelClear(100), c.removed) << c.next;
        EXPECT_EQ(Syncs(doc), QString::fromLatin1(c.result));
    }
    // A clearing sync that also carries another language's text loses only the clearing paragraph.
    Load(
        "<SYNC Start=1000><P Class=KRCC>a\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>text\r\n"
        "<SYNC Start=2050><P Class=KRCC>b\r\n");
    // Only the KRCC clearing paragraph is removed and counted. The sync at 2000 stays for its ENCC
    // text, which becomes its one paragraph, as the two checks after this show.
    EXPECT_EQ(doc.DelClear(100), 1);
    EXPECT_EQ(Syncs(doc), QStringLiteral("1000,2000,2050"));
    EXPECT_EQ(doc.BODY[1]->SubNode->sClass, QStringLiteral("ENCC"));
    EXPECT_EQ(doc.BODY[1]->SubNode->SubNode, nullptr);
}

TEST_F(Sync, DeleteDupClear) {
    Load(
        "<SYNC Start=1000><P Class=KRCC>a\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
        "<SYNC Start=2500><P Class=ENCC>other language\r\n<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n"
        "<SYNC Start=4000><P Class=KRCC>&nbsp;\r\n<SYNC Start=5000><P Class=KRCC>c\r\n<SYNC Start=6000><P "
        "Class=KRCC>&nbsp;\r\n");
    // 3000 and 4000 each follow a KRCC clearing with no KRCC text between, and the ENCC line at
    // 2500 does not count as such text, so both go. 6000 follows the text at 5000 and stays.
    EXPECT_EQ(doc.DeleteDupClear(), 2);
    EXPECT_EQ(Syncs(doc), QStringLiteral("1000,2000,2500,5000,6000"));
}

TEST_F(Sync, CheckBR) {
    struct Case {
        const char* text;
        const char* result;
    };
    // CheckBR marks each line followed by more visible text with a <br>, merges runs of marks into
    // one lowercase <br>, drops blank lines and drops a mark at the very end. A line holding only
    // an opening tag gets no mark, while text ending in a closing tag does.
    const Case cases[] = {
        {"\r\nHello\r\nWorld", "\r\nHello<br>\r\nWorld"},
        {"Hello<br><br>World", "Hello<br>World"},
        {"Hello<BR><br><br><br>World", "Hello<br>World"},
        {"\r\nHello\r\nWorld<br>", "\r\nHello<br>\r\nWorld"},
        {"\r\n<font color=red>\r\nWorld", "\r\n<font color=red>\r\nWorld"},
        {"\r\nA</font>\r\nB", "\r\nA</font><br>\r\nB"},
        {"\r\nA\r\n\r\n  \r\nB", "\r\nA<br>\r\nB"},
        {"\r\nA\r\n</font>", "\r\nA\r\n</font>"},  // nothing visible after the break
        // A break that needs its mark behind one that has it already.
        {"\r\nA<br>\r\nB\r\nC<br>", "\r\nA<br>\r\nB<br>\r\nC"},
        {"\r\nA<br>\r\nB<br>", "\r\nA<br>\r\nB"},
    };
    for (const Case& c : cases) {
        // The text under test sits in the first of two syncs so that CheckBR works on it; the
        // second sync only supplies the last paragraph.
        Load(QStringLiteral("<SYNC Start=1><P Class=KRCC>%1\r\n<SYNC Start=2><P Class=KRCC>last\r\n")
                 .arg(QString::fromLatin1(c.text))
                 .toUtf8()
                 .constData());
        doc.CheckBR();
        EXPECT_EQ(doc.BODY[0]->SubNode->sText.toStdString(), std::string(c.result)) << c.text;
    }
    // The last paragraph of the last sync and clearing paragraphs are left alone.
    Load("<SYNC Start=1><P Class=KRCC>&nbsp;\r\n<SYNC Start=2><P Class=KRCC>\r\nA\r\nB<br><br>\r\n");
    doc.CheckBR();
    EXPECT_EQ(doc.BODY[1]->SubNode->sText, QStringLiteral("\r\nA\r\nB<br><br>"));
}

TEST_F(Sync, InsertNL) {
    // InsertNL starts the text on a line of its own and breaks the line after each mark, drops the
    // blank that followed the mark and keeps the mark's case. The clearing paragraph only loses
    // its leading blanks.
    Load("<SYNC Start=1><P Class=KRCC>Hello<br>World<BR> again\r\n<SYNC Start=2><P Class=KRCC>  &nbsp;\r\n");
    doc.InsertNL();
    EXPECT_EQ(doc.BODY[0]->SubNode->sText, QStringLiteral("\r\nHello<br>\r\nWorld<BR>\r\nagain"));
    EXPECT_EQ(doc.BODY[1]->SubNode->sText, QStringLiteral("&nbsp;"));
    // As a load option.
    Load("<SYNC Start=1><P Class=KRCC>Hello<br>World\r\n", loNL);
    EXPECT_EQ(doc.BODY[0]->SubNode->sText, QStringLiteral("\r\nHello<br>\r\nWorld"));
}

// A caption's text starts on a line of its own: blanks in front of its first character go, unless that
// character is other white space; a text with an unpaired surrogate is left as it is.
TEST_F(Sync, InsertNLStartsTheTextOnItsOwnLine) {
    // The emoji is one surrogate pair taken as a visible first character, so the blank before it
    // goes. A lone surrogate keeps the whole text as it was, even though a text starting with A
    // would otherwise get a line break in front.
    const struct {
        QString text, result;
    } cases[] = {
        {QStringLiteral("  Hello"), QStringLiteral("\r\nHello")},
        {QStringLiteral("\tA<b>x</b>\r\nB"), QStringLiteral("\r\nA<b>x</b>\r\nB")},
        {QStringLiteral("\r\nA"), QStringLiteral("\r\nA")},
        {QStringLiteral(" \x0B" "A"), QStringLiteral(" \x0B" "A")},
        {QStringLiteral(" \U0001F600 웃음"), QStringLiteral("\r\n\U0001F600 웃음")},
        {QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B")},
    };
    for (const auto& c : cases) {
        Load("<SYNC Start=1><P Class=KRCC>x\r\n");
        // The text is set after loading, so the loader's handling never touches it and InsertNL
        // sees exactly the case's text.
        doc.BODY[0]->SubNode->sText = c.text;
        doc.InsertNL();
        EXPECT_EQ(doc.BODY[0]->SubNode->sText, c.result) << c.text.toStdString();
    }
}

TEST_F(Sync, DeleteNL) {
    Load("<SYNC Start=1><P Class=KRCC>\r\nA\r\n\r\nB\r\n\r\n   \r\n<SYNC Start=2><P Class=KRCC>x\r\n");
    // BODY holds the syncs at its top level with their paragraphs below them. This blank raw-text
    // node after them is removed as well, so the count falls back to the two syncs.
    doc.BODY.Add(new TSAMINode(TSMINodeType::TYPE_RAWTEXT, 0, QStringLiteral("  ")));
    EXPECT_EQ(doc.DeleteNL(), 4);  // two blank lines, the trailing break, the blank raw node
    EXPECT_EQ(doc.BODY[0]->SubNode->sText, QStringLiteral("\r\nA\r\nB"));
    EXPECT_EQ(doc.BODY.Count(), 2);
}

TEST_F(Sync, FindSyncStripText) {
    // FindSyncStripText(time, language, text, real) sets text and real only when the shown caption
    // changes, and returns whether it did. CaptionNum stays on the last caption with text, while
    // SyncNum follows the sync in use.
    Load("<SYNC Start=1000><P Class=KRCC>\r\nHello\r\n<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n");
    int32_t real = 0;
    QString text = QStringLiteral("unchanged");
    struct Step {
        int32_t t;
        bool changed;
        const char* text;
        int32_t real;
        int caption, sync;
    };
    // At 500, before any sync, the call returns false and leaves text and real as they were. 1500
    // shows Hello from 1000 without its leading line break, and 2000 changes nothing. 3500 reaches
    // the clearing sync and empties the text. Going back to 500 after that clears the text and
    // sets real to 500 itself. A time equal to a sync's start already falls in that sync.
    const Step steps[] = {
        {500, false, "unchanged", 0, 0, 0}, {1500, true, "Hello", 1000, 1, 1}, {2000, false, "Hello", 1000, 1, 1},
        {3500, true, "", 3000, 1, 2},       {500, true, "", 500, 0, 0},        {1000, true, "Hello", 1000, 1, 1},
        {3000, true, "", 3000, 1, 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(doc.FindSyncStripText(s.t, 0, text, real), s.changed) << s.t;
        EXPECT_EQ(text, QString::fromLatin1(s.text)) << s.t;
        EXPECT_EQ(real, s.real) << s.t;
        EXPECT_EQ(doc.CaptionNum().CaptionNum, s.caption) << s.t;
        EXPECT_EQ(doc.CaptionNum().SyncNum, s.sync) << s.t;
    }
}

TEST_F(Sync, FindSyncStripTextFollowsChangesAndLanguages) {
    Load(
        "<SYNC Start=1000><P Class=KRCC>\r\n하나\r\n<P Class=ENCC>\r\none\r\n<SYNC Start=2000><P Class=ENCC>\r\ntwo\r\n"
        "<SYNC Start=3000><P Class=KRCC>\r\n셋\r\n");
    int32_t real = 0;
    QString text;
    // Sync 2000 has only an ENCC paragraph, so language 0 (KRCC here) at 2500 still shows 하나 from
    // sync 1. Asking again at the same time in another language returns true because the text
    // changes.
    EXPECT_TRUE(doc.FindSyncStripText(2500, 1, text, real));
    EXPECT_EQ(text, QStringLiteral("two"));
    EXPECT_EQ(doc.CaptionNum().SyncNum, 2);
    EXPECT_TRUE(doc.FindSyncStripText(2500, 0, text, real));
    EXPECT_EQ(text, QStringLiteral("하나"));
    EXPECT_EQ(doc.CaptionNum().CaptionNum, 1);
    EXPECT_EQ(doc.CaptionNum().SyncNum, 1);
    // Values changed in place: the lookup must not resume from a stale position.
    doc.SyncAdjust(0, 0, 10000);
    doc.BODY.Add(TSAMINode::NewSync(99, 0));
    EXPECT_TRUE(doc.FindSyncStripText(12500, 0, text, real));
    EXPECT_EQ(real, 11000);
    EXPECT_TRUE(doc.FindSyncStripText(13500, 0, text, real));
    EXPECT_EQ(text, QStringLiteral("셋"));
    EXPECT_EQ(doc.CaptionNum().CaptionNum, 2);
    EXPECT_EQ(doc.CaptionNum().SyncNum, 3);
}

TEST_F(Sync, LongCaptionShowsTheWarning) {
    // Two line breaks and 201 characters make more than 200 visible in all, so the expected text
    // gets the red warning line before it and " .." after it.
    Load(QStringLiteral("<SYNC Start=1><P Class=KRCC>\r\n<b></b>\r\n%1\r\n")
             .arg(QString(201, QLatin1Char('x')))
             .toUtf8()
             .constData());
    int32_t real = 0;
    QString text;
    EXPECT_TRUE(doc.FindSyncStripText(5, 0, text, real));
    EXPECT_EQ(text, QStringLiteral("<c:$000000FF>[자막 문자수가 너무 많습니다]\r\n<c:$00FFFFFF>") +
                        QString(201, QLatin1Char('x')) + QStringLiteral(" .."));
    // Line breaks count as visible characters: 200 on the tag's line is the most shown in full.
    Load(QStringLiteral("<SYNC Start=1><P Class=KRCC>%1\r\n").arg(QString(200, QLatin1Char('x'))).toUtf8().constData());
    real = 0;
    EXPECT_TRUE(doc.FindSyncStripText(5, 0, text, real));
    EXPECT_EQ(text, QString(200, QLatin1Char('x')));
}

// CaptionViewText turns a font color into a <c:$...> tag with the byte order reversed, so #FF0000
// gives $000000FF. It uppercases b, i, u and s tags and drops P tags. Source line breaks become
// blanks and <br> a line break. Entities are decoded, &amp;lt; down to <, and a cut-off tag stays
// as text.
TEST_F(Sync, CaptionViewText) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"\r\n<font color=\"#FF0000\">Hi</font><br>there", "<c:$000000FF>Hi</c>\r\nthere"},
        {"A\r\nB", "A B"},
        {"<b>x</b>", "<B>x</B>"},
        {"&amp;lt;", "<"},
        {"<i>a</I><u>b</u><s>c</S>", "<I>a</I><U>b</U><S>c</S>"},
        {"<P Class=KR>a<p>b", "ab"},
        {"a <span>b</span>", "a <span>b</span>"},
        {"a&nbsp;&NBSP;b", "a  b"},
        {"a  \r\n  b", "a  b"},  // one pass over double spaces
        {"a<br>\r\nb", "a\r\nb"},
        {"x &quot;q&quot; &copy; &reg; &gt;", "x \"q\" ⓒ ® >"},
        {"<font size=3>x", "x"},
        {"<font color=red size=3>x", "<c:$000000FF>x"},
        {"cut <fo", "cut <fo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.CaptionViewText(QString::fromUtf8(c.in)).toStdString(), std::string(c.out)) << c.in;
}

}  // namespace

namespace {

// Builds one pseudo-random document and checks that a document answering lookups one after another
// gives, at every step, the same return, text, real time and numbers as a freshly loaded one.
TEST(SyncWalk, ResumingGivesTheSameResultsAsAFullWalk) {
    InstallTestColors();
    // Unsorted values, two languages, clearing syncs, syncs of one language only.
    QString text = kHead;
    // A fixed seed makes every run build the same text and the same positions.
    uint32_t seed = 12345;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int t = 0;
    for (int i = 0; i < 300; ++i) {
        // Time mostly rises by up to 899 ms, but about one sync in ten steps back 1500 ms, so the
        // syncs are not sorted. Kind 1 leaves out KRCC, kind 2 leaves out ENCC, and about a third
        // of the paragraphs are clearing ones.
        t += int(rnd(900)) - (rnd(10) == 0 ? 1500 : 0);
        text += QStringLiteral("<SYNC Start=%1>").arg(t);
        const uint32_t kind = rnd(5);
        if (kind != 1)
            text += rnd(3) == 0 ? QStringLiteral("<P Class=KRCC>&nbsp;\r\n")
                                : QStringLiteral("<P Class=KRCC>\r\n가%1\r\n").arg(i);
        if (kind != 2)
            text += rnd(3) == 0 ? QStringLiteral("<P Class=ENCC>&nbsp;\r\n")
                                : QStringLiteral("<P Class=ENCC>\r\ne%1\r\n").arg(i);
    }
    TSAMIFile resuming;
    resuming.LoadSAMI(text, loNone);
    int32_t realA = 0;
    QString textA;
    int pos = -1000;
    for (int step = 0; step < 600; ++step) {
        // Positions mostly move ahead by up to 399 ms, with about one step in twenty jumping back
        // as far as 49999 ms.
        pos += rnd(20) == 0 ? -int(rnd(50000)) : int(rnd(400));
        const int lang = step % 97 == 0 ? 1 : 0;  // an occasional switch of language
        TSAMIFile fresh;
        fresh.LoadSAMI(text, loNone);
        // The fresh document starts from the text and real the resuming one holds, since a call
        // that changes nothing leaves them as they were.
        int32_t realB = realA;
        QString textB = textA;
        const bool a = resuming.FindSyncStripText(pos, lang, textA, realA);
        const bool b = fresh.FindSyncStripText(pos, lang, textB, realB);
        ASSERT_EQ(a, b) << "step " << step << " pos " << pos;
        ASSERT_EQ(textA, textB) << step;
        ASSERT_EQ(realA, realB) << step;
        ASSERT_EQ(resuming.CaptionNum().CaptionNum, fresh.CaptionNum().CaptionNum) << step;
        ASSERT_EQ(resuming.CaptionNum().SyncNum, fresh.CaptionNum().SyncNum) << step;
    }
}

}  // namespace

namespace {

// A document built aside and swapped in: each side holds the other's whole content afterwards, and the caption
// lookup of the document that was already playing starts over instead of resuming in the old body.
TEST_F(Sync, SwapExchangesTheWholeDocument) {
    Load(
        "<SYNC Start=1000><P Class=KRCC>\r\n하나\r\n<SYNC Start=2000><P Class=KRCC>\r\n둘\r\n"
        "<SYNC Start=3000><P Class=KRCC>\r\n셋\r\n<SYNC Start=4000><P Class=KRCC>\r\n넷\r\n");
    int32_t real = 0;
    QString text;
    ASSERT_TRUE(doc.FindSyncStripText(4500, 0, text, real));
    ASSERT_EQ(text, QStringLiteral("넷"));
    // Both texts are captured before the swap, so the check afterwards can show each side holding
    // the other's content.
    const QString oldText = doc.WriteText();

    TSAMIFile built;
    QString body;
    for (const auto& [ms, t] : {std::pair{500, "one"}, {4600, "two"}, {9000, "three"}, {9500, "four"}, {9900, "five"}})
        body += QStringLiteral("<SYNC Start=%1><P Class=ENCC>\r\n%2\r\n").arg(ms).arg(QLatin1String(t));
    built.LoadSAMI(QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
                                  "P {font-size:30pt; font-family:굴림;}\r\n.ENCC {Name:English;}\r\n-->\r\n"
                                  "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n") +
                       body + QStringLiteral("</BODY>\r\n</SAMI>\r\n"),
                   loNone);
    const QString newText = built.WriteText();
    // After Swap the headers, bodies and sync counts are exchanged, yet each BODY still names its
    // own document as owner.
    doc.Swap(built);

    EXPECT_EQ(doc.WriteText(), newText);
    EXPECT_EQ(built.WriteText(), oldText);
    EXPECT_EQ(doc.BODY.SyncCount(), 5);
    EXPECT_EQ(built.BODY.SyncCount(), 4);
    EXPECT_EQ(doc.LangKind.ToStringList(), QStringList{QStringLiteral("ENCC")});
    EXPECT_EQ(doc.Font().Size, 30);
    EXPECT_EQ(doc.BODY.Owner(), &doc);
    EXPECT_EQ(built.BODY.Owner(), &built);
    // A later position whose caption lies before the place the old walk stopped at.
    ASSERT_TRUE(doc.FindSyncStripText(4700, 0, text, real));
    // In the swapped-in body 4600 is the second sync, while the old walk had stopped at the
    // fourth, which here is 9500.
    EXPECT_EQ(text, QStringLiteral("two"));
    EXPECT_EQ(real, 4600);
}

}  // namespace
