// The sync list's table model.
#include "workspace/SyncListModel.h"

#include <algorithm>

// The model starts with one empty row, the same floor that SetRowCount and RemoveRowsAt keep, so
// the list never shows zero rows.
TSyncListModel::TSyncListModel(QObject* parent) : QAbstractTableModel(parent) { fRows.resize(1); }

int TSyncListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TSyncListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TSyncListModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty QVariant instead of reading outside fRows.
    if (!index.isValid() || index.row() >= fRows.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QString& text = fRows[index.row()][index.column()];
        // One line per row: the text column shows its line breaks as blanks.
        if (role == Qt::DisplayRole && index.column() == 3 && text.contains(QLatin1Char('\n')))
            return QString(text)
                .replace(QLatin1String("\r\n"), QLatin1String(" "))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The edit role gets the raw text, so an editor sees the real line breaks that the display
        // role turned into blanks.
        return text;
    }
    return {};
}

QVariant TSyncListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        static const char* const kTitles[kColumns] = {"싱크", "언어", "ID", "텍스트"};
        if (section >= 0 && section < kColumns) return QString::fromUtf8(kTitles[section]);
    } else if (role == Qt::ToolTipRole && section == 0) {
        return QStringLiteral("싱크열 더블클릭시 싱크값 직접 수정 가능");
    }
    return {};
}

void TSyncListModel::SetRowCount(int rows) {
    // The count is raised to at least one: SetRowCount(0) or a negative count leaves one empty
    // row.
    rows = std::max(1, rows);
    const int old = RowCount();
    if (rows == old) return;
    // Inside a bulk change the views are already inside beginResetModel, so no row signals are
    // sent; EndBulk's reset tells them once.
    if (fBulk) {
        fRows.resize(rows);
        return;
    }
    if (rows > old) {
        beginInsertRows(QModelIndex(), old, rows - 1);
        fRows.resize(rows);
        endInsertRows();
    } else {
        // Rows from the new count up to the old last row are announced as removed: for example,
        // old 5 and new 2 removes rows 2..4.
        beginRemoveRows(QModelIndex(), rows, old - 1);
        fRows.resize(rows);
        endRemoveRows();
    }
}

QString TSyncListModel::Cell(int col, int row) const {
    if (row < 0 || row >= fRows.size() || col < 0 || col >= kColumns) return {};
    return fRows[row][col];
}

void TSyncListModel::SetCell(int col, int row, const QString& text) {
    if (row < 0 || row >= fRows.size() || col < 0 || col >= kColumns) return;
    fRows[row][col] = text;
    if (!fBulk) {
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i);
    }
}

void TSyncListModel::BeginBulk() {
    // The counter nests: only the outermost BeginBulk starts the reset, and only the matching
    // outermost EndBulk ends it.
    if (fBulk++ == 0) beginResetModel();
}

void TSyncListModel::EndBulk() {
    // An EndBulk without a BeginBulk is ignored, so the counter never goes negative.
    if (fBulk == 0) return;
    if (--fBulk == 0) endResetModel();
}

void TSyncListModel::InsertEmptyRows(int at, int count) {
    // At is clamped before count is checked, so at == RowCount appends and an out-of-range
    // position inserts at the nearest end.
    at = std::clamp(at, 0, RowCount());
    if (count <= 0) return;
    if (!fBulk) beginInsertRows(QModelIndex(), at, at + count - 1);
    fRows.insert(at, count, TRow());
    if (!fBulk) endInsertRows();
}

void TSyncListModel::RemoveRowsAt(int at, int count) {
    if (at < 0 || at >= RowCount()) return;
    // The count is cut to the rows that exist: with 10 rows, at 8 and count 5, only rows 8 and 9
    // go.
    count = std::min(count, RowCount() - at);
    if (count <= 0) return;
    if (!fBulk) beginRemoveRows(QModelIndex(), at, at + count - 1);
    fRows.remove(at, count);
    if (!fBulk) endRemoveRows();
    // Removing every row puts one empty row back through SetRowCount, which sends its own insert
    // signal outside a bulk change.
    if (fRows.isEmpty()) SetRowCount(1);
}
