// Writing the model back: files in three encodings, line lists, the editor, plain text and header changes.
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DocTestUtil.h"
#include "app/fMsg.h"
#include "document/Errors.h"
#include "document/SAMIEditor.h"

namespace {

// The sample document uses CRLF line ends throughout. It has a 14-line head that ends at <BODY>,
// two language classes (KRCC and ENCC), a body comment and four syncs: 1000 with two parts, 2500
// with &nbsp; parts, a bare 3000, and 3100 with an ID. Later tests rely on this exact layout. For
// example, its 20th line is "Hello", and entries 14 to 18 of the line list are the body's first
// five entries.
const QString kUsual = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<TITLE>예제</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;\r\n"
    "   text-align:center; font-size:20pt; font-family:Arial, sans-serif;\r\n"
    "   font-weight:bold; color:white;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n.ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<!-- 첫 주석 -->\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n안녕하세요<br>\r\n<font color=\"#FFFF00\">똠방각하</font>\r\n"
    "<P Class=ENCC>\r\nHello\r\n"
    "<SYNC Start=2500><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n"
    "<SYNC Start=3000>\r\n<SYNC Start=3100><P Class=KRCC ID=Src>\r\n둘\r\n"
    "</BODY>\r\n</SAMI>\r\n");

// Returns the file's raw bytes, any byte-order mark included, so tests can compare encodings byte
// for byte.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Writing the document gives the bytes of its whole text encoded at once, or the same refusal (message and
// index), and a refused save leaves no file behind.
void ExpectSameAsWholeText(const TSAMIFile& d, TTextEncoding enc) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.smi"));
    // Holds the refusal from encoding the whole text in one go; when empty, the whole text was
    // accepted and Write must succeed with the same bytes.
    std::optional<EEncodingError> whole;
    QByteArray expected;
    try {
        // The reference result is the complete text from WriteText, encoded at once by EncodeText.
        expected = EncodeText(d.WriteText(), enc);
    } catch (const EEncodingError& e) {
        whole = e;
    }
    try {
        d.Write(path, enc);
        // The streamed message is built only when the check fails, which is exactly when whole
        // holds a refusal, so whole-> is dereferenced only then.
        EXPECT_FALSE(whole) << "the whole text was refused: " << whole->Message.toStdString();
        EXPECT_TRUE(ReadAll(path) == expected);
    } catch (const EEncodingError& e) {
        // ASSERT leaves the function if only the streamed write refused, so whole is dereferenced
        // below only when it holds a value.
        ASSERT_TRUE(whole) << e.Message.toStdString();
        EXPECT_EQ(e.Message, whole->Message);
        EXPECT_EQ(e.CharIndex, whole->CharIndex);
        // Hidden entries are listed too, so a left-over partial file with a hidden name would
        // still count as a file left behind.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// These are the three target encodings. In the refusal tests below, encDefault is the one that
// rejects characters outside code page 949.
constexpr TTextEncoding kEncodings[] = {TTextEncoding::encUtf8, TTextEncoding::encUnicode, TTextEncoding::encDefault};

// Each test gets a fresh temporary folder in tmp, which is removed with the fixture, and a fresh
// document, with the test colours installed before anything is loaded.
class Write : public ::testing::Test {
protected:
    void SetUp() override { InstallTestColors(); }
    QTemporaryDir tmp;
    TSAMIFile doc;
};

TEST_F(Write, UsualLayoutComesBackByteForByteInEveryEncoding) {
    doc.LoadSAMI(kUsual, loNone);
    // The model gives back exactly the loaded text before any file encoding is involved, so any
    // byte difference below comes from Write.
    EXPECT_EQ(doc.WriteText(), kUsual);
    struct Case {
        TTextEncoding enc;
        QByteArray mark;
    };
    // These are the expected leading bytes: the UTF-8 byte-order mark, the UTF-16 little-endian
    // mark for encUnicode, and nothing for encDefault.
    const Case cases[] = {
        {TTextEncoding::encUtf8, QByteArray("\xEF\xBB\xBF")},
        {TTextEncoding::encUnicode, QByteArray("\xFF\xFE")},
        {TTextEncoding::encDefault, QByteArray()},
    };
    for (const Case& c : cases) {
        // The encoding's number makes the file name unique, so each case writes a file of its own.
        const QString path = tmp.filePath(QStringLiteral("out%1.smi").arg(int(c.enc)));
        doc.Write(path, c.enc);
        const QByteArray bytes = ReadAll(path);
        EXPECT_TRUE(bytes.startsWith(c.mark));
        // The whole file, mark included, must equal EncodeText of the original text.
        EXPECT_EQ(bytes, EncodeText(kUsual, c.enc));
        // Loading the written file and writing it again in the same encoding gives the same bytes.
        TSAMIFile again;
        // SetSAMI reads from the path. DumpModel compares the whole parsed model, not just the
        // text.
        again.SetSAMI(path, loNone);
        EXPECT_EQ(DumpModel(again), DumpModel(doc));
        const QString path2 = path + QStringLiteral(".2");
        again.Write(path2, c.enc);
        EXPECT_EQ(ReadAll(path2), bytes);
    }
}

// A large file is encoded in pieces; its bytes must be those of the whole text encoded at once in every
// encoding, also where a piece ends inside a surrogate pair, on a lone surrogate or in a text longer than a
// piece; a character code page 949 lacks is refused as the whole text would be, wherever it is.
TEST_F(Write, LargeFileEqualsTheWholeTextEncodedInEveryEncoding) {
    // The style block opens with "<!--" followed by a line end rather than a space. So the first
    // "<!-- " is the body comment, and head runs up to and including the line end after <BODY>.
    const QString head = kUsual.left(kUsual.indexOf(QLatin1String("<!-- ")));
    const QString pair = QStringLiteral("😀");
    // These are the two halves of the emoji's surrogate pair, each kept alone as a single QChar.
    const QString loneHigh(QChar(0xD83D)), loneLow(QChar(0xDE00));
    struct Case {
        const char* name;
        QString body;
    };
    QString korean;
    for (int i = 0; i < 4000; ++i)
        korean += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n가나다 똠방각하 %1\r\n").arg(i * 10);
    QString mixed;
    for (int i = 0; i < 3000; ++i) {
        // Every fifth entry gets a 60-character ID, and the number of Hangul syllables (0 to 6)
        // and pairs (1 to 3) varies. This shifts every later offset by a different amount, so
        // piece ends land in many places.
        mixed += QStringLiteral("<SYNC Start=%1><P Class=KRCC%2>\r\n")
                     .arg(i * 10)
                     .arg(i % 5 ? QString() : QStringLiteral(" ID=") + QString(60, QLatin1Char('i')));
        // At i = 0, and at every multiple of 143, the high half is directly followed by the low
        // half, so the two "lone" halves form a valid pair there.
        mixed += QString(i % 7, QChar(0xAC00)) + pair.repeated(i % 3 + 1) + (i % 11 ? QString() : loneHigh) +
                 (i % 13 ? QString() : loneLow) + QStringLiteral("\r\n");
    }
    const Case cases[] = {
        {"pairs and lone surrogates at many offsets", mixed},
        {"text longer than a piece ending on a lone high surrogate",
         QStringLiteral("<SYNC Start=1><P Class=KRCC>\r\n") + QString(40001, QLatin1Char('a')) + loneHigh +
             QStringLiteral("\r\n<SYNC Start=2><P Class=KRCC>\r\n") + pair.repeated(30000) + QStringLiteral("\r\n")},
        {"a lone high surrogate at the end of the body",
         QStringLiteral("<SYNC Start=1><P Class=KRCC>\r\nx") + loneHigh},
        {"Korean over many pieces", korean},
        {"a character code page 949 lacks many pieces in",
         korean + QStringLiteral("<SYNC Start=9><P Class=KRCC>\r\n똠") + pair + QStringLiteral("\r\n")},
    };
    for (const Case& c : cases) {
        // A failure report names the case, and then the encoding's number from the inner trace.
        SCOPED_TRACE(c.name);
        TSAMIFile d;
        d.LoadSAMI(head + c.body, loNone);
        for (TTextEncoding enc : kEncodings) {
            SCOPED_TRACE(int(enc));
            ExpectSameAsWholeText(d, enc);
        }
    }
}

TEST_F(Write, CorpusFilesEqualTheWholeTextEncodedInEveryEncoding) {
    // The folder is built from a compile-time definition; every *.smi file in its sami subfolder
    // is checked.
    const QString folder = QStringLiteral(CALVETTA_CORPUS "/sami/");
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.smi")}, QDir::Files);
    // An empty or missing corpus fails here instead of passing with no files checked.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        TSAMIFile d;
        d.SetSAMI(folder + file, loNone);
        for (TTextEncoding enc : kEncodings) {
            SCOPED_TRACE(int(enc));
            ExpectSameAsWholeText(d, enc);
        }
    }
}

