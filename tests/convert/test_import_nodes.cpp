// Imports that build the body from the cues straight away must give exactly the document that loading
// the import's SAMI text gives: every node field, the header, the tail, the line numbers.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <random>

#include "ConvertTestUtil.h"
#include "convert/SubtitleFormats.h"
#include "document/Errors.h"
#include "document/SAMIFile.h"
#include "document/Simd.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

namespace {

// Escapes CR and LF, so each dumped item stays on one line and line-end differences show up in a
// failure message.
QString Show(const QString& s) {
    QString v = s;
    return v.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
}

// Puts every compared node field on one line, so two documents are compared item by item through
// strings.
QString NodeText(const TSAMINode* n) {
    return QStringLiteral("type %1 line %2 sync %3 nbsp %4 lang %5 class '%6' id '%7' text '%8'")
        .arg(int(n->cType))
        .arg(n->itLine)
        .arg(n->iSync)
        .arg(n->bIsnbsp)
        .arg(n->iHasLang)
        .arg(n->sClass, n->sID, Show(n->sText));
}

// Every node (and paragraph) as one line, and everything else the load sets.
QStringList Dump(const TSAMIFile& doc) {
    QStringList out;
    out << QStringLiteral("head ") + Show(doc.Head.Text()) << QStringLiteral("tail ") + Show(doc.Tail.Text())
        << QStringLiteral("langs ") + doc.LangKind.Text() << QStringLiteral("ids ") + doc.IDKind.Text()
        << QStringLiteral("lines %1 filled %2 synclike %3 syncs %4")
               .arg(doc.LineCount())
               .arg(doc.Filled())
               .arg(doc.fSyncLikeTags)
               .arg(doc.BODY.SyncCount());
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        out << NodeText(n);
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) out << QStringLiteral("  ") + NodeText(p);
    }
    return out;
}

// Holds both routes' results for one input. Encoding stays empty for a single byte import and
// names the encoding when the input came from EveryEncoding.
struct TBothWays {
    std::string Encoding;
    TImportResult Direct, ViaSami;
    QStringList DirectDump, ViaSamiDump;
    QString DirectText, ViaSamiText;
};

// A file's bytes as the import takes them (ImportBytes, after ReadSubtitleFile) against the loader reading
// the text those bytes decode to.
TBothWays ImportBothWays(int format, const QByteArray& bytes, const TImportOptions& options) {
    TBothWays r;
    TSAMIFile a, b;
    r.Direct = ImportBytes(a, format, bytes, options);
    r.ViaSami = ImportText(b, format, DecodeText(bytes), options);
    r.DirectDump = Dump(a);
    r.ViaSamiDump = Dump(b);
    r.DirectText = a.WriteText();
    r.ViaSamiText = b.WriteText();
    return r;
}

// The text as a file in every encoding a subtitle file comes in; code page 949 only when it holds every
// character of the text.
std::vector<std::pair<std::string, QByteArray>> EveryEncoding(const QString& text) {
    // The byte-order mark is prepended by hand to the encoded UTF-16.
    auto utf16 = [&text](QStringConverter::Encoding e, const char* mark) {
        return QByteArray(mark) + QStringEncoder(e, QStringEncoder::Flag::Stateless).encode(text);
    };
    std::vector<std::pair<std::string, QByteArray>> out = {
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8", text.toUtf8()},
        {"UTF-16 LE", utf16(QStringConverter::Utf16LE, "\xFF\xFE")},
        {"UTF-16 BE", utf16(QStringConverter::Utf16BE, "\xFE\xFF")}};
    // EncodeText throws ECalvettaError when a character has no form in code page 949. That
    // encoding is then simply left out of the list.
    try {
        out.emplace_back("code page 949", EncodeText(text, TTextEncoding::encDefault));
    } catch (const ECalvettaError&) {
        // A character it cannot hold.
    }
    return out;
}

// Runs both routes once per encoding of the text and labels each result with that encoding's name.
std::vector<TBothWays> ImportBothWays(int format, const QString& text, const TImportOptions& options) {
    std::vector<TBothWays> out;
    for (const auto& [name, bytes] : EveryEncoding(text)) {
        out.push_back(ImportBothWays(format, bytes, options));
        out.back().Encoding = name;
    }
    return out;
}

