// The main window's command tables and menus, and the commands that belong to the window itself.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSet>
#include <QUrl>

#include "app/Env.h"
#include "app/KeyText.h"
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
    {{"ActWaveLane", "오디오 파형 보기(&A)", "", "", 0, cfCheckable}, &TFormMain::ActWaveLaneExecute},
    {{"ActShotAdd", "장면 전환 넣기(&H)", "Ctrl+Alt+K", ""}, &TFormMain::ActShotAddExecute},
    {{"ActShotRemove", "장면 전환 지우기(&G)", "Shift+Ctrl+Alt+K", ""}, &TFormMain::ActShotRemoveExecute},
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
    {{"ActFind", "찾기(&Y)...", "Ctrl+F", ""}, &TFormMain::ActFindExecute},
    {{"ActReplace", "바꾸기(&Z)...", "Ctrl+R", ""}, &TFormMain::ActReplaceExecute},
    {{"ActSyntaxColorOn", "자막 편집창 색상 적용(&L)", "", "", 0, cfCheckable}, &TFormMain::ActSyntaxColorOnExecute},
    {{"ActHeadering", "헤더넣기(&S)", "F9", "", 9}, &TFormMain::ActHeaderingExecute},
    {{"ActImport", "다른 형식자막 가져오기(&M)...", "Ctrl+I", ""}, &TFormMain::ActImportExecute},
    {{"ActExport", "다른 형식으로 내보내기(&O)...", "Ctrl+Alt+S", ""}, &TFormMain::ActExportExecute},
};

// Menu "기타명령(&E)".
const TFormCommand kOtherCommands[] = {
    {{"ActCheck", "자막 검증(&O)...", "F11", ""}, &TFormMain::ActCheckExecute},
    {{"ActSyncTool", "싱크 변환 툴(&T)...", "F12", ""}, &TFormMain::ActSyncToolExecute},
    {{"ActClassAddAll", "언어 클래스 수정(&U)...", "Ctrl+P", ""}, &TFormMain::ActClassAddAllExecute},
    {{"ActRawText", "순수 텍스트 얻기(&P)", "Ctrl+T", ""}, &TFormMain::ActRawTextExecute},
    {{"ActAppendMerge", "자막 병합(&V)...", "Ctrl+Ins", ""}, &TFormMain::ActAppendMergeExecute},
    {{"ActSortMerge", "자막 병합 - 싱크정렬(&X)...", "Shift+Ctrl+Ins", ""}, &TFormMain::ActSortMergeExecute},
    {{"ActDivByLang", "언어별 저장하기(&Y)...", "Ctrl+Alt+L", ""}, &TFormMain::ActDivByLangExecute},
    {{"ActDivBySync", "자막 나누기 - 싱크 기준(&Z)", "Ctrl+Alt+D", ""}, &TFormMain::ActDivBySyncExecute},
    {{"ActSrtAndTxt", "SRT 싱크와 자막 TXT 병합(&S)", "Ctrl+Alt+X", ""}, &TFormMain::ActSrtAndTxtExecute},
    {{"ActDelClear", "짧은 클리어-시작 구간 삭제(&Q)", "Ctrl+Del", ""}, &TFormMain::ActDelClearExecute},
    {{"ActDeleteDupClear", "지우기 반복 삭제(&R)", "Shift+Ctrl+Del", ""}, &TFormMain::ActDeleteDupClearExecute},
    {{"ActDeleteNL", "공백줄 삭제(&W)", "Ctrl+E", ""}, &TFormMain::ActDeleteNLExecute},
};

