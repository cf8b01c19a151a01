// The check report window: one at a time, not modal, its findings lead to their lines in the main window.
#include "tools/fCheckReport.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/fMsg.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"

namespace {

// The single report window. The destructor resets this, so after a close ShowReport builds a new
// window.
TFormSyncCheck* gInstance = nullptr;

// Esc closes the window even while the text view, which takes Esc for itself, has the focus.
class TEscCloses : public QObject {
public:
    // Its parent is the window, so the filter is destroyed with it.
    explicit TEscCloses(QWidget* window) : QObject(window), fWindow(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ShortcutOverride is taken as well. Accepting it keeps any shortcut on Esc from firing,
        // so the key arrives as a KeyPress.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc with a modifier passes through untouched.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        // Only the KeyPress closes the window, so one press closes it once.
        if (event->type() == QEvent::KeyPress) fWindow->close();
        event->accept();
        return true;
    }

private:
    QWidget* fWindow;
};

}  // namespace

// Example: "(LINE:00042)" gives 42 and "(LINE:123456)" gives 123456. A mark with no digits after
// it gives 0, and so does a line without the mark.
int FindingLine(const QString& reportLine) {
    static const QLatin1String kMark("(LINE:");
    const qsizetype at = reportLine.indexOf(kMark);
    if (at < 0) return 0;
    // The report pads to five digits; a document of 100,000 lines and more gives six, which must not be cut.
    qsizetype end = at + kMark.size();
    while (end < reportLine.size() && reportLine[end].isDigit()) ++end;
    bool ok = false;
    // ok is false when the digit run is empty, and the result is then 0.
    const int line = QStringView(reportLine).mid(at + kMark.size(), end - at - kMark.size()).toInt(&ok);
    return ok ? line : 0;
}

TFormSyncCheck* TFormSyncCheck::Instance() { return gInstance; }

// This is a top-level window that stays on top and is not modal, so the main window stays usable
// beside it.
TFormSyncCheck::TFormSyncCheck(QWidget* owner) : QDialog(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormSyncCheck"));
    setWindowTitle(QStringLiteral(" Calvetta - 자막 검증 결과"));
    // Closing deletes the window, which sends control to the destructor that resets gInstance.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    Panel1 = new QLabel(QStringLiteral("오류 보고 라인에서 마우스 더블클릭시 해당 라인 찾아줌"), this);
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel1->setFont(bold);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setMinimumHeight(28);

    edView = new TSciEdit(this);
    edView->setObjectName(QStringLiteral("edView"));
    QFont f(QStringLiteral("돋움체"));
    f.setPixelSize(12);
    edView->setFont(f);
    edView->SetEOLStyle(TEOLStyle::eolCRLF);
    edView->SetCodePage(65001);  // UTF-8
    edView->installEventFilter(new TEscCloses(this));
    connect(edView, &QsciScintillaBase::SCN_DOUBLECLICK, this,
            [this](int position, int, int) { GoToFinding(edView->LineFromPosition(position)); });

    BtnFix = new QPushButton(QStringLiteral("바로 고치기"), this);
    BtnFix->setObjectName(QStringLiteral("BtnFix"));
    BtnFix->setToolTip(QStringLiteral("커서가 있는 줄의 간격·장면 전환 끝을 규칙대로 고칩니다 (되돌리기 한 번으로 취소)"));
    // The button stays off until UpdateFixButton finds a CanFix that accepts the caret's line.
    BtnFix->setEnabled(false);
    connect(BtnFix, &QPushButton::clicked, this, [this] { BtnFixClick(); });
    // UPDATEUI follows caret moves and text changes, so the button stays in step with the line
    // under the caret.
    connect(edView, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { UpdateFixButton(); });
    BtnCopy = new QPushButton(QStringLiteral("메모리로 복사"), this);
    BtnSave = new QPushButton(QStringLiteral("파일로 저장"), this);
    BtnClose = new QPushButton(QStringLiteral("닫 기"), this);
    // With auto-default off, focusing one of these buttons does not make it the default, so Enter
    // does not copy, save or close.
    for (QPushButton* b : {BtnCopy, BtnSave, BtnClose}) b->setAutoDefault(false);
    connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnCopyClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnFix);
    buttons->addStretch(1);
    buttons->addWidget(BtnCopy);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 6);
    layout->setSpacing(4);
    layout->addWidget(Panel1);
    layout->addWidget(edView, 1);
    layout->addLayout(buttons);

    resize(480, 500);
    // Centred on the owner's top-level window, not on the owner widget itself.
    if (owner) move(owner->window()->frameGeometry().center() - rect().center());
}

