// TSciEdit on a real QScintilla widget: UTF-8 transfers, save point, line list, selection, search, notices.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "editor/SciEdit.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Reads the editor's text through SaveToStream into memory. Reading this way also sets the save
// point, as ReadingThroughAStreamMarksTheSavePoint shows.
QByteArray SaveBytes(TSciEdit& e) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    e.SaveToStream(&buf);
    return out;
}

// Counts the save-point notices of one editor.
struct TSavePointSpy {
    int reached = 0;
    int left = 0;
    explicit TSavePointSpy(TSciEdit& e) {
        e.OnSavePointReached = [this](TSciEdit*) { ++reached; };
        e.OnSavePointLeft = [this](TSciEdit*) { ++left; };
    }
};

// Key clicks count as user edits: they set the modified state and are blocked by read-only.
void Type(TSciEdit& e, const QString& keys) { QTest::keyClicks(&e, keys); }

}  // namespace

TEST(SciEdit, NewEditorEditsUtf8WithCrLfLineEnds) {
    TSciEdit e;
    // 65001 is the UTF-8 code page.
    EXPECT_EQ(e.CodePage(), 65001);
    EXPECT_EQ(e.EOLStyle(), TEOLStyle::eolCRLF);
    EXPECT_EQ(e.Indentation(), TabIndents);
    EXPECT_EQ(e.TabWidth(), 8);
    EXPECT_TRUE(e.UseTabs());
    EXPECT_FALSE(e.GetModified());
    EXPECT_EQ(e.BorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(e.LexerStyle(), nullptr);
}

TEST(SciEdit, EmptyEditorHasNoLinesAndSavesNothing) {
    TSciEdit e;
    EXPECT_EQ(e.Lines().Count(), 0);
    EXPECT_TRUE(e.GetTextStr().isEmpty());
    // Typed and erased again: empty but modified. Saving an empty text must not move the save point.
    Type(e, QStringLiteral("x"));
    QTest::keyClick(&e, Qt::Key_Backspace);
    ASSERT_EQ(e.GetLength(), 0);
    ASSERT_TRUE(e.GetModified());
    // Saving an empty text writes no bytes and does not set the save point, so the modified state
    // stays.
    EXPECT_TRUE(SaveBytes(e).isEmpty());
    EXPECT_EQ(e.CodePage(), 65001);
    EXPECT_TRUE(e.GetModified());
}

TEST(SciEdit, TextRoundTripsThroughUtf8) {
    // Hangul, a character outside code page 949 and characters outside the basic plane.
    const QString samples[] = {
        QStringLiteral("가나다\r\n똠방각하\r\n"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 and \xF0\xA0\x80\x80 ext-B\r\n"),
        QStringLiteral("<SYNC Start=1000><P Class=KRCC>안녕&nbsp;하세요"),
    };
    for (const QString& text : samples) {
        TSciEdit e;
        e.LoadFromString(text);
        EXPECT_EQ(e.GetTextStr(), text);
        // The length counts UTF-8 bytes; "가나다" alone is 9.
        EXPECT_EQ(e.GetLength(), text.toUtf8().size());
        EXPECT_EQ(SaveBytes(e), text.toUtf8()) << "no byte-order mark, bytes as they stand";
        EXPECT_EQ(e.CodePage(), 65001);
    }
}

TEST(SciEdit, LargeTextSavesAcrossPieceBoundaries) {
    // Three-byte and four-byte characters land across every 8192-byte piece boundary.
    QString text;
    // Each emoji is 4 bytes and each "한a\r\n" is 6, so 2000 × 4 + 4000 × 6 = 32000 bytes, which
    // spans several 8192-byte pieces at shifting offsets.
    for (int i = 0; i < 6000; ++i)
        text += (i % 3 == 0) ? QString::fromUtf8("\xF0\x9F\x98\x80") : QStringLiteral("한a\r\n");
    TSciEdit e;
    e.LoadFromString(text);
    EXPECT_EQ(SaveBytes(e), text.toUtf8());
}

TEST(SciEdit, LoadFromStringResetsUndoAndSavePoint) {
    TSciEdit e;
    TSavePointSpy spy(e);
    Type(e, QStringLiteral("abc"));
    ASSERT_TRUE(e.GetModified());
    EXPECT_EQ(spy.left, 1);
    // The load drops the undo history, raises the save point once and puts the caret at 0, so the
    // next typed key goes in front.
    e.LoadFromString(QStringLiteral("새 문서"));
    EXPECT_FALSE(e.GetModified());
    EXPECT_FALSE(e.CanUndo());
    EXPECT_EQ(e.GetCurrentPos(), 0);
    EXPECT_EQ(spy.reached, 1);
    Type(e, QStringLiteral("x"));
    EXPECT_EQ(spy.left, 2);
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("x새 문서"));
}

TEST(SciEdit, LoadFromStringsJoinsWithCrLfAndIgnoresNoList) {
    TSciEdit e;
    e.LoadFromStrings(QStringList{QStringLiteral("a"), QString(), QStringLiteral("나")});
    // Every string gets its own CRLF, including the empty one and the last.
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("a\r\n\r\n나\r\n"));
    // A null list leaves the text as it was.
    e.LoadFromStrings(nullptr);
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("a\r\n\r\n나\r\n"));
}

