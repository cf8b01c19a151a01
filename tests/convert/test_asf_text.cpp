// The Windows Media script export and the plain text lines of a document.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ConvertTestUtil.h"
#include "convert/ExportFormats.h"
#include "document/TextFile.h"

namespace {

// A header with two languages, KRCC first.
QString TwoLanguageDoc(const char* body) {
    // Builds a complete document with CR LF line ends and the KRCC class before ENCC, so language
    // index 0 is KRCC and index 1 is ENCC. The body given is placed between the BODY tags.
    return QStringLiteral(
               "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\nP {font-size:24pt;}\r\n"
               ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n.ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n"
               "--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n") +
           QString::fromUtf8(body) + QStringLiteral("\r\n</BODY>\r\n</SAMI>\r\n");
}

// Returns empty bytes when the file cannot be opened, so a missing golden file fails the
// comparison instead of throwing.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Cases for AsfCommandText. It escapes '&', '<', '>' and '"', drops CR LF, trims, and strips a
// leading P tag. It escapes a clearing "&nbsp;" like any text, writes the circled c and the
// registered sign as numeric references, and drops control characters except tab. Characters
// outside the BMP pass through unchanged.
TEST(AsfScript, CommandText) {
    struct {
        const char* name;
        const char* text;
        bool clearing;
        const char* command;
    } cases[] = {
        {"tags escaped, CR LF removed", "Hello<br>\r\nWorld", false, "Hello&lt;br&gt;World"},
        {"clearing paragraph", "&nbsp;", true, "&amp;nbsp;"},
        {"ampersand and quotes", "Tom & \"Jerry\"", false, "Tom &amp; &quot;Jerry&quot;"},
        {"trimmed at both ends", " \t Hi \r\n", false, "Hi"},
        {"a leading paragraph tag is dropped", "<p class=KRCC>Text", false, "Text"},
        {"a non-breaking space inside text", "A&nbsp;B", false, "A&amp;nbsp;B"},
        // XML defines neither "&copy;" nor "&reg;"; a reader rejects the whole file over them.
        {"copyright and registered signs as references", "ⓒ 2024 Acme®", false, "&#169; 2024 Acme&#174;"},
        {"control characters XML forbids are left out",
         "A\x01"
         "B\x0B"
         "C\x1F"
         "D\tE",
         false, "ABCD\tE"},
        {"characters outside the BMP stay", "smile \xF0\x9F\x98\x80", false, "smile \xF0\x9F\x98\x80"},
    };
    // Compares each case as UTF-8; the clearing flag is false everywhere except the "&nbsp;" case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AsfCommandText(QString::fromUtf8(c.text), c.clearing), QString::fromUtf8(c.command));
    }
    // Lone surrogates and the two non-characters cannot be carried by XML at all.
    const QString bad = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC01) + QChar(0xFFFE) +
                        QChar(0xFFFF) + QStringLiteral("c");
    // Lone high and low surrogates and U+FFFE and U+FFFF are removed, leaving only "abc".
    EXPECT_EQ(AsfCommandText(bad, false), QStringLiteral("abc"));
}

// One language, with a text sync, a clearing sync, a sync of the other language only (skipped) and a sync
// whose first paragraph of the language is clearing although a later one is not (taken as clearing).
const char kAsfBody[] =
    "<SYNC Start=1500><P Class=KRCC>Hello<br>\r\nWorld<P Class=ENCC>Hi\r\n"
    "<SYNC Start=2500><P Class=ENCC>English only\r\n"
    "<SYNC Start=3000><P Class=KRCC>&nbsp;<P Class=KRCC>late\r\n"
    "<SYNC Start=3500><P Class=KRCC>\"ⓒ\" & <i>it</i>\r\n"
    "<SYNC Start=4000><P Class=KRCC>&nbsp;<P Class=ENCC>&nbsp;";

// Exports the KRCC language of kAsfBody and compares the result byte for byte with the stored
// golden file. When CALVETTA_WRITE_GOLDEN is set, the output is first copied to the golden path.
TEST(AsfScript, FileMatchesGolden) {
    TSAMIFile doc;
    doc.LoadSAMI(TwoLanguageDoc(kAsfBody), loNone);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.asx"));
    ASSERT_TRUE(Write2ASFScript(doc, path, doc.GetLangKind(0)));
    const QString golden = QStringLiteral(CALVETTA_TEST_DATA "/convert/asf_script_krcc.xml");
    if (qEnvironmentVariableIsSet("CALVETTA_WRITE_GOLDEN")) QFile::copy(path, golden);
    EXPECT_EQ(ReadBytes(path), ReadBytes(golden));
}

