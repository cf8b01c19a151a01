// TSpellMarks on a real QScintilla widget with a checker of its own: which lines are checked after an edit, the
// state carried from line to line, and the indicator ranges in bytes of the UTF-8 text.
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "editor/SciEdit.h"
#include "editor/SpellMarks.h"

namespace {

// Words in capitals are misspelt; "{" opens a block nothing in is checked, "}" closes it. Counts its lines.
class TCapsChecker : public ISpellLines {
public:
    int Lines = 0;
    void CheckLine(const QString& line, uint64_t& state, QVector<TSpellSpan>& out) override {
        ++Lines;
        static const QRegularExpression token(QStringLiteral("[{}]|\\w+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
        for (auto it = token.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString t = m.captured();
            if (t == QLatin1String("{"))
                state = 1;
            else if (t == QLatin1String("}"))
                state = 0;
            else if (state == 0 && t == t.toUpper() && t != t.toLower())
                out.append({int(m.capturedStart()), int(m.capturedLength()), t.startsWith(QLatin1Char('E')) ? 1 : 0});
        }
    }
};

// The marked texts of the view, in order.
QStringList Marked(TSciEdit& e, TSpellMarks& marks) {
    QStringList out;
    for (const auto& [start, end] : marks.Ranges()) out << QString::fromUtf8(e.GetTextRange(start, end));
    return out;
}

struct Fixture {
    TSciEdit edit;
    TCapsChecker checker;
    TSpellMarks* marks = new TSpellMarks(&edit);
    explicit Fixture(const QString& text) {
        edit.LoadFromString(text);
        marks->SetChecker(&checker);
        marks->Flush();
    }
    // Replaces bytes [from, to) as one edit and lets the marks follow, counting the lines checked.
    int Edit(int from, int to, const QString& by) {
        checker.Lines = 0;
        edit.SetTargetStart(from);
        edit.SetTargetEnd(to);
        edit.ReplaceTarget(by);
        EXPECT_TRUE(marks->Pending());
        marks->Flush();
        return checker.Lines;
    }
    int Find(const char* s) const { return int(edit.GetTextBytes().indexOf(s)); }
};

}  // namespace

TEST(SpellMarks, MarksExactlyTheWordsTheCheckerFindsAtTheirBytes) {
    Fixture f(QStringLiteral("가나다 WRONG 라마\r\n{ HIDDEN }\r\n한글 ERROR ok ÄÖ\r\n"));
    EXPECT_EQ(Marked(f.edit, *f.marks), (QStringList{"WRONG", "ERROR", "ÄÖ"}));
    int32_t start = 0, end = 0;
    int lang = -1;
    ASSERT_TRUE(f.marks->WordAt(f.Find("ERROR") + 2, start, end, lang));
    EXPECT_EQ(start, f.Find("ERROR"));
    EXPECT_EQ(end, f.Find("ERROR") + 5);
    EXPECT_EQ(lang, 1);
    ASSERT_TRUE(f.marks->WordAt(f.Find("WRONG"), start, end, lang));
    EXPECT_EQ(lang, 0);
    EXPECT_FALSE(f.marks->WordAt(f.Find("ok"), start, end, lang));
    EXPECT_EQ(f.edit.DirectCall(QsciScintillaBase::SCI_INDICGETSTYLE, TSpellMarks::kIndicator),
              QsciScintillaBase::INDIC_SQUIGGLE);
}

// Only the lines an edit touched are checked again, unless what a line leaves for the next one changed: then the
// lines after it follow until they agree again.
TEST(SpellMarks, AnEditChecksItsLinesAndThoseItsStateReaches) {
    const QString text = QStringLiteral("one BAD\r\ntwo\r\nthree WORSE\r\nfour\r\nfive WORST\r\n");
    struct Case {
        const char* Name;
        const char* At;  // the edit replaces this text (the first place it stands)
        const char* By;
        int MaxLines;  // lines checked at most
        QStringList After;
    } cases[] = {
        {"a word typed", "two", "two TYPO", 1, {"BAD", "TYPO", "WORSE", "WORST"}},
        {"a word corrected", "BAD", "bad", 1, {"WORSE", "WORST"}},
        {"a line split", "two", "tw\r\nNEW o", 2, {"BAD", "NEW", "WORSE", "WORST"}},
        {"lines joined", "two\r\nthree", "twothree", 1, {"BAD", "WORSE", "WORST"}},
        {"a block opened hides what follows", "two", "two {", 5, {"BAD"}},
        {"a block closed on the same line", "two", "{ NO } two", 1, {"BAD", "WORSE", "WORST"}},
    };
    for (const Case& c : cases) {
        Fixture f(text);
        const int at = f.Find(c.At);
        const int lines = f.Edit(at, at + int(qstrlen(c.At)), QString::fromUtf8(c.By));
        EXPECT_LE(lines, c.MaxLines) << c.Name;
        EXPECT_EQ(Marked(f.edit, *f.marks), c.After) << c.Name;
        // The same marks as a check of the whole text from scratch.
        f.marks->RecheckAll();
        f.marks->Flush();
        EXPECT_EQ(Marked(f.edit, *f.marks), c.After) << c.Name << " (all again)";
    }
}

TEST(SpellMarks, ABlockOpenedAndClosedAgainRestoresTheMarksBelow) {
    Fixture f(QStringLiteral("A\r\nB\r\nC\r\n"));
    f.Edit(0, 0, QStringLiteral("{"));
    EXPECT_TRUE(Marked(f.edit, *f.marks).isEmpty());
    f.Edit(0, 1, QString());
    EXPECT_EQ(Marked(f.edit, *f.marks), (QStringList{"A", "B", "C"}));
}

TEST(SpellMarks, TypingAndUndoFollowTheKeys) {
    Fixture f(QStringLiteral("fine\r\n"));
    f.edit.GotoPos(4);
    QTest::keyClicks(&f.edit, QStringLiteral(" OOPS"));
    f.marks->Flush();
    EXPECT_EQ(Marked(f.edit, *f.marks), QStringList{"OOPS"});
    for (int i = 0; i < 3; ++i) QTest::keyClick(&f.edit, Qt::Key_Backspace);
    QTest::keyClicks(&f.edit, QStringLiteral("ps"));
    f.marks->Flush();
    EXPECT_EQ(f.edit.GetTextStr(), QStringLiteral("fine Ops\r\n"));
    EXPECT_TRUE(Marked(f.edit, *f.marks).isEmpty());
}

// A load sends no modification notices; the marks start over from it, in the background.
TEST(SpellMarks, ALoadIsCheckedInSlicesUntilSettled) {
    Fixture f{QString()};
    QString text;
    for (int i = 0; i < 3000; ++i) text += QStringLiteral("line %1 ERR\r\n").arg(i);
    QSignalSpy settled(f.marks, &TSpellMarks::Settled);
    f.marks->SetSliceBudget(1);
    f.checker.Lines = 0;
    f.edit.LoadFromString(text);
    EXPECT_TRUE(f.marks->Pending());
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_EQ(f.marks->Ranges().size(), 3000);
    EXPECT_GE(f.checker.Lines, 3000);
}

TEST(SpellMarks, NoCheckerNoMarks) {
    Fixture f(QStringLiteral("BAD\r\nWORSE\r\n"));
    ASSERT_EQ(f.marks->Ranges().size(), 2);
    f.marks->SetChecker(nullptr);
    EXPECT_TRUE(f.marks->Ranges().isEmpty());
    f.edit.GotoPos(0);
    QTest::keyClicks(&f.edit, QStringLiteral("NEW "));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.marks->Ranges().isEmpty());
    EXPECT_FALSE(f.marks->Pending());
}