TEST(SciEdit, LoadSendsNoModificationNotices) {
    TSciEdit e;
    int notices = 0;
    QByteArray inserted;
    // The editor passes a modification notice for each change. Inserted text is collected as UTF-8
    // bytes.
    e.OnSciModified = [&](TSciEdit* sender, int, int type, const QByteArray& text, int, int, int, int, int) {
        EXPECT_EQ(sender, &e);
        ++notices;
        if (type & QsciScintillaBase::SC_MOD_INSERTTEXT) inserted += text;
    };
    e.LoadFromString(QStringLiteral("긴 글"));
    // The load sends no notices, yet the mask is non-zero afterwards, so notices flow again for
    // the edit below.
    EXPECT_EQ(notices, 0);
    EXPECT_NE(e.GetModEventMask(), 0) << "the notice mask comes back after the load";
    e.GotoPos(e.GetLength());
    e.AddText(QStringLiteral("줄"));
    EXPECT_GT(notices, 0);
    EXPECT_EQ(inserted, QStringLiteral("줄").toUtf8());
}

TEST(SciEdit, ReadingThroughAStreamMarksTheSavePoint) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("abc"));
    TSavePointSpy spy(e);
    Type(e, QStringLiteral("x"));
    ASSERT_TRUE(e.GetModified());
    ASSERT_EQ(spy.left, 1);

    const bool remembered = e.GetModified();
    SaveBytes(e);
    e.SetModified(remembered);  // what callers do after reading the text
    // Reading set the save point, and SetModified(true) does not undo that, so the editor counts
    // as unmodified until the next key.
    EXPECT_FALSE(e.GetModified());
    EXPECT_EQ(spy.reached, 1);
    Type(e, QStringLiteral("y"));
    EXPECT_EQ(spy.left, 2);
    EXPECT_TRUE(e.GetModified());
}

TEST(SciEdit, UndoBackToTheSavePointRaisesReached) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("abc"));
    TSavePointSpy spy(e);
    Type(e, QStringLiteral("z"));
    e.Undo();
    EXPECT_EQ(spy.left, 1);
    EXPECT_EQ(spy.reached, 1);
    // Undo back to the loaded text raises the save-point-reached notice and clears the modified
    // state.
    EXPECT_FALSE(e.GetModified());
}

TEST(SciEdit, SetTextStrIsAnUndoableEdit) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("old"));
    e.SetTextStr(QStringLiteral("새것"));
    EXPECT_TRUE(e.GetModified());
    EXPECT_TRUE(e.CanUndo());
    e.Undo();
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("old"));
}

TEST(SciEdit, ModifiedTrueIsOnlyRemembered) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("abc"));
    e.SetModified(true);
    // Asking for true changes nothing visible, while false sets the save point even after a typed
    // key.
    EXPECT_FALSE(e.GetModified());
    Type(e, QStringLiteral("q"));
    e.SetModified(false);
    EXPECT_FALSE(e.GetModified());
}

TEST(SciEdit, SelectionIsMeasuredInBytes) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("ab가나다\r\n둘째 줄\r\n"));
    e.SetSel(2, 8);  // two Hangul syllables, three bytes each
    EXPECT_EQ(e.SelStart(), 2);
    // Positions and lengths are in bytes, so selecting two Hangul syllables gives a length of 6.
    EXPECT_EQ(e.GetSelLength(), 6);
    EXPECT_EQ(e.GetSelText(), QStringLiteral("가나"));
    e.SetSelText(QStringLiteral("X"));
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("abX다\r\n둘째 줄\r\n"));

    e.SetSelStart(0);
    e.SetSelLength(2);
    EXPECT_EQ(e.GetSelText(), QStringLiteral("ab"));

    e.GotoPos(e.PositionFromLine(1) + 1);
    EXPECT_EQ(e.GetCurrentLineNumber(), 1);
    EXPECT_EQ(e.GetLineLength(-1), 10);  // "둘째 줄": three syllables and a space, line end excluded
    EXPECT_EQ(e.GetLineLength(0), 6);    // "abX다"
    // A line past the end has length 0.
    EXPECT_EQ(e.GetLineLength(99), 0);

    e.SetSel(3, 3);
    EXPECT_TRUE(e.GetSelText().isEmpty());
}

