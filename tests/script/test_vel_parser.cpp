// Script compiler: statement shapes, jump targets, compile errors and expression parsing.
#include <gtest/gtest.h>

#include "VelTestUtil.h"

namespace {

// Prints each compiled statement as "command lvalue|expression", one per line, so tests can
// compare the compiled code as text. A TVelScript can be passed here directly.
QString Shape(TVelUserModule& m) {
    QStringList out;
    for (int i = 0; i < m.Stmts()->Count(); ++i) {
        const TStatement& s = m.Stmts()->Get(i);
        out << StatementCmdName(s.Command) + QLatin1Char(' ') + s.LValue + QLatin1Char('|') + s.Expression;
    }
    return out.join(QLatin1Char('\n'));
}

// Statement indexes are 0-based. The first scIfFalse jumps to 4, the ELSEIF test, and both taken
// branches jump to 9, one past the last of the nine statements (0 to 8). Assignments store the
// name in upper case (X).
TEST(VelParser, IfElseIfElseJumps) {
    TVelScript s;
    s.LoadFromString(QStringLiteral("IF a\nx = 1\nELSEIF b\nx = 2\nELSE\nx = 3\nEND"));
    EXPECT_EQ(Shape(s), QStringLiteral("scSet $?|a\nscIfFalse |4\nscSet X|1\nscAddrGoto |9\n"
                                       "scSet $?|b\nscIfFalse |8\nscSet X|2\nscAddrGoto |9\nscSet X|3"));
}

// FOR stores its end value in a hidden variable whose name starts with '#'. It tests i<=bound at
// index 2 and runs the body, then scInc, then jumps back to 2. A failed test jumps to 7, past the
// end.
TEST(VelParser, ForLoopShape) {
    TVelScript s;
    s.LoadFromString(QStringLiteral("FOR i = 1 TO 3\ns = s + i\nEND"));
    const QString b = s.Stmts()->Get(1).LValue;
    EXPECT_TRUE(b.startsWith(QLatin1Char('#')));
    EXPECT_EQ(Shape(s), QStringLiteral("scSet i|1\nscSet %1|3\nscSet $?|i<=%1\nscIfFalse |7\nscSet S|s + i\n"
                                       "scInc i|\nscAddrGoto |2")
                            .arg(b));
    // The script's result is the last condition tested, which is False once i reaches 4.
    EXPECT_EQ(s.Execute(), QStringLiteral("False"));
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("s")), QStringLiteral("6"));  // "" + 1, then sums
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("i")), QStringLiteral("4"));
}

TEST(VelParser, LabelTakesTheIndexOfItsStatement) {
    TVelScript s;
    // Label names are stored in upper case, and a label holds the index of its own statement: LOOP
    // is on the second statement, so its value is 1.
    s.LoadFromString(QStringLiteral("x = 0\nLOOP: x = x + 1\nIF x < 3\nGOTO loop\nEND\nx"));
    EXPECT_EQ(s.Variables().GetLbl(QStringLiteral("LOOP")), QStringLiteral("1"));
    EXPECT_EQ(s.Execute(), QStringLiteral("3"));
}

TEST(VelParser, NamesAreCaseInsensitiveAndAssignmentStoresUpperCase) {
    TVelScript s;
    s.LoadFromString(QStringLiteral("x = 1\nx = 2\nSET MixedCase 5"));
    // Names are registered when the script loads, before it runs, and their values are still
    // empty. Assignment stores the name in upper case, SET keeps the case as written, and a name
    // assigned twice appears once.
    EXPECT_EQ(s.Variables().Entries(), (QStringList{"X=", "MixedCase="}));
    s.Execute();
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("x")), QStringLiteral("2"));
    EXPECT_EQ(s.Variables().GetVar(QStringLiteral("MIXEDCASE")), QStringLiteral("5"));
}

struct ErrCase {
    const char* Src;
    const char* Message;
};

