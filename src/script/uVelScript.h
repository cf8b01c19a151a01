// The ".vel" script engine: tokens, statement lists, variable maps, modules and the script object.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/Errors.h"

class TVelModule;
class TVelUserModule;

// Kinds of script messages.
enum class TVelLogType { vltError, vltWarning, vltInfo, vltDebug };
using TVelLogTypes = unsigned;  // bits 1, 2, 4, 8 in the order of TVelLogType
constexpr TVelLogTypes VelLogBit(TVelLogType t) { return 1u << static_cast<unsigned>(t); }

class TVelScript;
class IVelHost;

// ---------------------------------------------------------------------------------------------------------------
// Errors

// An error raised by the script engine; Message is shown to the user as it stands.
class EVelScriptError : public ECalvettaError {
public:
    using ECalvettaError::ECalvettaError;
};

// An error of the kind the run-time library raises (conversion, division by zero, wrong object class, files).
// The running module puts the script's line in front of it before it leaves the script.
class EVelRuntimeError : public ECalvettaError {
public:
    using ECalvettaError::ECalvettaError;
};

// ---------------------------------------------------------------------------------------------------------------
// Values and tokens

// In the order of the language's token table; the comparison kinds map onto TVelCmp by that order.
enum class TTokenKind {
    tkLPAREN,
    tkRPAREN,
    tkDOT,
    tkFUNC,
    tkNOT,
    tkPOS,
    tkNEG,
    tkIntDIV,
    tkMUL,
    tkDIV,
    tkMOD,
    tkPLUS,
    tkMINUS,
    tkGT,
    tkGE,
    tkLT,
    tkLE,
    tkEQ,
    tkNE,
    tkAND,
    tkOR,
    tkCOMMA,
    tkEOS,
    tkERR,
    tkOPERAND,
    tkEOP
};
enum class TOperandType { otError, otBool, otInt, otReal, otString, otIdentity };

QString TokenKindName(TTokenKind k);
QString OperandTypeName(TOperandType t);
QString TokenSymbol(TTokenKind k);  // how error messages name an operator

// "True"/"False"; every truth value the language produces is one of these two texts.
QString BoolText(bool b);
bool IsTrue(const QString& text);
// The type a computed text has (never otIdentity).
TOperandType FixTypeOf(const QString& text);

// A script value. Every value is a text; integers computed by the engine keep their binary form until
// the text is asked for, so arithmetic loops do not format and re-read numbers at every step.
class TVelValue {
public:
    TVelValue() = default;
    TVelValue(const QString& s) : fText(s) {}  // NOLINT: values and texts are the same thing to scripts
    TVelValue(QString&& s) : fText(std::move(s)) {}
    static TVelValue FromInt(qint64 v) {
        TVelValue r;
        r.fLazy = true;
        r.fInt = v;
        return r;
    }
    // A text that is known to read as the integer v.
    static TVelValue WithInt(const QString& text, qint64 v) {
        TVelValue r(text);
        r.fHasInt = true;
        r.fInt = v;
        return r;
    }
    const QString& Text() const {
        if (fLazy) Materialize();
        return fText;
    }
    bool IsInt() const { return fLazy || fHasInt; }  // holds an exact integer (see Int)
    bool IsLazyInt() const { return fLazy; }         // an integer whose text has not been made yet
    qint64 Int() const { return fInt; }
    bool IsEmpty() const { return !fLazy && !fHasInt && fText.isEmpty(); }
    TOperandType Type() const { return IsInt() ? TOperandType::otInt : FixTypeOf(fText); }

private:
    void Materialize() const;
    mutable QString fText;
    mutable bool fLazy = false;
    mutable bool fHasInt = false;  // text is present and fInt is its integer value
    qint64 fInt = 0;
};

// Decimal text of an integer (the engine's own, faster than the general number formatting).
QString VelIntText(qint64 v);