// Menu "도움(&W)".
const TFormCommand kHelpCommands[] = {
    {{"ActHelp", "도움말(&R)...", "F1", "", 1}, &TFormMain::ActHelpExecute},
    {{"ActGoHome", "홈페이지 방문(&S)...", "", ""}, &TFormMain::ActGoHomeExecute},
    {{"ActChangeLog", "개발이력(&T)...", "", ""}, &TFormMain::ActChangeLogExecute},
    {{"ActOpenAppData", "설정 데이터 폴더 열기(&U)...", "", ""}, &TFormMain::ActOpenAppDataExecute},
    {{"ActScriptEditor", "스크립트 편집기(&W)...", "Shift+Ctrl+F12", ""}, &TFormMain::ActScriptEditorExecute},
    {{"ActCurrentHeaderSetting", "현 헤더 재설정(&X)...", "Ctrl+F11", ""}, &TFormMain::ActCurrentHeaderSettingExecute},
    {{"ActHeaderSetting", "헤더/클래스 설정하기(&Y)...", "", ""}, &TFormMain::ActHeaderSettingExecute},
    {{"ActSetting", "설정하기(&Z)...", "", ""}, &TFormMain::ActSettingExecute},
};

// The editing commands: no main-menu entry, they fill the text view's context menu.
const TFormCommand kEditCommands[] = {
    {{"ActCopy", "복사하기", "Ctrl+C", ""}, &TFormMain::ActCopyExecute},
    {{"ActCut", "잘라내기", "Ctrl+X", ""}, &TFormMain::ActCutExecute},
    {{"ActPaste", "붙여넣기", "Ctrl+V", ""}, &TFormMain::ActPasteExecute},
    {{"ActDelete", "한줄삭제", "Ctrl+Y", ""}, &TFormMain::ActDeleteExecute},
    {{"ActAllSel", "전체선택", "Ctrl+A", ""}, &TFormMain::ActAllSelExecute},
};

