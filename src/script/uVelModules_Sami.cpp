// Subtitle documents for scripts: header templates, format names, document life, inspection, the check
// report, clean-ups, imports, exports, sync shifts, the caption walk and guarded access to the command bridge.
#include "script/uVelModules_Sami.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "app/Env.h"
#include "app/Settings.h"
#include "convert/ExportFormats.h"
#include "convert/SubtitleFormats.h"
#include "document/RegExpr.h"
#include "document/SAMITags.h"
#include "app/TimingSettings.h"
#include "document/TimingRules.h"
#include "document/ShotChanges.h"
#include "document/SpellCheck.h"
#include "script/VelHost.h"
#include "script/uVelModules_Impl.h"

namespace VelObjects {

TVelSAMI* GetSAMI(const QString& handle) {
    TVelObject* o = ObjectGet(handle);
    if (!o) return nullptr;
    auto* d = dynamic_cast<TVelSAMI*>(o);
    if (!d)
        throw EVelRuntimeError(QStringLiteral("'") + handle +
                               QStringLiteral("' 은(는) 자막 문서가 아닙니다 (잘못된 개체 형식)"));
    return d;
}

}  // namespace VelObjects

namespace {

using VelObjects::GetList;
using VelObjects::GetSAMI;

// The document of argument I, or nullptr when the call has no such argument or the handle is unknown.
TSAMIFile* DocArg(const TVelInternalModule& m, int i = 1) {
    if (m.ArgCount() < i) return nullptr;
    TVelSAMI* d = GetSAMI(m.GetArg(i));
    return d ? &d->Doc : nullptr;
}

TVelList* ListArg(const TVelInternalModule& m, int i) { return m.ArgCount() >= i ? GetList(m.GetArg(i)) : nullptr; }

// The environment's header template; a script run always has one, a missing one is the missing template file.
const TMyEnv& Env() {
    if (!MyEnv) throw EFileError(QStringLiteral("헤더 템플릿 파일을 열 수 없습니다"));
    return *MyEnv;
}

// Header lines of a class of the template, with the imported file's name as the title of the built-in header.
QStringList HeaderOf(const QString& className, const QString& fileName) {
    QStringList header;
    Env().LoadHeader(className, QFileInfo(fileName).fileName(), header);
    return header;
}

// The folder part exists and the file either does not exist or may be replaced; a name without a folder
// part is refused, so a script never writes into whatever the current folder happens to be.
bool PassesWriteTest(const QString& f) {
    const qsizetype slash = f.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == f.size() - 1) return false;
    const QFileInfo folder(slash == 0 ? QStringLiteral("/") : f.left(slash));
    if (!folder.isDir()) return false;
    const QFileInfo fi(f);
    if (!fi.exists() && !fi.isSymLink()) return true;
    return FileExists(f) && !fi.isDir() && !IsReadOnlyFile(f);
}

// A frame rate an STL or MicroDVD conversion can divide by.
bool UsableFrameRate(double rate) { return std::isfinite(rate) && rate > 0; }

// Language number N (from 1) as a mask: the last optional argument at index I, 1 when missing or not a number.
int32_t LangMaskArg(const TVelInternalModule& m, int i, const TSAMIFile& doc) {
    int32_t n = 1;
    if (!m.GetArgToInt(i, n)) n = 1;
    return doc.GetLangKind(n - 1);
}

TSMILoadOptions LoadOptionsArg(const TVelInternalModule& m, int i) {
    if (m.ArgCount() < i) return MyEnv ? MyEnv->GetSMILoadingOptions() : TSMILoadOptions(0);
    const QString o = m.GetArg(i).toUpper();
    TSMILoadOptions r = 0;
    if (o.contains(QLatin1String("BR"))) r |= loBR;
    if (o.contains(QLatin1String("NL"))) r |= loNL;
    return r;
}

// ---------------------------------------------------------------------------------------------------------------
// Header template and format detection

