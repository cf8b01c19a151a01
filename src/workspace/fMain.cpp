// The main window: creation, show, close, caption, status bar, drops and the housekeeping timer.
#include "workspace/fMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFontComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

#include "app/Env.h"
#include "app/KeyText.h"
#include "app/fMsg.h"
#include "document/ColorTable.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "tools/SysInfoLog.h"
#include "tools/UpdateCheck.h"
#include "tools/fSyncTool.h"
#include "workspace/MainMediaHost.h"
#include "workspace/RecoveryCopy.h"
#include "workspace/MainSync.h"
#include "workspace/MainScript.h"
#include "workspace/MainSpell.h"
#include "workspace/LowJobThread.h"
#include "workspace/MainWave.h"

namespace {

// A platform colour from a settings value that names a colour identifier without its "cl" prefix.
int32_t ColorOfIdent(const QString& name, int32_t fallback) {
    int32_t color = fallback;
    if (!IdentToColor(QStringLiteral("cl") + name, color)) {
        try {
            color = StringToColor(name);
        } catch (...) {
            color = fallback;
        }
    }
    return color;
}

}  // namespace

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
    if (MyEnv) fRecovery = std::make_unique<TRecoveryCopy>(MyEnv->MyAppPath);
    ui.Setup(this);
    fCommands = new TCommandRegistry(this);
    CreateMedia();
    InstallViewRead();
    setAcceptDrops(true);
    ui.cbCaptionFont->setCurrentFont(QFont(QStringLiteral("굴림")));

    RegisterCommands();
    fScript = std::make_unique<TFormMainScript>(this);
    fScript->RegisterCommands();
    fScript->ReadSlots();
    BuildMenus();
    UpdateCaption();
    ApplyRemapShortCuts();
    ReleaseEditorKeys();
    ui.HoldMinimumSize(this);

    TSciEdit* edit = ui.CaptionEdit;
    edit->OnSavePointLeft = [this](TSciEdit*) { SetDataModified(true, TModifiedOf::moEdit); };
    connect(edit, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { ShowCaretStatus(); });
    // The line count follows typing and stamping in the text view.
    connect(edit, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int, const char*, int, int linesAdded) {
        if (linesAdded != 0) StatusBarCaptionChange();
    });
    connect(ui.Splitter, &QSplitter::splitterMoved, this, [this] { fLeftColumnWidth = ui.Splitter->sizes().value(0); });
    connect(ui.PageControl1, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
    // The sync list has no replace: Ctrl+R and its menu item are off while the list is shown.
    connect(ui.PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (QAction* a = fCommands->Action(QStringLiteral("ActReplace"))) a->setEnabled(page == 0);
    });
    connect(ui.sgBodyList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (ui.PageControl1->currentIndex() == 1 && current.isValid())
                    ui.StatusPanels[2]->setText(RowStatusText(current.row() + 1));
            });

    ApplySettingsOnCreate();
    RestorePlacement();
    ResizeStatusPanels();
    ShowEncodingStatus();
    StatusBarCaptionChange();
    UpdateHeaderLabel();

    TimerAutoScroll.setInterval(500);
    connect(&TimerAutoScroll, &QTimer::timeout, this, [this] { HousekeepingTimer(); });
    TimerAutoScroll.start();

    // The machine's description in the log, and the question for a newer build (polled every 100 ms).
    LogSystemDescription();
    StartUpdateCheck(this);
}