// The sizes are asserted before the loop, so indexing both dumps stays in bounds. ASSERT_EQ stops
// at the first differing item, so the report shows where the documents first part. It returns only
// from this helper.
void ExpectSame(const TBothWays& r, const std::string& what) {
    SCOPED_TRACE(what + (r.Encoding.empty() ? "" : " in " + r.Encoding));
    EXPECT_EQ(r.Direct.Imported, r.ViaSami.Imported);
    EXPECT_EQ(r.Direct.Cues, r.ViaSami.Cues);
    EXPECT_EQ(r.Direct.OutOfRange, r.ViaSami.OutOfRange);
    ASSERT_EQ(r.DirectDump.size(), r.ViaSamiDump.size());
    for (qsizetype i = 0; i < r.DirectDump.size(); ++i)
        ASSERT_EQ(r.DirectDump[i].toStdString(), r.ViaSamiDump[i].toStdString()) << "item " << i;
    EXPECT_EQ(r.DirectText, r.ViaSamiText);
}

// Checks every encoding's result against its own loader route.
void ExpectSame(const std::vector<TBothWays>& all, const std::string& what) {
    for (const TBothWays& r : all) ExpectSame(r, what);
}

// Splits every text of a few hundred characters into parts, so the part joins are checked too. Every case
// runs with the vector scans and with their plain twins.
class ImportNodes : public ::testing::TestWithParam<bool> {
protected:
    // Parts of 64 with a count of 4 make texts of a few hundred characters cross several joins.
    // The parameter picks vector or plain scans.
    void SetUp() override {
        SetImportParts(64, 4);
        simd::SetEnabled(GetParam());
    }
    // Restores the default part setting and the vector scans, so later tests see neither change.
    void TearDown() override {
        SetImportParts(qsizetype(1) << 18, 0);
        simd::SetEnabled(true);
    }
};

// kCue1 ends right after its time line, so each test supplies the first cue's text. kCue2 starts
// with the blank line that closes that text.
const QString kCue1 = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n");
const QString kCue2 = QStringLiteral("\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nsecond\r\n");

}  // namespace

// Each corpus file is imported both from its raw bytes and from its decoded text. This happens in
// one part, using a size of 1 << 30, and in three parts of 32.
TEST_P(ImportNodes, EveryCorpusFileGivesTheSameDocument) {
    const struct {
        const char* Folder;
        int Format;
    } folders[] = {{"srt", ifSrt}, {"subviewer", ifSubRip}};
    int files = 0;
    for (const auto& f : folders) {
        QDirIterator it(QStringLiteral(CALVETTA_TEST_DATA "/corpus/") + QLatin1String(f.Folder), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = ReadTextFile(path);
            for (int parts : {1, 3}) {
                SetImportParts(parts == 1 ? qsizetype(1) << 30 : 32, parts);
                const std::string what = path.toStdString() + " in " + std::to_string(parts) + " part(s)";
                ExpectSame(ImportBothWays(f.Format, ReadRegularFileBytes(path), TestOptions()), what);
                ExpectSame(ImportBothWays(f.Format, text, TestOptions()), what);
            }
            ++files;
        }
    }
    // This fails when the corpus folders are missing or nearly empty, where the loop would
    // otherwise pass on nothing.
    EXPECT_GE(files, 7);
}

// Cue texts the loader may read as more than text: the direct way must give the same nodes, by building
// them alike or by leaving the text to the loader.
TEST_P(ImportNodes, CueTextsThatShapeABodyOrLookLikeIt) {
    // The lines include real and lookalike SAMI tags, stray angle brackets, entities, spaces at
    // the ends, <br> forms, and a tag written with a character other than 's'.
    const char* const lines[] = {
        "plain",
        "<i>기울임</i> 과 <b>굵게</b>",
        "<s>strike</s> <span>x</span> <p>para</p> <P Class=ENCC>class",
        "<SYNC Start=5000> inside",
        "<sync start=7> lower",
        "<SYNC>",
        "<!-- comment --> after",
        "</BODY> and on",
        "</SAMI>",
        "</b> </p> </sync>",
        "a < b and c > d",
        "unclosed <tag",
        "<font color=\"#ff0000\">red</font>",
        "&nbsp;",
        "&NBSP;",
        "  &nbsp;  ",
        "<br>",
        "<br><br>double",
        "x<BR>",
        "&amp; &lt;",
        "   indented",
        "trailing   ",
        "<>",
        "<",
        ">",
        "ſync <ſYNC Start=1>",
    };
    // Each line is tried as a cue's only line and between two plain lines, since a tag that opens
    // or closes a paragraph can change what follows it.
    for (const char* l : lines) {
        const QString line = QString::fromUtf8(l);
        const QString one = kCue1 + line + QStringLiteral("\r\n") + kCue2;
        ExpectSame(ImportBothWays(ifSrt, one, TestOptions()), std::string("alone: ") + l);
        const QString mixed = kCue1 + QStringLiteral("before\r\n") + line + QStringLiteral("\r\nafter\r\n") + kCue2;
        ExpectSame(ImportBothWays(ifSrt, mixed, TestOptions()), std::string("among: ") + l);
    }
}

