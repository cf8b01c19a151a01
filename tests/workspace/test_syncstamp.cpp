// Sync stamping rules of the text view: line tests, tag replacement, and where F2 and F3 write and leave the caret.
#include <gtest/gtest.h>

#include <QStringList>

#include "workspace/SyncStamp.h"

namespace {

TLineSource Source(const QStringList& lines) {
    return {int(lines.size()), [lines](int i) { return lines.value(i); }};
}

// A caption, a clearing sync, then two caption lines of the next caption without a sync yet.
const QStringList kBody{
    "<BODY>",                                 // 0
    "<SYNC Start=1000><P Class=KRCC>",        // 1
    "첫째 줄",                                // 2
    "<SYNC Start=2000><P Class=KRCC>&nbsp;",  // 3
    "둘째 줄",                                // 4
    "셋째 줄",                                // 5
    "</BODY>",                                // 6
};
// A clearing sync followed directly by the next caption's sync.
const QStringList kClearThenSync{
    "<SYNC Start=1000><P Class=KRCC>",        // 0
    "첫째 줄",                                // 1
    "<SYNC Start=2000><P Class=KRCC>&nbsp;",  // 2
    "<SYNC Start=3000><P Class=KRCC>",        // 3
    "둘째 줄",                                // 4
};
// A caption whose text runs out in open-ended lines: no clearing or sync line follows.
const QStringList kOpenEnd{
    "<SYNC Start=1000><P Class=KRCC>",  // 0
    "자막 <font color=red>",            // 1
    "<br>",                             // 2
    "",                                 // 3
};

const QString kTag = QStringLiteral("<SYNC Start=12000><P Class=KRCC>");

}  // namespace

TEST(SyncStamp, LineTests) {
    const struct {
        const char* Line;
        bool Sync, Blank, Clearing, OpenEnded;
    } cases[] = {
        {"<SYNC Start=1><P Class=K>&nbsp;", true, false, true, false},
        {"<sync start=1><p class=k> &nbsp; ", true, false, true, false},
        {"<SYNC Start=1><P Class=K>text", true, false, false, false},
        {"<SYNC Start=1><P Class=K>", true, false, false, true},  // a paragraph tag with attributes
        {"&nbsp;", false, false, false, false},
        {"", false, true, false, true},
        {" \t", false, true, false, true},
        {"text<br>", false, false, false, true},
        {"text<BR/>", false, false, false, true},
        {"text <font color=red>", false, false, false, true},
        {"<b>", false, false, false, true},
        {"text</font>", false, false, false, false},
        {"text</b>  ", false, false, false, false},
        {"text", false, false, false, false},
        {"<SYNC Start=1>", true, false, false, false},
    };
    for (const auto& c : cases) {
        const QString l = QString::fromUtf8(c.Line);
        EXPECT_EQ(IsSyncLine(l), c.Sync) << c.Line;
        EXPECT_EQ(IsBlankLine(l), c.Blank) << c.Line;
        EXPECT_EQ(IsClearingLine(l), c.Clearing) << c.Line;
        EXPECT_EQ(IsOpenEndedLine(l), c.OpenEnded) << c.Line;
    }
}