TFormMain::~TFormMain() {
    // A read of the text view under way ends first; what it posts is dropped with the window.
    fViewReader.reset();
    // The sync tool goes first, told to leave the document alone: its hide would otherwise reach a window that
    // is half gone.
    if (fSyncTool) {
        fSyncTool->DetachHost();
        delete fSyncTool;
    }
    // The widgets outlive the window's own members while QWidget deletes them: nothing they signal on the way
    // (a tab change, a caret move) may reach this window any more.
    TimerAutoScroll.stop();
    // The in-place sync box reports to the sync part, which goes before the widgets: the box goes now.
    if (fSync) delete fSync->SyncEditBox();
    ui.CaptionEdit->OnSavePointLeft = nullptr;
    for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

void TFormMain::ApplySettingsOnCreate() {
    TIniStore* ini = MyEnv ? MyEnv->IniFile.get() : nullptr;
    // Custom colours of the caption colour box.
    if (MyEnv) {
        QList<QPair<QString, int32_t>> colors;
        MyEnv->LoadCustomColorCombo(colors);
        for (const auto& [text, color] : colors) {
            QPixmap swatch(12, 12);
            swatch.fill(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
            ui.cbCaptionColor->addItem(QIcon(swatch), text, color);
        }
    }
    // The editor starts empty and edits UTF-8; colouring as the settings ask.
    ui.CaptionEdit->LoadFromString(QString());
    ui.CaptionEdit->SetCodePage(65001);
    fSyntaxColor = !ini || ini->ReadInteger(cfg::SYNTAX_COLOR) != 0;
    if (MyEnv)
        MyEnv->LoadEditStyle(ui.CaptionEdit, fSyntaxColor ? QStringLiteral("SAMI") : QStringLiteral("null"), true);

    const int split1 = ini ? ini->ReadInteger(cfg::W_SPLIT1) : 400;
    fListTextHeight = ListTextHeight(ini ? ini->ReadInteger(cfg::W_SPLIT2) : 88);
    SetLeftColumnWidth(LeftColumnWidth(split1));

    // Save encoding: "DEFAULT", "UNICODE", anything else UTF-8.
    const QString enc = ini ? ini->Read(cfg::ENCODING) : QStringLiteral("UTF-8");
    if (enc.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0)
        ActEncodingDefaultExecute();
    else if (enc.compare(QLatin1String("UNICODE"), Qt::CaseInsensitive) == 0)
        ActEncodingUnicodeExecute();
    else
        ActEncodingUTF8Execute();
}

void TFormMain::ApplyEditorFont() {
    TIniStore* ini = MyEnv ? MyEnv->IniFile.get() : nullptr;
    if (!ini) return;
    TSciEdit* edit = ui.CaptionEdit;
    QFont f(ini->Read(cfg::FONT_NAME));
    f.setPointSize(std::max(1, ini->ReadInteger(cfg::FONT_SIZE)));
    edit->SetFontCharSet(ini->ReadInteger(cfg::FONT_CHARSET));
    edit->SetFontColor(ColorOfIdent(ini->Read(cfg::FONT_COLOR), clEditWindowText));
    edit->SetColor(ColorOfIdent(ini->Read(cfg::BACK_COLOR), clEditWindow));
    edit->setFont(f);
}

void TFormMain::SetLeftColumnWidth(int columnWidth) {
    fLeftColumnWidth = std::max(columnWidth, ui.pnlLeft->minimumWidth());
    const QList<int> sizes = ui.Splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1) > 0 ? sizes.value(0) + sizes.value(1) : width();
    ui.Splitter->setSizes({fLeftColumnWidth, std::max(200, total - fLeftColumnWidth)});
}

void TFormMain::UpdateCaption() {
    if (!MyEnv) return;
    fCaptionFileName = fSmiFileName;
    setWindowTitle(DocumentCaption(MyEnv->GetFormCaption(), fSmiFileName));
    // Unsaved work keeps its mark when the caption is rebuilt.
    if (MyModified.GetModified()) SetDataModifiedUI(true);
}

void TFormMain::RestorePlacement() {
    if (!MyEnv || !MyEnv->IniFile) return;
    const TIniStore& ini = *MyEnv->IniFile;
    // The stored place is the outer corner of the window, the size its client area.
    move(ini.ReadInteger(cfg::W_LEFT), ini.ReadInteger(cfg::W_TOP));
    resize(ini.ReadInteger(cfg::W_WIDTH), ini.ReadInteger(cfg::W_HEIGHT));
    if (ini.ReadInteger(cfg::W_STATE) == 2) setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormMain::ApplyRemapShortCuts() {
    if (!MyEnv) return;
    for (int i = 0; i < 12; ++i)
        fCommands->SetRemapShortCut(i + 1, QKeySequence(ShortCutToKeyCombination(MyEnv->ShortCuts[i])));
}

// ---------------------------------------------------------------------------------------------------------------
// Modified state, caption and status bar

void TFormMain::SetDataModified(bool value, TModifiedOf of) {
    if (ui.PageControl1->count() != 2) return;
    MyModified.SetModified(of, value);
    SetDataModifiedUI(MyModified.GetModified());
}

void TFormMain::SetDataModifiedUI(bool value) {
    QString title = windowTitle();
    if (value) {
        if (!title.endsWith(QLatin1Char('*'))) setWindowTitle(title + QLatin1Char('*'));
    } else if (title.endsWith(QLatin1Char('*'))) {
        title.chop(1);
        setWindowTitle(title);
    }
}

bool TFormMain::CurrentViewModified() const {
    return ui.PageControl1->currentIndex() == 1 ? MyModified.ModifiedList() : MyModified.ModifiedEdit();
}

void TFormMain::ResizeStatusPanels() { ui.ResizeStatusPanels(); }

void TFormMain::ShowEncodingStatus() {
    const char* text = fEncoding == TTextEncoding::encDefault   ? "ANSI"
                       : fEncoding == TTextEncoding::encUnicode ? "UNICODE"
                                                                : "UTF-8";
    ui.StatusPanels[1]->setText(QLatin1String(text));
}

void TFormMain::ShowCaretStatus() {
    if (ui.PageControl1->currentIndex() != 0) return;
    TSciEdit* e = ui.CaptionEdit;
    const int32_t pos = e->GetCurrentPos();
    const int line = e->LineFromPosition(pos);
    const int column = e->DirectCall(QsciScintillaBase::SCI_GETCOLUMN, pos);
    ui.StatusPanels[2]->setText(CaretStatusText(line + 1, column + 1));
}

// ---------------------------------------------------------------------------------------------------------------
// Window events

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (fShownOnce) return;
    fShownOnce = true;
    ApplyEditorFont();
    fMedia->Show();
    if (MyEnv && MyEnv->IniFile)
        ui.SoundLevel->setValue(std::clamp(MyEnv->IniFile->ReadInteger(cfg::VOLUME) * 100, 0, 10000));
    // Recovery and the command line come after the window is on screen, so their messages have a parent.
    QTimer::singleShot(0, this, [this] { OpenAtStart(); });
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ResizeStatusPanels();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.append(FileNameFromUrl(url));  // also a name that is not UTF-8
    event->acceptProposedAction();
    AcceptFiles(files);
}

void TFormMain::SetMovieFileName(const QString& fileName) {
    fMovieFileName = fileName;
    StatusBarCaptionChange();
}

void TFormMain::AcceptFiles(const QStringList& fileNames) {
    if (fileNames.isEmpty()) return;
    const QString ext = FileExtension(fileNames.first());
    // A dropped subtitle of another format is imported; the user is there to choose its options.
    if (!IsMovieExtension(ext) && !IsSubtitleExtension(ext))
        ImportGivenFile(fileNames.first(), true, true);
    else
        OpenGivenFile(fileNames.first());
}

void TFormMain::OpenGivenFile(const QString& fileName) {
    const QString ext = FileExtension(fileName);
    if (IsMovieExtension(ext)) {
        if (OnOpenMedia) OnOpenMedia(fileName);
    } else if (IsSubtitleExtension(ext)) {
        SmiOpen(fileName);
    } else {
        ImportGivenFile(fileName, false, true);
    }
}

bool TFormMain::CloseQuery() {
    if (!MyModified.GetModified()) return true;
    const int answer =
        AskQuestion(QStringLiteral("자막 내용이 수정되었습니다. 저장하시겠습니까?"), mbYes | mbNo | mbCancel);
    if (answer == idCancel) return false;
    if (answer == idYes)
        // The work stays open when it was not saved (dialog cancelled, write failed).
        return SaveDocument();
    return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!fClosing && !CloseQuery()) {
        event->ignore();
        return;
    }
    fClosing = true;
    TimerAutoScroll.stop();
    // The follower and the overlay stop here (their threads joined): nothing reads the document after it.
    fMedia->Shutdown();
    WriteSettingsOnClose();
    QFile::remove(RecoveryFileName());
    QFile::remove(RecoveryNameFileName());
    event->accept();
}

