// The main window: the two views of the document, the video column, every command by name, the document's life.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "document/SAMIFile.h"
#include "document/TextFile.h"
#include "workspace/Commands.h"
#include "workspace/fMainLogic.h"
#include "workspace/fMainUI.h"

class TSciEdit;
class TFormMainMedia;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // Caption from the environment (title, version, short-cut set); the "*" of unsaved work comes back.
    void UpdateCaption();
    // Size and place from W_LEFT, W_TOP, W_WIDTH, W_HEIGHT; maximised when W_STATE is 2.
    void RestorePlacement();

    // The commands, by name, for menus, scripts and macros.
    TCommandRegistry& Commands() { return *fCommands; }
    TFormMainUI& UI() { return ui; }
    TSciEdit* CaptionEdit() const { return ui.CaptionEdit; }
    // The playback part (media panel, player, overlay).
    TFormMainMedia* Media() const { return fMedia.get(); }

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
    bool SmiOpen(const QString& FileName);
    // Saves the document (an empty name asks for one); false when nothing was written, and then the
    // work stays marked unsaved.
    bool SmiSave(const QString& FileName, TTextEncoding Encoding);
    // Brings the document up to date from the editor, else the text, else the sync list. No options
    // stands for the options of the settings.
    void SetSAMI(TSciEdit* Editor, const QString& DataString, TSMILoadOptions Options);
    void SetSAMIForce();
    void UIChangeFromSAMIHeader();
    void UpdateHeaderLabel();
    // The recovery copy of the work and, beside it, the name of the file it belongs to.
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
    void ActHelpExecute();
    void ActChangeLogExecute();
    void ActOpenAppDataExecute();
    void RegisterFileTypeExecute();
    // The save encoding: checks its item, tells the environment, shows it in the status bar.
    void SetSaveEncoding(TTextEncoding encoding);
    TTextEncoding SaveEncoding() const { return fEncoding; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PageChanged(int page);
    void FillListFromDocument();
    void WriteDocumentToEditor();
    void RefillListKeepingRow();
    void RefillEditorKeepingCaret();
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
    void ApplySettingsOnCreate();
    void ApplyEditorFont();
    void WriteSettingsOnClose();
    // The close question; true when the window may close.
    bool CloseQuery();

    TFormMainUI ui;
    TCommandRegistry* fCommands = nullptr;
    TSAMIFile SAMI;
    TMyModified MyModified;
    QString fMovieFileName;
    QString fSmiFileName;
    TTextEncoding fEncoding = TTextEncoding::encUtf8;
    QTimer TimerAutoScroll;
    int32_t fTickCounter = 0;
    int fActivePage = 0;
    bool fSyntaxColor = true;
    int fListTextHeight = 88;
    bool fShownOnce = false;
    bool fClosing = false;
    // Last, so it goes first: the player stops before the document and its lock go.
    std::unique_ptr<TFormMainMedia> fMedia;
};
