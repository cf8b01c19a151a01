/*
 * Runs the sync list's find window, a single non-modal window held in gGridFind and given a fresh
 * target on each Open. Every action first turns the find text and the three option boxes into a
 * whole-cell pattern with BuildPattern, then tests one grid column per row: column 0 when the sync
 * radio is on, 3 for text. Find walks from the row beside the current one and selects the first
 * hit. CountAll adds GridCountMatches over all rows. The outcome goes to FFoundCnt and the status
 * label.
 */
#include "tools/fGridFindReplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/fMsg.h"
#include "document/RegExpr.h"
#include "document/StrGrid.h"

namespace {

// QPointer goes null once the window destroys itself on close (WA_DeleteOnClose), so the next Open
// builds a new one.
QPointer<TGridFindReplaceDialog> gGridFind;

// Puts a backslash before each character in the set, so "a.b" becomes "a\.b"; reserving twice the
// size covers a text where every character is escaped.
QString EscapePlain(const QString& text) {
    static const QString special = QStringLiteral("\\[](){}*?.+|^$");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c)) out += u'\\';
        out += c;
    }
    return out;
}

}  // namespace

// For "ab" as plain text without whole words this gives "^(.*)(?:ab)(.*)$". In the whole-word form
// "[ ]{0}" matches the empty text, so each outer group is either empty or reaches a
// non-alphanumeric neighbour.
QString GridFindPattern(const QString& text, bool regExpr, bool wholeWord) {
    const QString body = QStringLiteral("(?:") + (regExpr ? text : EscapePlain(text)) + u')';
    return wholeWord ? QStringLiteral("^([ ]{0}|.*[^a-zA-Z0-9])") + body + QStringLiteral("([ ]{0}|[^a-zA-Z0-9].*)$")
                     : QStringLiteral("^(.*)") + body + QStringLiteral("(.*)$");
}

// A cell "ab" with pattern "ab" counts once: Exec matches, the last group is "", which is shorter
// than "ab", and the empty rest ends the loop.
int GridCountMatches(TRegExpr& re, const QString& cell) {
    int count = 0;
    QString text = cell;
    for (bool first = true;; first = false) {
        // The first pass runs even on an empty cell, so a pattern that matches the empty text
        // still counts that cell once.
        if (!first && text.isEmpty()) break;
        bool found = false;
        try {
            found = re.Exec(text);
        } catch (...) {
            break;  // the matcher gave up: no answer for this cell
        }
        if (!found) break;
        ++count;
        // SubExprCount names the last group, which is the trailing "(.*)" or word-boundary group
        // that GridFindPattern appends after the user's pattern.
        const QString rest = re.Match(re.SubExprCount());
        // A rest that did not shrink would repeat the same match for ever, so the loop stops
        // there.
        if (rest.size() >= text.size()) break;
        text = rest;
    }
    return count;
}

TGridFindReplaceDialog* TGridFindReplaceDialog::Instance() { return gGridFind; }

// The window is placed only when it is first made: 50 px right and 100 px down from the main
// window's frame corner. Every call replaces the target, so the window always searches the grid
// and callbacks it was given last.
TGridFindReplaceDialog* TGridFindReplaceDialog::Open(QWidget* mainForm, TGridFindTarget target) {
    if (!gGridFind) {
        gGridFind = new TGridFindReplaceDialog(mainForm);
        if (mainForm) gGridFind->move(mainForm->frameGeometry().topLeft() + QPoint(50, 100));
    }
    gGridFind->fTarget = std::move(target);
    gGridFind->show();
    gGridFind->raise();
    gGridFind->activateWindow();
    gGridFind->edFindText->setFocus();
    return gGridFind;
}

