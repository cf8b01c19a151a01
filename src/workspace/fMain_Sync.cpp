// Sync stamping in the text view and the list, and the list's row commands with their undo history.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "app/Env.h"
#include "app/fMsg.h"
#include "editor/SciEdit.h"
#include "media/PlayerControl.h"
#include "workspace/InputMoment.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

// One entry of the command table: the registry's description of the command, and the member that
// runs when it fires.
struct TSyncCommand {
    TCommandInfo Info;
    // A pointer to a member of TFormMainSync that takes no arguments; RegisterCommands binds it to
    // this instance when it adds the command.
    void (TFormMainSync::*Handler)();
};

// RegisterCommands adds the entries in this order. The tool bar and the list menu find their
// actions by these Name strings; a name the registry does not hold, such as "ActSetSami" here, is
// simply left out.
const TSyncCommand kSyncCommands[] = {
    {{"ActSync", "싱크넣기(&Q)", "F2", "", 2}, &TFormMainSync::ActSync},
    {{"ActClearSync", "지우기 싱크 넣기(&R)", "F3", "", 3}, &TFormMainSync::ActClearSync},
    {{"ActUndo", "되돌리기", "Ctrl+Z", "", 10}, &TFormMainSync::ActUndo},
    {{"ActRowGoDn", "아래 행으로 이동", "Ctrl+L", ""}, &TFormMainSync::ActRowGoDn},
    {{"ActRowGoUp", "위 행으로 이동", "Ctrl+U", ""}, &TFormMainSync::ActRowGoUp},
    {{"ActRowAddUp", "추가 ▲ ", "Shift+Ctrl+U", "선택한 줄(ROW) 위쪽에 한줄 추가 (Shift+Ctrl+U)"},
     &TFormMainSync::InsertAbove},
    {{"ActRowAddDn", "추가 ▼", "Shift+Ctrl+L", "선택한 줄(ROW) 아래쪽에 한줄 추가 (Shift+Ctrl+L)"},
     &TFormMainSync::InsertBelow},
    {{"ActRowDelete", "삭제", "Shift+Ctrl+K", "선택한 줄(ROW) 삭제 (Shift+Ctrl+K)"}, &TFormMainSync::DeleteSelected},
    {{"ActRowApply", "편집 내용 목록에 반영", "Ctrl+Return", "편집내용 하단 목록에 반영 (Ctrl+Enter)"},
     &TFormMainSync::ApplyFromKey},
    {{"ActCTRLJ", "싱크 값에 영상 동기화(&T)", "Ctrl+J", "", 11}, &TFormMainSync::ActCTRLJ},
    {{"ActSHIFTCTRLJ", "영상 위치에 자막 동기화(&U)", "Shift+Ctrl+J", "", 12}, &TFormMainSync::ActSHIFTCTRLJ},
    {{"ActCTRLG", "줄 번호로 이동(&V)...", "Ctrl+G", ""}, &TFormMainSync::ActCTRLG},
    {{"ActUP", "싱크 증가(&W)", "Ctrl+Up", ""}, &TFormMainSync::ActUP},
    {{"ActDown", "싱크 감소(&X)", "Ctrl+Down", ""}, &TFormMainSync::ActDown},
    {{"ActLastSync", "마지막 싱크 얻기(&N)", "F7", "", 7}, &TFormMainSync::ActLastSync},
};

// The PageControl1 tab index that shows the list. OnListPage compares against it, and that choice
// sends stamping, the row commands and undo either to the list or to the text.
constexpr int kListPage = 1;

// The sync help button's text (it ends in eight blanks).
const char kSyncHelp[] =
    "\r\n[+] 체크박스 : 무조건 싱크태그 추가 (Default ON)\r\n\r\n"
    "    ON  - 싱크태그 존재 유무와 관계없이 현 위치에 태그 삽입\r\n"
    "    OFF - 싱크태그 존재 시 싱크값을 교체\r\n"
    "          미존재시 태그 삽입\r\n\r\n"
    "[-] 체크박스 : 싱크태그 작업후 위치유지 (Default OFF)\r\n\r\n"
    "    ON  - 싱크태그 작업후 현 커서 위치 유지\r\n"
    "          지우기 싱크작업 후는 다음 위치 찾아감\r\n"
    "    OFF - 싱크태그 작업후 커서 위치를 다음 싱크 위치로 이동        ";

