// The script editor window: the function tree, tabs and their save question, runs with their log, the jump to an
// error's line, Stop, the editor run mode's files, and the main window's command.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "WindowEnv.h"
#include "app/IniStore.h"
#include "app/Settings.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "tools/ColorBox.h"
#include "script/uVelScript.h"
#include "tools/VelSyntaxTree.h"
#include "tools/fVelEditor.h"
#include "workspace/DesktopRegister.h"
#include "workspace/fMain.h"

namespace {

// ---------------------------------------------------------------------------------------------------------------
// The language description file

const QStringList kSyntaxLines = {
    QStringLiteral("# comment"),
    QStringLiteral("# another"),
    QStringLiteral("version line, skipped"),
    QStringLiteral("@=/Strings"),
    QStringLiteral("not collected after a group"),
    QStringLiteral("@=+StrLen(s)"),
    QStringLiteral("Length of s."),
    QStringLiteral(""),
    QStringLiteral("@=/Commands"),
    QStringLiteral("@=+$Calvetta(group, name, param)"),
    QStringLiteral("@=+ACTION"),
    QStringLiteral("@=+SYNC"),
    QStringLiteral("@=.FIND\tfinds"),
    QStringLiteral("@=?dropped entry"),
    QStringLiteral("still FIND's"),
};

// Scans every node in index order and returns the first whose caption matches exactly, or -1, so
// the tests can reach a node by its caption without relying on the tree's layout.
int NodeNamed(const TVelSyntaxTree& t, const char* caption) {
    for (size_t i = 0; i < t.Nodes.size(); ++i)
        if (t.Nodes[i].Caption == QLatin1String(caption)) return static_cast<int>(i);
    return -1;
}

// The shipped tree names every function a script can call (the document functions too), each with its help; the
// operators' own modules ("$ADD" and the like) are no functions to type.
TEST(VelSyntaxTree, TheShippedTreeListsEveryFunctionWithItsHelp) {
    // The file is split on CRLF only, so the shipped description must keep CRLF line ends; with
    // any other ending the whole file would be parsed as a single line.
    const TVelSyntaxTree t = TVelSyntaxTree::Parse(ReadTextFile(kShippedDataDir + QStringLiteral("VelSyntax.ini"))
                                                        .split(QStringLiteral("\r\n")));
    QSet<QString> listed;
    for (std::size_t i = 0; i < t.Nodes.size(); ++i)
        if (t.Level(int(i)) == 1) {
            listed.insert(t.Nodes[i].Caption.toUpper());
            EXPECT_FALSE(t.HelpPage(int(i)).isEmpty()) << t.Nodes[i].Caption.toStdString();
        }
    // A fresh script's module list is the set of names checked against the tree. Names starting
    // with '$' are skipped, but the last expectation still requires the '$'-prefixed command entry
    // itself to appear as a level-1 node.
    TVelScript script;
    const TVelModuleMap& modules = script.ModuleList();
    QStringList missing;
    for (int i = 0; i < modules.Count(); ++i) {
        const QString name = modules.At(i)->Name();
        if (!name.startsWith(QLatin1Char('$')) && !listed.contains(name.toUpper())) missing << name;
    }
    // The missing names are joined with blanks so a failure lists every function the tree lacks.
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("$CALVETTA")));
}

TEST(VelSyntaxTree, BuildsGroupsFunctionsAndTheirTexts) {
    // Traced on kSyntaxLines: the two comments and the version line come before any group. "@=/"
    // opens a root group, and "@=+" adds an entry under the latest group or under the latest
    // entry. The line right after "@=/Strings" is not collected, because a group keeps no help.
    const TVelSyntaxTree t = TVelSyntaxTree::Parse(kSyntaxLines);
    ASSERT_EQ(t.Roots.size(), 2u);
    EXPECT_EQ(t.Nodes[t.Roots[0]].Caption, QStringLiteral("Strings"));
    EXPECT_EQ(t.Nodes[t.Roots[1]].Caption, QStringLiteral("Commands"));
    // A caption is cut at the first blank, tab or "(", so "$Calvetta(group, name, param)" yields
    // the caption "$Calvetta" rather than "$Calvetta(group,".
    ASSERT_EQ(NodeNamed(t, "$Calvetta(group,"), -1);  // captions end at a blank, tab or "("

    struct Case {
        const char* Node;
        const char* Insert;
        const char* Help;
    };
    // Insert text follows from the case rows: a plain function gets its caption plus "(". A group,
    // a '$' entry and the ACTION level get nothing. SYNC and FIND under ACTION get the
    // command-call form quoting both captions. Help is the caption, a blank line, the definition
    // line without its marker, then the following text lines. The trailing empty line after
    // "Length of s." is not kept.
    const Case cases[] = {
        {"Strings", "", ""},
        {"StrLen", "StrLen(", "StrLen\r\n\r\nStrLen(s)\r\nLength of s."},
        {"$Calvetta", "", "$Calvetta\r\n\r\n$Calvetta(group, name, param)"},
        {"ACTION", "", "ACTION\r\n\r\nACTION"},
        {"SYNC", "$Calvetta('ACTION', 'SYNC') ", "SYNC\r\n\r\nSYNC"},
        // The last entry's help is kept, with the lines after a dropped entry.
        {"FIND", "$Calvetta('ACTION', 'FIND') ", "FIND\r\n\r\nFIND\tfinds\r\nstill FIND's"},
    };
    // ASSERT on the index comes first, because InsertText and HelpPage must not be called with -1.
    for (const Case& c : cases) {
        const int n = NodeNamed(t, c.Node);
        ASSERT_GE(n, 0) << c.Node;
        EXPECT_EQ(t.InsertText(n), QString::fromUtf8(c.Insert)) << c.Node;
        EXPECT_EQ(t.HelpPage(n), QString::fromUtf8(c.Help)) << c.Node;
    }
}

