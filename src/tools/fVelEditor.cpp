// The script editor window.
#include "tools/fVelEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "app/Env.h"
#include "app/QtPlatform.h"
#include "app/fMsg.h"
#include "document/RegExpr.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "script/Macro.h"
#include "script/uVelScript.h"
#include "tools/ColorBox.h"
#include "tools/fFindReplace.h"

namespace {

// A QPointer, so Instance() returns nullptr once the window has deleted itself on close.
QPointer<TFormVelEditor> gInstance;

// The size box lists 7 through 20, so item index = point size - 7. PrepareEditor, ApplyToEditors,
// WriteSettings and the constructor all convert with this offset.
constexpr int kMinFontSize = 7;
constexpr int kMaxFontSize = 20;
// Caption prefix of unsaved tabs. ActSaveDocExecute tests the status text for it to tell a new
// document from a file.
const char kNewCaption[] = "새문서 ";
const char kScriptFilter[] = "스크립트 파일 (*.vel);;모든 파일 (*)";

// A case-insensitive test of the name's end. It chooses between the "VEL" style and the "null"
// style.
bool IsVelName(const QString& name) { return name.endsWith(QLatin1String("vel"), Qt::CaseInsensitive); }

// Empty when there is no environment; open and save dialogs then start in their own default
// folder.
QString ScriptFolder() { return MyEnv ? MacroScriptFolder(MyEnv->MyProgPath, MyEnv->MyAppPath) : QString(); }

// Whether any line holds a character above the blank.
bool HasContent(const QString& text) {
    // Only characters above U+0020 count, so a text of spaces, tabs and line breaks counts as
    // empty and is not run.
    for (const QChar c : text)
        if (c.unicode() > 0x20) return true;
    return false;
}

}  // namespace

TScriptEditor::TScriptEditor(QWidget* parent) : QWidget(parent), Editor(new TSciEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Editor);
    // Each script editor uses CRLF line ends and keeps the indentation of the line above.
    Editor->SetEOLStyle(TEOLStyle::eolCRLF);
    Editor->SetIndentation(KeepIndent | TabIndents);
}

TEditorTabSheet::TEditorTabSheet(QWidget* parent) : QWidget(parent), Form(new TScriptEditor(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Form);
}

TFormVelEditor* TFormVelEditor::Instance() { return gInstance; }

// Has no Qt parent, so it is a top-level window of its own. The owner is only watched through the
// event filter, which lets this window put its questions before the owner closes.
TFormVelEditor::TFormVelEditor(QWidget* owner) : QMainWindow(nullptr), fOwner(owner) {
    gInstance = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FormVelEditor"));
    setWindowTitle(QStringLiteral("스크립트 편집기"));
    setAcceptDrops(true);
    BuildUI();
    resize(784, 562);
    if (owner) {
        owner->installEventFilter(this);
        // First centred on the owner; the stored geometry is applied after that, when a settings
        // store exists.
        move(owner->geometry().center() - rect().center());
    }
    // Placed before it is shown: a window moved while the window manager frames it can end with its frame above
    // the screen.
    if (MyEnv && MyEnv->IniFile) {
        const TIniStore& ini = *MyEnv->IniFile;
        PlaceOnScreen(this, QPoint(ini.ReadInteger(cfg::SE_W_LEFT), ini.ReadInteger(cfg::SE_W_TOP)),
                      QSize(ini.ReadInteger(cfg::SE_W_WIDTH), ini.ReadInteger(cfg::SE_W_HEIGHT)), owner);
    }

    // The setting defaults, used when no store is available.
    QString fontName = QString::fromUtf8(cfg::SE_FONT_NAME.Default);
    int fontSize = QByteArray(cfg::SE_FONT_SIZE.Default).toInt();
    QString backColor = QString::fromUtf8(cfg::SE_BACK_COLOR.Default);
    if (MyEnv && MyEnv->IniFile) {
        fontName = MyEnv->IniFile->Read(cfg::SE_FONT_NAME);
        fontSize = MyEnv->IniFile->ReadInteger(cfg::SE_FONT_SIZE);
        backColor = MyEnv->IniFile->Read(cfg::SE_BACK_COLOR);
    }
    // The name as stored, even when fontconfig stands another font in for it: closing must not rewrite it.
    cbFont->setEditText(fontName);
    // Stored sizes are clamped into the list: 25 gives index 13 (size 20), and 3 gives index 0
    // (size 7).
    cmbFontSize->setCurrentIndex(std::clamp(fontSize, kMinFontSize, kMaxFontSize) - kMinFontSize);
    // Colours are stored without the "cl" prefix, and WriteSettings strips it again. A stored name
    // the box does not know falls back to the default colour.
    if (!cbBackColor->SetColorIdent(QStringLiteral("cl") + backColor))
        cbBackColor->SetColorIdent(QStringLiteral("cl") + QString::fromUtf8(cfg::SE_BACK_COLOR.Default));
    ReadSyntaxFile();

    // Connected only after the stored values are in place, so loading them does not run
    // ApplyToEditors.
    connect(cbFont, &QComboBox::currentTextChanged, this, [this] { ApplyToEditors(); });
    connect(cmbFontSize, &QComboBox::currentIndexChanged, this, [this] { ApplyToEditors(); });
    connect(cbBackColor, &QComboBox::currentIndexChanged, this, [this] { ApplyToEditors(); });
}

