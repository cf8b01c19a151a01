// Playback-linked navigation: media to the sync at the caret, the view to the playing caption (also following it
// every half second), go to a line, sync steps, the media length into the registered values.
#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "app/Env.h"
#include "app/fMsg.h"
#include "document/RegExpr.h"
#include "editor/SciEdit.h"
#include "media/PlayerControl.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

// A value may stand in quotes, as the loader reads it; the quotes stay where the user put them.
const char kSyncTagPattern[] = "(<[ \\t]*SYNC\\s+START\\s*=\\s*[\"']?)([-+]?[0-9]+)([^>]*>)";

// The sync tag of a line as the navigation selects it ("" when there is none).
QString SyncTagText(const QString& line) {
    // The three groups lie end to end, so together they give the whole first sync tag from its
    // opening angle bracket through its closing one, any quote included; a line with no such tag
    // gives an empty string.
    TRegExpr re(QString::fromLatin1(kSyncTagPattern));
    return re.Exec(line) ? re.Match(1) + re.Match(2) + re.Match(3) : QString();
}

// A sync value moved by one step, kept between floor and the largest time value.
int SteppedSync(int v, int step, bool up, int floor) {
    // The sum is taken in 64 bits so it cannot overflow before the clamp: for v = 100, step 200
    // and a floor of 0, stepping down gives -100 and then 0; near INT32_MAX, stepping up stops at
    // INT32_MAX.
    const qint64 moved = qint64(v) + (up ? qint64(step) : -qint64(step));
    return int(std::clamp<qint64>(moved, floor, INT32_MAX));
}

// Only an ASCII digit counts at the start, so a cell beginning with a sign or a tag is passed
// over.
bool StartsWithDigit(const QString& s) { return !s.isEmpty() && s[0] >= u'0' && s[0] <= u'9'; }

}  // namespace

// The editor's text height is used when positive; otherwise the font height, at least 1, so
// callers that divide by it never divide by zero.
int TFormMainSync::EditLineHeight(int line) const {
    TSciEdit* e = fForm->CaptionEdit();
    const int h = e->DirectCall(QsciScintillaBase::SCI_TEXTHEIGHT, line);
    return h > 0 ? h : std::max(1, e->fontMetrics().height());
}

// Walks up from the current row or caret line; gives the first sync found, or -1 when there is
// none. On the list the first non-empty cell that is not a tag decides, even if it fails to parse.
int TFormMainSync::GetSmiCurrSync() const {
    if (OnListPage()) {
        for (int r = MyStrGrid.Row(); r >= 0; --r) {
            const QString s = MyStrGrid.Cell(0, r);
            if (!s.isEmpty() && !s.startsWith(u'<')) {
                bool ok = false;
                const int v = s.toInt(&ok);
                return ok ? v : -1;
            }
        }
        return -1;
    }
    TSciEdit* e = fForm->CaptionEdit();
    for (int line = e->LineFromPosition(e->GetCurrentPos()); line >= 0; --line) {
        int v = 0;
        if (LineSyncValue(e->Lines().Get(line), v)) return v;
    }
    return -1;
}

// Seeks only when a sync at or above the current row or caret exists; -1 means there is none.
void TFormMainSync::ActCTRLJ() {
    int value = -1;
    if (OnListPage()) {
        for (int r = MyStrGrid.Row(); r >= 0 && value < 0; --r)
            if (IsNumericRow(MyStrGrid.Cell(0, r))) {
                value = MyStrGrid.Cell(0, r).toInt();
                break;
            }
    } else {
        value = GetSmiCurrSync();
    }
    // The exact frame of the sync, not the key frame before it: the user judges the timing on that picture.
    if (fPlayer->IsActive() && value >= 0) fPlayer->SetCurrPosExact(value);
}

