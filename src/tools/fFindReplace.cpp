/*
 * Drives the one find/replace window that every editor window shares. Open creates it or moves it
 * to the calling window, and points it at an editor through a callback that is asked again on
 * every action. SetMode switches between the short find layout and the taller replace layout. Each
 * button builds a fresh TTextSearch from the find text and the check boxes, so the search always
 * sees the editor's current text. Find and Replace start from the current selection in the chosen
 * direction and select the hit; CountAll and ReplaceAll scan the whole text. FFoundCnt and the
 * status panel report the outcome.
 */
#include "tools/fFindReplace.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/fMsg.h"
#include "editor/SciEdit.h"
#include "tools/TextSearch.h"

namespace {

// The pointer becomes null when the dialog deletes itself on close, so Open builds a new one.
QPointer<TFindReplaceDialog> gFindReplace;

// The replace row's height: what the window loses in find mode.
constexpr int kReplaceRow = 46;
// This is the replace-mode height; find mode is 192 - 46 = 146.
constexpr int kReplaceHeight = 192;
constexpr int kWidth = 420;
// The buttons form a column at the right, 100 px wide.
constexpr int kButtonX = 312, kButtonW = 100, kButtonH = 24;

}  // namespace

TFindReplaceDialog* TFindReplaceDialog::Instance() { return gFindReplace; }

namespace {

// Brings a hit into view: its line as the caret goes, and across with its line's start when the hit fits beside it
// (the caret alone would leave a long hit near the line start cut off at the left), else from the hit's start.
void ShowHit(TSciEdit* edit, int32_t start, int32_t end) {
    // ScrollCaret handles the vertical part, and the rest only sets the horizontal offset.
    // Example: with a view 400 px wide, a text left edge at 40 and a hit running 500 to 560 px
    // into its line, the hit does not fit beside the line start. If it is off screen, the offset
    // becomes 480, putting the hit's start 20 px right of the text edge.
    edit->ScrollCaret();
    auto x = [edit](int32_t pos) {
        return int(edit->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, long(pos)));
    };
    const int32_t lineStart = edit->PositionFromLine(edit->LineFromPosition(start));
    const int offset = int(edit->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET));
    // x() is measured after scrolling, so adding the offset gives where the line start sits at
    // offset 0.
    const int textLeft = x(lineStart) + offset;
    const int right = edit->viewport()->width();
    const int margin = 20;  // room after the hit, so it does not stand against the edge
    int wanted = offset;
    if (x(end) - x(lineStart) <= right - textLeft - margin)
        wanted = 0;
    else if (x(start) < textLeft || x(end) > right)
        wanted = std::max(0, x(start) - x(lineStart) - margin);
    // The offset is written only when it changes.
    if (wanted != offset) edit->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, wanted);
}

}  // namespace

TFindReplaceDialog* TFindReplaceDialog::Open(QWidget* parentForm, std::function<TSciEdit*()> editor, bool replaceMode) {
    if (!gFindReplace) gFindReplace = new TFindReplaceDialog(parentForm);
    TFindReplaceDialog* d = gFindReplace;
    if (d->FParentForm != parentForm) {
        // Another window's editor: the find window goes over that window.
        const bool wasVisible = d->isVisible();
        // setParent takes the flags explicitly so the dialog keeps its window flags. Because
        // setParent hides the widget, the dialog is shown again if it was visible.
        d->setParent(parentForm, d->windowFlags());
        if (wasVisible) d->show();
    }
    d->FParentForm = parentForm;
    d->fEditor = std::move(editor);
    // The position is set only for a hidden window, so a window the user has moved keeps its
    // place.
    if (!d->isVisible() && parentForm) d->move(parentForm->frameGeometry().topLeft() + QPoint(50, 100));
    d->SetMode(replaceMode);
    d->show();
    d->raise();
    d->activateWindow();
    d->edFindText->setFocus();
    return d;
}

void TFindReplaceDialog::CloseFor(QWidget* parentForm) {
    if (gFindReplace && gFindReplace->FParentForm == parentForm) gFindReplace->close();
}