// Reads the integer from the ini file when the environment and its file both exist. Otherwise it
// parses the setting's default text, so a default that is not a number gives 0.
int SettingInt(const TSetting& s) {
    return MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(s) : QString::fromUtf8(s.Default).toInt();
}

}  // namespace

// MyStrGrid wraps the form's BodyModel and sgBodyList, so every row and cell call in this class
// reads and writes that model and view.
TFormMainSync::TFormMainSync(TFormMain* form, TPlayerControl* player)
    : fForm(form), fPlayer(player), MyStrGrid(form->UI().BodyModel, form->UI().sgBodyList) {
    // Watching input from the start: a stamp's key press is known before its handler runs.
    TInputMoment::Instance();
    // Whenever the list is filled again from the document, the recorded row numbers mean nothing any more.
    InstallPanel();
    InstallTimeConversion();
    InstallHoldSpot();
    // The history is cleared before the panel is refilled, so no job can point at rows of the
    // replaced contents. std::max turns a missing current row (-1) into row 0 for RefreshPanel.
    QObject::connect(form->UI().BodyModel, &QAbstractItemModel::modelReset, form, [this] {
        MyListHist.Clear();
        FillPanelBoxes();
        RefreshPanel(std::max(0, MyStrGrid.Row()));
    });
}

// Each command is added once from the table. The tool bar and the context menu then reuse the
// registry's QAction objects, so a key, a button and a menu item all run the same handler.
void TFormMainSync::RegisterCommands() {
    TCommandRegistry& reg = fForm->Commands();
    // Each lambda captures its own handler by value, so it still calls the right member after the
    // loop has moved on.
    for (const TSyncCommand& c : kSyncCommands) reg.Add(c.Info, [this, h = c.Handler] { (this->*h)(); });
    // The second tool bar: the stamping keys and the two synchronising commands, labelled by their keys.
    const struct {
        const char* Name;
        const char* Label;
    } buttons[] = {{"ActSync", "F2"}, {"ActClearSync", "F3"}, {"ActCTRLJ", "^J"}, {"ActSHIFTCTRLJ", "⇧^J"}};
    for (const auto& b : buttons)
        if (QAction* a = reg.Action(QLatin1String(b.Name))) {
            // Only the icon text changes, so the tool bar shows the key while menus keep the
            // table's caption.
            a->setIconText(QString::fromUtf8(b.Label));
            fForm->UI().SyncToolBar->addAction(a);
        }
    QObject::connect(fForm->UI().btnSyncHelp, &QToolButton::clicked, fForm,
                     [] { ShowMessageBox(QString::fromUtf8(kSyncHelp), mbOK, mkInformation); });
    QObject::connect(fForm->UI().btnAutoScroll, &QToolButton::clicked, fForm, [this] { ToggleAutoScroll(); });
    // The list's context menu.
    QTableView* list = fForm->UI().sgBodyList;
    // The menu is parented to the list and is also the connection's context, so both the menu and
    // its popup connection end with the list.
    auto* menu = new QMenu(list);
    menu->setObjectName(QStringLiteral("ListPopup"));
    for (const char* name :
         {"ActRowAddUp", "ActRowAddDn", "-", "ActUndo", "ActRowApply", "ActRowDelete", "-", "ActSetSami"}) {
        // "-" in the name list marks a separator, not a command.
        if (QLatin1String(name) == QLatin1String("-")) {
            menu->addSeparator();
        } else if (QAction* a = reg.Action(QLatin1String(name))) {
            menu->addAction(a);
        }
    }
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested point is in viewport coordinates, so it is mapped through viewport() and not
    // through the table itself.
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [menu, list](const QPoint& p) { menu->popup(list->viewport()->mapToGlobal(p)); });
}

