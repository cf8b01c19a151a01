// Script interpreter: operators and type rules, statements, functions, arguments, errors and limits.
#include <gtest/gtest.h>

#include "VelTestUtil.h"

namespace {

// One row: a script text and the text RunVel should return for it.
struct Case {
    const char* Src;
    const char* Result;  // "ERR:" + the whole message for errors
};

// Runs each row with the same arguments and with the prefix put before the script. The script text
// goes into the failure message.
void CheckAll(const Case* begin, const Case* end, const QStringList& args = {}, const char* prefix = "") {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(RunVel(QString::fromUtf8(prefix) + QString::fromUtf8(c->Src), args), QString::fromUtf8(c->Result))
            << c->Src;
}

// Arithmetic rows. '1' + '2' gives 3, because both quoted texts read as numbers. 'a' + 1
// concatenates. 7 / 2 gives 3.5, while 6 / 2 prints 3 with no ".0". 1 / 3 prints 15 significant
// digits. div truncates toward zero (-7 div 2 = -3). % takes the sign of the left side (-7 % 3 =
// -1), and a negative right operand needs parentheses. Past 64 bits an integer result turns real:
// 9223372036854775807 + 1 prints 9.22337203685478E18.
TEST(VelInterp, OperatorsFollowTheTypeRules) {
    // && and || accept numbers and booleans, and raise an error on other text. Comparisons ignore
    // case for text ('abc' == 'ABC'). They are numeric when both sides are numbers (10 > 9).
    // Otherwise they compare as text, so '10' > '9x' is False. In 2 * 3 + 'x', 6 is computed
    // before the concatenation.
    const Case cases[] = {
        {"'1' + '2'", "3"},
        {"'a' + 1", "a1"},
        {"1 + 'a'", "1a"},
        {"1 + 2.5", "3.5"},
        {"7 / 2", "3.5"},
        {"6 / 2", "3"},
        {"0.1 + 0.2", "0.3"},
        {"1 / 3", "0.333333333333333"},
        {"'a' * 2", ""},
        {"2 * 'a'", "ERR:VelScript(1): 식[2 * 'a'] 평가 오류: [*] 연산은 이 형식에 수행될 수 없습니다"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"7 div 2.0", "ERR:VelScript(1): 식[7 div 2.0] 평가 오류: [div] 연산은 이 형식에 수행될 수 없습니다"},
        {"'x' div 2", "ERR:VelScript(1): 'x' 은(는) 올바른 정수 값이 아닙니다"},
        {"7 % 3", "1"},
        {"-7 % 3", "-1"},
        {"7 % (-3)", "1"},
        {"7 % -3", "ERR:VelScript(1): 식[7 % -3] 평가 오류: 이항 연산자(%)의 피연산자가 부족합니다"},
        {"3000000000 % 7", ""},
        {"5 % 2.5", "ERR:VelScript(1): 식[5 % 2.5] 평가 오류: [%] 연산은 정수형에만 수행될 수 있습니다"},
        {"'a' - 2", ""},
        {"2 - 'a'", "ERR:VelScript(1): 식[2 - 'a'] 평가 오류: [-] 연산은 이 형식에 수행될 수 없습니다"},
        {"-'a'", "ERR:VelScript(1): 식[-'a'] 평가 오류: [a] 은(는) 수치가 아닙니다"},
        {"-'5'", "-5"},
        {"+'a'", "a"},
        {"!'a'", "ERR:VelScript(1): 식[!'a'] 평가 오류: [a] 은(는) 참/거짓 평가가 안됩니다"},
        {"!0", "True"},
        {"!True", "False"},
        {"True == False", "False"},
        {"True > False", "True"},
        {"True == true", "True"},
        {"'abc' == 'ABC'", "True"},
        {"'abc' < 'abd'", "True"},
        {"10 > 9", "True"},
        {"'10' > '9x'", "False"},
        {"1.0 == 1", "True"},
        {"'a' != 'A'", "False"},
        {"1 && 0", "False"},
        {"True && 1", "True"},
        {"'yes' && 1", "ERR:VelScript(1): 식['yes' && 1] 평가 오류: [&&] 연산은 이 형식에 수행될 수 없습니다"},
        {"0 || 0", "False"},
        {"0 || 'x'", "ERR:VelScript(1): 식[0 || 'x'] 평가 오류: [||] 연산은 이 형식에 수행될 수 없습니다"},
        {"9223372036854775807 + 1", "9.22337203685478E18"},
        {"99999999999 * 99999999999", "9.9999999998E21"},
        {"2 * 3 + 'x'", "6x"},
    };
    // «a == b» on its own would be read as an assignment to «a»; RETURN keeps it an expression.
    CheckAll(std::begin(cases), std::end(cases), {}, "RETURN ");
}

// The closing rows show the same text rule in other spellings: '00' counts as zero and is false,
// while -1 is true.
TEST(VelInterp, TruthFollowsTheTextRuleForEveryValue) {
    // However a value was made (literal, variable, computed), its truth is that of its text: «-0» and
    // «+0» are texts with a sign, so true, while a computed zero is «0».
    const Case cases[] = {
        {"IF '-0'\nRETURN 't'\nEND\nRETURN 'f'", "t"},
        {"IF '+0'\nRETURN 't'\nEND\nRETURN 'f'", "t"},
        {"x = '-0'\nIF x\nRETURN 't'\nEND\nRETURN 'f'", "t"},
        {"x = '-0'\nWHILE x\nRETURN 't'\nEND\nRETURN 'f'", "t"},
        {"RETURN !'-0'", "False"},
        {"RETURN '-0' && 1", "True"},
        {"RETURN '-0' || 0", "True"},
        {"IF -0\nRETURN 't'\nEND\nRETURN 'f'", "f"},
        {"IF 0\nRETURN 't'\nEND\nRETURN 'f'", "f"},
        {"IF 1 - 1\nRETURN 't'\nEND\nRETURN 'f'", "f"},
        {"RETURN !(2 - 2)", "True"},
        {"IF '00'\nRETURN 't'\nEND\nRETURN 'f'", "f"},
        {"IF -1\nRETURN 't'\nEND\nRETURN 'f'", "t"},
    };
    CheckAll(std::begin(cases), std::end(cases));
}

// The reported line is that of the statement that divided: 2 in "x = 1\n1 / 0". Inside a function
// it is the body's line (2), not the call's line (5). Dividing by the real 0.0 also fails.
// -2147483648 div -1 is a range error, while -2147483648 % -1 gives 0.
TEST(VelInterp, DivisionByZeroEndsTheScriptWithItsLine) {
    const Case cases[] = {
        {"x = 1\n1 / 0", "ERR:VelScript(2): 0으로 나눌 수 없습니다"},
        {"1 % 0", "ERR:VelScript(1): 0으로 나눌 수 없습니다"},
        {"1 div 0", "ERR:VelScript(1): 0으로 나눌 수 없습니다"},
        {"1 / 0.0", "ERR:VelScript(1): 0으로 나눌 수 없습니다"},
        {"$DIV(1, 0)", "ERR:VelScript(1): 0으로 나눌 수 없습니다"},
        {"$MOD(1, 0)", "ERR:VelScript(1): 0으로 나눌 수 없습니다"},
        {"-2147483648 div (-1)", "ERR:VelScript(1): 정수 나눗셈의 결과가 범위를 벗어났습니다"},
        {"-2147483648 % (-1)", "0"},
        {"FUNCTION f\nRETURN 1 / $1\nEND\nx = 1\nf(0)", "ERR:VelScript(2): 0으로 나눌 수 없습니다"},
    };
    CheckAll(std::begin(cases), std::end(cases));
}

// Branch rows. ELSEIF picks "b". A statement may follow ELSE on the same line. "ELSE IF" opens a
// new IF that needs its own END.
TEST(VelInterp, Statements) {
    // Loop rows. In the WHILE row, i runs from 1; even values hit CONTINUE, and BREAK fires at 9,
    // leaving "1,3,5,7,". The FOR bound is read once, so setting n = 10 inside still stops at 2. A
    // start above the end runs no passes. '' + i adds as a number, so 1+2+3 gives 6. BREAK leaves
    // i at 4. FOREACH also visits items appended during the loop. An unknown GOTO label fails only
    // when the GOTO runs. INC wraps at 32 bits. The result is the last expression statement's
    // value, and RETURN stops the script.
    const Case cases[] = {
        {"x = 2\nIF x == 1\nr = 'a'\nELSEIF x == 2\nr = 'b'\nELSE\nr = 'c'\nEND\nr", "b"},
        {"x = 5\nIF x == 1\nr = 'a'\nELSEIF x == 2\nr = 'b'\nELSE r = 'c'\nEND\nr", "c"},
        {"x = 1\nIF x == 1\nr = 'a'\nELSE IF x == 2\nr = 'b'\nEND\nEND\nr", "a"},
        {"s = ''\ni = 0\nWHILE i < 10\nINC i\nIF i % 2 == 0\nCONTINUE\nEND\nIF i > 7\nBREAK\nEND\ns = s + i + "
         "','\nEND\ns",
         "1,3,5,7,"},
        {"s = ''\nFOR i = 1 TO 3\ns = s + i + ','\nEND\ns", "1,2,3,"},
        {"s = ''\nFOR i = 1 TO 3\ns = s + i\nEND\ns", "6"},
        {"s = ''\nFOR (i = 3 DOWNTO 1)\ns = s + i + ','\nEND\ns", "3,2,1,"},
        {"s = ''\nFOR i = 1 TO 5\nIF i == 2\nCONTINUE\nEND\nIF i == 4\nBREAK\nEND\ns = s + i + ','\nEND\ns + '/' + i",
         "1,3,/4"},
        {"n = 2\ns = ''\nFOR i = 1 TO n\nn = 10\ns = s + i + ','\nEND\ns", "1,2,"},
        {"s = ''\nFOR i = 5 TO 1\ns = s + i\nEND\ns", ""},
        {"h = StrSplit('a b c')\ns = ''\nFOREACH w IN h\ns = s + w\nIF w == 'a'\nListAdd(h, 'd')\nEND\nEND\ns", "abcd"},
        {"h = ListCreate()\nn = 0\nFOREACH w IN (h)\nINC n\nEND\nn", "0"},
        {"h = StrSplit('a b c d')\ns = ''\nFOREACH w IN h\nIF w == 'b'\nCONTINUE\nEND\nIF w == 'd'\nBREAK\nEND\n"
         "s = s + w\nEND\ns",
         "ac"},
        {"s = ''\nFOR i = 5 DOWNTO 1\nIF i == 4\nCONTINUE\nEND\nIF i == 2\nBREAK\nEND\ns = s + i + ','\nEND\ns",
         "5,3,"},
        {"x = 0\nL: INC x\nIF x < 5\nGOTO L\nEND\nx", "5"},
        {"IF 0\nGOTO nowhere\nEND\nx = 1", "0"},
        {"x = 1\nGOTO nowhere", "ERR:VelScript(2): GOTO: [nowhere] 은(는) 존재하지 않는 Label 입니다"},
        {"x = 'a'\nINC x", "ERR:VelScript(2): INC: 'x' 은(는) Integer 타입이 아닙니다"},
        {"x = ''\nDEC x", "ERR:VelScript(2): DEC: 'x' 은(는) Integer 타입이 아닙니다"},
        {"x = 1.0\nINC x", "ERR:VelScript(2): '1.0' 은(는) 올바른 정수 값이 아닙니다"},
        {"x = 2147483647\nINC x\nx", "-2147483648"},
        {"x = 5\nDEC x\nx", "4"},
        {"x = 1;;y = 2", ""},
        {"x = 3\nRETURN x * 2\nx = 100", "6"},
        {"RETURN", ""},
        {"x = 1", ""},
        {"'last'\nx = 5", "last"},
    };
    CheckAll(std::begin(cases), std::end(cases));
}

TEST(VelInterp, FunctionsAndArguments) {
    // $0 is the function name, $# the argument count, and a missing $3 is empty. Without RETURN, a
    // function returns its last expression (5, even though y = 2 follows). Inside f, x is not the
    // outer variable and reads as the text "x". c starts unset on each call ('' + 1 = 1), so f() +
    // f() = 2. A function may be called before its definition, and $? holds the last result.
    const Case cases[] = {
        {"FUNCTION fact\nIF $1 <= 1\nRETURN 1\nEND\nRETURN $1 * fact($1 - 1)\nEND\nfact(10)", "3628800"},
        {"FUNCTION f\n$1 + 1\ny = 2\nEND\nf(4)", "5"},
        {"FUNCTION f\ny = 2\nEND\nf(4)", ""},
        {"FUNCTION f\nRETURN 'x'\nEND\nf()\nIF $? == 'x'\nr = 1\nEND\nr", "1"},
        {"x = 5\nFUNCTION f\nRETURN x\nEND\nf()", "x"},
        {"FUNCTION f\nRETURN $0 + ':' + $# + ':' + $2 + ':' + $3\nEND\nf('a', 'b')", "f:2:b:"},
        {"FUNCTION f\nc = c + 1\nRETURN c\nEND\nf() + f()", "2"},
        {"FUNCTION f\nRETURN $1\nEND\nf(1 + 2, 'z')", "3"},
        {"r = later(2)\nFUNCTION later\nRETURN $1 * 2\nEND\nr", "4"},
        {"$0 + $# + $1 + $2 + $3", "VelScript2ab"},
    };
    // At top level $0 is "VelScript" and $# is 2, so "VelScript" + 2 + "a" + "b" + "" gives
    // VelScript2ab.
    CheckAll(std::begin(cases), std::end(cases), {QStringLiteral("a"), QStringLiteral("b")});
}

TEST(VelInterp, RunawayRecursionEndsWithAnErrorAtItsLine) {
    const QString r = RunVel(QStringLiteral("x = 1\nFUNCTION f\nRETURN f($1 + 1)\nEND\nf(1)"));
    EXPECT_EQ(r, QStringLiteral("ERR:VelScript(3): 함수 호출이 너무 깊습니다: 'f' (1000단계 초과)"));
    TVelScriptOptions o;
    // With a limit of 10, f(1) through f(10) make exactly 10 active calls and succeed. Raising the
    // stop value to 11 needs an 11th call and fails.
    o.MaxCallDepth = 10;
    EXPECT_EQ(RunVel(QStringLiteral("FUNCTION f\nIF $1 < 10\nRETURN f($1 + 1)\nEND\nRETURN $1\nEND\nf(1)"), {}, o),
              QStringLiteral("10"));
    EXPECT_EQ(RunVel(QStringLiteral("FUNCTION f\nIF $1 < 11\nRETURN f($1 + 1)\nEND\nRETURN $1\nEND\nf(1)"), {}, o),
              QStringLiteral("ERR:VelScript(3): 함수 호출이 너무 깊습니다: 'f' (10단계 초과)"));
}

TEST(VelInterp, StepLimitStopsEndlessLoops) {
    TVelScriptOptions o;
    o.MaxSteps = 1000;
    // The step limit ends the endless loop and reports the WHILE line.
    EXPECT_EQ(RunVel(QStringLiteral("WHILE 1\nEND"), {}, o),
              QStringLiteral("ERR:VelScript(1): 실행 단계가 한도(1000)를 넘었습니다"));
    o.MaxTextLength = 100;
    EXPECT_EQ(RunVel(QStringLiteral("x = 'ab'\nFOR i = 1 TO 10\nx = x + x\nEND"), {}, o),
              QStringLiteral("ERR:VelScript(3): 값이 너무 깁니다 (128자)"));
}

// The variable map outlives a run: n starts empty, '' + 1 = 1, and the next Execute sees 1 and
// gives 2.
TEST(VelInterp, ScriptVariablesSurviveBetweenRuns) {
    TVelScript s;
    s.LoadFromString(QStringLiteral("n = n + 1\nn"));
    EXPECT_EQ(s.Execute(), QStringLiteral("1"));
    EXPECT_EQ(s.Execute(), QStringLiteral("2"));
}

TEST(VelInterp, NamesDeclaredByALaterLoadAreSeenByEarlierStatements) {
    TVelScript s;
    // At first q is no known name, so it reads as the text "q".
    s.LoadFromString(QStringLiteral("a = q"));
    s.Execute();
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("a")), QStringLiteral("q"));
    // After this load the statement "a = q" still runs, but q is now a declared name. It reads as
    // an empty variable until q = 7 has run once, so the third run gives 7.
    s.LoadFromString(QStringLiteral("q = 7"));
    s.Execute();
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("a")), QString());
    s.Execute();
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("a")), QStringLiteral("7"));
    // A host may add a name directly; cached forms notice it too.
    TVelScript t;
    t.LoadFromString(QStringLiteral("b = late"));
    t.Execute();
    EXPECT_EQ(t.Variables().GetVar(QStringLiteral("b")), QStringLiteral("late"));
    // A name added by the host through AddVar turns the kept form of "late" into a variable read.
    t.Variables().AddVar(QStringLiteral("late"), QStringLiteral("9"));
    t.Execute();
    EXPECT_EQ(t.Variables().GetVar(QStringLiteral("b")), QStringLiteral("9"));
}

