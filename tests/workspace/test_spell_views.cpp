// Spelling in the main window's views with the real Hunspell and the system's Korean and English dictionaries:
// the text view's marks as the user types, its context menu, the toggle, and the same marks in the list and the
// edit panel.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "WindowEnv.h"
#include "app/Settings.h"
#include "document/SpellCheck.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "editor/SpellMarks.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainSpell.h"
#include "workspace/MainSync.h"
#include "workspace/fMain.h"

namespace {

// One sync with a Korean and an English paragraph, and a class whose language has no dictionary here.
const char kDoc[] =
    "<SAMI>\r\n<HEAD>\r\n<TITLE>맞춤법</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:2pt; text-align:center; font-size:20pt; color:white;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n.ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n"
    ".XXCC {Name:Other; lang:xx-XX; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n어디 가세요 학꾜에<br>Tom과\r\n<P Class=ENCC>\r\nThe weathr is nice todday\r\n"
    "<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n<P Class=XXCC>zzyzx\r\n"
    "</BODY>\r\n</SAMI>\r\n";
// The three words the spell checker must mark, in document order. Marked() lists marks in text
// order, so the comparisons rely on this order. zzyzx is absent because its class language has no
// dictionary.
const QStringList kMisspelt = {QStringLiteral("학꾜에"), QStringLiteral("weathr"), QStringLiteral("todday")};

// Key events carrying one character each, as a keyboard layout sends them.
void TypeText(QWidget* w, const QString& text) {
    // Only press events are sent. The view must take each character from the event's text, since
    // the key code is 0.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// The fixture opens spell.smi in a shown main window. edit is its text view and marks that view's
// spelling marks. wordFile lives in the test folder, so added words are kept apart from any other
// word list.
class SpellViewsTest : public WindowEnvTest {
protected:
    std::unique_ptr<TFormMain> form;
    TSciEdit* edit = nullptr;
    TSpellMarks* marks = nullptr;
    QString wordFile;

    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
        // The test needs both system dictionaries and fails with this message when either is
        // missing.
        TSpellCheck& engine = TSpellCheck::Instance();
        ASSERT_TRUE(engine.HasDictionary(QStringLiteral("ko_KR")) && engine.HasDictionary(QStringLiteral("en_US")))
            << "hunspell-ko and hunspell-en-us are needed";
        wordFile = dir.filePath(QStringLiteral("spelling-words.txt"));
        engine.SetUserWordFile(wordFile);
        form = std::make_unique<TFormMain>();
        form->show();
        edit = form->CaptionEdit();
        marks = form->Spell()->TextMarks();
        const QString file = dir.filePath(QStringLiteral("spell.smi"));
        WriteTextFile(file, QString::fromUtf8(kDoc), TTextFormat{TTextEncoding::encUtf8});
        ASSERT_TRUE(form->SmiOpen(file));
        // Checking starts asynchronously after the file opens. The fixture waits up to 30 seconds
        // for Active, then settles the marks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->Spell()->Active(); }, 30000));
        Settle();
    }
    void TearDown() override {
        form.reset();
        WindowEnvTest::TearDown();
    }
    // Pending events are processed first so the edits reach the view. Flush then makes the marks
    // current before Ranges is read.
    void Settle() {
        QCoreApplication::processEvents();
        marks->Flush();
    }
    QStringList Marked() const {
        QStringList out;
        // Ranges are byte positions in the view's UTF-8 text, so each word is cut out with
        // GetTextRange and decoded.
        for (const auto& [start, end] : marks->Ranges()) out << QString::fromUtf8(edit->GetTextRange(start, end));
        return out;
    }
    // Returns a UTF-8 byte offset, matching the view's positions, or -1 when the text is absent.
    // Example: "가세" is 6 bytes, so Find("가세요") + 6 lands before "요".
    int Find(const QString& s) const { return int(edit->GetTextBytes().indexOf(s.toUtf8())); }
    // The text view's context menu asked for with the mouse over byte position Pos; the menu comes back shown.
    QMenu* TextMenuAt(int pos) {
        // The point is moved 2 and 4 pixels into the character, so the menu is asked for over the
        // word rather than on its edge.
        const QPoint p(edit->DirectCall(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos) + 2,
                       edit->DirectCall(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos) + 4);
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, edit->viewport()->mapToGlobal(p));
        QApplication::sendEvent(edit->viewport(), &e);
        return edit->PopupMenu();
    }
    static QAction* Item(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    static QStringList Texts(QMenu* menu) {
        QStringList out;
        // Separators appear as "-" so the tests can find where each group of items ends.
        for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    // The list's row holding Text in its text column.
    int RowWith(const QString& text) {
        TStrGrid& grid = form->Sync().Grid();
        for (int r = 0; r < grid.RowCount(); ++r)
            if (grid.Cell(3, r).contains(text)) return r;
        return -1;
    }
    QStringList CellMarks(int row) {
        TStrGrid& grid = form->Sync().Grid();
        QStringList out;
        const QString cell = grid.Cell(3, row);
        // Spans are character offsets into the cell string, unlike the byte positions of the text
        // view. The row's column 1 goes in as the second argument.
        for (const TSpellSpan& s : form->Spell()->CaptionSpans(cell, grid.Cell(1, row)))
            out << cell.mid(s.Start, s.Length);
        return out;
    }
    // The words the edit panel's text box underlines as misspelt.
    QStringList PanelMarks() {
        QPlainTextEdit* box = form->Sync().EditPanel()->edEditText;
        QStringList out;
        // Walks every block's layout formats and keeps the ranges drawn with the spell-check
        // underline.
        for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange& r : b.layout()->formats())
                if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                    out << b.text().mid(r.start, r.length);
        return out;
    }
};

}  // namespace

