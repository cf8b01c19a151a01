// Imports from text: each format's cue reading, times, line breaks, and cues out of the time range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ConvertTestUtil.h"
#include "app/Env.h"
#include "convert/ConvertUtil.h"
#include "document/Errors.h"
#include "document/Simd.h"
#include "document/TextFile.h"

namespace {

struct TImportCase {
    const char* name;
    int code;
    double frameRate;
    const char* input;
    const char* syncs;  // SyncDump of the imported document
    int outOfRange = 0;
};

// Imports each case from a string with the case's format code and frame rate. Each case must
// report Imported, produce exactly the expected sync dump and count exactly the given number of
// cues left out. SCOPED_TRACE names the failing case, because all cases share one test.
void RunCases(const std::vector<TImportCase>& cases) {
    for (const TImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSAMIFile doc;
        const TImportResult r = ImportText(doc, c.code, QString::fromUtf8(c.input), TestOptions(c.frameRate));
        EXPECT_TRUE(r.Imported);
        EXPECT_EQ(SyncDump(doc), QString::fromUtf8(c.syncs));
        EXPECT_EQ(r.OutOfRange, c.outOfRange);
    }
}

// The same from the file's UTF-8 bytes, read in parts as small as they come: every cut gives what one
// reading gives.
void RunCasesFromBytesInParts(const std::vector<TImportCase>& cases) {
    // The parts are made small, so a cue's lines and its time line are cut across part joins.
    SetImportParts(8, 16);
    for (const TImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSAMIFile doc;
        const TImportResult r = ImportBytes(doc, c.code, QByteArray(c.input), TestOptions(c.frameRate));
        EXPECT_EQ(SyncDump(doc), QString::fromUtf8(c.syncs));
        EXPECT_EQ(r.OutOfRange, c.outOfRange);
    }
    // Puts back the part setting that the fixtures' TearDown also restores. The checks above are
    // EXPECT_ rather than ASSERT_, so this line is reached even after a failure.
    SetImportParts(qsizetype(1) << 18, 0);
}

// Each time-line field becomes milliseconds as hours·3600000 + minutes·60000 + seconds·1000 +
// fraction. For example, 100:00:00,000 gives 100 × 3600000 = 360000000. A minute field of three
// digits makes the time line fail, so its cue is left out and counted.
TEST(ImportSrt, CueReading) {
    RunCases({
        {"two cues", ifSrt, 0,
         "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\nWorld\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nBye\r\n",
         "1000 Hello<br>/World ; 2500 - ; 3000 Bye ; 4000 -"},
        {"coordinates after the end time", ifSrt, 0, "1\n00:00:01,000 --> 00:00:02,000 X1:10 X2:20\nHi\n",
         "1000 Hi ; 2000 -"},
        {"file ends on the time line", ifSrt, 0, "1\n00:00:01,000 --> 00:00:02,000", "1000 - ; 2000 -"},
        {"one-digit fields and hours past 99", ifSrt, 0, "1\n0:0:5,000 --> 100:00:00,000\nA\n", "5000 A ; 360000000 -"},
        {"largest two-digit fields", ifSrt, 0, "1\n99:59:59,999 --> 99:59:60,000\nA\n", "359999999 A ; 360000000 -"},
        {"a third minute digit is no cue", ifSrt, 0, "1\n00:000:01,000 --> 00:00:02,000\nA\n", "", 1},
        {"a time alone is no cue", ifSrt, 0, "1\n00:00:01,000\nA\n", ""},
    });
}

// Forms that the common readers of the format take, each read as most of them read it.
TEST(ImportSrt, FormsTheCommonReadersTake) {
    // The cases are kept in a vector so that the same list runs once as text and once as bytes
    // read in small parts.
    const std::vector<TImportCase> cases{
        // The fraction's digits are milliseconds whatever their count.
        {"two- and one-digit fractions", ifSrt, 0, "1\n00:00:01,50 --> 00:00:02,5\nA\n", "1050 A ; 2005 -"},
        {"four-digit fraction", ifSrt, 0, "1\n00:00:01,5000 --> 00:00:07,0001\nA\n", "6000 A ; 7001 -"},
        {"period before the fraction", ifSrt, 0, "1\n00:00:01.000 --> 00:00:02.000\nA\n", "1000 A ; 2000 -"},
        {"blanks around the arrow, or none", ifSrt, 0,
         "1\n00:00:01,000  -->\t00:00:02,000\nA\n\n2\n00:00:03,000-->00:00:04,000\nB\n",
         "1000 A ; 2000 - ; 3000 B ; 4000 -"},
        {"cues not parted by a blank line", ifSrt, 0,
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         "1000 A ; 2000 - ; 3000 B ; 4000 -"},
        {"a time line without its number ends the cue before", ifSrt, 0,
         "1\n00:00:01,000 --> 00:00:02,000\nA\n00:00:03,000 --> 00:00:04,000\nB\n",
         "1000 A ; 2000 - ; 3000 B ; 4000 -"},
        {"a number line in the text without a time line after it", ifSrt, 0,
         "1\n00:00:01,000 --> 00:00:02,000\nA\n42\nB\n\n2\n00:00:03,000 --> 00:00:04,000\n7\n",
         "1000 A<br>/42<br>/B ; 2000 - ; 3000 7 ; 4000 -"},
        {"text after a blank first line", ifSrt, 0,
         "1\n00:00:01,000 --> 00:00:02,000\n\n\nA\nB\n\n2\n00:00:05,000 --> 00:00:06,000\nC\n",
         "1000 A<br>/B ; 2000 - ; 5000 C ; 6000 -"},
        {"a cue without text clears at its start", ifSrt, 0,
         "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\n\n",
         "1000 - ; 3000 B ; 4000 - ; 5000 -"},
        {"a time line right after a time line", ifSrt, 0,
         "1\n00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\nB\n", "1000 - ; 2000 - ; 3000 B ; 4000 -"},
        // One cue that does not read leaves the others as they are, and is counted.
        {"a negative time is left out", ifSrt, 0,
         "1\n-00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n", "3000 B ; 4000 -", 1},
        {"a time line that does not read is left out", ifSrt, 0,
         "1\n00:00:01 --> 00:00:02\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n", "3000 B ; 4000 -", 1},
        {"a cue left out ends at the next time line", ifSrt, 0,
         "1\n999:00:00,000 --> 999:00:01,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n", "3000 B ; 4000 -", 1},
        {"hours beyond the time range are left out", ifSrt, 0,
         "1\n999:00:00,000 --> 999:00:01,000\nA\nB\n\n2\n00:00:01,000 --> 00:00:02,000\nC\n", "1000 C ; 2000 -", 1},
        {"hours beyond 64 bits are left out", ifSrt, 0, "1\n99999999999999999999:00:00,000 --> 00:00:01,000\nA\n", "",
         1},
    };
    // Each case is checked from text here and then from bytes in parts, so both reading paths must
    // give the same syncs and the same count of cues left out.
    RunCases(cases);
    // Cases left out are counted from bytes too, because the expected OutOfRange is compared in
    // both helpers.
    RunCasesFromBytesInParts(cases);
}

// The usual "hh:mm:ss,mmm --> hh:mm:ss,mmm" line is read by a quicker way than other forms: with any one
// character of it changed, the cue (or no cue) is what the general pattern gives. With the vector scans and
// with their plain twins.
TEST(ImportSrt, ChangedUsualTimeLinesReadAsTheGeneralPattern) {
    // Every case runs twice, once for each scan kind, so the vector scans and their plain twins
    // must agree with the pattern.
    for (const bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector scans" : "plain scans");
        simd::SetEnabled(vector);
        // The pattern is the general form of a time line: an optional minus, hours of any digit
        // count, minutes and seconds of one or two digits, a comma or period, and a fraction of
        // any length, with blanks or tabs around the arrow. It is anchored only at the start, so
        // text after the end time does not stop a match.
        const QRegularExpression pattern(QStringLiteral(
            "^[ \\t]*(-?)([0-9]+):([0-9]{1,2}):([0-9]{1,2})[,.]([0-9]+)[ \\t]*-->[ \\t]*(-?)([0-9]+):([0-9]{1,2}):"
            "([0-9]{1,2})[,.]([0-9]+)"));
        // The pattern has distinct digits in every field, so a change to any one of them shows up
        // in the expected times.
        const QString usual = QStringLiteral("12:34:56,789 --> 01:02:03,456");
        // The replacements include ASCII digits, separators and letters, and characters outside
        // ASCII. Among these, 0x130 and 0x13A share their low byte with '0' and ':', so any scan
        // that looks only at a low byte would be caught.
        const char16_t others[] = {u'0',
                                   u'9',
                                   u'5',
                                   u':',
                                   u',',
                                   u' ',
                                   u'\t',
                                   u'-',
                                   u'>',
                                   u'.',
                                   u'/',
                                   u'A',
                                   u'\x30' + 0x100,
                                   u'\x3A' + 0x100,
                                   u'\xFF10',
                                   u'\x2C' + 0xFF00,
                                   u'\xFFFF',
                                   u'\xD55C'};
        int cues = 0;
        // The bound is inclusive, so a character is also inserted after the last one.
        for (qsizetype at = 0; at <= usual.size(); ++at) {
            for (char16_t c : others) {
                // Each place changed, and one character more at each place.
                for (const QString& line :
                     {QString(usual).replace(at, 1, QChar(c)), QString(usual).insert(at, QChar(c))}) {
                    SCOPED_TRACE(line.toStdString());
                    QString expected;
                    const QRegularExpressionMatch m = pattern.match(line);
                    if (m.hasMatch()) {
                        // ms(1) reads captures 2 to 5 and ms(6) reads captures 7 to 10. The
                        // fraction is added as milliseconds whatever its length. For example, the
                        // unchanged line gives 12·3600000 + 34·60000 + 56·1000 + 789 = 45296789
                        // for its start.
                        auto ms = [&m](int k) {
                            return m.captured(k + 1).toLongLong() * 3600000 + m.captured(k + 2).toLongLong() * 60000 +
                                   m.captured(k + 3).toLongLong() * 1000 + m.captured(k + 4).toLongLong();
                        };
                        // A time below zero or beyond 32 bits leaves the cue out.
                        if (m.captured(1).isEmpty() && m.captured(6).isEmpty() &&
                            std::max(ms(1), ms(6)) <= std::numeric_limits<int32_t>::max()) {
                            expected = QString::number(ms(1)) + QStringLiteral(" A ; ") + QString::number(ms(6)) +
                                       QStringLiteral(" -");
                            ++cues;
                        }
                    }
                    // As text, and as the UTF-8 bytes of a file read in two parts (a cue after a blank line).
                    const QString text = QStringLiteral("1\n") + line + QStringLiteral("\nA\n");
                    TSAMIFile doc;
                    ImportText(doc, ifSrt, text, TestOptions());
                    EXPECT_EQ(SyncDump(doc), expected);
                    // Two parts of 8 each cut the first cue. The second cue, after a blank line,
                    // must come out as 9000/10000 whether or not the changed line read.
                    SetImportParts(8, 2);
                    TSAMIFile fromBytes;
                    ImportBytes(fromBytes, ifSrt,
                                (text + QStringLiteral("\n2\n00:00:09,000 --> 00:00:10,000\nB\n")).toUtf8(),
                                TestOptions());
                    SetImportParts(qsizetype(1) << 18, 0);
                    // When the changed line is no cue, only the second cue remains, so the
                    // separator is left off.
                    EXPECT_EQ(SyncDump(fromBytes), (expected.isEmpty() ? expected : expected + QStringLiteral(" ; ")) +
                                                       QStringLiteral("9000 B ; 10000 -"));
                }
            }
        }
        // This guards against a pattern or test loop that silently expects nothing, which would
        // make every comparison trivially pass.
        EXPECT_GT(cues, 100);  // the changes keep many lines cues
    }
    // Leaves the vector scans on for the tests that follow, whichever kind ran last.
    simd::SetEnabled(true);
}

// SpecialChange decides whether U+00B4 in cue text is replaced by an ASCII apostrophe. Without it,
// the character is kept as it is.
TEST(ImportSrt, AcuteAccentBecomesApostropheOnlyWhenAsked) {
    const QString text = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nIt\u00B4s\n");
    for (bool special : {false, true}) {
        TSAMIFile doc;
        TImportOptions o = TestOptions();
        o.SpecialChange = special;
        ImportText(doc, ifSrt, text, o);
        EXPECT_EQ(SyncDump(doc),
                  special ? QStringLiteral("1000 It's ; 2000 -") : QStringLiteral("1000 It\u00B4s ; 2000 -"));
    }
}

// SubRip fractions are read as decimal fractions of a second, unlike SRT. So ".5" gives 500 ms and
// ".25" gives 250 ms, and "[br]" in any case becomes a line break.
TEST(ImportSubRip, CueReading) {
    RunCases({
        {"centiseconds", ifSubRip, 0, "00:00:01.50,00:00:03.00\nHello\n", "1500 Hello ; 3000 -"},
        {"[br] in any case", ifSubRip, 0, "00:00:01.00,00:00:02.00\nOne[BR]Two[br]Three\n",
         "1000 One<br>/Two<br>/Three ; 2000 -"},
        // The fraction is a decimal fraction of a second, whatever its number of digits.
        {"one-digit fraction", ifSubRip, 0, "00:00:01.5,00:00:02.25\nA\n", "1500 A ; 2250 -"},
        {"three-digit fraction", ifSubRip, 0, "00:00:01.500,00:00:02.001\nA\n", "1500 A ; 2001 -"},
        {"header lines are skipped", ifSubRip, 0,
         "[INFORMATION]\n[TITLE]x\n[END INFORMATION]\n[SUBTITLE]\n01:00:00.00,01:00:01.00\nA\n",
         "3600000 A ; 3601000 -"},
        // Layouts the common readers take, as for SRT.
        {"text after a blank first line", ifSubRip, 0, "00:00:01.00,00:00:02.00\n\nA\n", "1000 A ; 2000 -"},
        {"cues not parted by a blank line", ifSubRip, 0, "00:00:01.00,00:00:02.00\nA\n00:00:03.00,00:00:04.00\nB\n",
         "1000 A ; 2000 - ; 3000 B ; 4000 -"},
        {"minutes beyond 32 bits are left out", ifSubRip, 0,
         "0:99999999999:0.00,0:99999999999:1.00\nA\n\n00:00:01.00,00:00:02.00\nB\n", "1000 B ; 2000 -", 1},
    });
}

// Frames are turned into milliseconds by the rate. For example, frame 48 at 23.976 gives 48 /
// 23.976 × 1000 ≈ 2002, and frame 1 at 29.97 gives about 33.4, which rounds to 33.
TEST(ImportSub, CueReading) {
    RunCases({
        {"line break and 23.976", ifSub, 23.976, "{0}{48}Hello|World\n", "0 Hello<br>/World ; 2002 -"},
        {"25 fps", ifSub, 25.0, "{25}{50}A\n", "1000 A ; 2000 -"},
        {"29.97 fps", ifSub, 29.97, "{1}{30}A\n", "33 A ; 1001 -"},
        {"no text", ifSub, 25.0, "{10}{20}\n{30}{40}B\n", "400 - ; 800 - ; 1200 B ; 1600 -"},
        {"line codes", ifSub, 25.0, "{0}{25}{y:i}A|{y:bu}B|C\n", "0 <i>A</i><br>/<b><u>B</u></b><br>/C ; 1000 -"},
        {"cue codes and colours", ifSub, 25.0, "{0}{25}{Y:i}{c:$0000FF}A|{C:$FF0000}B\n",
         "0 <i><font color=\"#0000FF\"><font color=\"#FF0000\">A</font><br>/B</font></i> ; 1000 -"},
        {"other codes are left out", ifSub, 25.0, "{0}{25}{f:Arial}{s:20}{P:1}A {not a code}\n",
         "0 A {not a code} ; 1000 -"},
        // The first cue may declare the rate; an explicit rate is kept, the declaring cue is never a caption.
        {"declared rate given way to a chosen one", ifSub, 25.0, "{1}{1}23.976\n{25}{50}A\n", "1000 A ; 2000 -"},
        {"a later cue that is a number is a caption", ifSub, 25.0, "{25}{50}A\n{1}{1}30\n",
         "1000 A ; 2000 - ; 40 30 ; 40 -"},
        {"frames that do not read are left out", ifSub, 25.0, "{25}{x}A\n{25}{50}B\n", "1000 B ; 2000 -", 1},
        // 3,000,000 frames times 1,000 does not fit 32 bits; the time itself does.
        {"frame beyond 2,147,483", ifSub, 25.0, "{3000000}{3000025}A\n", "120000000 A ; 120001000 -"},
        {"time beyond 32 bits is left out", ifSub, 25.0, "{99999999999}{99999999999}A\n{0}{25}B\n", "0 B ; 1000 -", 1},
        {"frame beyond 64 bits is left out", ifSub, 25.0, "{99999999999999999999999}{1}A\n", "", 1},
    });
}

// Each case gives the rate used by the import and the rate SubDeclaredFrameRate finds in the text,
// which is 0 when there is none. Without a declaration, the used rate is 23.976, so frame 24 gives
// 24 / 23.976 × 1000 ≈ 1001.
TEST(ImportSub, DeclaredFrameRate) {
    const struct {
        const char* text;
        double rate;  // 0: as the file declares
        const char* syncs;
        double used, declared;
    } cases[] = {
        {"{1}{1}25\n{25}{50}A\n", 0, "1000 A ; 2000 -", 25.0, 25.0},
        {"{0}{0}29.970\n{30}{60}A\n", 0, "1001 A ; 2002 -", 29.97, 29.97},
        {"{1}{1}23.976\n{24}{48}A\n", 30.0, "800 A ; 1600 -", 30.0, 23.976},
        {"{24}{48}A\n", 0, "1001 A ; 2002 -", 23.976, 0},
        // Not a rate, or not at the start: a caption.
        {"{1}{1}2\n", 0, "42 2 ; 42 -", 23.976, 0},
        {"{5}{25}25\n", 0, "209 25 ; 1043 -", 23.976, 0},
    };
    // The "{1}{1}2" case shows that a number which is no accepted rate becomes a caption at frame
    // 1. That is 1 / 23.976 × 1000 ≈ 42 ms, with its clear at the same time because the end frame
    // equals the start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSAMIFile doc;
        const TImportResult r = ImportText(doc, ifSub, QString::fromUtf8(c.text), TestOptions(c.rate));
        EXPECT_EQ(SyncDump(doc), QString::fromUtf8(c.syncs));
        EXPECT_DOUBLE_EQ(r.FrameRate, c.used);
        EXPECT_DOUBLE_EQ(SubDeclaredFrameRate(QString::fromUtf8(c.text)), c.declared);
    }
}