bool TFormMainSync::OnListPage() const { return fForm->UI().PageControl1->currentIndex() == kListPage; }

// ---------------------------------------------------------------------------------------------------------------
// F2 and F3

void TFormMainSync::Stamp(bool clear) {
    // The position first, before any other work, taken back to the moment of the key press or click that asked for
    // the stamp: the GUI thread may have been busy for a while when it came.
    const qint64 eventNs = TInputMoment::Instance().CurrentNs();
    // pos stays -1 unless the player is active and returns a sample; -1 is the "unknown" mark
    // tested below.
    int pos = -1;
    qint64 positionNs = 0, readNs = 0;
    bool advancing = false;
    // PositionAtEvent works in nanoseconds; the integer division gives whole milliseconds, so
    // 12,345,678,901 ns becomes 12345.
    if (fPlayer->IsActive() && fPlayer->Graph().PositionSample(positionNs, readNs, advancing))
        pos = int(PositionAtEvent(positionNs, readNs, eventNs, fPlayer->Graph().Rate(), advancing) / 1000000);
    if (!fPlayer->IsActive()) {
        ShowMessageBox(QStringLiteral("영상/오디오 파일을 불러온 후 작업하세요"), mbOK, mkInformation);
        return;
    }
    if (pos < 0) {
        // A sync at 0 (or at a stale time) would look like a real stamp; writing nothing and saying so is safer.
        fForm->statusBar()->showMessage(QStringLiteral("재생 위치를 알 수 없어 싱크를 기록하지 않았습니다."), 5000);
        return;
    }
    // F3 uses DELAY_END and F2 uses DELAY. Negative totals stop at 0, so pos 300 with offset -500
    // stores 0, not -200.
    const int offset = SettingInt(clear ? cfg::DELAY_END : cfg::DELAY);
    int t = std::max(0, pos + offset);
    // AdjustStamp is an optional hook; its result is clamped again, so it can never write a
    // negative time.
    if (AdjustStamp) t = std::max(0, AdjustStamp(t, clear));
    // fLastPos keeps the raw playback position, while fLastStamp keeps the value actually written
    // after the offset and the hook.
    fLastPos = pos;
    fLastStamp = t;
    const QComboBox* box = fForm->UI().cmbLangKind;
    // With nothing selected in the language box (index -1), the stamp uses "KRCC".
    const QString lang = box->currentIndex() >= 0 ? box->currentText() : QStringLiteral("KRCC");
    // The list path always counts as written; only StampText can report that it changed nothing.
    bool written = true;
    if (OnListPage())
        StampList(clear, t, lang);
    else
        written = StampText(clear, t, lang);
    // Centring and the beep follow their settings even when the text stamp wrote nothing.
    if (SettingInt(clear ? cfg::SetCurLineMiddleF3 : cfg::SetCurLineMiddleF2) != 0) SetCurLineMiddle();
    if (SettingInt(cfg::TING) == 1) QApplication::beep();
    // The picture, the caption counter and the lane show the stamp without F8.
    if (written) fForm->ViewStamped();
}

