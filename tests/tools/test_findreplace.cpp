// Find and replace in a text view: the search over plain texts and patterns (Korean text included), the
// window's actions on a real view, its two modes, and the main window's find commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "app/fMsg.h"
#include "editor/SciEdit.h"
#include "tools/TextSearch.h"
#include "tools/fFindReplace.h"
#include "tools/fGridFindReplace.h"
#include "workspace/HistoryGrid.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"
#include "../workspace/ScriptedUI.h"

namespace {

using TBoxes = TScriptedUI;

// Delivers pending deferred deletions at once, so that a test can check Instance() for nullptr
// right after a close without running an event loop.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// What the user sees, for a look by eye: saved when CALVETTA_SHOTS names a folder.
void Shot(QWidget* w, const char* name) {
    // With the variable unset or empty nothing is written, so ordinary runs leave no image files
    // behind.
    const QString folder = qEnvironmentVariable("CALVETTA_SHOTS");
    if (!folder.isEmpty()) w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// A view in UTF-8 with a text; selection [selStart, selEnd) given in characters.
struct TView {
    TSciEdit edit;
    explicit TView(const QString& text) {
        // Byte() measures offsets in UTF-8, so the view's code page has to be UTF-8 too, or the
        // byte positions given to SetSel would land in the wrong places.
        edit.SetCodePage(65001);
        edit.LoadFromString(text);
    }
    // Turns a character count into the view's byte offset by encoding the first chars characters.
    // In "love 가나다", Byte(6) is 5 bytes for "love " plus 3 for "가", which gives 8.
    int32_t Byte(int chars) const { return int32_t(edit.GetTextStr().left(chars).toUtf8().size()); }
    // Scintilla selections are byte positions, so character offsets go through Byte() first.
    void Select(int from, int to) { edit.SetSel(Byte(from), Byte(to)); }
    QString Selected() const { return edit.GetSelText(); }
};

// What each search finds in order from the start, as texts.
QStringList AllMatches(TSciEdit& edit, const QString& find, int32_t flags) {
    TTextSearch s(&edit, find, flags);
    QStringList out;
    // skip starts at -1 and afterwards holds the previous match's end, which is passed to Find
    // along with pos.
    int32_t pos = 0, a = 0, b = 0, skip = -1;
    // The cap of 50 matches ends the loop even if a search keeps reporting the same match.
    while (s.Find(pos, edit.GetLength(), a, b, skip) && out.size() < 50) {
        out.append(QString::fromUtf8(edit.GetTextRange(a, b)));
        pos = b;
        skip = b;
    }
    return out;
}

}  // namespace

TEST(TextSearch, FindsWithCaseWordAndPatternOverKoreanText) {
    struct Case {
        const char* text;
        const char* find;
        // flags combine kFindMatchCase, kFindWholeWord and kFindRegExp; 0 is a caseless plain-text
        // search, so "love" finds all three spellings in the first case.
        int32_t flags;
        // The texts of every match, in order; an empty list means nothing is found, which is also
        // the result for a pattern that does not compile.
        QStringList found;
    } cases[] = {
        {"Love love LOVE", "love", 0, {"Love", "love", "LOVE"}},
        {"Love love LOVE", "love", kFindMatchCase, {"love"}},
        {"lovely love", "love", kFindWholeWord, {"love"}},
        {"가나다 가나 나다", "가나", kFindWholeWord, {"가나"}},
        {"가나다 가마다", "가.다", kFindRegExp, {"가나다", "가마다"}},
        {"가나다 가.다", "가.다", 0, {"가.다"}},
        {"abc\r\nxbc\nbc", "^.bc$", kFindRegExp, {"abc", "xbc"}},
        {"Abc abc", "a(b)c", kFindRegExp | kFindMatchCase, {"abc"}},
        {"ab abc", "ab\\w*", kFindRegExp | kFindWholeWord, {"ab", "abc"}},
        {"xab abx", "ab", kFindRegExp | kFindWholeWord, {}},
        {"a😀b a😀b", "😀.", kFindRegExp, {"😀b", "😀b"}},
        {"abc", "(", kFindRegExp, {}},  // does not compile: nothing is found
    };
    for (const Case& c : cases) {
        TView v(QString::fromUtf8(c.text));
        EXPECT_EQ(AllMatches(v.edit, QString::fromUtf8(c.find), c.flags), c.found) << c.text << " / " << c.find;
    }
}

TEST(TextSearch, UpwardFindsTheLastMatchBeforeThePosition) {
    for (const int32_t flags : {0, kFindRegExp}) {
        TView v(QStringLiteral("가나 가나 가나"));
        TTextSearch s(&v.edit, QStringLiteral("가나"), flags);
        int32_t a = 0, b = 0;
        // A start above the end searches upward. In "가나 가나 가나", searching back from character 5 to
        // 0 finds characters 3 to 5, the second 가나, because its end lies exactly at the start
        // position.
        ASSERT_TRUE(s.Find(v.Byte(5), 0, a, b)) << flags;
        EXPECT_EQ(a, v.Byte(3)) << flags;
        EXPECT_EQ(b, v.Byte(5)) << flags;
        // Before character 1 there is only half of the first 가나, so both plain and pattern
        // searches find nothing.
        EXPECT_FALSE(s.Find(v.Byte(1), 0, a, b)) << flags;
    }
}

TEST(TextSearch, CountAndReplaceAllEndOnEmptyMatchesAndAreOneUndoStep) {
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        int32_t flags;
        // Both CountAll and ReplaceAll must return this number. For "xxa" with x*, "xx" is one
        // match and the empty match at the end is the other; no empty match is taken at 2, where
        // "xx" ended, which gives 2 and "-a-". "aaa" with "aa" gives 1 because matches do not
        // overlap.
        int count;
        // Without kFindRegExp the replacement is inserted literally, so "x\\1" stays as typed;
        // with it, \1 is group 1 and \0 is the whole match, so "가나다" becomes "나" followed by
        // "가나다".
        const char* result;
    } cases[] = {
        {"a(b+)", "a(b+)", "x\\1", 0, 1, "x\\1"},
        {"abb ab", "a(b+)", "x\\1", kFindRegExp, 2, "xbb xb"},
        {"abb", "a(b+)", "xy", kFindRegExp, 1, "xy"},
        {"가나다 가마다", "가(.)다", "\\1\\0", kFindRegExp, 2, "나가나다 마가마다"},
        {"xxa", "x*", "-", kFindRegExp, 2, "-a-"},
        {"ab\ncd", "^", "> ", kFindRegExp, 2, "> ab\n> cd"},
        {"", "^", "x", kFindRegExp, 1, "x"},
        {"love lovely love", "love", "사랑", kFindWholeWord, 2, "사랑 lovely 사랑"},
        {"aaa", "aa", "b", 0, 1, "ba"},
    };
    for (const Case& c : cases) {
        TView v(QString::fromUtf8(c.text));
        const QString find = QString::fromUtf8(c.find);
        // Each call uses its own TTextSearch, so counting leaves no state behind for the replace.
        EXPECT_EQ(TTextSearch(&v.edit, find, c.flags).CountAll(), c.count) << c.text << " / " << c.find;
        EXPECT_EQ(TTextSearch(&v.edit, find, c.flags).ReplaceAll(QString::fromUtf8(c.replacement)), c.count) << c.text;
        EXPECT_EQ(v.edit.GetTextStr(), QString::fromUtf8(c.result)) << c.text << " / " << c.find;
        // Undo is checked only when something changed. A single Undo restoring the original text
        // shows that ReplaceAll recorded every replacement as one step.
        if (c.count > 0) {
            v.edit.Undo();
            EXPECT_EQ(v.edit.GetTextStr(), QString::fromUtf8(c.text)) << "one undo step: " << c.text;
        }
    }
}