// A negative, infinite or NaN rate makes the import throw EConvertError before the document is
// filled. This holds even though the input itself reads.
TEST(ImportSub, BadFrameRateIsRefused) {
    for (double rate : {-25.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        TSAMIFile doc;
        EXPECT_THROW(ImportText(doc, ifSub, QStringLiteral("{0}{25}A\n"), TestOptions(rate)), EConvertError) << rate;
        EXPECT_FALSE(doc.Filled());
    }
}

// RT times come from the begin and end attributes. A cue whose end meets the next begin gets no
// clear sync in between. Inside a window, a cue lasts until the next begin, and the last one until
// the window's duration.
TEST(ImportRT, CueReading) {
    RunCases({
        {"one line per cue", ifRT, 0,
         "<clear/><time begin=\"00:00:01.00\" end=\"00:00:02.50\"/>Hello<br/>World\n"
         "<clear/><time begin=\"01:00:00.00\" end=\"01:00:01.00\"/>B\n",
         "1000 Hello<br>/World ; 2500 - ; 3600000 B ; 3601000 -"},
        {"bold left open goes on until closed", ifRT, 0,
         "<clear/><time begin=\"00:00:01.00\" end=\"00:00:02.00\"/><b>A\n"
         "<clear/><time begin=\"00:00:03.00\" end=\"00:00:04.00\"/>B</b>\n"
         "<clear/><time begin=\"00:00:05.00\" end=\"00:00:06.00\"/>C\n",
         "1000 <b>A ; 2000 - ; 3000 <b>B</b> ; 4000 - ; 5000 C ; 6000 -"},
        {"back-to-back cues leave no clear between them", ifRT, 0,
         "<clear/><time begin=\"00:00:01.00\" end=\"00:00:03.00\"/>A\n<clear/><time begin=\"00:00:03.00\" "
         "end=\"00:00:04.00\"/>B\n",
         "1000 A ; 3000 B ; 4000 -"},
        {"window file: each cue lasts until the next, the last until the window ends", ifRT, 0,
         "<window duration=\"00:00:30.00\" wordwrap=\"true\">\n<time begin=\"00:00:01.00\"/>\n<clear/>First\n"
         "<time begin=\"5.5\"/>\n<clear/>Second\nline\n</window>\n",
         "1000 First ; 5500 Second line ; 30000 -"},
        {"time tag before the clear tag", ifRT, 0, "<time begin=\"00:00:01.00\" end=\"00:00:02.00\"/><clear/>A\n",
         "1000 A ; 2000 -"},
        {"last cue without end or window", ifRT, 0, "<time begin=\"00:00:01.00\"/>A\n", "1000 A ; 6000 -"},
        {"begin beyond the time range is left out", ifRT, 0,
         "<time begin=\"999:00:00.00\"/>A\n<time begin=\"00:00:01.00\" end=\"00:00:02.00\"/>B\n", "1000 B ; 2000 -", 1},
        {"begin beyond 64 bits is left out", ifRT, 0, "<time begin=\"99999999999999999999\"/>A\n", "", 1},
    });
}

// STL times end in frames. At 25 fps, 00:00:01:12 gives 1000 + 12 × 40 = 1480 ms. A semicolon
// before the frame marks drop-frame counting at 29.97.
TEST(ImportSTL, CueReading) {
    RunCases({
        {"25 fps", ifSTL, 25.0, "00:00:01:12,00:00:03:00,Hello|World\n", "1480 Hello<br>World ; 3000 -"},
        {"settings and comments are skipped", ifSTL, 25.0,
         "//Font\n$FontName = Arial\n\n00:00:01:00 , 00:00:02:00 , A\n", "1000 A ; 2000 -"},
        {"drop frame at 29.97", ifSTL, 29.97, "00:01:00;02,00:10:00;00,A\n", "60060 A ; 600000 -"},
        {"cues that meet leave no clear", ifSTL, 25.0, "00:00:01:00,00:00:02:00,A\n00:00:02:00,00:00:03:00,B\n",
         "1000 A ; 2000 B ; 3000 -"},
    });
}

// A cue that types a tag of the body's shape keeps its words: the tag is text, not a sync or paragraph.
TEST(ImportCommon, CueTextThatLooksLikeSamiStructureIsText) {
    // Tags that could end or start a sync, paragraph or body, and comment openers, have their '<'
    // escaped as &lt;. Other tags, such as <i> and </P>, are kept as written.
    RunCases({
        {"SRT", ifSrt, 0, "1\n00:00:01,000 --> 00:00:02,000\n<SYNC Start=5000> x <P Class=EN>y\n</BODY><!-- z\n",
         "1000 &lt;SYNC Start=5000> x &lt;P Class=EN>y<br>/&lt;/BODY>&lt;!-- z ; 2000 -"},
        {"SRT keeps other tags", ifSrt, 0, "1\n00:00:01,000 --> 00:00:02,000\n<i>a</i> <pre>b </P></SYNC> <p>\n",
         "1000 <i>a</i> <pre>b </P></SYNC> &lt;p> ; 2000 -"},
        {"SubRip text", ifSubRip, 0, "00:00:01.00,00:00:02.00\n<sync start=1>[br]<P>\n",
         "1000 &lt;sync start=1><br>/&lt;P> ; 2000 -"},
        {"MicroDVD", ifSub, 25.0, "{25}{50}<SYNC Start=1>A|<p>B\n", "1000 &lt;SYNC Start=1>A<br>/&lt;p>B ; 2000 -"},
        {"SSA/ASS", ifASS, 0,
         "[Script Info]\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,<SYNC Start=9>{\\i1}A\\N</SAMI>\n",
         "1000 &lt;SYNC Start=9><i>A<br>/&lt;/SAMI> ; 2000 -"},
    });
    // The same from UTF-8 bytes, read the direct way.
    TSAMIFile doc;
    // The same escaping must hold on the direct byte path with non-ASCII text. r.Direct confirms
    // this path was taken, not a fallback to loading the SAMI text.
    const TImportResult r =
        ImportBytes(doc, ifSrt, QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\xED\x95\x9C <\xC5\xBFYNC Start=1>\n"),
                    TestOptions());
    EXPECT_TRUE(r.Direct);
    EXPECT_EQ(SyncDump(doc), QStringLiteral("1000 \uD55C &lt;\u017FYNC Start=1> ; 2000 -"));
}

// The document is first filled with one cue. Every failed import after that must report not
// Imported and leave its dump unchanged.
TEST(ImportCommon, MissingOrEmptyFileLeavesTheDocumentAlone) {
    TSAMIFile doc;
    ImportText(doc, ifSrt, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nKeep\n"), TestOptions());
    const QString before = SyncDump(doc);
    EXPECT_FALSE(ImportText(doc, ifSrt, QString(), TestOptions()).Imported);
    EXPECT_FALSE(ImportSrt(doc, QStringLiteral("/nonexistent/x.srt"), false, TestHeader()).Imported);
    // Files with no text: nothing at all, or a byte-order mark alone.
    QTemporaryDir dir;
    // The three byte sets are: nothing at all, the UTF-8 byte-order mark, and the UTF-16 LE mark.
    // Each is tried both as bytes and as a file on disk.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE")}) {
        EXPECT_FALSE(ImportBytes(doc, ifSrt, bytes, TestOptions()).Imported);
        // One path is reused, and Truncate makes each round's file hold only its own bytes.
        const QString path = dir.filePath(QStringLiteral("empty.srt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_FALSE(ImportSrt(doc, path, false, TestHeader()).Imported);
    }
    EXPECT_EQ(SyncDump(doc), before);
}

// The first call expects KRCC from TestHeader. The second expects ENCC for a header with no style
// rules at all, so that value is the fallback.
TEST(ImportCommon, ParagraphClassComesFromTheFirstClassRule) {
    EXPECT_EQ(ImportParagraphClass(TestHeader()), QStringLiteral("KRCC"));
    EXPECT_EQ(ImportParagraphClass({QStringLiteral("<SAMI>"), QStringLiteral("<BODY>")}), QStringLiteral("ENCC"));
    // Without a template the built-in header (class KR) carries the file's name as its title.
    TImportOptions o;
    o.Title = QStringLiteral("movie.srt");
    const TImportText t = BuildImportText(ifSrt, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n"), o);
    EXPECT_EQ(t.ParagraphClass, QStringLiteral("KR"));
    EXPECT_TRUE(t.Sami.contains(QStringLiteral("<Title>movie.srt</Title>")));
    EXPECT_TRUE(t.Sami.contains(QStringLiteral("<SYNC Start=1000><P Class=KR>\r\nA<br>\r\n")));
}

// The log is checked through the files written under the environment's log folder. So the
// environment must point at a temporary config and home before TMyEnv is built.
TEST(ImportCommon, CuesLeftOutAreCountedInTheLog) {
    QTemporaryDir root;
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME"), oldHome = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    const QString prog = root.filePath(QStringLiteral("prog")) + QLatin1Char('/');
    QDir().mkpath(prog);
    {
        TMyEnv env(prog);
        // Log level 1 is set before the import so that the left-out count reaches the log file.
        env.FLogLevel = 1;
        MyEnv = &env;
        TSAMIFile doc;
        const TImportResult r =
            ImportText(doc, ifSub, QStringLiteral("{99999999999}{99999999999}A\n{0}{25}B\n"), TestOptions());
        // MyEnv is cleared before env goes out of scope, so no later code holds a pointer to the
        // destroyed object.
        MyEnv = nullptr;
        EXPECT_EQ(r.OutOfRange, 1);
        QString log;
        for (const QString& f : QDir(env.LogFolder()).entryList(QDir::Files)) log += ReadTextFile(env.LogFolder() + f);
        EXPECT_TRUE(log.contains(
            QStringLiteral("MicroDVD import: 1 cue(s) left out, their times unreadable or outside the range")))
            << log.toStdString();
    }
    qputenv("XDG_CONFIG_HOME", oldXdg);
    qputenv("HOME", oldHome);
    // qputenv with a null array would leave the variable defined but empty, so a variable that was
    // absent beforehand is removed instead.
    if (oldXdg.isNull()) qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