// Every script of the tables gives the same result when the token forms are made afresh for each
// evaluation (debug logging) as when they are kept between runs.
TEST(VelInterp, CachedAndFreshEvaluationAgree) {
    // The scripts cover loops with CONTINUE, recursion, list sorting with real division, and
    // leading-zero numbers read as integers.
    const char* scripts[] = {
        "s = ''\ni = 0\nWHILE i < 20\nINC i\nIF i % 3 == 0\nCONTINUE\nEND\ns = s + i * 2 - 1 + ','\nEND\ns",
        "FUNCTION fib\nIF $1 < 2\nRETURN $1\nEND\nRETURN fib($1 - 1) + fib($1 - 2)\nEND\nfib(12)",
        "h = StrSplit('3 1 2')\nListSort(h)\nt = ''\nFOREACH x IN h\nt = t + x / 2 + ';'\nEND\nt",
        "x = 007\ny = x + 1\nz = '007' + ''\ny + z + (x == 7)",
    };
    for (const char* src : scripts) {
        TVelScript plain, logged;
        QStringList log;
        logged.FLogMessage = [&](const QString& m) { log << m; };
        // SetLogTypes(0xF) makes the script write "(D) " debug lines; the filter below checks that
        // the logged path was really taken.
        logged.SetLogTypes(0xF);
        plain.LoadFromString(QString::fromUtf8(src));
        logged.LoadFromString(QString::fromUtf8(src));
        // The plain script runs twice, so its second run uses token forms kept from the first;
        // each result is compared with the logged script run for run.
        const QString a1 = plain.Execute(), a2 = plain.Execute();
        const QString b1 = logged.Execute();
        EXPECT_EQ(a1, b1) << src;
        EXPECT_EQ(a2, logged.Execute()) << src;
        EXPECT_FALSE(log.filter(QStringLiteral("(D) ")).isEmpty());
    }
}