TFindReplaceDialog::TFindReplaceDialog(QWidget* parentForm)
    : QDialog(parentForm, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                              Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFindReplaceDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("찾기 / 바꾸기"));

    lblFindTitle = new QLabel(QStringLiteral("찾을 내용"), this);
    edFindText = new QLineEdit(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    lblReplaceTitle = new QLabel(QStringLiteral("바꿀 내용"), this);
    lblReplaceTitle->setObjectName(QStringLiteral("lblReplaceTitle"));
    edReplaceText = new QLineEdit(this);
    edReplaceText->setObjectName(QStringLiteral("edReplaceText"));

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    BtnFind = button("BtnFind", QStringLiteral("찾 기"));
    // BtnFind is the only default button, so Enter in the text fields runs Find.
    BtnFind->setDefault(true);
    BtnReplace = button("BtnReplace", QStringLiteral("바 꾸 기"));
    BtnReplaceAll = button("BtnReplaceAll", QStringLiteral("모두 바꾸기"));
    BtnCountAll = button("BtnCountAll", QStringLiteral("모두 세기"));
    BtnCancel = button("BtnCancel", QStringLiteral("취 소"));

    ckCase = new QCheckBox(QStringLiteral("대/소문자 일치"), this);
    ckWord = new QCheckBox(QStringLiteral("단어 단위로"), this);
    ckRegExpr = new QCheckBox(QStringLiteral("정규식 사용"), this);
    gbDirection = new QGroupBox(QStringLiteral(" 찾기/바꾸기 방향 "), this);
    radioUP = new QRadioButton(QStringLiteral("위로"), gbDirection);
    radioDOWN = new QRadioButton(QStringLiteral("아래로"), gbDirection);
    radioDOWN->setChecked(true);
    radioUP->setGeometry(10, 22, 60, 20);
    radioDOWN->setGeometry(74, 22, 70, 20);

    PnlStatus = new QLabel(QStringLiteral("내용을 입력한 후, 찾기 또는 바꾸기를 실행하세요"), this);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    PnlStatus->setFrameShape(QFrame::Panel);
    PnlStatus->setFrameShadow(QFrame::Sunken);
    PnlStatus->setIndent(4);

    connect(BtnFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(BtnReplace, &QPushButton::clicked, this, [this] { Replace(); });
    connect(BtnReplaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(BtnCountAll, &QPushButton::clicked, this, [this] { CountAll(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
    // Regular expressions search downward only.
    connect(ckRegExpr, &QCheckBox::toggled, this, [this](bool on) {
        if (on) radioDOWN->setChecked(true);
        // Unchecking the box enables "up" again but leaves "down" selected.
        radioUP->setEnabled(!on);
    });

    // The flag starts as false so that SetMode(true) does not return early and lays out the
    // replace mode.
    fReplaceMode = false;
    SetMode(true);
}

bool TFindReplaceDialog::ReplaceMode() const { return fReplaceMode; }

QString TFindReplaceDialog::Status() const { return PnlStatus->text(); }

void TFindReplaceDialog::SetMode(bool replaceMode) {
    // Asking for the current mode does nothing, not even a relayout.
    if (replaceMode == fReplaceMode) return;
    fReplaceMode = replaceMode;
    const int shift = replaceMode ? kReplaceRow : 0;  // the controls below the replace row
    lblReplaceTitle->setVisible(replaceMode);
    edReplaceText->setVisible(replaceMode);
    BtnReplace->setVisible(replaceMode);
    BtnReplaceAll->setVisible(replaceMode);

    // The replace row's geometry is set in both modes; in find mode it is simply hidden.
    lblFindTitle->setGeometry(10, 8, 290, 18);
    edFindText->setGeometry(10, 26, 290, 24);
    lblReplaceTitle->setGeometry(10, 54, 290, 18);
    edReplaceText->setGeometry(10, 72, 290, 24);
    ckCase->setGeometry(10, 58 + shift, 130, 20);
    ckWord->setGeometry(10, 78 + shift, 130, 20);
    ckRegExpr->setGeometry(10, 98 + shift, 130, 20);
    gbDirection->setGeometry(150, 56 + shift, 150, 58);

    BtnFind->setGeometry(kButtonX, 10, kButtonW, kButtonH);
    if (replaceMode) {
        // "모두 세기" under "찾 기", the replace buttons below it.
        BtnCountAll->setGeometry(kButtonX, 38, kButtonW, kButtonH);
        BtnReplace->setGeometry(kButtonX, 66, kButtonW, kButtonH);
        BtnReplaceAll->setGeometry(kButtonX, 94, kButtonW, kButtonH);
        BtnCancel->setGeometry(kButtonX, 132, kButtonW, kButtonH);
        setWindowTitle(QStringLiteral("찾기 및 바꾸기"));
    } else {
        BtnCountAll->setGeometry(kButtonX, 38, kButtonW, kButtonH);
        BtnCancel->setGeometry(kButtonX, 86, kButtonW, kButtonH);
        setWindowTitle(QStringLiteral("찾 기"));
    }
    // The status panel takes the bottom 22 px of either height.
    const int height = replaceMode ? kReplaceHeight : kReplaceHeight - kReplaceRow;
    PnlStatus->setGeometry(0, height - 22, kWidth, 22);
    setFixedSize(kWidth, height);
}

// Null when no callback is set or the callback returns null. Every action then returns without
// doing anything.
TSciEdit* TFindReplaceDialog::Target() const { return fEditor ? fEditor() : nullptr; }

int32_t TFindReplaceDialog::SearchFlags() const {
    int32_t flags = 0;
    if (ckWord->isChecked()) flags |= kFindWholeWord;
    if (ckCase->isChecked()) flags |= kFindMatchCase;
    // Example: whole word plus match case gives 0x6.
    if (ckRegExpr->isChecked()) flags |= kFindRegExp;
    return flags;
}

bool TFindReplaceDialog::CheckFindText() {
    if (!edFindText->text().isEmpty()) return true;
    ShowMessageBox(QStringLiteral("내용을 입력하세요."), mbOK, mkWarning);
    return false;
}

void TFindReplaceDialog::NotFound() {
    PnlStatus->setText(QStringLiteral("문자열을 찾지 못했습니다 "));
    QApplication::beep();
}

bool TFindReplaceDialog::FindFrom(TSciEdit* edit, int32_t skipEmptyAt) {
    FFoundCnt = 0;
    TTextSearch search(edit, edFindText->text(), SearchFlags());
    // A regular expression forces the downward direction even if "up" is checked.
    const bool down = !radioUP->isChecked() || ckRegExpr->isChecked();
    // Down searches from the selection's end to the end of the text. Up searches from the
    // selection's start back to 0, where Find returns the last match before it. Neither direction
    // wraps around.
    const int32_t from = down ? edit->GetSelectionEnd() : edit->GetSelectionStart();
    const int32_t to = down ? edit->GetLength() : 0;
    int32_t start = 0, end = 0;
    if (!search.Find(from, to, start, end, skipEmptyAt)) {
        NotFound();
        return false;
    }
    FFoundCnt = 1;
    edit->SetSel(start, end);
    ShowHit(edit, start, end);
    PnlStatus->setText(QStringLiteral("찾았습니다"));
    return true;
}

void TFindReplaceDialog::Find() {
    if (!CheckFindText()) return;
    TSciEdit* edit = Target();
    if (!edit) return;
    // An empty match where the caret stands would be found again and again: the search goes on past it.
    const int32_t caret = edit->GetSelectionEnd();
    // Empty matches are skipped only when nothing is selected, that is, when the caret stands
    // alone.
    FindFrom(edit, edit->GetSelectionStart() == caret ? caret : -1);
}

// A view that follows the playing caption is read-only: nothing may be replaced nor reported as replaced.
bool TFindReplaceDialog::CanEdit(TSciEdit* edit) {
    if (!edit->ReadOnly()) return true;
    QApplication::beep();
    return false;
}

void TFindReplaceDialog::Replace() {
    if (!CheckFindText()) return;
    TSciEdit* edit = Target();
    if (!edit || !CanEdit(edit)) return;
    const int32_t selStart = edit->GetSelectionStart(), selEnd = edit->GetSelectionEnd();
    const bool down = !radioUP->isChecked() || ckRegExpr->isChecked();
    // The selected match is found again and replaced, not the one after it.
    const int32_t at = down ? selStart : selEnd;
    edit->SetSel(at, at);
    FFoundCnt = 0;
    TTextSearch search(edit, edFindText->text(), SearchFlags());
    int32_t start = 0, end = 0;
    const int32_t from = at, to = down ? edit->GetLength() : 0;
    // With no selection, an empty match at the caret is passed over, so repeated clicks do not
    // replace the same empty match over and over.
    if (!search.Find(from, to, start, end, selStart == selEnd ? at : -1)) {
        // When nothing is found, the original selection is restored.
        edit->SetSel(selStart, selEnd);
        NotFound();
        return;
    }
    FFoundCnt = 1;
    // Expand fills \0..\9 from this match's groups.
    const QString text = search.Expand(edReplaceText->text());
    edit->SetTargetStart(start);
    edit->SetTargetEnd(end);
    // The returned length is the replacement's byte length, so the new selection covers exactly
    // the inserted text.
    const int32_t length = edit->ReplaceTarget(text);
    edit->SetSel(start, start + length);
    ShowHit(edit, start, start + length);
    PnlStatus->setText(QStringLiteral("찾았습니다"));
}

void TFindReplaceDialog::CountAll() {
    if (!CheckFindText()) return;
    TSciEdit* edit = Target();
    if (!edit) return;
    TTextSearch search(edit, edFindText->text(), SearchFlags());
    // This counts over the whole text, whatever the selection or direction.
    FFoundCnt = search.CountAll();
    if (FFoundCnt == 0) return NotFound();
    PnlStatus->setText(QStringLiteral("[%1] 개 항목을 찾았습니다 ").arg(FFoundCnt));
}

void TFindReplaceDialog::ReplaceAll() {
    if (!CheckFindText()) return;
    TSciEdit* edit = Target();
    if (!edit || !CanEdit(edit)) return;
    TTextSearch search(edit, edFindText->text(), SearchFlags());
    // The count of replacements is kept in FFoundCnt; 0 means nothing was found.
    FFoundCnt = search.ReplaceAll(edReplaceText->text());
    if (FFoundCnt == 0) return NotFound();
    PnlStatus->setText(QStringLiteral("[%1] 개 항목이 바뀌었습니다 ").arg(FFoundCnt));
}