// The cases cover LF-only and CR-only breaks, lines of blanks, a cue out of range, cues unsorted
// and back to back, text before any cue, no cue at all, and zero times.
TEST_P(ImportNodes, CueShapesAndLineEnds) {
    const struct {
        const char* Name;
        const char* Text;
    } cases[] = {
        {"empty cue", "1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nx\r\n"},
        {"empty cue last", "1\r\n00:00:01,000 --> 00:00:02,000\r\nx\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n"},
        {"no blank line at the end", "1\r\n00:00:01,000 --> 00:00:02,000\r\nx\r\ny"},
        {"LF only", "1\n00:00:01,000 --> 00:00:02,000\nx\ny\n\n2\n00:00:03,000 --> 00:00:04,000\nz\n"},
        {"CR only", "1\r00:00:01,000 --> 00:00:02,000\rx\r\r2\r00:00:03,000 --> 00:00:04,000\rz\r"},
        {"blank lines of spaces",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nx\r\n   \r\n \t\r\n2\r\n00:00:03,000 --> "
         "00:00:04,000\r\nz\r\n"},
        {"out of range",
         "1\r\n99999:00:00,000 --> 99999:00:01,000\r\nlost\r\n\r\n2\r\n00:00:03,000 --> "
         "00:00:04,000\r\nkept\r\n"},
        {"unsorted and back to back",
         "1\r\n00:00:05,000 --> 00:00:06,000\r\na\r\n\r\n2\r\n00:00:01,000 --> "
         "00:00:05,000\r\nb\r\n\r\n3\r\n00:00:05,000 --> 00:00:07,000\r\nc\r\n"},
        {"text before any cue", "stray text\r\n\r\n1\r\n00:00:01,000 --> 00:00:02,000\r\nx\r\n"},
        {"no cue at all", "just some text\r\nand more\r\n"},
        {"zero time", "1\r\n00:00:00,000 --> 00:00:00,000\r\nx\r\n"},
    };
    for (const auto& c : cases) ExpectSame(ImportBothWays(ifSrt, QString::fromUtf8(c.Text), TestOptions()), c.Name);
}

// The cue holds n ASCII characters and then n / 2 copies of one non-ASCII character on a second
// line. This shifts the cut point relative to the character count.
TEST_P(ImportNodes, LongParagraphs) {
    // Around the length where the loader cuts a runaway paragraph off.
    for (int n : {300, 480, 495, 500, 980, 990, 1000, 1010, 2000}) {
        const QString text = kCue1 + QString(n, QLatin1Char('x')) + QStringLiteral("\r\n") +
                             QString(n / 2, QChar(0xD55C)) + QStringLiteral("\r\n") + kCue2;
        ExpectSame(ImportBothWays(ifSrt, text, TestOptions()), "length " + std::to_string(n));
    }
}

