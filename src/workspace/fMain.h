// The main window: the two views of the document, the video column, every command by name, the document's life.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "document/SAMIFile.h"
#include "document/TextFile.h"
#include "workspace/Commands.h"
#include "workspace/fMainLogic.h"
#include "workspace/fMainUI.h"

class TLowJobThread;
class TSciEdit;
class TFormMainMedia;
class TRecoveryCopy;
class TFormMainSync;
class TFormMainScript;
class TFormHeaderSetting;
class QColor;
enum class TFormatKind;
class TFormSyncTool;
class ISyncToolHost;
struct TConvertOptions;
enum TExportFormat : int;
class TFormMainWave;
struct TTimingFinding;
class TFormMainSpell;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // Caption from the document's file and the environment (title, version, short-cut set); the "*" of unsaved work
    // comes back.
    void UpdateCaption();
    // Size and place from W_LEFT, W_TOP, W_WIDTH, W_HEIGHT; maximised when W_STATE is 2.
    void RestorePlacement();

    // The commands, by name, for menus, scripts and macros.
    TCommandRegistry& Commands() { return *fCommands; }
    TFormMainUI& UI() { return ui; }
    TSciEdit* CaptionEdit() const { return ui.CaptionEdit; }
    // While on, every housekeeping tick moves the text view to the caption being played.
    bool FollowingPlayback() const { return (fTickCounter & 1) != 0; }
    void SetFollowingPlayback(bool on) { fTickCounter = on ? (fTickCounter | 1) : (fTickCounter & ~1); }
    // The playback part (media panel, player, overlay).
    TFormMainMedia* Media() const { return fMedia.get(); }
    // Sync stamping, navigation and the list's editing with its undo history.
    TFormMainSync& Sync() { return *fSync; }
    // The script bridge, the run-script command and the macro slots with their hot keys.
    TFormMainScript& Script() { return *fScript; }

    // The video column's width as the user sets it (splitter, the video's width items); written at close.
    void SetLeftColumnWidth(int columnWidth);

    // --- Modified state ---
    void SetDataModified(bool value, TModifiedOf of);
    // Adds or removes the "*" at the end of the caption.
    void SetDataModifiedUI(bool value);
    const TMyModified& Modified() const { return MyModified; }
    // Unapplied edits in the active view (the text view's or the list's flag).
    bool CurrentViewModified() const;

    // --- Status bar ---
    void StatusBarCaptionChange();
    void ShowEncodingStatus();
    void ResizeStatusPanels();
    void ShowCaretStatus();

    // --- The document ---
    TSAMIFile& Document() { return SAMI; }
    // Loads a SAMI file as the document and shows it in the active view; false when nothing was opened.
    // AskFirst false: the caller has asked the save question already.
    bool SmiOpen(const QString& FileName, bool AskFirst = true);
    // Saves the document (an empty name asks for one); false when nothing was written, and then the
    // work stays marked unsaved.
    bool SmiSave(const QString& FileName, TTextEncoding Encoding);
    // Brings the document up to date from the editor, else the text, else the sync list. No options
    // stands for the options of the settings.
    void SetSAMI(TSciEdit* Editor, const QString& DataString, TSMILoadOptions Options);
    void SetSAMIForce();
    // The one step from a view into the document, before a page switch, F8 and a save: on the list page the edit
    // panel's typed text goes into its row first; then the view's unapplied edits (cmChanged) or the whole view
    // (cmAll) are read into the document.
    enum class TCommitMode { cmChanged, cmAll };
    void CommitView(int page, TCommitMode mode, TSMILoadOptions options);
    // The active view's unapplied edits into the document before a command works on it; false (after saying why)
    // when the view cannot be read, and then the command stops.
    bool CommitActiveView();
    // Where the open and merge dialogs start: the subtitle's folder, else the film's, else the last one used.
    QString OpenStartFolder() const;
    void UIChangeFromSAMIHeader();
    void UpdateHeaderLabel();
    // This window's recovery copy of the work and, beside it, the name of the file it belongs to (empty without
    // an environment).
    QString RecoveryFileName() const;
    QString RecoveryNameFileName() const;
    // Runs after the document was rebuilt (the caption overlay takes its font from it).
    std::function<void()> OnDocumentChanged;

    // --- Files ---
    QString SmiFileName() const { return fSmiFileName; }
    QString MovieFileName() const { return fMovieFileName; }
    // The player tells the window which media file is open ("" when none); the status bar follows.
    void SetMovieFileName(const QString& fileName);
    // Dropped or given on the command line: media (when the player is there) or a subtitle file.
    void OpenGivenFile(const QString& fileName);
    // The first dropped file only; anything but media and subtitles is ignored.
    void AcceptFiles(const QStringList& fileNames);

    // Hooks for what a window asks the user; tests answer them. Return false when cancelled.
    std::function<bool(const QString& startFolder, QString& fileName)> OnAskOpenName;
    // typeIndex in: the save encoding's type (0 UTF-8, 1 ANSI, 2 UTF-16); out: the chosen type.
    std::function<bool(const QString& startFolder, QString& fileName, int& typeIndex)> OnAskSaveName;
    // Media files: the player installs what opens them; without one they are refused with a message.
    std::function<void(const QString& fileName)> OnOpenMedia;
    // The desktop's handler for a file or folder (a browser, a file manager); false when there is none.
    // Unset: the desktop opener (xdg-open), whose exit tells whether it found one.
    std::function<bool(const QUrl& url)> OnOpenUrl;
    // A page of the help shipped in "help/" beside the program.
    static QString HelpFileName(const QString& page);

    // --- Commands of the window itself ---
    void ActSmiOpenExecute();
    void ActSaveExecute();
    void ActSaveAsExecute();
    void ActSmiInitExecute();
    void ActSetSamiExecute();
    void ActAutoSaveExecute();
    void ActExitExecute();
    void ActEncodingDefaultExecute();
    void ActEncodingUTF8Execute();
    void ActEncodingUnicodeExecute();
    void ActCTRLF10Execute();
    void ActESCExecute();
    void ActCopyExecute();
    void ActCutExecute();
    void ActPasteExecute();
    void ActDeleteExecute();
    void ActAllSelExecute();
    void ActHelpExecute();
    void ActChangeLogExecute();
    void ActOpenAppDataExecute();
    void RegisterFileTypeExecute();
    // The text view's find and replace window, or on the list page the list's find window (tools/fMain_Find.cpp).
    void ActFindExecute();
    void ActReplaceExecute();
    // --- Check report and home page (tools/fMain_Check.cpp) ---
    // F11: the check report of the document as the active view now holds it, in the check window.
    void ActCheckExecute();
    // A finding's text line (1-based): selected in the text view, or on the list page the row of its paragraph.
    void GoToCheckFinding(int line);
    // A timing finding's one-step fix: its ending sync to the time the rule gives, as one undo step of the view.
    bool FixTimingFinding(const TTimingFinding& f);
    void ActGoHomeExecute();
    static QUrl HomePageUrl();
    // Script editor window and script registration (tools/fMain_ScriptEditor.cpp).
    void ActScriptEditorExecute();
    void RegisterScriptTypeExecute();
    // Opens the file or folder with the desktop's handler; says so, with the path, when that cannot be done.
    void OpenWithDesktop(const QString& path);
    // The user's choice of save encoding: checks its item, tells the environment, shows it in the status bar.
    // It is the encoding of new documents and of the setting; an opened file keeps its own (UseEncoding).
    void SetSaveEncoding(TTextEncoding encoding);
    TTextEncoding SaveEncoding() const { return fEncoding; }
    // The open document's file had bytes that could not be decoded: saving over it asks first.
    bool DocumentReadDamaged() const { return fReadDamaged; }

    // --- Merge, split, plain text, SRT times + text (fMain_MergeSplit.cpp) ---
    void ActRawTextExecute();
    void ActAppendMergeExecute();
    void ActSortMergeExecute();
    void ActDivByLangExecute();
    void ActDivBySyncExecute();
    void ActSrtAndTxtExecute();
    // The file dialogs of these commands, each with its own title; tests answer them. The open dialog gets the
    // folder to start in; the save dialog the preset name and typeIndex as OnAskSaveName.
    std::function<bool(const QString& title, const QString& startFolder, QString& fileName)> OnAskMergeFile;
    std::function<bool(const QString& title, QString& fileName, int& typeIndex)> OnAskSplitName;
    // The SRT and TXT dialog: the document's file name in, the two chosen files out; false when cancelled.
    std::function<bool(const QString& startName, QString& srtName, QString& txtName)> OnAskSrtAndTxt;
    // Before a save under a name the window made up itself (x.txt, x.merged.smi) for a file that exists: asks
    // whether to write over it. False: no save; Name emptied: the save dialog chooses another name.
    bool ConfirmDerivedName(QString& name);
    // The document was made plain text by ActRawText: it is shown and saved as its lines, without a SAMI head,
    // until another document replaces it.
    bool PlainTextDocument() const { return fPlainText; }
    // --- Formatting, header and class commands (fMain_Format.cpp) ---
    // The formatting buttons of both pages: the selection (text view), the text box's selection (one list row) or
    // every selected captionable row (several) between the kind's tags.
    void FormatSelection(TFormatKind kind);
    void ActHeaderingExecute();
    void ActSyntaxColorOnExecute();
    void ActHeaderSettingExecute();
    void ActCurrentHeaderSettingExecute();
    void ActClassAddAllExecute();
    // A caption style box changed: the property of the document's paragraph style, in the head of the active view.
    void CaptionStyleChanged(const QString& property, const QString& value);
    // The head of the active view: the editor's head lines or the document's. HeaderEnd: in the editor, the
    // position (bytes) where the text after the head starts. False when there is no head.
    bool CollectHeaderLines(TStrList& lines, int32_t& headerEnd);
    // The editor's text up to HeaderEnd becomes the document's head lines.
    void ReplaceEditorHeader(int32_t headerEnd);
    // Replaces the class question of F9 and Ctrl+P (tests); false cancels. Unset: the conversion option window.
    std::function<bool(QString& className)> OnAskHeaderClass;
    // The colour dialog with the environment's custom colours; false when cancelled. Unset: the platform dialog.
    std::function<bool(QColor& colour)> OnAskColor;
    // Shows the header settings window and gives its result. Unset: exec.
    std::function<int(TFormHeaderSetting& window)> OnRunHeaderSetting;
    // --- Settings window and sync tool window (tools/fMain_Tools.cpp) ---
    void ActSettingExecute();
    void ActSyncToolExecute();
    // After the settings window closed with OK: short cuts, caption, editor font, overlay, aspect mode.
    void ApplySettings();
    // The sync tool window, created by its command's first run (nullptr before).
    TFormSyncTool* SyncTool() const { return fSyncTool; }
    // A trial shift: the document's syncs in the range moved without refilling the views; false when the
    // document is not filled. Dropped by DiscardTrialShift, which page switches, saves and the tool's hide run.
    bool TrySyncShift(int64_t start, int64_t end, int32_t adjust);
    bool TrialShiftActive() const { return fTrialShift; }
    void DiscardTrialShift();
    // The tool's three operations on the document, each refilling the active view.
    void ChangeSyncValue(int64_t start, int64_t end, int32_t adjust);
    void ChangeSyncRate(int64_t start, int64_t end, int64_t newStart, int64_t newEnd);
    void ChangeFrameRate(int64_t start, int64_t end, double destRate, double srcRate);
    // One of them: the active view's edits into the document, then `change` (false: the document is empty), then the
    // view refilled; in the text view `placeCaret` puts the caret, given where it was.
    void RunSyncChange(const std::function<bool()>& change, const std::function<int32_t(int32_t caret)>& placeCaret);

    // --- Audio lane under the video (fMain_Wave.cpp) ---
    void InstallWave();
    void ActWaveLaneExecute();
    TFormMainWave* Wave() const { return fWave.get(); }
    // A sync dragged on the lane: the document's sync (key: its body index as the lane read it) and the active
    // view change together, on the list page as one step of its history. False when nothing changed.
    bool WaveRetime(int key, qint64 fromMs, qint64 toMs);
    // After Ctrl+Z in a view: a step that had changed the document as well (inDocument, in the list; any such step
    // in the text view's history) goes back into the document, so that the overlay and the lane show the view.
    void ViewUndone(bool inDocument);
    // After a stamp in the active view: the document reads the view, so that the overlay, the caption counter and the
    // lane show the new sync without F8. Paused at once; while the film plays, the text view on a thread of its own and
    // the list right after the next frame is shown.
    void ViewStamped();
    // Alt+Left/Right: the current sync (list row, or the sync above the caret) moves by frames of the video.
    bool WaveNudge(int frames);
    void ActWaveNudgeBackExecute();
    void ActWaveNudgeForwardExecute();
    // A shot change added at the frame shown, or the one nearest the playhead taken away.
    void ActShotAddExecute();
    void ActShotRemoveExecute();

    // --- Spelling in both views (fMain_Spell.cpp) ---
    void InstallSpelling();
    TFormMainSpell* Spell() const { return fSpell.get(); }

