// The sync list's row operations and its undo history on a real model and view.
#include <gtest/gtest.h>

#include <QTableView>

#include "workspace/HistoryGrid.h"
#include "workspace/SyncListModel.h"

namespace {

// Fixture with a real model shown in a QTableView and a TStrGrid over both, built fresh for each
// test.
class HistoryGridTest : public ::testing::Test {
protected:
    TSyncListModel model;
    QTableView view;
    // The grid is built from the addresses of model and view, so it has to be declared after them;
    // members are initialised in declaration order.
    TStrGrid grid{&model, &view};

    // The view is bound to the model before the rows are filled. Column 2 is left empty and row 0
    // is made current.
    void SetUp() override {
        view.setModel(&model);
        // Rows "r0".."r9": sync = row * 100, text "t<row>".
        model.SetRowCount(10);
        for (int r = 0; r < 10; ++r) {
            model.SetCell(0, r, QString::number(r * 100));
            model.SetCell(1, r, QStringLiteral("KRCC"));
            model.SetCell(3, r, QStringLiteral("t%1").arg(r));
        }
        grid.SetRow(0);
    }
    // Column 3 of every row in row order, so a whole list can be compared before and after an
    // operation.
    QStringList Texts() const {
        QStringList t;
        for (int r = 0; r < model.RowCount(); ++r) t << model.Cell(3, r);
        return t;
    }
    // A modify step as the apply command records it.
    void Modify(TGridHistory& h, int row, const QString& text) {
        // The old text is recorded before SetCell. In the other order the job would hold the new
        // text, and undo would restore nothing.
        TGridUndoJob* job = h.PutNew(TListAction::laMODIFY);
        job->Add(row, 3, model.Cell(3, row));
        model.SetCell(3, row, text);
    }
};

}  // namespace

// Each Modify call records one laMODIFY job, so 21 calls go into a history that keeps 20 and the
// oldest job falls out. Undoing all 20 stops at "v1", the text written by step 1, whose own record
// is gone. The expected count of changes, 41, is written as 21 + 20 against the 21 records and the
// 20 jobs that PopUndo returned.
TEST_F(HistoryGridTest, TwentyStepsAreKept) {
    TGridHistory h;
    int changes = 0;
    h.FOnChange = [&] { ++changes; };
    for (int i = 1; i <= 21; ++i) Modify(h, 0, QStringLiteral("v%1").arg(i));
    EXPECT_EQ(h.Count(), 20);
    int undone = 0;
    while (TGridUndoJob* job = h.PopUndo()) {
        job->Undo(grid);
        ++undone;
    }
    EXPECT_EQ(undone, 20);
    EXPECT_EQ(model.Cell(3, 0), QStringLiteral("v1"));  // the first step fell out of the history
    EXPECT_FALSE(h.ExistsUndo());
    EXPECT_EQ(changes, 21 + 20);
}

// Undoing "b" and then recording "c" drops the undone step. Two jobs remain ("a" and "c"), there
// is nothing to redo, and the top job is the one for row 3.
TEST_F(HistoryGridTest, ANewStepDropsTheUndoneOnes) {
    TGridHistory h;
    Modify(h, 1, QStringLiteral("a"));
    Modify(h, 2, QStringLiteral("b"));
    h.PopUndo()->Undo(grid);
    Modify(h, 3, QStringLiteral("c"));
    EXPECT_EQ(h.Count(), 2);
    EXPECT_EQ(h.PopRedo(), nullptr);
    ASSERT_NE(h.Peek(), nullptr);
    EXPECT_EQ(h.Peek()->Items().front().Row, 3);
}

// Ten rows down to seven with t6 at row 3 means rows 3, 4 and 5 (t3, t4, t5) went: the two
// arguments are the ends of an inclusive range, the last one first. Undo puts back every column,
// so row 4's sync 400 returns too.
TEST_F(HistoryGridTest, UndoOfADeleteInsertsTheRowsBack) {
    TGridHistory h;
    const QStringList before = Texts();
    grid.SetRow(4);
    grid.DeleteRows(5, 3, h.PutNew(TListAction::laDELETE));
    EXPECT_EQ(model.RowCount(), 7);
    EXPECT_EQ(model.Cell(3, 3), QStringLiteral("t6"));
    EXPECT_EQ(grid.Row(), 4);  // the same number: the row that followed the deleted ones is current
    h.PopUndo()->Undo(grid);
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(model.Cell(0, 4), QStringLiteral("400"));
}

