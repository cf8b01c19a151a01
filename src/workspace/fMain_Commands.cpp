// The main window's command tables and menus, and the commands that belong to the window itself.
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "app/Env.h"
#include "app/fMsg.h"
#include "editor/SciEdit.h"
#include "workspace/DesktopRegister.h"
#include "workspace/fMain.h"

namespace {

// One row per command: what the registry shows, and the window method that runs it.
struct TFormCommand {
    TCommandInfo Info;
    void (TFormMain::*Handler)();
};

// Menu "영상관련(&Z)".
const TFormCommand kMovieCommands[] = {
    {{"ActExit", "종료(&Y)", "", ""}, &TFormMain::ActExitExecute},
};

// Menu "자막관련(&Y)".
const TFormCommand kSubtitleCommands[] = {
    {{"ActSmiOpen", "자막열기(&J)...", "Ctrl+O", ""}, &TFormMain::ActSmiOpenExecute},
    {{"ActSave", "자막저장(&N)", "Ctrl+S", ""}, &TFormMain::ActSaveExecute},
    {{"ActSaveAs", "다른 이름으로 저장(&K)...", "Shift+Ctrl+S", ""}, &TFormMain::ActSaveAsExecute},
    {{"ActEncodingDefault", "디폴트(ANSI)(&A)", "", "", 0, 0, "encoding"}, &TFormMain::ActEncodingDefaultExecute},
    {{"ActEncodingUTF8", "유니코드(UTF-8)(&U)", "", "", 0, 0, "encoding"}, &TFormMain::ActEncodingUTF8Execute},
    {{"ActEncodingUnicode", "유니코드(LE)(&L)", "", "", 0, 0, "encoding"}, &TFormMain::ActEncodingUnicodeExecute},
    {{"ActSmiInit", "초기화(&P)", "Alt+X", ""}, &TFormMain::ActSmiInitExecute},
};

// Menu "도움(&W)".
const TFormCommand kHelpCommands[] = {
    {{"ActHelp", "도움말(&R)...", "F1", "", 1}, &TFormMain::ActHelpExecute},
    {{"ActChangeLog", "개발이력(&T)...", "", ""}, &TFormMain::ActChangeLogExecute},
    {{"ActOpenAppData", "설정 데이터 폴더 열기(&U)...", "", ""}, &TFormMain::ActOpenAppDataExecute},
};

// Commands without a main-menu entry.
const TFormCommand kHiddenCommands[] = {
    {{"ActSetSami", "재생창에 반영", "F8", "", 8}, &TFormMain::ActSetSamiExecute},
    {{"ActESC", "ESC", "Esc", ""}, &TFormMain::ActESCExecute},
    {{"ActCTRLF10", "단축키변경", "Ctrl+F10", "단축키변경"}, &TFormMain::ActCTRLF10Execute},
    {{"ActAutoSave", "자동저장", "", ""}, &TFormMain::ActAutoSaveExecute},
};

// The menus name every command of the window; those whose behaviour is not built yet stay out until
// their rows join the tables above.
const TMenuDef kAspectMenu{"화면비율조정(&Z)", {{"ActLetterBox"}, {"ActStretched"}}};
const TMenuDef kEncodingMenu{"인코딩(&I)", {{"ActEncodingDefault"}, {"ActEncodingUTF8"}, {"ActEncodingUnicode"}}};

const TMenuDef kMovieMenu{"영상관련(&Z)",
                          {{"ActMovieOpen"},
                           {"ActMovieClose"},
                           {"-"},
                           {"ActPlay"},
                           {"ActMoveBack"},
                           {"ActMoveFront"},
                           {"ActPause"},
                           {"ActStop"},
                           {"-"},
                           {"ActFastPlay"},
                           {"ActSlowPlay"},
                           {"ActNormalPlay"},
                           {"-"},
                           {nullptr, &kAspectMenu},
                           {"-"},
                           {"ActSoundUp"},
                           {"ActSoundDown"},
                           {"ActSoundMute"},
                           {"-"},
                           {"ActExit"}}};

const TMenuDef kSubtitleMenu{"자막관련(&Y)",
                             {{"ActSmiOpen"},
                              {"ActSave"},
                              {"ActSaveAs"},
                              {nullptr, &kEncodingMenu},
                              {"-"},
                              {"ActImport"},
                              {"ActExport"},
                              {"-"},
                              {"ActSmiInit"},
                              {"ActSyntaxColorOn"},
                              {"-"},
                              {"ActSync"},
                              {"ActClearSync"},
                              {"ActHeadering"},
                              {"-"},
                              {"ActCTRLJ"},
                              {"ActSHIFTCTRLJ"},
                              {"ActCTRLG"},
                              {"-"},
                              {"ActUP"},
                              {"ActDown"},
                              {"-"},
                              {"ActFind"},
                              {"ActReplace"}}};

const TMenuDef kOtherMenu{"기타명령(&X)",
                          {{"ActCheck"},
                           {"ActSyncTool"},
                           {"ActLastSync"},
                           {"-"},
                           {"ActClassAddAll"},
                           {"ActRawText"},
                           {"-"},
                           {"ActDelClear"},
                           {"ActDeleteDupClear"},
                           {"-"},
                           {"ActAppendMerge"},
                           {"ActSortMerge"},
                           {"ActDeleteNL"},
                           {"-"},
                           {"ActDivByLang"},
                           {"ActDivBySync"},
                           {"ActSrtAndTxt"}}};

const TMenuDef kHelpMenu{"도움(&W)",
                         {{"ActHelp"},
                          {"ActGoHome"},
                          {"ActChangeLog"},
                          {"ActOpenAppData"},
                          {"-"},
                          {"ActRunScript"},
                          {"ActScriptEditor"},
                          {"-"},
                          {"ActCurrentHeaderSetting"},
                          {"ActHeaderSetting"},
                          {"ActSetting"}}};

// The text editor's context menu: the editing commands, then applying the text.
const std::vector<TMenuEntry> kEditorPopup{{"ActCopy"}, {"ActPaste"},  {"ActCut"}, {"ActDelete"},
                                           {"ActUndo"}, {"ActAllSel"}, {"-"},      {"ActSetSami"}};

template <size_t N>
void AddTable(TCommandRegistry& reg, TFormMain* form, const TFormCommand (&table)[N]) {
    for (const TFormCommand& c : table) reg.Add(c.Info, [form, h = c.Handler] { (form->*h)(); });
}

}  // namespace