protected:
    // The document's encoding for saving, checked in the menu and shown in the status bar; the choice stays.
    void UseEncoding(TTextEncoding encoding);
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TFormMainScript;
    void PageChanged(int page);
    // The current caption across a page switch: where the view left shows it, and the same caption shown by the
    // view arrived at, as far down the view as before (fMain_Document.cpp).
    struct TViewPlace {
        int Line = -1, Column = 0;  // the text's caret, 0-based
        int Row = -1;               // the list's current row
        double Height = 0;          // how far down the view it stood, 0 top .. 1 bottom
        int Node = -1;              // its body node, -1 above the body
        int Offset = 0;             // the text: lines below the node's first line; the list: rows below its first
    };
    TViewPlace TakeViewPlace(int page) const;
    void FindPlaceNode(int page, TViewPlace& place) const;
    void ShowViewPlace(int page, const TViewPlace& from);
    TViewPlace fTextLeft;   // the text's place when the text page was last left
    int fRowArrived = -1;   // the row the list showed on arrival from the text
    void FillListFromDocument();
    void WriteDocumentToEditor();
    void RefillListKeepingRow();
    void RefillEditorKeepingCaret();
    // The document's text into the text view as one step of its undo history (only the part written differently
    // is replaced; caret and scroll position stay). Not a save point.
    void RewriteEditorAsStep();
    // The save question before the work is replaced; false when it must stay.
    bool AskSaveFirst();
    bool SaveDocument();
    bool AskOpenName(const QString& folder, QString& name);
    bool AskSaveName(QString& name, int& type);
    TSMILoadOptions EnvLoadOptions() const;
    void OpenAtStart();
    void HousekeepingTimer();
    void RegisterCommands();
    void CreateMedia();
    void BuildMenus();
    void ApplyRemapShortCuts();
    // The formatting tool bar of the text page, the list panel's formatting and header buttons, the style boxes.
    void InstallFormatting();
    int RunHeaderSetting(TFormHeaderSetting& window);
    bool AskHeaderClass(QString& className);
    // Takes every key of the window's commands (built or not) out of the text view's own key map.
    void ReleaseEditorKeys();
    void ApplySettingsOnCreate();
    void ApplyEditorFont();
    void WriteSettingsOnClose();
    // The close question; true when the window may close.
    bool CloseQuery();

    // --- Merge, split, plain text (fMain_MergeSplit.cpp): the two merges, and the name the window gave the
    // document itself, not yet confirmed by a save.
    void RunMerge(bool sorted);
    bool AskMergeFile(const QString& title, QString& fileName);
    QString fDerivedName;
    bool fPlainText = false;
    // What the text view shows of the document: its SAMI text, or a plain document's lines.
    QString DocumentViewText() const;
    // The recovery copy from the document (UTF-8 with its mark, atomically).
    void WriteRecoveryFromDocument();

    TFormMainUI ui;
    TCommandRegistry* fCommands = nullptr;
    TSAMIFile SAMI;
    TMyModified MyModified;
    QString fMovieFileName;
    QString fSmiFileName;
    QString fCaptionFileName;  // the file name the caption shows
    TTextEncoding fEncoding = TTextEncoding::encUtf8;        // how the open document is saved
    TTextEncoding fChosenEncoding = TTextEncoding::encUtf8;  // the menu's choice
    bool fReadDamaged = false;
    QTimer TimerAutoScroll;
    int32_t fTickCounter = 0;
    int fActivePage = 0;
    bool fSyntaxColor = true;
    int fListTextHeight = 88;
    int fLeftColumnWidth = 400;
    bool fShownOnce = false;
    bool fClosing = false;
    // The recovery copy's names and the lock that keeps other instances off it.
    std::unique_ptr<TRecoveryCopy> fRecovery;
    std::unique_ptr<TFormMainScript> fScript;
    // Stamping, navigation and the list's editing; it keeps a pointer to the player and goes after it.
    std::unique_ptr<TFormMainSync> fSync;
    // Settings window and sync tool window: the tool (a child window) and its trial shift.
    TFormSyncTool* fSyncTool = nullptr;
    std::unique_ptr<ISyncToolHost> fSyncToolHost;
    bool fTrialShift = false;
    // The text view's undo history holds steps that were made in the document too (a lane drag, a sync tool
    // change): undoing in the text view takes the text back into the document (ViewUndone).
    bool fEditorDocSteps = false;
    // The active view waits to be read into the document (ViewStamped). While a film plays the text view is read on a
    // thread of its own (fViewReader, which also frees the document given back); the result is taken only when
    // neither the text nor the document changed meanwhile (fEditorChanges, fDocumentReads).
    bool fViewReadPending = false;
    bool fViewReadRunning = false;
    quint64 fEditorChanges = 0;
    quint64 fDocumentReads = 0;
    std::unique_ptr<TLowJobThread> fViewReader;
    // The list is read on the GUI thread: while a picture plays, right after a frame is shown, or at this timer.
    QTimer fListReadTimer;
    void InstallViewRead();
    void ReadPendingView(bool frameShown = false);
    void StartViewRead();
    void ViewReadDone(std::shared_ptr<TSAMIFile> fresh, const QString& error, quint64 editorChanges, quint64 reads);
    // The audio lane; its job is cancelled before the player goes.
    std::unique_ptr<TFormMainWave> fWave;
    std::unique_ptr<TFormMainSpell> fSpell;
    // Last, so it goes first: the player stops before the document and its lock go.
    std::unique_ptr<TFormMainMedia> fMedia;
    // --- Conversion and clean-up commands (workspace/fMain_Convert.cpp) ---