class FindReplaceDialogTest : public ::testing::Test {
protected:
    // Collects the texts of message boxes once SetMessageUI routes them here, so warnings can be
    // checked without a real dialog.
    TBoxes boxes;
    QWidget owner;
    // Character offsets: "love" at 0, 가나다 at 5, "love" at 9, "lovely" at 14, and the last "love"
    // at 21 to 25.
    TView view{QStringLiteral("love 가나다 love lovely love")};
    TFindReplaceDialog* d = nullptr;

    void SetUp() override {
        SetMessageUI(&boxes);
        // The function is called to get the view being searched; true opens the window in replace
        // mode, while false opens the find-only mode shown in ModesShowTheirControlsAndCaptions.
        d = TFindReplaceDialog::Open(
            &owner, [this] { return &view.edit; }, true);
    }
    void TearDown() override {
        // Open reuses a window that is already open, so each test closes it and flushes deletions;
        // the next SetUp then starts from a new window with the default options.
        if (TFindReplaceDialog::Instance()) TFindReplaceDialog::Instance()->close();
        FlushDeletes();
        SetMessageUI(nullptr);
    }
};

TEST_F(FindReplaceDialogTest, FindDownTwiceThenNotFoundKeepsTheSelection) {
    d->edFindText->setText(QStringLiteral("love"));
    d->ckWord->setChecked(true);
    view.Select(0, 0);
    d->BtnFind->click();
    EXPECT_EQ(view.edit.GetSelectionStart(), view.Byte(0));
    EXPECT_EQ(view.edit.GetSelectionEnd(), view.Byte(4));
    EXPECT_EQ(d->Status(), QStringLiteral("찾았습니다"));
    d->BtnFind->click();
    // The second search starts from the end of the first selection (character 4) and finds the
    // "love" at 9.
    EXPECT_EQ(view.edit.GetSelectionStart(), view.Byte(9));
    d->BtnFind->click();
    // "lovely" at 14 is skipped because whole word is checked.
    EXPECT_EQ(view.edit.GetSelectionStart(), view.Byte(21)) << "lovely is not a whole word";
    EXPECT_EQ(view.edit.GetCurrentPos(), view.Byte(25)) << "caret at the match's end";
    // Past the last match the search does not wrap: the not-found status is shown, FoundCount
    // drops to 0 and the previous selection stays as it was.
    d->BtnFind->click();
    EXPECT_EQ(d->Status(), QStringLiteral("문자열을 찾지 못했습니다 "));
    EXPECT_EQ(d->FoundCount(), 0);
    EXPECT_EQ(view.edit.GetSelectionStart(), view.Byte(21));
    EXPECT_EQ(view.edit.GetSelectionEnd(), view.Byte(25));
    // Upward from there.
    d->radioUP->setChecked(true);
    // Upward searches from the selection start at 21, so the "love" at 9 comes next.
    d->BtnFind->click();
    EXPECT_EQ(view.edit.GetSelectionStart(), view.Byte(9));
}