// Each header is a variant of TestHeader or a hand-written one. An empty list selects the built-in
// header.
TEST_P(ImportNodes, HeadersOfEveryShape) {
    const QString cues = kCue1 + QStringLiteral("x\r\n") + kCue2;
    // Drops the fifth line of TestHeader.
    QStringList noPRule = TestHeader();
    noPRule.removeAt(4);
    QStringList subttl = {QStringLiteral("<SAMI>"),
                          QStringLiteral("<HEAD>"),
                          QStringLiteral("   <STYLE TYPE=\"text/css\"><!--"),
                          QStringLiteral("   P {font-size:20pt;}"),
                          QStringLiteral("   .SUBTTL {Name:Korean; lang:ko-KR;}"),
                          QStringLiteral("   --></STYLE>"),
                          QStringLiteral("</HEAD>"),
                          QStringLiteral("<BODY>")};
    QStringList noBody = TestHeader();
    noBody.removeLast();
    QStringList textAfterBody = TestHeader();
    textAfterBody.last() += QStringLiteral(" stray");
    QStringList lineAfterBody = TestHeader();
    lineAfterBody << QStringLiteral("<!-- made here -->");
    QStringList noSami = TestHeader();
    noSami.removeFirst();
    QStringList twoLinesInOne = TestHeader();
    twoLinesInOne[2] = QStringLiteral("<TITLE>a</TITLE>\r\n<META name=x>");
    QStringList oddClass = TestHeader();
    // Replaces the sixth line with a class rule whose name holds a '<'.
    oddClass[5] = QStringLiteral(".K<R {Name:Korean;}");
    const struct {
        const char* Name;
        QStringList Header;
    } cases[] = {
        {"usual", TestHeader()},
        {"built-in", {}},
        {"no P rule", noPRule},
        {"single indented SUBTTL class", subttl},
        {"no body tag", noBody},
        {"text after the body tag", textAfterBody},
        {"a line after the body tag", lineAfterBody},
        {"no SAMI tag", noSami},
        {"a line holding a break", twoLinesInOne},
        {"class name with a tag character", oddClass},
    };
    for (const auto& c : cases) {
        TImportOptions o = TestOptions();
        o.Header = c.Header;
        o.Title = QStringLiteral("t.srt");
        ExpectSame(ImportBothWays(ifSrt, cues, o), c.Name);
    }
}

// The SubRip text has a cue that is only a break, and one ending in a break followed by a
// sync-like tag. The second case uses SRT with the acute accent changed to an apostrophe.
TEST_P(ImportNodes, SubRipBreaksAndTheAcuteAccent) {
    const QString subRip = QStringLiteral(
        "00:00:01.00,00:00:02.50\r\none[br]two[BR]\r\n\r\n00:00:03.00,00:00:04.00\r\n[br]\r\n\r\n"
        "00:00:05.00,00:00:06.00\r\nlast[br]<SYNC Start=1>\r\n");
    ExpectSame(ImportBothWays(ifSubRip, subRip, TestOptions()), "SubRip");
    TImportOptions o = TestOptions();
    o.SpecialChange = true;
    ExpectSame(ImportBothWays(ifSrt, kCue1 + QStringLiteral("it\u00B4s\r\n") + kCue2, o), "acute accent");
}

// Cues put together at random from the pieces above, split into parts at random sizes.
TEST_P(ImportNodes, RandomCueFiles) {
    const QString pieces[] = {
        QStringLiteral("안녕, 날씨 좋네"),
        QStringLiteral("Hello"),
        QStringLiteral("<i>조심해!</i>"),
        QStringLiteral("&nbsp;"),
        QStringLiteral(""),
        QStringLiteral("   "),
        QStringLiteral("<b>x</b>"),
        QStringLiteral("<p>"),
        QStringLiteral("a < b"),
        QStringLiteral("<br>"),
        QStringLiteral("x[br]y"),
        QStringLiteral("<SYNC Start=1>"),
        QStringLiteral("12"),
        QStringLiteral("00:00:09,000 --> 00:00:08,000"),
    };
    const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
    // A fixed seed makes every run build the same 300 files, so a failing round can be reproduced.
    std::mt19937 rng(20261213);
    int direct = 0;
    for (int round = 0; round < 300; ++round) {
        QString text;
        const QString br = breaks[rng() % 3];
        // Each cue starts from t and ends up to 3999 ms later. The next start is moved by a random
        // step and clamped at zero.
        int64_t t = rng() % 5000;
        const int cues = 1 + rng() % 12;
        for (int c = 0; c < cues; ++c) {
            text += QString::number(c + 1) + br + MsToSrtTime(t) + QStringLiteral(" --> ") +
                    MsToSrtTime(t + rng() % 4000) + br;
            const int lines = rng() % 4;
            for (int l = 0; l < lines; ++l) text += pieces[rng() % std::size(pieces)] + br;
            // Four cues in five get a blank line after their text. The rest run straight into the
            // next cue number.
            if (rng() % 5) text += br;
            t += rng() % 6000 - 1000;
            if (t < 0) t = 0;
        }
        // The part size is 16 to 215 and the count is 1 to 4, so the joins fall at random places.
        SetImportParts(16 + rng() % 200, 1 + rng() % 4);
        // Three rounds in four are read as SRT and the rest as SubRip.
        const std::vector<TBothWays> r = ImportBothWays(rng() % 4 ? ifSrt : ifSubRip, text, TestOptions());
        // Counts only the first encoding, the UTF-8 with its mark, to see how often the direct way
        // was taken.
        direct += r.front().Direct.Direct;
        ExpectSame(r, "round " + std::to_string(round));
        // Stops after the first failing round so one fault does not flood the output with 300
        // reports.
        if (::testing::Test::HasFailure()) break;
    }
    // Most of them take the direct way; the rest check that leaving it is right too.
    EXPECT_GT(direct, 100);
}

