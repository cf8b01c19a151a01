// Script variable maps, statement lists and module arguments.
#include <cmath>

#include "script/uVelScript.h"

// ---------------------------------------------------------------------------------------------------------------
// TStatementList

void TStatementList::Add(bool eval, TStatementCmd cmd, const QString& lvalue, const QString& expr, int line) {
    // Each statement is owned by the list through a unique_ptr, so its index is the Count() before
    // the call and its address stays fixed when fItems grows.
    auto s = std::make_unique<TStatement>();
    s->NeedEval = eval;
    s->Command = cmd;
    s->LValue = lvalue;
    s->Expression = expr;
    s->LineNumer = line;
    fItems.push_back(std::move(s));
}

// Throws for any index outside 0..Count()-1; the reference points at the heap statement itself, so
// later Add calls do not invalidate it.
TStatement& TStatementList::Get(int index) {
    if (index < 0 || index >= Count())
        throw EVelScriptError(QString::number(index) + QStringLiteral("번째 실행문은 존재하지 않습니다."));
    return *fItems[index];
}

// ---------------------------------------------------------------------------------------------------------------
// TVelVariableMap

namespace {
// One counter shared by every map: each AddVar and AddLbl raises it, so a caller holding an older
// VelNamesEpoch() value can tell that some name was added since.
quint64 gNamesEpoch = 1;
}  // namespace

quint64 VelNamesEpoch() { return gNamesEpoch; }
void BumpVelNamesEpoch() { ++gNamesEpoch; }

// Lookups upper-case the name, so "count" and "COUNT" find the same entry; -1 means unknown.
int TVelVariableMap::VarIndex(const QString& name) const { return fVars.value(name.toUpper(), -1); }
int TVelVariableMap::LblIndex(const QString& name) const { return fLbls.value(name.toUpper(), -1); }

void TVelVariableMap::AddVar(const QString& name, const TVelValue& value) {
    BumpVelNamesEpoch();
    // Variables and labels share fEntries, so the stored index is a position in that shared
    // vector; a name already present keeps its old index: AddVar("x") at 0 then AddVar("X")
    // appends entry 1, yet VarIndex("x") still gives 0.
    fVars.insert(name.toUpper(), fVars.value(name.toUpper(), static_cast<int>(fEntries.size())));
    fEntries.push_back({name, false, value, 0});
}

void TVelVariableMap::SetVar(const QString& name, const TVelValue& value) {
    const int i = VarIndex(name);
    if (i >= 0) {
        // An unknown name is ignored rather than added; a known one also takes the caller's
        // spelling of the name.
        fEntries[i].Name = name;
        fEntries[i].Value = value;
    }
}

QString TVelVariableMap::GetVar(const QString& name) const {
    const int i = VarIndex(name);
    return i < 0 ? QString() : fEntries[i].Value.Text();
}

void TVelVariableMap::AddLbl(const QString& name, int value) {
    BumpVelNamesEpoch();
    // Labels have their own name map, so a label and a variable may share a name while both live
    // in fEntries; a repeated label name keeps its first index as with AddVar.
    fLbls.insert(name.toUpper(), fLbls.value(name.toUpper(), static_cast<int>(fEntries.size())));
    fEntries.push_back({name, true, TVelValue(), value});
}

void TVelVariableMap::SetLbl(const QString& name, int value) {
    const int i = LblIndex(name);
    if (i >= 0) fEntries[i].Label = value;
}

QString TVelVariableMap::GetLbl(const QString& name) const {
    const int i = LblIndex(name);
    return i < 0 ? QString() : QString::number(fEntries[i].Label);
}

TVelVariableType TVelVariableMap::ThisType(const QString& name) const {
    const int i = VarIndex(name);
    return i < 0 ? TVelVariableType::vvtNone : ThisTypeAt(i);
}