// A hit found while the view is scrolled far to the right (the caret was at the end of a long line) comes into view
// with its line's start when it fits beside it, else as much of it as the view holds from its start.
TEST(FindReplaceScrolling, AHitNearALineStartComesIntoViewHorizontally) {
    const struct {
        int column;
        int length;
        bool lineStartShown;
    } cases[] = {{0, 4, true}, {3, 30, true}, {200, 6, false}};
    for (const auto& c : cases) {
        // The hit begins with a non-ASCII character and is padded with 'k' up to c.length
        // characters, so its byte length differs from its character length.
        const QString hit = QStringLiteral("찾").repeated(1) + QString(c.length - 1, QLatin1Char('k'));
        const QString text = QString(800, QLatin1Char('x')) + QStringLiteral("\n") + QString(c.column, QLatin1Char('y')) +
                             hit + QString(600, QLatin1Char('z')) + QStringLiteral("\n");
        TView view(text);
        view.edit.resize(500, 200);
        view.edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view.edit));
        view.edit.GotoPos(view.edit.GetLineEndPosition(0));
        view.edit.ScrollCaret();
        // An x offset above 1000 pixels proves that the view really starts out scrolled before the
        // search.
        ASSERT_GT(view.edit.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 1000);
        QWidget owner;
        TFindReplaceDialog* d = TFindReplaceDialog::Open(&owner, [&] { return &view.edit; }, false);
        d->edFindText->setText(hit);
        d->BtnFind->click();
        ASSERT_EQ(view.edit.GetSelText(), hit) << c.column;
        auto x = [&](int32_t pos) {
            return int(view.edit.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, long(pos)));
        };
        const int32_t lineStart = view.edit.PositionFromLine(1);
        const int textLeft = x(lineStart) + int(view.edit.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET));
        const int right = view.edit.viewport()->width();
        EXPECT_GE(x(view.edit.GetSelectionStart()), textLeft) << c.column;
        EXPECT_LE(x(view.edit.GetSelectionEnd()), right) << c.column;
        if (c.lineStartShown) EXPECT_EQ(x(lineStart), textLeft) << c.column;
        // The window holds a function that returns this iteration's view, so it is closed and
        // deleted before that view goes out of scope.
        d->close();
        FlushDeletes();
    }
}