TEST_F(Write, AnsiRefusalLeavesTheOldFileIntact) {
    const QString path = tmp.filePath(QStringLiteral("keep.smi"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old content");
    f.close();
    // The emoji goes after "Hello", which is the 20th line of the text. It is outside code page
    // 949, so encDefault must refuse it.
    doc.LoadSAMI(QString(kUsual).replace(QStringLiteral("Hello"), QStringLiteral("Hello 😀")), loNone);
    try {
        doc.Write(path, TTextEncoding::encDefault);
        FAIL() << "no refusal";
    } catch (const EEncodingError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("😀")));
        // The message names both the character and the line it stands on.
        EXPECT_TRUE(e.Message.contains(QStringLiteral("20번째 줄"))) << e.Message.toStdString();
    }
    // The refused save must leave the file's earlier bytes untouched.
    EXPECT_EQ(ReadAll(path), QByteArray("old content"));
    // An unfinished load is not written over the user's file either.
    EXPECT_THROW(doc.LoadSAMI(QStringLiteral("<SYNC Start=99999999999>"), loNone), EConvertError);
    EXPECT_THROW(doc.Write(path, TTextEncoding::encUtf8), ECalvettaError);
    EXPECT_EQ(ReadAll(path), QByteArray("old content"));
}

TEST_F(Write, LineListAndRenumbering) {
    doc.LoadSAMI(kUsual, loNone);
    TStrList lines;
    doc.Write(lines);
    // The first 14 entries are the head lines <SAMI> through <BODY>. After them come the comment
    // and one entry per sync or part, with a part's own lines joined by CRLF inside its entry.
    const QStringList body = lines.ToStringList().mid(14, 5);
    EXPECT_EQ(body,
              (QStringList{
                  QStringLiteral("<!-- 첫 주석 -->"),
                  QStringLiteral(
                      "<SYNC Start=1000><P Class=KRCC>\r\n안녕하세요<br>\r\n<font color=\"#FFFF00\">똠방각하</font>"),
                  QStringLiteral("<P Class=ENCC>\r\nHello"), QStringLiteral("<SYNC Start=2500><P Class=KRCC>&nbsp;"),
                  QStringLiteral("<P Class=ENCC>&nbsp;")}));
    EXPECT_EQ(lines[19], QStringLiteral("<SYNC Start=3000>"));  // the empty line after a bare sync tag
    EXPECT_EQ(lines[20], QStringLiteral("<SYNC Start=3100><P Class=KRCC ID=Src>\r\n둘"));
    // Text() joins the entries with CRLF and ends with one, which gives back the loaded text
    // exactly.
    EXPECT_EQ(lines.Text(), kUsual);
    // Renumbering gives the lines of the written text.
    for (int i = 0; i < doc.BODY.Count(); ++i) doc.BODY[i]->itLine = 0;
    doc.Renumber();
    EXPECT_EQ(doc.BODY[0]->itLine, 15);
    EXPECT_EQ(doc.BODY[1]->SubNode->itLine, 16);
    EXPECT_EQ(doc.BODY[1]->SubNode->SubNode->itLine, 19);
    EXPECT_EQ(doc.BODY[3]->itLine, 23);
    EXPECT_EQ(doc.LineCount(), 28);  // the first line after the text
    // A sync tag with nothing after it forms an entry of its own.
    doc.Tail.Clear();
    doc.BODY.Add(TSAMINode::NewSync(9000, 0));
    doc.Write(lines);
    EXPECT_EQ(lines[lines.Count() - 1], QStringLiteral("<SYNC Start=9000>"));
}