void TFormMainSync::ActSHIFTCTRLJ() {
    const int p = fPlayer->GetMovieCurrSync(0);
    // A position of zero or less leaves the view where it is.
    if (p <= 0) return;
    const TSAMIFile& doc = fForm->Document();
    QString lang = QStringLiteral(">");
    // ">" matches a paragraph of any language; otherwise the chosen language is used, or the first
    // one when the combo's index is out of range.
    if (doc.LangKind.Count() > 0) {
        const int i = fForm->UI().cmbLangKind->currentIndex();
        lang = doc.LangKind[i >= 0 && i < doc.LangKind.Count() ? i : 0];
    }
    SelTextSyncLine(p, lang, true);
}

void TFormMainSync::SelTextSyncLine(int CurrPos, const QString& lang, bool DoSelect) {
    const bool anyLang = lang == QLatin1String(">");
    if (OnListPage()) {
        // Scans from the bottom, so the row chosen is the lowest one whose sync is at or before
        // CurrPos and whose language cell holds lang.
        for (int r = MyStrGrid.RowCount() - 1; r >= 0; --r) {
            const QString s = MyStrGrid.Cell(0, r);
            if (!StartsWithDigit(s) || s.toInt() > CurrPos) continue;
            if (!anyLang && !MyStrGrid.Cell(1, r).contains(lang, Qt::CaseInsensitive)) continue;
            QTableView* v = fForm->UI().sgBodyList;
            v->scrollTo(MyStrGrid.Model()->index(r, 0), QAbstractItemView::PositionAtCenter);
            if (MyStrGrid.Row() != r) MyStrGrid.SetRow(r);
            return;
        }
        return;
    }
    TSciEdit* e = fForm->CaptionEdit();
    // The component's own lines: CR LF, LF and CR all end a line, and nothing of the text is copied.
    const TSciStrings& text = e->Lines();
    const int count = e->GetLineCount();
    if (count <= 1 && text.Get(0).isEmpty()) return;
    const int last = count - 2;  // a caption block never reaches the last line
    int found = -1;
    for (int i = count - 1; i >= 1 && found < 0; --i) {
        int v = 0;
        if (!LineSyncValue(text.Get(i), v) || v > CurrPos) continue;
        for (int k = i; k <= last; ++k) {
            const QString line = text.Get(k);
            if (k != i && line.contains(QLatin1String("<SYNC"), Qt::CaseInsensitive)) break;
            if (line.contains(QLatin1String("<P"), Qt::CaseInsensitive) &&
                (anyLang || line.contains(lang, Qt::CaseInsensitive))) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) return;
    const QString tag = SyncTagText(text.Get(found));
    const int caretLine = e->LineFromPosition(e->GetCurrentPos());
    // The number of lines that fit in the view, measured with the height of the target line.
    const int v = e->viewport()->height() / EditLineHeight(found);
    // When the tag is already selected a repeated call does nothing, so the half-second following
    // does not keep moving the view.
    if (DoSelect && e->GetSelText() == tag && !tag.isEmpty()) return;
    const int scroll = found < caretLine ? found - v / 2 : found + v / 2;
    e->SetSel(e->GetCurrentPos(), e->GetCurrentPos());
    e->GotoPos(scroll < 0 ? 0 : e->PositionFromLine(std::min(scroll, e->GetLineCount() - 1)));
    const int32_t start = e->PositionFromLine(found);
    // Editor positions count bytes, so the selection length is the tag's UTF-8 size, not its
    // character count.
    e->SetSel(start, DoSelect ? start + int32_t(tag.toUtf8().size()) : start);
}

void TFormMainSync::SelTextLine(int n, bool DoLineSelect) {
    if (OnListPage()) {
        QTableView* view = fForm->UI().sgBodyList;
        // n is 1-based; on the list it is clamped to the rows. In the text an out-of-range line
        // does nothing.
        n = std::clamp(n, 1, MyStrGrid.RowCount());
        view->scrollTo(MyStrGrid.Model()->index(n - 1, 0), QAbstractItemView::PositionAtCenter);
        if (MyStrGrid.Row() != n - 1) MyStrGrid.SetRow(n - 1);
        return;
    }
    TSciEdit* e = fForm->CaptionEdit();
    if (n < 1 || n > e->GetLineCount()) return;
    const int target = n - 1;
    const int caretLine = e->LineFromPosition(e->GetCurrentPos());
    const int v = e->viewport()->height() / EditLineHeight(target);
    const int scroll = target < caretLine ? target - v / 2 : target + v / 2;
    e->GotoPos(scroll < 0 ? 0 : e->PositionFromLine(std::min(scroll, e->GetLineCount() - 1)));
    if (DoLineSelect)
        e->SetSel(e->PositionFromLine(target), e->GetLineEndPosition(target));
    else
        e->GotoPos(e->PositionFromLine(target));
}

void TFormMainSync::ActCTRLG() {
    const QString answer =
        PromptText(QStringLiteral("이동해 갈 줄 번호 입력"),
                   OnListPage() ? QStringLiteral("ROW 번호를 입력 하세요") : QStringLiteral("줄 번호를 입력 하세요"),
                   QString())
            .trimmed();
    // An empty answer cancels silently; text that is not a whole number shows an error.
    if (answer.isEmpty()) return;
    bool ok = false;
    const int n = answer.toInt(&ok);
    if (!ok) {
        ShowMessageBox(QStringLiteral("'%1' 은(는) 올바른 숫자가 아닙니다.").arg(answer), mbOK, mkError);
        return;
    }
    SelTextLine(n, true);
}

void TFormMainSync::SyncStep(bool up) {
    // The step comes from the ADD_DEL setting, or 200 ms when there are no settings. Nothing
    // happens unless the active view has the keyboard focus.
    const int step = MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(cfg::ADD_DEL) : 200;
    if (OnListPage()) {
        QTableView* view = fForm->UI().sgBodyList;
        if (!view->hasFocus()) return;
        QList<int> rows;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows.append(i.row());
        // All selected rows, or the current row when none is selected; each old value goes into
        // one undo step, which is stored only if some row changed.
        if (rows.isEmpty() && MyStrGrid.Row() >= 0) rows.append(MyStrGrid.Row());
        std::sort(rows.begin(), rows.end());
        auto job = std::make_unique<TGridUndoJob>(TListAction::laMODIFY);
        for (int r : rows) {
            const QString s = MyStrGrid.Cell(0, r);
            if (!IsNumericRow(s)) continue;
            bool ok = false;
            const int v = s.toInt(&ok);
            if (!ok) continue;
            job->Add(r, 0, s);
            // List values may go below zero, down to INT32_MIN; in the text the floor is 0, so 100
            // moved down by 200 becomes 0.
            MyStrGrid.SetCell(0, r, QString::number(SteppedSync(v, step, up, INT32_MIN)));
        }
        if (job->Count() > 0) {
            MyListHist.Put(std::move(job));
            fForm->SetDataModified(true, TModifiedOf::moList);
        }
        return;
    }
    TSciEdit* e = fForm->CaptionEdit();
    if (!e->hasFocus()) return;
    // The nearest sync line at or above the caret with a non-negative value is changed. Only its
    // number is replaced; the text before it, any quote and the rest of the tag stay, and the new
    // tag is left selected.
    for (int line = e->LineFromPosition(e->GetCurrentPos()); line >= 1; --line) {
        const QString text = e->Lines().Get(line);
        int v = 0;
        if (!LineSyncValue(text, v) || v < 0) continue;
        const QString tag = SyncTagText(text);
        if (tag.isEmpty()) return;
        const int nv = SteppedSync(v, step, up, 0);
        TRegExpr re(QStringLiteral("^(.*SYNC[ \\t]*START[ \\t]*=[ \\t]*[\"']?)([-+]?[0-9]+)(.*)$"));
        if (!re.Exec(tag)) return;
        const QString fresh = re.Match(1) + QString::number(nv) + re.Match(3);
        const int32_t start = e->PositionFromLine(line);
        e->SetSel(start, start + int32_t(tag.toUtf8().size()));
        e->SetSelText(fresh);
        e->SetSel(start, start + int32_t(fresh.toUtf8().size()));
        return;
    }
}

// The media length in ms goes into the value of the "CTRL+7" row; the row is appended when it is
// missing.
void TFormMainSync::ActLastSync() {
    QTableWidget* values = fForm->UI().VLE_Sync;
    const QString ms = QString::number(fPlayer->GetDuration());
    for (int r = 0; r < values->rowCount(); ++r)
        if (values->item(r, 0) && values->item(r, 0)->text() == QLatin1String("CTRL+7")) {
            values->setItem(r, 1, new QTableWidgetItem(ms));
            return;
        }
    const int r = values->rowCount();
    values->insertRow(r);
    values->setItem(r, 0, new QTableWidgetItem(QStringLiteral("CTRL+7")));
    values->setItem(r, 1, new QTableWidgetItem(ms));
}

bool TFormMainSync::Following() const { return fForm->FollowingPlayback(); }

void TFormMainSync::ToggleAutoScroll() {
    QToolButton* button = fForm->UI().btnAutoScroll;
    // Without media the button goes back to the current state; the blocker keeps this from firing
    // its click handler again.
    if (!fPlayer->IsActive()) {
        ShowMessageBox(QStringLiteral("영상 로딩중이 아닙니다  "), mbOK, mkInformation);
        const QSignalBlocker block(button);
        button->setChecked(Following());
        return;
    }
    const bool on = !Following();
    // While following, the text cannot be edited: the view keeps moving under the caret. The window's
    // housekeeping tick does the following.
    fForm->CaptionEdit()->SetReadOnly(on);
    fForm->SetFollowingPlayback(on);
    const QSignalBlocker block(button);
    button->setChecked(on);
}

void TFormMainSync::InstallTimeConversion() {
    QWidget* corner = fForm->menuBar()->cornerWidget(Qt::TopRightCorner);
    auto* layout = corner ? qobject_cast<QHBoxLayout*>(corner->layout()) : nullptr;
    // Without a corner widget laid out in a row, the converter is not added.
    if (!layout) return;
    edSyncInput = new QLineEdit(corner);
    edSyncInput->setObjectName(QStringLiteral("edSyncInput"));
    edSyncInput->setMaxLength(12);
    edSyncInput->setFixedWidth(90);
    auto* convert = new QToolButton(corner);
    convert->setText(QStringLiteral("▷"));
    convert->setToolTip(QStringLiteral("시간값 변환 (MS <-> H:M:S)"));
    convert->setAutoRaise(true);
    edSyncView = new QLineEdit(corner);
    edSyncView->setObjectName(QStringLiteral("edSyncView"));
    edSyncView->setReadOnly(true);
    edSyncView->setFixedWidth(90);
    int at = 0;
    // The label, input, button and result go in ahead of the corner's existing widgets, followed
    // by a 12 px gap.
    layout->insertWidget(at++, new QLabel(QStringLiteral("시간변환"), corner));
    layout->insertWidget(at++, edSyncInput);
    layout->insertWidget(at++, convert);
    layout->insertWidget(at++, edSyncView);
    layout->insertSpacing(at, 12);
    QObject::connect(convert, &QToolButton::clicked, fForm, [this] { ConvertTime(); });
    QObject::connect(edSyncInput, &QLineEdit::returnPressed, fForm, [this] { ConvertTime(); });
}

void TFormMainSync::ConvertTime() {
    QString answer;
    // ConvertTimeText turns milliseconds into H:M:S or the reverse. On failure the result field
    // keeps its old text and an error is shown.
    if (ConvertTimeText(edSyncInput->text(), answer))
        edSyncView->setText(answer);
    else
        ShowMessageBox(QStringLiteral("'%1' 은(는) 올바른 숫자가 아닙니다.").arg(edSyncInput->text()), mbOK, mkError);
}
