// Script statement compiler: statement texts into flat statement lists with jumps, user functions registered.
#include <QDir>
#include <QFileInfo>

#include "script/uVelScript.h"
#include "script/uVelScript_Compile.h"

namespace {

// Kinds of open block entries; AddrItemTypeName indexes its name table by these values, so both
// lists must keep the same order.
enum class TAddrItemType {
    aitEndIf,
    aitEndFunc,
    aitEndWhile,
    aitEndFor,
    aitEndForTo,
    aitEndForDown,
    aitEndEach,
    aitBeginWhile,
    aitBeginFor,
    aitBeginForTo,
    aitBeginForDown,
    aitBeginEach
};

// Used only in the unclosed-block error at the end of Run.
QString AddrItemTypeName(TAddrItemType t) {
    static const char* const names[] = {"aitEndIf",    "aitEndFunc",    "aitEndWhile",     "aitEndFor",
                                        "aitEndForTo", "aitEndForDown", "aitEndEach",      "aitBeginWhile",
                                        "aitBeginFor", "aitBeginForTo", "aitBeginForDown", "aitBeginEach"};
    return QLatin1String(names[static_cast<int>(t)]);
}

// One entry of the block, continue or break stacks. iIdent is the list index of the opening
// statement, which gives the error line and groups an IF with its ELSEIF branches. iData is the
// index of the statement to patch or jump back to. sName is the function name, the loop counter to
// step, or an internal label.
struct TAddrItem {
    TAddrItemType eType;
    QString sName;
    int iIdent = 0;
    int iData = 0;
};

using TAddrStack = std::vector<TAddrItem>;

}  // namespace

// Compiler state for one statement list: statements go into M, which is the script itself or,
// between FUNCTION and END, the function module owned by fFunc.
struct TVelCompiler::Impl {
    TVelScript& S;
    const TStatList& List;
    // Switches to the new function module at FUNCTION and back to the script at its END.
    TVelUserModule* M;                      // module the statements go into
    std::unique_ptr<TVelUserModule> fFunc;  // function being declared, owned until its END
    // BlockStack holds the open IF, WHILE, FOR, FOREACH and FUNCTION blocks. ContinueStack and
    // BreakStack hold one internal label per open loop, for CONTINUE and BREAK.
    TAddrStack BlockStack, ContinueStack, BreakStack;
    // Line number of the statement being compiled; log and error messages are prefixed with it.
    int L = 0;

    Impl(TVelScript& s, const TStatList& list) : S(s), List(list), M(&s) {}

    [[noreturn]] void Error(const QString& msg) {
        S.LogMessage(TVelLogType::vltError, S.LinePrefix(L) + msg);
        throw EVelScriptError(msg);  // not reached: LogMessage raises for errors
    }
    void Info(const QString& msg) {
        if (S.Logs(TVelLogType::vltInfo)) S.LogMessage(TVelLogType::vltInfo, S.LinePrefix(L) + msg);
    }
    // Index the next emitted statement will get in the current module.
    int N() const { return M->Stmts()->Count(); }
    // Returns the new statement's index, so a jump emitted with an empty target can be patched
    // later through SetTarget.
    int Emit(TStatementCmd cmd, const QString& lvalue, const QString& expr) {
        M->Stmts()->Add(true, cmd, lvalue, expr, L);
        return N() - 1;
    }
    // A jump's target is kept as the decimal statement index in its Expression text.
    void SetTarget(int stmt, int target) { M->Stmts()->Get(stmt).Expression = QString::number(target); }

    TVelVariableMap& Vars() { return M->Variables(); }
    // Looks only at the current module's variables, so inside a function a script variable is not
    // found here.
    bool IsVar(const QString& n) { return Vars().Exists(n); }
    bool IsLabel(const QString& n) { return Vars().LabelExists(n); }
    bool IsReserved(const QString& n) { return IsKeyword(n) || S.ReserveMap().Exists(n); }
    // Inside a function a name must also be new to the function; at any level it must not be
    // reserved, a script variable or label, or a keyword.
    bool CanDeclare(const QString& n) {
        if (M != &S && (IsVar(n) || IsLabel(n))) return false;
        return !S.ReserveMap().Exists(n) && !S.Variables().Exists(n) && !S.Variables().LabelExists(n) && !IsKeyword(n);
    }