TEST(SciEdit, EolStyleConvertsExistingLineEnds) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("a\r\nb\rc\nd"));
    // Every existing line end, whether CRLF, CR or LF, is converted to the new style.
    e.SetEOLStyle(TEOLStyle::eolLF);
    EXPECT_EQ(e.EOLStyle(), TEOLStyle::eolLF);
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("a\nb\nc\nd"));
    e.SetEOLStyle(TEOLStyle::eolCRLF);
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("a\r\nb\r\nc\r\nd"));
}

TEST(SciEdit, IndentationKeepsKeepIndentBesideTheComponentFlags) {
    TSciEdit e;
    e.SetIndentation(KeepIndent | TabIndents | IndentationGuides);
    EXPECT_EQ(e.Indentation(), KeepIndent | TabIndents | IndentationGuides);
    e.SetIndentation(BackSpaceUnIndents);
    EXPECT_EQ(e.Indentation(), BackSpaceUnIndents);
    e.SetTabWidth(4);
    e.SetIndentWidth(2);
    e.SetUseTabs(false);
    EXPECT_EQ(e.TabWidth(), 4);
    EXPECT_EQ(e.IndentWidth(), 2);
    EXPECT_FALSE(e.UseTabs());
}

TEST(SciEdit, ReadOnlyKeepsTheUserOutButNotALoad) {
    TSciEdit e;
    e.SetReadOnly(true);
    // A load writes even while read-only; only user keys are kept out.
    e.LoadFromString(QStringLiteral("보고서"));
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("보고서"));
    Type(e, QStringLiteral("x"));
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("보고서"));
    EXPECT_FALSE(e.GetModified());
    e.SetReadOnly(false);
    Type(e, QStringLiteral("x"));
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("x보고서"));
}

TEST(SciEdit, BorderStyleChangeKeepsTextAndState) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("abc"));
    Type(e, QStringLiteral("d"));
    // Changing the border keeps the text, the modified state and the undo history.
    e.SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_EQ(e.BorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(e.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("dabc"));
    EXPECT_TRUE(e.GetModified());
    EXPECT_TRUE(e.CanUndo());
}

TEST(SciEdit, RegularExpressionTargetSearchAndReplace) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("<SYNC Start=1500><P>첫 줄\r\n<SYNC Start=2500><P>둘째\r\n"));
    e.SetSearchFlags(QsciScintillaBase::SCFIND_REGEXP);
    e.SetTargetStart(0);
    e.SetTargetEnd(e.GetLength());
    // The pattern uses \( \) groups. "Start=1500" starts at byte 6 and ends at 16.
    const int32_t found = e.SearchInTarget(QStringLiteral("Start=\\([0-9]+\\)"));
    EXPECT_EQ(found, 6);
    EXPECT_EQ(e.GetTargetStart(), 6);
    EXPECT_EQ(e.GetTargetEnd(), 16);
    // \1 is followed by a literal 0, which gives "Start=15000", 11 bytes.
    const int32_t length = e.ReplaceTargetRE(QStringLiteral("Start=\\10"));
    EXPECT_EQ(length, 11);
    EXPECT_TRUE(e.GetTextStr().startsWith(QStringLiteral("<SYNC Start=15000><P>첫 줄")));

    // A Hangul literal is found by its byte position, and a plain replace gives the byte length.
    e.SetSearchFlags(0);
    e.SetTargetStart(0);
    e.SetTargetEnd(e.GetLength());
    const int32_t at = e.SearchInTarget(QStringLiteral("둘째"));
    // The match is reported as a byte offset into the UTF-8 text.
    EXPECT_EQ(at, e.GetTextStr().toUtf8().indexOf(QStringLiteral("둘째").toUtf8()));
    EXPECT_EQ(e.ReplaceTarget(QStringLiteral("셋째 줄")), QStringLiteral("셋째 줄").toUtf8().size());
    EXPECT_TRUE(e.GetTextStr().endsWith(QStringLiteral("<P>셋째 줄\r\n")));

    e.SetTargetStart(0);
    e.SetTargetEnd(e.GetLength());
    // A search that finds nothing returns -1.
    EXPECT_EQ(e.SearchInTarget(QStringLiteral("없는 말")), -1);
}