// Returns false only when the plan is skNone; even then the caret moves to the line the plan
// chose.
bool TFormMainSync::StampText(bool clear, int t, const QString& lang) {
    TSciEdit* e = fForm->CaptionEdit();
    const bool replaceMode = !fForm->UI().ckAddSync->isChecked();
    const bool stayMode = fForm->UI().ckStopAfterSync->isChecked();
    const int32_t caret = e->GetSelectionStart();
    const int L = e->LineFromPosition(caret);
    // The planners read lines through this callback, so they see the editor's current text line by
    // line.
    const TLineSource lines{e->GetLineCount(), [e](int i) { return e->Lines().Get(i); }};
    const TTextStampPlan plan =
        clear ? PlanTextClearSync(lines, L, replaceMode, t, lang)
              : PlanTextSync(lines, L, caret == e->GetLineEndPosition(L), replaceMode, stayMode, t, lang);
    // A new line takes the line end the file already uses there (LF-only and CR-only files stay so).
    const QString eol = e->LineBreakAt(plan.Line);
    // The begin and end marks make the whole stamp one undo step, so a single Ctrl+Z in the editor
    // removes it.
    e->DirectCall(QsciScintillaBase::SCI_BEGINUNDOACTION);
    if (plan.Kind == TTextStampPlan::skReplace) {
        // The target runs from line start to line end, so the line break stays and only the line's
        // text is swapped.
        e->SetTargetStart(e->PositionFromLine(plan.Line));
        e->SetTargetEnd(e->GetLineEndPosition(plan.Line));
        e->ReplaceTarget(plan.Text);
    } else if (plan.Kind == TTextStampPlan::skInsert) {
        if (plan.Line < e->GetLineCount()) {
            const int32_t at = e->PositionFromLine(plan.Line);
            e->SetTargetStart(at);
            e->SetTargetEnd(at);
            e->ReplaceTarget(plan.Text + eol);
        } else {
            // Past the last line: the new line goes after it.
            const int32_t end = e->GetLength();
            e->SetTargetStart(end);
            e->SetTargetEnd(end);
            e->ReplaceTarget(eol + plan.Text);
        }
    }
    e->DirectCall(QsciScintillaBase::SCI_ENDUNDOACTION);
    const int line = std::clamp(plan.CaretLine, 0, e->GetLineCount() - 1);
    e->GotoPos(plan.CaretAtEnd ? e->GetLineEndPosition(line) : e->PositionFromLine(line));
    if (plan.Kind == TTextStampPlan::skNone) return false;
    fForm->SetDataModified(true, TModifiedOf::moEdit);
    return true;
}

