// The main window's playback part: the media panel in the left column, the playback commands, and the player's
// view of the window (settings, document, lock, log, status bar).
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QToolBar>

#include "app/Env.h"
#include "app/fMsg.h"
#include "document/Errors.h"
#include "document/SAMIFile.h"
#include "media/AudioSwitchStreams.h"
#include "media/ElementProperties.h"
#include "media/MediaDetail.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "media/fMediaInfo.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSync.h"
#include "workspace/fMain.h"

namespace {

// One row per playback command: what the registry shows, and the player's slot of the same name.
struct TPlayerCommand {
    // Handed to the registry's Add as it stands; the rows below give a name, a caption, a shortcut
    // and an empty fourth string, and some rows add two numbers and a group string such as
    // "aspect", which both aspect rows share.
    TCommandInfo Info;
    // A member function pointer, so each row can name its own player slot; RegisterCommands binds
    // it to the one player this object owns.
    void (TPlayerControl::*Slot)();
};

// Menu "영상관련(&Z)" (the window's own ActExit is registered with the window's commands).
const TPlayerCommand kPlayerCommands[] = {
    {{"ActMovieOpen", "동영상열기(&N)...", "Alt+O", ""}, &TPlayerControl::ActMovieOpen},
    {{"ActMovieClose", "동영상닫기(&O)", "Alt+C", ""}, &TPlayerControl::ActMovieClose},
    {{"ActPlay", "재생하기(&P)", "", ""}, &TPlayerControl::ActPlay},
    {{"ActMoveBack", "이전으로 이동(&Q)", "F4", "", 4}, &TPlayerControl::ActMoveBack},
    {{"ActMoveFront", "앞으로  이동(&R)", "F5", "", 5}, &TPlayerControl::ActMoveFront},
    {{"ActPause", "일시정지/재생(&S)", "F6", "", 6}, &TPlayerControl::ActPause},
    {{"ActStop", "정지(&T)", "", ""}, &TPlayerControl::ActStop},
    {{"ActFastPlay", "재생 속도 빠르게(&U)", "Ctrl+.", ""}, &TPlayerControl::ActFastPlay},
    {{"ActSlowPlay", "재생 속도 느리게(&V)", "Ctrl+,", ""}, &TPlayerControl::ActSlowPlay},
    {{"ActNormalPlay", "기본 속도 재생(&W)", "Ctrl+Space", ""}, &TPlayerControl::ActNormalPlay},
    {{"ActLetterBox", "여백남기기 (&LetterBox)", "", "", 0, 0, "aspect"}, &TPlayerControl::ActLetterBox},
    {{"ActStretched", "영상늘리기 (&Stretched)", "", "", 0, 0, "aspect"}, &TPlayerControl::ActStretched},
    {{"ActSoundUp", "소리 크게(&M)", "Ctrl+Alt+Up", ""}, &TPlayerControl::ActSoundUp},
    {{"ActSoundDown", "소리 작게(&X)", "Ctrl+Alt+Down", ""}, &TPlayerControl::ActSoundDown},
    {{"ActSoundMute", "소리 끄기(&L)", "Ctrl+Alt+M", ""}, &TPlayerControl::ActSoundMute},
};

// The width items of the video's menu: the video column at this share of the picture's width.
struct TWidthItem {
    // Shown as the item's text; the ampersand picks the accelerator digit.
    const char* Caption;
    // Passed unchanged to SetVideoWidthScale, so the 150% item sends 3 and 2, and the 50% item
    // sends 1 and 2.
    int Num, Den;
};
// The menu shows these items in this order, after the "미디어정보" item.
const TWidthItem kWidthItems[] = {
    {"영상  5&0% 너비로..", 1, 2},
    {"영상 &100% 너비로..", 1, 1},
    {"영상 1&50% 너비로..", 3, 2},
    {"영상 &200% 너비로..", 2, 1},
};

// The play lamp: lit while the window believes the media plays.
void SetLampLook(QLabel* lamp, bool on) {
    // Both looks keep the 7-pixel radius and change only the colour; Init's LampChanged connection
    // calls this with the player's flag.
    lamp->setStyleSheet(on ? QStringLiteral("background: #30e030; border-radius: 7px;")
                           : QStringLiteral("background: #404040; border-radius: 7px;"));
}

}  // namespace

