// The sync list's row operations and its undo history.
#include "workspace/HistoryGrid.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "workspace/SyncListModel.h"

// ---------------------------------------------------------------------------------------------------------------
// TStrGrid

int TStrGrid::RowCount() const { return fModel->RowCount(); }

QString TStrGrid::Cell(int col, int row) const { return fModel->Cell(col, row); }

void TStrGrid::SetCell(int col, int row, const QString& text) { fModel->SetCell(col, row, text); }

int TStrGrid::Row() const {
    const QModelIndex i = fView ? fView->currentIndex() : QModelIndex();
    return i.isValid() ? i.row() : -1;
}

// Out-of-range rows and a missing view are ignored; ClearAndSelect with Rows drops any other
// selection and selects the whole row.
void TStrGrid::SetRow(int row) {
    if (!fView || row < 0 || row >= RowCount()) return;
    const QModelIndex i = fModel->index(row, 0);
    fView->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Checked case by case: sync "1200" with text "Hi" is captionable; sync "", sync "12a" or text
// "&NBSP;" is not; only ASCII digits count.
bool TStrGrid::IsCaptionable(int row) const {
    const QString sync = Cell(0, row);
    if (sync.isEmpty()) return false;
    for (const QChar c : sync)
        if (c < u'0' || c > u'9') return false;
    return !Cell(3, row).startsWith(QLatin1String("&nbsp"), Qt::CaseInsensitive);
}

void TStrGrid::InsertRow(int row) {
    // Clamping lets row equal RowCount, which appends at the end.
    row = std::clamp(row, 0, RowCount());
    fModel->InsertEmptyRows(row, 1);
    SetRow(row);
}

void TStrGrid::InsertRows(int from, int to) {
    if (from == to) {
        InsertRow(from);
        return;
    }
    const int lo = std::clamp(std::min(from, to), 0, RowCount()), hi = std::max(from, to);
    // Example: ten rows, current 5, rows 2..4 inserted: c is 3 and the current row moves to 8; a
    // current row of 1 stays; with none current, row 3 becomes current.
    const int c = hi - std::min(from, to) + 1;
    const int current = Row();
    fModel->InsertEmptyRows(lo, c);
    SetRow(current >= 0 && current < lo ? current : std::max(0, current) + c);
}

void TStrGrid::DeleteRows(int from, int to, TUndoSink* undo) {
    // The range is clipped to existing rows; when nothing is left, nothing is deleted or recorded.
    const int lo = std::max(0, std::min(from, to)), hi = std::min(RowCount() - 1, std::max(from, to));
    if (lo > hi) return;
    const int c = hi - lo + 1;
    // Every cell of each row is recorded before removal, so UndoDelRows can write them back.
    if (undo)
        for (int r = lo; r <= hi; ++r)
            for (int col = 0; col < TSyncListModel::kColumns; ++col) undo->Add(r, col, Cell(col, r));
    const int current = Row();
    // Example: five rows, 0..4 deleted: row 0 is blanked and rows 1..4 removed, leaving one empty
    // row.
    if (RowCount() == c) {
        for (int col = 0; col < TSyncListModel::kColumns; ++col) SetCell(col, lo, QString());
        fModel->RemoveRowsAt(lo + 1, c - 1);
    } else {
        fModel->RemoveRowsAt(lo, c);
    }
    SetRow(std::clamp(current, 0, RowCount() - 1));
}

// ---------------------------------------------------------------------------------------------------------------
// TGridUndoJob

bool TGridUndoJob::Add(int row, int col, const QString& aNew, const QString& aOld) {
    // Example: new "b", old "a" records "a" and returns true; new "a", old "a" records nothing.
    if (aNew == aOld) return false;
    Add(row, col, aOld);
    return true;
}

namespace {

// Needs at least one item, which both callers check before calling.
std::pair<int, int> RowRange(const std::vector<TGridUndoItem>& items) {
    int lo = items.front().Row, hi = lo;
    for (const TGridUndoItem& i : items) {
        lo = std::min(lo, i.Row);
        hi = std::max(hi, i.Row);
    }
    return {lo, hi};
}

}  // namespace

void TGridUndoJob::UndoNewRows(TStrGrid& grid) const {
    if (fItems.empty()) return;
    const auto [lo, hi] = RowRange(fItems);
    // Deleting from the lowest to the highest recorded row removes the rows the job added.
    grid.DeleteRows(lo, hi);
}

void TGridUndoJob::UndoModRows(TStrGrid& grid) const {
    // Last to first: the oldest value of a cell recorded twice wins.
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) grid.SetCell(it->Col, it->Row, it->Data);
}

void TGridUndoJob::UndoDelRows(TStrGrid& grid) const {
    if (fItems.empty()) return;
    const auto [lo, hi] = RowRange(fItems);
    // Empty rows are inserted first, then the recorded cells fill them in.
    grid.InsertRows(lo, hi);
    UndoModRows(grid);
}

void TGridUndoJob::Undo(TStrGrid& grid) const {
    switch (FAction) {
        case TListAction::laNEW: UndoNewRows(grid); break;
        case TListAction::laMODIFY: UndoModRows(grid); break;
        case TListAction::laDELETE: UndoDelRows(grid); break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TGridHistory

TGridUndoJob* TGridHistory::PutNew(TListAction action) {
    auto job = std::make_unique<TGridUndoJob>(action);
    TGridUndoJob* raw = job.get();
    Put(std::move(job));
    return raw;
}

void TGridHistory::Put(std::unique_ptr<TGridUndoJob> job) {
    // FIndex never exceeds the list size and the size never exceeds kSteps: below the limit, jobs
    // from FIndex on (undone, waiting for redo) are dropped first; at the limit the list is full
    // with nothing to redo, so the oldest goes and FIndex stays 20.
    if (FIndex < kSteps) {
        FList.resize(FIndex);
        FList.push_back(std::move(job));
        ++FIndex;
    } else {
        FList.erase(FList.begin());
        FList.push_back(std::move(job));
    }
    Changed();
}

TGridUndoJob* TGridHistory::PopUndo() {
    // The job stays in the list after undo, so PopRedo can hand it back.
    if (FIndex == 0) return nullptr;
    --FIndex;
    Changed();
    return FList[FIndex].get();
}

TGridUndoJob* TGridHistory::PopRedo() {
    if (FIndex >= int(FList.size())) return nullptr;
    // Redo hands back the job at FIndex, the one most recently undone.
    TGridUndoJob* job = FList[FIndex++].get();
    Changed();
    return job;
}

TGridUndoJob* TGridHistory::Peek() const { return FIndex > 0 ? FList[FIndex - 1].get() : nullptr; }

void TGridHistory::MarkReachedDocument() {
    // Only jobs below FIndex are flagged; undone jobs keep the flag they had.
    for (int i = 0; i < FIndex; ++i) FList[i]->ReachedDocument = true;
}

void TGridHistory::Clear() {
    FList.clear();
    FIndex = 0;
    Changed();
}