VEL_BUILTIN(VelFileCaptionType) {
    const QString f = m.GetArg(1);
    if (m.ArgCount() < 1 || !FileExists(f)) {
        r = QStringLiteral("None");
        return;
    }
    static const char* const names[] = {"Unknown", "SAMI", "SRT", "SUB", "SUBRIP", "STL", "RT", "SSA", "VTT"};
    const int code = DetectSubtitleFormat(f);
    r = QLatin1String(code >= 0 && code < int(std::size(names)) ? names[code] : names[0]);
}

// ShotChanges(film, [sensitivity]): a new list of the film's shot changes in ms, from the cache or scanned now
// (and then cached); the hand edits of the window apply. Empty when the film cannot be read.
VEL_BUILTIN(VelShotChanges) {
    r.clear();
    const QString film = m.GetArg(1);
    if (m.ArgCount() < 1 || !FileExists(film)) return;
    int32_t sensitivity = MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(cfg::SHOT_SENSITIVITY)
                                                  : kShotSensitivityDefault;
    if (m.ArgCount() >= 2 && (!m.GetArgToInt(2, sensitivity) || sensitivity < kShotSensitivityMin ||
                              sensitivity > kShotSensitivityMax))
        return;
    TShotList shots;
    QString error;
    if (!ShotChangesOfFilm(film, sensitivity, shots, &error)) {
        if (MyEnv) MyEnv->WriteLog(QStringLiteral("ShotChanges: %1").arg(error));
        return;
    }
    auto list = std::make_unique<TVelList>();
    for (qint64 t : shots.CutsMs) list->Lines.append(QString::number(t));
    m.Script().CheckListCount(list->Lines.size());
    r = VelObjects::ObjectCreate(QStringLiteral("$list"), std::move(list));
}

VEL_BUILTIN(VelEnvClassList) {
    TVelList* l = ListArg(m, 1);
    if (!l) {
        r = BoolText(false);
        return;
    }
    QStringList classes;
    Env().LoadClassList(classes);
    m.Script().CheckListCount(classes.size());
    l->Lines = classes;
    r = BoolText(true);
}

VEL_BUILTIN(VelSelectEnvClass) {
    QStringList classes;
    Env().LoadClassList(classes);
    QString chosen;
    if (m.Script().Host()->SelectHeaderClass(classes, chosen))
        r = chosen.isEmpty() ? classes.value(0) : chosen;
    else
        r.clear();
}

VEL_BUILTIN(VelEnvClassHeaderLoad) {
    TVelList* l = ListArg(m, 2);
    if (m.ArgCount() < 2 || !l) {
        r = BoolText(false);
        return;
    }
    QStringList header;
    Env().LoadHeader(m.GetArg(1), QString(), header);
    m.Script().CheckListCount(header.size());
    l->Lines = header;
    r = BoolText(true);
}

VEL_BUILTIN(VelGetClassFromHeader) {
    TVelList* l = ListArg(m, 1);
    if (!l) {
        r.clear();
        return;
    }
    SAMIPatterns::CompileAll();
    TRegExpr rule(SAMIPatterns::ClassRulePattern);
    for (const QString& line : l->Lines)
        if (rule.Exec(line)) {
            r = rule.Match(1);
            return;
        }
    r = QStringLiteral("ENCC");
}

// ---------------------------------------------------------------------------------------------------------------
// Document life

VEL_BUILTIN(VelSAMIValid) { r = BoolText(m.ArgCount() >= 1 && VelObjects::ObjectExists(m.GetArg(1))); }

VEL_BUILTIN(VelSAMICreate) {
    Q_UNUSED(m);
    SAMIPatterns::CompileAll();
    r = VelObjects::ObjectCreate(QStringLiteral("$sami"), std::make_unique<TVelSAMI>());
}

VEL_BUILTIN(VelSAMILoad) {
    TSAMIFile* d = m.ArgCount() >= 2 ? DocArg(m) : nullptr;
    const QString f = m.GetArg(2);
    if (!d || DetectSubtitleFormat(f) != ifSAMI) {
        r = BoolText(false);
        return;
    }
    d->SetSAMI(f, LoadOptionsArg(m, 3));
    r = BoolText(true);
}