// In F2 replace mode, clearing rows are skipped: a numeric sync with "&nbsp;" in column 3. For
// example, if rows 4 and 5 are clearing rows and row 6 is a caption, a stamp at row 4 stops at row
// 6 and rewrites its sync and language.
void TFormMainSync::StampList(bool clear, int t, const QString& lang) {
    TStrGrid& g = MyStrGrid;
    const bool replaceMode = !fForm->UI().ckAddSync->isChecked();
    const bool stayMode = fForm->UI().ckStopAfterSync->isChecked();
    int r = std::max(0, g.Row());
    const QString ts = QString::number(t);
    bool inserted = false, replaced = false;
    if (!clear) {
        if (replaceMode) {
            int k = r;
            while (k < g.RowCount() && IsNumericRow(g.Cell(0, k)) && g.Cell(3, k) == QLatin1String("&nbsp;")) ++k;
            if (k < g.RowCount()) {
                // The old column 0 and column 1 values are recorded before SetCell overwrites
                // them, so undo can put them back.
                TGridUndoJob* job = MyListHist.PutNew(TListAction::laMODIFY);
                job->Add(k, 0, g.Cell(0, k));
                job->Add(k, 1, g.Cell(1, k));
                g.SetCell(0, k, ts);
                g.SetCell(1, k, lang);
                r = k;
                replaced = true;
            } else {
                // Only clearing rows from here to the end: the caption that starts now gets a row of its own.
                r = g.RowCount();
            }
        }
        if (!replaced) {
            // A row whose sync cell holds "<TEXT>" is filled in place instead of pushing a new row
            // in front of it.
            if (r < g.RowCount() && g.Cell(0, r) == QLatin1String("<TEXT>")) {
                TGridUndoJob* job = MyListHist.PutNew(TListAction::laMODIFY);
                job->Add(r, 0, g.Cell(0, r));
                job->Add(r, 1, g.Cell(1, r));
            } else {
                // As "▲ 추가": text typed into the edit panel goes into its row before the new row pushes it down.
                CommitPanel(true);
                // InsertRowAt records a laNEW job, so undo removes the whole row; the SetCell
                // calls after it get no job of their own.
                InsertRowAt(r);
                inserted = true;
            }
            g.SetCell(0, r, ts);
            g.SetCell(1, r, lang);
        }
        // Only F2 updates fLastListRow; F3 leaves it alone.
        fLastListRow = r;
        // After an inserted row the cursor stays on it. Otherwise it moves to the next row,
        // stopping at the last.
        ShowRow(stayMode || inserted ? r : std::min(r + 1, g.RowCount() - 1));
    } else {
        // In replace mode, F3 looks first at the current row and then at the next for a clearing
        // row to retime. Without one, a new row is inserted below the current row.
        int target = -1;
        if (replaceMode) {
            if (IsClearingRow(g.Cell(0, r), g.Cell(3, r)))
                target = r;
            else if (r + 1 < g.RowCount() && IsClearingRow(g.Cell(0, r + 1), g.Cell(3, r + 1)))
                target = r + 1;
        }
        if (target >= 0) {
            r = target;
            TGridUndoJob* job = MyListHist.PutNew(TListAction::laMODIFY);
            job->Add(r, 0, g.Cell(0, r));
            job->Add(r, 1, g.Cell(1, r));
            // Column 3 is saved as well, because the SetCell below forces it to "&nbsp;".
            job->Add(r, 3, g.Cell(3, r));
        } else {
            // As "▼ 추가": the edit panel's pending text goes into the current row first.
            CommitPanel(true);
            g.SetRow(r);
            InsertRowAt(r + 1);
            r = r + 1;
        }
        g.SetCell(0, r, ts);
        g.SetCell(1, r, lang);
        // "&nbsp;" in column 3 is what marks the row as a clearing row for the checks above.
        g.SetCell(3, r, QStringLiteral("&nbsp;"));
        ShowRow(stayMode ? r : std::min(r + 1, g.RowCount() - 1));
    }
    fForm->SetDataModified(true, TModifiedOf::moList);
}

void TFormMainSync::SetCurLineMiddle() {
    if (OnListPage()) {
        QTableView* v = fForm->UI().sgBodyList;
        v->scrollTo(v->currentIndex(), QAbstractItemView::PositionAtCenter);
        return;
    }
    TSciEdit* e = fForm->CaptionEdit();
    const int32_t pos = e->GetCurrentPos();
    // The line height is at least 1, so the divisions below cannot divide by zero.
    const int h = std::max(1, int(e->DirectCall(QsciScintillaBase::SCI_TEXTHEIGHT, e->LineFromPosition(pos))));
    const int y = e->PointYFromPosition(pos);
    const int v = e->viewport()->height() / h;
    // Scrolls by the caret's visual line minus half the visible lines. For example, h 20, y 400
    // and a 300-pixel viewport give v 15, so the view scrolls 20 - 7 = 13 lines.
    e->LineScroll(0, y / h - v / 2);
}

// ---------------------------------------------------------------------------------------------------------------
// Rows and undo

void TFormMainSync::ShowRow(int row) {
    // The panel is refreshed with Row() read back from the grid after SetRow, not with the
    // requested row.
    MyStrGrid.SetRow(row);
    if (QTableView* v = fForm->UI().sgBodyList) v->scrollTo(v->currentIndex());
    RefreshPanel(MyStrGrid.Row());
}

void TFormMainSync::InsertRowAt(int row) {
    MyStrGrid.InsertRow(row);
    fForm->SetDataModified(true, TModifiedOf::moList);
    // The job holds only the row number; undoing it removes that row.
    MyListHist.PutNew(TListAction::laNEW)->Add(row);
}

void TFormMainSync::InsertAbove() {
    if (!OnListPage()) return;
    // Pending panel text is committed to the current row before the insert shifts the rows.
    CommitPanel(true);
    const int r = std::max(0, MyStrGrid.Row());
    InsertRowAt(r);
    RefreshPanel(r);
    fPanel->edEditText->setFocus();
}

