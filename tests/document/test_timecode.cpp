// Time texts, sync-tag helpers and the string routines of the document core.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "document/Errors.h"
#include "document/SAMIEditor.h"
#include "document/StrList.h"
#include "document/uTimeCode.h"

namespace {

// Each value goes through three formatters. SecondsToClockText reads it as seconds, while
// MsToClockText and MsToSrtTime read it as milliseconds. So 3661 gives 1:01:01 as seconds but
// 0:00:03 and 00:00:03,661 as milliseconds.
TEST(TimeCode, ClockTexts) {
    struct Case {
        int64_t v;
        const char* sec;
        const char* ms;
        const char* srt;
    };
    // The -5 row shows how negatives are handled: the seconds formatter puts the sign inside the
    // seconds field, while both millisecond formatters give zero.
    const Case cases[] = {
        {59, "0:00:59", "0:00:00", "00:00:00,059"},   {60, "0:01:00", "0:00:00", "00:00:00,060"},
        {3599, "0:59:59", "0:00:03", "00:00:03,599"}, {3600, "1:00:00", "0:00:03", "00:00:03,600"},
        {3661, "1:01:01", "0:00:03", "00:00:03,661"}, {0, "0:00:00", "0:00:00", "00:00:00,000"},
        {-5, "0:00:-05", "0:00:00", "00:00:00,000"},  {7, "0:00:07", "0:00:00", "00:00:00,007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecondsToClockText(static_cast<int32_t>(c.v)), QString::fromLatin1(c.sec)) << c.v;
        EXPECT_EQ(MsToClockText(c.v), QString::fromLatin1(c.ms)) << c.v;
        EXPECT_EQ(MsToSrtTime(c.v), QString::fromLatin1(c.srt)) << c.v;
    }
    struct MsCase {
        int64_t v;
        const char* clock;
        const char* srt;
    };
    // Hours neither wrap at 24 nor stop at two digits: 360000000 ms is 100 h. The clock text drops
    // milliseconds without rounding, so 999 gives 0:00:00, and 3723456 splits as 1 h 2 m 3 s 456
    // ms.
    const MsCase ms[] = {
        {999, "0:00:00", "00:00:00,999"},          {5000, "0:00:05", "00:00:05,000"},
        {7200000, "2:00:00", "02:00:00,000"},      {3600000, "1:00:00", "01:00:00,000"},
        {360000000, "100:00:00", "100:00:00,000"}, {3723456, "1:02:03", "01:02:03,456"},
    };
    for (const MsCase& c : ms) {
        EXPECT_EQ(MsToClockText(c.v), QString::fromLatin1(c.clock)) << c.v;
        EXPECT_EQ(MsToSrtTime(c.v), QString::fromLatin1(c.srt)) << c.v;
    }
}

TEST(TimeCode, ParseClockTime) {
    struct Case {
        const char* text;
        int32_t ms;
    };
    // The fraction is read as a decimal fraction and cut to three digits: ".4" gives 400 and
    // ",4567" gives 456. Comma, dot, semicolon and a fourth colon all start the fraction. Text
    // around the time is ignored, but "12:34" gives 0 because all three fields are needed.
    const Case cases[] = {
        {"1:02:03.4", 3723400},
        {"1:02:03,4567", 3723456},
        {"1:02:03", 3723000},
        {"12:34", 0},
        {"at 0:00:01.05 on", 1050},
        {"0:0:1;5", 1500},
        {"", 0},
        {"x1:00:00:250", 3600250},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseClockTime(QString::fromLatin1(c.text)), c.ms) << c.text;
}

TEST(TimeCode, SyncTagHelpers) {
    struct Case {
        const char* line;
        int32_t value;
        int32_t extracted;
        const char* tag;
    };
    // ExtractSyncTag needs the closing '>', while SyncValueOfTag also takes a value that ends the
    // text. Both accept any letter case, spaces around '=', single or double quotes and a trailing
    // "ms".
    const Case cases[] = {
        {"<SYNC Start=1500><P Class=KRCC>", 1500, 1500, "<SYNC Start=1500>"},
        {"<sync start = -20ms>", -20, -20, "<sync start = -20ms>"},
        {"text before <SYNC Start=7>", 7, 7, "<SYNC Start=7>"},
        {"<SYNC Start=42", 42, NO_SYNC_TAG, ""},  // the value may end the text
        {"<P Class=KRCC>", NO_SYNC_VALUE, NO_SYNC_TAG, ""},
        {"<SYNC Start=99999999999>", NO_SYNC_VALUE, NO_SYNC_TAG, ""},  // beyond 32 bits
        {"<SYNC start=\"9209\"><P class=\"ENCC\">", 9209, 9209, "<SYNC start=\"9209\">"},
        {"<SYNC Start='-5'>", -5, -5, "<SYNC Start='-5'>"},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(SyncValueOfTag(line), c.value) << c.line;
        // The out parameter is seeded so the check below can prove that ExtractSyncTag leaves it
        // untouched when it returns NO_SYNC_TAG.
        QString tag = QStringLiteral("unchanged");
        EXPECT_EQ(ExtractSyncTag(line, tag), c.extracted) << c.line;
        EXPECT_EQ(tag, c.extracted == NO_SYNC_TAG ? QStringLiteral("unchanged") : QString::fromLatin1(c.tag));
    }
}

// The replacement keeps any quotes around the old value and the rest of the line. A line without a
// sync tag returns false and stays as it was.
TEST(TimeCode, ReplaceSyncValue) {
    QString line = QStringLiteral("<SYNC Start=1000><P Class=KRCC>");
    EXPECT_TRUE(ReplaceSyncValue(line, 2500));
    EXPECT_EQ(line, QStringLiteral("<SYNC Start=2500><P Class=KRCC>"));
    // The last sync tag of a multi-line text is the one rewritten.
    line = QStringLiteral("<SYNC Start=1>\r\n<sync start=2>x");
    // The value is 64-bit, so 5000000000 is written as is even though SyncValueOfTag rejects
    // values beyond 32 bits.
    EXPECT_TRUE(ReplaceSyncValue(line, 5000000000LL));
    EXPECT_EQ(line, QStringLiteral("<SYNC Start=1>\r\n<sync start=5000000000>x"));
    line = QStringLiteral("<SYNC start=\"9209\"><P class=\"ENCC\">");
    EXPECT_TRUE(ReplaceSyncValue(line, 9300));
    EXPECT_EQ(line, QStringLiteral("<SYNC start=\"9300\"><P class=\"ENCC\">"));
    line = QStringLiteral("no tag");
    EXPECT_FALSE(ReplaceSyncValue(line, 1));
    EXPECT_EQ(line, QStringLiteral("no tag"));
}

TEST(TimeCode, ByteSizeAndFileSize) {
    // Values under 1 KB are still shown in KB with one decimal. TB is the top unit, so 2^50 bytes
    // shows as 1024.0TB.
    EXPECT_EQ(ByteSizeText(512), QStringLiteral("0.5KB"));
    EXPECT_EQ(ByteSizeText(1048576), QStringLiteral("1.0MB"));
    EXPECT_EQ(ByteSizeText(int64_t(1) << 50), QStringLiteral("1024.0TB"));
    EXPECT_EQ(ByteSizeText(int64_t(3) << 30), QStringLiteral("3.0GB"));
    // The temporary directory and the file written into it are removed when dir goes out of scope
    // at the end of the test.
    QTemporaryDir dir;
    // A missing file gives -1 rather than 0, so callers can tell it apart from an empty file.
    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("missing"))), -1);
    QFile f(dir.filePath(QStringLiteral("five")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    f.close();
    EXPECT_EQ(FileSizeOf(f.fileName()), 5);
}

TEST(TimeCode, StringTests) {
    int skipped = -1;
    // The prefix is the first argument; an empty prefix matches any text, and the comparison
    // ignores ASCII case.
    EXPECT_TRUE(StartsTextAscii(QString(), QStringLiteral("x")));
    EXPECT_TRUE(StartsTextAscii(QStringLiteral("<body>"), QStringLiteral("<BODY> x")));
    EXPECT_FALSE(StartsTextAscii(QStringLiteral("<BODYX"), QStringLiteral("<BODY")));
    // skipped receives the number of spaces and tabs passed over, here 2. It is set on failure
    // too: 3 for three spaces.
    EXPECT_TRUE(StartsTextAfterBlanks(QStringLiteral("<p"), QStringLiteral(" \t<P Class"), skipped));
    EXPECT_EQ(skipped, 2);
    EXPECT_FALSE(StartsTextAfterBlanks(QStringLiteral("<p"), QStringLiteral("   "), skipped));
    EXPECT_EQ(skipped, 3);
    // The start index is 1-based: start 2, count 4 takes "bcé한". Only ASCII letters are
    // uppercased. A start past the end gives an empty string.
    EXPECT_EQ(CopyUpperAscii(QStringLiteral("abcé한d"), 2, 4), QStringLiteral("BCé한"));
    EXPECT_EQ(CopyUpperAscii(QStringLiteral("ab"), 5, 4), QString());
    EXPECT_EQ(TrimUpperAscii(QStringLiteral("  krcc \r\n")), QStringLiteral("KRCC"));
    EXPECT_EQ(TrimUpperAscii(QStringLiteral(" \t ")), QString());
    // TrimLineEnd removes trailing spaces, tabs and carriage returns but stops at a line feed, and
    // returns the new length.
    QString s = QStringLiteral("ab \t\r\n \r\t ");
    EXPECT_EQ(TrimLineEnd(s), 6);  // stops at the line feed
    EXPECT_EQ(s, QStringLiteral("ab \t\r\n"));
    EXPECT_EQ(TrimmedLength(QStringLiteral("  ab c \r\n")), 4);
    EXPECT_EQ(TrimmedLength(QStringLiteral(" \t")), 0);
    // Only the right side is trimmed: "  ab " keeps its two leading blanks, giving 4.
    EXPECT_EQ(RightTrimmedLength(QStringLiteral("  ab ")), 4);
    EXPECT_TRUE(IsAllDigits(QStringLiteral("0123")));
    EXPECT_FALSE(IsAllDigits(QString()));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("-1")));
    // The index is 1-based. Index 0 or an index past the end gives a space instead of failing.
    EXPECT_EQ(CharAtUpper(QStringLiteral("ab"), 2, true), QLatin1Char('B'));
    EXPECT_EQ(CharAtUpper(QStringLiteral("ab"), 2, false), QLatin1Char('b'));
    EXPECT_EQ(CharAtUpper(QStringLiteral("ab"), 3, true), QLatin1Char(' '));
    EXPECT_EQ(CharAtUpper(QStringLiteral("ab"), 0, true), QLatin1Char(' '));
    EXPECT_TRUE(CharInSetAt(QStringLiteral("a>b"), 2, "<>"));
    EXPECT_FALSE(CharInSetAt(QStringLiteral("a>b"), 4, "<>"));
    EXPECT_FALSE(CharInSetAt(QStringLiteral("a한b"), 2, "\x5C"));  // 한 is U+D55C: its low byte must not match
    // Empty text counts as one line. A trailing break opens another line, and CRLF counts as one
    // break, so "a\r\nb\n" has 3.
    EXPECT_EQ(LineCountOf(QString()), 1);
    EXPECT_EQ(LineCountOf(QStringLiteral("a\r\nb\n")), 3);
}