VEL_BUILTIN(VelSAMILoadList) {
    TSAMIFile* d = DocArg(m);
    TVelList* l = ListArg(m, 2);
    if (!d || !l) {
        r = BoolText(false);
        return;
    }
    d->SetSAMI(TStrList(l->Lines), LoadOptionsArg(m, 3));
    r = BoolText(true);
}

VEL_BUILTIN(VelSAMISave) {
    TSAMIFile* d = DocArg(m);
    const QString f = m.GetArg(2);
    // A document that was never loaded has nothing to write, and must not replace a file with nothing.
    if (!d || !d->Filled() || !PassesWriteTest(f)) {
        r = BoolText(false);
        return;
    }
    const QString enc = m.GetArg(3).toUpper();
    TTextEncoding e = TTextEncoding::encDefault;
    // An empty name is the missing one, as for FileSave.
    if (enc.isEmpty() || enc == QLatin1String("UTF-8"))
        e = TTextEncoding::encUtf8;
    else if (enc == QLatin1String("UNICODE"))
        e = TTextEncoding::encUnicode;
    d->Write(f, e);
    r = BoolText(true);
}

VEL_BUILTIN(VelSAMISaveList) {
    TSAMIFile* d = DocArg(m);
    TVelList* l = ListArg(m, 2);
    if (!d || !l) {
        r = BoolText(false);
        return;
    }
    TStrList lines;
    d->Write(lines);
    m.Script().CheckListCount(lines.Count());
    l->Lines = lines.ToStringList();
    r = BoolText(true);
}

VEL_BUILTIN(VelSAMIClose) { r = BoolText(m.ArgCount() >= 1 && VelObjects::ObjectFree(m.GetArg(1))); }

// ---------------------------------------------------------------------------------------------------------------
// Inspection and check

VEL_BUILTIN(VelSAMIInfo) {
    TSAMIFile* d = m.ArgCount() >= 2 ? DocArg(m) : nullptr;
    const QString key = m.GetArg(2).toUpper();
    r.clear();
    if (!d || key.isEmpty()) return;
    const TMarginRect margin = d->GetMargin();
    if (key == QLatin1String("VALID"))
        r = BoolText(d->Filled());
    else if (key == QLatin1String("LANGCOUNT"))
        r = QString::number(d->LangKind.Count());
    else if (key == QLatin1String("LINECOUNT"))
        r = QString::number(d->LineCount());
    else if (key == QLatin1String("FONTNAME"))
        r = d->Font().Name;
    else if (key == QLatin1String("FONTSIZE"))
        r = QString::number(d->Font().Size);
    else if (key == QLatin1String("FONTCOLOR"))
        r = d->FontColor();
    else if (key == QLatin1String("FONTWEIGHT"))
        r = d->Font().Bold ? QStringLiteral("Bold") : QStringLiteral("Normal");
    else if (key == QLatin1String("MARGINLEFT"))
        r = QString::number(margin.Left);
    else if (key == QLatin1String("MARGINTOP"))
        r = QString::number(margin.Top);
    else if (key == QLatin1String("MARGINRIGHT"))
        r = QString::number(margin.Right);
    else if (key == QLatin1String("MARGINBOTTOM"))
        r = QString::number(margin.Bottom);
    else if (key == QLatin1String("TEXTALIGN")) {
        static const char* const aligns[] = {"Left", "Right", "Center"};
        r = QLatin1String(d->Alignment() < 3 ? aligns[d->Alignment()] : "Unknown");
    }
}

VEL_BUILTIN(VelSAMILangs) {
    TSAMIFile* d = DocArg(m);
    r = d ? d->LangKind.CommaText() : QString();
}

VEL_BUILTIN(VelSAMICheckList) {
    TSAMIFile* d = m.ArgCount() >= 2 ? DocArg(m) : nullptr;
    TVelList* l = d ? ListArg(m, 2) : nullptr;
    if (!d || !l) {
        r = BoolText(false);
        return;
    }
    // Only the leading limits are given; which ones depends on the exact count.
    int32_t limits[3] = {800, 8000, 50};
    const int given = m.ArgCount() <= 5 ? m.ArgCount() - 2 : 0;
    for (int i = 0; i < given; ++i) {
        int32_t v;
        if (m.GetArgToInt(3 + i, v)) limits[i] = v;
    }
    TStrList report;
    d->CheckSMI(report, limits[0], limits[1], limits[2]);
    m.Script().CheckListCount(report.Count());
    l->Lines.clear();
    l->Lines.append(report.ToStringList());
    r = BoolText(true);
}

