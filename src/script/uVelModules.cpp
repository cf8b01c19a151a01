// General built-ins: the registration list, the object registry, operator functions, math and dialogs.
#include "script/uVelModules.h"

#include <QHash>
#include <cmath>

#include "app/fMsg.h"
#include "script/VelArith.h"
#include "script/VelHost.h"
#include "script/uVelModules_Impl.h"
#include "script/uVelModules_Sami.h"

// ---------------------------------------------------------------------------------------------------------------
// Object registry

namespace {
// Frees what scripts left behind when the program ends.
struct TRegistry {
    // Keys are upper-cased, so «$List1» and «$LIST1» find the same object. The hash owns the
    // objects it holds.
    QHash<QString, TVelObject*> Map;  // upper-cased handle -> object
    // Runs at static destruction and deletes every object still registered.
    ~TRegistry() { qDeleteAll(Map); }
};
// The function-local static is built on first call, so the registry exists whenever any caller
// first needs it.
QHash<QString, TVelObject*>& Registry() {
    static TRegistry registry;
    return registry.Map;
}
// One counter serves every prefix, so two handles made in one run never end in the same number
// unless ObjectClearAll resets it.
quint64 gObjectCounter = 0;
}  // namespace

namespace VelObjects {

// Counter 4 with prefix "$list" gives "$list5", stored under "$LIST5" and returned in the prefix's
// own case. The registry takes ownership through release.
QString ObjectCreate(const QString& prefix, std::unique_ptr<TVelObject> obj) {
    const QString handle = prefix + QString::number(++gObjectCounter);
    Registry().insert(handle.toUpper(), obj.release());
    return handle;
}

bool ObjectExists(const QString& handle) { return Registry().contains(handle.toUpper()); }

TVelObject* ObjectGet(const QString& handle) { return Registry().value(handle.toUpper(), nullptr); }

// Take removes the entry before deleting it. For an unknown handle o is nullptr, the delete does
// nothing and false is returned.
bool ObjectFree(const QString& handle) {
    TVelObject* o = Registry().take(handle.toUpper());
    delete o;
    return o != nullptr;
}

// Clears after deleting, so the hash never keeps freed pointers.
void ObjectClearAll(bool resetCounter) {
    qDeleteAll(Registry());
    Registry().clear();
    if (resetCounter) gObjectCounter = 0;
}

int ObjectCount() { return static_cast<int>(Registry().size()); }

// An unknown handle gives nullptr so built-ins can answer false. Only a registered object of
// another class raises.
TVelList* GetList(const QString& handle) {
    TVelObject* o = ObjectGet(handle);
    if (!o) return nullptr;
    auto* l = dynamic_cast<TVelList*>(o);
    if (!l)
        throw EVelRuntimeError(QStringLiteral("'") + handle +
                               QStringLiteral("' 은(는) 리스트가 아닙니다 (잘못된 개체 형식)"));
    return l;
}

}  // namespace VelObjects

// ---------------------------------------------------------------------------------------------------------------
// Operator functions and math