TEST_F(FindReplaceDialogTest, ReplaceTakesTheSelectedMatchFirst) {
    struct Case {
        bool up;
        const char* first;
        const char* second;  // the selection is no match any more: the next one in the direction
    } cases[] = {{false, "love 가나다 LIKE lovely love", "love 가나다 LIKE LIKEly love"},
                 {true, "love 가나다 LIKE lovely love", "LIKE 가나다 LIKE lovely love"}};
    for (const Case& c : cases) {
        // The fixture's window and view last through both cases, so the text is reloaded because
        // the first case changed it.
        view.edit.LoadFromString(QStringLiteral("love 가나다 love lovely love"));
        d->radioUP->setChecked(c.up);
        d->radioDOWN->setChecked(!c.up);
        d->edFindText->setText(QStringLiteral("love"));
        d->edReplaceText->setText(QStringLiteral("LIKE"));
        view.Select(9, 13);  // the second "love"
        // The selection matches, so Replace changes it in place whatever the direction, then
        // selects the new text.
        d->BtnReplace->click();
        EXPECT_EQ(view.edit.GetTextStr(), QString::fromUtf8(c.first)) << "up " << c.up;
        EXPECT_EQ(view.Selected(), QStringLiteral("LIKE"));
        // Now "LIKE" is selected and is no match. Downward, the next match is the "love" inside
        // "lovely" at 14, since whole word is off; upward, it is the "love" at 0.
        d->BtnReplace->click();
        EXPECT_EQ(view.edit.GetTextStr(), QString::fromUtf8(c.second)) << "up " << c.up;
    }
}

TEST_F(FindReplaceDialogTest, PatternReplacementExpandsGroupsOnlyWithABackslash) {
    struct Case {
        const char* replacement;
        const char* result;
    } cases[] = {{"x\\1", "xbb abb"}, {"xy", "xy abb"}};
    for (const Case& c : cases) {
        view.edit.LoadFromString(QStringLiteral("abb abb"));
        d->ckRegExpr->setChecked(true);
        d->edFindText->setText(QStringLiteral("a(b+)"));
        d->edReplaceText->setText(QString::fromUtf8(c.replacement));
        // With no match selected, one click finds the next match from the caret and replaces it:
        // "abb" becomes x followed by group 1 "bb".
        view.Select(0, 0);
        d->BtnReplace->click();
        EXPECT_EQ(view.edit.GetTextStr(), QString::fromUtf8(c.result));
    }
    // Without the option the pattern is plain text.
    d->ckRegExpr->setChecked(false);
    // The text now holds no literal "a(b+)", so ReplaceAll reports not found.
    d->BtnReplaceAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("문자열을 찾지 못했습니다 "));
}

TEST_F(FindReplaceDialogTest, CountAllAndReplaceAllReportInTheStatus) {
    view.edit.LoadFromString(QStringLiteral("가나 가나 가나 가나 가나"));
    d->edFindText->setText(QStringLiteral("가나"));
    d->radioUP->setChecked(true);  // the direction is not used
    // CountAll covers the whole text whatever the direction, so all 5 are counted.
    d->BtnCountAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("[5] 개 항목을 찾았습니다 "));
    d->edReplaceText->setText(QStringLiteral("다"));
    d->BtnReplaceAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("[5] 개 항목이 바뀌었습니다 "));
    EXPECT_EQ(view.edit.GetTextStr(), QStringLiteral("다 다 다 다 다"));
}

TEST_F(FindReplaceDialogTest, EmptyFindTextWarnsAndChangesNothing) {
    view.Select(0, 4);
    // All four buttons are tried in turn. Each one must show the warning exactly once and leave
    // the text unchanged.
    for (QPushButton* b : {d->BtnFind, d->BtnReplace, d->BtnReplaceAll, d->BtnCountAll}) {
        boxes.Texts.clear();
        b->click();
        EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("내용을 입력하세요.")}) << b->objectName().toStdString();
    }
    EXPECT_EQ(view.edit.GetTextStr(), QStringLiteral("love 가나다 love lovely love"));
    // The status is still the one the window opened with.
    EXPECT_EQ(d->Status(), QStringLiteral("내용을 입력한 후, 찾기 또는 바꾸기를 실행하세요"));
}

