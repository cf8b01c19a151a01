// The sync list seen through its row operations (TStrGrid) and its undo history of 20 steps
// (TGridUndoItem, TGridUndoJob, TGridHistory).
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTableView;
class TSyncListModel;

// The list control: rows of the model plus the view's current row.
class TStrGrid {
public:
    TStrGrid(TSyncListModel* model, QTableView* view) : fModel(model), fView(view) {}

    int RowCount() const;
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // The current row (-1 when there is none).
    int Row() const;
    // Makes the row current and selects it alone.
    void SetRow(int row);
    // Sync cell of digits only and text not starting with "&nbsp" (any case).
    bool IsCaptionable(int row) const;
    // One empty row at ARow (the rows from ARow on move down), made current.
    void InsertRow(int row);
    // Empty rows AFrom..ATo (either order); a current row above them stays, any other moves down.
    void InsertRows(int from, int to);
    class TUndoSink {
    public:
        virtual ~TUndoSink() = default;
        virtual void Add(int row, int col, const QString& data) = 0;
    };
    // Deletes rows AFrom..ATo (either order), recording every cell into Undo when given. An empty list keeps one
    // empty row. The current row afterwards: the last row when past the end, else unchanged in number.
    void DeleteRows(int from, int to, TUndoSink* undo = nullptr);

    TSyncListModel* Model() const { return fModel; }
    QTableView* View() const { return fView; }

private:
    TSyncListModel* fModel;
    QTableView* fView;
};

enum class TListAction { laNEW, laDELETE, laMODIFY };

struct TGridUndoItem {
    int Row = 0;
    int Col = 0;
    QString Data;  // the cell's old content
};

class TGridUndoJob : public TStrGrid::TUndoSink {
public:
    explicit TGridUndoJob(TListAction action) : FAction(action) {}
    TGridUndoJob(TListAction action, int row) : FAction(action) { Add(row); }

    TListAction Action() const { return FAction; }
    // The step was made in the document as well (a drag on the audio lane): its undo goes back into it too.
    bool ReachedDocument = false;
    const std::vector<TGridUndoItem>& Items() const { return fItems; }
    int Count() const { return int(fItems.size()); }

    void Add(int row) { fItems.push_back({row, 0, QString()}); }
    void Add(int row, int col) { fItems.push_back({row, col, QString()}); }
    void Add(int row, int col, const QString& data) override { fItems.push_back({row, col, data}); }
    // Records Old only when it differs from New (case-sensitive); true when it did.
    bool Add(int row, int col, const QString& aNew, const QString& aOld);

    void UndoNewRows(TStrGrid& grid) const;
    void UndoModRows(TStrGrid& grid) const;
    void UndoDelRows(TStrGrid& grid) const;
    // By the job's action.
    void Undo(TStrGrid& grid) const;

private:
    TListAction FAction;
    std::vector<TGridUndoItem> fItems;
};

class TGridHistory {
public:
    static constexpr int kSteps = 20;

    // Creates a job and puts it.
    TGridUndoJob* PutNew(TListAction action);
    // Drops the undone jobs, then appends; past 20 steps the oldest goes.
    void Put(std::unique_ptr<TGridUndoJob> job);
    TGridUndoJob* PopUndo();
    TGridUndoJob* PopRedo();
    TGridUndoJob* Peek() const;
    // The document has read the list as it stands: every step still to undo is in it.
    void MarkReachedDocument();
    void Clear();
    bool ExistsUndo() const { return FIndex > 0; }
    int Index() const { return FIndex; }
    int Count() const { return int(FList.size()); }

    std::function<void()> FOnChange;

private:
    void Changed() {
        if (FOnChange) FOnChange();
    }
    std::vector<std::unique_ptr<TGridUndoJob>> FList;
    int FIndex = 0;
};