TEST(SciEdit, PopupMenuTakesTheContextMenuRequest) {
    TSciEdit e;
    QMenu menu;
    e.SetPopupMenu(&menu);
    QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&e, &ev);
    // The popup takes the keyboard context-menu request: it is shown, and the event is marked
    // accepted.
    EXPECT_TRUE(ev.isAccepted());
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(SciEdit, TabGoesIntoTheText) {
    QWidget window;
    auto* e = new TSciEdit(&window);
    auto* other = new TSciEdit(&window);
    window.show();
    e->setFocus();
    // Tab inserts a tab character instead of moving focus to the other editor.
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(e->GetTextStr(), QStringLiteral("\t"));
    EXPECT_TRUE(other->GetTextStr().isEmpty());
}

TEST(SciEdit, TypedHangulArrivesAsUtf8) {
    TSciEdit e;
    // Key events that carry Hangul text, as a Korean keyboard layout delivers committed syllables.
    for (const QChar c : QStringLiteral("자막 똠")) {
        // The key code is 0 and only the event's text carries the character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&e, &press);
    }
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("자막 똠"));
    // Three Hangul syllables at 3 bytes each plus a space make 10 bytes, and the caret ends after
    // them.
    EXPECT_EQ(e.GetLength(), 10);
    EXPECT_EQ(e.GetCurrentPos(), 10);
}

TEST(SciEdit, LineBreakAtIsTheTextsOwn) {
    const struct {
        const char* Text;
        int Line;
        const char* Expected;
    } cases[] = {
        {"a\r\nb\r\n", 0, "\r\n"},   {"a\nb\n", 1, "\n"},
        {"a\rb", 1, "\r"},                             // the last line has none: the line before gives it
        {"a\nb\r\nc", 0, "\n"},                        // mixed: each line its own
        {"a\nb\r\nc", 1, "\r\n"},    {"", 0, "\r\n"},  // no line end anywhere: the line-end mode's
        {"\xea\xb0\x80\n", 5, "\n"},                   // past the end: the last line end there is
    };
    TSciEdit e;
    for (const auto& c : cases) {
        e.LoadFromString(QString::fromUtf8(c.Text));
        EXPECT_EQ(e.LineBreakAt(c.Line), QLatin1String(c.Expected)) << c.Text << ' ' << c.Line;
    }
}

TEST(SciEdit, ReleasedKeysLeaveTheComponentsKeyMap) {
    TSciEdit e;
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.setFocus();
    const QString text = QStringLiteral("one two\r\nthree\r\n");
    const struct {
        QKeyCombination Key;
        int Pos;
        QString WhileMapped;  // what the component's own action makes of the text
    } cases[] = {
        {Qt::CTRL | Qt::Key_T, 9, QStringLiteral("three\r\none two\r\n")},
        {Qt::CTRL | Qt::Key_Delete, 0, QStringLiteral("two\r\nthree\r\n")},
        {Qt::SHIFT | Qt::CTRL | Qt::Key_Delete, 3, QStringLiteral("one\r\nthree\r\n")},
    };
    for (const auto& c : cases) {
        // A non-zero value means the component maps this key by default.
        EXPECT_NE(TSciEdit::ComponentKey(c.Key), 0);
        e.LoadFromString(text);
        e.GotoPos(c.Pos);
        QTest::keyClick(&e, c.Key.key(), c.Key.keyboardModifiers());
        EXPECT_EQ(e.GetTextStr(), c.WhileMapped) << QKeySequence(c.Key).toString().toStdString();
        // After the release, the same key leaves the text unchanged.
        e.ReleaseKey(c.Key);
        e.LoadFromString(text);
        e.GotoPos(c.Pos);
        QTest::keyClick(&e, c.Key.key(), c.Key.keyboardModifiers());
        EXPECT_EQ(e.GetTextStr(), text) << QKeySequence(c.Key).toString().toStdString();
    }
    // Keys the component never maps have no key definition and are left alone.
    EXPECT_EQ(TSciEdit::ComponentKey(Qt::Key_F2), 0);
    EXPECT_EQ(TSciEdit::ComponentKey(Qt::CTRL | Qt::Key_F11), 0);
    // Releasing a key the component never mapped is accepted, and nothing in the text changes.
    e.ReleaseKey(Qt::Key_F2);
}
