// Script interpreter: postfix conversion, expression evaluation and the statement loop.
#include <pthread.h>

#include "script/VelArith.h"
#include "script/uVelScript.h"

// The postfix form of one expression with every operand already classified, so a statement that runs
// again skips the tokenising. It is tied to the script's name set (SchemaVersion): any declaration made
// later re-makes it, so a name is never read differently from the way a fresh tokenising would read it.
enum class TResKind : uint8_t { rLiteral, rArgCount, rName, rArg, rRecent, rVar };

// One postfix step. Kind decides which fields are read: operands use Res, Index, Literal, LitType
// and Name. Function calls use Name and Func. Operators and marks use only Kind.
struct TPostItem {
    TTokenKind Kind = TTokenKind::tkOPERAND;
    TResKind Res = TResKind::rLiteral;
    int Index = 0;  // argument number or variable slot
    TVelValue Literal;
    TOperandType LitType = TOperandType::otString;
    QString Name;  // variable or function name
    // Resolved once by Build through GetModuleRef and may be null; Call then looks the name up
    // again, so a null here does not stop a call from working.
    TVelModule* Func = nullptr;
};

struct TCompiledExpr {
    // The SchemaVersion current when Build ran; EvaluateValue reuses Items only while this still
    // equals the script's SchemaVersion.
    quint64 Version = 0;
    std::vector<TPostItem> Items;
};

namespace {

struct TPrec {
    int In, Stack;
};

// In is the priority of an incoming token and Stack its priority once it is stacked; an incoming
// operator first outputs every stacked one whose Stack is at least its In. With equal values,
// operators of one level group left to right: in "1 - 2 - 3" the first minus is output before the
// second is stacked. Higher levels bind tighter: "1 + 2 * 3" gives 1 2 3 * +. The Stack value 0 of
// "(" means no operator ever pops it.
TPrec Precedence(TTokenKind k) {
    switch (k) {
        case TTokenKind::tkLPAREN: return {20, 0};
        case TTokenKind::tkRPAREN: return {19, 19};
        case TTokenKind::tkDOT: return {18, 18};
        case TTokenKind::tkFUNC: return {17, 17};
        case TTokenKind::tkNOT:
        case TTokenKind::tkPOS:
        case TTokenKind::tkNEG: return {15, 15};
        case TTokenKind::tkIntDIV:
        case TTokenKind::tkMUL:
        case TTokenKind::tkDIV:
        case TTokenKind::tkMOD: return {13, 13};
        case TTokenKind::tkPLUS:
        case TTokenKind::tkMINUS: return {12, 12};
        case TTokenKind::tkGT:
        case TTokenKind::tkGE:
        case TTokenKind::tkLT:
        case TTokenKind::tkLE: return {10, 10};
        case TTokenKind::tkEQ:
        case TTokenKind::tkNE: return {9, 9};
        case TTokenKind::tkAND: return {5, 5};
        case TTokenKind::tkOR: return {4, 4};
        case TTokenKind::tkCOMMA: return {1, -1};
        // EOS, ERR and operands get -1; ToPostfix handles them before any lookup.
        default: return {-1, -1};
    }
}

// Run treats these as one-operand steps. Unary changes the value only for NOT and NEG; POS and DOT
// just re-derive the type of the top item.
bool IsUnary(TTokenKind k) {
    return k == TTokenKind::tkNOT || k == TTokenKind::tkPOS || k == TTokenKind::tkNEG || k == TTokenKind::tkDOT;
}

// A literal that is a plain decimal integer carries its value, so arithmetic does not read it again.
TVelValue MakeLiteral(const QString& s) {
    // Texts over 18 characters stay text, so 18 digits at most are accumulated and acc cannot pass
    // the qint64 range.
    const qsizetype n = s.size();
    if (n == 0 || n > 18) return TVelValue(s);
    qsizetype i = s[0] == QLatin1Char('-') ? 1 : 0;
    // A lone "-" and a leading zero such as "007" stay text, because the integer form would print
    // back as "7" and lose the written text.
    if (i >= n || (s[i] == QLatin1Char('0') && n - i > 1)) return TVelValue(s);
    qint64 acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < '0' || c > '9') return TVelValue(s);
        acc = acc * 10 + (c - '0');
    }
    // The text is canonical, so the value can be the bare integer: its text comes back the same.
    if (s == QLatin1String("-0")) return TVelValue::WithInt(s, 0);
    return TVelValue::FromInt(s[0] == QLatin1Char('-') ? -acc : acc);
}