// The panel has to exist before the player is made, because the player takes fPanel as its last
// argument; this object is passed to the player three times.
TFormMainMedia::TFormMainMedia(TFormMain* form) : fForm(form), fDocument(form->Document()) {
    InstallPanel();
    // This runs after InstallPanel for the reason given above; swapping the two lines would hand
    // the player a null panel.
    fPlayer = std::make_unique<TPlayerControl>(this, this, this, fPanel);
}

// Defaulted here, where TPlayerControl is a complete type through its include, so the unique_ptr
// can destroy it.
TFormMainMedia::~TFormMainMedia() = default;

// The panel is a child of the left column, so Qt deletes it with that column; SetMediaPanel then
// gives it to the window's UI.
void TFormMainMedia::InstallPanel() {
    fPanel = new TMediaPanel(fForm->UI().pnlLeft);
    fPanel->setObjectName(QStringLiteral("MediaPanel"));
    fForm->UI().SetMediaPanel(fPanel);
    // The status strip must fit the narrowest left column (380 pixels) with the longest caption number.
    if (QWidget* strip = fPanel->LblPlayStatus->parentWidget()) {
        // Only the status strip gets the smaller copy, so the rest of the panel keeps the window
        // font.
        QFont small = strip->font();
        // The size drops by 1.5 points but never below 6: 9 becomes 7.5 and 7 becomes 6. A font
        // sized in pixels reports -1 here, and then the size comes out as 6.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
        strip->setFont(small);
        // The tighter spacing is set only when the strip has a layout.
        if (strip->layout()) strip->layout()->setSpacing(4);
    }
}

// The order matters. Commands come first because the video menu looks them up by name. The
// connections come before fPlayer->Init, so any lamp or aspect signal that Init emits already
// reaches the window.
void TFormMainMedia::Init() {
    // BuildVideoMenu takes actions from the registry by name, so this call must come before it.
    RegisterCommands();
    BuildVideoMenu();
    TFormMainUI& ui = fForm->UI();
    // The lamp is the context object, so Qt drops this connection if the lamp is destroyed before
    // the player.
    QObject::connect(fPlayer.get(), &TPlayerControl::LampChanged, ui.JvTransLED1,
                     [lamp = ui.JvTransLED1](bool on) { SetLampLook(lamp, on); });
    // Only the action that matches the mode is checked here, and a name the registry doesn't hold
    // is skipped.
    QObject::connect(fPlayer.get(), &TPlayerControl::AspectModeChanged, fForm, [this](bool letterBox) {
        const QString name = letterBox ? QStringLiteral("ActLetterBox") : QStringLiteral("ActStretched");
        if (QAction* a = fForm->Commands().Action(name)) a->setChecked(true);
    });
    // The window passes file names for playback through this hook, so it needs no direct access to
    // the player.
    fForm->OnOpenMedia = [this](const QString& fileName) { fPlayer->MovieOpen(fileName); };
    // The window calls this hook after it replaces the document's content (merges, plain text,
    // script edits), so the caption style follows the new header.
    fForm->OnDocumentChanged = [this] { DocumentChanged(); };
    fPlayer->Init();
}