class Editor : public ISAMIEditor {
public:
    QByteArray Bytes;
    bool Mod = true;
    TStrList Loaded;
    QByteArray SaveToStream() override {
        Mod = false;
        return Bytes;
    }
    bool Modified() const override { return Mod; }
    void SetModified(bool m) override { Mod = m; }
    void LoadLines(const TStrList& lines) override { Loaded = lines; }
};

TEST_F(Write, EditorBothWays) {
    Editor ed;
    ed.Bytes = kUsual.toUtf8();
    doc.SetSAMI(ed, loNone);
    // SetSAMI had to read the bytes through SaveToStream, which cleared Mod. The flag is true
    // again, so SetSAMI put the editor's modified state back after reading.
    EXPECT_TRUE(ed.Mod);
    // There are four syncs: 1000, 2500, the bare 3000 and 3100.
    EXPECT_EQ(doc.BODY.SyncCount(), 4);
    doc.Write(ed);
    EXPECT_EQ(ed.Loaded.Text(), kUsual);
}

TEST_F(Write, StripText) {
    doc.LoadSAMI(
        QStringLiteral("<SYNC Start=1><P Class=KRCC>\r\nHello<br>\r\nWorld\r\n<SYNC Start=2><P Class=KRCC>&nbsp;\r\n"
                       "raw line\r\n<!-- c -->\r\n"),
        loNone);
    TStrList lines;
    doc.WriteStripText(lines);
    // The part's two lines are joined without their line break. The &nbsp; part and the comment
    // give nothing, while "raw line" stays.
    EXPECT_EQ(lines.ToStringList(), (QStringList{"Hello<br>World", "raw line"}));
    const QString path = tmp.filePath(QStringLiteral("strip.txt"));
    doc.WriteStripText(path);
    // The file form starts with the UTF-8 byte-order mark and ends every line with CRLF.
    EXPECT_EQ(ReadAll(path), QByteArray("\xEF\xBB\xBFHello<br>World\r\nraw line\r\n"));
}

