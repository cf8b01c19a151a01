// Find in the sync list: the cell pattern of the options, finding rows up and down, and counting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/fMsg.h"
#include "document/RegExpr.h"
#include "document/StrGrid.h"
#include "tools/fGridFindReplace.h"
#include "../workspace/ScriptedUI.h"

namespace {

using TBoxes = TScriptedUI;

bool CellMatches(const QString& find, bool regExpr, bool word, bool matchCase, const QString& cell) {
    // These two options are always set; roCaseless is added only when match case is off.
    uint32_t options = TRegExpr::roDotAll | TRegExpr::roDollarEndOnly;
    if (!matchCase) options |= TRegExpr::roCaseless;
    TRegExpr re;
    // A pattern that does not compile counts as no match, as the "(" case expects.
    if (!re.SetExpression(GridFindPattern(find, regExpr, word), options)) return false;
    return re.Exec(cell);
}

}  // namespace

// Without regExpr, characters such as ".", "^", "$", "|" and "\" are matched literally. With word,
// the text must stand apart from letters, so "(love)" matches and "lovely" does not.
TEST(GridFindPattern, MatchesCellsAsTheOptionsSay) {
    struct Case {
        const char* find;
        bool regExpr, word, matchCase;
        const char* cell;
        bool match;
    } cases[] = {
        {"love", false, true, false, "I love you", true},
        {"love", false, true, false, "lovely", false},
        {"love", false, true, false, "love", true},
        {"love", false, true, false, "(love)", true},
        {"1500", false, false, false, "1500", true},
        {"1500", false, false, false, "21500", true},
        {"1500", false, true, false, "21500", false},
        {"Love", false, false, true, "love", false},
        {"Love", false, false, false, "love", true},
        {"a.b", false, false, false, "axb", false},
        {"a.b", false, false, false, "a.b", true},
        {"a.b", true, false, false, "axb", true},
        {"^^", false, false, false, "x^^y", true},
        {"$5", false, false, false, "costs $5", true},
        {"a|b", false, false, false, "b", false},
        {"a|b", false, false, false, "a|b", true},
        {"a\\b", false, false, false, "a\\b", true},
        // A user's alternation stays inside the anchors: "cat|dog" is either word, not "^(.*)cat" or "dog(.*)$".
        {"cat|dog", true, true, false, "hotdogs", false},
        {"cat|dog", true, true, false, "a dog", true},
        {"가나", false, false, false, "다가나다", true},
        {"가.다", true, false, false, "가나다", true},
        {"(", true, false, false, "(", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellMatches(QString::fromUtf8(c.find), c.regExpr, c.word, c.matchCase, QString::fromUtf8(c.cell)),
                  c.match)
            << c.find << " in " << c.cell << " regExpr " << c.regExpr << " word " << c.word;
}

// GridCountMatches counts a cell once however many times it matches: "banana" with "a" gives 1,
// not 3. Empty-width patterns such as x* and (?=) also give 1, even on an empty cell, and the
// search ends.
TEST(GridFindPattern, ACellCountsOnceAndEmptyMatchesEnd) {
    struct Case {
        const char* find;
        bool regExpr, word;
        const char* cell;
        int count;
    } cases[] = {
        {"a", false, false, "banana", 1}, {"a", false, false, "xyz", 0},   {"x*", true, false, "abc", 1},
        {"x*", true, false, "", 1},       {"(?=)", true, false, "abc", 1},
    };
    for (const Case& c : cases) {
        TRegExpr re(GridFindPattern(QString::fromUtf8(c.find), c.regExpr, c.word));
        EXPECT_EQ(GridCountMatches(re, QString::fromUtf8(c.cell)), c.count) << c.find << " in " << c.cell;
    }
}

class GridFindDialogTest : public ::testing::Test {
protected:
    TBoxes boxes;
    QWidget owner;
    // Column 0 holds the sync values and column 3 the texts; the dialog searches one of these
    // columns depending on the radio buttons.
    TStrTable grid;
    // The dialog reads this through CurrentRow as the row that searches start from.
    int current = 0;
    // Records every SelectRow call in order, so tests can check which rows were found and that
    // nothing was selected.
    QList<int> selected;
    TGridFindReplaceDialog* d = nullptr;

    void SetUp() override {
        SetMessageUI(&boxes);
        const char* rows[][2] = {
            {"1000", "I love you"}, {"1500", "lovely"}, {"21500", "&nbsp;"}, {"30000", "Love, love"}, {"", "love"}};
        grid.SetRowCount(5);
        for (int r = 0; r < 5; ++r) {
            grid.SetCell(0, r, QString::fromUtf8(rows[r][0]));
            grid.SetCell(3, r, QString::fromUtf8(rows[r][1]));
        }
        // The target links the dialog to the grid: it reads the current row and selects found rows
        // through these functions.
        TGridFindTarget t;
        t.Grid = &grid;
        t.CurrentRow = [this] { return current; };
        t.SelectRow = [this](int row) {
            current = row;
            selected.append(row);
        };
        d = TGridFindReplaceDialog::Open(&owner, t);
    }
    void TearDown() override {
        if (TGridFindReplaceDialog::Instance()) TGridFindReplaceDialog::Instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageUI(nullptr);
    }
};

TEST_F(GridFindDialogTest, FindsDownAndUpFromTheCurrentRow) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("싱크 목록 찾기"));
    EXPECT_EQ(d->Status(), QStringLiteral("내용을 입력한 후, 찾기를 실행하세요"));
    d->edFindText->setText(QStringLiteral("love"));
    d->ckWord->setChecked(true);
    d->BtnFind->click();  // from the row after row 0
    // Row 1 "lovely" is not a whole word and row 2 holds no "love"; row 3 matches caselessly.
    EXPECT_EQ(selected, QList<int>{3});
    EXPECT_EQ(d->Status(), QStringLiteral("찾았습니다"));
    d->BtnFind->click();
    EXPECT_EQ(selected, (QList<int>{3, 4}));
    // Row 4 is the last row, so the search finds nothing and the current row stays at 4.
    d->BtnFind->click();
    EXPECT_EQ(d->Status(), QStringLiteral("문자열을 찾지 못했습니다 "));
    EXPECT_EQ(current, 4);
    d->radioUP->setChecked(true);
    // Upward from row 4 the nearest match is row 3.
    d->BtnFind->click();
    EXPECT_EQ(current, 3);
    // The current row is set directly here; upward from row 0 there is no row to search.
    current = 0;
    d->BtnFind->click();
    EXPECT_EQ(d->Status(), QStringLiteral("문자열을 찾지 못했습니다 ")) << "upward on the first row";
    EXPECT_EQ(d->FoundCount(), 0);
}

