// The environment: program and settings folders, the settings store, colour names, short cuts,
// colouring descriptions, header templates and the log. One per process (MyEnv).
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>
#include <memory>

#include "app/IniStore.h"
#include "app/RunMode.h"
#include "app/SciLexerStyle.h"
#include "document/ColorTable.h"
#include "document/TextFile.h"

class TSciEdit;

// The application title at the head of the main window caption.
inline constexpr char16_t kAppTitle[] = u"Calvetta";

// Bits of the document load option set the settings choose (loBR, loNL of the loader).
constexpr uint8_t smiLoadBR = 2;
constexpr uint8_t smiLoadNL = 4;

class TMyEnv {
public:
    // DirPath is the executable's folder; the program folder is the one that holds the shipped files
    // (ShippedDataFolder). Decides the settings folder,
    // seeds it when the marker files ask for it and sets FValidEnv. Opens nothing yet.
    explicit TMyEnv(const QString& dirPath);
    // Unless the run mode is rmExecScript, stores REMAP_HOTKEY; writes the settings file back when
    // it was opened. A failing write is reported through the message boxes.
    ~TMyEnv();
    TMyEnv(const TMyEnv&) = delete;
    TMyEnv& operator=(const TMyEnv&) = delete;

    // Creates the colour-name table and opens the settings file; outside rmExecScript also reads the
    // short cuts, log level and auto-save settings, cleans the log folder and builds the colouring
    // descriptions. Raises EFileError/EConvertError on unreadable files or values.
    void LoadComplete();

    // "Calvetta v2.50 Build 20100207 - 기본 단축키" (or " - 재설정 단축키" while remapped).
    QString GetFormCaption() const;
    // Writes the settings file when a setting changed; a file that was not read cleanly is only written
    // after the user was told (DamagedSettingsMessage). Every write-back goes through here. Raises EFileError.
    void SaveSettings();
    QString DamagedSettingsMessage() const;
    // smiLoadBR when CHECKBR is set, smiLoadNL when INSERTNL is set.
    uint8_t GetSMILoadingOptions() const;
    // Fills ShortCuts: the defaults while remapping is off, else [HOTKEY] with those defaults.
    void LoadShortCut();
    void SetRemapKey(bool value);
    // Section names of the header template file in file order; "ENCC" alone when it has none.
    // Raises EFileError when the template file cannot be read.
    void LoadClassList(QStringList& classList) const;
    // The lines of the first section whose name starts with ClassName (any case); the built-in
    // header with Title when there is none or it is empty. HeaderList is the template file already
    // read into lines; without it the file is read here (EFileError when it cannot be).
    void LoadHeader(const QString& className, const QString& title, QStringList& header,
                    const QStringList* headerList = nullptr) const;
    // "ColorA=BBGGRR" ... "ColorP=BBGGRR": the custom colour list of colour dialogs.
    void LoadCustomColor(QStringList& colors) const;
    // The sixteen custom colours as read, each with its colour value 0x00BBGGRR.
    void LoadCustomColorCombo(QList<QPair<QString, int32_t>>& colors) const;
    // Appends one line to today's log file. Raises EFileError ("Cannot create " + folder, or I/O).
    void WriteLog(const QString& msg) const;
    // Applies one of the colouring descriptions to a text editor (built with the editor control).
    void LoadEditStyle(TSciEdit* editor, const QString& aname, bool clearModified);

    QString LogFolder() const { return MyAppPath + QStringLiteral("LOG/"); }
    // The per-user settings folder: $XDG_CONFIG_HOME/Calvetta/, else ~/.config/Calvetta/.
    static QString PerUserFolder();
    // The folder of the shipped files for an executable in ProgramFolder: that folder itself when it holds
    // the settings file (a build), else <prefix>/share/calvetta of an installed tree (executable in
    // lib/<triplet>/calvetta, lib/calvetta or bin) when that one does, else ProgramFolder. Ends in "/".
    static QString ShippedDataFolder(const QString& programFolder);

    uint32_t FLogLevel = 0;  // 0 means no log
    bool FRemapKey = false;
    bool FValidEnv = false;
    TSciLexerStyle NULLStyle, SAMIStyle, VELStyle;
    TVELRunMode RunMode = TVELRunMode::rmNormal;
    QString VersionDesc;
    QString IniFileName, HeaderFileName, MyProgPath, MyAppPath;  // folders end in "/"
    std::unique_ptr<TColorTable> ColorTable;                     // set by LoadComplete
    std::unique_ptr<TIniStore> IniFile;                          // set by LoadComplete
    bool AutoSave = false;
    int AutoSaveSeconds = 20;
    TTextEncoding EncodingType = TTextEncoding::encUtf8;  // save encoding of documents
    std::array<uint16_t, 12> ShortCuts{};                 // ShortCut1 .. ShortCut12

private:
    void SeedPerUserFolder(bool firstRun, bool installed);
    void CleanLogFolder() const;
};

// The process-wide environment, created at start-up; nullptr before and after.
extern TMyEnv* MyEnv;

// "hh:nn:ss.cccc  message": time of day, the last four digits of the millisecond counter, message.
QString FormatLogLine(const QTime& time, uint32_t counter, const QString& msg);
// "LOG" + yyyymmdd + ".log".
QString LogFileName(const QDate& date);
// Milliseconds since an arbitrary start (monotonic), 32 bits.
uint32_t TickCount();
// The built-in header lines with the title ("제목을 적어 주세요." when empty).
QStringList DefaultHeader(const QString& title);
// One style item of the colouring file ("fore:clRed,back:$00FFFFFF,font:굴림,size:10,bold").
// Raises EConvertError for a colour, size or character set it cannot read.
TSciStyleItem ParseStyleItem(const QString& text, int number);
// A colouring description from one section of the colouring file.
void BuildLexerStyle(const TIniStore& ini, const QString& section, int lexer, int styleBits, TSciLexerStyle& style);