TEST_F(FindReplaceDialogTest, AnEmptyMatchDoesNotHoldTheCaret) {
    view.edit.LoadFromString(QStringLiteral("ab\ncd"));
    d->ckRegExpr->setChecked(true);
    d->edFindText->setText(QStringLiteral("^"));
    // The caret is at character 1, inside "ab", so the empty match of ^ at 0 lies behind it.
    view.Select(1, 1);
    // The next line start is character 3, the start of "cd", and the caret moves to that empty
    // match.
    d->BtnFind->click();
    EXPECT_EQ(view.edit.GetCurrentPos(), view.Byte(3));
    // A second search does not find the same empty match at the caret again, and no later line
    // start exists, so the result is not found.
    d->BtnFind->click();
    EXPECT_EQ(d->Status(), QStringLiteral("문자열을 찾지 못했습니다 "));
}

TEST_F(FindReplaceDialogTest, AReadOnlyViewIsNotReportedAsReplaced) {
    view.edit.SetReadOnly(true);
    d->edFindText->setText(QStringLiteral("love"));
    d->edReplaceText->setText(QStringLiteral("x"));
    view.Select(0, 4);
    // On a read-only view neither replace button changes the text or shows a replaced status.
    d->BtnReplace->click();
    d->BtnReplaceAll->click();
    EXPECT_EQ(view.edit.GetTextStr(), QStringLiteral("love 가나다 love lovely love"));
    EXPECT_EQ(d->Status(), QStringLiteral("내용을 입력한 후, 찾기 또는 바꾸기를 실행하세요"));
    // The count is 4 and not 3 because whole word is off, so the "love" in "lovely" counts too.
    d->BtnCountAll->click();
    EXPECT_EQ(d->Status(), QStringLiteral("[4] 개 항목을 찾았습니다 ")) << "finding still works";
}

TEST_F(FindReplaceDialogTest, PatternOptionForcesDownward) {
    d->radioUP->setChecked(true);
    d->ckRegExpr->setChecked(true);
    EXPECT_TRUE(d->radioDOWN->isChecked());
    EXPECT_FALSE(d->radioUP->isEnabled());
    d->ckRegExpr->setChecked(false);
    EXPECT_TRUE(d->radioUP->isEnabled());
}

TEST_F(FindReplaceDialogTest, ModesShowTheirControlsAndCaptions) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("찾기 및 바꾸기"));
    // 192 is the height of the replace mode; the find-only window below must be shorter.
    EXPECT_EQ(d->height(), 192);
    EXPECT_TRUE(d->edReplaceText->isVisible());
    const QPoint place = d->pos();
    // Marks this window, so that after the next Open a still-checked box shows the same window was
    // reused.
    d->ckCase->setChecked(true);
    // Opening again while the window is open switches its mode and keeps its place and options.
    d = TFindReplaceDialog::Open(
        &owner, [this] { return &view.edit; }, false);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("찾 기"));
    Shot(d, "find_only");
    EXPECT_LT(d->height(), 192);
    for (QWidget* w : QList<QWidget*>{d->edReplaceText, d->BtnReplace, d->BtnReplaceAll})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // These controls stay in use in the find-only mode, so they must fit inside the smaller
    // window.
    for (QWidget* w : QList<QWidget*>{d->BtnCountAll, d->BtnCancel, d->ckRegExpr, d->radioDOWN, d->PnlStatus})
        EXPECT_TRUE(d->rect().contains(QRect(w->mapTo(d, QPoint(0, 0)), w->size())))
            << w->objectName().toStdString() << " inside the smaller window";
    EXPECT_EQ(d->pos(), place) << "an open window stays where it is";
    EXPECT_TRUE(d->ckCase->isChecked()) << "the same window";
    // Closed, it is gone; the next one starts with the default options.
    d->BtnCancel->click();
    FlushDeletes();
    EXPECT_EQ(TFindReplaceDialog::Instance(), nullptr);
    d = TFindReplaceDialog::Open(
        &owner, [this] { return &view.edit; }, false);
    EXPECT_FALSE(d->ckCase->isChecked());
}

TEST_F(FindReplaceDialogTest, EscapeClosesAndFreesTheWindow) {
    QTest::keyClick(d->edFindText, Qt::Key_Escape);
    FlushDeletes();
    EXPECT_EQ(TFindReplaceDialog::Instance(), nullptr);
}

TEST_F(FindReplaceDialogTest, ClosingItsOwnerClosesTheWindow) {
    QWidget other;
    // CloseFor acts only on the window of the given owner; another widget leaves it open.
    TFindReplaceDialog::CloseFor(&other);
    FlushDeletes();
    ASSERT_NE(TFindReplaceDialog::Instance(), nullptr);
    TFindReplaceDialog::CloseFor(&owner);
    FlushDeletes();
    EXPECT_EQ(TFindReplaceDialog::Instance(), nullptr);
}