    void Run();
    // A statement's text, its first word in capitals and its second word.
    struct TWords {
        const QString& Text;
        QString KW, W1;
        // The statement text from word k onward, e.g. the expression after «X =» with k = 2.
        QString Rest(int k) const { return ExtractWord(Text, k, true); }
    };
    // Name of the variable that receives each condition and each bare expression statement; IF and
    // loop tests jump on it.
    static inline const QString kRecent = QStringLiteral("$?");

    // Compiles one statement (I is its index in the list); returns a text to compile next as the same
    // statement (label and ELSE tails). One step per kind of statement:
    QString Statement(int i, const QString& text);
    QString Function(int i, const TWords& w);
    QString Set(int i, const TWords& w);
    QString Assignment(int i, const TWords& w);
    QString Return(int i, const TWords& w);
    QString Label(int i, const TWords& w);
    QString IncDec(int i, const TWords& w);
    QString Goto(int i, const TWords& w);
    QString If(int i, const TWords& w);
    QString Else(int i, const TWords& w);
    QString LoopJump(int i, const TWords& w);
    QString While(int i, const TWords& w);
    QString For(int i, const TWords& w);
    QString ForEach(int i, const TWords& w);
    QString Include(int i, const TWords& w);
    QString EndStatement(int i, const TWords& w);
    void Assign(const QString& tag, const QString& name, const QString& expr, const QString& badMsg);
    void LoopVar(const QString& tag, const QString& var);
    void End();
};

// The compiler keeps references to the script and list, so both must outlive it.
TVelCompiler::TVelCompiler(TVelScript& script, const TStatList& list) : d(std::make_unique<Impl>(script, list)) {}
TVelCompiler::~TVelCompiler() = default;
void TVelCompiler::Compile() { d->Run(); }

// Compiles every statement in order, then fails if any block is still open.
void TVelCompiler::Impl::Run() {
    for (int i = 0; i < List.Count(); ++i) {
        L = List.LineNum(i);
        QString text = List.Items[i];
        // A label or ELSE followed by a statement compiles that statement at once; a loop keeps long
        // chains such as «A: B: C: ...» off the call stack.
        do text = Statement(i, text);
        while (!text.isEmpty());
    }
    // A function left open at the end of the list is dropped, not added to the script.
    fFunc.reset();
    if (!BlockStack.empty()) {
        // The bottom entry is the outermost unclosed block; the error reports the line of its
        // opening statement.
        const TAddrItem first = BlockStack.front();
        BlockStack.clear();
        L = List.LineNum(first.iIdent);
        if (first.eType == TAddrItemType::aitEndFunc)
            Error(QStringLiteral("FUNCTION ") + first.sName +
                  QStringLiteral(" 정의가 완료되지 않았습니다. (End 문 매칭실패)"));
        Error(QStringLiteral("End 문이 나오지 않은 Block 문이 존재합니다 (") + AddrItemTypeName(first.eType) +
              QLatin1Char(')'));
    }
}

// A variable that already exists in the current module is just set; otherwise the name is declared
// first, provided CanDeclare allows it.
void TVelCompiler::Impl::Assign(const QString& tag, const QString& name, const QString& expr, const QString& badMsg) {
    if (IsVar(name)) {
        Emit(TStatementCmd::scSet, name, expr);
        return;
    }
    if (!CanDeclare(name)) Error(badMsg);
    Info(tag + QStringLiteral(": '") + name + QStringLiteral("' 변수가 등록되었습니다"));
    Vars().AddVar(name);
    Emit(TStatementCmd::scSet, name, expr);
}