// The timing rules: the document, optionally a list of cut times in ms (ShotChanges gives one) and the frame rate
// (missing, empty or 0: 23.976). The limits are the settings the check command uses. A new list with one finding a
// line; the empty text when the document is unknown or the cuts or the rate cannot be read.
VEL_BUILTIN(VelSAMITimingCheck) {
    r.clear();
    TSAMIFile* d = DocArg(m);
    if (!d) return;
    TShotList shots;
    if (m.ArgCount() >= 2 && !m.GetArg(2).isEmpty()) {
        TVelList* cuts = GetList(m.GetArg(2));
        if (!cuts) return;
        for (const QString& line : cuts->Lines) {
            if (line.trimmed().isEmpty()) continue;
            bool ok = false;
            const qint64 ms = line.trimmed().toLongLong(&ok);
            if (!ok || ms < 0) return;
            shots.CutsMs.push_back(ms);
        }
        std::sort(shots.CutsMs.begin(), shots.CutsMs.end());
    }
    double fps = 0;
    if (m.ArgCount() >= 3 && !m.GetArg(3).isEmpty() && (!m.GetArgToReal(3, fps) || fps < 0 || !std::isfinite(fps)))
        return;
    const TTimingLimits limits = TimingLimitsFromSettings();
    auto out = std::make_unique<TVelList>();
    for (const TTimingFinding& f : CheckTimingRules(*d, shots, fps, limits)) out->Lines << TimingFindingFields(f, fps);
    m.Script().CheckListCount(out->Lines.size());
    r = VelObjects::ObjectCreate(QStringLiteral("$list"), std::move(out));
}

// The misspelt words of the document's paragraphs, each "line<TAB>word<TAB>language", into the list; their number,
// -1 when the document or the list is unknown. Opens the dictionaries it needs and waits for them.
VEL_BUILTIN(VelSAMISpellCheck) {
    TSAMIFile* d = m.ArgCount() >= 2 ? DocArg(m) : nullptr;
    TVelList* l = d ? ListArg(m, 2) : nullptr;
    if (!d || !l) {
        r = QStringLiteral("-1");
        return;
    }
    const std::vector<TSpellFinding> found = SpellCheckDocument(*d);
    m.Script().CheckListCount(static_cast<int>(found.size()));
    l->Lines.clear();
    for (const TSpellFinding& f : found)
        l->Lines.append(QString::number(f.Line) + QLatin1Char('\t') + f.Word + QLatin1Char('\t') + f.Lang);
    r = QString::number(found.size());
}

// ---------------------------------------------------------------------------------------------------------------
// Editing

VEL_BUILTIN(VelSAMIModifyClass) {
    TSAMIFile* d = m.ArgCount() >= 2 ? DocArg(m) : nullptr;
    r = BoolText(d && d->ClassAddAll(m.GetArg(2)));
}

VEL_BUILTIN(VelSAMIDeleteClear) {
    TSAMIFile* d = DocArg(m);
    if (!d) {
        r = QStringLiteral("-1");
        return;
    }
    int32_t interval = 0;
    if (!m.GetArgToInt(2, interval) || interval < 0) interval = 0;
    r = QString::number(d->DelClear(interval));
}

VEL_BUILTIN(VelSAMIDeleteNL) {
    TSAMIFile* d = DocArg(m);
    r = d ? QString::number(d->DeleteNL()) : QStringLiteral("-1");
}

VEL_BUILTIN(VelSAMIDeleteDupClear) {
    TSAMIFile* d = DocArg(m);
    r = d ? QString::number(d->DeleteDupClear()) : QStringLiteral("-1");
}

// ---------------------------------------------------------------------------------------------------------------
// Imports

