// Script lexer: statements of a line, words of a statement, tokens of an expression, typing and truth.
#include <gtest/gtest.h>

#include "VelTestUtil.h"

namespace {

// One row: a source line and the statements it should split into.
struct SplitCase {
    const char* Line;
    QStringList Statements;
};

TEST(VelLexer, SplitStatements) {
    const SplitCase cases[] = {
        {"a = 1; b = 2 # note", {"a = 1", "b = 2"}},
        {"# note", {}},
        {"   ", {}},
        {"s = 'a;b#c'", {"s = 'a;b#c'"}},
        {"s = \"x#y\" # c", {"s = \"x#y\""}},
        {"x = $#", {"x = $#"}},
        {"x = 1;;y = 2", {"x = 1", "", "y = 2"}},
        {"x = 1 ;  # c", {"x = 1"}},
        {"s = 'open; x", {"s = 'open; x"}},
        {"a;b;", {"a", "b"}},
    };
    // Each row checks these rules. A trailing # comment and surrounding blanks are dropped. ; and
    // # inside quotes stay, and "$#" is no comment. ";;" keeps one empty statement, while a final
    // empty one is dropped. An unclosed quote keeps the rest of the line.
    for (const SplitCase& c : cases) {
        TStatList list;
        SplitStatements(QString::fromUtf8(c.Line), 7, list);
        EXPECT_EQ(list.Items, c.Statements) << c.Line;
        // Every statement takes the line number given (7); asking past the end gives -1.
        for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.LineNum(i), 7);
        EXPECT_EQ(list.LineNum(list.Count()), -1);
    }
}

TEST(VelLexer, ContinuationJoinsLinesAndKeepsTheLastLineNumber) {
    TVelScript s;
    // The backslash joins the next line even with trailing spaces and a CRLF after it. The space
    // before it survives, giving "1 +  2".
    s.LoadFromString(QStringLiteral("x = 1 + \\  \r\n2\nx"));
    ASSERT_EQ(s.Stmts()->Count(), 2);
    EXPECT_EQ(s.Stmts()->Get(0).Expression, QStringLiteral("1 +  2"));
    EXPECT_EQ(s.Stmts()->Get(0).LineNumer, 2);
    EXPECT_EQ(s.Stmts()->Get(1).LineNumer, 3);
    EXPECT_EQ(s.Execute(), QStringLiteral("3"));
}

TEST(VelLexer, ContinuationOnTheLastLineIsAnError) {
    // A backslash on the last line has no line to join and raises an error at that line.
    EXPECT_EQ(RunVel(QStringLiteral("x = 1\nx = 2 + \\")),
              QStringLiteral("ERR:VelScript(2): '\\' 연산자 사용 오류: 문자열의 끝에 사용되었습니다."));
}

// One row: the text, the word index N, whether to take the rest from N, and the expected word.
struct WordCase {
    const char* Text;
    int N;
    bool Rest;
    const char* Word;
};

