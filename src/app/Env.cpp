// The environment: settings folder choice, completion, write-back, caption and short cuts.
#include "app/Env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/KeyText.h"
#include "app/fMsg.h"
#include "document/Errors.h"

TMyEnv* MyEnv = nullptr;

namespace {

const QString kIniName = QStringLiteral("Calvetta.ini");
const QString kHeaderName = QStringLiteral("Calvetta.hdr");
const QString kStyleName = QStringLiteral("style.ini");
const QString kPerUserMarker = QStringLiteral("use-appdata-per-user");
const QString kFirstRunMarker = QStringLiteral("first-run");

// Replaces Target with a copy of Source through a temporary file and a rename, so a failed copy
// never leaves the user without the file.
bool ReplaceCopy(const QString& source, const QString& target) {
    const QString temp = target + QStringLiteral(".new");
    QFile::remove(temp);
    if (!QFile::copy(source, temp)) return false;
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

}  // namespace

QString TMyEnv::ShippedDataFolder(const QString& programFolder) {
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    if (QFileInfo::exists(folder + kIniName)) return folder;
    // An installed tree keeps the executable in a private library folder (<prefix>/lib/<triplet>/calvetta,
    // <prefix>/lib/calvetta, or bin) and the shipped files in <prefix>/share/calvetta; they are found from the
    // executable, so the tree works wherever it is unpacked.
    for (const char* up : {"../../../share/calvetta", "../../share/calvetta", "../share/calvetta"}) {
        const QString shared = QDir::cleanPath(folder + QLatin1String(up)) + QLatin1Char('/');
        if (QFileInfo::exists(shared + kIniName)) return shared;
    }
    return folder;
}

QString TMyEnv::PerUserFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) home = QDir::homePath();
        base = home + QStringLiteral("/.config");
    }
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("Calvetta/");
}

TMyEnv::TMyEnv(const QString& dirPath) : VersionDesc(QStringLiteral("v2.50 Build 20100207")), MyProgPath(ShippedDataFolder(dirPath)) {
    const bool perUser = QFileInfo::exists(MyProgPath + kPerUserMarker);
    const bool firstRun = QFileInfo::exists(MyProgPath + kFirstRunMarker);
    if (perUser) {
        MyAppPath = PerUserFolder();
        QString exeFolder = dirPath;
        if (!exeFolder.endsWith(QLatin1Char('/'))) exeFolder += QLatin1Char('/');
        SeedPerUserFolder(firstRun, QDir::cleanPath(exeFolder) != QDir::cleanPath(MyProgPath));
    } else {
        MyAppPath = MyProgPath;
    }
    // Failure to delete the marker (a read-only program folder) only repeats the first-run copy.
    if (firstRun) QFile::remove(MyProgPath + kFirstRunMarker);
    IniFileName = MyAppPath + kIniName;
    HeaderFileName = MyAppPath + kHeaderName;
    FValidEnv = QFileInfo::exists(IniFileName) && QFileInfo::exists(HeaderFileName) &&
                QFileInfo::exists(MyAppPath + kStyleName);
}

void TMyEnv::SeedPerUserFolder(bool firstRun, bool installed) {
    // Copy failures are ignored: the validity test afterwards decides whether the program runs.
    QDir().mkpath(MyAppPath);
    for (const QString& name : {kIniName, kHeaderName})
        if (!QFileInfo::exists(MyAppPath + name)) QFile::copy(MyProgPath + name, MyAppPath + name);
    // An installed program's shipped scripts are the user's to change and run by name: they get a copy once.
    const QString userScripts = MyAppPath + QStringLiteral("Scripts/");
    const QDir shippedScripts(MyProgPath + QStringLiteral("Scripts"));
    if (installed && shippedScripts.exists() && !QFileInfo::exists(userScripts) &&
        QDir().mkpath(userScripts)) {
        for (const QString& name : shippedScripts.entryList(QDir::Files))
            QFile::copy(shippedScripts.filePath(name), userScripts + name);
    }
    const QString style = MyAppPath + kStyleName;
    if (!QFileInfo::exists(style)) {
        QFile::copy(MyProgPath + kStyleName, style);
    } else if (firstRun && QFileInfo::exists(MyProgPath + kStyleName)) {
        // A colouring file older than version 1 lacks what the editor expects: replace it.
        // One that cannot even be read is replaced as well.
        int version = 0;
        try {
            version = TIniStore(style).ReadInteger(QStringLiteral("DEFAULT"), QStringLiteral("v"), 0);
        } catch (const ECalvettaError&) {
            version = 0;
        }
        if (version < 1) ReplaceCopy(MyProgPath + kStyleName, style);
    }
}