void TFormMain::RegisterCommands() {
    AddTable(*fCommands, this, kMovieCommands);
    AddTable(*fCommands, this, kSubtitleCommands);
    AddTable(*fCommands, this, kHelpCommands);
    AddTable(*fCommands, this, kHiddenCommands);
}

void TFormMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    for (const TMenuDef* m : {&kMovieMenu, &kSubtitleMenu, &kOtherMenu, &kHelpMenu}) fCommands->AddMenu(bar, *m);

    // Only once the editing commands exist does the editor get the program's own menu; until then the
    // component's menu (undo, cut, copy, paste, select all) is the better one.
    if (fCommands->Contains(QStringLiteral("ActCopy"))) {
        auto* popup = new QMenu(this);
        fCommands->FillMenu(popup, kEditorPopup);
        ui.CaptionEdit->SetPopupMenu(popup);
    }

    // The maintenance menu on the play lamp.
    auto* maintenance = new QMenu(this);
    QAction* reg = maintenance->addAction(QStringLiteral("자막파일 실행파일에 등록"));
    connect(reg, &QAction::triggered, this, [this] { RegisterFileTypeExecute(); });
    connect(ui.JvTransLED1, &QWidget::customContextMenuRequested, this,
            [this, maintenance](const QPoint& p) { maintenance->popup(ui.JvTransLED1->mapToGlobal(p)); });
}

// ---------------------------------------------------------------------------------------------------------------
// Commands of the window itself

void TFormMain::ActExitExecute() { close(); }

void TFormMain::SetSaveEncoding(TTextEncoding encoding) {
    fChosenEncoding = encoding;
    if (MyEnv) MyEnv->EncodingType = encoding;
    UseEncoding(encoding);
}

void TFormMain::UseEncoding(TTextEncoding encoding) {
    fEncoding = encoding;
    const char* name = encoding == TTextEncoding::encDefault   ? "ActEncodingDefault"
                       : encoding == TTextEncoding::encUnicode ? "ActEncodingUnicode"
                                                               : "ActEncodingUTF8";
    if (QAction* a = fCommands->Action(QLatin1String(name))) a->setChecked(true);
    ShowEncodingStatus();
}

void TFormMain::ActEncodingDefaultExecute() { SetSaveEncoding(TTextEncoding::encDefault); }
void TFormMain::ActEncodingUTF8Execute() { SetSaveEncoding(TTextEncoding::encUtf8); }
void TFormMain::ActEncodingUnicodeExecute() { SetSaveEncoding(TTextEncoding::encUnicode); }

void TFormMain::ActCTRLF10Execute() {
    if (!MyEnv) return;
    MyEnv->SetRemapKey(!MyEnv->FRemapKey);
    ApplyRemapShortCuts();
    UpdateCaption();
}

void TFormMain::ActESCExecute() {
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) active->close();
}

void TFormMain::ActHelpExecute() {
    if (MyEnv) QDesktopServices::openUrl(QUrl::fromLocalFile(MyEnv->MyProgPath + QStringLiteral("Calvetta.chm")));
}

void TFormMain::ActChangeLogExecute() {
    if (MyEnv) QDesktopServices::openUrl(QUrl::fromLocalFile(MyEnv->MyProgPath + QStringLiteral("changelog.txt")));
}

void TFormMain::ActOpenAppDataExecute() {
    if (MyEnv) QDesktopServices::openUrl(QUrl::fromLocalFile(MyEnv->MyAppPath));
}

void TFormMain::RegisterFileTypeExecute() {
    TDesktopRegisterOptions o;
    o.ProgramPath = QCoreApplication::applicationFilePath();
    if (RegisterSubtitleType(o).MimeWritten)
        ShowMessageBox(QStringLiteral("SMI 확장자가 시스템에 등록 되었습니다"), mbOK, mkInformation);
}
