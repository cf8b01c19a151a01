// The hot-key macro expander against a host that answers every request with a fixed table and records them.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "VelTestUtil.h"
#include "app/fMsg.h"
#include "script/Macro.h"
#include "../workspace/ScriptedUI.h"

namespace {

using RecordingUI = TScriptedUI;

// Fixture: each test gets a fresh request list, a recording message UI and a macro whose host
// callback logs every request before answering it from a fixed table.
class MacroTest : public ::testing::Test {
protected:
    QStringList requests;
    RecordingUI ui;
    // Unmatched requests come back wrapped in brackets, so a tag the macro forwards unchanged
    // shows up as "[name]" in the expansion.
    TSAMIMacro macro{[this](const QString& r) {
        requests.append(r);
        if (r == QLatin1String("sync")) return QStringLiteral("9500");
        if (r == QLatin1String("ctrl+1")) return QStringLiteral("KRCC");
        if (r == QLatin1String("seltext")) return QStringLiteral("선택");
        // This check comes after the "seltext" check, because "seltext" also starts with "sel" and
        // would otherwise answer empty.
        if (r.startsWith(QLatin1String("goto")) || r.startsWith(QLatin1String("sel"))) return QString();
        return QStringLiteral("[") + r + QStringLiteral("]");
    }};
    // The message UI is global, so texts the macro shows (missing files, script errors) land in
    // ui.Texts. TearDown clears it so later code never writes to a destroyed fixture.
    void SetUp() override { SetMessageUI(&ui); }
    void TearDown() override { SetMessageUI(nullptr); }
    // Maps an ECalvettaError to "ERR:" plus its message, as RunVel does, so errors can be compared
    // as plain text.
    QString Run(const QString& s) {
        try {
            return macro.Execute(s);
        } catch (const ECalvettaError& e) {
            return QStringLiteral("ERR:") + e.Message;
        }
    }
};

// One expansion row: the macro text and the text it should expand to.
struct Case {
    const char* In;
    const char* Out;
};

TEST_F(MacroTest, ExpandsTags) {
    // Calc works on 32-bit integers with one operator. 10 / 3 gives 3 and -7 / 2 gives -3
    // (truncation toward zero). 2147483647 + 1 wraps to -2147483648, 65536 * 65536 = 2^32 wraps to
    // 0, and "1 + 2 + 3" stays as written. Inner tags expand first: in "<calc <sync>+500>", sync
    // answers 9500, so the result is 10000. Tag names ignore case. Unknown and unclosed tags stay
    // in the text. A goto tag with a non-numeric argument leaves that argument as text.
    const Case cases[] = {
        {"Start=<sync>", "Start=9500"},
        {"<SYNC Start=<sync>>", "<SYNC Start=<sync>>"},  // one unknown tag, inner tag included
        {"class=<ctrl+1>", "class=KRCC"},
        {"<CTRL+1>", "KRCC"},
        {"<ctrl+8>", "<ctrl+8>"},
        {"<ctrl+12>", "<ctrl+12>"},
        {"line<nl>", "line\n"},
        {"a<NewLine>b<tab>c", "a\nb\tc"},
        {"<seltext>!", "선택!"},
        {"<duration>/<curlinenum>/<curlinesync>/<inputbox>/<color>",
         "[duration]/[curlinenum]/[curlinesync]/[inputbox]/[color]"},
        {"<sel curline>x", "x"},
        {"<gotoline 12>", ""},
        {"<gotoline twelve>", "twelve"},
        {"<gotomovie <sync>>", ""},
        {"<gotosami 7x>", "7x"},
        {"<calc 10 / 3>", "3"},
        {"<calc -7 / 2>", "-3"},
        {"<calc 2 * -3>", "-6"},
        {"<calc <sync>+500>", "10000"},
        {"<calc 1 + 2 + 3>", "<calc 1 + 2 + 3>"},
        {"<calc 2147483647 + 1>", "-2147483648"},
        {"<calc 65536 * 65536>", "0"},
        {"<calc -2147483648 / -1>", "-2147483648"},
        {"<sel 3:2:5>", ""},
        {"<unknown tag>", "<unknown tag>"},
        {"open <sync", "open <sync"},
        {"", ""},
    };
    // The input row is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(Run(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

// The requests show how tags are sent. "<sel 3:2:5>" goes out as "selrange 3:2:5". "<gotoline x>"
// sends nothing, because x is not a number.
TEST_F(MacroTest, SendsTheRequestsTheTagsName) {
    Run(QStringLiteral("<gotoline 12><gotosyncmovie 500><gotosyncsami 42><sel synctext><sel 3:2:5><gotoline x>"));
    EXPECT_EQ(requests,
              (QStringList{"gotoline 12", "gotosyncmovie 500", "gotosyncsami 42", "sel synctext", "selrange 3:2:5"}));
}

// Division by zero and numbers past 32 bits are errors of the key press, never a crash of the process.
TEST_F(MacroTest, CalcErrorsRaise) {
    EXPECT_EQ(Run(QStringLiteral("<calc 1 / 0>")), QStringLiteral("ERR:0으로 나눌 수 없습니다"));
    EXPECT_EQ(Run(QStringLiteral("<calc -2147483648 / 0>")), QStringLiteral("ERR:0으로 나눌 수 없습니다"));
    // Only the prefix is checked: the quoted literal that does not fit in 32 bits.
    EXPECT_TRUE(Run(QStringLiteral("<calc 9999999999 + 1>")).startsWith(QLatin1String("ERR:'9999999999'")));
}

// When the expansion ends in a line feed, MacroKeyText adds a second one. "line<nl>" expands to
// "line\n" and becomes "line\n\n". An empty macro stays empty.
TEST_F(MacroTest, KeyTextDoublesAFinalLineFeed) {
    EXPECT_EQ(MacroKeyText(macro, QStringLiteral("line<nl>")), QStringLiteral("line\n\n"));
    EXPECT_EQ(MacroKeyText(macro, QString()), QString());
}

TEST_F(MacroTest, ScriptTagsRunAndSwallowErrors) {
    QTemporaryDir dir;
    // The trailing slash matters: the missing-file message below shows the folder and the file
    // name joined directly.
    macro.ScriptFolder = dir.path() + QLatin1Char('/');
    QFile f(dir.filePath(QStringLiteral("fix.vel")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x = 40\nx + 2\n");
    f.close();
    int prepared = 0;
    // OnPrepareScript runs once for each script tag that is executed. The count of 3 matches the
    // three script tags before the check.
    macro.OnPrepareScript = [&prepared](TVelScript&) { ++prepared; };
    // Text around the tag is kept, so the brackets wrap the script result 42. The next call shows
    // that an absolute path also works and that spaces around the name are dropped.
    EXPECT_EQ(Run(QStringLiteral("[<script file=fix.vel>]")), QStringLiteral("[42]"));
    EXPECT_EQ(Run(QStringLiteral("<script file= ") + dir.filePath(QStringLiteral("fix.vel")) + QStringLiteral(" >")),
              QStringLiteral("42"));
    // The calc tag expands first, so the script reads "'a' + 2". Text plus a number concatenates,
    // giving a2.
    EXPECT_EQ(Run(QStringLiteral("<script str='a' + <calc 1+1>>")), QStringLiteral("a2"));
    EXPECT_EQ(prepared, 3);
    EXPECT_TRUE(ui.Texts.isEmpty());

    // A missing file removes the tag from the output and shows exactly one message naming the full
    // path.
    EXPECT_EQ(Run(QStringLiteral("a<script file=none.vel>b")), QStringLiteral("ab"));
    ASSERT_EQ(ui.Texts.size(), 1);
    EXPECT_EQ(ui.Texts[0], QStringLiteral("파일 [") + dir.filePath(QStringLiteral("none.vel")) +
                               QStringLiteral("] 이 존재하지 않습니다"));
    // A failing script shows its error and the expansion goes on.
    EXPECT_EQ(Run(QStringLiteral("a<script str=1 / 0>b")), QStringLiteral("ab"));
    EXPECT_EQ(ui.Texts.size(), 2);

    // "<script edit>" runs whatever text OnEditorText returns.
    macro.OnEditorText = [] { return QStringLiteral("'ed' + 'it'"); };
    EXPECT_EQ(Run(QStringLiteral("<script edit>")), QStringLiteral("edit"));
}

// A macro whose script expands macros again stops at the nesting limit with a script error inside the innermost
// script; the outer expansions finish.
TEST_F(MacroTest, SelfExpandingScriptStopsAtTheLimit) {
    int calls = 0;
    // Every prepared script gets again(), which expands a macro that calls again() in turn.
    // Expansion therefore recurses until TSAMIMacro's depth guard stops it.
    macro.OnPrepareScript = [this, &calls](TVelScript& s) {
        s.AddFunction(QStringLiteral("again"), [this, &calls](TVelInternalModule&, QString& r) {
            ++calls;
            r = macro.Execute(QStringLiteral("<script str=again()>"));
        });
    };
    EXPECT_EQ(Run(QStringLiteral("x<script str=again()>y")), QStringLiteral("xy"));
    // After the nested expansions unwind, the depth counter is back to zero, so the next key press
    // starts from the bottom.
    EXPECT_EQ(TSAMIMacro::Depth(), 0);
    EXPECT_LT(calls, TSAMIMacro::MaxDepth);
    // One message only: the nesting error is shown once, not once for each level.
    ASSERT_EQ(ui.Texts.size(), 1);
    EXPECT_TRUE(ui.Texts[0].contains(QStringLiteral("중첩"))) << ui.Texts[0].toStdString();
}

// Order tested: with neither folder present, prog's "Scripts/" is chosen. With only "scripts"
// present, that one is chosen. With both present, "Scripts/" is chosen. When prog is not writable,
// the user folder's "Scripts/" is used.
TEST(MacroScriptFolder, PrefersScriptsThenScriptsLowerThenUserFolder) {
    QTemporaryDir prog, user;
    const QString p = prog.path() + QLatin1Char('/'), u = user.path() + QLatin1Char('/');
    EXPECT_EQ(MacroScriptFolder(p, u), p + QStringLiteral("Scripts/"));
    QDir(p).mkdir(QStringLiteral("scripts"));
    EXPECT_EQ(MacroScriptFolder(p, u), p + QStringLiteral("scripts/"));
    QDir(p).mkdir(QStringLiteral("Scripts"));
    EXPECT_EQ(MacroScriptFolder(p, u), p + QStringLiteral("Scripts/"));
    QDir(p).rmdir(QStringLiteral("Scripts"));
    QDir(p).rmdir(QStringLiteral("scripts"));
    QFile::setPermissions(p, QFile::ReadOwner | QFile::ExeOwner);
    // The check runs only if the permission change took effect, since the process may still see
    // the folder as writable.
    if (!QFileInfo(p).isWritable()) EXPECT_EQ(MacroScriptFolder(p, u), u + QStringLiteral("Scripts/"));
    // Write permission is restored so QTemporaryDir can remove the folder.
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