// Number readings shared by the interpreter and the built-ins.
// Integers: optional leading blanks, optional sign, decimal digits, or "$" followed by hexadecimal digits.
bool VelReadInt32(const QString& s, int32_t& v);
bool VelReadInt64(const QString& s, qint64& v);
// Reals: optional blanks, sign, digits with an optional fraction and exponent, optional trailing blanks.
bool VelReadReal(const QString& s, long double& v);
bool VelReadReal(const TVelValue& s, long double& v);
// The numeric result rule: an integral value as a 64-bit integer, otherwise up to 15 significant digits.
QString VelNumText(long double v);
// Up to 15 significant digits always (ABS, SQRT).
QString VelGeneralText(long double v);

class TToken {
public:
    TToken() = default;
    TToken(TTokenKind kind, const QString& value) : TokenKind(kind) { SetOperandValue(value); }

    TOperandType OperandType() const { return FOperandType; }
    const QString& OperandValue() const { return FOperandValue; }
    void SetOperandValue(const QString& value) {
        FOperandValue = value;
        FixType();
    }
    // Types a literal, a variable of Owner, a "$" identity or a function name Owner can reach.
    void IdentifyOperand(const QString& value, const TVelUserModule* owner);
    void FixType() { FOperandType = FixTypeOf(FOperandValue); }
    QString Description() const;

    TTokenKind TokenKind = TTokenKind::tkOPERAND;
    TOperandType FOperandType = TOperandType::otString;
    QString FOperandValue;
};

// ---------------------------------------------------------------------------------------------------------------
// Lexical layer

// The statement texts of one source, each with the number of the source line it came from.
class TStatList {
public:
    void Clear() {
        Items.clear();
        FLineNumList.clear();
    }
    void Add(const QString& s, int line) {
        Items.append(s);
        FLineNumList.append(line);
    }
    void Delete(int i) {
        Items.removeAt(i);
        FLineNumList.removeAt(i);
    }
    void AddNum(int n) { FLineNumList.append(n); }
    int Count() const { return static_cast<int>(Items.size()); }
    // -1 when i is outside the list.
    int LineNum(int i) const { return i >= 0 && i < FLineNumList.size() ? FLineNumList[i] : -1; }

    QStringList Items;
    QList<int> FLineNumList;
};

// Splits one logical line into statements (";" separates, "#" outside quotes starts a comment).
void SplitStatements(const QString& line, int lineNum, TStatList& out);
// The lines of a text split at CR LF, CR or LF; a final line break adds no empty line.
QStringList SplitSourceLines(const QString& text);
// The N-th word (from 0) of a statement text; with Rest the remainder from that word on. Trimmed.
QString ExtractWord(const QString& text, int n, bool rest = false);
QString StripParens(QString text);
// The next token of Expr from the 0-based position Pos; Pos is left after it.
TToken GetToken(const TVelUserModule* module, const QString& expr, qsizetype& pos);

// ---------------------------------------------------------------------------------------------------------------
// Compiled statements

enum class TStatementCmd { scSet, scInc, scDec, scLblGoto, scAddrGoto, scIfTrue, scIfFalse, scReturn };
QString StatementCmdName(TStatementCmd c);

struct TCompiledExpr;  // cached postfix form of an expression (uVelScript_Eval.cpp)

struct TStatement {
    bool NeedEval = true;
    TStatementCmd Command = TStatementCmd::scSet;
    QString LValue;
    QString Expression;
    int LineNumer = 0;

    // Run-time caches; they never change what a statement does.
    std::shared_ptr<TCompiledExpr> fCompiled;
    int fTargetIndex = -1;      // jump target or LValue slot, valid for fCacheVersion
    quint64 fCacheVersion = 0;  // 0: not cached
};

class TStatementList {
public:
    void Add(bool eval, TStatementCmd cmd, const QString& lvalue, const QString& expr, int line);
    TStatement& Get(int index);  // raises when out of range
    int Count() const { return static_cast<int>(fItems.size()); }

private:
    std::vector<std::unique_ptr<TStatement>> fItems;
};