TEST(VelParser, CompileErrors) {
    // Each source is only compiled through RunVel, so the first load error comes back as "ERR:"
    // plus the text and line. A function body cannot assign the script-level x, and BREAK inside a
    // FUNCTION does not see an enclosing WHILE.
    const ErrCase cases[] = {
        {"END", "VelScript(1): END: 일치하는 문이 존재하지 않습니다"},
        {"WHILE 1\nEND\nEND", "VelScript(3): END: 일치하는 문이 존재하지 않습니다"},
        {"x = 1\nIF x\ny = 1", "VelScript(2): End 문이 나오지 않은 Block 문이 존재합니다 (aitEndIf)"},
        {"WHILE 1\nx = 1", "VelScript(1): End 문이 나오지 않은 Block 문이 존재합니다 (aitBeginWhile)"},
        {"FUNCTION f\nx = 1", "VelScript(1): FUNCTION f 정의가 완료되지 않았습니다. (End 문 매칭실패)"},
        {"WHILE 1\nFUNCTION f\nBREAK\nEND\nEND", "VelScript(3): BREAK: 일치하는 반복문이 존재하지 않습니다"},
        {"CONTINUE", "VelScript(1): CONTINUE: 일치하는 반복문이 존재하지 않습니다"},
        {"FUNCTION f\nFUNCTION f\nEND\nEND", "VelScript(2): Function: 'f' 중첩될 수 없습니다"},
        {"FUNCTION ListGet\nEND", "VelScript(1): Function: 'ListGet' 은(는) 이미 사용중인 식별자 입니다"},
        {"x = 1\nFUNCTION X\nEND", "VelScript(2): Function: 'X' 은(는) 이미 사용중인 식별자 입니다"},
        {"FUNCTION while\nEND", "VelScript(1): Function: 'while' 은(는) 이미 사용중인 식별자 입니다"},
        {"FUNCTION", "VelScript(1): Function: 함수명을 지정하세요"},
        {"FUNCTION 9a", "VelScript(1): Function: '9a' 은(는) 함수명으로 사용할 수 없습니다"},
        {"FOR i = 1 UNTIL 3\nEND", "VelScript(1): FOR: TO/DOWNTO 지시자가 없습니다"},
        {"FOR i 1 TO 3\nEND", "VelScript(1): FOR: FOR 변수 = 시작값 TO/DOWNTO 종료값 형식을 지켜주세요"},
        {"FOR i = TO 3\nEND", "VelScript(1): FOR: TO/DOWNTO 지시자가 없습니다"},
        {"FOR StrLen = 1 TO 3\nEND", "VelScript(1): FOR: 'StrLen' 은(는) 참조만 가능합니다"},
        {"FOREACH x OF h\nEND", "VelScript(1): FOREACH: IN 지시자가 없습니다"},
        {"FOREACH x\nEND", "VelScript(1): FOREACH: FOREACH 변수 IN 리스트 형식을 지켜주세요"},
        {"ELSE", "VelScript(1): ELSE: 대응되는 IF문이 없습니다"},
        {"ELSEIF 1", "VelScript(1): ELSEIF: 대응되는 IF문이 없습니다"},
        {"WHILE 1\nELSE\nEND", "VelScript(2): ELSE: 대응되는 IF문이 없습니다"},
        {"INC", "VelScript(1): INC: 피연산자가 없습니다"},
        {"DEC y", "VelScript(1): DEC: 'y' 변수는 존재하지 않습니다"},
        {"INC StrLen", "VelScript(1): INC: 'StrLen' 은(는) 참조만 가능합니다"},
        {"L: x = 1\nINC (L)", "VelScript(2): INC: 'L' 은(는) 참조만 가능합니다"},
        {"GOTO", "VelScript(1): GOTO: 레이블을 지정하지 않았습니다"},
        {"GOTO 1x", "VelScript(1): GOTO: [1x] 레이블명은 사용할 수 없습니다"},
        {"SET", "VelScript(1): SET 명령이 변수없이 사용되었습니다"},
        {"SET 1x 5", "VelScript(1): SET: '1x' 변수명은 사용할 수 없습니다"},
        {"SET StrLen 5", "VelScript(1): SET: 'StrLen' 에 값을 설정할 수 없습니다"},
        {"StrLen = 5", "VelScript(1): ASSIGN: 'STRLEN' 에 값을 설정할 수 없습니다"},
        {"a.b = 5", "VelScript(1): ASSIGN: 'A.B' 에 값을 설정할 수 없습니다"},
        {"x = 1\nFUNCTION f\nx = 2\nEND", "VelScript(3): ASSIGN: 'X' 에 값을 설정할 수 없습니다"},
        {": x = 1", "VelScript(1): Label: 식별자 지정없는 Label 문자[:] 사용"},
        {"x = 1\nX: y = 2", "VelScript(2): Label: [X] 은 다른 용도로 사용 중입니다"},
        {"9x: y = 2", "VelScript(1): Label: [9X] 레이블명은 사용할 수 없습니다"},
        {"INCLUDE", "VelScript(1): INCLUDE: 파일이 지정되지 않았습니다"},
        {"FUNCTION f\nINCLUDE 'a.vel'\nEND", "VelScript(2): INCLUDE: 스크립트 레벨에서만 사용할 수 있습니다"},
    };
    for (const ErrCase& c : cases)
        EXPECT_EQ(RunVel(QString::fromUtf8(c.Src)), QStringLiteral("ERR:") + QString::fromUtf8(c.Message)) << c.Src;
}

