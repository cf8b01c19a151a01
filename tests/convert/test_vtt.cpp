// WebVTT: recognising a file, reading its cues into a SAMI document, and writing one language back out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ConvertTestUtil.h"
#include "convert/ConvertUtil.h"
#include "document/TextFile.h"

namespace {

// Detection needs "WEBVTT" to open the text, after an optional byte order mark, and to be followed
// by a line end, a space or a tab. A lower-case header, a longer word, or a blank line before the
// header gives ifNone.
TEST(DetectVtt, HeaderOnTheFirstLine) {
    struct {
        const char* name;
        const char* text;
        int code;
    } cases[] = {
        {"header alone", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", ifVTT},
        {"header with a title", "WEBVTT - 제목\n\n00:01.000 --> 00:02.000\nHi\n", ifVTT},
        {"header with a tab", "WEBVTT\tx\n", ifVTT},
        {"a mark before the header", "\xEF\xBB\xBFWEBVTT\r\n", ifVTT},
        {"header word run on", "WEBVTTX\n\n00:01.000 --> 00:02.000\nHi\n", ifNone},
        {"header in lower case", "webvtt\n", ifNone},
        {"header not on the first line", "\nWEBVTT\n", ifNone},
        // Without its header it is a SubRip file with periods, which reads the same cues.
        {"cue times without the header", "00:00:01.000 --> 00:00:02.000\nHi\n", ifSrt},
    };
    // The bytes are decoded first, so the mark in the fourth case reaches the detector the way the
    // decoder leaves it.
    for (const auto& c : cases)
        EXPECT_EQ(DetectSubtitleFormatText(DecodeText(QByteArray(c.text)), true), c.code) << c.name;
    // The path-based detector gets the same marked, CRLF file through the disk and must agree with
    // the text detector.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vtt"));
    WriteFileAtomic(path, QByteArray("\xEF\xBB\xBFWEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nHi\r\n"));
    EXPECT_EQ(DetectSubtitleFormat(path), ifVTT);
}

// Imports the text as WebVTT with the test options and returns SyncDump of the result. If the
// import reports nothing imported, the calling test fails, but whatever document was built is
// still dumped.
QString Imported(const QString& text, bool specialChange = false) {
    TImportOptions o = TestOptions();
    o.SpecialChange = specialChange;
    TSAMIFile doc;
    EXPECT_TRUE(ImportText(doc, ifVTT, text, o).Imported);
    return SyncDump(doc);
}

// In each expected dump, a cue gives a sync at its start with its text and a sync at its end shown
// as "-", with " ; " between syncs and "<br>/" where a line break was. Times may omit hours:
// 00:01.000 is 1000. Hours may exceed two digits: 100:00:00.000 is 100 × 3600000 = 360000000.
TEST(ImportVtt, CueReading) {
    struct {
        const char* name;
        const char* input;
        const char* syncs;
    } cases[] = {
        {"identifiers and hour times",
         "WEBVTT - t\n\n1\n00:00:01.000 --> 00:00:02.500\nHello\n\nb\n01:00:00.000 --> "
         "01:00:01.000\nWorld\n",
         "1000 Hello ; 2500 - ; 3600000 World ; 3601000 -"},
        {"minute times and hours past 99", "WEBVTT\n\n00:01.000 --> 100:00:00.000\nA\n", "1000 A ; 360000000 -"},
        {"cue settings after the end time", "WEBVTT\n\n00:01.000 --> 00:02.000 align:start position:10%\nA\n",
         "1000 A ; 2000 -"},
        {"two text lines", "WEBVTT\n\n00:01.000 --> 00:02.000\nLine one\nLine two\n",
         "1000 Line one<br>/Line two ; 2000 -"},
        {"style, region and note blocks",
         "WEBVTT\n\nSTYLE\n::cue { color: red }\n\nREGION\nid:r1 width:40%\n\nNOTE times below are old\n"
         "00:05.000 --> 00:06.000\nnot a cue\n\nNOTE\n\n00:01.000 --> 00:02.000\nA\n",
         "1000 A ; 2000 -"},
        {"a cue without text clears at its start", "WEBVTT\n\n00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nB\n",
         "1000 - ; 3000 B ; 4000 -"},
        {"a zero-length cue", "WEBVTT\n\n00:01.000 --> 00:01.000\nA\n\n00:01.000 --> 00:03.000\nB\n",
         "1000 A ; 1000 - ; 1000 B ; 3000 -"},
        {"a timing line inside cue text starts the next cue",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB\n", "1000 A ; 2000 - ; 3000 B ; 4000 -"},
        {"file ends on the timing line", "WEBVTT\n\n00:01.000 --> 00:02.000", "1000 - ; 2000 -"},
        {"not times: comma, one-digit minutes, two-digit milliseconds, no space after the end",
         "WEBVTT\n\n00:00:01,000 --> 00:00:02,000\nA\n\n0:01.000 --> 00:02.000\nB\n\n00:01.00 --> 00:02.00\nC\n\n"
         "00:01.000 --> 00:02.000align:start\nD\n",
         ""},
        {"voice, class, language and time tags give their text",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n<v Bob>Hi</v> <c.yellow.bg_blue>there</c> <lang en>x</lang> "
         "<ruby>漢<rt>かん</rt></ruby> <00:00:01.500>k\n",
         "1000 Hi there x 漢かん k ; 2000 -"},
        {"italic, bold and underline stay without their classes",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n<i.a>i</i><b>b</b><u>u</u>\n", "1000 <i>i</i><b>b</b><u>u</u> ; 2000 -"},
        {"character references", "WEBVTT\n\n00:01.000 --> 00:02.000\n&amp; &lt;&gt; a&nbsp;b &lrm;x&rlm;\n",
         "1000 &amp; &lt;&gt; a&nbsp;b \u200Ex\u200F ; 2000 -"},
        {"SAMI tags typed in a cue are its words",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n<SYNC Start=5000><P Class=X>words</P> <!DOCTYPE> <span>s</span>\n",
         "1000 &lt;SYNC Start=5000&gt;&lt;P Class=X&gt;words&lt;/P&gt; &lt;!DOCTYPE&gt; &lt;span&gt;s&lt;/span&gt; ; "
         "2000 -"},
        {"a lone < is text", "WEBVTT\n\n00:01.000 --> 00:02.000\na < b <c<SYNC Start=9>\n",
         "1000 a &lt; b &lt;c&lt;SYNC Start=9&gt; ; 2000 -"},
        {"hours beyond the time range are left out",
         "WEBVTT\n\n99999999:00:00.000 --> 99999999:00:01.000\nA\nB\n\n00:01.000 --> 00:02.000\nC\n",
         "1000 C ; 2000 -"},
    };
    // SCOPED_TRACE puts the case name on any failure, so one broken case does not hide which input
    // it came from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same import, so the cases differ only in their input text and
        // expected dump.
        EXPECT_EQ(Imported(QString::fromUtf8(c.input)), QString::fromUtf8(c.syncs));
    }
    // With SpecialChange set, the acute accent U+00B4 in "it´s" comes out as a plain apostrophe.
    EXPECT_EQ(Imported(QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\nit\u00B4s\n"), true),
              QStringLiteral("1000 it's ; 2000 -"));
}

// One file with every line end and with or without a mark, read from its bytes (in parts and whole) and from
// the decoded text: the same document every way.
TEST(ImportVtt, LineEndsAndMarkReadAlike) {
    // This LF form is the base that every variant below is made from, so all variants share the
    // same cues and differ only in line ends and mark.
    const QByteArray lf =
        "WEBVTT\n\nNOTE n\n\n1\n00:00:01.000 --> 00:00:02.000\n한글 <i>줄</i>\n&amp; 둘\n\n00:03.000 --> "
        "00:04.000\nB\n";
    // The NOTE block and the cue identifier "1" leave nothing behind. The two text lines of the
    // first cue are joined with "<br>/", and &amp; is kept as written.
    const QString want = QStringLiteral("1000 한글 <i>줄</i><br>/&amp; 둘 ; 2000 - ; 3000 B ; 4000 -");
    for (const char* end : {"\n", "\r\n", "\r"}) {
        for (bool mark : {false, true}) {
            QByteArray bytes = lf;
            // Every "\n" becomes the chosen line end, so the CR-only variant has no LF anywhere.
            bytes.replace("\n", end);
            if (mark) bytes.prepend("\xEF\xBB\xBF");
            SCOPED_TRACE(QString::fromLatin1(bytes.toPercentEncoding()).toStdString());
            // Each part setting is applied before both imports, the in-memory bytes and the file
            // written from them, so both routes must give the same dump under it.
            for (int parts : {1, 3}) {
                // Part count 1 uses a limit of 1 << 30; part count 3 uses 16.
                SetImportParts(parts == 1 ? qsizetype(1) << 30 : 16, parts);
                TSAMIFile a, b;
                EXPECT_TRUE(ImportBytes(a, ifVTT, bytes, TestOptions()).Imported);
                EXPECT_EQ(SyncDump(a), want);
                QTemporaryDir dir;
                const QString path = dir.filePath(QStringLiteral("x.vtt"));
                WriteFileAtomic(path, bytes);
                EXPECT_TRUE(ImportVtt(b, path, false, TestHeader()).Imported);
                EXPECT_EQ(SyncDump(b), want);
            }
            // Puts the part setting back to 1 << 18 and 0 once both part counts have run. It runs
            // even if an EXPECT failed, because EXPECT does not leave the loop.
            SetImportParts(qsizetype(1) << 18, 0);
        }
    }
}

// Files made on Korean Windows, in code page 949 or UTF-16, read as every other import reads them.
TEST(ImportVtt, OtherEncodingsOfTheFile) {
    // The voice tag <v 철수> must drop away and leave only its text. The CRLF line ends survive
    // every encoding.
    const QString text = QStringLiteral("WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\n<v 철수>한글 &amp; 자막</v>\r\n");
    // Three byte forms of the same text are tried: the default code page, Unicode, and Unicode
    // with BigEndian set.
    for (TTextFormat format : {TTextFormat{TTextEncoding::encDefault}, TTextFormat{TTextEncoding::encUnicode},
                               TTextFormat{TTextEncoding::encUnicode, true}}) {
        // Encoding × 2 + BigEndian gives each of the three formats its own trace number, as long
        // as the two encodings have different values.
        SCOPED_TRACE(int(format.Encoding) * 2 + format.BigEndian);
        TSAMIFile doc;
        EXPECT_TRUE(ImportBytes(doc, ifVTT, EncodeText(text, format), TestOptions()).Imported);
        EXPECT_EQ(SyncDump(doc), QStringLiteral("1000 한글 &amp; 자막 ; 2000 -"));
    }
}

// The cue builder and the loader of the SAMI text must make the same document of any cue text.
TEST(ImportVtt, CuesAsNodesAreTheLoadedText) {
    // Each text looks like SAMI markup, an entity, an empty voice tag or an unclosed comment. Any
    // of these could change the document if the two routes treated it differently.
    const char* const texts[] = {
        "plain",     "<SYNC Start=5000>after",        "<P Class=ENCC>x", "</BODY></SAMI> y", "&nbsp;",
        "<v A></v>", "<font color=red>r</font><br>x", "<!-- x y",
    };
    for (const char* t : texts) {
        // A second cue "next" follows each text. If the text swallowed what comes after it, that
        // second cue would go missing.
        const QString text = QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\n") + QString::fromUtf8(t) +
                             QStringLiteral("\n\n00:03.000 --> 00:04.000\nnext\n");
        TSAMIFile a, b;
        const TImportResult direct = ImportBytes(a, ifVTT, text.toUtf8(), TestOptions());
        ImportText(b, ifVTT, text, TestOptions());
        // The byte import must report Direct for every text, so the comparison below really sets
        // the two routes against each other.
        EXPECT_TRUE(direct.Direct) << t;
        EXPECT_EQ(a.WriteText(), b.WriteText()) << t;
        // Four syncs means a start and an end for each of the two cues, so no text merged two cues
        // into one or lost one.
        EXPECT_EQ(a.BODY.SyncCount(), 4) << t;
    }
}

// The hand-written files of the test data, read as a user's import reads them.
TEST(ImportVtt, HandWrittenFiles) {
    // Each expected dump lists, in order, the syncs the whole file must give.
    struct {
        const char* file;
        const char* syncs;
    } cases[] = {
        {"vtt_edge_cases.vtt",
         "1000 안녕하세요<br>/<i>두 번째 줄</i> &amp; <b>굵게</b> ; 2500 - ; 3000 노란 word &lt;tag&gt; a&nbsp;b "
         "\u200Ex\u200F ; 4000 - ; 5000 길이 없는 자막 ; 5000 - ; 5000 &lt;SYNC Start=9000&gt;&lt;P "
         "Class=X&gt;대본에서 붙여 넣은 글&lt;/P&gt; ; 7000 - ; 3600000 한 시간 뒤 ; 3601250 -"},
        {"vtt_crlf_bom.vtt",
         "1000 first line<br>/second line ; 2000 - ; 2000 <u>under</u> &gt; over ; 3000 - ; 3000 no blank line "
         "before this cue ; 4000 -"},
        {"vtt_cr_empty_cue.vtt", "1000 mac ; 2000 - ; 2500 - ; 4000 after an empty cue ; 5000 -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // CALVETTA_TEST_DATA is the build-time root of the test data; these files sit under its
        // convert folder.
        const QString path = QStringLiteral(CALVETTA_TEST_DATA "/convert/") + QLatin1String(c.file);
        // Detection is checked on the same file before the import, so a misnamed or unrecognised
        // file fails here first.
        EXPECT_EQ(DetectSubtitleFormat(path), ifVTT);
        TSAMIFile doc;
        EXPECT_TRUE(ImportVtt(doc, path, false, TestHeader()).Imported);
        EXPECT_EQ(SyncDump(doc), QString::fromUtf8(c.syncs));
    }
}

// Wraps a body fragment in the test header lines joined by CRLF and closes BODY and SAMI, giving a
// whole SAMI text for LoadSAMI.
QString Body(const char* body) {
    return TestHeader().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + QString::fromUtf8(body) +
           QStringLiteral("\r\n</BODY>\r\n</SAMI>\r\n");
}

// A cue runs from its sync to the next sync, and an &nbsp; paragraph makes no cue. A negative
// start is written as zero: -5 gives 00:00:00.000. 360000001 ms is written 100:00:00.001, and the
// last sync, having no next one, ends 5000 ms later at 360005001, written 100:00:05.001.
TEST(ExportVtt, Cues) {
    struct {
        const char* name;
        const char* body;
        const char* cues;  // after "WEBVTT\r\n\r\n"
    } cases[] = {
        {"text, text, clear",
         "<SYNC Start=1000><P Class=KRCC>One<SYNC Start=3000><P Class=KRCC>Two<br>lines<SYNC Start=4000><P "
         "Class=KRCC>&nbsp;",
         "00:00:01.000 --> 00:00:03.000\r\nOne\r\n\r\n00:00:03.000 --> 00:00:04.000\r\nTwo\r\nlines\r\n\r\n"},
        {"hours past 99 and a negative start", "<SYNC Start=-5><P Class=KRCC>N<SYNC Start=360000001><P Class=KRCC>L",
         "00:00:00.000 --> 100:00:00.001\r\nN\r\n\r\n100:00:00.001 --> 100:00:05.001\r\nL\r\n\r\n"},
        {"font colours WebVTT names become classes, others go",
         "<SYNC Start=0><P Class=KRCC><font color=\"red\">R</font> <FONT COLOR=#00FF00>G</FONT> "
         "<font color=orange><font color=aqua>O</font></font> <font face=x>F</font><SYNC Start=10><P Class=KRCC>&nbsp;",
         "00:00:00.000 --> 00:00:00.010\r\n<c.red>R</c> <c.lime>G</c> <c.cyan>O</c> F\r\n\r\n"},
        {"italic, bold, underline stay; other tags go",
         "<SYNC Start=0><P Class=KRCC><I>i</I><b>b</b><u>u</u> <span class=x>s</span><SYNC Start=10><P "
         "Class=KRCC>&nbsp;",
         "00:00:00.000 --> 00:00:00.010\r\n<i>i</i><b>b</b><u>u</u> s\r\n\r\n"},
        {"an arrow in the text cannot end the cue, references WebVTT reads",
         "<SYNC Start=0><P Class=KRCC>a --> b &amp; &quot;c&quot; &#60;d&#x3E; &lt; & e &bogus;<SYNC Start=10><P "
         "Class=KRCC>&nbsp;",
         "00:00:00.000 --> 00:00:00.010\r\na --&gt; b &amp; \"c\" &lt;d&gt; &lt; &amp; e &amp;bogus;\r\n\r\n"},
        {"blank lines inside a paragraph are left out",
         "<SYNC Start=0><P Class=KRCC>A<br>\r\n<br>\r\n  \r\nB<SYNC Start=10><P Class=KRCC>&nbsp;",
         "00:00:00.000 --> 00:00:00.010\r\nA\r\nB\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSAMIFile doc;
        doc.LoadSAMI(Body(c.body), loNone);
        // The output always starts with the WEBVTT line and a blank line, and every cue ends with
        // a blank line, all with CRLF.
        EXPECT_EQ(VttText(doc, doc.GetLangKind(0)), QStringLiteral("WEBVTT\r\n\r\n") + QString::fromUtf8(c.cues));
    }
}

// An empty document returns false and creates no file. A real export replaces an older, longer
// file completely, in UTF-8 without a byte order mark, and leaves no other file in the folder.
TEST(ExportVtt, FileIsUtf8WithoutMarkAndReplacesTheOld) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.vtt"));
    TSAMIFile empty;
    // Write2VTT returns false for an empty document, and the check on the next line shows no file
    // was made at the path.
    EXPECT_FALSE(Write2VTT(empty, path, LANG_ALL));
    EXPECT_FALSE(QFile::exists(path));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // At 5000 bytes the old file is longer than the new output, so any leftover tail would show in
    // the byte comparison.
    old.write(QByteArray(5000, 'x'));
    old.close();
    TSAMIFile doc;
    QString body = QStringLiteral("<SYNC Start=1000><P Class=KRCC>한글 \U0001F600 lone ");
    // A lone high surrogate cannot be encoded in UTF-8; the expected output shows it written as
    // "?", while the paired emoji stays intact.
    body += QChar(0xD800);
    body += QStringLiteral("<SYNC Start=2000><P Class=KRCC>&nbsp;");
    doc.LoadSAMI(Body(body.toUtf8().constData()), loNone);
    ASSERT_TRUE(Write2VTT(doc, path, doc.GetLangKind(0)));
    EXPECT_EQ(ReadRegularFileBytes(path),
              QStringLiteral("WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.000\r\n한글 \U0001F600 lone ?\r\n\r\n").toUtf8());
    // Only out.vtt is in the folder, so the write left no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.vtt")});
}

// A file written by the export reads back as the same cues, times and words.
TEST(ExportVtt, ReadsBackAsTheSameCues) {
    TSAMIFile doc;
    // The sync at 2000 followed by an &nbsp; sync at 2000 is a zero-length cue. It must survive
    // the round trip as "2000 다음 ; 2000 -". The text "&lt;SYNC&gt;" must come back escaped, not as
    // a tag.
    doc.LoadSAMI(Body("<SYNC Start=1000><P Class=KRCC><i>안녕</i><br>둘째 &amp; 줄<SYNC Start=2000><P Class=KRCC>다음"
                      "<SYNC Start=2000><P Class=KRCC>&nbsp;<SYNC Start=61000><P Class=KRCC>a &lt;SYNC&gt; b"
                      "<SYNC Start=62500><P Class=KRCC>&nbsp;"),
                 loNone);
    TSAMIFile back;
    ImportText(back, ifVTT, VttText(doc, doc.GetLangKind(0)), TestOptions());
    EXPECT_EQ(SyncDump(back), QStringLiteral("1000 <i>안녕</i><br>/둘째 &amp; 줄 ; 2000 - ; 2000 다음 ; 2000 - ; "
                                             "61000 a &lt;SYNC&gt; b ; 62500 -"));
}

}  // namespace
