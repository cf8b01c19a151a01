// The body model: node tags, language masks, sync navigation and the four-column grid mapping.
#include <gtest/gtest.h>

#include "document/Errors.h"
#include "document/SAMIFile.h"
#include "document/StrGrid.h"

#if defined(__SANITIZE_ADDRESS__)
// Set to 1 under AddressSanitizer so the poisoning test can call the sanitizer interface;
// otherwise 0, and that test skips.
#define CALVETTA_TEST_ASAN 1
#include <sanitizer/asan_interface.h>
#else
#define CALVETTA_TEST_ASAN 0
#endif

namespace {

// Builds a paragraph with an empty ID and sets its text, language mask and nbsp flag directly, so
// tests control these fields without parsing.
TSAMINode* Para(const char* cls, const char* text, int32_t lang = 0, bool nbsp = false, int line = 0) {
    TSAMINode* p = TSAMINode::NewParagraph(QString::fromLatin1(cls), line, QString());
    p->sText = QString::fromUtf8(text);
    p->iHasLang = lang;
    p->bIsnbsp = nbsp;
    return p;
}

// Appends each paragraph to a new sync and ORs the paragraphs' language masks and nbsp flags into
// the sync, so the sync sums up what its paragraphs hold.
TSAMINode* Sync(int32_t ms, std::initializer_list<TSAMINode*> paras) {
    TSAMINode* s = TSAMINode::NewSync(ms, 0);
    for (TSAMINode* p : paras) {
        s->AddSubNode(p);
        s->iHasLang |= p->iHasLang;
        s->bIsnbsp = s->bIsnbsp || p->bIsnbsp;
    }
    return s;
}

// A class with an ID gives both attributes. An ID without a class gives a bare <P>, so the ID
// alone is never written. A sync tag keeps a negative start as it is.
TEST(SAMINode, TagText) {
    struct Case {
        const char* cls;
        const char* id;
        const char* tag;
    };
    const Case cases[] = {
        {"KRCC", "Source", "<P Class=KRCC ID=Source>"},
        {"", "Source", "<P>"},
        {"", "", "<P>"},
        {"ENCC", "", "<P Class=ENCC>"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TSAMINode> p(TSAMINode::NewParagraph(QString::fromLatin1(c.cls), 1, QString::fromLatin1(c.id)));
        EXPECT_EQ(p->GetTagText(), QString::fromLatin1(c.tag));
    }
    std::unique_ptr<TSAMINode> s(TSAMINode::NewSync(-20, 1));
    EXPECT_EQ(s->GetTagText(), QStringLiteral("<SYNC Start=-20>"));
    TSAMINode raw(TSMINodeType::TYPE_COMMENT, 3, QStringLiteral("<!-- x -->"));
    // A comment node has no tag text of its own; its text is kept whole in the node.
    EXPECT_EQ(raw.GetTagText(), QString());
    TSAMINode plain(TSMINodeType::TYPE_SYNC, 3);  // the two-argument form is always raw text
    EXPECT_EQ(plain.cType, TSMINodeType::TYPE_RAWTEXT);
    // A node made by the two-argument form is the end of its own chain until something is appended
    // to it.
    EXPECT_EQ(plain.EndNode, &plain);
}

// With no class declared, every index, even negative or past the end, gives LANG_ALL. After KRCC
// and ENCC are declared, index i gives 1 << i (KRCC 1, ENCC 2). Class lookup ignores case and
// surrounding spaces; an unknown class gives LANG_UNDECLARED and a blank one gives LANG_ALL.
TEST(SAMIFile, LanguageMasks) {
    TSAMIFile doc;
    for (int i : {0, 1, 5, -1}) EXPECT_EQ(doc.GetLangKind(i), LANG_ALL) << i;
    doc.LangKind.Add(QStringLiteral("KRCC"));
    doc.LangKind.Add(QStringLiteral("ENCC"));
    struct Case {
        const char* cls;
        int32_t mask;
    };
    const Case cases[] = {{"krcc", 1},    {"ENCC", 2},     {" encc ", 2}, {"JPCC", LANG_UNDECLARED},
                          {"", LANG_ALL}, {"  ", LANG_ALL}};
    for (const Case& c : cases) EXPECT_EQ(doc.GetClassLangKind(QString::fromLatin1(c.cls)), c.mask) << c.cls;
    EXPECT_EQ(doc.GetLangKind(0), 1);
    EXPECT_EQ(doc.GetLangKind(1), 2);
    EXPECT_EQ(doc.GetLangKind(2), LANG_UNDECLARED);
    EXPECT_EQ(doc.GetLangKind(-1), LANG_UNDECLARED);
    // An undeclared paragraph is not selected by a declared language.
    EXPECT_EQ(doc.GetClassLangKind(QStringLiteral("JPCC")) & doc.GetLangKind(0), 0);
    // Far more classes than the mask has bits: no shift beyond the sign bit.
    for (int i = 2; i < 40; ++i) doc.LangKind.Add(QStringLiteral("C%1").arg(i));
    // Index 30 still gets its own bit, 1 << 30. Index 35 and class C39, with no bit left for them,
    // fall back to LANG_UNDECLARED.
    EXPECT_EQ(doc.GetLangKind(30), 1 << 30);
    EXPECT_EQ(doc.GetLangKind(35), LANG_UNDECLARED);
    EXPECT_EQ(doc.GetClassLangKind(QStringLiteral("c39")), LANG_UNDECLARED);
}

TEST(SAMINode, SubNodes) {
    TSAMINode* a = Para("KRCC", "a", 1, false, 5);
    TSAMINode* b = Para("KRCC", "b", 1, true, 5);  // same line as a
    TSAMINode* c = Para("ENCC", "c", 2, false, 6);
    std::unique_ptr<TSAMINode> s(Sync(1000, {a, b, c}));
    TSAMINode* found = nullptr;
    // GetSubNode finds the paragraph whose mask matches 2, here c, the ENCC one.
    EXPECT_TRUE(s->GetSubNode(2, found, false));
    EXPECT_EQ(found, c);
    EXPECT_TRUE(s->HaveSubNode(1, true));
    EXPECT_FALSE(s->HaveSubNode(4, false));
    // Deleting from the middle relinks a straight to c. Deleting the tail c then moves EndNode
    // back to a, so the next AddSubNode appends after a.
    EXPECT_TRUE(s->DeleteSubNode(b));
    EXPECT_EQ(s->SubNode, a);
    EXPECT_EQ(a->SubNode, c);
    EXPECT_TRUE(s->DeleteSubNode(c));
    EXPECT_EQ(s->EndNode, a);  // appending after deleting the last one still works
    TSAMINode* d = Para("ENCC", "d");
    s->AddSubNode(d);
    EXPECT_EQ(a->SubNode, d);
    std::unique_ptr<TSAMINode> stranger(Para("KRCC", "x"));
    // A node not in the chain is refused. A paragraph, not being a sync, refuses any delete, and
    // ChangeSync leaves its iSync alone.
    EXPECT_FALSE(s->DeleteSubNode(stranger.get()));
    EXPECT_FALSE(stranger->DeleteSubNode(a));  // not a sync node
    EXPECT_EQ(s->SubNodeCount(), 2);
    s->ChangeSync(7);
    stranger->ChangeSync(7);
    EXPECT_EQ(s->iSync, 7);
    EXPECT_EQ(stranger->iSync, 0);
}

// The body mixes a comment, syncs and raw text. SyncCount counts only the three syncs.
TEST(SAMINodeList, NavigationAndCounts) {
    TSAMIFile doc;
    TSAMINodeList& body = doc.BODY;
    body.Add(new TSAMINode(TSMINodeType::TYPE_COMMENT, 1, QStringLiteral("<!-- c -->")));
    body.Add(Sync(1000, {Para("KRCC", "k", 1)}));
    body.Add(new TSAMINode(TSMINodeType::TYPE_RAWTEXT, 3, QStringLiteral("raw")));
    body.Add(Sync(2000, {Para("ENCC", "e", 2)}));
    body.Add(Sync(3000, {Para("KRCC", "k2", 1)}));
    EXPECT_EQ(body.SyncCount(), 3);
    body.SetBeginSyncNode();
    EXPECT_EQ(body.CurrIndex(), 0);
    EXPECT_EQ(body.NextSyncNode()->iSync, 1000);
    // NextSyncValue looks ahead for the next sync whose language matches the mask without moving
    // the cursor: mask 2 finds 2000, and mask 1 skips the ENCC sync to reach 3000.
    EXPECT_EQ(body.NextSyncValue(2), 2000);
    EXPECT_EQ(body.NextSyncValue(1), 3000);  // skips the ENCC sync, cursor unchanged
    EXPECT_EQ(body.CurrIndex(), 1);
    EXPECT_EQ(body.NextSyncNode()->iSync, 2000);
    // Index 2 is the raw text node, and CurrentSyncNode gives the sync after it, 2000. A negative
    // index is clamped, giving the first sync, 1000.
    body.SetCurrIndex(2);
    EXPECT_EQ(body.CurrentSyncNode()->iSync, 2000);
    body.SetCurrIndex(-5);
    EXPECT_EQ(body.CurrentSyncNode()->iSync, 1000);
    EXPECT_EQ(body.FirstSyncNode()->iSync, 1000);
    body.NextSyncNode();
    EXPECT_EQ(body.NextSyncNode()->iSync, 3000);
    // Past the last sync, NextSyncValue gives -1, NextSyncNode gives null, and the cursor rests at
    // Count.
    EXPECT_EQ(body.NextSyncValue(1), -1);
    EXPECT_EQ(body.NextSyncNode(), nullptr);
    EXPECT_EQ(body.CurrIndex(), body.Count());
    body.Delete(1);
    // Deletes at indices 99 and -1 are out of range and change nothing; only the delete at 1
    // removed a sync.
    body.Delete(99);
    body.Delete(-1);
    EXPECT_EQ(body.SyncCount(), 2);
    body.Clear();
    EXPECT_EQ(body.SyncCount(), 0);
    body.SetBeginSyncNode();
    EXPECT_EQ(body.CurrIndex(), 0);
    EXPECT_EQ(body.FirstSyncNode(), nullptr);
}

// Documents share one store of node memory: emptying and refilling one (a page switch reloads it) must
// leave every node of another where it was.
TEST(SAMINodeList, EmptyingOneDocumentLeavesAnotherWhole) {
    // Builds a SAMI text with a sync every 10 ms, each holding a KRCC and an ENCC paragraph, so
    // large loads use a lot of node memory.
    auto body = [](int syncs, const char* word) {
        QString s = QStringLiteral("<SAMI>\r\n<BODY>\r\n");
        for (int i = 0; i < syncs; ++i)
            s += QStringLiteral("<SYNC Start=%1><P Class=KRCC>%2 %1<P Class=ENCC>x\r\n")
                     .arg(i * 10)
                     .arg(QLatin1String(word));
        return s + QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    };
    TSAMIFile kept;
    kept.LoadSAMI(body(300, "kept"), loNone);
    // The text of kept is captured before the other documents load, clear and go out of scope, so
    // any node of kept reused or moved would change what it writes.
    const QString keptText = kept.WriteText();
    {
        TSAMIFile other;
        for (int round = 0; round < 3; ++round) other.LoadSAMI(body(2000, "other"), loNone);
        other.BODY.Clear();
        TSAMIFile third;
        third.LoadSAMI(body(2000, "third"), loNone);
    }
    TSAMIFile after;
    after.LoadSAMI(body(3000, "after"), loNone);
    EXPECT_EQ(kept.WriteText(), keptText);
    EXPECT_EQ(kept.BODY.SyncCount(), 300);
}

// Under AddressSanitizer node memory must be the sanitizer's own: a node read after any way of freeing it
// (one delete, a body emptied at once, a loaded document let go) has to land on poisoned memory.
TEST(SAMINodeList, FreedNodesArePoisonedUnderAddressSanitizer) {
#if CALVETTA_TEST_ASAN
    TSAMIFile kept;  // keeps the node store in use, so nothing is handed back for a reason of its own
    kept.LoadSAMI(QStringLiteral("<SAMI>\r\n<BODY>\r\n<SYNC Start=1><P Class=KRCC>k\r\n</BODY>\r\n</SAMI>\r\n"), loNone);

    // Deleting a sync must also free its paragraph, so both addresses are checked.
    TSAMINode* single = Sync(5, {Para("KRCC", "a")});
    TSAMINode* singlePara = single->SubNode;
    delete single;
    EXPECT_TRUE(__asan_address_is_poisoned(single)) << "deleted sync";
    EXPECT_TRUE(__asan_address_is_poisoned(singlePara)) << "paragraph of a deleted sync";

    // A list with no owner document still has to free its nodes when emptied.
    TSAMINodeList body(nullptr);
    body.Add(Sync(10, {Para("KRCC", "b")}));
    body.Add(Sync(20, {Para("KRCC", "c")}));
    // The addresses are taken before Clear, so they point at freed memory once it runs.
    std::vector<const void*> cleared = {body[0], body[0]->SubNode, body[1], body[1]->SubNode};
    body.Clear();
    for (std::size_t i = 0; i < cleared.size(); ++i)
        EXPECT_TRUE(__asan_address_is_poisoned(cleared[i])) << "node " << i << " of an emptied body";

    std::vector<const void*> loaded;
    {
        TSAMIFile doc;
        doc.LoadSAMI(QStringLiteral("<SAMI>\r\n<BODY>\r\n<SYNC Start=1><P Class=KRCC>x\r\n"
                                    "<SYNC Start=2><P Class=KRCC>y\r\n</BODY>\r\n</SAMI>\r\n"),
                     loNone);
        // ASSERT leaves only this inner scope's test body. The addresses taken are the body's
        // top-level nodes, which the document frees as it leaves the scope.
        ASSERT_EQ(doc.BODY.SyncCount(), 2);
        for (int i = 0; i < doc.BODY.Count(); ++i) loaded.push_back(doc.BODY[i]);
    }
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_TRUE(__asan_address_is_poisoned(loaded[i])) << "node " << i << " of a freed document";
#else
    GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

// NodeAdd removes one trailing CRLF from the text: "\r\nHello\r\n" keeps its leading break, "\r\n"
// alone becomes empty, and a lone "\n" stays.
TEST(SAMINodeList, NodeAddCutsTheLastLineBreak) {
    TSAMIFile doc;
    TSAMINode* sync = Sync(1, {});
    doc.BODY.Add(sync);
    struct Case {
        const char* text;
        const char* kept;
    };
    const Case cases[] = {{"\r\nHello\r\n", "\r\nHello"}, {"\r\n", ""}, {"\n", "\n"}, {"x", "x"}, {"", ""}};
    for (const Case& c : cases) {
        TSAMINode* p = Para("KRCC", c.text);
        doc.BODY.NodeAdd(p, sync);
        EXPECT_EQ(p->sText, QString::fromLatin1(c.kept)) << c.text;
        EXPECT_EQ(sync->EndNode, p);
    }
    doc.BODY.NodeAdd(Para("KRCC", "top"), nullptr);
    // With no parent, and for raw text even when a sync is given, the node goes into the body
    // itself. That makes three body nodes: the sync, "top" and "r".
    doc.BODY.NodeAdd(new TSAMINode(TSMINodeType::TYPE_RAWTEXT, 1, QStringLiteral("r\r\n")), sync);
    EXPECT_EQ(doc.BODY.Count(), 3);
    EXPECT_EQ(doc.BODY[2]->sText, QStringLiteral("r"));
}

// The grid has four columns: a time or marker, the class, the ID and the text. A comment row is
// marked "<!--->" and a raw text row "<TEXT>".
TEST(SAMINodeList, GridRoundTrip) {
    TSAMIFile doc;
    doc.Head.SetText(QStringLiteral("<SAMI>\r\n<BODY>"));
    doc.BODY.Add(new TSAMINode(TSMINodeType::TYPE_COMMENT, 3, QStringLiteral("<!-- note -->")));
    doc.BODY.Add(Sync(1000, {Para("KRCC", "\r\n  안녕<br>\r\n하세요", 1), Para("ENCC", "\r\n&nbsp;", 2, true)}));
    doc.BODY.Add(Sync(1500, {}));  // no paragraphs: no row
    doc.BODY.Add(new TSAMINode(TSMINodeType::TYPE_RAWTEXT, 9, QStringLiteral("free text")));
    TSAMINode* top = Para("KRCC", "top");
    doc.BODY.Insert(0, top);  // a paragraph before the first sync: no row

    TStrTable grid;
    grid.SetRowCount(20);
    // The stale cell on row 19 must vanish, because saving sets the row count to exactly the rows
    // written.
    grid.SetCell(0, 19, QStringLiteral("stale"));
    doc.BODY.SaveToGrid(grid);
    // Four rows come out: the paragraph before the first sync and the sync with no paragraphs give
    // none. Each paragraph of the 1000 sync gets its own row, with its leading CRLF and
    // indentation dropped.
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Row(0), (QStringList{"<!--->", "", "", "<!-- note -->"}));
    EXPECT_EQ(grid.Row(1), (QStringList{"1000", "KRCC", "", QStringLiteral("안녕<br>\r\n하세요")}));
    EXPECT_EQ(grid.Row(2), (QStringList{"1000", "ENCC", "", "&nbsp;"}));
    EXPECT_EQ(grid.Row(3), (QStringList{"<TEXT>", "", "", "free text"}));

    // Each grid row with a time becomes a sync of its own. The multi-line text gets a leading CRLF
    // back, and the &nbsp; row does not.
    const int next = doc.BODY.LoadFromGrid(grid);
    ASSERT_EQ(doc.BODY.Count(), 4);
    EXPECT_EQ(doc.BODY[0]->cType, TSMINodeType::TYPE_COMMENT);
    EXPECT_EQ(doc.BODY[0]->itLine, 3);
    EXPECT_EQ(doc.BODY[1]->iSync, 1000);
    EXPECT_EQ(doc.BODY[1]->SubNode->sText, QStringLiteral("\r\n안녕<br>\r\n하세요"));
    EXPECT_EQ(doc.BODY[1]->SubNode->SubNode, nullptr);
    EXPECT_EQ(doc.BODY[2]->iSync, 1000);  // each row with a time is a sync of its own
    // Reloaded nodes take line numbers that follow from the comment on 3: the ENCC sync lands on
    // 7, the raw text on 8, and 9 is returned as the next line.
    EXPECT_EQ(doc.BODY[2]->itLine, 7);
    EXPECT_EQ(doc.BODY[2]->SubNode->sText, QStringLiteral("&nbsp;"));
    EXPECT_EQ(doc.BODY[3]->cType, TSMINodeType::TYPE_RAWTEXT);
    EXPECT_EQ(doc.BODY[3]->itLine, 8);
    EXPECT_EQ(next, 9);
    EXPECT_EQ(doc.BODY.SyncCount(), 2);

    TStrTable empty;
    doc.BODY.Clear();
    doc.BODY.SaveToGrid(grid);
    // An emptied body is saved as one blank row, not as zero rows.
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Row(0), (QStringList{"", "", "", ""}));
}

// A sync cell is at most one sign followed by ASCII digits, with any number of leading zeros. A
// well-formed value outside int32 is gcOutOfRange. Any other character gives gcNoSync even when
// the digits before it would overflow, as in "99999999999999999999x".
TEST(SAMINodeList, AGridSyncCellIsASignAndAsciiDigits) {
    struct Case {
        const char* Cell;
        TGridSyncCell Kind;
        int32_t Value;
    };
    const Case cases[] = {
        {"0", TGridSyncCell::gcValue, 0},
        {"0000012345", TGridSyncCell::gcValue, 12345},
        {"+500", TGridSyncCell::gcValue, 500},
        {"-20", TGridSyncCell::gcValue, -20},
        {"2147483647", TGridSyncCell::gcValue, INT32_MAX},
        {"-2147483648", TGridSyncCell::gcValue, INT32_MIN},
        {"000000000000000000000000012", TGridSyncCell::gcValue, 12},
        {"2147483648", TGridSyncCell::gcOutOfRange, 0},
        {"-2147483649", TGridSyncCell::gcOutOfRange, 0},
        {"99999999999999999999999999", TGridSyncCell::gcOutOfRange, 0},
        {"", TGridSyncCell::gcNoSync, 0},
        {"-", TGridSyncCell::gcNoSync, 0},
        {"+", TGridSyncCell::gcNoSync, 0},
        {" 12", TGridSyncCell::gcNoSync, 0},
        {"12 ", TGridSyncCell::gcNoSync, 0},
        {"1e3", TGridSyncCell::gcNoSync, 0},
        {"0x10", TGridSyncCell::gcNoSync, 0},
        {"--5", TGridSyncCell::gcNoSync, 0},
        {"１２", TGridSyncCell::gcNoSync, 0},  // full-width digits
        {"99999999999999999999x", TGridSyncCell::gcNoSync, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Cell);
        // v starts at -7 and is compared only for gcValue, so other outcomes are not checked for
        // what they leave in it.
        int32_t v = -7;
        EXPECT_EQ(ReadGridSyncCell(QString::fromUtf8(c.Cell), &v), c.Kind);
        if (c.Kind == TGridSyncCell::gcValue) EXPECT_EQ(v, c.Value);
    }
}

// A row with INT32_MIN as its time joins the sync before it as another paragraph; with no sync
// before it, it becomes a TYPE_PARM node. Rows with an empty or non-numeric time are skipped.
// &NBSP; is stored as &nbsp;, with its ID dropped.
TEST(SAMINodeList, LoadFromGridRows) {
    TSAMIFile doc;
    TStrTable g;
    const QStringList rows[] = {
        {"-2147483648", "KRCC", "", "before any sync"},
        {"", "x", "x", "skipped"},
        {"12ab", "x", "x", "skipped"},
        {"+500", "KRCC", "Src", "one"},
        {"-2147483648", "ENCC", "id", "&NBSP;"},
        {"-20", "", "", "neg"},
        {"<!", "", "", "a\r\nb"},
    };
    g.SetRowCount(std::size(rows));
    for (int r = 0; r < int(std::size(rows)); ++r)
        for (int c = 0; c < 4; ++c) g.SetCell(c, r, rows[r][c]);
    // The return value is the line count these rows add up to.
    EXPECT_EQ(doc.BODY.LoadFromGrid(g), 1 + 2 + 2 + 1 + 2 + 2);
    ASSERT_EQ(doc.BODY.Count(), 4);
    EXPECT_EQ(doc.BODY[0]->cType, TSMINodeType::TYPE_PARM);
    TSAMINode* s = doc.BODY[1];
    EXPECT_EQ(s->iSync, 500);
    EXPECT_EQ(s->SubNode->sID, QStringLiteral("Src"));
    EXPECT_EQ(s->SubNode->SubNode->sText, QStringLiteral("&nbsp;"));
    EXPECT_EQ(s->SubNode->SubNode->sID, QString());
    EXPECT_EQ(doc.BODY[2]->iSync, -20);
    EXPECT_EQ(doc.BODY[3]->cType, TSMINodeType::TYPE_COMMENT);
    // A sync the body cannot hold is refused naming its value and row, and the body read before stays whole.
    for (const char* bad : {"99999999999", "-2147483649", "+99999999999999999999"}) {
        SCOPED_TRACE(bad);
        // Column 0 of row 3 is the "+500" row. A refusal must name the bad value and the row's
        // 1-based number, four.
        g.SetCell(0, 3, QLatin1String(bad));
        try {
            doc.BODY.LoadFromGrid(g);
            ADD_FAILURE() << "no refusal";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message.contains(QLatin1String(bad))) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(QStringLiteral("4번째 줄"))) << e.Message.toStdString();
        }
        // The body loaded before the refusal must keep its four nodes and its sync at 500.
        ASSERT_EQ(doc.BODY.Count(), 4);
        EXPECT_EQ(doc.BODY[1]->iSync, 500);
        EXPECT_EQ(doc.BODY.SyncCount(), 2);
    }
}