void TFormMain::WriteSettingsOnClose() {
    if (!MyEnv || !MyEnv->IniFile) return;
    TIniStore& ini = *MyEnv->IniFile;
    fScript->WriteSlots();
    ini.WriteInteger(cfg::VOLUME, ui.SoundLevel->value() / 100);
    const bool maximized = isMaximized();
    ini.WriteInteger(cfg::W_STATE, maximized ? 2 : 0);
    // The normal rectangle, with the outer corner as RestorePlacement reads it.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    ini.WriteInteger(cfg::W_LEFT, normal.x() - frameOffset.x());
    ini.WriteInteger(cfg::W_TOP, normal.y() - frameOffset.y());
    ini.WriteInteger(cfg::W_WIDTH, normal.width());
    ini.WriteInteger(cfg::W_HEIGHT, normal.height());
    // The width the user gave the column, not what the layout made of it: a window closed without touching the
    // splitter writes back the value it read.
    ini.WriteInteger(cfg::W_SPLIT1, fLeftColumnWidth);
    ini.WriteInteger(cfg::W_SPLIT2, fListTextHeight);
    ini.WriteInteger(cfg::SYNTAX_COLOR, fSyntaxColor ? 1 : 0);
    // The user's choice, not the encoding the last opened file happened to have.
    const char* enc = fChosenEncoding == TTextEncoding::encDefault   ? "DEFAULT"
                      : fChosenEncoding == TTextEncoding::encUnicode ? "UNICODE"
                                                                     : "UTF-8";
    ini.Write(cfg::ENCODING, QLatin1String(enc));
}

// ---------------------------------------------------------------------------------------------------------------
// Housekeeping timer

void TFormMain::HousekeepingTimer() {
    const TTickResult r = HousekeepingTick(fTickCounter, MyEnv && MyEnv->AutoSave, MyEnv ? MyEnv->AutoSaveSeconds : 20);
    if (r.AutoScroll) fCommands->Execute(QStringLiteral("ActSHIFTCTRLJ"));
    if (r.AutoSave) ActAutoSaveExecute();
}
