// Scripts driving the main window through "$Calvetta", the macro slots with their hot keys and the window's answers
// to the macro expander.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "WindowEnv.h"
#include "app/IniStore.h"
#include "document/ColorTable.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "script/uVelModules.h"
#include "script/uVelScript.h"
#include "workspace/MainScript.h"
#include "workspace/fMain.h"

namespace {

// Three sync blocks at 1000, 12345 and 20000 ms under two style classes, KRCC and ENCC; the 12345
// block holds two text lines and the 20000 block holds only a blank. Tests below rely on these
// numbers and on this exact line layout.
const char kDoc[] =
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n.ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n첫 번째 자막\r\n"
    "<SYNC Start=12345><P Class=KRCC>\r\n둘째 줄\r\n셋째 줄\r\n"
    "<SYNC Start=20000><P Class=KRCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";
constexpr int kLineOfSecondSync = 12;  // the line "<SYNC Start=12345>..." counted from 0

class ScriptBridgeTest : public WindowEnvTest {
protected:
    // The fixture's window, built after StartEnv so that it sees the test environment; a test may
    // replace it with a new window to make it reread the settings.
    std::unique_ptr<TFormMain> form;
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
        form = std::make_unique<TFormMain>();
    }
    // The window is destroyed before script objects are cleared. Objects made by ListCreate or
    // ObjectCreate live in the VelObjects registry apart from any one script, so they would
    // otherwise carry over into the next test.
    void TearDown() override {
        form.reset();
        VelObjects::ObjectClearAll(true);
        WindowEnvTest::TearDown();
    }
    // Each call runs its source in a new script, so variables never carry from one Run to the
    // next. The bridge registration is what makes "$Calvetta" reach this window. A thrown
    // ECalvettaError comes back as "ERR:" plus its message, so a failing case shows up as an
    // unequal string instead of an exception that escapes the test.
    QString Run(const QString& src) {
        try {
            TVelScript s;
            form->Script().RegisterBridge(s);
            s.LoadFromString(src);
            return s.Execute();
        } catch (const ECalvettaError& e) {
            return QStringLiteral("ERR:") + e.Message;
        }
    }
    // Writes kDoc as UTF-8 into the test folder and opens it; the path is returned so tests can
    // compare it with the 'samifilename' answer.
    QString OpenDoc() {
        const QString file = dir.filePath(QStringLiteral("doc.smi"));
        WriteTextFile(file, QString::fromUtf8(kDoc), TTextFormat{TTextEncoding::encUtf8});
        EXPECT_TRUE(form->SmiOpen(file));
        return file;
    }
    // The window shown with the text view focused, as the paste action needs it.
    void FocusEditor() {
        form->show();
        form->activateWindow();
        form->CaptionEdit()->setFocus();
        QApplication::processEvents();
    }
    // Puts the caret at the start of the given 0-based line; a sync query then answers for the
    // block that contains that line.
    void CaretToLine(int line) {
        TSciEdit* e = form->CaptionEdit();
        e->GotoPos(e->PositionFromLine(line));
    }
};

// One bridge call as script source and the exact string it must return, both UTF-8.
struct Case {
    const char* Script;
    const char* Result;
};

TEST_F(ScriptBridgeTest, InfoWithoutVideoOrFile) {
    // Group and item names match in any letter case. Unknown groups, items and missing arguments
    // answer an empty string; a hot key that is never pressed answers False. MACRO returns its
    // expansion, and MACROEXECUTE of '<ctrl+1>' returns that slot's initial text.
    const Case cases[] = {
        {"$Calvetta('info', 'moviestate')", "UNLOAD"},
        {"$Calvetta('INFO', 'MovieLoaded')", "False"},
        {"$Calvetta('info', 'samiloaded')", "False"},
        {"$Calvetta('info', 'samifilename')", ""},
        {"$Calvetta('info', 'onlisttab')", "False"},
        {"$Calvetta('info', 'nosuchname')", ""},
        {"$Calvetta('nosuchgroup', 'moviestate')", ""},
        {"$Calvetta('ACTION')", ""},
        {"$Calvetta('ACTION', 'NOSUCHACTION')", ""},
        {"$Calvetta('ACTION', 'HOTKEY', 'F5')", "False"},
        {"$Calvetta('ACTION', 'HOTKEY', 'ctrlf0')", "False"},
        {"$Calvetta('ACTION', 'HOTKEY')", ""},
        {"$Calvetta('CMD', 'SETCLIPBRDTEXT')", ""},
        {"$Calvetta('CMD', 'MACRO', 'a<calc 6 * 7>')", "a42"},
        {"$Calvetta('CMD', 'MACROEXECUTE', '<ctrl+1>')", "0000000000"},
    };
    // The script is streamed with each failure so the failing case can be identified.
    for (const Case& c : cases) EXPECT_EQ(Run(QString::fromUtf8(c.Script)), QString::fromUtf8(c.Result)) << c.Script;
}

