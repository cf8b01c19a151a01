// The sync list model and the list's sync column.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

#include "editor/SciEdit.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMainUI.h"

// The model never has fewer than one row, even when set to zero. Writes outside the columns or
// rows are ignored, and reads outside them return an empty string. The display role shows a CRLF
// as one space, while the edit role keeps the text as stored. Shrinking to 2 rows drops row 2, so
// its old sync reads empty.
TEST(SyncListModel, GridOperations) {
    TSyncListModel m;
    EXPECT_EQ(m.RowCount(), 1) << "an empty list still has one row";
    m.SetRowCount(0);
    EXPECT_EQ(m.RowCount(), 1);
    m.SetRowCount(3);
    m.SetCell(0, 2, QStringLiteral("1000"));
    m.SetCell(3, 2, QStringLiteral("안녕\r\n하세요"));
    m.SetCell(4, 0, QStringLiteral("x"));  // no such column
    m.SetCell(0, 3, QStringLiteral("x"));  // no such row
    m.SetCell(0, -1, QStringLiteral("x"));
    EXPECT_EQ(m.Cell(0, 2), QStringLiteral("1000"));
    EXPECT_EQ(m.Cell(3, 2), QStringLiteral("안녕\r\n하세요"));
    EXPECT_EQ(m.data(m.index(2, 3), Qt::DisplayRole).toString(), QStringLiteral("안녕 하세요"));
    EXPECT_EQ(m.data(m.index(2, 3), Qt::EditRole).toString(), QStringLiteral("안녕\r\n하세요"));
    EXPECT_TRUE(m.Cell(0, 3).isEmpty());
    EXPECT_TRUE(m.Cell(-1, 0).isEmpty());
    m.SetRowCount(2);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_TRUE(m.Cell(0, 2).isEmpty());
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("싱크"));
    EXPECT_EQ(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("텍스트"));
}

// Between BeginBulk and EndBulk, 100000 rows and 200000 cell writes send no dataChanged or
// rowsInserted, only one modelReset at the end. The second EndBulk adds no reset. Once bulk mode
// is over, a single SetCell sends dataChanged again.
TEST(SyncListModel, BulkFillResetsViewsOnce) {
    TSyncListModel m;
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    m.BeginBulk();
    m.SetRowCount(100000);
    for (int r = 0; r < 100000; ++r) {
        m.SetCell(0, r, QString::number(r * 10));
        m.SetCell(3, r, QStringLiteral("줄"));
    }
    EXPECT_TRUE(m.InBulk());
    m.EndBulk();
    m.EndBulk();  // unbalanced end is harmless
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(m.rowCount(), 100000);
    EXPECT_EQ(m.Cell(0, 99999), QStringLiteral("999990"));
    m.SetCell(1, 5, QStringLiteral("KRCC"));
    EXPECT_EQ(changed.count(), 1);
}

// With an eight-digit sync in row 0, column 0 is at least as wide as its size hint, so the number
// is not cut.
TEST(FormMainUI, EightDigitSyncsShowWhole) {
    QMainWindow w;
    TFormMainUI ui;
    ui.Setup(&w);
    ui.BodyModel->SetCell(0, 0, QStringLiteral("99999999"));
    QAbstractItemView* list = ui.sgBodyList;
    EXPECT_GE(ui.sgBodyList->columnWidth(0), list->sizeHintForColumn(0));
}