// Commands without a main-menu entry.
const TFormCommand kHiddenCommands[] = {
    {{"ActSetSami", "재생창에 반영", "F8", "", 8}, &TFormMain::ActSetSamiExecute},
    {{"ActESC", "ESC", "Esc", ""}, &TFormMain::ActESCExecute},
    {{"ActCTRLF10", "단축키변경", "Ctrl+F10", "단축키변경"}, &TFormMain::ActCTRLF10Execute},
    {{"ActAutoSave", "자동저장", "", ""}, &TFormMain::ActAutoSaveExecute},
    {{"ActWaveNudgeBack", "현재 싱크 한 프레임 당기기", "Alt+Left", ""}, &TFormMain::ActWaveNudgeBackExecute},
    {{"ActWaveNudgeForward", "현재 싱크 한 프레임 밀기", "Alt+Right", ""}, &TFormMain::ActWaveNudgeForwardExecute},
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
                           {"ActWaveLane"},
                           {"ActShotAdd"},
                           {"ActShotRemove"},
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

const TMenuDef kOtherMenu{"기타명령(&E)",
                          {{"ActCheck"},
                           {"ActSpellCheck"},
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

// Every key of the window's commands, whether the command is built yet or not (the remappable ones at their
// form defaults; the settings' keys are added where they are read). The text view must never run an action of
// its own on one of them: a line swapped on Ctrl+T or a word deleted on Ctrl+Del where the user asked for a
// command.
const char* const kCommandKeys[] = {
    // 영상관련
    "Alt+O", "Alt+C", "F4", "F5", "F6", "Ctrl+.", "Ctrl+,", "Ctrl+Space", "Ctrl+Alt+Up", "Ctrl+Alt+Down", "Ctrl+Alt+M",
    "Ctrl+Alt+K", "Shift+Ctrl+Alt+K",
    // 자막관련
    "Ctrl+O", "Ctrl+S", "Shift+Ctrl+S", "Ctrl+I", "Ctrl+Alt+S", "Alt+X", "F2", "F3", "F9", "Ctrl+J", "Shift+Ctrl+J",
    "Ctrl+G", "Ctrl+Up", "Ctrl+Down", "Ctrl+F", "Ctrl+R",
    // 기타명령
    "F11", "F12", "F7", "Ctrl+P", "Ctrl+T", "Ctrl+Del", "Shift+Ctrl+Del", "Ctrl+Ins", "Shift+Ctrl+Ins", "Ctrl+E",
    "Ctrl+Alt+L", "Ctrl+Alt+D", "Ctrl+Alt+X",
    // 도움
    "F1", "Ctrl+F12", "Shift+Ctrl+F12", "Ctrl+F11",
    // Without a menu entry: editing, list rows, apply, Esc, the short-cut switch.
    "Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+Y", "Ctrl+A", "Ctrl+Z", "F8", "Ctrl+L", "Ctrl+U", "Shift+Ctrl+U",
    "Shift+Ctrl+L", "Shift+Ctrl+K", "Ctrl+Return", "Esc", "Ctrl+F10",
    // The macro keys.
    "Alt+0", "Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6", "Alt+7", "Alt+8", "Alt+9", "Ctrl+0", "Ctrl+1",
    "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9", "Ctrl+F1", "Ctrl+F2", "Ctrl+F3",
    "Ctrl+F4", "Ctrl+F5", "Ctrl+F6", "Ctrl+F7", "Ctrl+F8", "Ctrl+F9", "Shift+Alt+1", "Shift+Alt+2", "Shift+Alt+3",
    "Shift+Alt+4"};

// The text editor's context menu: the editing commands, then applying the text.
const std::vector<TMenuEntry> kEditorPopup{{"ActCopy"}, {"ActPaste"},  {"ActCut"}, {"ActDelete"},
                                           {"ActUndo"}, {"ActAllSel"}, {"-"},      {"ActSetSami"}};

// Any other control (an editable box, a list) takes the clipboard request as the key that asks for it; a key sent
// to the control itself runs no window short cut.
void SendStandardKey(QWidget* control, QKeySequence::StandardKey operation) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(operation);
    if (!control || keys.isEmpty()) return;
    const QKeyCombination key = keys.first()[0];
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(control, &release);
}

template <size_t N>
void AddTable(TCommandRegistry& reg, TFormMain* form, const TFormCommand (&table)[N]) {
    for (const TFormCommand& c : table) reg.Add(c.Info, [form, h = c.Handler] { (form->*h)(); });
}

}  // namespace

void TFormMain::RegisterCommands() {
    AddTable(*fCommands, this, kMovieCommands);
    AddTable(*fCommands, this, kSubtitleCommands);
    AddTable(*fCommands, this, kOtherCommands);
    AddTable(*fCommands, this, kHelpCommands);
    AddTable(*fCommands, this, kEditCommands);
    AddTable(*fCommands, this, kHiddenCommands);
    InstallFormatting();
    InstallWave();
    InstallSpelling();
    // An item that would lead nowhere is not offered.
    if (QAction* home = fCommands->Action(QStringLiteral("ActGoHome"))) home->setVisible(!HomePageUrl().isEmpty());
}

void TFormMain::ReleaseEditorKeys() {
    QSet<int> keys;
    auto add = [&keys](const QKeySequence& seq) {
        if (!seq.isEmpty()) keys.insert(seq[0].toCombined());
    };
    for (const char* key : kCommandKeys) add(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
    // Commands registered by other parts of the window, at their current and their form keys.
    for (const QString& name : fCommands->Names()) {
        if (QAction* a = fCommands->Action(name))
            for (const QKeySequence& seq : a->shortcuts()) add(seq);
        add(fCommands->DefaultShortCut(name));
    }
    // The remappable hot keys of the settings, both sets: Ctrl+F10 switches between them at any time.
    if (MyEnv && MyEnv->IniFile)
        for (const TSetting* s : cfg::ShortCutKeys) {
            for (const QString& text : {MyEnv->IniFile->Read(*s), QString::fromUtf8(s->Default)})
                if (const uint16_t code = KeyTextToShortCut(text)) add(QKeySequence(ShortCutToKeyCombination(code)));
        }
    for (const int key : keys) ui.CaptionEdit->ReleaseKey(QKeyCombination::fromCombined(key));
}

void TFormMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    for (const TMenuDef* m : {&kMovieMenu, &kSubtitleMenu, &kOtherMenu, &kHelpMenu}) fCommands->AddMenu(bar, *m);

    // The text view's context menu is the window's: its commands, its keys, its language.
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("EditorPopup"));
    fCommands->FillMenu(popup, kEditorPopup);
    ui.CaptionEdit->SetPopupMenu(popup);

    // The maintenance menu on the play lamp.
    auto* maintenance = new QMenu(this);
    QAction* regScript = maintenance->addAction(QStringLiteral("스크립트 확장자 현 실행파일에 등록"));
    connect(regScript, &QAction::triggered, this, [this] { RegisterScriptTypeExecute(); });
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

// The clipboard commands work in the edit box that has the focus, or in the text view.
void TFormMain::ActCopyExecute() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->copy();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(focus))
        box->copy();
    else if (focus == ui.CaptionEdit)
        ui.CaptionEdit->CopyToClipboard();
    else
        SendStandardKey(focus, QKeySequence::Copy);
}