TEST_F(ScriptBridgeTest, InfoOfAnOpenDocument) {
    const QString file = OpenDoc();
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('info', 'samiloaded')")), QStringLiteral("True"));
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('info', 'samifilename')")), file);
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('info', 'samilangs')")), QStringLiteral("KRCC,ENCC"));
    CaretToLine(kLineOfSecondSync + 1);
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('info', 'samicursync')")), QStringLiteral("12345"));
}

TEST_F(ScriptBridgeTest, ClipboardBothWays) {
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('CMD', 'SETCLIPBRDTEXT', '클립 보드')")), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("클립 보드"));
    QGuiApplication::clipboard()->setText(QStringLiteral("back"));
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('CMD', 'GETCLIPBRDTEXT')")), QStringLiteral("back"));
}

TEST_F(ScriptBridgeTest, EditTextThroughAListInBothViews) {
    OpenDoc();
    const QString before = form->CaptionEdit()->GetTextStr();
    // A handle nobody registered changes nothing.
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('CMD', 'SETEDITTEXT', '$list99')")), QStringLiteral("False"));
    EXPECT_EQ(form->CaptionEdit()->GetTextStr(), before);
    EXPECT_FALSE(form->Modified().ModifiedEdit());

    // GETEDITTEXT fills the list with one item per source line, so its count equals what
    // SplitSourceLines gives for the same text.
    EXPECT_EQ(Run(QStringLiteral("h = ListCreate()\n$Calvetta('CMD', 'GETEDITTEXT', h)\nListCount(h)")),
              QString::number(SplitSourceLines(before).size()));
    // Every item becomes a line ending in CRLF, the last one included, which gives the expected
    // text "one\r\ntwo\r\n".
    EXPECT_EQ(Run(QStringLiteral("h = ListCreate()\nListAdd(h, 'one')\nListAdd(h, 'two')\n"
                                 "$Calvetta('CMD', 'SETEDITTEXT', h)")),
              QStringLiteral("True"));
    EXPECT_EQ(form->CaptionEdit()->GetTextStr(), QStringLiteral("one\r\ntwo\r\n"));
    EXPECT_TRUE(form->Modified().ModifiedEdit());

    // On the list page the document goes through the list: written out, and read back into the grid.
    form->CaptionEdit()->SetTextStr(before);
    form->UI().PageControl1->setCurrentIndex(1);
    // The document still reads out whole on the list page: its first item is the opening SAMI
    // line.
    EXPECT_EQ(Run(QStringLiteral("h = ListCreate()\n$Calvetta('CMD', 'GETEDITTEXT', h)\nListGet(h, 0)")),
              QStringLiteral("<SAMI>"));
    const QString doc2 = QString::fromUtf8(kDoc).replace(QStringLiteral("둘째 줄"), QStringLiteral("바뀐 줄"));
    TVelScript s;
    form->Script().RegisterBridge(s);
    // A list filled from outside any script, reached only through its handle; the direct Bridge
    // call below also shows that group and command names match in any case.
    const QString h = VelObjects::ObjectCreate(QStringLiteral("$list"), std::make_unique<TVelList>());
    static_cast<TVelList*>(VelObjects::ObjectGet(h))->Lines = SplitSourceLines(doc2);
    EXPECT_EQ(form->Script().Bridge(QStringLiteral("cmd"), QStringLiteral("seteditText"), h, true),
              QStringLiteral("True"));
    // On the list page the write marks the list as modified, where on the text page it marked the
    // edit.
    EXPECT_TRUE(form->Modified().ModifiedList());
    EXPECT_EQ(Run(QStringLiteral("h = ListCreate()\n$Calvetta('CMD', 'GETEDITTEXT', h)\nListJoin(h, '|')"))
                  .contains(QStringLiteral("바뀐 줄")),
              true);
}