TFormVelEditor::~TFormVelEditor() {
    TFindReplaceDialog::CloseFor(this);
    if (fOwner) fOwner->removeEventFilter(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

// The editor tabs and the function list side by side, above the message and help pages.
void TFormVelEditor::BuildUI() {
    BuildToolBar();
    BuildEditorTabs();
    BuildFunctionPanel();
    // The editor tabs take the extra width when the window grows; the function panel keeps its
    // width.
    SplitRight = new QSplitter(Qt::Horizontal);
    SplitRight->addWidget(PageControl1);
    SplitRight->addWidget(Panel3);
    SplitRight->setStretchFactor(0, 1);
    SplitRight->setStretchFactor(1, 0);
    SplitRight->setChildrenCollapsible(false);

    BuildMessagePanel();

    SplitBottom = new QSplitter(Qt::Vertical);
    SplitBottom->addWidget(SplitRight);
    SplitBottom->addWidget(Panel4);
    SplitBottom->setStretchFactor(0, 1);
    SplitBottom->setStretchFactor(1, 0);
    SplitBottom->setChildrenCollapsible(false);
    setCentralWidget(SplitBottom);

    StatusPanel0 = new QLabel;
    StatusPanel1 = new QLabel;
    StatusPanel1->setFixedWidth(120);
    statusBar()->addWidget(StatusPanel0, 1);
    statusBar()->addPermanentWidget(StatusPanel1);
}

void TFormVelEditor::BuildToolBar() {
    ToolBar = addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Builds one toolbar action. An empty key or hint skips the shortcut or the tooltip, and keys
    // are parsed in the portable form, such as "Ctrl+O".
    auto action = [this](const char* caption, const char* key, const char* hint, auto handler) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        if (*key) a->setShortcut(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
        // A tool tip only: a status tip would cover the file name and the caret position while pointed at.
        if (*hint) a->setToolTip(QString::fromUtf8(hint));
        // The shortcuts act only while this window is active and do not reach the main window.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, handler);
        ToolBar->addAction(a);
        return a;
    };
    ActNewDoc = action("신 규", "", "", [this] { ActNewDocExecute(); });
    ActOpenDoc = action("열 기", "Ctrl+O", "스크립트 열기", [this] { ActOpenDocExecute(); });
    ActSaveDoc = action("저 장", "Ctrl+S", "스크립트 저장", [this] { ActSaveDocExecute(); });
    ActCloseDoc = action("닫 기", "", "", [this] { ActCloseDocExecute(); });
    ToolBar->addSeparator();
    ActExecute = action("실 행", "F9", "스크립트 실행", [this] { ActExecuteExecute(); });
    // A long run keeps the window usable, so it can be stopped from here.
    ActStop = action("중 지", "Esc", "스크립트 실행 중지", [this] { ActStopExecute(); });
    ActStop->setEnabled(false);
    ToolBar->addSeparator();
    ActFindReplace = action("찾기 / 바꾸기", "Ctrl+F", "찾기 및 바꾸기", [this] { ActFindReplaceExecute(); });

    auto* spacer = new QWidget(ToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(spacer);
    ToolBar->addWidget(new QLabel(QStringLiteral(" 편집글꼴 "), ToolBar));
    cbFont = new QFontComboBox(ToolBar);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbFont->setEditable(true);
    cbFont->setFixedWidth(140);
    ToolBar->addWidget(cbFont);
    cmbFontSize = new QComboBox(ToolBar);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    for (int size = kMinFontSize; size <= kMaxFontSize; ++size) cmbFontSize->addItem(QString::number(size));
    // Index 3 is size 10, the starting size before the constructor selects the stored one.
    cmbFontSize->setCurrentIndex(10 - kMinFontSize);
    ToolBar->addWidget(cmbFontSize);
    ToolBar->addWidget(new QLabel(QStringLiteral("  배경색 "), ToolBar));
    cbBackColor = new TColorBox(ToolBar);
    cbBackColor->setObjectName(QStringLiteral("cbBackColor"));
    cbBackColor->setFixedWidth(120);
    ToolBar->addWidget(cbBackColor);
}

void TFormVelEditor::BuildEditorTabs() {
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
    QTabBar* strip = PageControl1->tabBar();
    strip->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* tabMenu = new QMenu(this);
    // Closes the active tab, not necessarily the tab that was right-clicked, since
    // ActCloseDocExecute works on ActiveTab().
    tabMenu->addAction(QStringLiteral("현재 탭 닫기 (&C)"), this, [this] { ActCloseDocExecute(); });
    connect(strip, &QWidget::customContextMenuRequested, this,
            [strip, tabMenu](const QPoint& p) { tabMenu->popup(strip->mapToGlobal(p)); });
}

// The built-in functions, a double click inserting one.
void TFormVelEditor::BuildFunctionPanel() {
    Panel3 = new QWidget;
    auto* rightLayout = new QVBoxLayout(Panel3);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    auto* treeLabel = new QLabel(QStringLiteral("내부 함수 목록"), Panel3);
    treeLabel->setToolTip(QStringLiteral("더블클릭시 편집창에 함수가 입력됩니다"));
    rightLayout->addWidget(treeLabel);
    TreeView1 = new QTreeWidget(Panel3);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(treeLabel->toolTip());
    rightLayout->addWidget(TreeView1);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowHelp(item); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { InsertFunction(item); });
}

// The run's messages with their level filters, and the help of the chosen function.
void TFormVelEditor::BuildMessagePanel() {
    Panel4 = new QWidget;
    auto* bottomLayout = new QVBoxLayout(Panel4);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    PageControl2 = new QTabWidget(Panel4);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    bottomLayout->addWidget(PageControl2);

    auto* messagesPage = new QWidget;
    auto* messagesLayout = new QHBoxLayout(messagesPage);
    messagesLayout->setContentsMargins(2, 2, 2, 2);
    ListView1 = new QListWidget(messagesPage);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    messagesLayout->addWidget(ListView1, 1);
    connect(ListView1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { JumpToMessage(item->text()); });
    auto* checks = new QVBoxLayout;
    ckError = new QCheckBox(QStringLiteral("오류"), messagesPage);
    ckError->setChecked(true);
    // Errors are always logged (ActExecuteExecute adds them unconditionally), so this box is
    // checked and cannot be changed.
    ckError->setEnabled(false);
    ckWarning = new QCheckBox(QStringLiteral("경고"), messagesPage);
    ckWarning->setChecked(true);
    ckInfo = new QCheckBox(QStringLiteral("정보"), messagesPage);
    ckDebug = new QCheckBox(QStringLiteral("상세"), messagesPage);
    for (QCheckBox* c : {ckError, ckWarning, ckInfo, ckDebug}) checks->addWidget(c);
    checks->addStretch();
    messagesLayout->addLayout(checks);
    PageControl2->addTab(messagesPage, QStringLiteral("오류 출력 "));

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    PageControl2->addTab(Memo1, QStringLiteral("함수 도움말"));
}

// ---------------------------------------------------------------------------------------------------------------
// The function tree

void TFormVelEditor::ReadSyntaxFile() {
    // Cleared first: a missing file leaves an empty tree. When Parse throws, fSyntax stays empty
    // and FillTree adds nothing.
    TreeView1->clear();
    fSyntax = TVelSyntaxTree();
    if (!MyEnv) return;
    const QString name = MyEnv->MyProgPath + QStringLiteral("VelSyntax.ini");
    if (!FileExists(name)) return;
    try {
        fSyntax = TVelSyntaxTree::Parse(SplitSourceLines(ReadTextFile(name)));
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
    FillTree();
}

void TFormVelEditor::FillTree() {
    // Recursive walk from each root. Every item keeps its node index under Qt::UserRole, and
    // ShowHelp and InsertFunction look the node up by that index.
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* parent, int node) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
        item->setText(0, fSyntax.Nodes[node].Caption);
        item->setData(0, Qt::UserRole, node);
        for (const int child : fSyntax.Nodes[node].Children) add(item, child);
    };
    for (const int root : fSyntax.Roots) add(nullptr, root);
}

void TFormVelEditor::ShowHelp(QTreeWidgetItem* item) {
    if (!item) return;
    const QString page = fSyntax.HelpPage(item->data(0, Qt::UserRole).toInt());
    // Nodes without a help page, such as group headings, leave the current help text and page in
    // place.
    if (page.isEmpty()) return;
    Memo1->setPlainText(page);
    PageControl2->setCurrentWidget(Memo1);
}

void TFormVelEditor::InsertFunction(QTreeWidgetItem* item) {
    TSciEdit* editor = ActiveEditor();
    if (!item || !editor) return;
    const QString text = fSyntax.InsertText(item->data(0, Qt::UserRole).toInt());
    // Nodes without insert text do nothing on a double click. Otherwise the text replaces the
    // selection, or goes in at the caret when nothing is selected.
    if (text.isEmpty()) return;
    editor->SetSelText(text);
    editor->setFocus();
}

// ---------------------------------------------------------------------------------------------------------------
// Tabs

int TFormVelEditor::TabCount() const { return PageControl1->count(); }

TEditorTabSheet* TFormVelEditor::Tab(int index) const {
    // The static_cast holds because every page is created by AddTab as a TEditorTabSheet.
    return static_cast<TEditorTabSheet*>(PageControl1->widget(index));
}

TEditorTabSheet* TFormVelEditor::ActiveTab() const {
    return static_cast<TEditorTabSheet*>(PageControl1->currentWidget());
}

TSciEdit* TFormVelEditor::ActiveEditor() const {
    TEditorTabSheet* tab = ActiveTab();
    return tab ? tab->Form->Editor : nullptr;
}

QString TFormVelEditor::TabCaption(int index) const { return PageControl1->tabText(index); }

int TFormVelEditor::GetPageIndex(const QString& fileName) const {
    for (int i = 0; i < TabCount(); ++i)
        if (Tab(i)->FileName == fileName) return i;
    return -1;
}

TEditorTabSheet* TFormVelEditor::AddTab() {
    auto* tab = new TEditorTabSheet;
    TSciEdit* editor = tab->Form->Editor;
    // The "*" of the caption follows the save point.
    editor->OnSavePointLeft = [this, tab](TSciEdit*) {
        const int i = PageControl1->indexOf(tab);
        if (i >= 0) PageControl1->setTabText(i, PageControl1->tabText(i) + QLatin1Char('*'));
    };
    editor->OnSavePointReached = [this, tab](TSciEdit*) {
        const int i = PageControl1->indexOf(tab);
        if (i < 0) return;
        const QString caption = PageControl1->tabText(i);
        const qsizetype star = caption.indexOf(QLatin1Char('*'));
        if (star >= 0) PageControl1->setTabText(i, caption.left(star));
    };
    // The caret position in the status bar follows each UI update of any editor, but UpdateCaret
    // ignores editors that are not active.
    connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this, editor](int) { UpdateCaret(editor); });
    PageControl1->addTab(tab, QString());
    return tab;
}