// Every row of kPlayerCommands becomes a registry command; the callback holds the raw player
// pointer, which stays valid as long as fPlayer does.
void TFormMainMedia::RegisterCommands() {
    TCommandRegistry& reg = fForm->Commands();
    TPlayerControl* player = fPlayer.get();
    // For example, the ActPause row registers F6, and firing it calls player->ActPause().
    for (const TPlayerCommand& c : kPlayerCommands) reg.Add(c.Info, [player, slot = c.Slot] { (player->*slot)(); });
    // The play tool bar: the commands a timing session uses all the time.
    const struct {
        const char* Name;
        QStyle::StandardPixmap Icon;
    } buttons[] = {{"ActPlay", QStyle::SP_MediaPlay},
                   {"ActPause", QStyle::SP_MediaPause},
                   {"ActStop", QStyle::SP_MediaStop},
                   {"ActMoveBack", QStyle::SP_MediaSeekBackward},
                   {"ActMoveFront", QStyle::SP_MediaSeekForward}};
    // The tool bar reuses the registered QAction objects instead of making new ones, so a button
    // and its menu entry share their enabled and checked state.
    QToolBar* bar = fForm->UI().PlayToolBar;
    for (const auto& b : buttons) {
        // This depends on the loop above having already added each of these names.
        QAction* a = reg.Action(QLatin1String(b.Name));
        // The icons come from the tool bar's own style, so they match the platform theme.
        a->setIcon(bar->style()->standardIcon(b.Icon));
        bar->addAction(a);
    }
}

// One context menu, parented to the panel, serves both the video window and the alternate caption
// window.
void TFormMainMedia::BuildVideoMenu() {
    TCommandRegistry& reg = fForm->Commands();
    // The panel owns the menu, so the menu is deleted along with the panel.
    auto* menu = new QMenu(fPanel);
    for (const char* name : {"ActPlay", "ActPause", "ActStop", "ActMovieClose"})
        menu->addAction(reg.Action(QLatin1String(name)));
    menu->addSeparator();
    fVideoMenu = menu;
    // This submenu and the audio one start empty; UpdateVideoMenu fills them each time the menu
    // opens.
    fFilterMenu = menu->addMenu(QStringLiteral("필터 (&T)"));
    fAudioMenu = menu->addMenu(QStringLiteral("오디오 선택 (&A)"));
    fAudioMenu->setEnabled(false);
    QObject::connect(menu->addAction(QStringLiteral("미디어정보 (&I)")), &QAction::triggered, fForm,
                     [this] { ShowMediaInformation(); });
    // Rebuilding on aboutToShow lets the filter and audio lists follow whatever media is loaded at
    // that moment.
    QObject::connect(menu, &QMenu::aboutToShow, fForm, [this] { UpdateVideoMenu(); });
    TPlayerControl* player = fPlayer.get();
    // Each item captures its row by value; the caption points at static text, so the copy stays
    // valid.
    for (const TWidthItem& w : kWidthItems)
        QObject::connect(menu->addAction(QString::fromUtf8(w.Caption)), &QAction::triggered, player,
                         [player, w] { player->SetVideoWidthScale(w.Num, w.Den); });
    menu->addSeparator();
    // When the window has registered its own ActExit, that shared action is used; otherwise a
    // local item closes the window.
    if (QAction* exit = reg.Action(QStringLiteral("ActExit")))
        menu->addAction(exit);
    else
        QObject::connect(menu->addAction(QStringLiteral("종료(&Y)")), &QAction::triggered, fForm,
                         [form = fForm] { form->close(); });
    // Both windows open the same menu at the click point, which is mapped to screen coordinates.
    for (QWidget* w : {static_cast<QWidget*>(fPanel->VideoWindow), static_cast<QWidget*>(fPanel->AlterCaptionWindow)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                         [menu, w](const QPoint& p) { menu->popup(w->mapToGlobal(p)); });
    }
}

