// Script modules and the script object: loading, logging, module lookup, built-in registration.
#include "script/uVelScript.h"

#include <QDir>
#include <QFileInfo>

#include "document/TextFile.h"
#include "script/VelHost.h"
#include "script/uVelModules.h"
#include "script/uVelScript_Compile.h"

// ---------------------------------------------------------------------------------------------------------------
// TVelInternalModule

TVelInternalModule::TVelInternalModule(const QString& name, TVelUserModule* owner, TVelFunction func)
    : TVelModule(name, owner), FFunc(std::move(func)) {}

QString TVelInternalModule::Execute() {
    // A module that was made without a function raises instead of running.
    if (!FFunc)
        throw EVelRuntimeError(QStringLiteral("'") + Name() +
                               QStringLiteral("' 내부모듈의 기능이 등록되어 있지 않습니다."));
    // The result starts empty, so a built-in that writes nothing gives the empty text.
    QString result;
    FFunc(*this, result);
    return result;
}

// Goes through the owner; built-ins registered by AddFunction have the script itself as their
// owner.
TVelScript& TVelInternalModule::Script() const { return *FOwner->Script(); }

// ---------------------------------------------------------------------------------------------------------------
// TVelUserModule

TVelUserModule::TVelUserModule(const QString& name, TVelUserModule* owner, TStatementList* stmts)
    : TVelModule(name, owner), FIsInstance(stmts != nullptr), FStatements(stmts ? stmts : new TStatementList) {
    // A module with no owner keeps a null script until the TVelScript constructor points it at
    // itself.
    FScript = owner ? owner->FScript : nullptr;
}

TVelUserModule::~TVelUserModule() {
    // Only an owned list is freed; an instance made for one call borrows its owner's list.
    if (!FIsInstance) delete FStatements;
}

// A user module keeps no submodules: whatever it is handed is deleted at once.
void TVelUserModule::AddModule(TVelModule* module) { delete module; }

std::unique_ptr<TVelUserModule> TVelUserModule::Duplicate(TVelUserModule* owner) const {
    // The copy borrows this module's statement list, so it is an instance and never frees that
    // list. The variables are copied, and the owner defaults to this module's owner.
    auto m = std::make_unique<TVelUserModule>(Name(), owner ? owner : FOwner, FStatements);
    m->FVariables = FVariables;
    return m;
}

// ---------------------------------------------------------------------------------------------------------------
// TVelModuleMap

void TVelModuleMap::AddModule(TVelModule* module) {
    // The module is kept even when its name is already taken, but lookups keep returning the first
    // module with that name. Upper-cased keys make lookups case-insensitive.
    fOrder.emplace_back(module);
    const QString key = module->Name().toUpper();
    if (!fMap.contains(key)) fMap.insert(key, module);
}

TVelModule* TVelModuleMap::GetModule(const QString& name) const { return fMap.value(name.toUpper(), nullptr); }