// The loop variable may already exist or is declared here; reserved names and labels cannot be
// loop variables.
void TVelCompiler::Impl::LoopVar(const QString& tag, const QString& var) {
    if (IsReserved(var) || IsLabel(var))
        Error(tag + QStringLiteral(": '") + var + QStringLiteral("' 은(는) 참조만 가능합니다"));
    if (!IsVar(var)) {
        Info(tag + QStringLiteral(": '") + var + QStringLiteral("' 변수가 등록되었습니다"));
        Vars().AddVar(var);
    }
}

QString TVelCompiler::Impl::Statement(int i, const QString& text) {
    // Upper-casing only the first word makes keywords case-insensitive; W1 keeps its case.
    const TWords w{text, ExtractWord(text, 0).toUpper(), ExtractWord(text, 1)};
    // FUNCTION and SET come before an assignment; «X = ...» then wins over any other keyword X.
    if (w.KW == QLatin1String("FUNCTION")) return Function(i, w);
    if (w.KW == QLatin1String("SET")) return Set(i, w);
    if (w.W1 == QLatin1String("=")) return Assignment(i, w);
    // Any other first word ending in a colon is a label, e.g. «START: INC X».
    if (w.KW.endsWith(QLatin1Char(':'))) return Label(i, w);
    using Step = QString (Impl::*)(int, const TWords&);
    // Table of keywords checked one by one; INC/DEC, ELSE/ELSEIF and CONTINUE/BREAK share a step
    // that looks at KW again.
    static const std::pair<const char*, Step> kSteps[] = {
        {"RETURN", &Impl::Return},   {"INC", &Impl::IncDec},
        {"DEC", &Impl::IncDec},      {"GOTO", &Impl::Goto},
        {"IF", &Impl::If},           {"ELSEIF", &Impl::Else},
        {"ELSE", &Impl::Else},       {"CONTINUE", &Impl::LoopJump},
        {"BREAK", &Impl::LoopJump},  {"WHILE", &Impl::While},
        {"FOR", &Impl::For},         {"FOREACH", &Impl::ForEach},
        {"INCLUDE", &Impl::Include}, {"END", &Impl::EndStatement},
    };
    // Structured bindings of the table entry; the first matching keyword's step handles the
    // statement.
    for (const auto& [word, step] : kSteps)
        if (w.KW == QLatin1String(word)) return (this->*step)(i, w);
    // Anything else is an expression whose value becomes the recent result.
    Emit(TStatementCmd::scSet, kRecent, text);
    return QString();
}

// FUNCTION name: the statements up to its END go into a new user module.
QString TVelCompiler::Impl::Function(int i, const TWords& w) {
    // The function name keeps the case it was written in.
    const QString name = w.W1;
    // Functions cannot nest: a FUNCTION is accepted only while statements are going to the script
    // itself.
    if (M != &S) Error(QStringLiteral("Function: '") + name + QStringLiteral("' 중첩될 수 없습니다"));
    if (name.isEmpty()) Error(QStringLiteral("Function: 함수명을 지정하세요"));
    if (!IsIdentifier(name))
        Error(QStringLiteral("Function: '") + name + QStringLiteral("' 은(는) 함수명으로 사용할 수 없습니다"));
    // Only script-level names are checked, since a function module's own names do not exist yet.
    if (S.ReserveMap().Exists(name) || S.Variables().Exists(name) || S.Variables().LabelExists(name) || IsKeyword(name))
        Error(QStringLiteral("Function: '") + name + QStringLiteral("' 은(는) 이미 사용중인 식별자 입니다"));
    Info(QStringLiteral("Function: '") + name + QStringLiteral("' 유저함수가 등록됨"));
    // Reserving the name stops later variables, labels or functions from taking it.
    S.ReserveMap().Add(name);
    // The END entry records i so an unclosed function can be reported at its FUNCTION line.
    BlockStack.push_back({TAddrItemType::aitEndFunc, name, i, 0});
    fFunc = std::make_unique<TVelUserModule>(name, &S);
    M = fFunc.get();
    return QString();
}