public:
    void ActImportExecute();
    void ActExportExecute();
    void ActDelClearExecute();
    void ActDeleteNLExecute();
    void ActDeleteDupClearExecute();
    // Imports a foreign subtitle file (ReadSubtitleFile: its code 2 to 8 and its bytes) as the document, named like
    // the file with ".smi" (no name when that file exists) and not saved yet. A failure is told and leaves the
    // document, its name and its marks as they were; false then.
    bool ImportSubtitle(const QString& fileName, const QByteArray& bytes, int format, const TConvertOptions& options);
    // A file given at start-up or dropped whose extension is neither media nor SAMI: its content decides (SAMI
    // opens, a foreign format is imported, anything else is refused with a message). AskOptions: the conversion
    // option dialog is shown; otherwise its first choices serve. AskSave: the save question comes once the file
    // is known to be readable.
    void ImportGivenFile(const QString& fileName, bool askOptions, bool askSave);
    // Replace the dialogs (tests); false cancels. Options comes filled with the dialog's first choices.
    std::function<bool(const QString& startFolder, QString& fileName)> OnAskImportName;
    std::function<bool(bool frameRateEnabled, bool srtEnabled, TConvertOptions& options)> OnAskConvertOption;
    std::function<bool(const QString& presetName, TExportFormat& format, QString& fileName)> OnAskExport;
    // An import still running after this long (ms) shows a progress window; tests set 0.
    static void SetImportProgressDelay(int ms);
    // Runs on the import's thread before it starts (tests hold it there); empty: none.
    static void SetImportWorkGate(std::function<void()> gate);

private:
    QStringList HeaderClasses() const;
    // Classes: what the class box offers (the header template's classes when null), Selected the one shown first.
    bool AskConvertOption(bool frameRate, bool srt, TConvertOptions& options, const QStringList* classes = nullptr,
                          const QString& selected = QString());
    bool AskImportName(QString& name);
    bool AskExport(TExportFormat& format, QString& fileName);
    // 0 ActDelClear, 1 ActDeleteNL, 2 ActDeleteDupClear.
    void CleanUpDocument(int which);
};
