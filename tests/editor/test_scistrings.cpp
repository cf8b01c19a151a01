// TSciStrings: the line list over a real editor, for texts with and without a final line end.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "document/TextFile.h"
#include "editor/SciEdit.h"

namespace {

struct TCountCase {
    const char* text;
    int count;
};

}  // namespace

TEST(SciStrings, CountLeavesOutTheEmptyLastLine) {
    // Worked cases: "a\r\nb\r\n" ends twice but counts 2, because the empty line after the last
    // end is left out; "\r\n" counts 1 and "" counts 0, while "a\n\nb" counts 3 since its last
    // line holds text.
    const TCountCase cases[] = {
        {"", 0},         {"a", 1},      {"a\r\nb\r\n", 2}, {"a\r\nb", 2},         {"\r\n", 1},
        {"\r\n\r\n", 2}, {"a\n\nb", 3}, {"a\rb\r", 2},     {"가\r\n나\r\n다", 3},
    };
    for (const TCountCase& c : cases) {
        TSciEdit e;
        // fromUtf8 makes the Hangul bytes of the last case reach the editor as characters.
        e.LoadFromString(QString::fromUtf8(c.text));
        // Streaming c.text names the failing case in the test output.
        EXPECT_EQ(e.Lines().Count(), c.count) << c.text;
    }
}

TEST(SciStrings, ReadsLinesWithoutLineEnds) {
    TSciEdit e;
    // Mixes a Hangul line, an empty line, and both CR LF and bare LF ends, so every kind of end
    // must be stripped.
    e.LoadFromString(QStringLiteral("첫째\r\n\r\nthird\nfourth"));
    EXPECT_EQ(e.Lines().ToStringList(),
              (QStringList{QStringLiteral("첫째"), QString(), QStringLiteral("third"), QStringLiteral("fourth")}));
    // Indices outside 0..Count()-1, negative or past the end, give an empty string rather than
    // failing.
    EXPECT_TRUE(e.Lines().Get(-1).isEmpty());
    EXPECT_TRUE(e.Lines().Get(4).isEmpty());
    EXPECT_TRUE(e.Lines().Get(100).isEmpty());
}

namespace {

// Which line-list call a TEditCase makes; Add ignores the index.
enum class TOp { Put, Insert, Delete, Add };

struct TEditCase {
    const char* name;
    const char* before;
    TOp op;
    int index;
    // Text passed to Put, Insert or Add; empty for Delete.
    const char* line;
    const char* after;
};

}  // namespace

TEST(SciStrings, EditsChangeOnlyTheirLine) {
    // Out-of-range indices leave the text unchanged, but Insert at Count appends. Adding after a
    // last line with no end puts CR LF before the new line and none after it, so "a\r\nb" plus "c"
    // gives "a\r\nb\r\nc"; an empty text gains a trailing CR LF. Deleting the last line keeps the
    // line end of the one before.
    const TEditCase cases[] = {
        {"put middle", "a\r\nb\r\nc\r\n", TOp::Put, 1, "나", "a\r\n나\r\nc\r\n"},
        {"put last without end", "a\r\nb", TOp::Put, 1, "xyz", "a\r\nxyz"},
        {"put empty line", "a\r\n\r\nc", TOp::Put, 1, "b", "a\r\nb\r\nc"},
        {"put negative", "a\r\nb\r\n", TOp::Put, -1, "x", "a\r\nb\r\n"},
        {"put past end", "a\r\nb\r\n", TOp::Put, 5, "x", "a\r\nb\r\n"},
        {"insert first", "a\r\nb\r\n", TOp::Insert, 0, "첫", "첫\r\na\r\nb\r\n"},
        {"insert middle", "a\r\nb\r\n", TOp::Insert, 1, "x", "a\r\nx\r\nb\r\n"},
        {"insert at count", "a\r\nb\r\n", TOp::Insert, 2, "c", "a\r\nb\r\nc\r\n"},
        {"insert negative", "a\r\n", TOp::Insert, -1, "x", "a\r\n"},
        {"insert far past end", "a\r\n", TOp::Insert, 7, "x", "a\r\n"},
        {"insert into empty", "", TOp::Insert, 0, "x", "x\r\n"},
        {"add after last line without end", "a\r\nb", TOp::Add, 0, "c", "a\r\nb\r\nc"},
        {"add after line end", "a\r\n", TOp::Add, 0, "b", "a\r\nb\r\n"},
        {"add to empty", "", TOp::Add, 0, "하나", "하나\r\n"},
        {"delete first", "a\r\nb\r\nc\r\n", TOp::Delete, 0, "", "b\r\nc\r\n"},
        {"delete middle", "a\r\nb\r\nc\r\n", TOp::Delete, 1, "", "a\r\nc\r\n"},
        {"delete last with end", "a\r\nb\r\n", TOp::Delete, 1, "", "a\r\n"},
        {"delete last without end", "a\r\nb", TOp::Delete, 1, "", "a\r\n"},
        {"delete negative", "a\r\nb\r\n", TOp::Delete, -1, "", "a\r\nb\r\n"},
        {"delete past end", "a\r\nb\r\n", TOp::Delete, 2, "", "a\r\nb\r\n"},
        {"delete only line", "a", TOp::Delete, 0, "", ""},
    };
    for (const TEditCase& c : cases) {
        TSciEdit e;
        e.LoadFromString(QString::fromUtf8(c.before));
        e.GotoPos(e.GetLength());  // a negative line must not mean the caret's line
        const QString line = QString::fromUtf8(c.line);
        switch (c.op) {
            case TOp::Put: e.Lines().Put(c.index, line); break;
            case TOp::Insert: e.Lines().Insert(c.index, line); break;
            case TOp::Delete: e.Lines().Delete(c.index); break;
            case TOp::Add: e.Lines().Add(line); break;
        }
        // Comparing the whole text shows the other lines and their ends are untouched.
        EXPECT_EQ(e.GetTextStr(), QString::fromUtf8(c.after)) << c.name;
    }
}