// SET name expression: the value is the text after the name.
QString TVelCompiler::Impl::Set(int i, const TWords& w) {
    const QString name = w.W1;
    if (name.isEmpty()) Error(QStringLiteral("SET 명령이 변수없이 사용되었습니다"));
    if (!IsIdentifier(name)) Error(QStringLiteral("SET: '") + name + QStringLiteral("' 변수명은 사용할 수 없습니다"));
    Assign(QStringLiteral("SET"), name, w.Rest(2),
           QStringLiteral("SET: '") + name + QStringLiteral("' 에 값을 설정할 수 없습니다"));
    return QString();
}

// name = expression
QString TVelCompiler::Impl::Assignment(int i, const TWords& w) {
    // The name is w.KW, the first word in capitals.
    const QString bad = QStringLiteral("ASSIGN: '") + w.KW + QStringLiteral("' 에 값을 설정할 수 없습니다");
    if (!IsIdentifier(w.KW)) Error(bad);
    Assign(QStringLiteral("ASSIGN"), w.KW, w.Rest(2), bad);
    return QString();
}

// A RETURN with no expression emits an empty expression.
QString TVelCompiler::Impl::Return(int i, const TWords& w) {
    Emit(TStatementCmd::scReturn, QString(), w.Rest(1));
    return QString();
}

// «name:» marks the next statement; what follows it on the line is compiled as a statement of its own.
QString TVelCompiler::Impl::Label(int i, const TWords& w) {
    // The label name is the first word in capitals without its colon.
    const QString name = w.KW.left(w.KW.size() - 1);
    if (name.isEmpty()) Error(QStringLiteral("Label: 식별자 지정없는 Label 문자[:] 사용"));
    if (!IsIdentifier(name))
        Error(QStringLiteral("Label: [") + name + QStringLiteral("] 레이블명은 사용할 수 없습니다"));
    if (IsVar(name) || IsReserved(name))
        Error(QStringLiteral("Label: [") + name + QStringLiteral("] 은 다른 용도로 사용 중입니다"));
    Info(QStringLiteral("Label: [") + name + QStringLiteral("] 레이블이 등록되었습니다"));
    // The label points at the index the next statement will get, which is the statement that
    // follows it.
    Vars().AddLbl(name, N());
    // The text after the label is handed back to Run and compiled as the labelled statement.
    return w.Rest(1);
}

QString TVelCompiler::Impl::IncDec(int i, const TWords& w) {
    // Parentheses around the operand are removed, so «INC(X)» works like «INC X».
    const QString name = StripParens(w.W1);
    if (name.isEmpty()) Error(w.KW + QStringLiteral(": 피연산자가 없습니다"));
    if (IsReserved(name) || IsLabel(name))
        Error(w.KW + QStringLiteral(": '") + name + QStringLiteral("' 은(는) 참조만 가능합니다"));
    // Unlike SET, INC and DEC never declare a variable.
    if (!IsVar(name)) Error(w.KW + QStringLiteral(": '") + name + QStringLiteral("' 변수는 존재하지 않습니다"));
    Emit(w.KW == QLatin1String("INC") ? TStatementCmd::scInc : TStatementCmd::scDec, name, QString());
    return QString();
}

// Only the form of the label is checked here; it may be declared later in the script.
QString TVelCompiler::Impl::Goto(int i, const TWords& w) {
    const QString label = StripParens(w.W1);
    if (label.isEmpty()) Error(QStringLiteral("GOTO: 레이블을 지정하지 않았습니다"));
    if (!IsIdentifier(label))
        Error(QStringLiteral("GOTO: [") + label + QStringLiteral("] 레이블명은 사용할 수 없습니다"));
    Emit(TStatementCmd::scLblGoto, QString(), label);
    return QString();
}

// The condition goes into the recent result, then a conditional jump is emitted with no target.
// END or the next ELSE/ELSEIF fills in that target.
QString TVelCompiler::Impl::If(int i, const TWords& w) {
    Emit(TStatementCmd::scSet, kRecent, w.Rest(1));
    const int k = Emit(TStatementCmd::scIfFalse, QString(), QString());
    BlockStack.push_back({TAddrItemType::aitEndIf, QString(), i, k});
    return QString();
}