// The main window: Ctrl+F and Ctrl+R on the text page open the text window; on the list page Ctrl+F opens the
// list's window and Ctrl+R does nothing.
TEST(MainWindowFind, CommandsFollowThePage) {
    TBoxes boxes;
    SetMessageUI(&boxes);
    {
        TFormMain form;
        form.show();
        QAction* find = form.Commands().Action(QStringLiteral("ActFind"));
        QAction* replace = form.Commands().Action(QStringLiteral("ActReplace"));
        // Both actions must exist before they are dereferenced below.
        ASSERT_TRUE(find && replace);
        EXPECT_EQ(find->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        EXPECT_EQ(replace->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        EXPECT_EQ(find->text(), QStringLiteral("찾기(&Y)..."));

        form.CaptionEdit()->LoadFromString(QStringLiteral("하나 둘 셋"));
        // On the text page, Ctrl+R opens the text window in replace mode, owned by the main form.
        form.Commands().Execute(QStringLiteral("ActReplace"));
        TFindReplaceDialog* d = TFindReplaceDialog::Instance();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->ReplaceMode());
        EXPECT_EQ(d->ParentForm(), &form);
        // The window opens at the main window's frame corner, moved 50 pixels right and 100 down.
        EXPECT_EQ(d->pos(), form.frameGeometry().topLeft() + QPoint(50, 100));
        d->edFindText->setText(QStringLiteral("둘"));
        d->BtnFind->click();
        EXPECT_EQ(form.CaptionEdit()->GetSelText(), QStringLiteral("둘"));
        Shot(&form, "find_main");
        if (!qEnvironmentVariableIsEmpty("CALVETTA_SHOTS") && QGuiApplication::platformName() == u"xcb") {
            QTest::qWait(300);  // the window manager-less screen draws both windows
            QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("CALVETTA_SHOTS") +
                                                                 QStringLiteral("/find_screen.png"));
        }
        Shot(d, "find_replace");
        d->close();
        FlushDeletes();

        // The list page: the document's rows, searched by sync value.
        form.CaptionEdit()->SetTextStr(QStringLiteral(
            "<SAMI>\r\n<BODY>\r\n<SYNC Start=1000><P Class=KRCC>\r\n하나\r\n<SYNC Start=21500><P Class=KRCC>\r\n"
            "둘\r\n<SYNC Start=30000><P Class=KRCC>\r\n셋\r\n</BODY>\r\n</SAMI>\r\n"));
        // Index 1 is the list page; its rows come from the SAMI text set just above.
        form.UI().PageControl1->setCurrentIndex(1);
        ASSERT_GE(form.UI().BodyModel->RowCount(), 3);
        // On the list page the replace command opens no window of either kind.
        form.Commands().Execute(QStringLiteral("ActReplace"));
        EXPECT_EQ(TFindReplaceDialog::Instance(), nullptr);
        EXPECT_EQ(TGridFindReplaceDialog::Instance(), nullptr);
        form.Commands().Execute(QStringLiteral("ActFind"));
        EXPECT_EQ(TFindReplaceDialog::Instance(), nullptr);
        TGridFindReplaceDialog* g = TGridFindReplaceDialog::Instance();
        ASSERT_NE(g, nullptr);
        g->radioSYNC->setChecked(true);
        // "1500" appears inside "21500"; the sync column is searched anywhere in the cell.
        g->edFindText->setText(QStringLiteral("1500"));
        g->BtnFind->click();
        const int row = form.Sync().Grid().Row();
        ASSERT_GE(row, 0);
        EXPECT_EQ(form.UI().BodyModel->Cell(0, row), QStringLiteral("21500"));
        // Selecting a found row updates the line panel just as a click would, with rows counted
        // from 1.
        EXPECT_EQ(form.UI().StatusPanels[2]->text(), QStringLiteral("줄: %1").arg(row + 1)) << "as a click on the row";
        Shot(TGridFindReplaceDialog::Instance(), "find_list");
    }
    // Leaving the block destroys the form; once deletions are flushed, the list window has to be
    // gone as well.
    FlushDeletes();
    EXPECT_EQ(TGridFindReplaceDialog::Instance(), nullptr) << "goes with the main window";
    SetMessageUI(nullptr);
}