// The two submenus are rebuilt from scratch every time the menu is about to show.
void TFormMainMedia::UpdateVideoMenu() {
    // Element names are shown as they are: an ampersand in one is no accelerator.
    auto literal = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    // clear() deletes the actions the menu owns, and their connections go with them, so showing
    // the menu again and again doesn't pile up entries.
    fFilterMenu->clear();
    // Each item captures only its index; ShowFilterProperties checks the index again, because the
    // list may have been rebuilt before the item fires.
    for (int i = 0; i < fFilters.Count(); ++i)
        QObject::connect(fFilterMenu->addAction(literal(fFilters.Entry(i).Name)), &QAction::triggered, fForm,
                         [this, i] { ShowFilterProperties(i); });
    // An empty filter list leaves the submenu greyed out rather than hidden.
    fFilterMenu->setEnabled(fFilters.Count() > 0);

    fAudioMenu->clear();
    fAudioMenu->setEnabled(false);
    QStringList names;
    int active = -1;
    // The submenu stays disabled unless there are at least two streams to choose from; a file with
    // a single audio track returns 1 and stops here.
    if (fPlayer->GetAudioStreams(names, active) <= 1) return;
    for (int stream = 0; stream < names.size(); ++stream) {
        QAction* a = fAudioMenu->addAction(literal(AudioMenuCaption(stream, names[stream])));
        a->setCheckable(true);
        // The playing stream is shown checked and disabled, so choosing it again is not possible.
        a->setChecked(stream == active);
        a->setEnabled(stream != active);
        // SetAudioStream receives the menu item number that AudioMenuItemOfStream gives, not the
        // stream index.
        const int item = AudioMenuItemOfStream(stream);
        QObject::connect(a, &QAction::triggered, fForm, [this, item] { fPlayer->SetAudioStream(item); });
    }
    fAudioMenu->setEnabled(true);
}

// An index outside the current list does nothing. An element with a property page opens it
// modally; any other element gets an information message instead.
void TFormMainMedia::ShowFilterProperties(int index) {
    if (index < 0 || index >= fFilters.Count()) return;
    const TFilterEntry& entry = fFilters.Entry(index);
    if (QDialog* page = CreateElementPropertyPage(entry.Element, entry.Name, fForm)) {
        page->exec();
        return;
    }
    ShowMessageBox(QStringLiteral(" ") + entry.Name + QStringLiteral(" 는 등록정보 페이지가 없습니다."), mbOK,
                   mkInformation);
}