// A line edit takes the editor's normal change path: it marks the document modified, fires
// OnSavePointLeft once, and one Undo restores the loaded text.
TEST(SciStrings, EditsAreUndoableAndLeaveTheSavePoint) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("a\r\nb\r\n"));
    int left = 0;
    // Set after LoadFromString so the load itself is not counted.
    e.OnSavePointLeft = [&](TSciEdit*) { ++left; };
    e.Lines().Put(0, QStringLiteral("z"));
    EXPECT_TRUE(e.GetModified());
    EXPECT_EQ(left, 1);
    e.Undo();
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("a\r\nb\r\n"));
}

TEST(SciStrings, AssignClearAndText) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("old"));
    // SetLines ends every line, the last included, with CR LF, and leaves updates enabled when
    // done.
    e.SetLines({QStringLiteral("하나"), QString(), QStringLiteral("셋")});
    EXPECT_EQ(e.GetTextStr(), QStringLiteral("하나\r\n\r\n셋\r\n"));
    EXPECT_EQ(e.Lines().Count(), 3);
    EXPECT_TRUE(e.GetModified());
    EXPECT_TRUE(e.updatesEnabled());

    // SetText keeps the text as given: no end is added after "y".
    e.Lines().SetText(QStringLiteral("x\r\ny"));
    EXPECT_EQ(e.Lines().Text(), QStringLiteral("x\r\ny"));
    e.Lines().Clear();
    EXPECT_EQ(e.Lines().Count(), 0);
    // Clear is recorded for undo like other edits.
    EXPECT_TRUE(e.CanUndo());
}

// BeginUpdate and EndUpdate keep a depth; updates return only when it falls back to zero.
TEST(SciStrings, UpdatesNest) {
    TSciEdit e;
    e.Lines().BeginUpdate();
    e.Lines().BeginUpdate();
    EXPECT_FALSE(e.updatesEnabled());
    e.Lines().EndUpdate();
    EXPECT_FALSE(e.updatesEnabled());
    e.Lines().EndUpdate();
    EXPECT_TRUE(e.updatesEnabled());
    e.Lines().EndUpdate();  // unbalanced end is harmless
    EXPECT_TRUE(e.updatesEnabled());
}

TEST(SciStrings, SavingWithAnEncodingLeavesTheSavePoint) {
    TSciEdit e;
    e.LoadFromString(QStringLiteral("가\r\n"));
    // A typed key makes the document modified before any save.
    QTest::keyClicks(&e, QStringLiteral("a"));
    ASSERT_TRUE(e.GetModified());

    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // With an explicit encoding the stream starts with a UTF-8 byte order mark, and the save point
    // is not touched, so the document stays modified.
    e.Lines().SaveToStream(&buf, TTextEncoding::encUtf8);
    EXPECT_EQ(out, QByteArray("\xEF\xBB\xBF") + QStringLiteral("a가\r\n").toUtf8());
    EXPECT_TRUE(e.GetModified());

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("lines.txt"));
    e.Lines().SaveToFile(name);  // code page 949 without a mark
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The ASCII letter and CR LF stay single bytes, the Hangul character takes two bytes, and no
    // mark is written.
    EXPECT_EQ(f.readAll(), QByteArray("a\xB0\xA1\r\n"));
    EXPECT_TRUE(e.GetModified());

    // The plain stream form is the editor's own: UTF-8 without a mark, save point marked.
    QByteArray plain;
    QBuffer pbuf(&plain);
    pbuf.open(QIODevice::WriteOnly);
    e.Lines().SaveToStream(&pbuf);
    EXPECT_EQ(plain, QStringLiteral("a가\r\n").toUtf8());
    EXPECT_FALSE(e.GetModified());
}