TEST(SyncStamp, TagReplacement) {
    const struct {
        const char* Line;
        const char* Expected;
    } cases[] = {
        {"<SYNC Start=1000><P Class=ENCC>text", "<SYNC Start=500><P Class=KRCC>text"},
        {"<sync start=1000><p class=krcc>&nbsp;", "<SYNC Start=500><P Class=KRCC>&nbsp;"},
        // Only the SYNC tag on the line: it is replaced, no second SYNC tag is put in front.
        {"<SYNC Start=1000>", "<SYNC Start=500>"},
        {"<SYNC Start=1000> ", "<SYNC Start=500> "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncTagReplacement(QString::fromUtf8(c.Line), 500, QStringLiteral("KRCC")),
                  QString::fromUtf8(c.Expected))
            << c.Line;
}

TEST(SyncStamp, F2InTheText) {
    const struct {
        const char* Name;
        const QStringList* Lines;
        int Caret;
        bool AtEnd, Replace, Stay;
        TTextStampPlan::TKind Kind;
        int Line;
        const char* Text;  // nullptr: the new tag
        int CaretLine;
        bool CaretAtEnd;
    } cases[] = {
        // The caret at the end of a caption line: the tag goes before the next line, the caret to the end of the
        // following caption line (past the clearing line).
        {"insert at line end", &kBody, 2, true, false, false, TTextStampPlan::skInsert, 3, nullptr, 5, true},
        {"insert on a text line", &kBody, 4, false, false, false, TTextStampPlan::skInsert, 4, nullptr, 5, true},
        {"insert skips tag lines", &kBody, 3, false, false, false, TTextStampPlan::skInsert, 4, nullptr, 5, true},
        {"insert, stay", &kBody, 2, true, false, true, TTextStampPlan::skInsert, 3, nullptr, 5, false},
        // Replace mode retimes the sync above the caret; the caret goes to the line before the next sync.
        {"replace the sync above", &kBody, 2, false, true, false, TTextStampPlan::skReplace, 1, nullptr, 2, true},
        {"replace, caret on the sync", &kBody, 1, false, true, false, TTextStampPlan::skReplace, 1, nullptr, 2, true},
        {"replace, stay", &kBody, 2, false, true, true, TTextStampPlan::skReplace, 1, nullptr, 2, false},
        // Below a clearing line with text after it: a new tag instead.
        {"replace below clearing", &kBody, 4, false, true, false, TTextStampPlan::skInsert, 4, nullptr, 5, true},
        // Above the first sync there is nothing to replace.
        {"replace above all syncs", &kBody, 0, false, true, false, TTextStampPlan::skInsert, 0, nullptr, 1, true},
        // A clearing line followed by a sync line: that sync line is retimed.
        {"replace after clearing", &kClearThenSync, 2, false, true, false, TTextStampPlan::skReplace, 3, nullptr, 4,
         true},
    };
    for (const auto& c : cases) {
        const TTextStampPlan p =
            PlanTextSync(Source(*c.Lines), c.Caret, c.AtEnd, c.Replace, c.Stay, 12000, QStringLiteral("KRCC"));
        EXPECT_EQ(p.Kind, c.Kind) << c.Name;
        EXPECT_EQ(p.Line, c.Line) << c.Name;
        const QString expected =
            c.Text ? QString::fromUtf8(c.Text)
                   : (c.Kind == TTextStampPlan::skInsert ? kTag
                                                         : SyncTagReplacement(c.Lines->value(c.Line), 12000, "KRCC"));
        EXPECT_EQ(p.Text, expected) << c.Name;
        EXPECT_EQ(p.CaretLine, c.CaretLine) << c.Name;
        EXPECT_EQ(p.CaretAtEnd, c.CaretAtEnd) << c.Name;
    }
}

TEST(SyncStamp, F3InTheText) {
    const QString clearTag = kTag + QStringLiteral("&nbsp;");
    const struct {
        const char* Name;
        const QStringList* Lines;
        int Caret;
        bool Replace;
        TTextStampPlan::TKind Kind;
        int Line;
        int CaretLine;
    } cases[] = {
        // After the caption's first text line; the caret goes to the next caption's text.
        {"insert", &kBody, 4, false, TTextStampPlan::skInsert, 5, 6},
        {"insert from the sync line", &kBody, 1, false, TTextStampPlan::skInsert, 3, 5},
        // The clearing line right after the caption only gets its time; "&nbsp;" stays.
        {"replace the clearing line", &kBody, 1, true, TTextStampPlan::skReplace, 3, 4},
        // No clearing line after the caption but another caption line: a new clearing line.
        {"replace finds text", &kBody, 4, true, TTextStampPlan::skInsert, 5, 6},
        // The text ends in open-ended lines: nothing is written, the caret still moves on.
        {"replace at the end of the text", &kOpenEnd, 0, true, TTextStampPlan::skNone, 0, 2},
    };
    for (const auto& c : cases) {
        const TTextStampPlan p = PlanTextClearSync(Source(*c.Lines), c.Caret, c.Replace, 12000, QStringLiteral("KRCC"));
        EXPECT_EQ(p.Kind, c.Kind) << c.Name;
        if (c.Kind != TTextStampPlan::skNone) {
            EXPECT_EQ(p.Line, c.Line) << c.Name;
            EXPECT_EQ(p.Text, clearTag) << c.Name;
        }
        EXPECT_EQ(p.CaretLine, c.CaretLine) << c.Name;
        EXPECT_FALSE(p.CaretAtEnd) << c.Name;
    }
}

TEST(SyncStamp, CaptionAheadOfTheCaret) {
    // After the last caption: the body closes, or the text ends without closing it.
    const QStringList lastClosed{
        "<SYNC Start=1000><P Class=KRCC>",        // 0
        "첫째 줄",                                // 1
        "<SYNC Start=2000><P Class=KRCC>&nbsp;",  // 2
        "",                                       // 3
        "</BODY>",                                // 4
        "</SAMI>",                                // 5
    };
    const QStringList lastOpen{
        "<SYNC Start=1000><P Class=KRCC>",        // 0
        "첫째 줄",                                // 1
        "<SYNC Start=2000><P Class=KRCC>&nbsp;",  // 2
    };
    const struct {
        const char* Name;
        const QStringList& Lines;
        int Caret;
        bool AtEnd, Ahead;
    } cases[] = {
        {"on a caption line", kBody, 4, false, true},
        {"at the end of a caption line, the next follows", kBody, 4, true, true},
        {"on the sync of a caption", kBody, 1, false, true},
        {"on the clearing sync before untimed lines", kBody, 3, false, true},
        {"at the end of the last caption line", kBody, 5, true, false},
        {"on the body's closing tag", kBody, 6, false, false},
        {"on the clearing sync of the last caption", lastClosed, 2, false, false},
        {"on the blank line before the closing tags", lastClosed, 3, false, false},
        {"on the closing tag of the document", lastClosed, 5, true, false},
        {"on the last caption line, no closing tags", lastOpen, 1, false, true},
        {"past the last caption, no closing tags", lastOpen, 1, true, false},
        {"on the last line, no closing tags", lastOpen, 2, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasCaptionAhead(Source(c.Lines), c.Caret, c.AtEnd), c.Ahead) << c.Name;
}

TEST(SyncStamp, ListRowKinds) {
    EXPECT_TRUE(IsNumericRow("-100"));
    EXPECT_TRUE(IsNumericRow("0"));
    EXPECT_FALSE(IsNumericRow("<TEXT>"));
    EXPECT_FALSE(IsNumericRow(""));
    EXPECT_TRUE(IsClearingRow("100", ""));
    EXPECT_TRUE(IsClearingRow("100", "&nbsp;"));
    EXPECT_FALSE(IsClearingRow("100", "text"));
    EXPECT_FALSE(IsClearingRow("<TEXT>", ""));
}

TEST(SyncStamp, TimeConversion) {
    const struct {
        const char* In;
        bool Ok;
        const char* Out;
    } cases[] = {
        {"1:02:03.5", true, "3723500"},  // the fraction is milliseconds, padded to three digits
        {"3723500", true, "01:02:03,500"},
        {" 12 ms", true, "00:00:00,012"},
        {"abc", true, ""},
        {"", true, ""},
        {"1.5", false, "kept"},  // not a number once filtered: an error, the answer stays
    };
    for (const auto& c : cases) {
        QString answer = QStringLiteral("kept");
        EXPECT_EQ(ConvertTimeText(QString::fromUtf8(c.In), answer), c.Ok) << c.In;
        EXPECT_EQ(answer, QString::fromUtf8(c.Out)) << c.In;
    }
}

// Window-system stamps onto the steady clock: the monotonic clock's milliseconds as they are (wrapping at 32 bits),
// any other clock tied by its quickest delivery, and no stamp as no time.
TEST(SyncStamp, EventTimes) {
    constexpr qint64 kMs = 1000000;
    const qint64 seen = 5000000 * kMs + 300000;  // 5,000,000.3 ms on the steady clock
    struct TCase {
        const char* Name;
        quint64 Stamp;
        qint64 Seen;
        qint64 Expected;
    } cases[] = {
        {"no stamp", 0, seen, -1},
        {"monotonic, 40 ms before", 5000000 - 40, seen, (5000000 - 40) * kMs + kMs / 2},
        // The middle of the stamp's millisecond would lie after the moment seen.
        {"monotonic, same millisecond", 5000000, seen, seen},
        {"monotonic, wrapped at 32 bits", (5000000 - 25) & 0xffffffffu, 0x100000000LL * kMs + seen,
         0x100000000LL * kMs + (5000000 - 25) * kMs + kMs / 2},
    };
    for (const TCase& c : cases) {
        TEventTimeMap map;
        EXPECT_EQ(map.Map(c.Stamp, c.Seen), c.Expected) << c.Name;
    }

    // A clock of its own (starting near 0): the first event is taken as seen at once, a quicker delivery moves the
    // tie, and a later slow one is counted back by the tie.
    TEventTimeMap other;
    EXPECT_EQ(other.Map(1000, seen), seen);
    EXPECT_EQ(other.Map(1100, seen + 95 * kMs), seen + 95 * kMs);  // delivered 5 ms quicker than the first
    EXPECT_EQ(other.Map(1200, seen + 300 * kMs), seen + 195 * kMs);
    // A stamp going backwards is a new clock.
    EXPECT_EQ(other.Map(50, seen + 400 * kMs), seen + 400 * kMs);
}

TEST(SyncStamp, PositionAtTheEvent) {
    constexpr qint64 kMs = 1000000;
    struct TCase {
        const char* Name;
        qint64 Position, Read, Event;
        double Rate;
        bool Advancing;
        qint64 Expected;
    } cases[] = {
        {"40 ms late", 10000 * kMs, 500 * kMs, 460 * kMs, 1.0, true, 9960 * kMs},
        {"twice the speed", 10000 * kMs, 500 * kMs, 460 * kMs, 2.0, true, 9920 * kMs},
        {"half the speed", 10000 * kMs, 500 * kMs, 460 * kMs, 0.5, true, 9980 * kMs},
        {"no event time", 10000 * kMs, 500 * kMs, -1, 1.0, true, 10000 * kMs},
        {"paused", 10000 * kMs, 500 * kMs, 100 * kMs, 1.0, false, 10000 * kMs},
        {"event after the reading", 10000 * kMs, 500 * kMs, 501 * kMs, 1.0, true, 10000 * kMs},
        {"before the start", 30 * kMs, 500 * kMs, 460 * kMs, 1.0, true, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PositionAtEvent(c.Position, c.Read, c.Event, c.Rate, c.Advancing), c.Expected) << c.Name;
}