TMyEnv::~TMyEnv() {
    if (ColorTable) SetProcessColorTable(nullptr);
    if (!IniFile) return;
    try {
        if (RunMode != TVELRunMode::rmExecScript) IniFile->WriteBool(cfg::REMAP_HOTKEY, FRemapKey);
        SaveSettings();
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

void TMyEnv::LoadComplete() {
    ColorTable = std::make_unique<TColorTable>();
    SetProcessColorTable(ColorTable.get());
    IniFile = std::make_unique<TIniStore>(IniFileName);
    if (!IniFile->Format.Lossless) {
        try {
            WriteLog(QStringLiteral("Settings file has bytes its encoding cannot read; it is kept as it is: ") +
                     IniFileName);
        } catch (const ECalvettaError&) {
            // The log must never stop the start.
        }
    }
    if (RunMode == TVELRunMode::rmExecScript) return;

    FRemapKey = IniFile->ReadBool(cfg::REMAP_HOTKEY);
    LoadShortCut();
    const int level = IniFile->ReadInteger(cfg::LOG_LEVEL);
    FLogLevel = level > 0 ? static_cast<uint32_t>(level) : 0;
    AutoSave = IniFile->ReadBool(cfg::AUTO_SAVE);
    AutoSaveSeconds = IniFile->ReadInteger(cfg::AUTO_SAVE_SECONDS);
    CleanLogFolder();

    const TIniStore style(MyAppPath + kStyleName);
    NULLStyle.Clear();
    BuildLexerStyle(style, QStringLiteral("SAMI"), 4, 8, SAMIStyle);
    BuildLexerStyle(style, QStringLiteral("VEL"), 999, 5, VELStyle);
}

void TMyEnv::SaveSettings() {
    if (!IniFile) return;
    // A file with unreadable bytes stays as it is unless a setting really changed; then the user hears
    // what the write costs before it happens.
    if (IniFile->Changed() && !IniFile->Format.Lossless) ShowMessageBox(DamagedSettingsMessage(), mbOK, mkWarning);
    IniFile->UpdateFile();
}

QString TMyEnv::DamagedSettingsMessage() const {
    return QStringLiteral(
               "설정 파일 \"%1\"을(를) 온전히 읽지 못했습니다(읽을 수 없는 바이트가 있습니다).\r\n"
               "바뀐 설정을 저장하며, 읽지 못한 부분은 대체 문자로 바뀝니다.")
        .arg(IniFileName);
}

QString TMyEnv::GetFormCaption() const {
    return QString::fromUtf16(kAppTitle) + QLatin1Char(' ') + VersionDesc +
           (FRemapKey ? QStringLiteral(" - 재설정 단축키") : QStringLiteral(" - 기본 단축키"));
}

uint8_t TMyEnv::GetSMILoadingOptions() const {
    uint8_t options = 0;
    if (IniFile && IniFile->ReadBool(cfg::CHECKBR)) options |= smiLoadBR;
    if (IniFile && IniFile->ReadBool(cfg::INSERTNL)) options |= smiLoadNL;
    return options;
}

void TMyEnv::LoadShortCut() {
    for (size_t i = 0; i < ShortCuts.size(); ++i) {
        const TSetting& s = *cfg::ShortCutKeys[i];
        const QString text = FRemapKey && IniFile ? IniFile->Read(s) : QString::fromUtf8(s.Default);
        ShortCuts[i] = KeyTextToShortCut(text);
    }
}

void TMyEnv::SetRemapKey(bool value) {
    if (value == FRemapKey && !value) return;
    FRemapKey = value;
    LoadShortCut();
}

void TMyEnv::LoadCustomColor(QStringList& colors) const {
    colors.clear();
    const TColorTable& table = ColorTable ? *ColorTable : ProcessColorTable();
    for (const TSetting* s : cfg::CustomColors) {
        const QString text = IniFile ? IniFile->Read(*s) : QString::fromUtf8(s->Default);
        colors.append(QStringLiteral("Color%1=%2").arg(QLatin1String(s->Key), table.ToPascal(text)));
    }
}

void TMyEnv::LoadCustomColorCombo(QList<QPair<QString, int32_t>>& colors) const {
    const TColorTable& table = ColorTable ? *ColorTable : ProcessColorTable();
    for (const TSetting* s : cfg::CustomColors) {
        const QString text = IniFile ? IniFile->Read(*s) : QString::fromUtf8(s->Default);
        colors.append({text, table.ToColor(text)});
    }
}