void TFormVelEditor::PrepareEditor(TSciEdit* editor, const QString& styleName) {
    editor->show();
    editor->setFocus();
    // The text is cleared and the style loaded before SetModified(false), so preparing the editor
    // does not count as an edit.
    editor->ClearAll();
    editor->SetCodePage(QsciScintillaBase::SC_CP_UTF8);
    QFont font(cbFont->currentText());
    font.setPointSize(cmbFontSize->currentIndex() + kMinFontSize);
    editor->setFont(font);
    editor->SetColor(cbBackColor->Color());
    if (MyEnv) MyEnv->LoadEditStyle(editor, styleName, true);
    editor->SetModified(false);
}

void TFormVelEditor::ApplyToEditors() {
    QFont font(cbFont->currentText());
    font.setPointSize(cmbFontSize->currentIndex() + kMinFontSize);
    for (int i = 0; i < TabCount(); ++i) {
        TSciEdit* editor = Tab(i)->Form->Editor;
        editor->setFont(font);
        editor->SetColor(cbBackColor->Color());
    }
}

void TFormVelEditor::TabChanged() {
    TEditorTabSheet* tab = ActiveTab();
    if (!tab) {
        StatusPanel0->clear();
        StatusPanel1->clear();
        return;
    }
    StatusPanel0->setText(tab->FileName.isEmpty() ? PageControl1->tabText(PageControl1->currentIndex())
                                                  : tab->FileName);
    UpdateCaret(tab->Form->Editor);
}