TEST_F(Write, ChangeHeaderValue) {
    doc.LoadSAMI(kUsual, loNone);
    // Only the first family in P's list is replaced: "Arial, sans-serif" becomes "굴림,sans-serif"
    // with no space after the comma, and Font().Name is that first family.
    doc.ChangeHeaderValue(QStringLiteral("font-family"), QStringLiteral("굴림"));
    EXPECT_EQ(doc.Style().GetValue(QStringLiteral("P"), QStringLiteral("font-family")),
              QStringLiteral("굴림,sans-serif"));
    EXPECT_EQ(doc.Font().Name, QStringLiteral("굴림"));
    EXPECT_TRUE(doc.Head.ToStringList().contains(
        QStringLiteral("   text-align:center; font-size:20pt; font-family:굴림,sans-serif;")));
    // The style block still closes in place, followed by the last two head lines, "</HEAD>" and
    // "<BODY>".
    EXPECT_EQ(doc.Head[doc.Head.Count() - 3], QStringLiteral("</STYLE>"));

    TSAMIFile noColor;
    noColor.LoadSAMI(
        QStringLiteral(
            "<SAMI>\r\n<HEAD><STYLE>\r\n<!--\r\nP {font-size:20pt;}\r\n-->\r\n</STYLE></HEAD>\r\n<BODY>\r\n"),
        loNone);
    // P has no color property, so one is appended after its last property on the rule's own line.
    noColor.ChangeHeaderValue(QStringLiteral("color"), QStringLiteral("yellow"));
    EXPECT_EQ(noColor.Style().GetValue(QStringLiteral("P"), QStringLiteral("color")), QStringLiteral("yellow"));
    // FontColor gives the colour as a "$"-prefixed hexadecimal string.
    EXPECT_EQ(noColor.FontColor(), QStringLiteral("$0000FFFF"));
    EXPECT_TRUE(noColor.Head.ToStringList().contains(QStringLiteral("P {font-size:20pt; color:yellow;}")));
}