// ELSE and ELSEIF close the branch before them; the text after ELSE is a statement of its own.
QString TVelCompiler::Impl::Else(int i, const TWords& w) {
    const QString noIf = w.KW + QStringLiteral(": 대응되는 IF문이 없습니다");
    if (BlockStack.empty()) Error(noIf);
    // The jump that ends the previous branch is emitted before the top entry is checked.
    const int g = Emit(TStatementCmd::scAddrGoto, QString(), QString());
    TAddrItem& top = BlockStack.back();
    if (top.eType != TAddrItemType::aitEndIf) Error(noIf);
    // The previous condition now falls through to the statement after this goto.
    SetTarget(top.iData, g + 1);
    top.iData = g;
    if (w.KW == QLatin1String("ELSE")) return w.Rest(1);
    // The new branch keeps the ident of the first IF, so one END closes the whole chain.
    const int ident = top.iIdent;
    Emit(TStatementCmd::scSet, kRecent, w.Rest(1));
    const int k = Emit(TStatementCmd::scIfFalse, QString(), QString());
    BlockStack.push_back({TAddrItemType::aitEndIf, QString(), ident, k});
    return QString();
}

// CONTINUE and BREAK jump to the labels of the innermost loop.
QString TVelCompiler::Impl::LoopJump(int i, const TWords& w) {
    // Only the innermost loop's label is used, so CONTINUE and BREAK cannot leave outer loops.
    TAddrStack& st = w.KW == QLatin1String("CONTINUE") ? ContinueStack : BreakStack;
    // Rejected when no loop is open, or when the innermost open block is a function.
    if (st.empty() || (!BlockStack.empty() && BlockStack.back().eType == TAddrItemType::aitEndFunc))
        Error(w.KW + QStringLiteral(": 일치하는 반복문이 존재하지 않습니다"));
    Emit(TStatementCmd::scLblGoto, QString(), st.back().sName);
    return QString();
}

// Example from an empty module: 0 sets the condition, 1 jumps out if false, the body gives 2, END
// adds 3 goto 0 and sets 1 and the break label to 4.
QString TVelCompiler::Impl::While(int i, const TWords& w) {
    const int c = N();
    Emit(TStatementCmd::scSet, kRecent, w.Rest(1));
    BlockStack.push_back({TAddrItemType::aitBeginWhile, QString(), i, c});
    // CONTINUE goes back to the condition at c, known now. The break label is created with 0 and
    // set at END.
    ContinueStack.push_back({TAddrItemType::aitBeginWhile, Vars().NewInternalLbl(c), i, 0});
    BreakStack.push_back({TAddrItemType::aitEndWhile, Vars().NewInternalLbl(0), i, 0});
    Emit(TStatementCmd::scIfFalse, QString(), QString());
    // The begin entry sits directly below the end entry; End pops both.
    BlockStack.push_back({TAddrItemType::aitEndWhile, QString(), i, c + 1});
    return QString();
}

