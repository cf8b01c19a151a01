// SRT and STL exports of one language, STL timecodes, and how the files are written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "ConvertTestUtil.h"
#include "convert/ConvertUtil.h"
#include "document/Errors.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

namespace {

// Wraps sync lines in the test header, joined with CRLF, and in the closing BODY and SAMI tags.
QString Body(const char* body) {
    return TestHeader().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + QString::fromUtf8(body) +
           QStringLiteral("\r\n</BODY>\r\n</SAMI>\r\n");
}

// Loads with loNone and returns the same document.
TSAMIFile* Loaded(TSAMIFile& doc, const char* body) {
    doc.LoadSAMI(Body(body), loNone);
    return &doc;
}

// Cues are numbered from 1, times use a comma before the milliseconds, and lines end in CRLF. A
// cue ends at the next sync, and an &nbsp; sync ends it without a cue of its own. A <br> becomes a
// line break. The last cue lasts 5 s (1000 to 6000). Only a sync's first paragraph of the language
// counts. Blank or whitespace-only lines are dropped, a start of -500 is written as 0, and other
// tags are kept.
TEST(ExportSrt, Cues) {
    struct {
        const char* name;
        const char* body;
        const char* srt;
    } cases[] = {
        {"text, text, clear",
         "<SYNC Start=1000><P Class=KRCC>One<SYNC Start=3000><P Class=KRCC>Two<br>lines<SYNC Start=4000><P "
         "Class=KRCC>&nbsp;",
         "1\r\n00:00:01,000 --> 00:00:03,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\nlines\r\n\r\n"},
        {"last cue lasts 5 seconds", "<SYNC Start=1000><P Class=KRCC>Only",
         "1\r\n00:00:01,000 --> 00:00:06,000\r\nOnly\r\n\r\n"},
        {"first paragraph of the language only",
         "<SYNC Start=1000><P Class=KRCC>First<P Class=KRCC>Second<SYNC Start=2000><P Class=KRCC>&nbsp;",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst\r\n\r\n"},
        // A blank line would end the cue for every reader.
        {"empty lines inside a paragraph are dropped",
         "<SYNC Start=1000><P Class=KRCC>A<br>\r\n<br>\r\n   \r\nB<SYNC Start=2000><P Class=KRCC>&nbsp;",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\nB\r\n\r\n"},
        {"negative start is written as zero", "<SYNC Start=-500><P Class=KRCC>Neg<SYNC Start=700><P Class=KRCC>&nbsp;",
         "1\r\n00:00:00,000 --> 00:00:00,700\r\nNeg\r\n\r\n"},
        {"other tags stay", "<SYNC Start=0><P Class=KRCC><i>It</i><SYNC Start=10><P Class=KRCC>&nbsp;",
         "1\r\n00:00:00,000 --> 00:00:00,010\r\n<i>It</i>\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSAMIFile doc;
        Loaded(doc, c.body);
        EXPECT_EQ(SrtText(doc, doc.GetLangKind(0)), QString::fromUtf8(c.srt));
    }
}

// Where a cue ends when the next sync is not later than its start; SRT and STL share the rule.
TEST(ExportCueEnd, NextSyncAtOrBeforeTheStart) {
    // If the next sync is not earlier than the start, it is the end, even when equal. That gives
    // 1000-1000 for two speakers or an at-once clear. If the next sync is earlier, the end is the
    // first later sync after it, and one at the same time is skipped (5000, then 1000, 5000, 6000
    // gives 5000-6000). With no later sync the end is start + 5000, so 9000 ends at 14000.
    struct {
        const char* name;
        const char* body;
        const char* ends;  // "start-end" per cue
    } cases[] = {
        {"two speakers at one time: the first ends there, the second at the clear",
         "<SYNC Start=1000><P Class=KRCC>A<SYNC Start=1000><P Class=KRCC>B<SYNC Start=3000><P Class=KRCC>&nbsp;",
         "1000-1000 1000-3000"},
        {"a zero-length cue stays zero-length",
         "<SYNC Start=1000><P Class=KRCC>A<SYNC Start=1000><P Class=KRCC>&nbsp;<SYNC Start=2000><P Class=KRCC>B"
         "<SYNC Start=2500><P Class=KRCC>&nbsp;",
         "1000-1000 2000-2500"},
        {"an earlier next sync: the first later one after it",
         "<SYNC Start=9000><P Class=KRCC>Late<SYNC Start=2000><P Class=KRCC>Early<SYNC Start=9500><P Class=KRCC>&nbsp;",
         "9000-9500 2000-9500"},
        {"an earlier next sync and none later: 5 seconds",
         "<SYNC Start=9000><P Class=KRCC>Late<SYNC Start=2000><P Class=KRCC>Early<SYNC Start=3000><P Class=KRCC>&nbsp;",
         "9000-14000 2000-3000"},
        {"a later sync at the same time as the start is not later",
         "<SYNC Start=5000><P Class=KRCC>A<SYNC Start=1000><P Class=KRCC>&nbsp;<SYNC Start=5000><P Class=KRCC>&nbsp;"
         "<SYNC Start=6000><P Class=KRCC>&nbsp;",
         "5000-6000"},
        {"the last cue: 5 seconds", "<SYNC Start=1000><P Class=KRCC>Only", "1000-6000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSAMIFile doc;
        Loaded(doc, c.body);
        QStringList ends;
        // Called once per cue in document order, with its start and end in milliseconds; clears
        // call it for nothing.
        convert::ForEachExportCue(doc, doc.GetLangKind(0), [&](const convert::TExportCue& cue) {
            ends << QStringLiteral("%1-%2").arg(cue.Start).arg(cue.End);
        });
        EXPECT_EQ(ends.join(QLatin1Char(' ')), QString::fromUtf8(c.ends));
    }
    // Both exports write those ends.
    TSAMIFile doc;
    // Uses the two-speakers case so both exports show the zero-length first cue: 1000-1000 in SRT
    // and 00:00:01:00 twice in STL at 25 fps.
    Loaded(doc, cases[0].body);
    EXPECT_TRUE(SrtText(doc, doc.GetLangKind(0))
                    .contains(QStringLiteral("00:00:01,000 --> 00:00:01,000\r\nA\r\n\r\n2\r\n00:00:01,000 --> ")));
    EXPECT_TRUE(StlText(doc, 25.0, doc.GetLangKind(0))
                    .endsWith(QStringLiteral("00:00:01:00,00:00:01:00,A\r\n00:00:01:00,00:00:03:00,B\r\n")));
}

// AppendSrtTime must write each value as the document core's MsToSrtTime does. The values include
// a negative, second, minute and hour borders, 100 hours, and one past INT32_MAX.
TEST(ExportSrt, TimeTextIsTheDocumentCoresOne) {
    for (int64_t ms : {int64_t(-5), int64_t(0), int64_t(7), int64_t(999), int64_t(1000), int64_t(59999),
                       int64_t(3600000), int64_t(3723456), int64_t(360000000), int64_t(INT32_MAX) + 5000}) {
        QString s;
        convert::AppendSrtTime(s, ms);
        EXPECT_EQ(s, MsToSrtTime(ms)) << ms;
    }
}

// The file bytes are the UTF-8 mark followed by the text's UTF-8. The lone high surrogate comes
// out as '?', just as toUtf8 gives it.
TEST(ExportSrt, FileBytesAreTheTextInUtf8) {
    TSAMIFile doc;
    QString body = QStringLiteral("<SYNC Start=1000><P Class=KRCC>a\u00E9\u3131\U0001F600 lone ");
    body += QChar(0xD800);
    body += QStringLiteral(" end<SYNC Start=2000><P Class=KRCC>&nbsp;");
    doc.LoadSAMI(TestHeader().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + body +
                     QStringLiteral("\r\n</BODY>\r\n</SAMI>\r\n"),
                 loNone);
    const QByteArray bytes = SrtFileBytes(doc, doc.GetLangKind(0));
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + SrtText(doc, doc.GetLangKind(0)).toUtf8());
    EXPECT_TRUE(bytes.contains("lone ? end"));
}

// The first class is language 0 and the second is language 1. Each language's cue ends at that
// language's next sync: Korean at its clear at 3000, English at 2000.
TEST(ExportSrt, OneLanguageOfTwo) {
    TSAMIFile doc;
    doc.LoadSAMI(
        QStringLiteral(
            "<SAMI><HEAD><STYLE><!--\r\n.KRCC {x:y}\r\n.ENCC {x:y}\r\n--></STYLE></HEAD>\r\n<BODY>\r\n"
            "<SYNC Start=1000><P Class=KRCC>Korean<P Class=ENCC>English\r\n"
            "<SYNC Start=2000><P Class=ENCC>&nbsp;\r\n<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n</BODY></SAMI>\r\n"),
        loNone);
    ASSERT_EQ(doc.LangKind.Count(), 2);
    EXPECT_EQ(SrtText(doc, doc.GetLangKind(0)), QStringLiteral("1\r\n00:00:01,000 --> 00:00:03,000\r\nKorean\r\n\r\n"));
    EXPECT_EQ(SrtText(doc, doc.GetLangKind(1)),
              QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nEnglish\r\n\r\n"));
}

// Bytes returns an empty array when the file cannot be opened, so a missing file fails the
// comparison instead of the test crashing.
class ExportFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The old 5000-byte file is replaced rather than overwritten in place: its content is not left at
// the end, and no other file is left in the directory.
TEST_F(ExportFiles, SrtIsUtf8WithMarkAndReplacesTheFile) {
    TSAMIFile doc;
    Loaded(doc, "<SYNC Start=1000><P Class=KRCC>한글 똠 é \U0001F600<SYNC Start=2000><P Class=KRCC>&nbsp;");
    const QString path = Path("out.srt");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
    old.close();
    ASSERT_TRUE(Write2SRT(doc, path, doc.GetLangKind(0)));
    EXPECT_EQ(Bytes(path),
              QByteArray("\xEF\xBB\xBF") +
                  QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n한글 똠 é \U0001F600\r\n\r\n").toUtf8());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.srt")});
}

// A large file holding every kind of character the UTF-8 writer treats apart, wherever it stands in a run of
// ASCII ones: the file written is the bytes made, and those are the text in UTF-8.
TEST_F(ExportFiles, LargeSrtFileIsTheTextInUtf8) {
    // One character of each kind the UTF-8 writer treats apart: two-, three- and four-byte forms,
    // a lone high and a lone low surrogate, and DEL, the last ASCII code. Padding of i % 23, i %
    // 11 and i % 17 letters puts them at many offsets within the ASCII runs.
    const QString odd[] = {QStringLiteral("\u00E9"), QStringLiteral("\uD55C"), QStringLiteral("\U0001F600"),
                           QString(QChar(0xD800)),   QString(QChar(0xDC00)),   QStringLiteral("\u007F")};
    QString body;
    for (int i = 0; i < 20000; ++i) {
        body += QStringLiteral("<SYNC Start=%1><P Class=KRCC>").arg(i * 1000);
        body += QString(i % 23, QLatin1Char('a')) + odd[i % 6] + QString(i % 11, QLatin1Char('b'));
        body +=
            QStringLiteral("<br>\r\n") + QString(i % 17, QLatin1Char('c')) + odd[(i / 6) % 6] + QStringLiteral("\r\n");
    }
    TSAMIFile doc;
    doc.LoadSAMI(TestHeader().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + body +
                     QStringLiteral("</BODY>\r\n</SAMI>\r\n"),
                 loNone);
    const QByteArray whole = SrtFileBytes(doc, doc.GetLangKind(0));
    // Keeps the test honest about size: 20000 cues must give more than 1.1 MB.
    ASSERT_GT(whole.size(), 1100000);
    EXPECT_EQ(whole, QByteArray("\xEF\xBB\xBF") + SrtText(doc, doc.GetLangKind(0)).toUtf8());
    const QString path = Path("big.srt");
    ASSERT_TRUE(Write2SRT(doc, path, doc.GetLangKind(0)));
    // The file written must hold exactly the bytes SrtFileBytes made.
    EXPECT_EQ(Bytes(path), whole);
}

// A document that was never loaded makes both writers return false, and no file is created.
TEST_F(ExportFiles, NotFilledDocumentWritesNothing) {
    TSAMIFile doc;
    EXPECT_FALSE(Write2SRT(doc, Path("a.srt"), LANG_ALL));
    EXPECT_FALSE(Write2STL(doc, Path("a.stl"), 25.0, LANG_ALL));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// An emoji is outside code page 949, so the STL writer throws EEncodingError before touching the
// file, and the old content "old" stays.
TEST_F(ExportFiles, StlRefusesWhatCodePage949CannotHoldAndKeepsTheOldFile) {
    TSAMIFile doc;
    Loaded(doc, "<SYNC Start=1000><P Class=KRCC>smile \U0001F600<SYNC Start=2000><P Class=KRCC>&nbsp;");
    const QString path = Path("out.stl");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_THROW(Write2STL(doc, path, 25.0, doc.GetLangKind(0)), EEncodingError);
    EXPECT_EQ(Bytes(path), QByteArray("old"));
}

TEST_F(ExportFiles, StlFileIsCodePage949) {
    TSAMIFile doc;
    Loaded(doc, "<SYNC Start=1000><P Class=KRCC>똠<SYNC Start=2000><P Class=KRCC>&nbsp;");
    const QString path = Path("out.stl");
    ASSERT_TRUE(Write2STL(doc, path, 25.0, doc.GetLangKind(0)));
    const QByteArray b = Bytes(path);
    // The syllable must be written as its two code page 949 bytes, and hex goes into the message
    // on failure.
    EXPECT_TRUE(b.endsWith(QByteArray("00:00:01:00,00:00:02:00,") + QByteArray("\x8c\x63") + "\r\n"))
        << b.toHex().toStdString();
}

// The STL text is a FRAMERATE comment, a fixed settings block and "//Subtitles", then one
// "start,end,text" line per cue. Lines joined by <br> or by a raw line break are separated by '|'.
// At 23.976 fps, 3999 ms is written as 00:00:04:00. A start of -40 is written as zero, and the
// last cue's end of -40 + 5000 = 4960 ms is frame 23 of second 4.
TEST(ExportStl, SettingsAndCues) {
    TSAMIFile doc;
    Loaded(doc,
           "<SYNC Start=1000><P Class=KRCC>Top<br>\r\nBottom<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
           "<SYNC Start=3000><P Class=KRCC>Two\r\nlines<SYNC Start=3999><P Class=KRCC>&nbsp;\r\n<SYNC Start=-40><P "
           "Class=KRCC>Neg");
    // The rate keeps its period in a locale that writes a comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString stl = StlText(doc, 23.976, doc.GetLangKind(0));
    // The default locale is put back at once, so other tests do not run under the German one.
    QLocale::setDefault(before);
    EXPECT_EQ(
        stl,
        QStringLiteral(
            "//FRAMERATE (23.976)\r\n$FONTNAME = Gulim\r\n$FONTSIZE = 24\r\n$BOLD = TRUE\r\n$UNDERLINED = FALSE\r\n"
            "$ITALIC = FALSE\r\n$HORZALIGN = Left\r\n$VERTALIGN = Bottom\r\n$XOFFSET = 11\r\n$YOFFSET = 3\r\n"
            "$CONTRAST1 = 15\r\n$CONTRAST2 = 0\r\n$CONTRAST3 = 15\r\n$CONTRAST4 = 0\r\n$TAPEOFFSET = FALSE\r\n\r\n"
            "//Subtitles\r\n00:00:01:00,00:00:02:00,Top|Bottom\r\n00:00:03:00,00:00:04:00,Two|lines\r\n"
            "00:00:00:00,00:00:04:23,Neg\r\n"));
    // At 29.97 fps the first line names the NTSC system instead of a frame rate.
    EXPECT_TRUE(StlText(doc, 29.97, doc.GetLangKind(0)).startsWith(QStringLiteral("//TVSYSTEM = NTSC (29.970)\r\n")));
    // Zero, negative, infinite and NaN rates all throw EConvertError instead of producing
    // timecodes.
    for (double rate : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_THROW(StlText(doc, rate, doc.GetLangKind(0)), EConvertError) << rate;
}

// At 25 fps, 1 s and 12 frames is 1000 + 12*40 = 1480 ms. At 29.97 drop-frame, 00:01:00:02 is
// frame 1800, which is 1800/29.97 s = 60060 ms, and the tenth minute has no dropped labels, giving
// exactly 600000. At 23.976 fps, frame 23 is 959 ms.
TEST(StlTimecode, BothWays) {
    struct {
        int h, m, s, f;
        double rate;
        int64_t ms;
    } toMs[] = {
        {0, 0, 1, 12, 25.0, 1480},    {0, 1, 0, 2, 29.97, 60060}, {0, 10, 0, 0, 29.97, 600000},
        {1, 0, 0, 0, 29.97, 3600000}, {0, 0, 0, 1, 29.97, 33},    {1, 2, 5, 1, 25.0, 3725040},
        {0, 0, 0, 23, 23.976, 959},
    };
    for (const auto& c : toMs)
        EXPECT_EQ(StlTimecodeToMs(c.h, c.m, c.s, c.f, c.rate), c.ms) << c.h << ":" << c.m << ":" << c.s << ":" << c.f;
    struct {
        int64_t ms;
        double rate;
        const char* tc;
    } toTc[] = {
        {60060, 29.97, "00:01:00:02"},  {600000, 29.97, "00:10:00:00"},    {3600000, 29.97, "01:00:00:00"},
        {3725040, 25.0, "01:02:05:01"}, {999, 25.0, "00:00:01:00"},        {980, 25.0, "00:00:00:24"},
        {999, 23.976, "00:00:01:00"},   {999, 30.0, "00:00:01:00"},        {-5, 25.0, "00:00:00:00"},
        {-5, 29.97, "00:00:00:00"},     {360000000, 25.0, "100:00:00:00"},
    };
    for (const auto& c : toTc)
        EXPECT_EQ(MsToStlTimecode(c.ms, c.rate), QString::fromLatin1(c.tc)) << c.ms << " at " << c.rate;
    // Every drop-frame label written reads back as the same frame.
    for (int64_t ms = 0; ms < 700000; ms += 367) {
        const QString tc = MsToStlTimecode(ms, 29.97);
        const QStringList p = tc.split(QLatin1Char(':'));
        const int64_t back = StlTimecodeToMs(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt(), 29.97);
        ASSERT_LE(std::abs(back - ms), 17) << ms << " -> " << tc.toStdString();
    }
}

}  // namespace
