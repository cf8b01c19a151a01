// IStrGrid: the four-column table of strings the body is shown in; TStrTable is a plain one in memory.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Columns and rows are 0-based. The sync list control implements this over its own cells.
class IStrGrid {
public:
    virtual ~IStrGrid() = default;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;  // at least 1
    virtual QString Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const QString& text) = 0;
};

class TStrTable : public IStrGrid {
public:
    explicit TStrTable(int cols = 4) : fCols(cols) { SetRowCount(1); }
    int RowCount() const override { return static_cast<int>(fRows.size()); }
    void SetRowCount(int rows) override { fRows.resize(qMax(1, rows), QStringList(QVector<QString>(fCols))); }
    QString Cell(int col, int row) const override {
        if (row < 0 || row >= fRows.size() || col < 0 || col >= fCols) return QString();
        return fRows[row][col];
    }
    void SetCell(int col, int row, const QString& text) override {
        if (row < 0 || row >= fRows.size() || col < 0 || col >= fCols) return;
        fRows[row][col] = text;
    }
    QStringList Row(int row) const { return fRows.value(row); }

private:
    int fCols;
    QVector<QStringList> fRows;
};