namespace {

// Wraps an argument text in TVelValue, so the "$" built-ins read operands the same way the script
// operators do.
TVelValue Arg(const TVelInternalModule& m, int i) { return TVelValue(m.GetArg(i)); }

VEL_BUILTIN(VelMulF) { r = VelMul(Arg(m, 1), Arg(m, 2)).Text(); }
VEL_BUILTIN(VelDivF) { r = VelDiv(Arg(m, 1), Arg(m, 2)).Text(); }
VEL_BUILTIN(VelModF) { r = VelMod(Arg(m, 1), Arg(m, 2)).Text(); }
VEL_BUILTIN(VelAddF) { r = VelAdd(Arg(m, 1), Arg(m, 2)).Text(); }
VEL_BUILTIN(VelSubF) { r = VelSub(Arg(m, 1), Arg(m, 2)).Text(); }
VEL_BUILTIN(VelGT) { r = BoolText(VelCompare(TVelCmp::cmpGT, Arg(m, 1), Arg(m, 2))); }
VEL_BUILTIN(VelGE) { r = BoolText(VelCompare(TVelCmp::cmpGE, Arg(m, 1), Arg(m, 2))); }
VEL_BUILTIN(VelLT) { r = BoolText(VelCompare(TVelCmp::cmpLT, Arg(m, 1), Arg(m, 2))); }
VEL_BUILTIN(VelLE) { r = BoolText(VelCompare(TVelCmp::cmpLE, Arg(m, 1), Arg(m, 2))); }
VEL_BUILTIN(VelEQ) { r = BoolText(VelCompare(TVelCmp::cmpEQ, Arg(m, 1), Arg(m, 2))); }
VEL_BUILTIN(VelNE) { r = BoolText(VelCompare(TVelCmp::cmpNE, Arg(m, 1), Arg(m, 2))); }

// When the argument is not a number, r is not assigned.
VEL_BUILTIN(VelAbs) {
    long double x;
    if (m.GetArgToFloat(1, x)) r = VelGeneralText(std::fabs(x));
}

// On equal values both MAX and MIN return b.
VEL_BUILTIN(VelMax) {
    long double a, b;
    if (m.GetArgToFloat(1, a) && m.GetArgToFloat(2, b)) r = VelNumText(a <= b ? b : a);
}

VEL_BUILTIN(VelMin) {
    long double a, b;
    if (m.GetArgToFloat(1, a) && m.GetArgToFloat(2, b)) r = VelNumText(a < b ? a : b);
}

// Rounded values that do not fit 64 bits give the empty text rather than an arbitrary number.
void IntResult(long double v, QString& r) {
    // The 9.2e18 bound keeps the cast inside qint64. ROUND(1e19) and ROUND of an infinity leave r
    // unassigned.
    if (std::isfinite(v) && std::fabs(v) < 9.2e18L) r = QString::number(static_cast<qint64>(v));
}

// ROUND(2.5) gives 2 and ROUND(3.5) gives 4.
VEL_BUILTIN(VelRound) {
    long double x;
    if (m.GetArgToFloat(1, x)) IntResult(std::nearbyint(x), r);  // ties to the even neighbour
}

// Truncates toward zero: -2.7 gives -2.
VEL_BUILTIN(VelTrunc) {
    long double x;
    if (m.GetArgToFloat(1, x)) IntResult(std::trunc(x), r);
}

VEL_BUILTIN(VelPower) {
    long double x, y;
    if (m.GetArgToFloat(1, x) && m.GetArgToFloat(2, y)) r = VelNumText(std::pow(x, y));
}

VEL_BUILTIN(VelSqrt) {
    long double x;
    if (m.GetArgToFloat(1, x)) r = VelGeneralText(std::sqrt(x));
}

// ---------------------------------------------------------------------------------------------------------------
// Modules and dialogs

VEL_BUILTIN(VelExistsModule) { r = BoolText(m.ArgCount() >= 1 && m.Script().ExistsModule(m.GetArg(1))); }

// Gives false when there is no argument or the handle is unknown. The lines go to the script's own
// host.
VEL_BUILTIN(VelShowListBox) {
    TVelList* l = m.ArgCount() >= 1 ? VelObjects::GetList(m.GetArg(1)) : nullptr;
    if (!l) {
        r = BoolText(false);
        return;
    }
    m.Script().Host()->ShowList(l->Lines);
    r = BoolText(true);
}

// Names are compared upper-cased, so case does not matter. Unknown kind names give the information
// icon, and unknown button names give OK alone. The result is the pressed button's name from
// DialogResultName.
VEL_BUILTIN(VelMessageBox) {
    const QString kind = m.GetArg(2).toUpper(), buttons = m.GetArg(3).toUpper();
    int k = mkInformation;
    if (kind == QLatin1String("MB_ERROR"))
        k = mkError;
    else if (kind == QLatin1String("MB_WARNING"))
        k = mkWarning;
    else if (kind == QLatin1String("MB_QUESTION"))
        k = mkQuestion;
    int b = mbOK;
    if (buttons == QLatin1String("MB_OKCANCEL"))
        b = mbOK | mbCancel;
    else if (buttons == QLatin1String("MB_YESNO"))
        b = mbYes | mbNo;
    else if (buttons == QLatin1String("MB_YESNOCANCEL"))
        b = mbYes | mbNo | mbCancel;
    r = DialogResultName(ShowMessageBox(m.GetArg(1), b, k));
}

VEL_BUILTIN(VelInputBox) { r = PromptText(QStringLiteral("Calvetta"), m.GetArg(1), m.GetArg(2)); }

VEL_BUILTIN(VelSelectDirBox) { r = m.Script().Host()->SelectDirectory(m.GetArg(1)); }

// With no second argument every file is offered.
QString FileFilter(const TVelInternalModule& m) {
    return m.ArgCount() >= 2 ? m.GetArg(2) : QStringLiteral("all files (*.*)|*.*");
}

// The first chosen path, or the empty text when nothing is chosen.
VEL_BUILTIN(VelSelectFileBox) {
    const QStringList files = m.Script().Host()->SelectFiles(m.GetArg(1), FileFilter(m), false);
    r = files.value(0);
}

// Paths are joined with ';', then every double quote is removed from the joined text.
VEL_BUILTIN(VelSelectMultiFileBox) {
    r = m.Script().Host()->SelectFiles(m.GetArg(1), FileFilter(m), true).join(QLatin1Char(';'));
    r.remove(QLatin1Char('"'));
}

// A switched-off group keeps its names reserved but does nothing.
VEL_BUILTIN(VelDisabled) {
    // The output is cleared, so a switched-off built-in always yields the empty text.
    Q_UNUSED(m);
    r.clear();
}

// One table row. Group is a bit tested against the script's option groups.
struct TBuiltin {
    const char* Name;
    void (*Func)(TVelInternalModule&, QString&);
    unsigned Group;  // 0: always on
};

// The registration order is fixed: scripts and the script editor's function list rely on it.
const TBuiltin kGeneral[] = {
    {"$MUL", VelMulF, 0},
    {"$DIV", VelDivF, 0},
    {"$MOD", VelModF, 0},
    {"$ADD", VelAddF, 0},
    {"$SUB", VelSubF, 0},
    {"$GT", VelGT, 0},
    {"$GE", VelGE, 0},
    {"$LT", VelLT, 0},
    {"$LE", VelLE, 0},
    {"$EQ", VelEQ, 0},
    {"$NE", VelNE, 0},
    {"ExistsModule", VelExistsModule, 0},
    {"ShowListBox", VelShowListBox, mgDialogs},
    {"MESSAGEBOX", VelMessageBox, mgDialogs},
    {"MSGBOX", VelMessageBox, mgDialogs},
    {"INPUTBOX", VelInputBox, mgDialogs},
    {"SelectDirBox", VelSelectDirBox, mgDialogs},
    {"SelectFileBox", VelSelectFileBox, mgDialogs},
    {"SelectMultiFileBox", VelSelectMultiFileBox, mgDialogs},
    {"ABS", VelAbs, 0},
    {"MAX", VelMax, 0},
    {"MIN", VelMin, 0},
    {"ROUND", VelRound, 0},
    {"TRUNC", VelTrunc, 0},
    {"POWER", VelPower, 0},
    {"SQRT", VelSqrt, 0},
    {"Char", VelChar, 0},
    {"Chr", VelChar, 0},
    {"StrLen", VelStrLen, 0},
    {"StrCmp", VelStrCmp, 0},
    {"StrUpper", VelStrUpper, 0},
    {"StrLower", VelStrLower, 0},
    {"StrPos", VelStrPos, 0},
    {"StrMid", VelStrMid, 0},
    {"StrLTrim", VelStrLTrim, 0},
    {"StrRTrim", VelStrRTrim, 0},
    {"StrTrim", VelStrTrim, 0},
    {"StrReplace", VelStrReplace, 0},
    {"RegEx", VelRegEx, 0},
    {"RegExReplace", VelRegExReplace, 0},
    {"TokenCount", VelTokenCount, 0},
    {"TokenGet", VelTokenGet, 0},
    {"StrFormat", VelStrFormat, 0},
    {"ListValid", VelListValid, 0},
    {"ListCreate", VelListCreate, 0},
    {"ListClose", VelListClose, 0},
    {"ListClear", VelListClear, 0},
    {"ListLoadFile", VelListLoadFile, mgFiles},
    {"ListLoadStr", VelListLoadStr, 0},
    {"StrSplit", VelStrSplit, 0},
    {"ListDup", VelListDup, 0},
    {"ListAddList", VelListAddList, 0},
    {"ListCount", VelListCount, 0},
    {"ListGet", VelListGet, 0},
    {"ListSet", VelListSet, 0},
    {"ListAdd", VelListAdd, 0},
    {"ListInsert", VelListInsert, 0},
    {"ListDelete", VelListDelete, 0},
    {"ListJoin", VelListJoin, 0},
    {"ListSort", VelListSort, 0},
    {"FileExists", VelFileExists, mgFiles},
    {"ShellExecute", VelShellExecute, mgPrograms},
    {"Sleep", VelSleep, mgPrograms},
    {"FileExtractPath", VelFileExtractPath, 0},
    {"FileExtractName", VelFileExtractName, 0},
    {"FileExtractExt", VelFileExtractExt, 0},
    {"FileChangeExt", VelFileChangeExt, 0},
    {"FileDelete", VelFileDelete, mgFiles},
    {"FileRename", VelFileRename, mgFiles},
    {"FileSize", VelFileSize, mgFiles},
    {"FileList", VelFileList, mgFiles},
    {"FileLoad", VelFileLoad, mgFiles},
    {"FileSave", VelFileSave, mgFiles},
    {"DirExists", VelDirExists, mgFiles},
    {"DirCreate", VelDirCreate, mgFiles},
    {"DirDelete", VelDirDelete, mgFiles},
};

}  // namespace

// Every row is registered whatever the options, so the set and order of names never change. A row
// is switched on when its Group is 0 or its bit is set in Options().Groups. Without mgFiles, for
// example, "FileLoad" is registered as VelDisabled.
void RegisterGeneralModules(TVelScript& script) {
    const unsigned groups = script.Options().Groups;
    for (const TBuiltin& b : kGeneral) {
        const bool on = b.Group == 0 || (groups & b.Group);
        script.AddFunction(QLatin1String(b.Name), on ? b.Func : VelDisabled);
    }
}

// The general built-ins are registered first, then the subtitle-document ones.
void RegisterBuiltinModules(TVelScript& script) {
    RegisterGeneralModules(script);
    RegisterSAMIModules(script);
}