// ---------------------------------------------------------------------------------------------------------------
// Variables, labels and arguments

// A process-wide count of name declarations (variables, labels, modules). Cached token forms remember it and
// are re-made when it moves, so a name added by any means is never read the old way.
quint64 VelNamesEpoch();
void BumpVelNamesEpoch();

enum class TVelVariableType { vvtNone, vvtInt, vvtReal, vvtString, vvtObject };

// Variables, labels and hidden compiler names of one module, looked up without regard to case.
class TVelVariableMap {
public:
    void AddVar(const QString& name, const TVelValue& value = TVelValue());
    void SetVar(const QString& name, const TVelValue& value);
    void SetVar(const QString& name, int value) { SetVar(name, TVelValue::FromInt(value)); }
    QString GetVar(const QString& name) const;
    bool Exists(const QString& name) const { return VarIndex(name) >= 0; }
    void AddLbl(const QString& name, int value);
    void SetLbl(const QString& name, int value);
    QString GetLbl(const QString& name) const;
    bool LabelExists(const QString& name) const { return LblIndex(name) >= 0; }
    TVelVariableType ThisType(const QString& name) const;
    QString NewInternalVar();
    QString NewInternalLbl(int value);
    int Count() const { return static_cast<int>(fEntries.size()); }
    // Entry texts as stored («NAME=value», «@NAME=index»).
    QStringList Entries() const;

    // Slots for the interpreter's caches: an index stays valid while no entry is added.
    int VarIndex(const QString& name) const;
    int LblIndex(const QString& name) const;
    TVelValue& ValueAt(int i) { return fEntries[i].Value; }
    TVelVariableType ThisTypeAt(int i) const;
    int LabelAt(int i) const { return fEntries[i].Label; }

private:
    struct Entry {
        QString Name;
        bool IsLabel = false;
        TVelValue Value;
        int Label = 0;
    };
    std::vector<Entry> fEntries;
    QHash<QString, int> fVars;  // upper-cased name -> entry
    QHash<QString, int> fLbls;
};

// ---------------------------------------------------------------------------------------------------------------
// Modules

class TVelModule {
public:
    TVelModule(const QString& name, TVelUserModule* owner);
    virtual ~TVelModule() = default;
    TVelModule(const TVelModule&) = delete;
    TVelModule& operator=(const TVelModule&) = delete;

    virtual bool ExistsModule(const QString& name) const;
    virtual TVelModule* GetModuleRef(const QString& name) const;
    virtual QString Execute() = 0;

    void PutArg(const QString& arg);
    QString GetArg(int index) const;  // 1-based; empty outside 1..ArgCount
    void InitArg();
    bool GetArgToBool(int idx) const;
    bool GetArgToByte(int idx, uint8_t& b) const;
    bool GetArgToInt(int idx, int32_t& i) const;
    bool GetArgToInt64(int idx, qint64& i) const;
    bool GetArgToSingle(int idx, float& f) const;
    bool GetArgToReal(int idx, double& f) const;
    bool GetArgToFloat(int idx, long double& f) const;
    int ArgCount() const { return FArgCount; }
    QString Name() const { return FArgs.value(0); }
    void SetName(const QString& name) { FArgs[0] = name; }
    TVelUserModule* Owner() const { return FOwner; }

protected:
    int FArgCount = 0;
    QStringList FArgs;  // element 0 is the name
    TVelUserModule* FOwner;
};

class TVelInternalModule;
// A built-in routine: reads its module's arguments, writes the result text.
using TVelFunction = std::function<void(TVelInternalModule& module, QString& result)>;

class TVelInternalModule : public TVelModule {
public:
    TVelInternalModule(const QString& name, TVelUserModule* owner, TVelFunction func);
    QString Execute() override;
    TVelScript& Script() const;

private:
    TVelFunction FFunc;
};