TEST_F(ScriptBridgeTest, SlotsComeFromAndGoBackToTheSettings) {
    // The settings are written before a new window is built on the next line, because a window
    // reads its slots when it is constructed.
    MyEnv->IniFile->WriteString(QStringLiteral("SHORTKEY"), QStringLiteral("CTRL+F1"), QStringLiteral("<sync>"));
    MyEnv->IniFile->WriteString(QStringLiteral("SHORTKEY"), QStringLiteral("CTRL+1"), QStringLiteral("ignored"));
    form = std::make_unique<TFormMain>();
    TFormMainScript& s = form->Script();
    EXPECT_EQ(form->UI().VLE_Sync->rowCount(), 19);
    // CTRL+1 keeps its initial text even though the settings hold "ignored" for it, so this slot
    // is not read from the settings; CTRL+8 has no text at all.
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+1")), QStringLiteral("0000000000"));
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+8")), QString());
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+F1")), QStringLiteral("<sync>"));
    s.SetSlot(QStringLiteral("CTRL+9"), QStringLiteral("kept"));
    s.SetSlot(QStringLiteral("CTRL+7"), QStringLiteral("not kept"));
    // Only CTRL+9 reaches the settings. The "-" default read back for CTRL+7 shows that no key was
    // written for it.
    s.WriteSlots();
    EXPECT_EQ(MyEnv->IniFile->ReadString(QStringLiteral("SHORTKEY"), QStringLiteral("CTRL+9"), QString()),
              QStringLiteral("kept"));
    EXPECT_EQ(MyEnv->IniFile->ReadString(QStringLiteral("SHORTKEY"), QStringLiteral("CTRL+7"), QStringLiteral("-")),
              QStringLiteral("-"));
}

TEST_F(ScriptBridgeTest, AltKeysMeasureAStretch) {
    OpenDoc();
    TFormMainScript& s = form->Script();
    s.SetSlot(QStringLiteral("CTRL+2"), QStringLiteral("15000"));
    // With the caret under the 12345 sync, ALT1 stores 12345 in CTRL+1 and puts the stretch to
    // CTRL+2 in CTRL+5: 15000 - 12345 = 2655.
    CaretToLine(kLineOfSecondSync + 1);
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActALT1")));
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+1")), QStringLiteral("12345"));
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+5")), QStringLiteral("2655"));
    CaretToLine(kLineOfSecondSync + 5);  // after the 20000 sync
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActALT2")));
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+2")), QStringLiteral("20000"));
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+5")), QStringLiteral("7655"));
    // The same kind of key pressed through the bridge returns nothing and stores the current sync
    // in CTRL+0.
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('ACTION', 'HOTKEY', 'alt0')")), QString());
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+0")), QStringLiteral("20000"));

    // A slot that is no number: the key fails after its first slot was set.
    s.SetSlot(QStringLiteral("CTRL+4"), QStringLiteral("abc"));
    // The command still reports true. CTRL+3 already holds 20000 when the bad CTRL+4 text stops it
    // with one message box that quotes the text.
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActALT3")));
    EXPECT_EQ(s.Slot(QStringLiteral("CTRL+3")), QStringLiteral("20000"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("'abc'")));
}