// The laNEW job holds only a row number. Its undo removes row 5 and leaves the current row where
// the test put it.
TEST_F(HistoryGridTest, UndoOfAnInsertRemovesThatRowNumber) {
    TGridHistory h;
    grid.InsertRow(5);
    h.PutNew(TListAction::laNEW)->Add(5);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_TRUE(model.Cell(3, 5).isEmpty());
    grid.SetRow(2);
    h.PopUndo()->Undo(grid);
    EXPECT_EQ(model.RowCount(), 10);
    EXPECT_EQ(model.Cell(3, 5), QStringLiteral("t5"));
    EXPECT_EQ(grid.Row(), 2);
}

// The one remaining row is cleared instead of removed, so the count stays 1. The contents come
// back from the laMODIFY job that saved all four cells first; DeleteRows itself gets no job here.
TEST_F(HistoryGridTest, DeletingTheOnlyRowEmptiesIt) {
    model.SetRowCount(1);
    TGridHistory h;
    TGridUndoJob* job = h.PutNew(TListAction::laMODIFY);
    for (int c = 0; c < 4; ++c) job->Add(0, c, model.Cell(c, 0));
    grid.DeleteRows(0, 0);
    EXPECT_EQ(model.RowCount(), 1);
    EXPECT_TRUE(model.Cell(3, 0).isEmpty());
    EXPECT_TRUE(model.Cell(0, 0).isEmpty());
    h.PopUndo()->Undo(grid);
    EXPECT_EQ(model.Cell(3, 0), QStringLiteral("t0"));
    EXPECT_EQ(model.Cell(0, 0), QStringLiteral("0"));
}

// When the same cell is added twice, the first old value ("100") is kept, so undo skips past the
// "150" step.
TEST_F(HistoryGridTest, ACellRecordedTwiceGetsItsOldestValue) {
    TGridUndoJob job(TListAction::laMODIFY);
    job.Add(1, 0, model.Cell(0, 1));
    model.SetCell(0, 1, QStringLiteral("150"));
    job.Add(1, 0, model.Cell(0, 1));
    model.SetCell(0, 1, QStringLiteral("170"));
    EXPECT_FALSE(job.Add(1, 1, QStringLiteral("KRCC"), model.Cell(1, 1)));  // unchanged: not recorded
    EXPECT_TRUE(job.Add(1, 1, QStringLiteral("krcc"), model.Cell(1, 1)));   // case counts
    job.Undo(grid);
    EXPECT_EQ(model.Cell(0, 1), QStringLiteral("100"));
}

TEST_F(HistoryGridTest, InsertRowsKeepsACurrentRowAboveThem) {
    grid.SetRow(1);
    grid.InsertRows(6, 4);
    EXPECT_EQ(model.RowCount(), 13);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(model.Cell(3, 7), QStringLiteral("t4"));
    EXPECT_TRUE(model.Cell(3, 4).isEmpty());
    grid.SetRow(8);
    grid.InsertRows(0, 1);
    EXPECT_EQ(grid.Row(), 10);
}

// A row is not captionable when its sync is "<TEXT>" or -5, or when its text is "&NBSP;". Row 1 is
// unchanged and passes.
TEST_F(HistoryGridTest, CaptionableRows) {
    model.SetCell(0, 2, QStringLiteral("<TEXT>"));
    model.SetCell(3, 3, QStringLiteral("&NBSP;"));
    model.SetCell(0, 4, QStringLiteral("-5"));
    EXPECT_TRUE(grid.IsCaptionable(1));
    EXPECT_FALSE(grid.IsCaptionable(2));
    EXPECT_FALSE(grid.IsCaptionable(3));
    EXPECT_FALSE(grid.IsCaptionable(4));
}