// "=" splits words by itself, so "x==5" has "=" as word 2. A parenthesised group is one word,
// nested parentheses included. A quote ends its word. An index past the end gives empty, and Rest
// trims the tail.
TEST(VelLexer, ExtractWord) {
    const WordCase cases[] = {
        {"SET x 5", 0, false, "SET"},
        {"SET x 5", 1, false, "x"},
        {"SET x 5", 2, false, "5"},
        {"SET x 5", 3, false, ""},
        {"SET x 5 + 1", 2, true, "5 + 1"},
        {"x=5", 0, false, "x"},
        {"x=5", 1, false, "="},
        {"x=5", 2, false, "5"},
        {"x==5", 2, false, "="},
        {"IF (a > b)", 1, true, "(a > b)"},
        {"f (a, b) c", 1, false, "(a, b)"},
        {"f (a, b) c", 2, false, "c"},
        {"f(a (b)) c", 1, false, "(a (b))"},
        {"'a b'c d", 0, false, "'a b'"},
        {"'a b'c d", 1, false, "c"},
        {"\tRETURN  x + 1 ", 1, true, "x + 1"},
        {"(open x", 0, false, "(open x"},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(ExtractWord(QString::fromUtf8(c.Text), c.N, c.Rest), QString::fromUtf8(c.Word))
            << c.Text << " word " << c.N;
    EXPECT_EQ(StripParens(QStringLiteral("((i = 1 TO n))")), QStringLiteral("i = 1 TO n"));
}

// Renders each token up to tkEOS: the value for operands and the kind name for the rest. With m
// null, no module resolves names.
QString Kinds(const QString& expr, const TVelUserModule* m = nullptr) {
    QStringList out;
    qsizetype pos = 0;
    for (;;) {
        const TToken t = GetToken(m, expr, pos);
        if (t.TokenKind == TTokenKind::tkEOS) break;
        out << (t.TokenKind == TTokenKind::tkOPERAND ? t.OperandValue() : TokenKindName(t.TokenKind));
    }
    return out.join(QLatin1Char(' '));
}

// A sign is unary (tkNEG, tkPOS) at the start, after "(" and after ","; after an operand it is
// binary, and after "*" the test expects tkMINUS. A lone "=", "&" or "|" is tkERR. DIV ignores
// case. "a.b" is one operand. In "'it''s'" a doubled quote is no escape and yields two operands.
TEST(VelLexer, GetTokenTellsUnaryFromBinarySigns) {
    const std::pair<const char*, const char*> cases[] = {
        {"a -5", "a tkMINUS 5"},
        {"-2*3", "tkNEG 2 tkMUL 3"},
        {"(-2)", "tkLPAREN tkNEG 2 tkRPAREN"},
        {"f(1, -2)", "f tkLPAREN 1 tkCOMMA tkNEG 2 tkRPAREN"},
        {"2*-3", "2 tkMUL tkMINUS 3"},
        {"+x", "tkPOS x"},
        {"a != b", "a tkNE b"},
        {"!a", "tkNOT a"},
        {"a<=b>=c<d>e==f", "a tkLE b tkGE c tkLT d tkGT e tkEQ f"},
        {"a && b || c", "a tkAND b tkOR c"},
        {"a & b", "a tkERR b"},
        {"a = b", "a tkERR b"},
        {"a | b", "a tkERR b"},
        {"7 DIV 2 % 3 / 4", "7 tkIntDIV 2 tkMOD 3 tkDIV 4"},
        {"3.14 + a.b", "3.14 tkPLUS a.b"},
        {"'it''s'", "it s"},
        {"\"say 'x'\"", "say 'x'"},
        {"$# + $1", "$# tkPLUS $1"},
    };
    for (const auto& [expr, kinds] : cases) EXPECT_EQ(Kinds(QString::fromUtf8(expr)), QString::fromUtf8(kinds)) << expr;
}

TEST(VelLexer, UnmatchedQuoteStopsWithPlainError) {
    qsizetype pos = 0;
    try {
        GetToken(nullptr, QStringLiteral("'abc"), pos);
        FAIL();
    } catch (const EVelScriptError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("따옴표(') 가 일치하지 않습니다"));
    }
    pos = 0;
    // pos starts at 4, the double quote, so the scan begins on the unclosed string.
    EXPECT_THROW(GetToken(nullptr, QStringLiteral("1 + \"abc"), pos = 4), EVelScriptError);
    // Through a script the message has no line prefix.
    EXPECT_EQ(RunVel(QStringLiteral("x = \"abc")), QStringLiteral("ERR:따옴표(\") 가 일치하지 않습니다"));
}