TFormSyncCheck::~TFormSyncCheck() {
    if (gInstance == this) gInstance = nullptr;
}

TFormSyncCheck* TFormSyncCheck::ShowReport(const QStringList& lines, QWidget* owner) {
    if (!gInstance) gInstance = new TFormSyncCheck(owner);
    TFormSyncCheck* w = gInstance;
    // Reusing a window replaces its whole text with the new report.
    w->edView->LoadFromStrings(lines);
    w->edView->GotoPos(0);
    // The fix callbacks are cleared for each new report, so the caller sets them after this call
    // and the button starts disabled. OnGoToLine is kept from earlier calls.
    w->CanFix = nullptr;
    w->OnFix = nullptr;
    w->UpdateFixButton();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void TFormSyncCheck::GoToFinding(int reportLine) {
    // A report line with no line mark gives 0, and nothing happens.
    const int line = FindingLine(edView->Lines().Get(reportLine));
    if (line > 0 && OnGoToLine) OnGoToLine(line);
}

void TFormSyncCheck::UpdateFixButton() {
    const int line = edView->LineFromPosition(edView->GetCurrentPos());
    // With no CanFix set, the button is disabled.
    BtnFix->setEnabled(CanFix && CanFix(edView->Lines().Get(line)));
}

void TFormSyncCheck::BtnFixClick() {
    const int line = edView->LineFromPosition(edView->GetCurrentPos());
    const QString text = edView->Lines().Get(line);
    // CanFix is asked again at the moment of the click. When OnFix returns false, the report line
    // stays unchanged.
    if (!CanFix || !OnFix || !CanFix(text) || !OnFix(text)) return;
    // The line says it was fixed; its text no longer names a fix, so it cannot be made twice.
    edView->SetTargetStart(edView->PositionFromLine(line));
    // The target ends before the line's end-of-line characters, so only the line's text is
    // replaced and the line breaks stay.
    edView->SetTargetEnd(edView->GetLineEndPosition(line));
    edView->ReplaceTarget(text + QStringLiteral("  ✔ 고침"));
    // The line's text has changed, so CanFix is asked about it again.
    UpdateFixButton();
}

void TFormSyncCheck::BtnCopyClick() { QApplication::clipboard()->setText(edView->GetTextStr()); }

bool TFormSyncCheck::AskSaveName(QString& fileName) {
    // When set, this takes the place of the dialog, for example in tests.
    if (OnAskSaveName) return OnAskSaveName(fileName);
    fileName = QFileDialog::getSaveFileName(this, QStringLiteral("오류 내용 저장"), QString(),
                                            QStringLiteral("텍스트 파일 (txt) (*.txt)"));
    // A cancelled dialog gives an empty name, and nothing is saved.
    return !fileName.isEmpty();
}

void TFormSyncCheck::BtnSaveClick() {
    QString fileName;
    if (!AskSaveName(fileName)) return;
    try {
        // The bytes as the view holds them (UTF-8), so nothing the user typed into the report is lost.
        WriteFileAtomic(fileName, edView->GetTextBytes());
    } catch (const ECalvettaError& e) {
        // A failed write is shown as an error, and the window stays open.
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

void TFormSyncCheck::BtnCloseClick() {
    // The view's text is cleared before the window closes and is destroyed.
    edView->ClearAll();
    close();
}