TEST_F(SpellViewsTest, EachParagraphIsCheckedInItsClassLanguageAndOnlyItsErrorsAreMarked) {
    EXPECT_EQ(Marked(), kMisspelt);
    int32_t start = 0, end = 0;
    int lang = -1;
    // WordAt finds a marked word from a position inside it and reports its language index. Both
    // the first byte and one past the start work.
    ASSERT_TRUE(marks->WordAt(Find(QStringLiteral("학꾜에")), start, end, lang));
    EXPECT_EQ(form->Spell()->LanguageOf(lang), QStringLiteral("ko_KR"));
    ASSERT_TRUE(marks->WordAt(Find(QStringLiteral("weathr")) + 1, start, end, lang));
    EXPECT_EQ(form->Spell()->LanguageOf(lang), QStringLiteral("en_US"));
    // A class without a dictionary is not checked, and the status bar says so.
    EXPECT_TRUE(form->statusBar()->currentMessage().contains(QStringLiteral("XXCC 사전이 없어")))
        << form->statusBar()->currentMessage().toStdString();
}

TEST_F(SpellViewsTest, TypingAMisspellingMarksItAndCorrectingItClearsIt) {
    edit->GotoPos(Find(QStringLiteral(" todday")));
    // The cursor sits before " todday", so " realy" becomes a new word between "nice" and
    // "todday".
    QTest::keyClicks(edit, QStringLiteral(" realy"));
    Settle();
    EXPECT_EQ(Marked(), (QStringList{"학꾜에", "weathr", "realy", "todday"}));
    // Backspace removes the y, leaving "real". Typing "ly" then gives "really", which clears the
    // mark.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("ly"));
    Settle();
    EXPECT_TRUE(edit->GetTextStr().contains(QStringLiteral("nice really todday")));
    EXPECT_EQ(Marked(), kMisspelt);
    // Korean as well: a syllable typed wrong and put right again.
    edit->GotoPos(Find(QStringLiteral("가세요")) + int(QStringLiteral("가세").toUtf8().size()));
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, QStringLiteral("욘"));
    Settle();
    EXPECT_TRUE(Marked().contains(QStringLiteral("가세욘")));
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, QStringLiteral("요"));
    Settle();
    EXPECT_EQ(Marked(), kMisspelt);
}