TEST_F(ScriptBridgeTest, CtrlKeysPasteSlots) {
    OpenDoc();
    FocusEditor();
    // Pasting needs the text view to have focus, so without it the whole test is skipped.
    if (QApplication::focusWidget() != form->CaptionEdit()) GTEST_SKIP() << "no focus on this platform";
    TFormMainScript& s = form->Script();
    TSciEdit* e = form->CaptionEdit();
    s.SetSlot(QStringLiteral("CTRL+F3"), QStringLiteral("[<calc 2 * -3>]<nl>"));
    s.SetSlot(QStringLiteral("CTRL+3"), QStringLiteral("<calc 1 + 1>"));
    e->GotoPos(0);
    // The hot key expands the F3 slot: <calc 2 * -3> inside brackets gives "[-6]", followed by the
    // <nl> line break.
    EXPECT_EQ(Run(QStringLiteral("$Calvetta('ACTION', 'HOTKEY', 'ctrlf3')")), QString());
    // The text view turns pasted line feeds into its own line ends.
    EXPECT_TRUE(e->GetTextStr().remove(QLatin1Char('\r')).startsWith(QStringLiteral("[-6]\n\n<SAMI>")));
    // Ctrl+1 to Ctrl+7 paste their text as it stands.
    e->GotoPos(0);
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActCTRL3")));
    EXPECT_TRUE(e->GetTextStr().startsWith(QStringLiteral("<calc 1 + 1>[-6]")));
    // An empty expansion pastes nothing, not even the clipboard's old text.
    const QString text = e->GetTextStr();
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActCTRL8")));
    EXPECT_EQ(e->GetTextStr(), text);
    // The key itself reaches the command through the text view.
    s.SetSlot(QStringLiteral("CTRL+F2"), QStringLiteral("<calc 20 - 3>"));
    e->GotoPos(0);
    // A real Ctrl+F2 key press, not a command call, also expands its slot: <calc 20 - 3> pastes
    // "17" ahead of the earlier text.
    QTest::keyClick(e, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(e->GetTextStr().startsWith(QStringLiteral("17<calc 1 + 1>")));
    const QString text2 = e->GetTextStr();
    // <calc 1 / 0> ends the key press with the division error; the window lives on.
    s.SetSlot(QStringLiteral("CTRL+9"), QStringLiteral("<calc 1 / 0>"));
    // The command still reports true; the text is unchanged and the error appears as the last
    // message box.
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActCTRL9")));
    EXPECT_EQ(e->GetTextStr(), text2);
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("0으로 나눌 수 없습니다"));
}

// A hot key whose script presses the same key again ends as a script error at the nesting limit.
TEST_F(ScriptBridgeTest, SelfPressingHotKeyStops) {
    form->Script().SetSlot(QStringLiteral("CTRL+F1"),
                           QStringLiteral("<script str=$Calvetta('ACTION','HOTKEY','CTRLF1')>"));
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActCTRL_F1")));
    // Once the error ends the nested presses, the expander's nesting depth is back at 0, so later
    // hot keys start from the outermost level.
    EXPECT_EQ(TSAMIMacro::Depth(), 0);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("중첩")));
}