// A usual corpus file must take the direct way, not fall back to loading the SAMI text.
TEST_P(ImportNodes, UsualFilesTakeTheDirectWay) {
    const QByteArray bytes =
        ReadRegularFileBytes(QStringLiteral(CALVETTA_TEST_DATA "/corpus/srt/typical_missing_sequence.srt"));
    TSAMIFile doc;
    EXPECT_TRUE(ImportBytes(doc, ifSrt, bytes, TestOptions()).Direct);
    // A tag of the body's shape typed in a cue is text: escaped, it needs no loading of the whole text.
    TSAMIFile withSync;
    EXPECT_TRUE(
        ImportBytes(withSync, ifSrt, (kCue1 + QStringLiteral("<SYNC Start=1>\r\n") + kCue2).toUtf8(), TestOptions())
            .Direct);
}

// A file is read in parts that each decode their own bytes; whatever its encoding, the document must be
// the one its text as a whole gives.
TEST_P(ImportNodes, FilesInEveryEncodingGiveTheDocumentOfTheirText) {
    // There are 24 cues, each 2000 ms long, starting at 1000 + 3000·c. The ASCII copy has the same
    // times.
    QString korean, ascii;
    for (int c = 0; c < 24; ++c) {
        const QString head = QString::number(c + 1) + QStringLiteral("\r\n") + MsToSrtTime(1000 + c * 3000) +
                             QStringLiteral(" --> ") + MsToSrtTime(3000 + c * 3000) + QStringLiteral("\r\n");
        korean += head + QStringLiteral("안녕, 날씨 좋네 %1\r\nHello\r\n\r\n").arg(c);
        ascii += head + QStringLiteral("Hello %1\r\n\r\n").arg(c);
    }
    const QByteArray bom("\xEF\xBB\xBF");
    QByteArray badByte = bom + korean.toUtf8();
    // The 0xFF byte lands three bytes into a "Hello" found from the middle on, which splits that
    // word.
    badByte.insert(badByte.indexOf("Hello", badByte.size() / 2) + 3, '\xFF');  // inside a cue's text
    // UTF-8 text followed by a 25th cue in code page 949. This gives 25 cues, but not by the
    // direct way.
    QByteArray cp949InUtf8 = korean.toUtf8();
    cp949InUtf8.append(
        EncodeText(QStringLiteral("25\r\n00:02:00,000 --> 00:02:01,000\r\n끝\r\n"), TTextEncoding::encDefault));
    // A mark anywhere but at the very start is a character: before a time line it makes that line none.
    QString marksAfterBlankLines = korean;
    // Each blank line and cue number is replaced by a blank line and a mark. So only the first
    // cue, with no blank line before it, keeps a readable time line, which gives the expected
    // count of 1.
    marksAfterBlankLines.replace(QRegularExpression(QStringLiteral("\r\n\r\n\\d+\r\n")),
                                 QStringLiteral("\r\n\r\n\uFEFF"));
    // Bytes put into the text of a cue in the second half, or somewhere else.
    auto inCueText = [&korean](const QByteArray& bytes, bool marked = false) {
        QByteArray b = korean.toUtf8();
        b.insert(b.indexOf("Hello", b.size() / 2) + 3, bytes);
        return marked ? QByteArray("\xEF\xBB\xBF") + b : b;
    };
    auto replaced = [&korean](const char* what, const QString& with) {
        QString t = korean;
        t.replace(QString::fromUtf8(what), with);
        return t.toUtf8();
    };
    // The longer line is over 1000 characters, past the length at which the loader cuts a
    // paragraph off. So that case must leave the direct way.
    const QString longLine(400, QChar(0xAC00)), tooLongLine(1100, QChar(0xAC00));
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Direct;  // nodes built from the cues: only from bytes that are UTF-8 throughout
        int Cues = 24;
        bool SpecialChange = false;
    } cases[] = {
        {"UTF-8 with its mark", bom + korean.toUtf8(), true},
        {"UTF-8 without a mark", korean.toUtf8(), true},
        {"ASCII", ascii.toUtf8(), true},
        {"code page 949", EncodeText(korean, TTextEncoding::encDefault), false},
        {"UTF-16", EncodeText(korean, TTextEncoding::encUnicode), false},
        {"a byte UTF-8 cannot read", badByte, false},
        {"a replacement character written as such", bom + (korean + QChar(0xFFFD)).toUtf8(), true},
        {"UTF-8 with a code page 949 cue at the end", cp949InUtf8, false, 25},
        {"byte-order marks after blank lines", bom + bom + marksAfterBlankLines.toUtf8(), true, 1},
        // Forms that are no UTF-8, whatever a lenient reading makes of them.
        {"an overlong form", inCueText("\xC0\xAF"), false},
        {"an overlong form in a marked file", inCueText("\xE0\x80\xAF", true), false},
        {"an encoded surrogate", inCueText("\xED\xA0\x80"), false},
        {"a code past U+10FFFF", inCueText("\xF4\x90\x80\x80", true), false},
        {"a sequence cut by the line end", inCueText("\xEC\x95"), false},
        {"a lone continuation byte", inCueText("\x80", true), false},
        {"a bad byte in a cue number",
         replaced("\r\n13\r\n", QStringLiteral("\r\n1\u00FF3\r\n")).replace("\xC3\xBF", "\xFF"), false},
        {"characters beyond the first plane", replaced("Hello", QStringLiteral("\U0001F600 \U00010348")), true},
        {"other characters around the times",
         replaced(" --> ", QStringLiteral(" --> "))
             .replace("\r\n\r\n1", "\r\n\r\n\xD9\xA1")
             .replace(",000\r\n", ",000 \xE2\x86\x92\xEC\x9C\x84\r\n"),
         true, 24},
        {"a line of 400 Korean characters", replaced("Hello", longLine), true},
        {"a line too long for a paragraph in characters", replaced("Hello", tooLongLine), false},
        {"the acute accent made an apostrophe", replaced("Hello", QStringLiteral("It\u00B4s")), true, 24, true},
    };
    // One file is written per case and truncated each time, so ImportFile reads exactly that
    // case's bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.srt"));
    for (const auto& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Bytes);
        f.close();
        // One part and three.
        for (int parts : {1, 3}) {
            SetImportParts(parts == 1 ? qsizetype(1) << 30 : 64, parts);
            TImportOptions o = TestOptions();
            o.Title = QStringLiteral("in.srt");
            o.SpecialChange = c.SpecialChange;
            TBothWays r;
            TSAMIFile a, b;
            // The direct side reads the file itself. The other side loads the text ReadTextFile
            // decodes from the same file.
            r.Direct = ImportFile(a, ifSrt, path, o);
            r.ViaSami = ImportText(b, ifSrt, ReadTextFile(path), o);
            r.DirectDump = Dump(a);
            r.ViaSamiDump = Dump(b);
            r.DirectText = a.WriteText();
            r.ViaSamiText = b.WriteText();
            ExpectSame(r, std::string(c.Name) + " in " + std::to_string(parts) + " part(s)");
            // The part setting is restored before the checks on Direct and Cues. It is also
            // restored when ExpectSame ends early on a failed assertion.
            SetImportParts(qsizetype(1) << 18, 0);
            EXPECT_EQ(r.Direct.Direct, c.Direct) << c.Name;
            EXPECT_EQ(r.Direct.Cues, c.Cues) << c.Name;
        }
    }
}

// Runs every ImportNodes test with the parameter true and false, named Vector and Plain.
INSTANTIATE_TEST_SUITE_P(Scans, ImportNodes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Vector" : "Plain"; });