TEST(VelInterp, DebugLogShowsTokensAndResults) {
    TVelScript s;
    QStringList log;
    s.FLogMessage = [&](const QString& m) { log << m; };
    s.SetLogTypes(0xF);
    s.LoadFromString(QStringLiteral("x = 12 + 1"));
    s.Execute();
    EXPECT_TRUE(log.contains(QStringLiteral("(D) VelScript(1): Eval: [12 + 1]")));
    EXPECT_TRUE(log.contains(QStringLiteral("(D) VelScript(1): GetToken: tkOPERAND (otInt, 12)")));
    EXPECT_TRUE(log.contains(QStringLiteral("(D) VelScript(1): Eval: Token Count = '3'")));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(1): 식 [12 + 1] = [13]")));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(0): Exec Module (VelScript): 실행문 수 = 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(1): Module [VelScript] Result = []")));
}

TEST(VelInterp, HostFunctionsAndTheFirstBindingWins) {
    TVelScript s;
    // The built-in StrLen was bound first, so this replacement is ignored and StrLen('abc') still
    // gives 3.
    s.AddFunction(QStringLiteral("StrLen"), [](TVelInternalModule&, QString& r) { r = QStringLiteral("replaced"); });
    s.AddFunction(QStringLiteral("$Host"), [](TVelInternalModule& m, QString& r) { r = m.GetArg(1) + m.GetArg(2); });
    s.AddFunction(QStringLiteral("Empty"), nullptr);
    // ExistsModule matches names without regard to case, so '$host' finds $Host.
    s.LoadFromString(QStringLiteral("x = StrLen('abc') + $Host('p', 'q') + ExistsModule('$host')"));
    s.Execute();
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("x")), QStringLiteral("3pqTrue"));
    TVelScript t;
    // A nullptr function registers the name, but calling it raises an error naming the module.
    t.AddFunction(QStringLiteral("Empty"), nullptr);
    t.LoadFromString(QStringLiteral("Empty()"));
    try {
        t.Execute();
        FAIL();
    } catch (const EVelScriptError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("VelScript(1): 'Empty' 내부모듈의 기능이 등록되어 있지 않습니다."));
    }
}