void TVelModuleMap::Clear() {
    fMap.clear();
    fOrder.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// TVelScript

TVelScript::TVelScript(const TVelScriptOptions& options) : TVelUserModule(QString(), nullptr), FOptions(options) {
    // The script is its own owner and its own script. This has to be set before the built-ins are
    // registered, since their modules take the script from their owner.
    FOwner = this;
    FScript = this;
    FHost = DefaultVelHost();
    RegisterBuiltinModules(*this);
}

// Destroys the modules in the body, while every member of the script is still alive.
TVelScript::~TVelScript() { FModuleList.Clear(); }

// A null host restores the default, so Host never returns null.
void TVelScript::SetHost(IVelHost* host) { FHost = host ? host : DefaultVelHost(); }

void TVelScript::AddFunction(const QString& name, TVelFunction func) {
    // Reserved names ignore case. A second registration of the same name is dropped without
    // notice.
    if (FReserveMap.Exists(name)) return;
    FReserveMap.Add(name);
    FModuleList.AddModule(new TVelInternalModule(name, this, std::move(func)));
    // Moves the names epoch, so cached token forms identify the new name.
    BumpSchema();
}

bool TVelScript::ExistsModule(const QString& name) const { return FModuleList.Exists(name); }
TVelModule* TVelScript::GetModuleRef(const QString& name) const { return FModuleList.GetModule(name); }

void TVelScript::AddModule(TVelModule* module) {
    FModuleList.AddModule(module);
    BumpSchema();
}

// The tag is picked by the type's position in the enum. An error always raises, even with no
// handler or when its type is filtered out; with ExceptMessageEnabled off the exception carries an
// empty text.
void TVelScript::LogMessage(TVelLogType type, const QString& msg) {
    if (FLogMessage && (FLogTypes & VelLogBit(type))) {
        static const char* const tags[] = {"(E) ", "(W) ", "(I) ", "(D) "};
        FLogMessage(QLatin1String(tags[static_cast<int>(type)]) + msg);
    }
    if (type == TVelLogType::vltError) throw EVelScriptError(FExceptMessageEnabled ? msg : QString());
}

void TVelScript::ServeEventsIfDue() {
    // The clock is read once every few hundred statements: a statement costs well under a microsecond.
    if (--fServeCountdown > 0) return;
    // The countdown starts at 0, so the first call reads the clock; after that the clock is read
    // once every 256 statements.
    fServeCountdown = 256;
    // The first reading only starts the timer, so no events are served before kServeEventsMs have
    // passed.
    if (!fServedAt.isValid()) {
        fServedAt.start();
        return;
    }
    if (fServedAt.elapsed() < kServeEventsMs) return;
    FHost->ProcessEvents();
    fServedAt.start();
}

QString TVelScript::StoppedMessage() { return QStringLiteral("사용자가 실행을 중지했습니다"); }

// For example "main.vel - inc.vel(12): " while an included file is loading.
QString TVelScript::LinePrefix(int line) const {
    QString p = Name();
    if (!FSubName.isEmpty()) p += QStringLiteral(" - ") + FSubName;
    return p + QLatin1Char('(') + QString::number(line) + QStringLiteral("): ");
}

void TVelScript::CheckTextLength(qsizetype len) const {
    // A limit of 0 turns the check off; the same holds in CheckListCount.
    if (FOptions.MaxTextLength > 0 && len > FOptions.MaxTextLength)
        throw EVelRuntimeError(QStringLiteral("값이 너무 깁니다 (") + QString::number(len) + QStringLiteral("자)"));
}

void TVelScript::CheckListCount(qsizetype count) const {
    if (FOptions.MaxListCount > 0 && count > FOptions.MaxListCount)
        throw EVelRuntimeError(QStringLiteral("리스트가 너무 깁니다 (") + QString::number(count) +
                               QStringLiteral("줄)"));
}

void TVelScript::LoadLines(const QStringList& lines, bool fromFile) {
    TStatList list;
    QString pending;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int lineNum = i + 1;
        qsizetype last = line.size() - 1;
        while (last >= 0 && (line[last] == QLatin1Char(' ') || line[last] == QLatin1Char('\t') ||
                             line[last] == QLatin1Char('\r') || line[last] == QLatin1Char('\n')))
            --last;
        if (last >= 0 && line[last] == QLatin1Char('\\')) {
            if (i == lines.size() - 1)
                LogMessage(TVelLogType::vltError,
                           LinePrefix(lineNum) +
                               (fromFile ? QStringLiteral("'\\' 연산자 사용 오류: 마지막 줄에 사용되었습니다.")
                                         : QStringLiteral("'\\' 연산자 사용 오류: 문자열의 끝에 사용되었습니다.")));
            pending += line.left(last) + QLatin1Char(' ');
            continue;
        }
        SplitStatements(pending + line, lineNum, list);
        pending.clear();
    }
    // The destructor moves the names epoch whether compiling succeeds or raises, so names declared
    // before a failure still renew the caches.
    struct Bump {
        TVelScript& s;
        ~Bump() { s.BumpSchema(); }
    } bump{*this};
    TVelCompiler(*this, list).Compile();
}

// The first file loaded names the script and sets its base path. A later load, such as an include,
// sets only FSubName for messages. The include stack and the sub-name are restored on every way
// out.
void TVelScript::LoadFromFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!FileExists(fileName))  // also a name that is not UTF-8, which QFileInfo cannot reach
        LogMessage(TVelLogType::vltError,
                   QStringLiteral("LoadFromFile : File(") + fileName + QStringLiteral(") not found"));
    const QString saved = FSubName;
    // For example loading "/s/main.vel" first gives the path "/s/" and the name "main.vel".
    if (Name().isEmpty()) {
        FCurrPath = info.absolutePath() + QLatin1Char('/');
        SetName(info.fileName());
    } else {
        FSubName = info.fileName();
    }
    FIncludeStack.append(info.absoluteFilePath());
    try {
        LoadLines(SplitSourceLines(ReadTextFile(fileName)), true);
    } catch (...) {
        FIncludeStack.removeLast();
        FSubName = saved;
        throw;
    }
    FIncludeStack.removeLast();
    FSubName = saved;
}

void TVelScript::LoadFromString(const QString& text, const QString& currentDir) {
    if (Name().isEmpty()) SetName(QStringLiteral("VelScript"));
    // Only the first load sets the path. A missing directory falls back to the process's current
    // directory, and a trailing "/" is ensured.
    if (FCurrPath.isEmpty()) {
        FCurrPath = currentDir.isEmpty() ? QDir::currentPath() : currentDir;
        if (!FCurrPath.endsWith(QLatin1Char('/'))) FCurrPath += QLatin1Char('/');
    }
    LoadLines(SplitSourceLines(text), false);
}

QString TVelScript::Execute() {
    // Steps are reset only by the outermost Execute, so nested calls share a single MaxSteps
    // budget. The depth guard lowers the count again even when the run raises.
    if (FExecDepth == 0) FSteps = 0;
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(FExecDepth);
    return ExecuteValue().Text();
}