void TFormMainSync::InsertBelow() {
    if (!OnListPage()) return;
    CommitPanel(true);
    // The new row goes below the current one; with no current row it becomes row 1.
    const int r = std::max(0, MyStrGrid.Row()) + 1;
    InsertRowAt(r);
    RefreshPanel(r);
    fPanel->edEditText->setFocus();
}

void TFormMainSync::DeleteSelected() {
    TStrGrid& g = MyStrGrid;
    const int row = g.Row();
    // Does nothing off the list page or without a valid current row.
    if (!OnListPage() || row < 0 || row >= g.RowCount()) return;
    int top = row, bottom = row;
    // The range grows from the current row to cover every selected row, so any unselected rows
    // lying between top and bottom are deleted too.
    const QModelIndexList rows = fForm->UI().sgBodyList->selectionModel()->selectedRows();
    for (const QModelIndex& i : rows) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
    }
    if (rows.size() <= 1) {
        fForm->SetDataModified(true, TModifiedOf::moList);
        // A single row is deleted without asking. When it is the list's only row, the job is
        // laMODIFY instead of laDELETE, with every column saved first.
        TGridUndoJob* job = MyListHist.PutNew(g.RowCount() < 2 ? TListAction::laMODIFY : TListAction::laDELETE);
        for (int c = 0; c < TSyncListModel::kColumns; ++c) job->Add(row, c, g.Cell(c, row));
        g.DeleteRows(row, row);
        ShowRow(g.Row());
        return;
    }
    const int n = bottom - top + 1;
    if (AskQuestion(QStringLiteral("[%1] 개 행을 선택하셨습니다. 모두 삭제할까요?").arg(n), mbOK | mbCancel) != idOK)
        return;
    fForm->SetDataModified(true, TModifiedOf::moList);
    // For several rows, DeleteRows records them into the laDELETE job it is given, after the user
    // confirms the count.
    g.DeleteRows(top, bottom, MyListHist.PutNew(TListAction::laDELETE));
    // The cursor moves to the first deleted position, or to the new last row if that position is
    // now past the end.
    ShowRow(std::min(top, g.RowCount() - 1));
}

void TFormMainSync::ActRowGoDn() {
    const int row = MyStrGrid.Row();
    if (!OnListPage() || row + 1 >= MyStrGrid.RowCount()) return;
    // Panel edits go into the row being left, without the forced commit that inserts use.
    CommitPanel(false);
    ShowRow(row + 1);
}

void TFormMainSync::ActRowGoUp() {
    const int row = MyStrGrid.Row();
    if (!OnListPage() || row <= 0) return;
    CommitPanel(false);
    ShowRow(row - 1);
}

void TFormMainSync::ActUndo() {
    QWidget* focus = QApplication::focusWidget();
    TSciEdit* e = fForm->CaptionEdit();
    // Editor undo runs when the editor has focus, or on the text page when focus is not in a line
    // edit. On the list page the list history comes next, and otherwise the focused line edit or
    // plain text box undoes itself.
    if (focus == e || (!OnListPage() && !qobject_cast<QLineEdit*>(focus))) {
        e->Undo();
        fForm->ViewUndone(false);
        return;
    }
    if (OnListPage() && MyListHist.ExistsUndo()) {
        const int row = MyStrGrid.Row();
        // The job is popped before it runs, so it cannot be undone twice.
        TGridUndoJob* job = MyListHist.PopUndo();
        job->Undo(MyStrGrid);
        // A removed row leaves the current row where it was, inside the list.
        ShowRow(std::clamp(MyStrGrid.Row() >= 0 ? MyStrGrid.Row() : row, 0, MyStrGrid.RowCount() - 1));
        // ReachedDocument from the undone job tells the form whether the undo touched the
        // document.
        fForm->ViewUndone(job->ReachedDocument);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->undo();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(focus))
        box->undo();
}