TEST(VelInterp, VariableMapTypesAndHiddenNames) {
    TVelVariableMap m;
    m.AddVar(QStringLiteral("a"), QStringLiteral("12"));
    // SetVar("A") changes "a", so names ignore case. Types come from the value: "1.0" and "1e3"
    // are Int, "1.5" is Real, "12ab" is String, and empty is None.
    const std::pair<const char*, TVelVariableType> types[] = {
        {"12", TVelVariableType::vvtInt},  {"1.0", TVelVariableType::vvtInt},     {"1.5", TVelVariableType::vvtReal},
        {"1e3", TVelVariableType::vvtInt}, {"12ab", TVelVariableType::vvtString}, {"", TVelVariableType::vvtNone},
    };
    for (const auto& [v, t] : types) {
        m.SetVar(QStringLiteral("A"), QString::fromUtf8(v));
        EXPECT_EQ(m.ThisType(QStringLiteral("a")), t) << v;
    }
    EXPECT_EQ(m.ThisType(QStringLiteral("missing")), TVelVariableType::vvtNone);
    // SetVar on an unknown name does not create it.
    m.SetVar(QStringLiteral("nothere"), QStringLiteral("1"));
    EXPECT_FALSE(m.Exists(QStringLiteral("nothere")));
    // Internal names share one counter: #1 is a variable, #2 a label storing its statement index 5
    // as text, and a label is not a variable.
    EXPECT_EQ(m.NewInternalVar(), QStringLiteral("#1"));
    EXPECT_EQ(m.NewInternalLbl(5), QStringLiteral("#2"));
    EXPECT_TRUE(m.LabelExists(QStringLiteral("#2")));
    EXPECT_FALSE(m.Exists(QStringLiteral("#2")));
    EXPECT_EQ(m.GetLbl(QStringLiteral("#2")), QStringLiteral("5"));
}