// "v" is skipped as the version line. "@=.Orphan" has no group above it, and "@=-Lost" sits
// directly under a group, so both are dropped. That leaves only Group at index 0 and Kept at index
// 1.
TEST(VelSyntaxTree, EntriesWithoutAParentAreDropped) {
    const TVelSyntaxTree t =
        TVelSyntaxTree::Parse({QStringLiteral("v"), QStringLiteral("@=.Orphan"), QStringLiteral("@=/Group"),
                               QStringLiteral("@=-Lost"), QStringLiteral("@=+Kept(x)"), QStringLiteral("help")});
    ASSERT_EQ(t.Nodes.size(), 2u);
    EXPECT_EQ(t.Nodes[1].Caption, QStringLiteral("Kept"));
    EXPECT_EQ(t.HelpPage(1), QStringLiteral("Kept\r\n\r\nKept(x)\r\nhelp"));
}

// WritableScriptFolder returns "<prog>Scripts/" with a trailing slash and creates the folder when
// the program folder allows it. Otherwise it falls back to "<user>Scripts/", which it also
// creates.
TEST(ScriptFolder, NewScriptsGoToTheProgramsFolderUnlessItIsReadOnly) {
    QTemporaryDir root;
    const QString prog = root.filePath(QStringLiteral("prog/"));
    const QString user = root.filePath(QStringLiteral("user/"));
    QDir().mkpath(prog);
    EXPECT_EQ(TFormVelEditor::WritableScriptFolder(prog, user), prog + QStringLiteral("Scripts/"));
    EXPECT_TRUE(QFileInfo(prog + QStringLiteral("Scripts")).isDir());
    // An installed copy: its scripts folder is there but write-protected (also for the superuser).
    QFile::setPermissions(prog + QStringLiteral("Scripts"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(TFormVelEditor::WritableScriptFolder(prog, user), user + QStringLiteral("Scripts/"));
    EXPECT_TRUE(QFileInfo(user + QStringLiteral("Scripts")).isDir());
    // Write permission is given back so the temporary directory can delete the tree when it is
    // destroyed.
    QFile::setPermissions(prog + QStringLiteral("Scripts"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---------------------------------------------------------------------------------------------------------------
// The window

class VelEditorTest : public WindowEnvTest {
protected:
    // Each test starts from the environment WindowEnvTest prepares (dir, boxes, prog, env).
    // StartEnv must run after the base SetUp.
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
    }
    // Writes the bytes as given, with no BOM and no line-end conversion, and returns the full
    // path. EXPECT rather than ASSERT lets the test go on, so a failed open shows up later as an
    // empty or missing file.
    QString Script(const QString& name, const QByteArray& text) {
        const QString file = dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return file;
    }
    // Collects the run log's rows top to bottom, as shown in ListView1.
    static QStringList Rows(const TFormVelEditor& w) {
        QStringList rows;
        for (int i = 0; i < w.ListView1->count(); ++i) rows.append(w.ListView1->item(i)->text());
        return rows;
    }
};

// Each case builds a fresh window with one new, modified tab. The case then drives the save
// question and the save-name dialog through the fixture's hooks.
TEST_F(VelEditorTest, ClosingAModifiedTabKeepsItUnlessItWasSavedOrLetGo) {
    // Which way the save-name dialog ends: not shown at all, cancelled, a name that cannot be
    // written, or a name that is written.
    enum TSave { svNotAsked, svCancelled, svFails, svWritten };
    struct Case {
        const char* What;
        int Answer;
        TSave Save;
        bool TabStays;
    };
    const Case cases[] = {
        {"yes, dialog cancelled", idYes, svCancelled, true},
        {"yes, the file cannot be written", idYes, svFails, true},
        {"yes, saved", idYes, svWritten, false},
        {"no", idNo, svNotAsked, false},
        {"cancel", idCancel, svNotAsked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TFormVelEditor w;
        w.ActNewDocExecute();
        w.ActiveEditor()->AddText(QStringLiteral("x = 1"));
        ASSERT_TRUE(w.ActiveEditor()->GetModified());
        // A modified tab's caption gets a trailing "*".
        EXPECT_EQ(w.TabCaption(0), QStringLiteral("새문서 1*"));
        // For svFails the target lies in folders that do not exist, so the write fails even though
        // a name was chosen.
        const QString target = c.Save == svFails ? dir.filePath(QStringLiteral("no/such/folder/a.vel"))
                                                 : dir.filePath(QStringLiteral("saved.vel"));
        // The target is removed first so the existence check at the end reflects only this case.
        QFile::remove(target);
        bool asked = false;
        // OnAskSaveName stands in for the save dialog: it fills the name, and returning false
        // means the user cancelled. The flag records whether the dialog was reached at all.
        w.OnAskSaveName = [&](const QString&, QString& name) {
            asked = true;
            name = target;
            return c.Save != svCancelled;
        };
        // The queued answer is handed to the first message box, which is the save question.
        boxes.Texts.clear();
        boxes.Answers = {c.Answer};

        // ActCloseDocExecute returns true only when the tab was actually closed. A cancelled
        // dialog, a failed write and a Cancel answer all keep the tab and return false.
        EXPECT_EQ(w.ActCloseDocExecute(), !c.TabStays);
        EXPECT_EQ(w.TabCount(), c.TabStays ? 1 : 0);
        ASSERT_FALSE(boxes.Texts.isEmpty());
        EXPECT_EQ(boxes.Texts[0], QStringLiteral("새문서 1* 내용이 수정되었습니다. 저장하시겠습니까?"));
        EXPECT_EQ(asked, c.Save != svNotAsked);
        // A failed write adds a second message box explaining the failure, after the question.
        EXPECT_EQ(boxes.Texts.size(), c.Save == svFails ? 2 : 1);  // a failed write says why
        if (c.TabStays) EXPECT_TRUE(w.ActiveEditor()->GetModified());
        QFile f(target);
        if (c.Save == svWritten) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // A written script begins with the UTF-8 BOM (EF BB BF), followed by the editor text
            // unchanged.
            EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBFx = 1"));
        } else {
            EXPECT_FALSE(f.exists());
        }
    }
}

// The window is created on the heap because an accepted close deletes it later. The QPointer
// becomes null once that deletion has happened.
TEST_F(VelEditorTest, ClosingTheWindowAsksForEachModifiedTab) {
    TFormVelEditor* w = new TFormVelEditor;
    QPointer<TFormVelEditor> alive(w);
    // Showing the window creates its first, empty tab, so TabCount is 1 before any New.
    w->show();  // the first tab comes with it
    ASSERT_EQ(w->TabCount(), 1);
    w->ActiveEditor()->AddText(QStringLiteral("a"));
    w->ActNewDocExecute();
    w->ActiveEditor()->AddText(QStringLiteral("b"));
    // The first question concerns the active tab "b", and No lets it go. The second concerns "a",
    // and Cancel aborts the window's close, leaving "a" open and unchanged.
    boxes.Answers = {idNo, idCancel};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(boxes.Texts.size(), 2);
    ASSERT_TRUE(alive);
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->ActiveEditor()->GetTextStr(), QStringLiteral("a"));  // the tab closed was the active one
    // With one modified tab left, the second close raises a single question.
    boxes.Answers = {idNo};
    EXPECT_TRUE(w->close());
    // The close schedules the deletion. Flushing DeferredDelete carries it out, after which the
    // singleton Instance is cleared as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(TFormVelEditor::Instance(), nullptr);
}

// "a.vel" and "A.VEL" are two different files here and must get two tabs, because paths are
// compared with their case.
TEST_F(VelEditorTest, OpeningFindsReusesOrAddsTabs) {
    const QString a = Script(QStringLiteral("a.vel"), "RETURN 1\r\n");
    const QString upper = Script(QStringLiteral("A.VEL"), "RETURN 2\r\n");
    TFormVelEditor w;
    w.ActNewDocExecute();
    // An untouched new tab is taken over by the opened file instead of adding a second tab.
    ASSERT_TRUE(w.OpenFile(a));  // the untouched new script's tab is reused
    EXPECT_EQ(w.TabCount(), 1);
    EXPECT_EQ(w.TabCaption(0), QStringLiteral("a.vel"));
    // The status panel shows the active tab's full path.
    EXPECT_EQ(w.StatusPanel0->text(), a);
    EXPECT_EQ(w.ActiveEditor()->GetTextStr(), QStringLiteral("RETURN 1\r\n"));
    EXPECT_FALSE(w.ActiveEditor()->GetModified());
    ASSERT_TRUE(w.OpenFile(upper));  // another name, even if only by case
    EXPECT_EQ(w.TabCount(), 2);
    // Opening an already open path only switches to its tab. GetPageIndex finds a tab by that
    // exact path.
    ASSERT_TRUE(w.OpenFile(a));  // already open: only activated
    EXPECT_EQ(w.TabCount(), 2);
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(w.GetPageIndex(upper), 1);

    // A file that cannot be read leaves the tabs alone.
    boxes.Texts.clear();
    // A missing file returns false, shows exactly one message box and adds no tab.
    EXPECT_FALSE(w.OpenFile(dir.filePath(QStringLiteral("gone.vel"))));
    EXPECT_EQ(w.TabCount(), 2);
    EXPECT_EQ(boxes.Texts.size(), 1);

    // Typing marks the caption; undoing back to the saved text takes the mark away.
    w.ActiveEditor()->AddText(QStringLiteral("x"));
    EXPECT_EQ(w.TabCaption(0), QStringLiteral("a.vel*"));
    w.ActiveEditor()->Undo();
    EXPECT_EQ(w.TabCaption(0), QStringLiteral("a.vel"));
}

// The dialog's start path is "<prog>Scripts/" for an unnamed script (prog is writable here) and
// the script's own path once it has a file. Because the dialog is refused, each save returns
// false.
TEST_F(VelEditorTest, SaveProposesTheScriptsFolderOrTheScriptsOwnName) {
    const QString a = Script(QStringLiteral("a.vel"), "RETURN 1\r\n");
    TFormVelEditor w;
    QStringList starts;
    w.OnAskSaveName = [&](const QString& start, QString&) {
        starts.append(start);
        return false;
    };
    w.ActNewDocExecute();
    EXPECT_FALSE(w.ActSaveDocExecute());
    w.OpenFile(a);
    EXPECT_FALSE(w.ActSaveDocExecute());
    EXPECT_EQ(starts, (QStringList{prog + QStringLiteral("Scripts/"), a}));

    // With no tab at all, Save and Close each show their own message and return false.
    TFormVelEditor empty;
    EXPECT_FALSE(empty.ActSaveDocExecute());
    EXPECT_FALSE(empty.ActCloseDocExecute());
    EXPECT_EQ(boxes.Texts, (QStringList{QStringLiteral("뭘 저장하시게요? ^^"), QStringLiteral("뭘 닫으시게요? ^^")}));
}

// Each case runs the editor text under the file name job.vel. It then compares the log rows,
// either exactly or, for rows marked with "*", by prefix.
TEST_F(VelEditorTest, RunShowsTheScriptsLogByTheCheckedKinds) {
    struct Case {
        const char* What;
        const char* Src;
        bool Info;
        QStringList Rows;  // "*" at the end: the row starts with the text before it
    };
    const Case cases[] = {
        {"an error ends the run", "x = 1\r\ny = 1 div 0\r\nz = 2", false, {QStringLiteral("(E) job.vel(2): *")}},
        {"a clean run says nothing", "RETURN 1", false, {}},
        {"information when asked for",
         "RETURN 1",
         true,
         {QStringLiteral("(I) job.vel(0): Exec Module (job.vel)*"), QStringLiteral("(I) job.vel(1): 식 [1] = [1]"),
          QStringLiteral("(I) job.vel(1): Module [job.vel] Result = [1]")}},
    };
    // One empty file serves every case. The run takes the editor's text, not the file's contents,
    // but reports rows under the file's name.
    const QString job = Script(QStringLiteral("job.vel"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TFormVelEditor w;
        ASSERT_TRUE(w.OpenFile(job));
        w.ActiveEditor()->SetTextStr(QString::fromUtf8(c.Src));
        // ckInfo decides whether "(I)" information rows are written to the log.
        w.ckInfo->setChecked(c.Info);
        boxes.Texts.clear();
        w.ActExecuteExecute();
        // Errors in a run go to the log, not to a message box.
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
        const QStringList rows = Rows(w);
        ASSERT_EQ(rows.size(), c.Rows.size()) << rows.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            const QString& want = c.Rows[i];
            if (want.endsWith(QLatin1Char('*')))
                EXPECT_TRUE(rows[i].startsWith(want.chopped(1))) << rows[i].toStdString();
            else
                EXPECT_EQ(rows[i], want);
        }
        // After a run the log page, index 0 of PageControl2, is the one shown.
        EXPECT_EQ(w.PageControl2->currentIndex(), 0);
        EXPECT_FALSE(w.Running());
    }
}

// Both the tabless window and a script made only of blanks, tabs and line ends show the same
// message. No run starts, so the row already in the log is not cleared.
TEST_F(VelEditorTest, NothingToRunRunsNothing) {
    TFormVelEditor w;
    w.ActExecuteExecute();  // no tab
    w.ActNewDocExecute();
    w.ActiveEditor()->SetTextStr(QStringLiteral("  \r\n\t\r\n"));
    w.ListView1->addItem(QStringLiteral("from before"));
    w.ActExecuteExecute();
    EXPECT_EQ(boxes.Texts,
              (QStringList{QStringLiteral("실행할 내용이 없습니다 "), QStringLiteral("실행할 내용이 없습니다 ")}));
    EXPECT_EQ(w.ListView1->count(), 1);
}

// A script that fails without producing a log row, here an unterminated string, reports its error
// in a message box instead.
TEST_F(VelEditorTest, AnErrorWithoutALogRowGoesToAMessageBox) {
    TFormVelEditor w;
    w.ActNewDocExecute();
    w.ActiveEditor()->SetTextStr(QStringLiteral("x = 'open"));
    w.ActExecuteExecute();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_FALSE(boxes.Texts[0].isEmpty());
}

TEST_F(VelEditorTest, DoubleClickOnAnErrorRowGoesToItsLine) {
    struct Case {
        const char* Row;
        int Line;  // 0-based line of the caret afterwards; -1: the caret stays
    };
    const Case cases[] = {
        {"(E) test.vel(12): 0으로 나눌 수 없습니다", 11},
        {"(E) VelScript(3): x", 2},
        {"(E) test.vel(40): past the end", 19},  // to the last line
        {"(E) test.vel(0): no line", -1},
        {"(E) test.vel(12) no colon", -1},
        {"(W) plain text", -1},
    };
    TFormVelEditor w;
    w.ActNewDocExecute();
    QString text;
    // Twenty lines joined by CRLF. Chopping the final CRLF leaves no empty 21st line, so the last
    // line index is 19.
    for (int i = 1; i <= 20; ++i) text += QStringLiteral("line %1\r\n").arg(i);
    text.chop(2);
    w.ActiveEditor()->SetTextStr(text);
    for (const Case& c : cases) {
        w.ActiveEditor()->GotoPos(w.ActiveEditor()->PositionFromLine(5) + 2);
        w.JumpToMessage(QString::fromUtf8(c.Row));
        const int32_t pos = w.ActiveEditor()->GetCurrentPos();
        if (c.Line < 0) {
            EXPECT_EQ(pos, w.ActiveEditor()->PositionFromLine(5) + 2) << c.Row;
        } else {
            EXPECT_EQ(pos, w.ActiveEditor()->PositionFromLine(c.Line)) << c.Row;
        }
    }
}

// A run of about twenty million loop steps is stopped with Escape from inside the run. This shows
// the run serves window events while it works.
TEST_F(VelEditorTest, EscapeStopsALongRunAndTheWindowAnswersMeanwhile) {
    TFormVelEditor w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Long enough for a stop to come first on any machine, but bounded: a stop that never comes fails the test.
    w.ActiveEditor()->SetTextStr(QStringLiteral("i = 0\r\nWHILE i < 20000000\r\nINC i\r\nEND"));
    bool answeredDuringRun = false;
    // Posted before the run; it can only be handled while the run serves the window's events.
    QTimer::singleShot(0, &w, [&] {
        answeredDuringRun = w.Running() && !w.ActExecute->isEnabled() && w.ActStop->isEnabled();
        QTest::keyClick(w.ActiveEditor(), Qt::Key_Escape);
    });
    w.ActExecuteExecute();
    EXPECT_TRUE(answeredDuringRun);
    EXPECT_FALSE(w.Running());
    EXPECT_TRUE(w.ActExecute->isEnabled());
    const QStringList rows = Rows(w);
    ASSERT_EQ(rows.size(), 1);
    // A stopped run writes exactly one log row ending with the stop message, and it shows no
    // message box.
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("): 사용자가 실행을 중지했습니다"))) << rows[0].toStdString();
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// A close requested while a script runs is refused, because the run still writes into the window.
// After the run ends the window closes itself.
TEST_F(VelEditorTest, ClosingDuringARunStopsItAndThenCloses) {
    auto* w = new TFormVelEditor;
    QPointer<TFormVelEditor> alive(w);
    w->show();
    w->ActiveEditor()->SetTextStr(QStringLiteral("i = 0\r\nWHILE i < 20000000\r\nINC i\r\nEND"));
    bool refused = false;
    // The close attempt is posted so it lands in the middle of the run.
    QTimer::singleShot(0, w, [&] { refused = !w->close(); });
    w->ActExecuteExecute();
    EXPECT_TRUE(refused);    // the run's log still writes into the window
    // The follow-up close still asks about the typed, unsaved script; answering No lets it finish.
    boxes.Answers = {idNo};  // the close that follows asks about the typed script
    // Processing pending events triggers the follow-up close; flushing DeferredDelete then
    // destroys the window.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

// The tree comes from the shipped description. Each item keeps its node index in Qt::UserRole.
TEST_F(VelEditorTest, TheTreeInsertsCallsAndShowsHelp) {
    TFormVelEditor w;
    w.ActNewDocExecute();
    // The shipped description file: its first group's first function.
    ASSERT_GT(w.TreeView1->topLevelItemCount(), 0);
    QTreeWidgetItem* group = w.TreeView1->topLevelItem(0);
    ASSERT_GT(group->childCount(), 0);
    QTreeWidgetItem* function = group->child(0);
    // Selecting a function shows its help in Memo1 with LF line ends and switches PageControl2 to
    // the help page (index 1).
    const int node = function->data(0, Qt::UserRole).toInt();
    w.TreeView1->setCurrentItem(function);
    EXPECT_EQ(w.Memo1->toPlainText(),
              w.SyntaxTree().HelpPage(node).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(w.PageControl2->currentIndex(), 1);
    // Inserting a group adds nothing to the editor; inserting a function adds its InsertText.
    w.InsertFunction(group);
    EXPECT_EQ(w.ActiveEditor()->GetTextStr(), QString());
    w.InsertFunction(function);
    EXPECT_EQ(w.ActiveEditor()->GetTextStr(), w.SyntaxTree().InsertText(node));
}

TEST_F(VelEditorTest, EditorRunModeOpensTheExistingScriptsAfterTheOption) {
    const QString a = Script(QStringLiteral("a.vel"), "RETURN 1\r\n");
    const QString b = Script(QStringLiteral("b.VEL"), "RETURN 2\r\n");
    const QString txt = Script(QStringLiteral("notes.txt"), "text\r\n");
    env->RunMode = TVELRunMode::rmEditScript;
    SetProgramArguments({QStringLiteral("-E"), a, txt, dir.filePath(QStringLiteral("gone.vel")), b});
    {
        TFormVelEditor w;
        w.show();
        ASSERT_EQ(w.TabCount(), 2);
        EXPECT_EQ(w.Tab(0)->FileName, a);
        EXPECT_EQ(w.Tab(1)->FileName, b);
        EXPECT_EQ(w.ActiveEditor()->GetTextStr(), QStringLiteral("RETURN 2\r\n"));
        // Without a main window a run has no bridge, even when one is offered.
        bool bridged = false;
        // OnPrepareScript is offered, but without a main window the run never calls it.
        w.OnPrepareScript = [&](TVelScript&) { bridged = true; };
        w.ActExecuteExecute();
        EXPECT_FALSE(bridged);
    }
    SetProgramArguments({});
    env->RunMode = TVELRunMode::rmNormal;
}

// AcceptFiles looks only at the first dropped file, and opens it only when it is a script with any
// case of ".vel". A text file first means nothing opens, even with a script after it.
TEST_F(VelEditorTest, OnlyTheFirstDroppedFileIsOpenedWhenItIsAScript) {
    const QString a = Script(QStringLiteral("a.VEL"), "RETURN 1\r\n");
    const QString b = Script(QStringLiteral("b.vel"), "RETURN 2\r\n");
    const QString txt = Script(QStringLiteral("notes.txt"), "text\r\n");
    struct Case {
        QStringList Files;
        QStringList Open;  // the tabs' files afterwards
    };
    const Case cases[] = {
        {{a, b}, {a}},
        {{txt, b}, {}},
        {{b}, {b}},
    };
    for (const Case& c : cases) {
        TFormVelEditor w;
        w.AcceptFiles(c.Files);
        QStringList open;
        for (int i = 0; i < w.TabCount(); ++i) open.append(w.Tab(i)->FileName);
        EXPECT_EQ(open, c.Open) << c.Files.join(QLatin1Char(' ')).toStdString();
    }
}

// Font size and background colour are read from the settings when the window is built. The stored
// "Cream" appears as the identifier "clCream".
TEST_F(VelEditorTest, FontSizeAndColourReachEveryTabAndTheSettings) {
    env->IniFile->WriteInteger(cfg::SE_FONT_SIZE, 12);
    env->IniFile->Write(cfg::SE_BACK_COLOR, QStringLiteral("Cream"));
    auto* w = new TFormVelEditor;
    EXPECT_EQ(w->cmbFontSize->currentText(), QStringLiteral("12"));
    EXPECT_EQ(w->cbBackColor->ColorIdent(), QStringLiteral("clCream"));
    w->show();
    w->ActNewDocExecute();
    // Showing the window creates one tab and New adds a second, so the settings change must reach
    // both.
    ASSERT_EQ(w->TabCount(), 2);
    w->cmbFontSize->setCurrentText(QStringLiteral("16"));
    w->cbBackColor->SetColorIdent(QStringLiteral("clWhite"));
    for (int i = 0; i < w->TabCount(); ++i) {
        TSciEdit* e = w->Tab(i)->Form->Editor;
        // Style 32 is Scintilla's default style, whose size the other styles are derived from.
        EXPECT_EQ(e->StyleGetSize(32), 16) << i;
        EXPECT_EQ(e->Color(), clWhite) << i;
    }
    // Closing writes the settings back: the colour is stored without its "cl" prefix ("White").
    // The font name is written back exactly as it was read.
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(env->IniFile->ReadInteger(cfg::SE_FONT_SIZE), 16);
    EXPECT_EQ(env->IniFile->Read(cfg::SE_BACK_COLOR), QStringLiteral("White"));
    EXPECT_EQ(env->IniFile->Read(cfg::SE_FONT_NAME), QStringLiteral("돋움체"));  // as stored, not the stand-in
}

// ---------------------------------------------------------------------------------------------------------------
// The main window's side

// A stored place the screen does not hold (a frame above or beside it, a size larger than it) opens the window fully
// on the screen; a place on the screen is kept as stored.
TEST_F(VelEditorTest, TheWindowOpensFullyOnTheScreen) {
    // Each stored rectangle is written before the main window opens the editor. The expectations
    // check that the frame lies inside the available area, and that the in-screen case keeps its
    // position and size exactly.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const struct {
        QRect stored;
        bool kept;
    } cases[] = {
        {QRect(available.left() + 10, available.top() + 20, 400, 300), true},
        {QRect(available.left(), available.top() - 40, 400, 300), false},
        {QRect(available.left() - 300, available.top() + 10, 400, 300), false},
        {QRect(available.right() - 100, available.bottom() - 50, 400, 300), false},
        {QRect(available.left(), available.top(), available.width() + 400, available.height() + 300), false},
    };
    for (const auto& c : cases) {
        TIniStore& ini = *MyEnv->IniFile;
        ini.WriteInteger(cfg::SE_W_LEFT, c.stored.left());
        ini.WriteInteger(cfg::SE_W_TOP, c.stored.top());
        ini.WriteInteger(cfg::SE_W_WIDTH, c.stored.width());
        ini.WriteInteger(cfg::SE_W_HEIGHT, c.stored.height());
        TFormMain form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The editor is opened through the main window's named command, just as a user would open
        // it.
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActScriptEditor")));
        TFormVelEditor* w = TFormVelEditor::Instance();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << c.stored.left() << "," << c.stored.top() << " " << frame.left()
                                               << "," << frame.top() << " " << frame.width() << "x" << frame.height();
        if (c.kept) EXPECT_EQ(QRect(w->pos(), w->size()), c.stored);
        // Closing and flushing the deletion ensures the next case builds a new editor that reads
        // the newly stored place.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The command carries its shortcut and menu text. Running it twice returns the same visible
// window, so there is at most one editor.
TEST_F(VelEditorTest, TheMainWindowOpensOneEditorWithTheBridge) {
    TFormMain form;
    QAction* a = form.Commands().Action(QStringLiteral("ActScriptEditor"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+F12")));
    EXPECT_EQ(a->text(), QStringLiteral("스크립트 편집기(&W)..."));
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActScriptEditor")));
    TFormVelEditor* w = TFormVelEditor::Instance();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActScriptEditor")));
    EXPECT_EQ(TFormVelEditor::Instance(), w);  // one window at most
    EXPECT_TRUE(w->isVisible());

    // The run reaches the main window's commands by name.
    w->ActiveEditor()->SetTextStr(QStringLiteral("RETURN $Calvetta('INFO', 'SAMIFILENAME')"));
    w->ckInfo->setChecked(true);
    w->ActExecuteExecute();
    const QStringList rows = Rows(*w);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_FALSE(rows.join(QLatin1Char('\n')).contains(QStringLiteral("(E) ")))
        << rows.join(QLatin1Char('\n')).toStdString();

    // The main window's close closes the editor first, with its questions; a refusal keeps both.
    w->ActiveEditor()->AddText(QStringLiteral("#"));
    boxes.Answers = {idCancel};
    EXPECT_FALSE(form.close());
    EXPECT_EQ(TFormVelEditor::Instance(), w);
    // Two No answers are queued for the questions the second close raises. The editor instance is
    // gone once its deletion is flushed.
    boxes.Answers = {idNo, idNo};
    form.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFormVelEditor::Instance(), nullptr);
}

// With RunTools false, registration writes only the files under DataHome. The first Exec line runs
// the script when it is opened; the second, with -E and %F, sends one or more scripts to the
// editor. The program path containing a blank is quoted.
TEST(DesktopRegister, ScriptsRunWhenOpenedAndGoToTheEditorWhenEdited) {
    QTemporaryDir home;
    TDesktopRegisterOptions o;
    o.ProgramPath = QStringLiteral("/opt/my apps/Calvetta");
    o.DataHome = home.path();
    o.RunTools = false;
    const TDesktopRegisterResult r = RegisterScriptType(o);
    EXPECT_TRUE(r.MimeWritten);
    EXPECT_TRUE(r.DesktopWritten);
    QFile mime(home.filePath(QStringLiteral("mime/packages/calvetta-script.xml")));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray xml = mime.readAll();
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.vel\"/>"));
    EXPECT_TRUE(xml.contains(kScriptMimeType));
    QFile entry(home.filePath(QStringLiteral("applications/calvetta-script.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/Calvetta\" %f\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/Calvetta\" -E %F\n"));
    EXPECT_TRUE(text.contains(QByteArray("\nMimeType=") + kScriptMimeType + ";\n"));
}

}  // namespace

namespace {

// Runs a desktop tool with the environment the test set; its standard output, trimmed.
QString ToolOutput(const QString& tool, const QStringList& args, int* status = nullptr) {
    // Waits at most 60 seconds. The status is -1 when the tool did not exit normally. Standard
    // output and standard error are merged before trimming, so any complaint shows up in the
    // result.
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// Points HOME and the XDG folders of this process (and the tools it starts) at a folder, for one test.
struct TPrivateHome {
    // The previous values of the three variables are saved so the destructor can restore them. A
    // null QByteArray marks a variable that was unset, as distinct from one set to an empty value.
    QTemporaryDir Dir;
    QByteArray Saved[3];
    static constexpr const char* kNames[3] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    TPrivateHome() {
        for (int i = 0; i < 3; ++i) Saved[i] = qgetenv(kNames[i]);
        qputenv("HOME", Dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Dir.path() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (Dir.path() + QStringLiteral("/.config")).toUtf8());
    }
    // A variable that was unset before is removed again rather than set to an empty string.
    ~TPrivateHome() {
        for (int i = 0; i < 3; ++i)
            if (Saved[i].isNull())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], Saved[i]);
    }
};

// The program path contains quotes, "$HOME" and blanks so that the Exec quoting is exercised.
// desktop-file-validate must exit 0 and print nothing, and xdg-mime, run under the private home,
// must see the new type and its default entry.
TEST(DesktopRegister, TheDesktopKnowsScriptsAfterTheRegistration) {
    TPrivateHome home;
    ASSERT_TRUE(home.Dir.isValid());
    TDesktopRegisterOptions o;
    o.ProgramPath = home.Dir.filePath(QStringLiteral("my \"apps\" $HOME/Calvetta"));
    const TDesktopRegisterResult r = RegisterScriptType(o);
    ASSERT_TRUE(r.MimeWritten);
    ASSERT_TRUE(r.DesktopWritten);

    int status = -1;
    const QString entry = home.Dir.filePath(QStringLiteral(".local/share/applications/calvetta-script.desktop"));
    const QString problems = ToolOutput(QStringLiteral("desktop-file-validate"), {entry}, &status);
    EXPECT_EQ(status, 0) << problems.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();

    const QString script = home.Dir.filePath(QStringLiteral("job.vel"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RETURN 1\r\n");
    f.close();
    EXPECT_EQ(ToolOutput(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), script}),
              QLatin1String(kScriptMimeType));
    EXPECT_EQ(ToolOutput(QStringLiteral("xdg-mime"),
                         {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kScriptMimeType)}),
              QLatin1String(kScriptDesktopName));
}

}  // namespace