// The lowest address of the calling thread's stack, 0 when unknown.
uintptr_t StackLowEnd() {
    // Computed once per thread with the GNU pthread_getattr_np; pthread_attr_getstack reports the
    // lowest address of the stack, and a failed query leaves 0, which means unknown.
    thread_local const uintptr_t low = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t(0);
        void* addr = nullptr;
        size_t size = 0;
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
        return reinterpret_cast<uintptr_t>(addr);
    }();
    return low;
}

// Joins two values as texts; an integer side is written straight into the result.
TVelValue Concat(const TVelValue& a, const TVelValue& b) {
    // Writes the decimal digits backwards, ending at end, and returns where they start. The
    // magnitude is taken as unsigned so the most negative qint64 negates without overflow; 24
    // characters hold its 19 digits and the sign.
    auto digits = [](const TVelValue& v, char16_t* end) {
        char16_t* p = end;
        const qint64 x = v.Int();
        quint64 mag = x < 0 ? 0 - static_cast<quint64>(x) : static_cast<quint64>(x);
        do {
            *--p = static_cast<char16_t>(u'0' + mag % 10);
            mag /= 10;
        } while (mag);
        if (x < 0) *--p = u'-';
        return p;
    };
    char16_t buf[24];
    char16_t* end = buf + 24;
    // Only a lazy integer on the right with a non-integer on the left takes the digit-buffer path;
    // every other pair joins the two Text() results.
    if (b.IsLazyInt() && !a.IsLazyInt()) {
        const char16_t* p = digits(b, end);
        QString out;
        out.reserve(a.Text().size() + (end - p));
        out += a.Text();
        out += QStringView(p, end - p);
        return TVelValue(std::move(out));
    }
    return TVelValue(a.Text() + b.Text());
}

// The type comes from the value itself, not from the lexer, and the item is never a mark.
TEvalItem Typed(const TVelValue& v) { return TEvalItem{v, v.Type(), false}; }

// An integer the engine made has the canonical text, true exactly when it is not 0; any other value is
// read by the text rule (an integer written "-0" or "+0" is true like its text).
bool ValueIsTrue(const TVelValue& v) { return v.IsLazyInt() ? v.Int() != 0 : IsTrue(v.Text()); }

bool IsNumeric(TOperandType t) { return t == TOperandType::otInt || t == TOperandType::otReal; }
// Integers count as logical, so "!" and the logical operators accept them and read 0 as false.
bool IsLogical(TOperandType t) { return t == TOperandType::otBool || t == TOperandType::otInt; }