TEST_F(Write, HeaderWithoutStyleBlockIsGenerated) {
    doc.LoadSAMI(
        QStringLiteral(
            "<SAMI>\r\n<HEAD><TITLE>x</TITLE></HEAD>\r\n<BODY>\r\n<SYNC Start=1><P>a\r\n</BODY>\r\n</SAMI>\r\n"),
        loNone);
    EXPECT_EQ(doc.Head[0], QStringLiteral("<SAMI>"));
    EXPECT_EQ(doc.Head[2], QStringLiteral("<Style TYPE=\"text/css\">"));
    // The generated head keeps none of the source's TITLE line.
    EXPECT_FALSE(doc.Head.ToStringList().join(QString()).contains(QStringLiteral("TITLE")));
    EXPECT_EQ(doc.Tail.ToStringList(), (QStringList{"</BODY>", "</SAMI>"}));
}

// Records the text of the last message box and answers with the layout's default; Prompt always
// declines.
class CountingUI : public IMessageUI {
public:
    QString LastText;
    int ShowBox(const QString& text, int layout, int) override {
        LastText = text;
        return DefaultAnswer(layout);
    }
    bool Prompt(const QString&, const QString&, QString&) override { return false; }
};

TEST_F(Write, ClassAddAll) {
    CountingUI ui;
    // The UI is installed for the whole program, so the test puts nullptr back at its end.
    SetMessageUI(&ui);
    doc.LoadSAMI(kUsual, loNone);
    const QString before = DumpModel(doc);
    // The refusal goes back to the caller, which shows it; the document core shows nothing itself.
    QString refusal;
    // The sample has two language classes, and the refusal text says that a document with more
    // than one language cannot be changed. The text is returned through the pointer instead of
    // being shown.
    EXPECT_FALSE(doc.ClassAddAll(QStringLiteral("JP"), &refusal));
    EXPECT_EQ(refusal, QStringLiteral("언어개수가 1개를 초과한 경우는 수정할 수 없습니다"));
    // Without a place for the refusal, nothing is shown either: the box text stays empty and the
    // model is unchanged.
    EXPECT_FALSE(doc.ClassAddAll(QStringLiteral("JP")));
    EXPECT_EQ(ui.LastText, QString());
    EXPECT_EQ(DumpModel(doc), before);

    // The hook supplies the header lines for a section, which is the name passed to ClassAddAll.
    SAMIServices().LoadHeader = [](const QString& section) {
        EXPECT_EQ(section, QStringLiteral("JP"));
        return QStringList{"<SAMI>",
                           "<HEAD>",
                           "<STYLE TYPE=\"text/css\">",
                           "<!--",
                           "P { font-size:24pt;",
                           "   color:white;}",
                           ".JPCC {Name:Japanese; lang:ja-JP;}",
                           "-->",
                           "</STYLE>"};
    };
    doc.LoadSAMI(
        QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE>\r\n<!--\r\nP {color:red;\r\n   font-size:10pt;}\r\n"
                       ".KRCC {Name:Korean;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
                       "<SYNC Start=1><P Class=KRCC>\r\na\r\n<SYNC Start=2><P>\r\nb\r\n</BODY>\r\n</SAMI>\r\n"),
        loNone);
    refusal = QStringLiteral("stale");
    // A success empties whatever the refusal string held before.
    EXPECT_TRUE(doc.ClassAddAll(QStringLiteral("JP"), &refusal));
    EXPECT_EQ(refusal, QString());
    // The document's lines up to "<!--" stay as they were, including its bare "<STYLE>". The
    // hook's lines from its P rule through "</STYLE>" replace the old rule and class lines, and
    // "</HEAD>" and "<BODY>" follow.
    EXPECT_EQ(doc.Head.ToStringList(),
              (QStringList{"<SAMI>", "<HEAD>", "<STYLE>", "<!--", "P { font-size:24pt;", "   color:white;}",
                           ".JPCC {Name:Japanese; lang:ja-JP;}", "-->", "</STYLE>", "</HEAD>", "<BODY>"}));
    EXPECT_EQ(doc.LangKind.ToStringList(), QStringList{"JPCC"});
    // The second sync's part had no class, and it now carries the single new class.
    EXPECT_EQ(doc.BODY[1]->SubNode->sClass, QStringLiteral("JPCC"));
    EXPECT_EQ(doc.BODY[1]->SubNode->iHasLang, 1);
    // A header whose P rule has no end mark loses nothing but that line.
    doc.LoadSAMI(QStringLiteral("<SAMI>\r\n<HEAD><STYLE>\r\nP {color:red;\r\n</STYLE>\r\n<BODY>\r\n"), loNone);
    // The head is set directly to a P rule with no closing brace, and LangKind is emptied before
    // the call.
    doc.Head.SetText(QStringLiteral("<SAMI>\r\nP {color:red;\r\n</STYLE>\r\n<BODY>"));
    doc.LangKind.Clear();
    EXPECT_TRUE(doc.ClassAddAll(QStringLiteral("JP")));
    EXPECT_EQ(doc.Head[doc.Head.Count() - 1], QStringLiteral("<BODY>"));
    // Resetting the hook and the UI keeps later tests from seeing them.
    SAMIServices().LoadHeader = nullptr;
    SetMessageUI(nullptr);
}

}  // namespace