void TFormVelEditor::UpdateCaret(TSciEdit* editor) {
    if (editor != ActiveEditor()) return;
    const int32_t pos = editor->GetCurrentPos();
    const int32_t line = editor->LineFromPosition(pos);
    const int32_t column = pos - editor->PositionFromLine(line);
    StatusPanel1->setText(QStringLiteral("줄: %1, 열: %2").arg(line + 1).arg(column + 1));
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

void TFormVelEditor::ActNewDocExecute() {
    TEditorTabSheet* tab = AddTab();
    PageControl1->setCurrentWidget(tab);
    // The number is the tab count after adding: with two tabs open the new one is "새문서 3". Numbers
    // can repeat after tabs are closed.
    PageControl1->setTabText(PageControl1->indexOf(tab), QString::fromUtf8(kNewCaption) + QString::number(TabCount()));
    tab->FileName.clear();
    PrepareEditor(tab->Form->Editor, QStringLiteral("VEL"));
    StatusPanel0->setText(PageControl1->tabText(PageControl1->indexOf(tab)));
}

bool TFormVelEditor::OpenFile(const QString& fileName) {
    // An open file is found by exact name comparison and only its tab is activated. Callers pass
    // absolute paths so the same file matches.
    const int existing = GetPageIndex(fileName);
    if (existing >= 0) {
        PageControl1->setCurrentIndex(existing);
        return true;
    }
    // Read first: a file that cannot be read leaves the tabs as they were, rather than a tab named after the
    // file with nothing in it, whose save would empty the file.
    QString text;
    try {
        text = ReadTextFile(fileName);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        return false;
    }
    TEditorTabSheet* tab = nullptr;
    // A single empty, unnamed, unmodified tab, like the one the first show creates, is reused
    // instead of left beside the file.
    if (TabCount() == 1 && Tab(0)->FileName.isEmpty() && !Tab(0)->Form->Editor->GetModified() &&
        Tab(0)->Form->Editor->GetTextLength() == 0)
        tab = Tab(0);
    else
        tab = AddTab();
    PageControl1->setCurrentWidget(tab);
    PageControl1->setTabText(PageControl1->indexOf(tab), QFileInfo(fileName).fileName());
    tab->FileName = fileName;
    TSciEdit* editor = tab->Form->Editor;
    PrepareEditor(editor, IsVelName(fileName) ? QStringLiteral("VEL") : QStringLiteral("null"));
    editor->LoadFromString(text);
    // Set again after loading, so the loaded text becomes the save point and the caption shows no
    // "*".
    editor->SetModified(false);
    StatusPanel0->setText(fileName);
    UpdateCaret(editor);
    return true;
}

void TFormVelEditor::OpenArguments(const QStringList& args) {
    // Index 0, the program itself, is skipped. Only existing files with a .vel extension are
    // opened.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (FileExists(args[i]) && ExtractFileExt(args[i]).compare(QLatin1String(".vel"), Qt::CaseInsensitive) == 0)
            OpenFile(QFileInfo(args[i]).absoluteFilePath());
}

bool TFormVelEditor::AskOpenName(const QString& start, QString& name) {
    // Hooks that replace the dialog; tests set them. A hook's answer is used as is.
    if (OnAskOpenName) return OnAskOpenName(start, name);
    name = QFileDialog::getOpenFileName(this, QStringLiteral("스크립트 열기"), start, QString::fromUtf8(kScriptFilter));
    return !name.isEmpty();
}

bool TFormVelEditor::AskSaveName(const QString& start, QString& name) {
    if (OnAskSaveName) return OnAskSaveName(start, name);
    name = QFileDialog::getSaveFileName(this, QStringLiteral("스크립트 저장"), start, QString::fromUtf8(kScriptFilter));
    return !name.isEmpty();
}

void TFormVelEditor::ActOpenDocExecute() {
    // The folder of the last file opened is remembered for the next open; at first it is the
    // script folder.
    if (fOpenFolder.isEmpty()) fOpenFolder = ScriptFolder();
    QString name;
    if (!AskOpenName(fOpenFolder, name) || name.isEmpty()) return;
    fOpenFolder = QFileInfo(name).absolutePath();
    OpenFile(name);
}

namespace {

// Writable for this user and not write-protected for everyone: the superuser must not fill an installed folder.
bool WritableFolder(const QFileInfo& info) {
    // Besides write access for this user, at least one write bit must be set. A folder with no
    // write bits is rejected even for the superuser, who passes isWritable().
    return info.isDir() && info.isWritable() &&
           (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

}  // namespace

QString TFormVelEditor::WritableScriptFolder(const QString& progPath, const QString& perUserPath) {
    const QString folder = MacroScriptFolder(progPath, perUserPath);
    const QFileInfo info(folder);
    // An existing writable script folder is used. A missing one is created only when the program
    // folder is writable. Otherwise the per-user "Scripts/" folder is created and returned.
    if (WritableFolder(info) || (!info.exists() && WritableFolder(QFileInfo(progPath)) && QDir().mkpath(folder)))
        return folder;
    const QString own = perUserPath + QStringLiteral("Scripts/");
    QDir().mkpath(own);
    return own;
}

bool TFormVelEditor::ActSaveDocExecute() {
    TEditorTabSheet* tab = ActiveTab();
    if (!tab) {
        ShowMessageBox(QStringLiteral("뭘 저장하시게요? ^^"), mbOK, mkInformation);
        return false;
    }
    const QString shown = StatusPanel0->text();
    // A tab with a file shows its path in the status panel, so the dialog starts there. A new
    // document starts in a writable script folder.
    const QString start = !shown.startsWith(QString::fromUtf8(kNewCaption)) ? shown
                          : MyEnv ? WritableScriptFolder(MyEnv->MyProgPath, TMyEnv::PerUserFolder())
                                  : QString();
    QString name;
    if (!AskSaveName(start, name) || name.isEmpty()) return false;
    TSciEdit* editor = tab->Form->Editor;
    try {
        // Written as UTF-8 with a byte-order mark in front, through WriteFileAtomic. A failure
        // shows the error and leaves the tab modified and unnamed.
        WriteFileAtomic(name, QByteArrayLiteral("\xEF\xBB\xBF") + editor->GetTextBytes());
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        return false;
    }
    editor->SetModified(false);
    tab->FileName = name;
    PageControl1->setTabText(PageControl1->indexOf(tab), QFileInfo(name).fileName());
    if (tab == ActiveTab()) StatusPanel0->setText(name);
    // The style is loaded again because the new name may switch between "VEL" and "null".
    if (MyEnv) MyEnv->LoadEditStyle(editor, IsVelName(name) ? QStringLiteral("VEL") : QStringLiteral("null"), true);
    return true;
}

bool TFormVelEditor::EditCloseQuery() {
    TEditorTabSheet* tab = ActiveTab();
    if (!tab || !tab->Form->Editor->GetModified()) return true;
    const QString caption = PageControl1->tabText(PageControl1->indexOf(tab));
    switch (
        AskQuestion(caption + QStringLiteral(" 내용이 수정되었습니다. 저장하시겠습니까?"), mbYes | mbNo | mbCancel)) {
        // The tab goes only when its text was written: a cancelled dialog or a failed write keeps it.
        case idYes: return ActSaveDocExecute();
        case idNo: return true;
        // Cancel, or closing the question, keeps the tab.
        default: return false;
    }
}

bool TFormVelEditor::ActCloseDocExecute() {
    TEditorTabSheet* tab = ActiveTab();
    if (!tab) {
        ShowMessageBox(QStringLiteral("뭘 닫으시게요? ^^"), mbOK, mkInformation);
        return false;
    }
    if (!EditCloseQuery()) return false;
    // The tab is taken out of the widget, then deleted. TabChanged refreshes the status panels for
    // the tab that is now active, and the find dialog closes once no editor is left.
    PageControl1->removeTab(PageControl1->indexOf(tab));
    delete tab;
    TabChanged();
    if (TabCount() == 0) TFindReplaceDialog::CloseFor(this);
    return true;
}

void TFormVelEditor::ActFindReplaceExecute() {
    if (!ActiveTab()) return;
    // The dialog asks for the active editor through the lambda each time it is used, so it follows
    // tab switches.
    TFindReplaceDialog::Open(
        this, [this] { return ActiveEditor(); }, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Runs

void TFormVelEditor::DebugMessage(const QString& msg) {
    ListView1->addItem(msg);
    ListView1->scrollToBottom();
}

void TFormVelEditor::ActExecuteExecute() {
    // Since events are served during a run, F9 can arrive again; fScript set means a run is
    // already going, and the press is ignored.
    if (fScript) return;  // one run at a time; the window stays usable during it
    TEditorTabSheet* tab = ActiveTab();
    const QString text = tab ? tab->Form->Editor->GetTextStr() : QString();
    if (!HasContent(text)) {
        ShowMessageBox(QStringLiteral("실행할 내용이 없습니다 "), mbOK, mkInformation);
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    TVelScript script;
    // The host adds to the script only in normal run mode, or when there is no environment.
    if (OnPrepareScript && (!MyEnv || MyEnv->RunMode == TVELRunMode::rmNormal)) OnPrepareScript(script);
    // tab is non-null here, because an empty text has already returned. Includes are looked up
    // next to the saved file, or in the script folder for an unsaved tab.
    const QString folder =
        tab->FileName.isEmpty() ? ScriptFolder() : QFileInfo(tab->FileName).absolutePath() + QLatin1Char('/');
    ListView1->clear();
    // Errors are always logged; the other levels follow their boxes as they are when the run
    // starts.
    TVelLogTypes types = VelLogBit(TVelLogType::vltError);
    if (ckWarning->isChecked()) types |= VelLogBit(TVelLogType::vltWarning);
    if (ckInfo->isChecked()) types |= VelLogBit(TVelLogType::vltInfo);
    if (ckDebug->isChecked()) types |= VelLogBit(TVelLogType::vltDebug);
    script.SetLogTypes(types);
    script.SetOnLogMessage([this](const QString& msg) { DebugMessage(msg); });
    script.SetExceptMessageEnabled(false);
    if (!tab->FileName.isEmpty()) script.SetName(QFileInfo(tab->FileName).fileName());
    // The run serves the window's events between statements (see "Threads" in the architecture notes), so
    // Stop and the rest of the window answer while it runs.
    script.SetServeEvents(true);
    PageControl2->setCurrentIndex(0);

    // fScript points to the local script for the length of the run only. ActStopExecute,
    // closeEvent and eventFilter use it to ask for a stop.
    fScript = &script;
    ActExecute->setEnabled(false);
    ActStop->setEnabled(true);
    // Whatever leaves the run, the window must not keep pointing at the script that is gone.
    struct TRunEnd {
        TFormVelEditor* W;
        explicit TRunEnd(TFormVelEditor* w) : W(w) {}
        TRunEnd(const TRunEnd&) = delete;
        TRunEnd& operator=(const TRunEnd&) = delete;
        ~TRunEnd() {
            W->fScript = nullptr;
            W->ActExecute->setEnabled(true);
            W->ActStop->setEnabled(false);
            QApplication::restoreOverrideCursor();
        }
    };
    // Held in an optional so that reset() can end the run's state explicitly, before the pending
    // closes below are handled. The destructor runs on every way out, exceptions included.
    std::optional<TRunEnd> runEnd(std::in_place, this);
    try {
        script.LoadFromString(text, folder);
        script.Execute();
    } catch (const ECalvettaError& e) {
        // Errors of the log are in the list already; the others have no row there.
        if (!e.Message.isEmpty()) ShowMessageBox(e.Message, mbOK, mkError);
    } catch (const std::bad_alloc&) {
        ShowMessageBox(QStringLiteral("메모리가 부족하여 스크립트를 끝까지 실행하지 못했습니다"), mbOK, mkError);
    }
    runEnd.reset();

    // A close asked for during the run is carried out now, posted with zero delay so this call
    // returns first. A close of the owner wins: it passes through eventFilter again, which closes
    // this window first.
    if (fOwnerClosePending) {
        fOwnerClosePending = false;
        if (fOwner)
            QTimer::singleShot(0, fOwner, [owner = fOwner] {
                if (owner) owner->close();
            });
    } else if (fClosePending) {
        fClosePending = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TFormVelEditor::ActStopExecute() {
    // Only asks for a stop; the run ends at its next check, and ActExecuteExecute then does the
    // cleanup.
    if (fScript) fScript->RequestStop();
}

void TFormVelEditor::JumpToMessage(const QString& row) {
    // Matches rows such as "a.vel(12): message" and takes 12 as a 1-based line. A number above the
    // line count goes to the last line, and 0 does nothing.
    TRegExpr re(QStringLiteral("^.+\\(([0-9]+)\\): .*$"));
    if (!re.Exec(row)) return;
    const int n = re.Match(1).toInt();
    TSciEdit* editor = ActiveEditor();
    if (n <= 0 || !editor) return;
    const int32_t line = std::min(n, editor->GetLineCount()) - 1;
    editor->GotoPos(editor->PositionFromLine(line));
    editor->setFocus();
}

// ---------------------------------------------------------------------------------------------------------------
// Window events

void TFormVelEditor::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show restores the splitters, opens the files given on the command line and
    // creates a new tab.
    if (fShownOnce) return;
    fShownOnce = true;
    if (MyEnv && MyEnv->IniFile) {
        const TIniStore& ini = *MyEnv->IniFile;
        const int right = ini.ReadInteger(cfg::SE_W_SPLIT1);
        const int bottom = ini.ReadInteger(cfg::SE_W_SPLIT2);
        // The stored values are the function panel's width and the message panel's height, so the
        // editor area gets the rest. It is kept at 1 pixel or more.
        SplitRight->setSizes({std::max(1, SplitRight->width() - right), right});
        SplitBottom->setSizes({std::max(1, SplitBottom->height() - bottom), bottom});
        if (MyEnv->RunMode == TVELRunMode::rmEditScript) OpenArguments(ProgramArguments());
    }
    // After the first show there is always at least one tab.
    if (TabCount() == 0) ActNewDocExecute();
    if (MyEnv && MyEnv->FLogLevel > 4) try {
            MyEnv->WriteLog(QStringLiteral("Script editor shown with %1 tab(s)").arg(TabCount()));
        } catch (const ECalvettaError& e) {
            ShowMessageBox(e.Message, mbOK, mkError);
        }
}

void TFormVelEditor::WriteSettings() {
    if (!MyEnv || !MyEnv->IniFile) return;
    TIniStore& ini = *MyEnv->IniFile;
    ini.Write(cfg::SE_FONT_NAME, cbFont->currentText());
    // mid(2) drops the "cl" prefix, matching the constructor, which adds it back.
    ini.Write(cfg::SE_BACK_COLOR, cbBackColor->ColorIdent().mid(2));
    ini.WriteInteger(cfg::SE_FONT_SIZE, cmbFontSize->currentIndex() + kMinFontSize);
    ini.WriteInteger(cfg::SE_W_TOP, pos().y());
    ini.WriteInteger(cfg::SE_W_LEFT, pos().x());
    ini.WriteInteger(cfg::SE_W_WIDTH, width());
    ini.WriteInteger(cfg::SE_W_HEIGHT, height());
    // Stored as the panels' own sizes, which showEvent subtracts from the splitter sizes on the
    // next start.
    ini.WriteInteger(cfg::SE_W_SPLIT1, Panel3->width());
    ini.WriteInteger(cfg::SE_W_SPLIT2, Panel4->height());
}

void TFormVelEditor::closeEvent(QCloseEvent* event) {
    if (fScript) {
        // The run's log handler writes into this window: it stops first, and the close follows.
        fScript->RequestStop();
        fClosePending = true;
        event->ignore();
        return;
    }
    // Each tab is closed with its own question. A refusal stops the close, but tabs closed before
    // it stay closed.
    while (TabCount() > 0)
        if (!ActCloseDocExecute()) {
            event->ignore();
            return;
        }
    WriteSettings();
    if (fOwner) fOwner->removeEventFilter(this);
    event->accept();
}

bool TFormVelEditor::eventFilter(QObject* watched, QEvent* event) {
    // The main window closes this one first, with its questions; a refusal keeps both open.
    if (watched == fOwner && event->type() == QEvent::Close) {
        if (fScript) {
            fScript->RequestStop();
            fOwnerClosePending = true;
            event->ignore();
            return true;
        }
        // close() runs closeEvent, which asks about every modified tab. A refusal keeps the owner
        // open too; otherwise the event goes on to the owner.
        if (!close()) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormVelEditor::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; dropEvent and AcceptFiles filter them.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormVelEditor::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names.append(FileNameFromUrl(url));
    event->acceptProposedAction();
    AcceptFiles(names);
}

void TFormVelEditor::AcceptFiles(const QStringList& fileNames) {
    if (fileNames.isEmpty()) return;
    // Only the first dropped file is used, and only when it has a .vel extension.
    const QString& name = fileNames.first();
    if (ExtractFileExt(name).compare(QLatin1String(".vel"), Qt::CaseInsensitive) == 0) OpenFile(name);
}