// FOR var = from TO|DOWNTO to: the end value is copied once into an internal variable before the
// loop.
QString TVelCompiler::Impl::For(int i, const TWords& w) {
    const QString format = QStringLiteral("FOR: FOR 변수 = 시작값 TO/DOWNTO 종료값 형식을 지켜주세요");
    const QString clause = StripParens(w.Rest(1));
    const QString var = ExtractWord(clause, 0);
    if (var.isEmpty()) Error(format);
    LoopVar(QStringLiteral("FOR"), var);
    if (ExtractWord(clause, 1) != QLatin1String("=")) Error(format);
    // The range is searched in capitals, so «to» and «downto» are accepted. The from and to parts
    // are cut from this upper-cased text.
    const QString tail = ExtractWord(clause, 2, true).toUpper();
    bool up = true;
    // « TO » with its spaces is not found inside « DOWNTO »: «10 DOWNTO 1» reaches the second
    // search and gives from 10, to 1.
    qsizetype at = tail.indexOf(QLatin1String(" TO "));
    qsizetype sepLen = 4;
    if (at < 0) {
        up = false;
        at = tail.indexOf(QLatin1String(" DOWNTO "));
        sepLen = 8;
    }
    if (at < 0) Error(QStringLiteral("FOR: TO/DOWNTO 지시자가 없습니다"));
    const QString from = tail.left(at).trimmed(), to = tail.mid(at + sepLen).trimmed();
    if (from.isEmpty() || to.isEmpty()) Error(format);
    Emit(TStatementCmd::scSet, var, from);
    const QString bound = Vars().NewInternalVar();
    Emit(TStatementCmd::scSet, bound, to);
    const int c = N();
    // An ascending loop continues while var <= bound, a descending one while var >= bound.
    Emit(TStatementCmd::scSet, kRecent, var + (up ? QStringLiteral("<=") : QStringLiteral(">=")) + bound);
    BlockStack.push_back({up ? TAddrItemType::aitBeginForTo : TAddrItemType::aitBeginForDown, QString(), i, c});
    Emit(TStatementCmd::scIfFalse, QString(), QString());
    // The end entry carries the loop variable so END can emit its INC or DEC.
    BlockStack.push_back({up ? TAddrItemType::aitEndForTo : TAddrItemType::aitEndForDown, var, i, c + 1});
    // Both labels are set at END: continue to the step statement, break past the back jump.
    ContinueStack.push_back({TAddrItemType::aitBeginFor, Vars().NewInternalLbl(0), i, 0});
    BreakStack.push_back({TAddrItemType::aitEndFor, Vars().NewInternalLbl(0), i, 0});
    return QString();
}

// FOREACH var IN list: the list is evaluated once into an internal variable and walked by an index
// starting at 0.
QString TVelCompiler::Impl::ForEach(int i, const TWords& w) {
    const QString clause = StripParens(w.Rest(1));
    const QString var = ExtractWord(clause, 0);
    const QString in = ExtractWord(clause, 1).trimmed().toUpper();
    const QString list = ExtractWord(clause, 2, true).trimmed();
    if (var.isEmpty() || in.isEmpty() || list.isEmpty())
        Error(QStringLiteral("FOREACH: FOREACH 변수 IN 리스트 형식을 지켜주세요"));
    if (in != QLatin1String("IN")) Error(QStringLiteral("FOREACH: IN 지시자가 없습니다"));
    LoopVar(QStringLiteral("FOREACH"), var);
    const QString x = Vars().NewInternalVar();
    const QString h = Vars().NewInternalVar();
    Emit(TStatementCmd::scSet, x, QStringLiteral("0"));
    Emit(TStatementCmd::scSet, h, list);
    const int c = N();
    Emit(TStatementCmd::scSet, kRecent, x + QStringLiteral("<listCount(") + h + QLatin1Char(')'));
    BlockStack.push_back({TAddrItemType::aitBeginEach, QString(), i, c});
    Emit(TStatementCmd::scIfFalse, QString(), QString());
    // Here the end entry carries the index variable, so END steps the index and not the loop
    // variable.
    BlockStack.push_back({TAddrItemType::aitEndEach, x, i, c + 1});
    // The loop variable is set from the list at the start of each pass, after the test.
    Emit(TStatementCmd::scSet, var, QStringLiteral("listGet(") + h + QLatin1Char(',') + x + QLatin1Char(')'));
    ContinueStack.push_back({TAddrItemType::aitBeginEach, Vars().NewInternalLbl(0), i, 0});
    BreakStack.push_back({TAddrItemType::aitEndEach, Vars().NewInternalLbl(0), i, 0});
    return QString();
}