// No bounds check: i must be a valid entry index. A text that reads as a real with no fraction
// counts as an integer, so "3.0" gives vvtInt and "2.5" vvtReal; text that does not read as a real
// is vvtString.
TVelVariableType TVelVariableMap::ThisTypeAt(int i) const {
    const TVelValue& v = fEntries[i].Value;
    if (v.IsInt()) return TVelVariableType::vvtInt;
    if (v.IsEmpty()) return TVelVariableType::vvtNone;
    long double r;
    if (!VelReadReal(v.Text(), r)) return TVelVariableType::vvtString;
    return r == std::nearbyint(r) ? TVelVariableType::vvtInt : TVelVariableType::vvtReal;
}

QString TVelVariableMap::NewInternalVar() {
    // The name is '#' and the entry count, e.g. "#5" when five entries exist; each add grows the
    // count, so successive calls give distinct names.
    const QString name = QLatin1Char('#') + QString::number(fEntries.size());
    AddVar(name);
    return name;
}

QString TVelVariableMap::NewInternalLbl(int value) {
    const QString name = QLatin1Char('#') + QString::number(fEntries.size());
    AddLbl(name, value);
    return name;
}

// All entries in insertion order, repeated names included, as "x=5" for variables and "@L=12" for
// labels.
QStringList TVelVariableMap::Entries() const {
    QStringList out;
    for (const Entry& e : fEntries)
        out << (e.IsLabel ? QLatin1Char('@') + e.Name + QLatin1Char('=') + QString::number(e.Label)
                          : e.Name + QLatin1Char('=') + e.Value.Text());
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Arguments of TVelModule

TVelModule::TVelModule(const QString& name, TVelUserModule* owner) : FArgs{name}, FOwner(owner) {}

bool TVelModule::ExistsModule(const QString& name) const { return FOwner && FOwner->ExistsModule(name); }

TVelModule* TVelModule::GetModuleRef(const QString& name) const {
    return FOwner ? FOwner->GetModuleRef(name) : nullptr;
}

void TVelModule::PutArg(const QString& arg) {
    FArgs.append(arg);
    ++FArgCount;
}

// Slot 0 of FArgs holds the module name and InitArg keeps it, so arguments are 1-based: after two
// PutArg calls GetArg(1) and GetArg(2) return them, while GetArg(0) or GetArg(3) give an empty
// string.
QString TVelModule::GetArg(int index) const { return index >= 1 && index <= FArgCount ? FArgs[index] : QString(); }

void TVelModule::InitArg() {
    FArgs.resize(1);
    FArgCount = 0;
}

bool TVelModule::GetArgToBool(int idx) const { return idx >= 1 && idx <= FArgCount && IsTrue(FArgs[idx]); }

bool TVelModule::GetArgToByte(int idx, uint8_t& b) const {
    int32_t i;
    if (!GetArgToInt(idx, i)) return false;
    // Only the low 8 bits are kept: 300 gives 44 and -1 gives 255.
    b = static_cast<uint8_t>(i & 0xFF);
    return true;
}

bool TVelModule::GetArgToInt(int idx, int32_t& i) const {
    return idx >= 1 && idx <= FArgCount && VelReadInt32(FArgs[idx], i);
}

bool TVelModule::GetArgToInt64(int idx, qint64& i) const {
    return idx >= 1 && idx <= FArgCount && VelReadInt64(FArgs[idx], i);
}

bool TVelModule::GetArgToSingle(int idx, float& f) const {
    long double r;
    if (!GetArgToFloat(idx, r)) return false;
    f = static_cast<float>(r);
    return true;
}

bool TVelModule::GetArgToReal(int idx, double& f) const {
    long double r;
    if (!GetArgToFloat(idx, r)) return false;
    f = static_cast<double>(r);
    return true;
}

bool TVelModule::GetArgToFloat(int idx, long double& f) const {
    return idx >= 1 && idx <= FArgCount && VelReadReal(FArgs[idx], f);
}