void TFormMain::ActCutExecute() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->cut();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(focus))
        box->cut();
    else if (focus == ui.CaptionEdit)
        ui.CaptionEdit->CutToClipboard();
    else
        SendStandardKey(focus, QKeySequence::Cut);
}

void TFormMain::ActPasteExecute() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->paste();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(focus))
        box->paste();
    else if (focus == ui.CaptionEdit)
        ui.CaptionEdit->PasteFromClipboard();
    else
        SendStandardKey(focus, QKeySequence::Paste);
}

void TFormMain::ActDeleteExecute() {
    if (QApplication::focusWidget() == ui.CaptionEdit) ui.CaptionEdit->LineDelete();
}

void TFormMain::ActAllSelExecute() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->selectAll();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(focus))
        box->selectAll();
    else if (focus == ui.CaptionEdit)
        ui.CaptionEdit->SelectAll();
}

void TFormMain::ActESCExecute() {
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) active->close();
}

QString TFormMain::HelpFileName(const QString& page) {
    return MyEnv ? MyEnv->MyProgPath + QStringLiteral("help/") + page : QString();
}

void TFormMain::OpenWithDesktop(const QString& path) {
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        ShowMessageBox(QStringLiteral("다음 경로가 없어 열 수 없습니다.\n") + QDir::toNativeSeparators(path), mbOK,
                       mkError);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // Without a handler the desktop says nothing; the user gets the path to open by hand.
    auto notOpened = [path] {
        ShowMessageBox(QStringLiteral("이 경로를 열 프로그램을 찾지 못했습니다. 파일 관리자나 웹 브라우저에서 직접 "
                                      "여세요.\n") +
                           QDir::toNativeSeparators(path),
                       mbOK, mkWarning);
    };
    if (OnOpenUrl) {
        if (!OnOpenUrl(url)) notOpened();
        return;
    }
    // The desktop's opener is asked directly: through the platform it counts as opened once it has started, even
    // when it then finds no program for the file. Its exit says whether it did. It runs on without a parent, so that
    // a program it starts in its own place is never ended with this window.
    auto* opener = new QProcess;
    QObject::connect(opener, &QProcess::finished, this, [opener, notOpened](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0) notOpened();
    });
    QObject::connect(opener, &QProcess::errorOccurred, this, [this, opener, url, notOpened](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        opener->deleteLater();
        if (!QDesktopServices::openUrl(url)) notOpened();
    });
    opener->start(QStringLiteral("xdg-open"), {url.toString()});
}

void TFormMain::ActHelpExecute() { OpenWithDesktop(HelpFileName(QStringLiteral("index.html"))); }

void TFormMain::ActChangeLogExecute() { OpenWithDesktop(HelpFileName(QStringLiteral("changelog.html"))); }

void TFormMain::ActOpenAppDataExecute() {
    if (MyEnv) OpenWithDesktop(MyEnv->MyAppPath);
}

void TFormMain::RegisterFileTypeExecute() {
    TDesktopRegisterOptions o;
    o.ProgramPath = QCoreApplication::applicationFilePath();
    if (RegisterSubtitleType(o).MimeWritten)
        ShowMessageBox(QStringLiteral("SMI 확장자가 시스템에 등록 되었습니다"), mbOK, mkInformation);
}
