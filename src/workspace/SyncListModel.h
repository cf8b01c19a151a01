// The sync list's rows (sync, class, ID, text) as a Qt table model, fast for a hundred thousand rows.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>
#include <array>

#include "document/StrGrid.h"

class TSyncListModel : public QAbstractTableModel, public IStrGrid {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    using TRow = std::array<QString, kColumns>;

    explicit TSyncListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The grid view of the rows: 0-based columns and rows; outside the table reads give "" and writes nothing.
    int RowCount() const override { return static_cast<int>(fRows.size()); }
    // Never fewer than one row: an empty list still shows one empty row.
    void SetRowCount(int rows) override;
    QString Cell(int col, int row) const override;
    void SetCell(int col, int row, const QString& text) override;
    // Empty rows inserted before row At (0..RowCount); rows removed from At on (never below one row left).
    void InsertEmptyRows(int at, int count);
    void RemoveRowsAt(int at, int count);
    // Between these, row and cell changes only touch the storage; the end tells the views once.
    void BeginBulk();
    void EndBulk();
    bool InBulk() const { return fBulk > 0; }

private:
    QVector<TRow> fRows;
    int fBulk = 0;
};