TEST_F(ScriptBridgeTest, ExitWaitsForTheScript) {
    form->show();
    QString during;
    const QString file = dir.filePath(QStringLiteral("exit.vel"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The exit request comes first; the Sleep and the INFO query after it must still run.
    f.write("$Calvetta('ACTION', 'PROGRAMEXIT')\nSleep(50)\nx = $Calvetta('INFO', 'ONLISTTAB')\n");
    f.close();
    form->Script().RunScriptFile(file);
    // The window is still shown when RunScriptFile returns. It hides only after the event loop
    // runs for 50 ms, so the exit is carried out from the event loop and not inside the call.
    EXPECT_TRUE(form->isVisible());
    QTest::qWait(50);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ScriptBridgeTest, WindowAnswersTheExpander) {
    OpenDoc();
    FocusEditor();
    TFormMainScript& s = form->Script();
    TSciEdit* e = form->CaptionEdit();
    CaretToLine(0);
    EXPECT_EQ(s.MacroRequest(QStringLiteral("curlinenum")), QStringLiteral("0"));
    EXPECT_EQ(s.SAMIMacro().Execute(QStringLiteral("<gotoline 1>")), QString());
    EXPECT_EQ(e->GetCurrentLineNumber(), 0);
    EXPECT_EQ(s.MacroRequest(QStringLiteral("sync")), QStringLiteral("-500"));
    EXPECT_EQ(s.MacroRequest(QStringLiteral("ctrl+1")), QStringLiteral("0000000000"));
    // A request the window does not know comes back as its own text.
    EXPECT_EQ(s.MacroRequest(QStringLiteral("unknown thing")), QStringLiteral("unknown thing"));
    // This hook stands in for the colour dialog: true with a colour answers that colour, while
    // false (as set further down) answers an empty string.
    s.OnAskColor = [](QColor& c) {
        c = QColor(255, 0, 0);
        return true;
    };
    // The colour as the colour table writes it, red in its red place (values are 0x00BBGGRR).
    EXPECT_EQ(MyEnv->ColorTable->ToColor(s.MacroRequest(QStringLiteral("color"))), 0x0000FF);
    s.OnAskColor = [](QColor&) { return false; };
    EXPECT_EQ(s.MacroRequest(QStringLiteral("color")), QString());

    // The sync block around the caret: the lines after the sync line up to the next one, line break included.
    CaretToLine(kLineOfSecondSync + 2);
    s.MacroRequest(QStringLiteral("sel synctext"));
    EXPECT_EQ(e->GetSelText(), QStringLiteral("둘째 줄\r\n셋째 줄\r\n"));
    // L:S:N counts characters, not bytes.
    s.MacroRequest(QStringLiteral("selrange 13:1:2"));
    EXPECT_EQ(e->GetSelText(), QStringLiteral("째 "));
    // Selecting the current line needs the focus, so it is checked only where the focus landed.
    if (QApplication::focusWidget() == e) {
        s.MacroRequest(QStringLiteral("sel curline"));
        EXPECT_EQ(e->GetSelText(), QStringLiteral("둘째 줄"));
    }
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, RunCommandRunsTheChosenFileWithTheBridge) {
    OpenDoc();
    FocusEditor();
    const QString file = dir.filePath(QStringLiteral("sel.vel"));
    QString askedFolder;
    // This hook replaces the file dialog: it records the folder offered and answers the script
    // file, as if the user had chosen it.
    form->Script().OnAskScriptName = [&](const QString& folder, QString& name) {
        askedFolder = folder;
        name = file;
        return true;
    };
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("$Calvetta('ACTION', 'EDITSELELTALL')\n");
    f.close();
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActRunScript")));
    // The chosen file is asked for in the Scripts folder next to the program.
    EXPECT_EQ(askedFolder, prog + QStringLiteral("Scripts/"));
    if (QApplication::focusWidget() == form->CaptionEdit())
        EXPECT_EQ(form->CaptionEdit()->GetSelText(), form->CaptionEdit()->GetTextStr());
    // No busy cursor is left behind after the run.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A failing script shows its message; the cursor comes back.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x = 1 / 0\n");
    f.close();
    // The command reports true even when the script fails; the failure reaches the user as exactly
    // one message box.
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActRunScript")));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("0으로 나눌 수 없습니다")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A run of the run command serves events between statements, so a loop that would not end is stopped with Esc in
// its stop window; what the script had the window do before is whole, and the window is free again.
TEST_F(ScriptBridgeTest, ARunOfTheRunCommandStopsOnEsc) {
    form->show();
    // With no delay the stop window appears at once; the usual 300 is restored after the run.
    TFormMainScript::SetStopWindowDelay(0);
    const QString file = dir.filePath(QStringLiteral("loop.vel"));
    form->Script().OnAskScriptName = [&](const QString&, QString& name) {
        name = file;
        return true;
    };
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Long enough to be stopped long before its end, short enough to end on its own where nothing stops it.
    f.write("l = ListCreate()\nListAdd(l, 'one line')\n$Calvetta('CMD', 'SETEDITTEXT', l)\nn = 0\n"
            "WHILE n < 3000000\nn = n + 1\nEND\n");
    f.close();
    bool sawWindow = false;
    // Polls every 10 ms for a visible stop window, records whether it is the active modal widget,
    // and presses Esc in it. The timers fire only because the run serves events between
    // statements.
    std::function<void()> stop = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ScriptRunWindow") && w->isVisible()) {
                sawWindow = QApplication::activeModalWidget() == w;
                QTest::keyClick(w, Qt::Key_Escape);
                return;
            }
        QTimer::singleShot(10, form.get(), stop);
    };
    // The first poll is queued before the run starts, so it can fire only from inside the running
    // script.
    QTimer::singleShot(0, form.get(), stop);
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActRunScript")));
    TFormMainScript::SetStopWindowDelay(300);
    EXPECT_TRUE(sawWindow);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(TVelScript::StoppedMessage())) << boxes.Texts[0].toStdString();
    // The SETEDITTEXT done before the loop is kept whole: the text view holds exactly the one
    // line.
    EXPECT_EQ(form->CaptionEdit()->GetTextStr(), QStringLiteral("one line\r\n"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Posted deletions are delivered first, so the final check sees only windows that still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("ScriptRunWindow") && w->isVisible());
}

}  // namespace