TEST(TimeCode, VisibleLengthAndEndKind) {
    struct Case {
        const char* s;
        int visible;
        int endKind;
    };
    // An unclosed '<' and a stray '>' count as visible, and so do spaces, CR and LF. An end kind
    // of 1 marks text whose last tag is a plain <br> in any case, ignoring trailing blanks;
    // "<br/>" gives 2. Kind 0 is text with nothing but blanks, and 2 covers the rest, including
    // "<>".
    const Case cases[] = {
        {"<b>ab</b>", 2, 2}, {"a<b", 3, 2},         {"<font color=red>x", 1, 2},
        {"a>b", 3, 2},       {"x<br>  \r\n", 5, 1}, {"x<BR>", 1, 1},
        {"x<br/>", 1, 2},    {"  ", 2, 0},          {"", 0, 0},
        {"\r\n\t", 3, 0},    {"<>", 0, 2},
    };
    for (const Case& c : cases) {
        const QString s = QString::fromLatin1(c.s);
        EXPECT_EQ(VisibleTextLength(s), c.visible) << c.s;
        EXPECT_EQ(TextEndKind(s), c.endKind) << c.s;
    }
}

TEST(TimeCode, RemoveBlankLines) {
    struct Case {
        const char* in;
        bool trimEnd;
        const char* out;
        int removed;
    };
    // The return value counts the blank lines removed. With trimEnd set, trailing blank lines and
    // the last break go too: "A\r\nB\r\n  \r\n\r\n " loses 3 and ends at "B".
    const Case cases[] = {
        {"A\r\n\r\n   \r\nB", false, "A\r\nB", 2},
        {"\r\n\r\nA", false, "\r\nA", 1},  // the first line stays even when blank
        {"A\r\n \t\r\nB\r\n\r\n", false, "A\r\nB\r\n", 2},
        {"A\r\nB", false, "A\r\nB", 0},
        {"A\r\nB\r\n  \r\n\r\n ", true, "A\r\nB", 3},
        {"A\r\n   ", false, "A\r\n   ", 0},  // a last blank line without a break is not a line break to remove
        {"", true, "", 0},
    };
    for (const Case& c : cases) {
        QString s = QString::fromLatin1(c.in);
        EXPECT_EQ(RemoveBlankLines(s, c.trimEnd), c.removed) << c.in;
        EXPECT_EQ(s, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(TimeCode, CssLengths) {
    struct Case {
        const char* s;
        int pixels;
        int points;
    };
    // pt becomes px by 4/3 and px becomes pt by 3/4, rounded: 20pt gives 26.67, so 27, and 27px
    // gives 20.25, so 20. Bare numbers and em pass through in both. Halves go to the even number:
    // 2.5 gives 2 and 3.5 gives 4.
    const Case cases[] = {
        {"20pt", 27, 20}, {"2pt", 3, 2}, {"0pt", 0, 0},   {"12px", 12, 9}, {"15", 15, 15},   {"27px", 27, 20},
        {"2.5", 2, 2},    {"3.5", 4, 4}, {"1.5pt", 2, 2}, {"12PX", 12, 9}, {"10em", 10, 10}, {"0px", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CssLengthToPixels(QString::fromLatin1(c.s)), c.pixels) << c.s;
        EXPECT_EQ(CssLengthToPoints(QString::fromLatin1(c.s)), c.points) << c.s;
    }
    // Unknown words, a lone unit, malformed numbers and values too large to fit all throw
    // EConvertError rather than returning a default.
    for (const char* bad : {"auto", "large", "", "pt", "1.2.3px", "99999999999999999999px"}) {
        EXPECT_THROW(CssLengthToPixels(QString::fromLatin1(bad)), EConvertError) << bad;
        EXPECT_THROW(CssLengthToPoints(QString::fromLatin1(bad)), EConvertError) << bad;
    }
}

TEST(TimeCode, RegexGroups) {
    QStringList g{QStringLiteral("old")};
    // The match ignores case. An optional group that did not take part yields a null string, and
    // the list's old contents are replaced.
    EXPECT_EQ(RegexGroups(QStringLiteral("(a)(x)?(b)"), QStringLiteral("zAB"), g), 3);
    EXPECT_EQ(g, (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
    // With no match the count is 0 and the list is cleared.
    EXPECT_EQ(RegexGroups(QStringLiteral("(q)"), QStringLiteral("zab"), g), 0);
    EXPECT_TRUE(g.isEmpty());
}

// SaveToStream clears the modified mark as a real save would, so the test can see whether
// EditorTextToLines sets it back.
class FakeEditor : public ISAMIEditor {
public:
    QByteArray Bytes;
    bool Mod = true;
    QByteArray SaveToStream() override {
        Mod = false;
        return Bytes;
    }
    bool Modified() const override { return Mod; }
    void SetModified(bool m) override { Mod = m; }
    void LoadLines(const TStrList&) override {}
};

TEST(TimeCode, EditorTextToLinesKeepsModifiedMark) {
    FakeEditor ed;
    // CRLF, CR and LF each end a line, and the bytes are decoded as UTF-8 so the first line reads
    // 가.
    ed.Bytes = QStringLiteral("가\r\nb\rc\nd").toUtf8();
    TStrList lines;
    EditorTextToLines(ed, lines);
    EXPECT_EQ(lines.ToStringList(), (QStringList{QStringLiteral("가"), "b", "c", "d"}));
    EXPECT_TRUE(ed.Mod);
}

}  // namespace