// A new document starts unfilled, white, Arial 20 and alignment 2. Init empties the head,
// languages, body and style and resets bold, but it leaves the margin as it was.
TEST(SAMIFile, InitClearsTheDocument) {
    TSAMIFile doc;
    EXPECT_FALSE(doc.Filled());
    EXPECT_EQ(doc.FontColor(), QStringLiteral("clWhite"));
    EXPECT_EQ(doc.Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(doc.Font().Size, 20);
    EXPECT_EQ(doc.Alignment(), 2);
    doc.fFilled = true;
    doc.Head.Add(QStringLiteral("<SAMI>"));
    doc.LangKind.Add(QStringLiteral("KRCC"));
    doc.BODY.Add(Sync(1, {Para("KRCC", "x")}));
    doc.fStyle.SetText(QStringLiteral("P {a:b}"));
    doc.FFont.Bold = true;
    doc.fMargin = {1, 2, 3, 4};
    doc.Init();
    EXPECT_FALSE(doc.Filled());
    EXPECT_EQ(doc.Head.Count() + doc.LangKind.Count() + doc.BODY.Count() + doc.fStyle.Count(), 0);
    EXPECT_FALSE(doc.Font().Bold);
    EXPECT_EQ(doc.GetMargin(), (TMarginRect{1, 2, 3, 4}));  // kept until the next load sets it
}

}  // namespace