// Only message types enabled by SetLogTypes reach FLogMessage, tagged (I) or (E). A load registers
// each variable, label, function and FOR variable as it goes.
TEST(VelParser, MessagesReachTheHandlerWithTheirTags) {
    TVelScript s;
    QStringList log;
    s.FLogMessage = [&](const QString& m) { log << m; };
    s.SetLogTypes(VelLogBit(TVelLogType::vltError) | VelLogBit(TVelLogType::vltInfo));
    s.LoadFromString(QStringLiteral("x = 1\nSET y 2\nL1: FUNCTION f\nEND\nFOR i = 1 TO 2\nEND"));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(1): ASSIGN: 'X' 변수가 등록되었습니다")));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(2): SET: 'y' 변수가 등록되었습니다")));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(3): Label: [L1] 레이블이 등록되었습니다")));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(3): Function: 'f' 유저함수가 등록됨")));
    EXPECT_TRUE(log.contains(QStringLiteral("(I) VelScript(5): FOR: 'i' 변수가 등록되었습니다")));
    // Cleared so that the next check sees only the messages from the failing load.
    log.clear();
    EXPECT_THROW(s.LoadFromString(QStringLiteral("END")), EVelScriptError);
    // The failing load logs exactly one error and also throws.
    EXPECT_EQ(log, QStringList{QStringLiteral("(E) VelScript(1): END: 일치하는 문이 존재하지 않습니다")});
    // Without the exception text the error still stops, with an empty message.
    s.FExceptMessageEnabled = false;
    try {
        s.LoadFromString(QStringLiteral("END"));
        FAIL();
    } catch (const EVelScriptError& e) {
        EXPECT_TRUE(e.Message.isEmpty());
    }
}

struct ExprCase {
    const char* Expr;
    const char* Result;  // "ERR:" + a part of the message for errors
};

TEST(VelParser, ExpressionParsing) {
    const ExprCase cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"10 - 2 - 3", "5"},
        {"2 * 3 + 4 * 5", "26"},
        {"1 + 2 > 2 && 3 < 4", "True"},
        {"1 || 0 && 0", "True"},
        {"!(!1)", "True"},
        {"2 * (-3)", "-6"},
        {"-2 * 3", "-6"},
        {"!!1", "ERR:식[!!1] 평가 오류: 연산자(!)의 피연산자가 존재하지 않습니다"},
        {"- -1", "ERR:식[- -1] 평가 오류: 연산자(N-)의 피연산자가 존재하지 않습니다"},
        {"2 * -3", "ERR:식[2 * -3] 평가 오류: 이항 연산자(*)의 피연산자가 부족합니다"},
        {"(1 + 2", "ERR:식[(1 + 2] 분석 오류: ( ) 쌍 불일치 - '('"},
        {"1 + 2)", "ERR:식[1 + 2)] 분석 오류: ( ) 쌍 불일치 - ')'"},
        {"1 = 2", "ERR:식[1 = 2] 분석 오류 : '=' 연산자 해석 오류"},
        {"1 & 2", "ERR:식[1 & 2] 분석 오류 : '&' 연산자 해석 오류"},
        {"1 + 2 3", "ERR:식 [1 + 2 3] 을 평가할 수 없습니다"},
        {"StrLen(*2)", "ERR:식 [StrLen(*2)] 을 평가할 수 없습니다"},
        {"StrLen", "0"},
        {"strlen('abc') + StrLen(\"de\")", "5"},
        {"StrMid('abcdef', StrLen('ab') + 1, 2)", "cd"},
    };
    for (const ExprCase& c : cases) {
        // The "ERR:" prefix in a row stands for the whole "ERR:VelScript(2): " start of the error
        // text.
        const QString got = RunVel(QStringLiteral("r = 0\nRETURN ") + QString::fromUtf8(c.Expr));
        const QString want = QString::fromUtf8(c.Result);
        if (want.startsWith(QLatin1String("ERR:")))
            EXPECT_EQ(got, QStringLiteral("ERR:VelScript(2): ") + want.mid(4)) << c.Expr;
        else
            EXPECT_EQ(got, want) << c.Expr;
    }
}

TEST(VelParser, NestedCallsPassResultsInOrder) {
    // g(1) is 1 * 10 = 10, worked out before f runs. f then receives 10 and 2 as $1 and $2, in
    // that order.
    EXPECT_EQ(RunVel(QStringLiteral("FUNCTION g\nRETURN $1 * 10\nEND\nFUNCTION f\nRETURN $1 + '-' + $2\nEND\n"
                                    "f(g(1), 2)")),
              QStringLiteral("10-2"));
}

TEST(VelParser, PostfixOrderKeepsArgumentsBehindTheirMark) {
    TVelScript s;
    s.LoadFromString(QString());
    QStringList kinds;
    for (const TToken& t : s.ToPostfix(QStringLiteral("StrMid(StrTrim(a), 2)")))
        kinds << (t.TokenKind == TTokenKind::tkOPERAND ? t.OperandValue() : TokenKindName(t.TokenKind));
    // Each call puts a tkEOP mark before its arguments and tkFUNC after them, so the evaluator
    // knows where each call's arguments start. The outer mark comes first because StrTrim(a) is
    // inside StrMid's arguments.
    EXPECT_EQ(kinds.join(QLatin1Char(' ')), QStringLiteral("tkEOP tkEOP a tkFUNC 2 tkFUNC"));
}

}  // namespace