TEST(VelLexer, OperandTyping) {
    TVelScript s;
    s.LoadFromString(QStringLiteral("myVar = 1"));
    // Quotes are removed before typing, so '007' is Int and "true" is Bool. "1.2.3" is Real, while
    // "1e3" is String. $#, $? and $0 through $9 are identities, but $10 and $x are strings. A
    // declared variable matches regardless of case (MYVAR). An unknown word is a String.
    const std::pair<const char*, TOperandType> cases[] = {
        {"", TOperandType::otString},       {"12", TOperandType::otInt},      {"007", TOperandType::otInt},
        {"1.2", TOperandType::otReal},      {"1.2.3", TOperandType::otReal},  {"12ab", TOperandType::otString},
        {"+5", TOperandType::otInt},        {"-5", TOperandType::otInt},      {"-.5", TOperandType::otReal},
        {"-", TOperandType::otString},      {"1e3", TOperandType::otString},  {"true", TOperandType::otBool},
        {"FALSE", TOperandType::otBool},    {"'007'", TOperandType::otInt},   {"'abc'", TOperandType::otString},
        {"\"true\"", TOperandType::otBool}, {"$#", TOperandType::otIdentity}, {"$?", TOperandType::otIdentity},
        {"$0", TOperandType::otIdentity},   {"$9", TOperandType::otIdentity}, {"$x", TOperandType::otString},
        {"$10", TOperandType::otString},    {"abc", TOperandType::otString},  {"MYVAR", TOperandType::otIdentity},
    };
    for (const auto& [text, type] : cases) {
        TToken t;
        t.IdentifyOperand(QString::fromUtf8(text), &s);
        EXPECT_EQ(t.OperandType(), type) << text;
        EXPECT_EQ(t.TokenKind, TTokenKind::tkOPERAND) << text;
    }
    TToken quoted;
    quoted.IdentifyOperand(QStringLiteral("'007'"), &s);
    EXPECT_EQ(quoted.OperandValue(), QStringLiteral("007"));
    TToken func;
    // A built-in function name becomes tkFUNC, not an operand.
    func.IdentifyOperand(QStringLiteral("strlen"), &s);
    EXPECT_EQ(func.TokenKind, TTokenKind::tkFUNC);
    EXPECT_EQ(func.OperandType(), TOperandType::otIdentity);
    EXPECT_EQ(TToken(TTokenKind::tkOPERAND, QStringLiteral("12")).Description(),
              QStringLiteral("tkOPERAND (otInt, 12)"));
}

TEST(VelLexer, TruthOfValues) {
    // Zero in any spelling is false, as are empty, blank and "."; "-0" with its sign is true.
    for (const char* f : {"False", "false", "0", "", "0.00", "00", " ", "0.0\t", "."})
        EXPECT_FALSE(IsTrue(QString::fromUtf8(f))) << '[' << f << ']';
    for (const char* t : {"True", "TRUE", "1", "x", "0.5", "-1", "2", "-0"})
        EXPECT_TRUE(IsTrue(QString::fromUtf8(t))) << '[' << t << ']';
    EXPECT_EQ(BoolText(true), QStringLiteral("True"));
    EXPECT_EQ(BoolText(false), QStringLiteral("False"));
}

TEST(VelLexer, NumberReadings) {
    int32_t i = 0;
    // Leading spaces are allowed, trailing ones are not. A $ prefix reads hex ($FF = 255). The
    // range is exactly that of int32, so 2147483648 fails and -2147483648 passes.
    EXPECT_TRUE(VelReadInt32(QStringLiteral("  -42"), i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(VelReadInt32(QStringLiteral("$FF"), i));
    EXPECT_EQ(i, 255);
    EXPECT_FALSE(VelReadInt32(QStringLiteral("2147483648"), i));
    EXPECT_TRUE(VelReadInt32(QStringLiteral("-2147483648"), i));
    for (const char* bad : {"", "1.0", "12 ", "1e3", "+", "$", "abc"})
        EXPECT_FALSE(VelReadInt32(QString::fromUtf8(bad), i)) << bad;
    long double r = 0;
    // VelReadReal allows surrounding spaces and exponents. An underflowing exponent reads as 0,
    // while an overflowing one fails.
    for (const char* good : {"1e3", " 1.5 ", ".5", "5.", "-0.25", "+7"})
        EXPECT_TRUE(VelReadReal(QString::fromUtf8(good), r)) << good;
    EXPECT_TRUE(VelReadReal(QStringLiteral("1e-99999"), r));
    EXPECT_EQ(r, 0);
    for (const char* bad : {"", "e3", "1e", "1.2.3", "$10", "12ab", ".", "1e99999"})
        EXPECT_FALSE(VelReadReal(QString::fromUtf8(bad), r)) << bad;
    // Output drops a trailing ".0", rounds 0.1 + 0.2 to 0.3, and writes large or tiny values with
    // an "E" exponent.
    EXPECT_EQ(VelNumText(3.0L), QStringLiteral("3"));
    EXPECT_EQ(VelNumText(0.1L + 0.2L), QStringLiteral("0.3"));
    EXPECT_EQ(VelNumText(1e20L), QStringLiteral("1E20"));
    EXPECT_EQ(VelGeneralText(1.5e-7L), QStringLiteral("1.5E-7"));
}

}  // namespace