class TVelUserModule : public TVelModule {
public:
    // With Stmts the statement list is borrowed (an instance made for one call), otherwise owned.
    TVelUserModule(const QString& name, TVelUserModule* owner, TStatementList* stmts = nullptr);
    ~TVelUserModule() override;

    virtual void AddModule(TVelModule* module);
    QString Execute() override;
    TVelValue ExecuteValue();
    QString Evaluate(const QString& expr);
    // Tokens of Expr in postfix order, as the evaluator takes them.
    std::vector<TToken> ToPostfix(const QString& expr);
    std::unique_ptr<TVelUserModule> Duplicate(TVelUserModule* owner = nullptr) const;

    TStatementList* Stmts() const { return FStatements; }
    TVelVariableMap& Variables() { return FVariables; }
    const TVelVariableMap& Variables() const { return FVariables; }
    TVelScript* Script() const { return FScript; }
    QString RecentResult() const { return FRecentResult.Text(); }
    int CurrLineNum() const { return FCurrLineNum; }

protected:
    friend class TVelScript;
    friend struct TVelEvaluator;
    TVelValue EvaluateValue(const QString& expr, TStatement* cacheOwner);
    [[noreturn]] void RunError(const QString& msg) const;
    void Log(TVelLogType t, const QString& msg) const;

    TVelScript* FScript = nullptr;
    int FCurrLineNum = 0;
    bool FIsInstance = false;
    TVelVariableMap FVariables;
    TStatementList* FStatements = nullptr;
    TVelValue FRecentResult;
};

// ---------------------------------------------------------------------------------------------------------------
// The script

// Groups of built-ins a host may switch off (a sandbox such as the fuzzer); switched-off functions stay
// registered under their names but do nothing and give the empty text.
enum TVelModuleGroup : unsigned {
    mgFiles = 1,     // files and folders
    mgPrograms = 2,  // ShellExecute, Sleep
    mgDialogs = 4,   // message boxes, input box, file and folder choosers, list box
    mgAll = 7,
};

struct TVelScriptOptions {
    unsigned Groups = mgAll;
    int MaxCallDepth = 1000;      // nested user-function calls
    qint64 MaxSteps = 0;          // statements per Execute, 0 for no limit
    qsizetype MaxTextLength = 0;  // longest value a computation may produce, 0 for no limit
    qsizetype MaxListCount = 0;   // most lines a list may hold, 0 for no limit
};

// One entry of the evaluator's value stack.
struct TEvalItem {
    TVelValue V;
    TOperandType T = TOperandType::otString;
    bool Marker = false;  // the mark ahead of a function's arguments
};

class TVelModuleMap {
public:
    ~TVelModuleMap() { Clear(); }
    void AddModule(TVelModule* module);  // takes ownership
    TVelModule* GetModule(const QString& name) const;
    bool Exists(const QString& name) const { return GetModule(name) != nullptr; }
    void Clear();
    int Count() const { return static_cast<int>(fOrder.size()); }
    TVelModule* At(int index) const { return fOrder[std::size_t(index)].get(); }  // in the order of registration

private:
    QHash<QString, TVelModule*> fMap;  // upper-cased name; the first registered wins
    std::vector<std::unique_ptr<TVelModule>> fOrder;
};

class TVelReserveMap {
public:
    bool Exists(const QString& name) const { return fNames.contains(name.toUpper()); }
    void Add(const QString& name) { fNames.insert(name.toUpper()); }

private:
    QSet<QString> fNames;
};

class TVelScript : public TVelUserModule {
public:
    explicit TVelScript(const TVelScriptOptions& options = TVelScriptOptions());
    ~TVelScript() override;

    // Registers a built-in; a name already reserved keeps its first binding.
    void AddFunction(const QString& name, TVelFunction func);
    bool ExistsModule(const QString& name) const override;
    TVelModule* GetModuleRef(const QString& name) const override;
    void AddModule(TVelModule* module) override;