TEST(VelInterp, StatementIndexOutsideTheList) {
    TStatementList l;
    l.Add(true, TStatementCmd::scSet, QStringLiteral("$?"), QStringLiteral("1"), 1);
    EXPECT_EQ(l.Get(0).Expression, QStringLiteral("1"));
    // An index past the list raises an error whose message has the index and no line prefix.
    try {
        l.Get(3);
        FAIL();
    } catch (const EVelScriptError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("3번째 실행문은 존재하지 않습니다."));
    }
}

TEST(VelInterp, ModuleArguments) {
    TVelScript s;
    for (const char* a : {"300", "-1", "x", "1.5", " 7"}) s.PutArg(QString::fromUtf8(a));
    uint8_t b = 0;
    // Byte conversion wraps: 300 gives 300 - 256 = 44, and -1 gives 255.
    ASSERT_TRUE(s.GetArgToByte(1, b));
    EXPECT_EQ(b, 44);
    ASSERT_TRUE(s.GetArgToByte(2, b));
    EXPECT_EQ(b, 255);
    int32_t i = 0;
    // GetArgToInt rejects "x" and "1.5" and accepts " 7" with its leading space. Index 6 is past
    // the five arguments and fails.
    EXPECT_FALSE(s.GetArgToInt(3, i));
    EXPECT_FALSE(s.GetArgToInt(4, i));
    EXPECT_TRUE(s.GetArgToInt(5, i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(s.GetArgToInt(6, i));
    double d = 0;
    EXPECT_TRUE(s.GetArgToReal(4, d));
    EXPECT_EQ(d, 1.5);
    // An argument index past the count reads as false. Index 0 gives empty text here, and InitArg
    // clears every argument.
    EXPECT_TRUE(s.GetArgToBool(1));
    EXPECT_FALSE(s.GetArgToBool(9));
    EXPECT_EQ(s.GetArg(0), QString());
    EXPECT_EQ(s.ArgCount(), 5);
    s.InitArg();
    EXPECT_EQ(s.ArgCount(), 0);
    EXPECT_EQ(s.GetArg(1), QString());
}

}  // namespace