// An empty document returns false and creates no file. A filled one replaces the existing file
// completely.
TEST(AsfScript, WritesOnlyFilledDocumentsAndReplaces) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    TSAMIFile empty;
    EXPECT_FALSE(Write2ASFScript(empty, path, LANG_ALL));
    EXPECT_FALSE(QFile::exists(path));

    // The old content is longer than needed, so if the new write did not replace the whole file
    // its tail would break the endsWith check.
    WriteFileAtomic(path, QByteArray("old content that is longer than nothing"));
    TSAMIFile doc;
    doc.LoadSAMI(TwoLanguageDoc("<SYNC Start=1000><P Class=ENCC>Hi"), loNone);
    ASSERT_TRUE(Write2ASFScript(doc, path, doc.GetLangKind(1)));
    const QByteArray bytes = ReadBytes(path);
    // The output starts with the UTF-8 mark and declares utf-8.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
    // Time is given in units of 100 ns: 1000 ms × 10000 = 10000000.
    EXPECT_TRUE(bytes.contains("\t<Script Type=\"TEXT\"\r\n\t\tCommand=\"Hi\"\r\n\t\tTime=\"10000000\"/>\r\n"));
    EXPECT_TRUE(bytes.endsWith("  </Scripts>\r\n\r\n</WMBasicEdit>\r\n"));
}

// PlainTextLines skips comments and clearing syncs, keeps tags, removes CR LF, trims, and gives
// one line for each paragraph of a sync in document order.
TEST(PlainText, Lines) {
    struct {
        const char* name;
        const char* body;
        QStringList lines;
    } cases[] = {
        {"comment and clearing sync give nothing",
         "<!-- note -->\r\n<SYNC Start=1000><P Class=KRCC>Text\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;",
         {QStringLiteral("Text")}},
        {"tags kept, CR LF removed, trimmed",
         "<SYNC Start=1000><P Class=KRCC>  A<br>\r\nB  ",
         {QStringLiteral("A<br>B")}},
        {"every paragraph of a sync",
         "<SYNC Start=1000><P Class=KRCC>Ko<P Class=ENCC>En",
         {QStringLiteral("Ko"), QStringLiteral("En")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSAMIFile doc;
        doc.LoadSAMI(TwoLanguageDoc(c.body), loNone);
        EXPECT_EQ(PlainTextLines(doc), c.lines);
    }
}

// MakePlainTextDocument removes all syncs (SyncCount is 0), yet the same text lines still come
// out; the comment and the clearing sync add nothing.
TEST(PlainText, DocumentBecomesRawText) {
    TSAMIFile doc;
    doc.LoadSAMI(TwoLanguageDoc("<!-- c -->\r\n<SYNC Start=1000><P Class=KRCC>One<br>\r\nline\r\n"
                                "<SYNC Start=2000><P Class=KRCC>&nbsp;"),
                 loNone);
    MakePlainTextDocument(doc);
    EXPECT_EQ(doc.BODY.SyncCount(), 0);
    EXPECT_EQ(PlainTextLines(doc), QStringList{QStringLiteral("One<br>line")});

    // A raw text node over two lines keeps its line break.
    TSAMIFile raw;
    raw.LoadSAMI(TwoLanguageDoc("<SYNC Start=1000><P Class=KRCC>x"), loNone);
    // A raw text node inserted first comes out first and keeps its inner CR LF as one line.
    raw.BODY.Insert(0, new TSAMINode(TSMINodeType::TYPE_RAWTEXT, 1, QStringLiteral("first\r\nsecond")));
    EXPECT_EQ(PlainTextLines(raw), (QStringList{QStringLiteral("first\r\nsecond"), QStringLiteral("x")}));
}

// Only the extension of the file name is replaced. A dot in a folder name is ignored ("/a.b/movie"
// only gains ".txt"), and of two suffixes only the last is replaced.
TEST(PlainText, FileName) {
    EXPECT_EQ(PlainTextFileName(QStringLiteral("/a/movie.smi")), QStringLiteral("/a/movie.txt"));
    EXPECT_EQ(PlainTextFileName(QStringLiteral("/a.b/movie")), QStringLiteral("/a.b/movie.txt"));
    EXPECT_EQ(PlainTextFileName(QStringLiteral("x.KRCC.smi")), QStringLiteral("x.KRCC.txt"));
}

}  // namespace