    void LoadFromFile(const QString& fileName);
    void LoadFromString(const QString& text, const QString& currentDir = QString());
    QString Execute() override;

    // Calls the handler (when set and the type is wanted) and raises for vltError.
    void LogMessage(TVelLogType type, const QString& msg);
    QString LinePrefix(int line) const;
    bool Logs(TVelLogType t) const { return FLogMessage && (FLogTypes & VelLogBit(t)); }

    void SetOnLogMessage(std::function<void(const QString&)> handler) { FLogMessage = std::move(handler); }
    TVelLogTypes LogTypes() const { return FLogTypes; }
    bool ExceptMessageEnabled() const { return FExceptMessageEnabled; }
    void SetExceptMessageEnabled(bool on) { FExceptMessageEnabled = on; }

    std::function<void(const QString&)> FLogMessage;  // OnLogMessage
    TVelLogTypes FLogTypes = VelLogBit(TVelLogType::vltError);
    bool FExceptMessageEnabled = true;
    void SetLogTypes(TVelLogTypes t) { FLogTypes = t; }

    TVelReserveMap& ReserveMap() { return FReserveMap; }
    const TVelModuleMap& ModuleList() const { return FModuleList; }
    QString CurrPath() const { return FCurrPath; }
    const TVelScriptOptions& Options() const { return FOptions; }

    // The host the built-ins ask for folders, files to choose and event processing; never null.
    IVelHost* Host() const { return FHost; }
    void SetHost(IVelHost* host);

    // Raised by the built-ins and the interpreter when a sandbox limit is passed.
    void CheckTextLength(qsizetype len) const;
    void CheckListCount(qsizetype count) const;

    // Asks the run to end at its next statement with a logged error, as if that statement had failed. Safe
    // from any thread and from an event served while the script runs.
    void RequestStop() { fStopRequested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return fStopRequested.load(std::memory_order_relaxed); }
    // While on, the run serves the program's pending events through the host between two statements, about
    // every kServeEventsMs, so the window that started it can still be used (and can ask it to stop). Waits
    // of the built-ins (Sleep) serve them too.
    void SetServeEvents(bool on) { fServeEvents = on; }
    bool ServeEvents() const { return fServeEvents; }
    static constexpr int kServeEventsMs = 40;
    // Called between statements while ServeEvents is on: serves events when their time has come.
    void ServeEventsIfDue();
    // The error text of a run ended by RequestStop.
    static QString StoppedMessage();

    // Bumped whenever names are added, so cached token forms are re-made.
    quint64 SchemaVersion() const { return VelNamesEpoch(); }
    const QStringList& IncludeStack() const { return FIncludeStack; }
    void BumpSchema() { BumpVelNamesEpoch(); }

private:
    friend class TVelUserModule;
    friend struct TVelEvaluator;
    friend class TVelCompiler;
    void LoadLines(const QStringList& lines, bool fromFile);

    QString FSubName;
    QString FCurrPath;
    TVelModuleMap FModuleList;
    TVelReserveMap FReserveMap;
    TVelScriptOptions FOptions;
    IVelHost* FHost = nullptr;
    QStringList FIncludeStack;          // absolute paths of the files being loaded, to refuse include cycles
    std::vector<TEvalItem> FEvalStack;  // shared by nested evaluations, each above the last
    int FCallDepth = 0;
    int FExecDepth = 0;
    qint64 FSteps = 0;
    std::atomic<bool> fStopRequested{false};
    bool fServeEvents = false;
    int fServeCountdown = 0;  // statements until the clock is read again
    QElapsedTimer fServedAt;
};

// Whether the calling thread's stack is close to its end: nesting (function calls, INCLUDE chains) stops
// there with a script error, whatever the depth limit and the host thread's stack size.
bool VelStackNearlyFull();

// The process-wide keyword set of the language.
bool IsKeyword(const QString& name);
// An ASCII letter followed by ASCII letters, digits or "_".
bool IsIdentifier(const QString& name);