// The document of an import and its file's bytes, read once for the format check and the import: the document
// only when the call has MinArgs arguments and the file is of the format. A file of the format that could not be
// read to its end stops the script, as a load's file error does.
struct TImportCall {
    TSAMIFile* Doc = nullptr;
    TSubtitleFile File;
    TImportOptions Options;
};

TImportCall ImportTarget(const TVelInternalModule& m, int minArgs, int code) {
    TImportCall c;
    if (m.ArgCount() < minArgs) return c;
    TSAMIFile* d = DocArg(m);
    if (!d) return c;
    const QString f = m.GetArg(2);
    c.File = ReadSubtitleFile(f);
    if (c.File.Format != code) return c;
    if (!c.File.Error.isEmpty()) throw EFileError(c.File.Error);
    c.Doc = d;
    c.Options.Title = QFileInfo(f).fileName();
    c.Options.Header = HeaderOf(m.GetArg(3), f);
    return c;
}

QString Imported(TImportCall& c, int code) {
    return BoolText(c.Doc && ImportBytes(*c.Doc, code, c.File.Bytes, c.Options).Imported);
}

VEL_BUILTIN(VelSAMIImportSrt) {
    TImportCall c = ImportTarget(m, 3, ifSrt);
    c.Options.SpecialChange = m.ArgCount() >= 4 && IsTrue(m.GetArg(4));
    r = Imported(c, ifSrt);
}

VEL_BUILTIN(VelSAMIImportSub) {
    TImportCall c = ImportTarget(m, 4, ifSub);
    // No rate (or 0): the rate the file declares, else 23.976.
    double rate = 0;
    if (!m.GetArgToReal(4, rate)) rate = 0;
    // A negative or overflowing rate has no frame length: refused rather than divided by.
    if (rate != 0 && !UsableFrameRate(rate)) c.Doc = nullptr;
    c.Options.FrameRate = rate;
    r = Imported(c, ifSub);
}

VEL_BUILTIN(VelSAMIImportSubrip) {
    TImportCall c = ImportTarget(m, 3, ifSubRip);
    r = Imported(c, ifSubRip);
}

VEL_BUILTIN(VelSAMIImportStl) {
    TImportCall c = ImportTarget(m, 4, ifSTL);
    double rate = 0;
    if (!m.GetArgToReal(4, rate) || !UsableFrameRate(rate)) c.Doc = nullptr;
    c.Options.FrameRate = rate;
    r = Imported(c, ifSTL);
}

VEL_BUILTIN(VelSAMIImportRT) {
    TImportCall c = ImportTarget(m, 3, ifRT);
    r = Imported(c, ifRT);
}

VEL_BUILTIN(VelSAMIImportSSA) {
    TImportCall c = ImportTarget(m, 3, ifASS);
    r = Imported(c, ifASS);
}

VEL_BUILTIN(VelSAMIImportVtt) {
    TImportCall c = ImportTarget(m, 3, ifVTT);
    c.Options.SpecialChange = m.ArgCount() >= 4 && IsTrue(m.GetArg(4));
    r = Imported(c, ifVTT);
}

// ---------------------------------------------------------------------------------------------------------------
// Exports

// The filled document of an export whose file passes the write test, when the call has MinArgs arguments.
const TSAMIFile* ExportSource(const TVelInternalModule& m, int minArgs) {
    if (m.ArgCount() < minArgs) return nullptr;
    const TSAMIFile* d = DocArg(m);
    return d && d->Filled() && PassesWriteTest(m.GetArg(2)) ? d : nullptr;
}

VEL_BUILTIN(VelSAMIExportASFScript) {
    const TSAMIFile* d = ExportSource(m, 2);
    r = BoolText(d && Write2ASFScript(*d, m.GetArg(2), LangMaskArg(m, 3, *d)));
}

VEL_BUILTIN(VelSAMIExportSrt) {
    const TSAMIFile* d = ExportSource(m, 2);
    r = BoolText(d && Write2SRT(*d, m.GetArg(2), LangMaskArg(m, 3, *d)));
}

VEL_BUILTIN(VelSAMIExportVtt) {
    const TSAMIFile* d = ExportSource(m, 2);
    r = BoolText(d && Write2VTT(*d, m.GetArg(2), LangMaskArg(m, 3, *d)));
}

