// The shared regular-expression class: default options, groups, repeated and empty matches.
#include <gtest/gtest.h>

#include "document/Errors.h"
#include "document/RegExpr.h"

namespace {

// Each case compiles its pattern with the default options. The expected answers show that matching
// ignores case, that a dot also matches line breaks, and that ^ and $ anchor only the whole
// subject. So "^b$" finds nothing in "a\nb", and "a$" does not match before a trailing newline. A
// Hangul pattern repeats whole characters.
TEST(RegExpr, DefaultOptions) {
    struct Case {
        const char* pattern;
        QString subject;
        bool match;
    };
    const Case cases[] = {
        {"<sync", QStringLiteral("<SYNC Start=1>"), true},  // caseless
        {"a.b", QStringLiteral("a\nb"), true},              // dot matches line breaks
        {"^b$", QStringLiteral("a\nb"), false},             // no multi-line
        {"a$", QStringLiteral("a\n"), false},               // $ only at the very end
        {"a$", QStringLiteral("a"), true},
        {"가+", QStringLiteral("가가"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRegExpr::IsMatch(QString::fromUtf8(c.pattern), c.subject), c.match) << c.pattern;
}

// Groups are numbered from one, and positions count from zero. The whole match "ab" in "zab"
// starts at 1. The optional group 2 that took no part shows up in Groups as an empty string with
// position -1. Group 9 does not exist and reads as an empty string, without any error.
TEST(RegExpr, GroupsNumberedFromOneUnmatchedEmpty) {
    TRegExpr re(QStringLiteral("(a)(x)?(b)"));
    ASSERT_TRUE(re.Exec(QStringLiteral("zab")));
    EXPECT_EQ(re.SubExprCount(), 3);
    EXPECT_EQ(re.Groups(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(re.MatchPos(0), 1);
    EXPECT_EQ(re.MatchPos(2), -1);
    EXPECT_EQ(re.Match(9), QString());
}

// In "axxb", x* matches "" at 0, "xx" at 1, "" at 3 and "" at the end, 4 in all. After an empty
// match the search has to step forward. If it did not, ExecNext would find the same empty match
// again, and only the n < 100 bound would end the loop. Replacing every empty match in "abc" with
// "-" gives "-a-b-c-".
TEST(RegExpr, EmptyMatchesAdvance) {
    TRegExpr re(QStringLiteral("x*"));
    int n = 0;
    for (bool ok = re.Exec(QStringLiteral("axxb")); ok && n < 100; ok = re.ExecNext()) ++n;
    EXPECT_EQ(n, 4);  // "", "xx", "", "" as Perl finds them
    EXPECT_EQ(re.Replace(QStringLiteral("abc"), QStringLiteral("-")), QStringLiteral("-a-b-c-"));
}

// In the replacement, $n and ${n} insert a group and $$ inserts one dollar sign. So "1-2" becomes
// "2-1 1$". When the third argument is false, only the first match is replaced.
TEST(RegExpr, ReplaceWithGroups) {
    TRegExpr re(QStringLiteral("(\\d+)-(\\d+)"));
    EXPECT_EQ(re.Replace(QStringLiteral("1-2 and 30-40"), QStringLiteral("$2-$1 ${1}$$")),
              QStringLiteral("2-1 1$ and 40-30 30$"));
    EXPECT_EQ(re.Replace(QStringLiteral("1-2 3-4"), QStringLiteral("x"), false), QStringLiteral("x 3-4"));
}

// A pattern that fails to compile is marked invalid and carries an error text. Exec on it answers
// false instead of throwing.
TEST(RegExpr, BadPatternIsReported) {
    TRegExpr re(QStringLiteral("(unclosed"));
    EXPECT_FALSE(re.IsValid());
    EXPECT_FALSE(re.ErrorText().isEmpty());
    EXPECT_FALSE(re.Exec(QStringLiteral("unclosed")));
}

TEST(RegExpr, LargeSubjectDoesNotExhaustTheStack) {
    const QString subject =
        QStringLiteral("<P>") + QString(2'000'000, QLatin1Char('a')) + QStringLiteral("<SYNC Start=5>");
    // The uppercase SYNC and START match "SYNC Start" only because matching ignores case. The
    // greedy .* in front has to back off across about two million characters.
    TRegExpr re(QStringLiteral("^(.*SYNC[ \\t]*START[ \\t]*=[ \\t]*)([-+]?[0-9]+)(.*)$"));
    ASSERT_TRUE(re.Exec(subject));
    EXPECT_EQ(re.Match(2), QStringLiteral("5"));
}

}  // namespace

namespace {

// Each pattern repeats its group once per character or tag, across 40,000 caption lines.
TEST(RegExpr, RepeatedGroupOverALongSubjectMatches) {
    // One stack frame per repetition: a long subject outgrows the usual stack, which must not read as
    // "no match".
    QString subject;
    for (int i = 0; i < 40'000; ++i) subject += QStringLiteral("<SYNC Start=%1><P>caption %1\r\n").arg(i);
    for (const char* pattern : {"^(.|\\n)*$", "^(\\w+|\\W)*$", "^(?:[^<]|<[^>]*>)*$"}) {
        TRegExpr re(QString::fromLatin1(pattern));
        EXPECT_TRUE(re.Exec(subject)) << pattern;
    }
}

// Nested quantifiers give these subjects a number of backtracking paths that grows exponentially.
// Exec must raise ERegExprLimit, which carries the pattern and names it in its message. Replace
// must raise it too. The Exec on "b" afterwards checks that the limit is not left set for later
// searches.
TEST(RegExpr, RunawayPatternIsAnErrorNotANoMatch) {
    const struct {
        const char* pattern;
        QString subject;
    } cases[] = {
        {"(a+)+$|b", QString(25, QLatin1Char('a')) + QLatin1Char('b')},
        {"^(\\s*)*x", QString(40, QLatin1Char(' ')) + QStringLiteral("yx")},
        {"(x+x+)+y", QString(40, QLatin1Char('x')) + QStringLiteral("zy")},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromLatin1(c.pattern);
        TRegExpr re(pattern);
        try {
            re.Exec(c.subject);
            ADD_FAILURE() << c.pattern << ": answered instead of raising";
        } catch (const ERegExprLimit& e) {
            EXPECT_EQ(e.Pattern, pattern);
            EXPECT_TRUE(e.Message.contains(pattern)) << e.Message.toStdString();
        }
        EXPECT_THROW(re.Replace(c.subject, QStringLiteral("-")), ERegExprLimit) << c.pattern;
        // A search that ends normally afterwards answers as usual.
        EXPECT_NO_THROW(re.Exec(QStringLiteral("b")));
    }
}

// The test builds and drops 5000 distinct patterns so that the shared pattern cache resets. Then
// it checks that an object built earlier still matches, and that the static IsMatch compiles the
// same pattern text again.
TEST(RegExpr, PatternsOutliveACacheReset) {
    TRegExpr first(QStringLiteral("keep(\\d+)"));
    for (int i = 0; i < 5000; ++i) TRegExpr other(QStringLiteral("p%1").arg(i));
    ASSERT_TRUE(first.Exec(QStringLiteral("keep42")));
    EXPECT_EQ(first.Match(1), QStringLiteral("42"));
    EXPECT_TRUE(TRegExpr::IsMatch(QStringLiteral("keep(\\d+)"), QStringLiteral("keep7")));
}

}  // namespace