TEST_F(SpellViewsTest, ASuggestionReplacesTheWordAsOneUndoStep) {
    const QString before = edit->GetTextStr();
    QMenu* menu = TextMenuAt(Find(QStringLiteral("weathr")) + 1);
    ASSERT_TRUE(menu && menu->isVisible());
    const QStringList items = Texts(menu);
    const int separator = int(items.indexOf(QStringLiteral("-")));
    // The separator's index must be at least 3, so there is at least one suggestion before the two
    // word items.
    ASSERT_GE(separator, 3) << items.join(QLatin1Char('|')).toStdString();
    // Suggestions (at most eight), then the two word items, then the view's own items.
    EXPECT_LE(separator - 2, 8);
    EXPECT_EQ(items.mid(separator - 2, 2), (QStringList{"사전에 추가", "무시"}));
    EXPECT_TRUE(items.mid(separator).contains(QStringLiteral("재생창에 반영")));
    QAction* weather = Item(menu, QStringLiteral("weather"));
    ASSERT_NE(weather, nullptr) << items.join(QLatin1Char('|')).toStdString();
    // The menu was shown, not executed, so the test hides it after triggering the item.
    weather->trigger();
    menu->hide();
    Settle();
    EXPECT_TRUE(edit->GetTextStr().contains(QStringLiteral("The weather is nice todday")));
    EXPECT_EQ(Marked(), (QStringList{"학꾜에", "todday"}));
    // A single Undo brings back the whole text and all three marks, so the replacement was one
    // undo step.
    edit->Undo();
    Settle();
    EXPECT_EQ(edit->GetTextStr(), before);
    EXPECT_EQ(Marked(), kMisspelt);

    // A Korean word gets Korean suggestions; a word without a mark gets no spelling items.
    menu = TextMenuAt(Find(QStringLiteral("학꾜에")));
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(Item(menu, QStringLiteral("학교에")), nullptr) << Texts(menu).join(QLatin1Char('|')).toStdString();
    menu->hide();
    // "nice" has no mark, so the menu carries no "무시" item.
    menu = TextMenuAt(Find(QStringLiteral("nice")));
    EXPECT_EQ(Item(menu, QStringLiteral("무시")), nullptr);
    menu->hide();
}