VEL_BUILTIN(VelSAMIExportStl) {
    const TSAMIFile* d = ExportSource(m, 3);
    double rate = 0;
    if (!d || !m.GetArgToReal(3, rate) || !UsableFrameRate(rate)) {
        r = BoolText(false);
        return;
    }
    r = BoolText(Write2STL(*d, m.GetArg(2), rate, LangMaskArg(m, 4, *d)));
}

VEL_BUILTIN(VelSAMIExportText) {
    const TSAMIFile* d = ExportSource(m, 2);
    if (d) d->WriteStripText(m.GetArg(2));
    r = BoolText(d != nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Sync shifts

TSAMIFile* FilledDoc(const TVelInternalModule& m, int minArgs) {
    if (m.ArgCount() < minArgs) return nullptr;
    TSAMIFile* d = DocArg(m);
    return d && d->Filled() ? d : nullptr;
}

VEL_BUILTIN(VelSAMISyncAdjust) {
    TSAMIFile* d = FilledDoc(m, 2);
    int32_t adjust = 0, start = 0, end = 0;
    // A third argument alone is not used: the range needs both ends.
    const bool ok =
        d && m.GetArgToInt(2, adjust) && (m.ArgCount() < 4 || (m.GetArgToInt(3, start) && m.GetArgToInt(4, end)));
    r = BoolText(ok && d->SyncAdjust(start, end, adjust));
}

VEL_BUILTIN(VelSAMISyncRateAdjust) {
    TSAMIFile* d = FilledDoc(m, 5);
    int32_t v[4];
    bool ok = d != nullptr;
    for (int i = 0; ok && i < 4; ++i) ok = m.GetArgToInt(2 + i, v[i]);
    r = BoolText(ok && d->SyncAdjust(v[0], v[1], v[2], v[3], true));
}

VEL_BUILTIN(VelSAMISyncFrameRateAdjust) {
    TSAMIFile* d = FilledDoc(m, 3);
    double src = 0, dest = 0;
    int32_t start = 0, end = 0;
    bool ok = d && m.GetArgToReal(2, src) && m.GetArgToReal(3, dest);
    if (ok && dest == 0) dest = 1.0;
    ok = ok && (m.ArgCount() < 5 || (m.GetArgToInt(4, start) && m.GetArgToInt(5, end)));
    r = BoolText(ok && d->SyncAdjust(start, end, src, dest));
}

// ---------------------------------------------------------------------------------------------------------------
// The caption walk

VEL_BUILTIN(VelSAMIStartCaption) {
    TSAMIFile* d = DocArg(m);
    if (d) d->BODY.SetBeginSyncNode();
    r = BoolText(d != nullptr);
}

// Without the characters up to the blank at both ends (a no-break space is text and stays).
QString TrimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

VEL_BUILTIN(VelSAMINextCaption) {
    r.clear();
    TSAMIFile* d = FilledDoc(m, 2);
    int32_t n = 0;
    if (!d || !m.GetArgToInt(2, n)) return;
    const int32_t mask = d->GetLangKind(qMax(n, 1) - 1);
    const TSAMINode* sync = d->BODY.NextSyncNode();
    if (!sync) return;
    r = QString::number(sync->iSync) + QChar(u'\0');
    TSAMINode* p = nullptr;
    if (!sync->HaveSubNode(mask, true) || !sync->GetSubNode(mask, p, false) || !p) {
        r += QLatin1String("nbsp");
        return;
    }
    static const QString crlf = QStringLiteral("\r\n");
    QString text = TrimControls(p->sText);
    text.replace(QStringLiteral("<br>\r\n"), crlf, Qt::CaseInsensitive);
    text.replace(QStringLiteral("<br>"), crlf, Qt::CaseInsensitive);
    r += text;
}

// ---------------------------------------------------------------------------------------------------------------
// The command bridge, where the host has it

const QString kBridge = QStringLiteral("$Calvetta");

VEL_BUILTIN(VelCalvettaCanHandle) { r = BoolText(m.ExistsModule(kBridge)); }

VEL_BUILTIN(VelCalvettaHandler) {
    r.clear();
    if (!m.ExistsModule(kBridge)) return;
    TVelModule* bridge = m.GetModuleRef(kBridge);
    if (!bridge) return;
    bridge->InitArg();
    for (int i = 1; i <= m.ArgCount(); ++i) bridge->PutArg(m.GetArg(i));
    r = bridge->Execute();
}

VEL_BUILTIN(VelSamiDisabled) {
    Q_UNUSED(m);
    r.clear();
}

struct TSamiBuiltin {
    const char* Name;
    void (*Func)(TVelInternalModule&, QString&);
    unsigned Group;  // 0: always on
};

// The registration order is fixed, after the general built-ins.
const TSamiBuiltin kSami[] = {
    {"FileCaptionType", VelFileCaptionType, mgFiles},
    {"ShotChanges", VelShotChanges, mgFiles},
    {"EnvClassList", VelEnvClassList, 0},
    {"SelectEnvClass", VelSelectEnvClass, mgDialogs},
    {"EnvClassHeaderLoad", VelEnvClassHeaderLoad, 0},
    {"GetClassFromHeader", VelGetClassFromHeader, 0},
    {"SAMIValid", VelSAMIValid, 0},
    {"SAMICreate", VelSAMICreate, 0},
    {"SAMILoad", VelSAMILoad, mgFiles},
    {"SAMILoadList", VelSAMILoadList, 0},
    {"SAMISave", VelSAMISave, mgFiles},
    {"SAMISaveList", VelSAMISaveList, 0},
    {"SAMIClose", VelSAMIClose, 0},
    {"SAMIInfo", VelSAMIInfo, 0},
    {"SAMILangs", VelSAMILangs, 0},
    {"SAMICheckList", VelSAMICheckList, 0},
    {"SAMITimingCheck", VelSAMITimingCheck, 0},
    {"SAMISpellCheck", VelSAMISpellCheck, 0},
    {"SAMIModifyClass", VelSAMIModifyClass, 0},
    {"SAMIDeleteClear", VelSAMIDeleteClear, 0},
    {"SAMIDeleteNL", VelSAMIDeleteNL, 0},
    {"SAMIDeleteDupClear", VelSAMIDeleteDupClear, 0},
    {"SAMIImportSrt", VelSAMIImportSrt, mgFiles},
    {"SAMIImportSub", VelSAMIImportSub, mgFiles},
    {"SAMIImportSubrip", VelSAMIImportSubrip, mgFiles},
    {"SAMIImportStl", VelSAMIImportStl, mgFiles},
    {"SAMIImportRT", VelSAMIImportRT, mgFiles},
    {"SAMIImportSSA", VelSAMIImportSSA, mgFiles},
    {"SAMIImportVtt", VelSAMIImportVtt, mgFiles},
    {"SAMIExportASFScript", VelSAMIExportASFScript, mgFiles},
    {"SAMIExportSrt", VelSAMIExportSrt, mgFiles},
    {"SAMIExportStl", VelSAMIExportStl, mgFiles},
    {"SAMIExportVtt", VelSAMIExportVtt, mgFiles},
    {"SAMIExportText", VelSAMIExportText, mgFiles},
    {"SAMISyncAdjust", VelSAMISyncAdjust, 0},
    {"SAMISyncRateAdjust", VelSAMISyncRateAdjust, 0},
    {"SAMISyncFrameRateAdjust", VelSAMISyncFrameRateAdjust, 0},
    {"SAMIStartCaption", VelSAMIStartCaption, 0},
    {"SAMINextCaption", VelSAMINextCaption, 0},
    {"CalvettaCanHandle", VelCalvettaCanHandle, 0},
    {"CalvettaHandler", VelCalvettaHandler, 0},
};

}  // namespace

void RegisterSAMIModules(TVelScript& script) {
    if (script.ExistsModule(QStringLiteral("SAMICreate"))) return;
    const unsigned groups = script.Options().Groups;
    for (const TSamiBuiltin& b : kSami) {
        const bool on = b.Group == 0 || (groups & b.Group);
        script.AddFunction(QLatin1String(b.Name), on ? b.Func : VelSamiDisabled);
    }
}