TEST_F(GridFindDialogTest, SearchesTheSyncColumnAnywhereInTheCell) {
    d->radioSYNC->setChecked(true);
    d->edFindText->setText(QStringLiteral("1500"));
    // Starting after row 0 ("1000"), the searches find row 1 ("1500") and then row 2, whose
    // "21500" contains the text.
    d->BtnFind->click();
    d->BtnFind->click();
    EXPECT_EQ(selected, (QList<int>{1, 2}));
    d->BtnCountAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("[2] 개 항목을 찾았습니다 "));
    // With whole word, "21500" no longer matches, so only row 1 counts.
    d->ckWord->setChecked(true);
    d->BtnCountAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("[1] 개 항목을 찾았습니다 "));
}

TEST_F(GridFindDialogTest, EscapeClosesAndFreesTheWindow) {
    QTest::keyClick(d->edFindText, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TGridFindReplaceDialog::Instance(), nullptr);
}

TEST_F(GridFindDialogTest, CountsMatchingCellsAndWarnsOnEmptyText) {
    d->edFindText->setText(QStringLiteral("love"));
    // Caselessly and without whole word, rows 0, 1, 3 and 4 match; row 3 holds two matches but
    // counts once.
    d->BtnCountAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("[4] 개 항목을 찾았습니다 ")) << "a cell with two counts once";
    d->ckCase->setChecked(true);
    d->edFindText->setText(QStringLiteral("Love"));
    // With match case, only row 3's "Love" matches.
    d->BtnCountAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("[1] 개 항목을 찾았습니다 "));
    d->edFindText->setText(QStringLiteral("사랑"));
    d->BtnCountAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("문자열을 찾지 못했습니다 "));
    d->edFindText->clear();
    // With empty text, both Find and CountAll warn and no row is selected.
    d->BtnFind->click();
    d->BtnCountAll->click();
    EXPECT_EQ(boxes.Texts, (QStringList{QStringLiteral("내용을 입력하세요."), QStringLiteral("내용을 입력하세요.")}));
    EXPECT_TRUE(selected.isEmpty());
}