// INCLUDE file compiles another script file into the script at this point.
QString TVelCompiler::Impl::Include(int i, const TWords& w) {
    if (w.W1.isEmpty()) Error(QStringLiteral("INCLUDE: 파일이 지정되지 않았습니다"));
    if (M != &S) Error(QStringLiteral("INCLUDE: 스크립트 레벨에서만 사용할 수 있습니다"));
    if (!(S.Options().Groups & mgFiles)) Error(QStringLiteral("INCLUDE: 파일을 사용할 수 없는 환경입니다"));
    QString name = w.Rest(1).trimmed();
    // A leading quote drops the first and last characters, e.g. «'lib.vs'» gives lib.vs.
    if (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('\''))) name = name.mid(1, name.size() - 2);
    // A relative name is resolved against the script's current path, e.g. lib.vs against /scripts
    // gives /scripts/lib.vs.
    const QString path = QDir(S.CurrPath()).filePath(name);
    const QString canonical = QFileInfo(path).absoluteFilePath();
    // A file that includes itself, directly or through others, would never finish loading.
    if (S.IncludeStack().contains(canonical))
        Error(QStringLiteral("INCLUDE: '") + name + QStringLiteral("' 파일을 순환하여 포함할 수 없습니다"));
    // Each file of a chain is compiled inside the one that includes it: the same limits as calls.
    if (S.IncludeStack().size() >= S.Options().MaxCallDepth || VelStackNearlyFull())
        Error(QStringLiteral("INCLUDE: 파일 포함이 너무 깊습니다: '") + name + QStringLiteral("' (") +
              QString::number(S.Options().MaxCallDepth) + QStringLiteral("단계 초과)"));
    // The file is loaded here, during this statement, before the statements after INCLUDE.
    S.LoadFromFile(path);
    return QString();
}

QString TVelCompiler::Impl::EndStatement(int, const TWords&) {
    End();
    return QString();
}

// Closes the innermost open block and patches its jumps. END emits nothing for IF or FUNCTION, so
// n is then the index of the statement after the block.
void TVelCompiler::Impl::End() {
    if (BlockStack.empty()) Error(QStringLiteral("END: 일치하는 문이 존재하지 않습니다"));
    const int n = N();
    const TAddrItem top = BlockStack.back();
    switch (top.eType) {
        case TAddrItemType::aitEndIf:
            // Pops the IF and each ELSEIF of the same chain, pointing each one's pending jump past
            // the END.
            while (!BlockStack.empty() && BlockStack.back().eType == TAddrItemType::aitEndIf &&
                   BlockStack.back().iIdent == top.iIdent) {
                SetTarget(BlockStack.back().iData, n);
                BlockStack.pop_back();
            }
            return;
        case TAddrItemType::aitEndFunc:
            BlockStack.pop_back();
            // Ownership of the function module passes to the script; later statements go back to
            // the script.
            S.AddModule(fFunc.release());
            M = &S;
            return;
        // The back jump will be statement n, so the exit test and the break label both point at n
        // + 1.
        case TAddrItemType::aitEndWhile: {
            SetTarget(top.iData, n + 1);
            BlockStack.pop_back();
            const TAddrItem begin = BlockStack.back();
            BlockStack.pop_back();
            Emit(TStatementCmd::scAddrGoto, QString(), QString::number(begin.iData));
            ContinueStack.pop_back();
            Vars().SetLbl(BreakStack.back().sName, n + 1);
            BreakStack.pop_back();
            return;
        }
        // Emits the step at n and the back jump at n + 1. The exit test and BREAK go to n + 2;
        // CONTINUE goes to the step at n.
        case TAddrItemType::aitEndForTo:
        case TAddrItemType::aitEndForDown:
        case TAddrItemType::aitEndEach: {
            SetTarget(top.iData, n + 2);
            Emit(top.eType == TAddrItemType::aitEndForDown ? TStatementCmd::scDec : TStatementCmd::scInc, top.sName,
                 QString());
            BlockStack.pop_back();
            const TAddrItem begin = BlockStack.back();
            BlockStack.pop_back();
            Emit(TStatementCmd::scAddrGoto, QString(), QString::number(begin.iData));
            Vars().SetLbl(ContinueStack.back().sName, n);
            ContinueStack.pop_back();
            Vars().SetLbl(BreakStack.back().sName, n + 2);
            BreakStack.pop_back();
            return;
        }
        default:
            // Begin entries never sit on top: each is pushed together with its end entry.
            Error(QStringLiteral("END: 일치하는 문이 존재하지 않습니다"));
    }
}