// The engine keeps accepted words for the whole run: this test accepts words of its own only.
TEST_F(SpellViewsTest, AddedAndIgnoredWordsLoseTheirMarks) {
    edit->GotoPos(Find(QStringLiteral(" todday")));
    // Two nonsense words are typed so the added word does not change the engine's word list for
    // other tests.
    QTest::keyClicks(edit, QStringLiteral(" zorbly flumox"));
    Settle();
    ASSERT_EQ(Marked(), (QStringList{"학꾜에", "weathr", "zorbly", "flumox", "todday"}));
    QMenu* menu = TextMenuAt(Find(QStringLiteral("zorbly")) + 1);
    ASSERT_NE(Item(menu, QStringLiteral("사전에 추가")), nullptr) << Texts(menu).join(QLatin1Char('|')).toStdString();
    // The added word loses its mark at once, and the word file then holds exactly that one word.
    Item(menu, QStringLiteral("사전에 추가"))->trigger();
    menu->hide();
    Settle();
    EXPECT_EQ(Marked(), (QStringList{"학꾜에", "weathr", "flumox", "todday"}));
    QFile words(wordFile);
    ASSERT_TRUE(words.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(words.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringList{"zorbly"});

    // "무시" is for this run only: nothing is written.
    menu = TextMenuAt(Find(QStringLiteral("flumox")) + 1);
    // Ignoring removes the mark for this run, but the word is not added to UserWords.
    Item(menu, QStringLiteral("무시"))->trigger();
    menu->hide();
    Settle();
    EXPECT_EQ(Marked(), kMisspelt);
    EXPECT_FALSE(TSpellCheck::Instance().UserWords().contains(QStringLiteral("flumox")));
}

TEST_F(SpellViewsTest, TheToggleClearsAndRestoresTheMarks) {
    QAction* toggle = form->Commands().Action(QStringLiteral("ActSpellCheck"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isChecked());
    // Executing the command turns checking off and stores SPELL_CHECK as false. The marks in the
    // text view and in the list's first row are cleared.
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActSpellCheck")));
    Settle();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(MyEnv->IniFile->ReadBool(cfg::SPELL_CHECK));
    EXPECT_TRUE(Marked().isEmpty());
    EXPECT_TRUE(CellMarks(0).isEmpty());
    // Typing while it is off marks nothing.
    edit->GotoPos(Find(QStringLiteral(" todday")));
    QTest::keyClicks(edit, QStringLiteral(" realy"));
    Settle();
    EXPECT_TRUE(Marked().isEmpty());
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActSpellCheck")));
    // Turning checking back on starts it again asynchronously. "realy", typed while it was off, is
    // marked afterwards.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->Spell()->Active(); }, 30000));
    EXPECT_TRUE(MyEnv->IniFile->ReadBool(cfg::SPELL_CHECK));
    Settle();
    EXPECT_EQ(Marked(), (QStringList{"학꾜에", "weathr", "realy", "todday"}));
}

TEST_F(SpellViewsTest, TheListCellAndTheEditPanelMarkTheSameWords) {
    // The list page is made current before the rows are looked up.
    form->UI().PageControl1->setCurrentIndex(1);
    const int korean = RowWith(QStringLiteral("학꾜에")), english = RowWith(QStringLiteral("weathr"));
    ASSERT_GE(korean, 0);
    ASSERT_GE(english, 0);
    EXPECT_EQ(CellMarks(korean), QStringList{"학꾜에"});
    EXPECT_EQ(CellMarks(english), (QStringList{"weathr", "todday"}));
    EXPECT_TRUE(CellMarks(RowWith(QStringLiteral("zzyzx"))).isEmpty());
    TFormMainSync& sync = form->Sync();
    // Selecting a row fills the edit panel with that row's text and marks the same words as the
    // list cell.
    sync.Grid().SetRow(korean);
    EXPECT_EQ(PanelMarks(), QStringList{"학꾜에"});
    sync.Grid().SetRow(english);
    EXPECT_EQ(PanelMarks(), (QStringList{"weathr", "todday"}));

    // The list's menu from the keyboard offers the row's first misspelt word; a suggestion is one step of the
    // list's history.
    QTableView* list = form->UI().sgBodyList;
    list->setFocus();
    // A keyboard context-menu event opens the menu for the row, found by its object name
    // "ListPopup". It offers suggestions for the row's first misspelt word, "weathr".
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list, &e);
    QMenu* menu = list->findChild<QMenu*>(QStringLiteral("ListPopup"));
    ASSERT_TRUE(menu && menu->isVisible());
    QAction* weather = Item(menu, QStringLiteral("weather"));
    ASSERT_NE(weather, nullptr) << Texts(menu).join(QLatin1Char('|')).toStdString();
    // The history starts empty. One ActUndo after the suggestion restores the cell and empties it
    // again, so the replacement was a single step.
    ASSERT_FALSE(sync.History().ExistsUndo());
    weather->trigger();
    menu->hide();
    EXPECT_EQ(sync.Grid().Cell(3, english), QStringLiteral("The weather is nice todday"));
    EXPECT_EQ(CellMarks(english), QStringList{"todday"});
    EXPECT_EQ(PanelMarks(), QStringList{"todday"});
    sync.ActUndo();
    EXPECT_EQ(sync.Grid().Cell(3, english), QStringLiteral("The weathr is nice todday"));
    EXPECT_FALSE(sync.History().ExistsUndo());
}
