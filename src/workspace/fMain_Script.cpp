// The main window's side of scripting: the "$Calvetta" bridge, the run-script command, macro slots and hot keys.
#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

#include "app/Env.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "editor/SciEdit.h"
#include "media/MediaPlayer.h"
#include "media/PlayerControl.h"
#include "script/uVelModules.h"
#include "script/uVelScript.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainScript.h"
#include "workspace/MainSync.h"
#include "workspace/fMain.h"

namespace {

// Index of the list tab in PageControl1; any other index means the text editor is showing.
constexpr int kListPage = 1;

// The slot rows in the order of the table; the first seven start with the design value every time.
const char* const kSlotNames[] = {"CTRL+1",  "CTRL+2",  "CTRL+3",  "CTRL+4",  "CTRL+5",  "CTRL+6",  "CTRL+7",
                                  "CTRL+8",  "CTRL+9",  "CTRL+0",  "CTRL+F1", "CTRL+F2", "CTRL+F3", "CTRL+F4",
                                  "CTRL+F5", "CTRL+F6", "CTRL+F7", "CTRL+F8", "CTRL+F9"};
// Rows 0 to 6 (CTRL+1 to CTRL+7) are reset to "0000000000" by ReadSlots and never stored; rows
// from CTRL+8 on are read from and written to the SHORTKEY section.
constexpr int kFirstKept = 7;

// ACTION names of scripts and the commands they run.
struct TActionName {
    // Written in upper case, because Bridge upper-cases the name before it compares.
    const char* Script;
    // The registry name that Commands().Execute runs.
    const char* Command;
};
// Bridge stops at the first match; a name missing from this table does nothing and returns an
// empty string.
const TActionName kActions[] = {
    {"MOVIEOPEN", "ActMovieOpen"},
    {"MOVIECLOSE", "ActMovieClose"},
    {"MOVIEBACKWARD", "ActMoveBack"},
    {"MOVIEFORWARD", "ActMoveFront"},
    {"MOVIEPLAY", "ActPlay"},
    {"MOVIESTOP", "ActStop"},
    {"MOVIEPAUSE", "ActPause"},
    {"SAMIINIT", "ActSmiInit"},
    {"SAMIOPEN", "ActSmiOpen"},
    {"SAMISAVE", "ActSave"},
    {"SAMISAVEAS", "ActSaveAs"},
    {"SYNC", "ActSync"},
    {"CLEARSYNC", "ActClearSync"},
    {"FIND", "ActFind"},
    {"REPLACE", "ActReplace"},
    {"CTRLJ", "ActCTRLJ"},
    {"SHIFTCTRLJ", "ActSHIFTCTRLJ"},
    {"LASTSYNC", "ActLastSync"},
    {"SETSAMI", "ActSetSami"},
    {"HEADERING", "ActHeadering"},
    {"EDITCOPY", "ActCopy"},
    {"EDITCUT", "ActCut"},
    {"EDITPASTE", "ActPaste"},
    {"EDITDELETELINE", "ActDelete"},
    {"EDITUNDO", "ActUndo"},
    {"EDITSELELTALL", "ActAllSel"},  // spelled so
    {"IMPORT", "ActImport"},
    {"EXPORT", "ActExport"},
    {"SAMICHECK", "ActCheck"},
    {"SYNCTOOL", "ActSyncTool"},
    {"DIVBYLANG", "ActDivByLang"},
    {"RAWTEXT", "ActRawText"},
    {"DELETECLEAR", "ActDelClear"},
    {"APPENDMERGE", "ActAppendMerge"},
    {"SORTMERGE", "ActSortMerge"},
    {"DELETENL", "ActDeleteNL"},
    {"MODIFYCLASS", "ActClassAddAll"},
    {"DELETEDUPCLEAR", "ActDeleteDupClear"},
    {"HEADERSETTING", "ActHeaderSetting"},
    {"CURRENTHEADERSETTING", "ActCurrentHeaderSetting"},
    {"SHOWHELP", "ActHelp"},
    {"SETTING", "ActSetting"},
};

// HOTKEY parameters beyond the macro keys.
const TActionName kHotKeys[] = {{"CTRLG", "ActCTRLG"}, {"UP", "ActUP"}, {"DOWN", "ActDown"}, {"ESC", "ActESC"}};

// 매크로관련: the hot keys and the slot each one works on.
enum THotKeyKind { hkStore, hkStoreMovie, hkPaste, hkExpand };
// Each row ties a registered shortcut to one slot and to what it does with that slot.
struct THotKeyCommand {
    TCommandInfo Info;
    THotKeyKind Kind;
    // The slot name; RegisterCommands also takes the slot number of the store keys from its last
    // character.
    const char* Slot;
};
// Alt+digit stores the caption's sync, Shift+Alt+1 to 4 store the movie position, Ctrl+1 to 7
// paste the slot's text as it is, and Ctrl+8 to 0 and Ctrl+F1 to F9 expand it as a macro first.
const THotKeyCommand kHotKeyCommands[] = {
    {{"ActALT1", "ActALT1", "Alt+1", ""}, hkStore, "CTRL+1"},
    {{"ActALT2", "ActALT2", "Alt+2", ""}, hkStore, "CTRL+2"},
    {{"ActALT3", "ActALT3", "Alt+3", ""}, hkStore, "CTRL+3"},
    {{"ActALT4", "ActALT4", "Alt+4", ""}, hkStore, "CTRL+4"},
    {{"ActALT5", "ActALT5", "Alt+5", ""}, hkStore, "CTRL+5"},
    {{"ActALT6", "ActALT6", "Alt+6", ""}, hkStore, "CTRL+6"},
    {{"ActALT7", "ActALT7", "Alt+7", ""}, hkStore, "CTRL+7"},
    {{"ActALT8", "ActALT8", "Alt+8", ""}, hkStore, "CTRL+8"},
    {{"ActALT9", "ActALT9", "Alt+9", ""}, hkStore, "CTRL+9"},
    {{"ActALT0", "ActALT0", "Alt+0", ""}, hkStore, "CTRL+0"},
    {{"ActALTSHIFT1", "ActALTSHIFT1", "Shift+Alt+1", ""}, hkStoreMovie, "CTRL+1"},
    {{"ActALTSHIFT2", "ActALTSHIFT2", "Shift+Alt+2", ""}, hkStoreMovie, "CTRL+2"},
    {{"ActALTSHIFT3", "ActALTSHIFT3", "Shift+Alt+3", ""}, hkStoreMovie, "CTRL+3"},
    {{"ActALTSHIFT4", "ActALTSHIFT4", "Shift+Alt+4", ""}, hkStoreMovie, "CTRL+4"},
    {{"ActCTRL1", "ActCTRL1", "Ctrl+1", ""}, hkPaste, "CTRL+1"},
    {{"ActCTRL2", "ActCTRL2", "Ctrl+2", ""}, hkPaste, "CTRL+2"},
    {{"ActCTRL3", "ActCTRL3", "Ctrl+3", ""}, hkPaste, "CTRL+3"},
    {{"ActCTRL4", "ActCTRL4", "Ctrl+4", ""}, hkPaste, "CTRL+4"},
    {{"ActCTRL5", "ActCTRL5", "Ctrl+5", ""}, hkPaste, "CTRL+5"},
    {{"ActCTRL6", "ActCTRL6", "Ctrl+6", ""}, hkPaste, "CTRL+6"},
    {{"ActCTRL7", "ActCTRL7", "Ctrl+7", ""}, hkPaste, "CTRL+7"},
    {{"ActCTRL8", "ActCTRL8", "Ctrl+8", ""}, hkExpand, "CTRL+8"},
    {{"ActCTRL9", "ActCTRL9", "Ctrl+9", ""}, hkExpand, "CTRL+9"},
    {{"ActCTRL0", "ActCTRL0", "Ctrl+0", ""}, hkExpand, "CTRL+0"},
    {{"ActCTRL_F1", "ActCTRL_F1", "Ctrl+F1", ""}, hkExpand, "CTRL+F1"},
    {{"ActCTRL_F2", "ActCTRL_F2", "Ctrl+F2", ""}, hkExpand, "CTRL+F2"},
    {{"ActCTRL_F3", "ActCTRL_F3", "Ctrl+F3", ""}, hkExpand, "CTRL+F3"},
    {{"ActCTRL_F4", "ActCTRL_F4", "Ctrl+F4", ""}, hkExpand, "CTRL+F4"},
    {{"ActCTRL_F5", "ActCTRL_F5", "Ctrl+F5", ""}, hkExpand, "CTRL+F5"},
    {{"ActCTRL_F6", "ActCTRL_F6", "Ctrl+F6", ""}, hkExpand, "CTRL+F6"},
    {{"ActCTRL_F7", "ActCTRL_F7", "Ctrl+F7", ""}, hkExpand, "CTRL+F7"},
    {{"ActCTRL_F8", "ActCTRL_F8", "Ctrl+F8", ""}, hkExpand, "CTRL+F8"},
    {{"ActCTRL_F9", "ActCTRL_F9", "Ctrl+F9", ""}, hkExpand, "CTRL+F9"},
};

QString TrueFalse(bool b) { return BoolText(b); }

// Throws EConvertError, quoting the text, when VelReadInt64 rejects it, so StoreSync never
// computes a length from text that isn't a number.
qint64 SlotNumber(const QString& text) {
    qint64 v = 0;
    if (!VelReadInt64(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

// Falls back to the default text of cfg::DELAY without an ini store; QByteArray::toInt gives 0
// when that text isn't a number.
int DelaySetting() {
    return MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(cfg::DELAY) : QByteArray(cfg::DELAY.Default).toInt();
}

// Counts a script of the window for as long as it runs; the last one out carries out a queued close.
struct TRunGuard {
    // These are references to the TFormMainScript counters, so every guard alive at once shares
    // one count.
    int& Running;
    bool& ExitPending;
    TFormMain* Form;
    TRunGuard(int& running, bool& pending, TFormMain* form) : Running(running), ExitPending(pending), Form(form) {
        ++Running;
    }
    // Only the last guard to leave carries out a pending exit. The close goes through the event
    // loop, so it happens after the script's stack has unwound. For example, when a script calls
    // PROGRAMEXIT, RequestExit's own check sees a count of 1 and waits, and this destructor then
    // posts the close.
    ~TRunGuard() {
        if (--Running == 0 && ExitPending) {
            ExitPending = false;
            QTimer::singleShot(0, Form, [f = Form] { f->close(); });
        }
    }
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;
};

// Milliseconds before the stop window shows; SetStopWindowDelay changes it for every later run.
int gStopWindowDelayMs = 300;

// Shown while a run of the run command goes on (after a moment, so a short run shows nothing): it says which script
// runs and stops it (its button or Esc). It keeps the user's hands off the windows meanwhile; the script's own
// dialogs come on top of it.
class TScriptRunWindow : public QDialog {
public:
    // Application modal, so the other windows take no input while the script runs; the window
    // itself appears only when the delay timer fires.
    TScriptRunWindow(QWidget* owner, const QString& name, std::function<void()> stop)
        : QDialog(owner), fStop(std::move(stop)) {
        setObjectName(QStringLiteral("ScriptRunWindow"));
        setWindowTitle(QStringLiteral("스크립트 실행"));
        // Takes the context help button off the title bar.
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        setWindowModality(Qt::ApplicationModal);
        fLabel = new QLabel(QStringLiteral("스크립트를 실행하고 있습니다.\n%1\n\nEsc 키나 [중 지] 단추로 멈출 수 있습니다.")
                                .arg(name),
                            this);
        fLabel->setObjectName(QStringLiteral("lblRunning"));
        fButton = new QPushButton(QStringLiteral("중 지"), this);
        fButton->setObjectName(QStringLiteral("btnStop"));
        fButton->setCursor(Qt::ArrowCursor);
        // The button goes through the overridden reject() below, just like Esc and the close box.
        connect(fButton, &QPushButton::clicked, this, [this] { reject(); });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(fLabel);
        layout->addWidget(fButton, 0, Qt::AlignHCenter);
        // The layout fixes the dialog to the size of the label and button.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // The dialog is the timer's context, so a run that ends before the delay destroys the
        // dialog, and the timer never shows it.
        QTimer::singleShot(gStopWindowDelayMs, this, [this] { show(); });
    }
    // Esc, the button and the close box all ask for the stop; the window goes with the run.
    void reject() override {
        // QDialog::reject is not called, so the window stays open until RunScriptFile destroys it;
        // only the button is disabled, so Esc can still ask again.
        if (fStop) fStop();
        fButton->setEnabled(false);
        fLabel->setText(QStringLiteral("스크립트를 멈추는 중입니다..."));
    }

private:
    // May be empty, which is why it is checked before each call.
    std::function<void()> fStop;
    QLabel* fLabel;
    QPushButton* fButton;
};

}  // namespace

// A negative delay counts as 0, so the window appears as soon as the event loop runs.
void TFormMainScript::SetStopWindowDelay(int ms) { gStopWindowDelayMs = std::max(0, ms); }

// The macro expander sends its questions to MacroRequest, and OnPrepareScript gives every macro
// script the $Calvetta function as well.
TFormMainScript::TFormMainScript(TFormMain* form)
    : fForm(form), fMacro([this](const QString& r) { return MacroRequest(r); }) {
    fMacro.OnPrepareScript = [this](TVelScript& s) { RegisterBridge(s); };
    fMacro.OnEditorText = [this] { return fForm->CaptionEdit()->GetTextStr(); };
    // Worked out once here; a later change to the environment's paths doesn't reach the expander.
    fMacro.ScriptFolder = ScriptFolder();
}

// Empty without an environment, and the file dialog then opens in its default folder.
QString TFormMainScript::ScriptFolder() const {
    return MyEnv ? MacroScriptFolder(MyEnv->MyProgPath, MyEnv->MyAppPath) : QString();
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

void TFormMainScript::RegisterCommands() {
    TCommandRegistry& reg = fForm->Commands();
    reg.Add({"ActRunScript", "스크립트 실행(&V)...", "Ctrl+F12", ""}, [this] { ActRunScript(); });
    for (const THotKeyCommand& c : kHotKeyCommands) {
        const QString slot = QLatin1String(c.Slot);
        // The digit of "CTRL+N" names the slot a store key fills (0 stands for the tenth).
        const int n = slot.right(1).toInt();
        switch (c.Kind) {
            // StoreSync turns slot 10 back into "CTRL+0" with n % 10.
            case hkStore: reg.Add(c.Info, [this, n] { StoreSync(n == 0 ? 10 : n, false); }); break;
            case hkStoreMovie: reg.Add(c.Info, [this, n] { StoreSync(n, true); }); break;
            case hkPaste: reg.Add(c.Info, [this, slot] { PasteSlot(slot, false); }); break;
            case hkExpand: reg.Add(c.Info, [this, slot] { PasteSlot(slot, true); }); break;
        }
    }
}

// The busy cursor is set at once and undone by the local struct's destructor on every way out,
// including a cancel and an exception.
void TFormMainScript::ActRunScript() {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    struct TCursorBack {
        ~TCursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    QString file;
    const QString folder = ScriptFolder();
    // A test hook can stand in for the file dialog; when it returns false, nothing runs.
    if (OnAskScriptName) {
        if (!OnAskScriptName(folder, file)) return;
    } else {
        file = QFileDialog::getOpenFileName(fForm, QStringLiteral("스크립트 파일 선택"), folder,
                                            QStringLiteral("스크립트 파일 (*.vel);;all files (*)"));
    }
    // An empty name from the dialog means it was cancelled.
    if (file.isEmpty()) return;
    try {
        RunScriptFile(file);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

// The guard counts this run, so an exit the script requests waits until Execute returns.
void TFormMainScript::RunScriptFile(const QString& fileName) {
    TRunGuard guard(fRunning, fExitPending, fForm);
    TVelScript script;
    RegisterBridge(script);
    // The run serves the program's events between two statements, never inside one (see "Threads" in the
    // architecture notes): the window stays painted, an endless loop can be stopped, and whatever the script had
    // the window do has run to its end when the stop comes.
    script.SetServeEvents(true);
    // Declared after the script, so it is destroyed first; the stop lambda keeps a reference to
    // the script, and the script outlives it.
    TScriptRunWindow running(fForm, QFileInfo(fileName).fileName(), [&script] { script.RequestStop(); });
    // Load and run errors go up to ActRunScript only after the window and the guard are gone.
    script.LoadFromFile(fileName);
    script.Execute();
}

// ---------------------------------------------------------------------------------------------------------------
// Slots and hot keys

void TFormMainScript::ReadSlots() {
    // Two columns: the slot name, which can't be edited, and its value; every row is rebuilt on
    // each call.
    QTableWidget* t = fForm->UI().VLE_Sync;
    t->setRowCount(int(std::size(kSlotNames)));
    for (int r = 0; r < t->rowCount(); ++r) {
        auto* key = new QTableWidgetItem(QLatin1String(kSlotNames[r]));
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        t->setItem(r, 0, key);
        QString value = QStringLiteral("0000000000");
        // Kept rows come from the ini store's SHORTKEY section, empty when no key exists; without
        // an ini store they are empty.
        if (r >= kFirstKept)
            value = MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadString(QStringLiteral("SHORTKEY"),
                                                                         QLatin1String(kSlotNames[r]), QString())
                                            : QString();
        t->setItem(r, 1, new QTableWidgetItem(value));
    }
}

// Only rows from kFirstKept on are written, matching what ReadSlots reads back.
void TFormMainScript::WriteSlots() const {
    if (!MyEnv || !MyEnv->IniFile) return;
    for (int r = kFirstKept; r < int(std::size(kSlotNames)); ++r)
        MyEnv->IniFile->WriteString(QStringLiteral("SHORTKEY"), QLatin1String(kSlotNames[r]),
                                    Slot(QLatin1String(kSlotNames[r])));
}

// A linear search on the name column; an unknown name or a missing value cell gives an empty
// string.
QString TFormMainScript::Slot(const QString& name) const {
    const QTableWidget* t = fForm->UI().VLE_Sync;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->text() == name) return t->item(r, 1) ? t->item(r, 1)->text() : QString();
    return QString();
}

// An unknown name is ignored; a missing value cell is created.
void TFormMainScript::SetSlot(const QString& name, const QString& value) {
    QTableWidget* t = fForm->UI().VLE_Sync;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->text() == name) {
            if (t->item(r, 1))
                t->item(r, 1)->setText(value);
            else
                t->setItem(r, 1, new QTableWidgetItem(value));
            return;
        }
}

int TFormMainScript::MovieSyncWithDelay() const {
    // The movie position plus the configured delay.
    return fForm->Media()->Player().GetMovieCurrSync(0) + DelaySetting();
}

void TFormMainScript::StoreSync(int slot, bool fromMovie) {
    try {
        // The movie position with the delay, or the caption's current sync.
        const qint64 v = fromMovie ? MovieSyncWithDelay() : fForm->Sync().GetSmiCurrSync();
        // n % 10 maps slot 10 to "CTRL+0".
        const auto name = [](int n) { return QStringLiteral("CTRL+") + QString::number(n % 10); };
        SetSlot(name(slot), QString::number(v));
        // The first pair marks a stretch whose length goes to CTRL+5, the second pair to CTRL+6.
        if (slot >= 1 && slot <= 4) {
            // For example, storing 5000 in slot 2 while CTRL+1 holds 2000 writes 3000 to CTRL+5;
            // storing 2000 in slot 1 while CTRL+2 holds 5000 also gives 3000.
            const int first = slot <= 2 ? 1 : 3, length = slot <= 2 ? 5 : 6;
            const bool isStart = slot == first;
            // The new value is already stored when the paired slot is read, so text there that
            // isn't a number leaves the length slot as it was.
            const qint64 other = SlotNumber(Slot(name(isStart ? first + 1 : first)));
            SetSlot(name(length), QString::number(isStart ? other - v : v - other));
        }
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

void TFormMainScript::PasteSlot(const QString& name, bool expand) {
    // A macro expansion can run a script, so it is counted like a run and any exit it requests
    // waits for it.
    TRunGuard guard(fRunning, fExitPending, fForm);
    try {
        const QString text = expand ? MacroKeyText(fMacro, Slot(name)) : Slot(name);
        // An expansion that comes out empty pastes nothing and leaves the clipboard alone; an
        // empty raw slot is still copied and pasted.
        if (expand && text.isEmpty()) return;
        // The text travels through the clipboard and ActPaste, replacing whatever the clipboard
        // held.
        QGuiApplication::clipboard()->setText(text);
        fForm->Commands().Execute(QStringLiteral("ActPaste"));
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The expander's questions

QString TFormMainScript::MacroRequest(const QString& request) {
    // Answers the expander's named requests; a request it doesn't know comes back unchanged.
    TFormMainUI& ui = fForm->UI();
    TSciEdit* edit = fForm->CaptionEdit();
    const bool onList = ui.PageControl1->currentIndex() == kListPage;
    // The offsets used below are the prefix lengths: "gotosyncmovie " is 14 characters,
    // "gotosyncsami " is 13, and "gotoline " and "selrange " are 9 each.
    auto numberAfter = [&request](qsizetype from, bool& ok) { return request.mid(from).trimmed().toInt(&ok); };
    if (request == QLatin1String("sync")) return QString::number(MovieSyncWithDelay());
    // A test hook comes first; without a display no dialog opens and an empty string is returned;
    // otherwise the dialog starts on white.
    if (request == QLatin1String("color")) {
        QColor c;
        bool chosen = false;
        if (OnAskColor) {
            chosen = OnAskColor(c);
        } else if (!HasDisplay()) {
            std::fputs("Calvetta: no display for the colour dialog; no colour is chosen\n", stderr);
        } else {
            c = QColorDialog::getColor(Qt::white, fForm);
            chosen = c.isValid();
        }
        if (!chosen || !c.isValid()) return QString();
        // Packed with red in the lowest byte, so pure red gives 0x0000FF, the layout
        // DocumentChanged unpacks; the colour table makes the HTML text, and the fallback is
        // QColor's #rrggbb name.
        const int32_t bgr = c.red() | (c.green() << 8) | (c.blue() << 16);
        return MyEnv && MyEnv->ColorTable ? MyEnv->ColorTable->ToHtml(bgr) : c.name();
    }
    // "ctrl+8" looks up "CTRL+8", and "ctrl+f1" looks up "CTRL+F1".
    if (request.startsWith(QLatin1String("ctrl+"))) return Slot(request.toUpper());
    // On the list tab this is grid column 3 of the current row.
    if (request == QLatin1String("seltext"))
        return onList ? fForm->Sync().Grid().Cell(3, fForm->Sync().Grid().Row()) : edit->GetSelText();
    if (request == QLatin1String("duration")) return QString::number(fForm->Media()->Player().GetDuration());
    if (request == QLatin1String("curlinenum"))
        return QString::number(onList ? fForm->Sync().Grid().Row() : edit->GetCurrentLineNumber());
    if (request == QLatin1String("curlinesync")) return QString::number(fForm->Sync().GetSmiCurrSync());
    if (request == QLatin1String("inputbox"))
        return PromptText(QStringLiteral("임의 문자열 입력"), QStringLiteral("입력 받을 문자열을 입력하세요"),
                          QString());
    bool ok = false;
    if (request.startsWith(QLatin1String("gotosyncmovie "))) {
        // A number that doesn't parse moves nothing; every goto request returns an empty string.
        const int v = numberAfter(14, ok);
        if (ok) fForm->Media()->Player().SetCurrPos(v);
        return QString();
    }
    if (request.startsWith(QLatin1String("gotosyncsami "))) {
        const int v = numberAfter(13, ok);
        if (ok) {
            const QComboBox* box = ui.cmbLangKind;
            // When no class is selected, ">" is passed in its place.
            fForm->Sync().SelTextSyncLine(v, box->currentIndex() >= 0 ? box->currentText() : QStringLiteral(">"), true);
        }
        return QString();
    }
    if (request.startsWith(QLatin1String("gotoline "))) {
        const int v = numberAfter(9, ok);
        if (ok) fForm->Sync().SelTextLine(v, true);
        return QString();
    }
    if (request == QLatin1String("sel curline")) {
        SelectCurrentLine();
        return QString();
    }
    if (request == QLatin1String("sel synctext")) {
        if (onList) {
            // Selects the edit panel's whole text, if there is one.
            if (TListEditPanel* p = fForm->Sync().EditPanel()) p->edEditText->selectAll();
        } else {
            SelectSyncBlock();
        }
        return QString();
    }
    if (request.startsWith(QLatin1String("selrange "))) {
        // Ignored on the list tab.
        if (!onList) SelectRange(request.mid(9));
        return QString();
    }
    return request;
}

void TFormMainScript::SelectCurrentLine() {
    // When a dialog is in front or the editor doesn't have focus, this selects all the text of the
    // focused line edit, plain text box or editable combo box instead.
    QWidget* active = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    TSciEdit* edit = fForm->CaptionEdit();
    const bool dialogInFront = active && active != fForm;
    if (dialogInFront || focus != edit) {
        if (auto* line = qobject_cast<QLineEdit*>(focus))
            line->selectAll();
        else if (auto* box = qobject_cast<QPlainTextEdit*>(focus))
            box->selectAll();
        else if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
        return;
    }
    const int line = edit->GetCurrentLineNumber();
    // From the line's start to its end position, without the line break.
    edit->SetSel(edit->PositionFromLine(line), edit->GetLineEndPosition(line));
}

void TFormMainScript::SelectSyncBlock() {
    // Matches lines such as "<sync start = 1200>" in any case, allowing spaces or tabs around
    // START and "="; a digit right after the number breaks the match, and the tag need not begin
    // the line.
    static const QRegularExpression kSyncLine(
        QStringLiteral("<SYNC[ \\t]*START[ \\t]*=[ \\t]*([-+]?[0-9]+)([^0-9].*|)$"),
        QRegularExpression::CaseInsensitiveOption);
    TSciEdit* edit = fForm->CaptionEdit();
    const int count = edit->GetLineCount();
    auto isSync = [edit, &count](int line) {
        if (line < 0 || line >= count) return false;
        const QRegularExpressionMatch m = kSyncLine.match(edit->Lines().Get(line));
        // A line with a negative start is not a boundary.
        return m.hasMatch() && m.captured(1).toLongLong() >= 0;
    };
    // The search starts on the line of the selection start and includes that line, so a caret on a
    // SYNC line selects the block after it.
    const int from = edit->LineFromPosition(edit->GetSelectionStart());
    int first = 0;
    for (int l = from; l >= 0; --l)
        if (isSync(l)) {
            first = l + 1;
            break;
        }
    int last = count - 1;
    // When no later SYNC line is found, the block runs to the last line.
    for (int l = first; l < count; ++l)
        if (isSync(l)) {
            last = l - 1;
            break;
        }
    if (last < first) {
        edit->SetSel(edit->PositionFromLine(first), edit->PositionFromLine(first));
        return;
    }
    // To the end of the last line with its line break.
    const int end = last + 1 < count ? edit->PositionFromLine(last + 1) : edit->GetTextLength();
    edit->SetSel(edit->PositionFromLine(first), end);
}

void TFormMainScript::SelectRange(const QString& range) {
    const QStringList parts = range.split(QLatin1Char(':'));
    if (parts.size() != 3) return;
    bool okL = false, okS = false, okN = false;
    const int line = parts[0].trimmed().toInt(&okL), start = parts[1].trimmed().toInt(&okS),
              n = parts[2].trimmed().toInt(&okN);
    if (!okL || !okS || !okN) return;
    TSciEdit* edit = fForm->CaptionEdit();
    // Characters, not bytes: the component counts UTF-8 bytes.
    const int lineStart = edit->PositionFromLine(line);
    // Both steps count characters from the line start, so multibyte text lands on whole
    // characters.
    const int a = edit->DirectCall(QsciScintillaBase::SCI_POSITIONRELATIVE, lineStart, start);
    const int b = edit->DirectCall(QsciScintillaBase::SCI_POSITIONRELATIVE, a, n);
    edit->SetSel(a, b);
}

// ---------------------------------------------------------------------------------------------------------------
// The bridge

void TFormMainScript::RegisterBridge(TVelScript& script) {
    // At least a group and a name are needed, or the result is left as it is; the third argument
    // counts as given only when there are at least three.
    script.AddFunction(QStringLiteral("$Calvetta"), [this](TVelInternalModule& m, QString& r) {
        if (m.ArgCount() < 2) return;
        r = Bridge(m.GetArg(1), m.GetArg(2), m.GetArg(3), m.ArgCount() >= 3);
    });
}

// Groups are matched without regard to case, and the name is upper-cased: ("action", "MoviePlay")
// runs ActPlay. An unknown group or name gives an empty string.
QString TFormMainScript::Bridge(const QString& group, const QString& name, const QString& param, bool hasParam) {
    const QString n = name.toUpper();
    if (group.compare(QLatin1String("INFO"), Qt::CaseInsensitive) == 0) return Info(n);
    if (group.compare(QLatin1String("CMD"), Qt::CaseInsensitive) == 0) return Cmd(n, param, hasParam);
    if (group.compare(QLatin1String("ACTION"), Qt::CaseInsensitive) != 0) return QString();
    // HOTKEY needs its parameter; the key name is upper-cased too.
    if (n == QLatin1String("HOTKEY")) return hasParam ? HotKey(param.toUpper()) : QString();
    if (n == QLatin1String("PROGRAMEXIT")) {
        // The close is deferred, so this returns while the script can still run.
        RequestExit();
        return QString();
    }
    for (const TActionName& a : kActions)
        if (n == QLatin1String(a.Script)) {
            fForm->Commands().Execute(QLatin1String(a.Command));
            break;
        }
    return QString();
}

// Answers a named query; boolean answers are BoolText, and an unknown name is an empty string.
QString TFormMainScript::Info(const QString& n) {
    TFormMainUI& ui = fForm->UI();
    TPlayerControl& player = fForm->Media()->Player();
    if (n == QLatin1String("MOVIELOADED")) return TrueFalse(player.IsActive());
    // Reports whether the window has a subtitle file name, so a document that was never saved
    // counts as not loaded.
    if (n == QLatin1String("SAMILOADED")) return TrueFalse(!fForm->SmiFileName().isEmpty());
    if (n == QLatin1String("MOVIEFILENAME")) return fForm->MovieFileName();
    if (n == QLatin1String("SAMIFILENAME")) return fForm->SmiFileName();
    if (n == QLatin1String("ONALWAYSADDSYNC")) return TrueFalse(ui.ckAddSync->isChecked());
    if (n == QLatin1String("ONSTOPAFTERSYNC")) return TrueFalse(ui.ckStopAfterSync->isChecked());
    if (n == QLatin1String("ONAUTOSCROLL")) return TrueFalse(fForm->Sync().Following());
    if (n == QLatin1String("MOVIESTATE")) {
        // Any state other than the three listed reads "UNLOAD".
        switch (TMediaState(player.GetMediaState())) {
            case TMediaState::msStopped: return QStringLiteral("STOPPED");
            case TMediaState::msPaused: return QStringLiteral("PAUSED");
            case TMediaState::msPlaying: return QStringLiteral("PLAYING");
            default: return QStringLiteral("UNLOAD");
        }
    }
    if (n == QLatin1String("MOVIEPOSITION")) return QString::number(player.GetMovieCurrSync(0));
    if (n == QLatin1String("MOVIEDURATION")) return QString::number(player.GetDuration());
    if (n == QLatin1String("SAMICURSYNC")) return QString::number(fForm->Sync().GetSmiCurrSync());
    if (n == QLatin1String("SAMICURCLASS"))
        return ui.cmbLangKind->currentIndex() >= 0 ? ui.cmbLangKind->currentText() : QString();
    // The document's language classes, joined with commas.
    if (n == QLatin1String("SAMILANGS")) return fForm->Document().LangKind.ToStringList().join(QLatin1Char(','));
    if (n == QLatin1String("ONLISTTAB")) return TrueFalse(ui.PageControl1->currentIndex() == kListPage);
    return QString();
}

QString TFormMainScript::Cmd(const QString& n, const QString& param, bool hasParam) {
    // The only command that needs no parameter; every other one returns an empty string without
    // one.
    if (n == QLatin1String("GETCLIPBRDTEXT")) return QGuiApplication::clipboard()->text();
    if (!hasParam) return QString();
    // Runs the macro expander on the parameter and returns its text.
    if (n == QLatin1String("MACROEXECUTE") || n == QLatin1String("MACRO")) return fMacro.Execute(param);
    if (n == QLatin1String("SETCLIPBRDTEXT")) {
        QGuiApplication::clipboard()->setText(param);
        return QString();
    }
    const bool get = n == QLatin1String("GETEDITTEXT");
    if (!get && n != QLatin1String("SETEDITTEXT")) return QString();
    // The parameter names a script list object; when no such object exists, false is returned as
    // text.
    TVelList* list = VelObjects::GetList(param);
    if (!list) return BoolText(false);
    const bool onList = fForm->UI().PageControl1->currentIndex() == kListPage;
    TSciEdit* edit = fForm->CaptionEdit();
    if (get) {
        if (onList) {
            // On the list tab, SetSAMI(nullptr, QString(), 0) runs before the document is written
            // out as lines; in the editor, the editor's lines are taken as they stand.
            fForm->SetSAMI(nullptr, QString(), 0);
            TStrList lines;
            fForm->Document().Write(lines);
            list->Lines = lines.ToStringList();
        } else {
            list->Lines = edit->Lines().ToStringList();
        }
    } else if (onList) {
        // The document is rebuilt from the list's lines with the window's load options, then
        // refreshed in the same order the merge commands use: player, header controls, list,
        // status bar, modified mark.
        fForm->Document().SetSAMI(TStrList(list->Lines), fForm->EnvLoadOptions());
        if (fForm->OnDocumentChanged) fForm->OnDocumentChanged();
        fForm->UIChangeFromSAMIHeader();
        fForm->FillListFromDocument();
        fForm->StatusBarCaptionChange();
        fForm->SetDataModified(true, TModifiedOf::moList);
    } else {
        // The editor's lines are replaced, and only the editor is marked modified.
        edit->Lines().Assign(list->Lines);
        fForm->SetDataModified(true, TModifiedOf::moEdit);
    }
    return BoolText(true);
}

QString TFormMainScript::HotKey(const QString& key) {
    QString command;
    // "ALT" takes digits 0 to 9, "CTRL" and "CTRLF" 1 to 9, and "ALTSHIFT" only 1 to 4, so
    // "ALTSHIFT5" maps to no command and gives false.
    static const QRegularExpression kMacroKey(QStringLiteral("^(ALT|CTRL|CTRLF|ALTSHIFT)([0-9])$"));
    const QRegularExpressionMatch m = kMacroKey.match(key);
    if (m.hasMatch()) {
        const QString kind = m.captured(1);
        const int d = m.captured(2).toInt();
        if (kind == QLatin1String("ALT"))
            command = QStringLiteral("ActALT%1").arg(d);
        else if (kind == QLatin1String("CTRL") && d >= 1)
            command = QStringLiteral("ActCTRL%1").arg(d);
        else if (kind == QLatin1String("CTRLF") && d >= 1)
            command = QStringLiteral("ActCTRL_F%1").arg(d);
        else if (kind == QLatin1String("ALTSHIFT") && d >= 1 && d <= 4)
            command = QStringLiteral("ActALTSHIFT%1").arg(d);
    }
    // Fixed names that the pattern above can't match.
    for (const TActionName& a : kHotKeys)
        if (key == QLatin1String(a.Script)) command = QLatin1String(a.Command);
    // An unknown key gives false as text; a key that runs gives an empty string.
    if (command.isEmpty()) return BoolText(false);
    // A macro key whose script presses the key again: the nesting ends here as an error of the innermost script.
    if (TSAMIMacro::Depth() >= TSAMIMacro::MaxDepth)
        throw EVelScriptError(QStringLiteral("매크로가 너무 깊게 중첩되었습니다 (") +
                              QString::number(TSAMIMacro::MaxDepth) + QStringLiteral("단계)"));
    // The key runs at once, inside the calling script, and a macro key may start a nested script.
    fForm->Commands().Execute(command);
    return QString();
}

// Marks the exit as pending and checks once the event loop runs again.
void TFormMainScript::RequestExit() {
    // The window must outlive the script that asks for the close: it happens once the last script has returned.
    fExitPending = true;
    QTimer::singleShot(0, fForm, [this] {
        // Closes only when no run of the window is counted and no macro is nesting; otherwise the
        // last TRunGuard to go carries out the close.
        if (fRunning == 0 && TSAMIMacro::Depth() == 0 && fExitPending) {
            fExitPending = false;
            fForm->close();
        }
    });
}