// Non-modal and kept on top, so the list stays usable while the window remains visible.
TGridFindReplaceDialog::TGridFindReplaceDialog(QWidget* mainForm)
    : QDialog(mainForm, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint),
      FRegFind(std::make_unique<TRegExpr>()) {
    setObjectName(QStringLiteral("TGridFindReplaceDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("싱크 목록 찾기"));

    auto* lblFind = new QLabel(QStringLiteral("찾을 내용"), this);
    lblFind->setGeometry(10, 8, 290, 18);
    edFindText = new QLineEdit(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindText->setGeometry(10, 26, 290, 24);

    // autoDefault is off on each button so that Enter goes only to BtnFind, which is set as
    // default.
    auto button = [this](const char* name, const QString& text, int y) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setGeometry(312, y, 100, 24);
        return b;
    };
    BtnFind = button("BtnFind", QStringLiteral("찾 기"), 10);
    BtnFind->setDefault(true);
    BtnCountAll = button("BtnCountAll", QStringLiteral("모두 세기"), 38);
    BtnCancel = button("BtnCancel", QStringLiteral("취 소"), 86);

    ckCase = new QCheckBox(QStringLiteral("대/소문자 일치"), this);
    ckCase->setGeometry(10, 58, 130, 20);
    ckWord = new QCheckBox(QStringLiteral("단어 단위로"), this);
    ckWord->setGeometry(10, 78, 130, 20);
    ckRegExpr = new QCheckBox(QStringLiteral("정규식 사용"), this);
    ckRegExpr->setGeometry(10, 98, 130, 20);

    auto* direction = new QGroupBox(QStringLiteral(" 찾기 방향 "), this);
    direction->setGeometry(150, 56, 150, 50);
    radioUP = new QRadioButton(QStringLiteral("위로"), direction);
    radioUP->setGeometry(10, 22, 60, 20);
    radioDOWN = new QRadioButton(QStringLiteral("아래로"), direction);
    radioDOWN->setGeometry(74, 22, 70, 20);
    radioDOWN->setChecked(true);

    auto* place = new QGroupBox(QStringLiteral(" 찾기 위치 "), this);
    place->setGeometry(150, 110, 150, 50);
    radioSYNC = new QRadioButton(QStringLiteral("싱크"), place);
    radioSYNC->setGeometry(10, 22, 60, 20);
    radioTEXT = new QRadioButton(QStringLiteral("텍스트"), place);
    radioTEXT->setGeometry(74, 22, 70, 20);
    radioTEXT->setChecked(true);

    PnlStatus = new QLabel(QStringLiteral("내용을 입력한 후, 찾기를 실행하세요"), this);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    PnlStatus->setFrameShape(QFrame::Panel);
    PnlStatus->setFrameShadow(QFrame::Sunken);
    PnlStatus->setIndent(4);
    PnlStatus->setGeometry(0, 168, 420, 22);
    setFixedSize(420, 190);

    connect(BtnFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(BtnCountAll, &QPushButton::clicked, this, [this] { CountAll(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
}

TGridFindReplaceDialog::~TGridFindReplaceDialog() = default;

QString TGridFindReplaceDialog::Status() const { return PnlStatus->text(); }

// 0 and 3 are the grid column indexes passed to Cell for the sync and text searches.
int TGridFindReplaceDialog::Column() const { return radioSYNC->isChecked() ? 0 : 3; }

bool TGridFindReplaceDialog::BuildPattern() {
    const QString text = edFindText->text();
    if (text.isEmpty()) {
        ShowMessageBox(QStringLiteral("내용을 입력하세요."), mbOK, mkWarning);
        return false;
    }
    uint32_t options = TRegExpr::roDotAll | TRegExpr::roDollarEndOnly;
    // Matching ignores case unless the case box is checked.
    if (!ckCase->isChecked()) options |= TRegExpr::roCaseless;
    // A pattern that does not compile matches nothing.
    FRegFind->SetExpression(GridFindPattern(text, ckRegExpr->isChecked(), ckWord->isChecked()), options);
    return true;
}

bool TGridFindReplaceDialog::Matches(int row) {
    // A pattern that failed to compile reaches here as invalid and matches no row; an exception
    // thrown by Exec also counts as no match.
    if (!FRegFind->IsValid()) return false;
    try {
        return FRegFind->Exec(fTarget.Grid->Cell(Column(), row));
    } catch (...) {
        return false;
    }
}

void TGridFindReplaceDialog::NotFound() {
    PnlStatus->setText(QStringLiteral("문자열을 찾지 못했습니다 "));
    QApplication::beep();
}

void TGridFindReplaceDialog::Find() {
    if (!BuildPattern() || !fTarget.Grid) return;
    FFoundCnt = 0;
    const int rows = fTarget.Grid->RowCount();
    // Without a CurrentRow callback the current row is -1, so a downward search starts at row 0
    // and an upward one ends at once in NotFound.
    const int current = fTarget.CurrentRow ? fTarget.CurrentRow() : -1;
    const bool down = radioDOWN->isChecked();
    // With 5 rows and current row 2, down tests rows 3 and 4, up tests 1 and 0; the current row
    // itself is never tested.
    for (int r = down ? current + 1 : current - 1; r >= 0 && r < rows; r += down ? 1 : -1) {
        if (!Matches(r)) continue;
        FFoundCnt = 1;
        if (fTarget.SelectRow) fTarget.SelectRow(r);
        PnlStatus->setText(QStringLiteral("찾았습니다"));
        return;
    }
    NotFound();
}

void TGridFindReplaceDialog::CountAll() {
    if (!BuildPattern() || !fTarget.Grid) return;
    FFoundCnt = 0;
    // A pattern that did not compile leaves the count at 0 and goes to NotFound.
    if (FRegFind->IsValid())
        for (int r = 0; r < fTarget.Grid->RowCount(); ++r)
            FFoundCnt += GridCountMatches(*FRegFind, fTarget.Grid->Cell(Column(), r));
    if (FFoundCnt == 0) return NotFound();
    PnlStatus->setText(QStringLiteral("[%1] 개 항목을 찾았습니다 ").arg(FFoundCnt));
}