// Classifies every postfix token once, so Operand needs no string tests at run time. The $ forms
// "$#", "$?", "$0" and "$1" to "$9" get fixed kinds. Every other identity becomes a variable slot
// from VarIndex. A slot outside the variable list makes Operand yield an empty value.
std::shared_ptr<TCompiledExpr> Build(const std::vector<TToken>& tokens, const TVelUserModule& m, quint64 version) {
    auto ce = std::make_shared<TCompiledExpr>();
    ce->Version = version;
    ce->Items.reserve(tokens.size());
    for (const TToken& t : tokens) {
        TPostItem it;
        it.Kind = t.TokenKind;
        if (t.TokenKind == TTokenKind::tkOPERAND) {
            const QString& v = t.OperandValue();
            if (t.OperandType() == TOperandType::otIdentity) {
                // c1 is 0 for anything but a two-character "$" name, so such names fall through to
                // the variable slot lookup.
                const char16_t c1 = v.size() == 2 && v[0] == QLatin1Char('$') ? v[1].unicode() : 0;
                if (c1 == '#')
                    it.Res = TResKind::rArgCount;
                else if (c1 == '?')
                    it.Res = TResKind::rRecent;
                else if (c1 == '0')
                    it.Res = TResKind::rName;
                else if (c1 >= '1' && c1 <= '9')
                    it.Res = TResKind::rArg, it.Index = c1 - '0';
                else
                    it.Res = TResKind::rVar, it.Index = m.Variables().VarIndex(v);
                // The name is kept for every identity kind, so messages can show it.
                it.Name = v;
            } else {
                // Non-identity operands keep the type the lexer gave them in LitType, even where
                // MakeLiteral stores the value as an integer.
                it.Literal = MakeLiteral(v);
                it.LitType = t.OperandType();
            }
        } else if (t.TokenKind == TTokenKind::tkFUNC) {
            it.Name = t.OperandValue();
            // May be null here; Call then resolves the name again at run time.
            it.Func = m.GetModuleRef(it.Name);
        }
        ce->Items.push_back(std::move(it));
    }
    return ce;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

// A deep recursion ends as a script error well before the thread's stack would run out.
bool VelStackNearlyFull() {
    // The address of a local stands in for the current stack pointer. It counts as nearly full
    // within 256 KiB above the low end, and never when that end is unknown (0) or the address is
    // not above it.
    char probe = 0;
    const uintptr_t low = StackLowEnd();
    const auto here = reinterpret_cast<uintptr_t>(&probe);
    return low != 0 && here > low && here - low < 256 * 1024;
}

void TVelUserModule::Log(TVelLogType t, const QString& msg) const {
    // The line prefix and text are built only when this log type is enabled.
    if (FScript->Logs(t)) FScript->LogMessage(t, FScript->LinePrefix(FCurrLineNum) + msg);
}

// The logged text carries the line prefix, while the thrown error carries only msg.
void TVelUserModule::RunError(const QString& msg) const {
    FScript->LogMessage(TVelLogType::vltError, FScript->LinePrefix(FCurrLineNum) + msg);
    throw EVelScriptError(msg);  // not reached
}

// Shunting-yard conversion: operands go straight to out, operators wait on stack by priority. A
// function name also writes a tkEOP mark to out as it is stacked, so at run time a mark sits under
// its arguments. Example "f(1,2)+3": the mark goes out, "(" is stacked, then 1 and 2 go out. ")"
// pops to "(", "+" pops f, and the end flushes "+". The result is EOP 1 2 f 3 +.
std::vector<TToken> TVelUserModule::ToPostfix(const QString& expr) {
    std::vector<TToken> out;
    std::vector<TToken> stack;
    const bool debug = FScript->Logs(TVelLogType::vltDebug);
    // One prefix shared by every syntax error of this expression.
    const QString head = QStringLiteral("식[") + expr + QStringLiteral("] 분석 오류");
    qsizetype pos = 0;
    for (;;) {
        TToken t = GetToken(this, expr, pos);
        if (debug) Log(TVelLogType::vltDebug, QStringLiteral("GetToken: ") + t.Description());
        switch (t.TokenKind) {
            // This break leaves only the switch; the break after it ends the token loop.
            case TTokenKind::tkEOS: break;
            case TTokenKind::tkERR:
                // RunError always throws, so control never falls through into the ")" case.
                RunError(head + QStringLiteral(" : '") + t.OperandValue() + QStringLiteral("' 연산자 해석 오류"));
            case TTokenKind::tkRPAREN:
                for (;;) {
                    if (stack.empty()) RunError(head + QStringLiteral(": ( ) 쌍 불일치 - ')'"));
                    if (stack.back().TokenKind == TTokenKind::tkLPAREN) break;
                    out.push_back(std::move(stack.back()));
                    stack.pop_back();
                }
                // Drops the matching "(" itself; it never reaches the output.
                stack.pop_back();
                continue;
            case TTokenKind::tkOPERAND:
                // Compared without case. Only the name followed by "(" is an error; any other use
                // passes on as a plain operand.
                if (t.OperandValue().compare(QLatin1String("$Calvetta"), Qt::CaseInsensitive) == 0) {
                    // The bridge called where no host gave it (the script editor alone, a run from the command
                    // line): said plainly, not as whatever the name and its arguments would make of the expression.
                    qsizetype next = pos;
                    // Looks ahead on a copy of pos, so the main scan does not move.
                    if (GetToken(this, expr, next).TokenKind == TTokenKind::tkLPAREN)
                        RunError(QStringLiteral("$Calvetta: 메인 창이 없는 실행(스크립트 편집기만 띄운 경우나 명령줄 "
                                                "실행)에서는 쓸 수 없습니다. CalvettaCanHandle()로 먼저 확인하세요"));
                }
                out.push_back(std::move(t));
                continue;
            default: {
                const int in = Precedence(t.TokenKind).In;
                // Pops while the stacked priority is at least the incoming one; "(" on the stack
                // has priority 0, so it stops the pops of every operator.
                while (!stack.empty() && Precedence(stack.back().TokenKind).Stack >= in) {
                    out.push_back(std::move(stack.back()));
                    stack.pop_back();
                }
                // A comma is never stacked. Its pops output the finished argument down to the
                // enclosing "(", and then it is dropped.
                if (t.TokenKind == TTokenKind::tkCOMMA) continue;
                const bool func = t.TokenKind == TTokenKind::tkFUNC;
                stack.push_back(std::move(t));
                // The mark follows any earlier output, so CallOnStack finds the arguments above
                // it.
                if (func) out.emplace_back(TTokenKind::tkEOP, QString());
                continue;
            }
        }
        break;
    }
    // Any operator left is output in stack order; a "(" found here had no ")".
    while (!stack.empty()) {
        if (stack.back().TokenKind == TTokenKind::tkLPAREN) RunError(head + QStringLiteral(": ( ) 쌍 불일치 - '('"));
        out.push_back(std::move(stack.back()));
        stack.pop_back();
    }
    return out;
}

// The value-stack machine over a postfix form; nested calls stack their values above the caller's.
struct TEvalContext;

// Only static members; all run-time state lives on the script (FEvalStack, FCallDepth) and the
// module.
struct TVelEvaluator {
    static TVelValue Run(TVelUserModule& m, const TCompiledExpr& ce, const QString& expr);
    static TVelValue Call(TVelUserModule& m, const TPostItem& it, std::vector<TEvalItem>& st, size_t mark);
    // The steps of Run, one per kind of postfix item.
    static TEvalItem Operand(TVelUserModule& m, const TPostItem& it);
    static void CallOnStack(const TEvalContext& cx, const TPostItem& it, std::vector<TEvalItem>& st, size_t base);
    static void Unary(const TEvalContext& cx, TTokenKind kind, TEvalItem& a);
    static void Binary(const TEvalContext& cx, TTokenKind kind, std::vector<TEvalItem>& st);
    [[noreturn]] static void Error(const TVelUserModule& m, const QString& msg) { m.RunError(msg); }
};

// A user module runs as a fresh Duplicate, so each call, recursive ones too, has its own arguments
// and variables. A built-in module is reused in place after InitArg. Either way the arguments are
// the items above mark, passed as text, and resize(mark) drops them and the mark before the call
// runs. The callee's own evaluation then stacks from the caller's remaining top.
TVelValue TVelEvaluator::Call(TVelUserModule& m, const TPostItem& it, std::vector<TEvalItem>& st, size_t mark) {
    TVelScript& s = *m.FScript;
    TVelModule* mod = it.Func ? it.Func : m.GetModuleRef(it.Name);
    if (!mod) m.RunError(QStringLiteral("'") + it.Name + QStringLiteral("' 함수를 찾을 수 없습니다"));
    if (auto* user = dynamic_cast<TVelUserModule*>(mod)) {
        // Checked before duplicating: either the configured call depth or the native stack margin
        // ends the recursion with a script error.
        if (s.FCallDepth >= s.FOptions.MaxCallDepth || VelStackNearlyFull())
            m.RunError(QStringLiteral("함수 호출이 너무 깊습니다: '") + it.Name + QStringLiteral("' (") +
                       QString::number(s.FOptions.MaxCallDepth) + QStringLiteral("단계 초과)"));
        std::unique_ptr<TVelUserModule> inst = user->Duplicate();
        // Only the text of each argument is passed; the callee derives its types again.
        for (size_t i = mark + 1; i < st.size(); ++i) inst->PutArg(st[i].V.Text());
        st.resize(mark);
        // Raises FCallDepth for the span of the call and lowers it on return and on any exception,
        // so the count stays right after an error.
        struct Depth {
            int& d;
            explicit Depth(int& x) : d(x) { ++d; }
            ~Depth() { --d; }
        } depth(s.FCallDepth);
        return inst->ExecuteValue();
    }
    // Built-in modules receive their arguments the same way, but on the shared instance.
    mod->InitArg();
    for (size_t i = mark + 1; i < st.size(); ++i) mod->PutArg(st[i].V.Text());
    st.resize(mark);
    return TVelValue(mod->Execute());
}

// The expression being evaluated, for its error messages.
struct TEvalContext {
    TVelUserModule& M;
    const QString& Expr;
    [[noreturn]] void Fail(const QString& what) const {
        TVelEvaluator::Error(M, QStringLiteral("식[") + Expr + QStringLiteral("] 평가 오류: ") + what);
    }
    [[noreturn]] void Unreadable() const {
        TVelEvaluator::Error(M, QStringLiteral("식 [") + Expr + QStringLiteral("] 을 평가할 수 없습니다"));
    }
};

// An operand's value: a literal, an argument, the recent result or a variable.
TEvalItem TVelEvaluator::Operand(TVelUserModule& m, const TPostItem& it) {
    switch (it.Res) {
        case TResKind::rLiteral: return TEvalItem{it.Literal, it.LitType, false};
        case TResKind::rArgCount: return TEvalItem{TVelValue::FromInt(m.ArgCount()), TOperandType::otInt, false};
        case TResKind::rName: return TEvalItem{TVelValue(m.Name()), TOperandType::otString, false};
        case TResKind::rArg: return Typed(TVelValue(m.GetArg(it.Index)));
        case TResKind::rRecent: return Typed(m.FRecentResult);
        case TResKind::rVar:
            return Typed(it.Index >= 0 && it.Index < m.FVariables.Count() ? m.FVariables.ValueAt(it.Index)
                                                                          : TVelValue());
    }
    return TEvalItem{};
}

// A function call: its arguments lie on the stack above the nearest mark, which the result replaces.
void TVelEvaluator::CallOnStack(const TEvalContext& cx, const TPostItem& it, std::vector<TEvalItem>& st, size_t base) {
    size_t mark = st.size();
    while (mark > base && !st[mark - 1].Marker) --mark;
    // Reached when no mark lies above base: a call with no marked argument list cannot be
    // evaluated.
    if (mark == base) cx.Unreadable();
    TVelValue r = Call(cx.M, it, st, mark - 1);
    TEvalItem item{std::move(r), TOperandType::otString, false};
    item.T = item.V.Type();
    st.push_back(std::move(item));
}

// "!" and the signs, in place on the top of the stack.
void TVelEvaluator::Unary(const TEvalContext& cx, TTokenKind kind, TEvalItem& a) {
    switch (kind) {
        case TTokenKind::tkNOT:
            if (!IsLogical(a.T))
                cx.Fail(QStringLiteral("[") + a.V.Text() + QStringLiteral("] 은(는) 참/거짓 평가가 안됩니다"));
            a.V = BoolText(!ValueIsTrue(a.V));
            break;
        case TTokenKind::tkNEG:
            if (!IsNumeric(a.T)) cx.Fail(QStringLiteral("[") + a.V.Text() + QStringLiteral("] 은(는) 수치가 아닙니다"));
            // Negation multiplies by -1, so VelMul handles integers and reals alike.
            a.V = VelMul(a.V, TVelValue::FromInt(-1));
            break;
        default: break;
    }
    a.T = a.V.Type();
}

// A binary operator on the two top items. Both operands are used where they lie; the right one is
// dropped once the result is in place.
void TVelEvaluator::Binary(const TEvalContext& cx, TTokenKind kind, std::vector<TEvalItem>& st) {
    TVelScript& s = *cx.M.FScript;
    TEvalItem& r = st.back();
    TEvalItem& l = st[st.size() - 2];
    auto opError = [&](const char* sym) {
        cx.Fail(QStringLiteral("[") + QLatin1String(sym) + QStringLiteral("] 연산은 이 형식에 수행될 수 없습니다"));
    };
    TVelValue out;
    switch (kind) {
        case TTokenKind::tkIntDIV:
            if (r.T != TOperandType::otInt) opError("div");
            out = VelIntDiv(l.V, r.V);
            break;
        case TTokenKind::tkMUL:
            if (!IsNumeric(r.T)) opError("*");
            out = VelMul(l.V, r.V);
            break;
        case TTokenKind::tkDIV:
            if (!IsNumeric(r.T)) opError("/");
            out = VelDiv(l.V, r.V);
            break;
        case TTokenKind::tkMOD:
            if (r.T != TOperandType::otInt) cx.Fail(QStringLiteral("[%] 연산은 정수형에만 수행될 수 있습니다"));
            out = VelMod(l.V, r.V);
            break;
        case TTokenKind::tkPLUS:
            if (IsNumeric(l.T) && IsNumeric(r.T)) {
                out = VelAdd(l.V, r.V);
            } else {
                out = Concat(l.V, r.V);
                s.CheckTextLength(out.Text().size());
            }
            break;
        case TTokenKind::tkMINUS:
            if (!IsNumeric(r.T)) opError("-");
            out = VelSub(l.V, r.V);
            break;
        case TTokenKind::tkGT:
        case TTokenKind::tkGE:
        case TTokenKind::tkLT:
        case TTokenKind::tkLE:
        case TTokenKind::tkEQ:
        case TTokenKind::tkNE: {
            // Maps the six comparison tokens onto TVelCmp by offset from tkGT. This holds only
            // while the tokens stay contiguous in the order GT, GE, LT, LE, EQ, NE, as the lexer's
            // name table lists them, and TVelCmp keeps that order.
            const auto op = static_cast<TVelCmp>(static_cast<int>(kind) - static_cast<int>(TTokenKind::tkGT));
            bool res;
            // Two booleans compare as 1 and 0, so True > False: for that pair c is 1 and the
            // result is true.
            if (l.T == TOperandType::otBool && r.T == TOperandType::otBool) {
                const int a = ValueIsTrue(l.V), b = ValueIsTrue(r.V);
                const int c = a - b;
                res = op == TVelCmp::cmpGT   ? c > 0
                      : op == TVelCmp::cmpGE ? c >= 0
                      : op == TVelCmp::cmpLT ? c < 0
                      : op == TVelCmp::cmpLE ? c <= 0
                      : op == TVelCmp::cmpEQ ? c == 0
                                             : c != 0;
            } else {
                res = VelCompare(op, l.V, r.V);
            }
            out = BoolText(res);
            break;
        }
        case TTokenKind::tkAND:
            if (!IsLogical(l.T) || !IsLogical(r.T)) opError("&&");
            // Both sides are already on the stack, so "&&" and "||" evaluate both operands.
            out = BoolText(ValueIsTrue(l.V) && ValueIsTrue(r.V));
            break;
        case TTokenKind::tkOR:
            if (!IsLogical(l.T) || !IsLogical(r.T)) opError("||");
            out = BoolText(ValueIsTrue(l.V) || ValueIsTrue(r.V));
            break;
        default: cx.Unreadable();
    }
    // The result takes the place of the right operand, which keeps its kind (a mark stays a mark).
    l.V = std::move(out);
    l.T = l.V.Type();
    l.Marker = r.Marker;
    st.pop_back();
}

// The stack is the script's FEvalStack, shared with nested evaluations, so this Run works only
// above base. A call made inside runs its own Run above that. On any exception the stack is cut
// back to base before rethrowing, so the caller's items stay intact.
TVelValue TVelEvaluator::Run(TVelUserModule& m, const TCompiledExpr& ce, const QString& expr) {
    TVelScript& s = *m.FScript;
    std::vector<TEvalItem>& st = s.FEvalStack;
    const size_t base = st.size();
    const TEvalContext cx{m, expr};
    try {
        for (const TPostItem& it : ce.Items) {
            if (it.Kind == TTokenKind::tkOPERAND) {
                st.push_back(Operand(m, it));
                continue;
            }
            if (it.Kind == TTokenKind::tkEOP) {
                // A function's mark: an empty string item flagged as Marker.
                st.push_back({TVelValue(), TOperandType::otString, true});
                continue;
            }
            // An operator with nothing at all above base has no operand.
            if (st.size() == base)
                cx.Fail(QStringLiteral("연산자(") + TokenSymbol(it.Kind) +
                        QStringLiteral(")의 피연산자가 존재하지 않습니다"));
            if (it.Kind == TTokenKind::tkFUNC) {
                CallOnStack(cx, it, st, base);
            } else if (IsUnary(it.Kind)) {
                Unary(cx, it.Kind, st.back());
            } else {
                // Needs two items of this Run; items of an enclosing Run below base never count.
                if (st.size() - base < 2)
                    cx.Fail(QStringLiteral("이항 연산자(") + TokenSymbol(it.Kind) +
                            QStringLiteral(")의 피연산자가 부족합니다"));
                Binary(cx, it.Kind, st);
            }
        }
        // A well-formed expression leaves exactly one item; leftovers such as those of "1 2" mean
        // it cannot be evaluated.
        if (st.size() != base + 1) {
            if (s.Logs(TVelLogType::vltDebug))
                for (size_t i = base; i < st.size(); ++i) {
                    TToken t(st[i].Marker ? TTokenKind::tkEOP : TTokenKind::tkOPERAND, st[i].V.Text());
                    m.Log(TVelLogType::vltDebug, QStringLiteral("tokenStack : ") + t.Description());
                }
            cx.Unreadable();
        }
        // The result is moved out before the stack is cut back to base.
        TVelValue result = std::move(st.back().V);
        st.resize(base);
        return result;
    } catch (...) {
        st.resize(base);
        throw;
    }
}

// An empty expression yields an empty value without tokenising. A cached form is used only with a
// cache owner, outside debug logging, and while its version matches. In debug mode the expression
// is always tokenised again, so the token log appears each time.
TVelValue TVelUserModule::EvaluateValue(const QString& expr, TStatement* cacheOwner) {
    TVelScript& s = *FScript;
    const bool debug = s.Logs(TVelLogType::vltDebug);
    if (expr.isEmpty()) {
        if (debug) Log(TVelLogType::vltDebug, QStringLiteral("Eval: 식 [] = []"));
        return TVelValue();
    }
    if (debug) Log(TVelLogType::vltDebug, QStringLiteral("Eval: [") + expr + QLatin1Char(']'));
    // A cached form is only replaced when names are added, which never happens while a script runs.
    const TCompiledExpr* ce = nullptr;
    std::shared_ptr<TCompiledExpr> fresh;
    if (cacheOwner && !debug && cacheOwner->fCompiled && cacheOwner->fCompiled->Version == s.SchemaVersion()) {
        ce = cacheOwner->fCompiled.get();
    } else {
        const std::vector<TToken> tokens = ToPostfix(expr);
        if (debug)
            Log(TVelLogType::vltDebug,
                QStringLiteral("Eval: Token Count = '") + QString::number(tokens.size()) + QLatin1Char('\''));
        fresh = Build(tokens, *this, s.SchemaVersion());
        ce = fresh.get();
        // The statement keeps the new form; any later SchemaVersion change makes it rebuild on
        // next use.
        if (cacheOwner && !debug) cacheOwner->fCompiled = fresh;
    }
    TVelValue r = TVelEvaluator::Run(*this, *ce, expr);
    // Integer results are checked as length 0, so only text results count toward the limit.
    s.CheckTextLength(r.IsInt() ? 0 : r.Text().size());
    if (s.Logs(TVelLogType::vltInfo))
        Log(TVelLogType::vltInfo,
            QStringLiteral("식 [") + expr + QStringLiteral("] = [") + r.Text() + QLatin1Char(']'));
    return r;
}

QString TVelUserModule::Evaluate(const QString& expr) { return EvaluateValue(expr, nullptr).Text(); }

QString TVelUserModule::Execute() { return ExecuteValue().Text(); }

// Runs statements by index pc. Before each statement it serves due events, honours a stop request
// and counts the step against MaxSteps. It then refreshes the statement's cached target when the
// schema version moved, and runs it. The module's value is FRecentResult, set by assignments to
// "$?" and by RETURN.
TVelValue TVelUserModule::ExecuteValue() {
    TVelScript& s = *FScript;
    // Cleared first, so a module that never sets "$?" or returns yields an empty value.
    FRecentResult = TVelValue();
    FCurrLineNum = 0;
    const int count = FStatements->Count();
    if (s.Logs(TVelLogType::vltInfo))
        Log(TVelLogType::vltInfo,
            QStringLiteral("Exec Module (") + Name() + QStringLiteral("): 실행문 수 = ") + QString::number(count));
    const quint64 version = s.SchemaVersion();
    // A MaxSteps of 0 or less turns the limit off; FSteps belongs to the script, so nested calls
    // share one budget.
    const qint64 maxSteps = s.FOptions.MaxSteps;
    int pc = 0;
    try {
        while (pc < count) {
            TStatement& st = FStatements->Get(pc);
            FCurrLineNum = st.LineNumer;
            if (s.fServeEvents) s.ServeEventsIfDue();
            if (s.StopRequested()) RunError(TVelScript::StoppedMessage());
            if (maxSteps > 0 && ++s.FSteps > maxSteps)
                RunError(QStringLiteral("실행 단계가 한도(") + QString::number(maxSteps) +
                         QStringLiteral(")를 넘었습니다"));
            if (st.fCacheVersion != version) {
                // Slots and jump targets stay valid as long as no name is added to the script.
                switch (st.Command) {
                    case TStatementCmd::scSet:
                        // -2 marks an assignment to "$?"; any other negative slot is reported when
                        // the statement runs.
                        st.fTargetIndex = st.LValue == QLatin1String("$?") ? -2 : FVariables.VarIndex(st.LValue);
                        break;
                    case TStatementCmd::scInc:
                    case TStatementCmd::scDec: st.fTargetIndex = FVariables.VarIndex(st.LValue); break;
                    case TStatementCmd::scLblGoto: st.fTargetIndex = FVariables.LblIndex(st.Expression); break;
                    case TStatementCmd::scAddrGoto:
                    // Address jumps hold the target statement index as text in Expression.
                    case TStatementCmd::scIfFalse: st.fTargetIndex = st.Expression.toInt(); break;
                    default: break;
                }
                st.fCacheVersion = version;
            }
            switch (st.Command) {
                case TStatementCmd::scSet: {
                    TVelValue v = EvaluateValue(st.Expression, &st);
                    if (st.fTargetIndex == -2)
                        FRecentResult = std::move(v);
                    else if (st.fTargetIndex < 0)
                        RunError(QStringLiteral("'") + st.LValue + QStringLiteral("' 에 값을 설정할 수 없습니다"));
                    else
                        FVariables.ValueAt(st.fTargetIndex) = std::move(v);
                    ++pc;
                    break;
                }
                case TStatementCmd::scInc:
                case TStatementCmd::scDec: {
                    const bool inc = st.Command == TStatementCmd::scInc;
                    // INC and DEC work only on variables whose declared type is integer.
                    if (st.fTargetIndex < 0 || FVariables.ThisTypeAt(st.fTargetIndex) != TVelVariableType::vvtInt)
                        RunError((inc ? QStringLiteral("INC: '") : QStringLiteral("DEC: '")) + st.LValue +
                                 QStringLiteral("' 은(는) Integer 타입이 아닙니다"));
                    TVelValue& v = FVariables.ValueAt(st.fTargetIndex);
                    // 32-bit arithmetic that wraps, as the stored counters always have.
                    const int32_t x = VelToInt32(v);
                    // Adding 0xFFFFFFFF is -1 modulo 2^32. So 2147483647 incremented becomes
                    // -2147483648, and -2147483648 decremented becomes 2147483647.
                    v = TVelValue::FromInt(static_cast<int32_t>(static_cast<uint32_t>(x) + (inc ? 1u : 0xFFFFFFFFu)));
                    ++pc;
                    break;
                }
                case TStatementCmd::scLblGoto:
                    if (st.fTargetIndex < 0)
                        RunError(QStringLiteral("GOTO: [") + st.Expression +
                                 QStringLiteral("] 은(는) 존재하지 않는 Label 입니다"));
                    // The label slot maps to the index of the statement to run next.
                    pc = FVariables.LabelAt(st.fTargetIndex);
                    break;
                case TStatementCmd::scAddrGoto: pc = st.fTargetIndex; break;
                case TStatementCmd::scIfFalse:
                    // The condition is the current FRecentResult, so the statement before must
                    // leave it set.
                    if (ValueIsTrue(FRecentResult))
                        ++pc;
                    else
                        pc = st.fTargetIndex;
                    break;
                case TStatementCmd::scReturn:
                    FRecentResult = EvaluateValue(st.Expression, &st);
                    // Setting pc to count ends the loop, so RETURN stops the module at once.
                    pc = count;
                    break;
                // Every other command, scIfTrue included, is logged as a warning and skipped.
                default:
                    Log(TVelLogType::vltWarning, QStringLiteral("정의안된 문의 사용: cmd - ") +
                                                     StatementCmdName(st.Command) + QStringLiteral(", lvalue - ") +
                                                     st.LValue + QStringLiteral(", expression - ") + st.Expression);
                    ++pc;
            }
        }
    } catch (const EVelScriptError&) {
        // Script errors pass on unchanged. A library error is logged with its line and ends this
        // module, which then returns the result it had so far.
        throw;
    } catch (const ECalvettaError& e) {
        // Run-time library errors (conversion, division by zero, files) leave with the line they happened on.
        s.LogMessage(TVelLogType::vltError, s.LinePrefix(FCurrLineNum) + e.Message);
    }
    if (s.Logs(TVelLogType::vltInfo))
        Log(TVelLogType::vltInfo, QStringLiteral("Module [") + Name() + QStringLiteral("] Result = [") +
                                      FRecentResult.Text() + QLatin1Char(']'));
    return FRecentResult;
}