TEST_F(Write, StyleTagWithoutClosingTagIsNoStyleBlock) {
    // Rewriting the block "up to its closing tag" would keep nothing after it, not even "</HEAD>" and "<BODY>".
    const QString heads[] = {
        QStringLiteral(
            "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {color:white;}\r\n.KRCC {Name:Korean;}\r\n"
            "-->\r\n</HEAD>\r\n<BODY>"),
        QStringLiteral("<SAMI><HEAD><STYLE>P {color:white;} .KRCC {Name:Korean;}</HEAD><BODY>"),
    };
    for (const QString& head : heads) {
        TSAMIFile doc;
        doc.LoadSAMI(QStringLiteral("<SAMI>\r\n<BODY>\r\n<SYNC Start=1><P Class=KRCC>\r\na\r\n</BODY>\r\n</SAMI>\r\n"),
                     loNone);
        TStrList lines;
        lines.SetText(head);
        doc.ChangeHeader(lines);
        // The class is still found from the unclosed block.
        ASSERT_EQ(doc.LangKind.ToStringList(), QStringList{QStringLiteral("KRCC")}) << head.toStdString();
        doc.ChangeHeaderValue(QStringLiteral("font-size"), QStringLiteral("24pt"));
        const QStringList written = doc.Head.ToStringList();
        // A new block is generated with "</Style>", and the text around it stays, so "</HEAD>" and
        // "<BODY>" survive.
        EXPECT_TRUE(written.contains(QStringLiteral("</Style>"))) << head.toStdString();
        EXPECT_TRUE(written.contains(QStringLiteral("</HEAD>"))) << head.toStdString();
        EXPECT_EQ(written.last(), QStringLiteral("<BODY>"));
        // font-size:24pt sets the font size to 24.
        EXPECT_EQ(doc.Font().Size, 24);
        EXPECT_EQ(doc.LangKind.ToStringList(), QStringList{QStringLiteral("KRCC")});
        // Written and read again: the same head, the caption still there.
        TSAMIFile again;
        // Writing and loading again must give the same head lines and keep the one sync that
        // follows them.
        again.LoadSAMI(doc.WriteText(), loNone);
        EXPECT_EQ(again.Head.ToStringList(), written);
        EXPECT_EQ(again.BODY.SyncCount(), 1);
        EXPECT_EQ(again.Font().Size, 24);
    }
}