// Does nothing while no media is active; a failure reading the file is shown as an error box
// instead of being thrown on.
void TFormMainMedia::ShowMediaInformation() {
    if (!fPlayer->IsActive()) return;
    try {
        ShowMediaInfo(fPlayer->MovieFileName, fForm);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

// The list is rebuilt from the player's current pipeline; each line the rebuild reports is logged
// only at log level 2 or higher.
void TFormMainMedia::RebuildFilterList() {
    fFilters.Reconstruct(fPlayer->Graph().Pipeline(), [this](const QString& line) {
        if (LogLevel() >= 2) WriteLog(line);
    });
}

void TFormMainMedia::ClearFilterList() { fFilters.Clear(); }

// Same as the free function, except that its error text is returned in place of the description.
QString TFormMainMedia::MediaDescription(const QString& fileName) const {
    try {
        return ::MediaDescription(fileName);
    } catch (const ECalvettaError& e) {
        // A count the library gives as no number: the log says so instead of the description.
        return e.Message;
    }
}

void TFormMainMedia::Show() { fPlayer->Show(); }

void TFormMainMedia::Shutdown() { fPlayer->Shutdown(); }

// Copies the document's font, colour, alignment and margins into the player's caption style.
void TFormMainMedia::DocumentChanged() {
    const TSAMIFont& f = fDocument.Font();
    QFont font(f.Name);
    // A zero or negative size in the document is raised to 1 point, so QFont always gets a usable
    // size.
    font.setPointSize(std::max(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    // The colour is stored with red in the lowest byte: 0x0000FF gives pure red and 0xFF0000 gives
    // pure blue.
    const QColor colour(f.Color & 0xFF, (f.Color >> 8) & 0xFF, (f.Color >> 16) & 0xFF);
    // Alignment 0 is left and 1 is right; every other value, out-of-range ones included, is
    // centred.
    const TCaptionAlignment alignment = fDocument.Alignment() == 0   ? TCaptionAlignment::taLeftJustify
                                        : fDocument.Alignment() == 1 ? TCaptionAlignment::taRightJustify
                                                                     : TCaptionAlignment::taCenter;
    const TMarginRect m = fDocument.GetMargin();
    fPlayer->SetCaptionStyle(font, colour, alignment, TCaptionMargin{m.Left, m.Top, m.Right, m.Bottom});
    // The caption on screen came from the old document: the new one's caption replaces it on its own frame.
    fPlayer->CaptionSourceChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// What the player asks of the window

TMediaSettings TFormMainMedia::MediaSettings() const {
    // Without an environment or an ini store, the player gets default settings.
    const TIniStore* ini = MyEnv ? MyEnv->IniFile.get() : nullptr;
    if (!ini) return TMediaSettings();
    TMediaSettings s = TMediaSettings::Read(*ini);
    s.LogLevel = int(MyEnv->FLogLevel);  // the level in force, which the command line may have raised
    return s;
}

// Writes true only; nothing in this method resets the flag. Without an ini store it does nothing.
void TFormMainMedia::StoreForceLoading() {
    if (MyEnv && MyEnv->IniFile) MyEnv->IniFile->WriteBool(cfg::FORCE_LOADING, true);
}

void TFormMainMedia::StoreMovieFolder(const QString& folder) {
    if (MyEnv && MyEnv->IniFile) MyEnv->IniFile->Write(cfg::MOVIE_FOLDER, folder);
}

bool TFormMainMedia::DocumentModified() const { return fForm->Modified().GetModified(); }

QString TFormMainMedia::DocumentFileName() const { return fForm->SmiFileName(); }

bool TFormMainMedia::FindCompanionSubtitle(const QString& mediaFile, QString& subtitleFile) const {
    return ::FindCompanionSubtitle(mediaFile, subtitleFile);
}

void TFormMainMedia::SmiOpen(const QString& fileName) { fForm->SmiOpen(fileName); }

int TFormMainMedia::LanguageIndex() const { return fForm->UI().cmbLangKind->currentIndex(); }

// fPlayer is still null while TPlayerControl's own constructor runs, because make_unique assigns
// it only afterwards; a call made then passes an empty name.
void TFormMainMedia::StatusBarCaptionChange() { fForm->SetMovieFileName(fPlayer ? fPlayer->MovieFileName : QString()); }

// The playback rate goes to the fifth status bar panel.
void TFormMainMedia::ShowRateStatus(const QString& text) { fForm->UI().StatusPanels[4]->setText(text); }

void TFormMainMedia::SetVideoColumnWidth(int width) { fForm->SetLeftColumnWidth(width); }

// Level 0 when no environment exists, which keeps RebuildFilterList's level-2 lines out of the
// log.
int TFormMainMedia::LogLevel() const { return MyEnv ? int(MyEnv->FLogLevel) : 0; }

// Does nothing when there is no environment.
void TFormMainMedia::WriteLog(const QString& line) {
    if (!MyEnv) return;
    try {
        MyEnv->WriteLog(line);
    } catch (const ECalvettaError&) {
        // A log that cannot be written must not stop playback.
    }
}

bool TFormMainMedia::Filled() const { return fDocument.Filled(); }

// Counts every lookup, and separately the ones made off the GUI thread, after the assertion has
// had its say.
bool TFormMainMedia::FindSyncStripText(int CurrSync, int LangIndex, QString& sText, int& RealSync) {
    AssertOnGuiThread();
    ++fLookups;
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        ++fLookupsOffGui;
    // The document takes an int32_t by reference, so the value goes through a temporary and is
    // copied back into RealSync.
    int32_t real = RealSync;
    const bool changed = fDocument.FindSyncStripText(CurrSync, LangIndex, sText, real);
    RealSync = real;
    return changed;
}

int TFormMainMedia::CaptionNum() const { return fDocument.CaptionNum().CaptionNum; }

int TFormMainMedia::SyncNum() const { return fDocument.CaptionNum().SyncNum; }

// ---------------------------------------------------------------------------------------------------------------

void TFormMain::CreateMedia() {
    // The media part is built and initialised first, because the sync part takes a pointer to its
    // player.
    fMedia = std::make_unique<TFormMainMedia>(this);
    fMedia->Init();
    // Stamping and the list's editing belong to the window; they read the position from the player.
    fSync = std::make_unique<TFormMainSync>(this, &fMedia->Player());
    // The sync commands are registered after the media commands, which Init registered.
    fSync->RegisterCommands();
}
