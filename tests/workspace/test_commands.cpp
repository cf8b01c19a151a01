// The command registry: look-up by name, running, remappable short cuts, menus built from data.
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "workspace/Commands.h"

namespace {

// One string per action: "-" for a separator, ">" before a submenu's title, otherwise the action
// text.
QStringList MenuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->menu() ? QStringLiteral(">") + a->text() : a->text());
    return texts;
}

}  // namespace

// The entry holds the name, the menu text, the short cut text and the status tip, in that order.
TEST(Commands, AddCreatesTheActionWithItsTexts) {
    QWidget window;
    TCommandRegistry reg(&window);
    int runs = 0;
    QAction* a =
        reg.Add({"ActSaveAs", "다른 이름으로 저장(&K)...", "Shift+Ctrl+S", "다른 이름으로 저장"}, [&] { ++runs; });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("다른 이름으로 저장(&K)..."));
    EXPECT_EQ(a->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(a->statusTip(), QStringLiteral("다른 이름으로 저장"));
    EXPECT_EQ(a->objectName(), QStringLiteral("ActSaveAs"));
    EXPECT_TRUE(window.actions().contains(a)) << "short cuts must work anywhere in the window";
    a->trigger();
    EXPECT_EQ(runs, 1);
}

TEST(Commands, LookUpByNameIgnoresCase) {
    QWidget window;
    TCommandRegistry reg(&window);
    int sync = 0;
    // The fifth value is the remap index, used by SetRemapShortCut.
    reg.Add({"ActSync", "싱크넣기(&Q)", "F2", "", 2}, [&] { ++sync; });
    // A null handler is accepted and still registers the command.
    reg.Add({"ActSave", "자막저장(&N)", "Ctrl+S", ""}, nullptr);
    EXPECT_TRUE(reg.Contains(QStringLiteral("actsync")));
    EXPECT_EQ(reg.Action(QStringLiteral("ACTSYNC")), reg.Action(QStringLiteral("ActSync")));
    EXPECT_EQ(reg.Action(QStringLiteral("ActNothing")), nullptr);
    EXPECT_TRUE(reg.Execute(QStringLiteral("actSync")));
    EXPECT_EQ(sync, 1);
    EXPECT_FALSE(reg.Execute(QStringLiteral("NoSuchCommand")));
    reg.Action(QStringLiteral("ActSync"))->setEnabled(false);
    // Execute neither runs a disabled action nor reports success for it.
    EXPECT_FALSE(reg.Execute(QStringLiteral("ActSync")));
    EXPECT_EQ(sync, 1);
    // Names keeps the order of Add and the spelling given there.
    EXPECT_EQ(reg.Names(), (QStringList{QStringLiteral("ActSync"), QStringLiteral("ActSave")}));
}

TEST(Commands, ADuplicateNameKeepsTheFirst) {
    QWidget window;
    TCommandRegistry reg(&window);
    int first = 0, second = 0;
    reg.Add({"ActCheck", "자막 검증(&O)...", "F11", ""}, [&] { ++first; });
    // Names are compared without case, so this one is rejected with nullptr and the first handler
    // stays; an empty name is rejected too.
    EXPECT_EQ(reg.Add({"actcheck", "다른 것", "F12", ""}, [&] { ++second; }), nullptr);
    EXPECT_EQ(reg.Add({"", "이름 없음", "", ""}, nullptr), nullptr);
    reg.Execute(QStringLiteral("ActCheck"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(reg.Names().size(), 1);
}

// Only commands given an index above zero take remapped keys; ActFind has none and keeps its own.
TEST(Commands, RemappableShortCutsFollowTheirIndex) {
    QWidget window;
    TCommandRegistry reg(&window);
    reg.Add({"ActHelp", "도움말(&R)...", "F1", "", 1}, nullptr);
    reg.Add({"ActUndo", "되돌리기", "Ctrl+Z", "", 10}, nullptr);
    reg.Add({"ActFind", "찾기(&Y)...", "Ctrl+F", ""}, nullptr);
    reg.SetRemapShortCut(10, QKeySequence(Qt::ALT | Qt::Key_Backspace));
    // An empty sequence removes the key.
    reg.SetRemapShortCut(1, QKeySequence());
    reg.SetRemapShortCut(0, QKeySequence(Qt::Key_F9));  // not an index: fixed short cuts stay
    EXPECT_EQ(reg.Action(QStringLiteral("ActUndo"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
    EXPECT_TRUE(reg.Action(QStringLiteral("ActHelp"))->shortcut().isEmpty());
    EXPECT_EQ(reg.Action(QStringLiteral("ActFind"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // Reset brings every remappable command back to the key text given at Add.
    reg.ResetRemapShortCuts();
    EXPECT_EQ(reg.Action(QStringLiteral("ActUndo"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(reg.Action(QStringLiteral("ActHelp"))->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(reg.DefaultShortCut(QStringLiteral("actundo")), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

TEST(Commands, ShortCutTextsOfTheMenusParse) {
    // Every key text form the command tables use must give exactly one key.
    const struct {
        const char* text;
        QKeyCombination key;
    } cases[] = {
        {"Ctrl+.", Qt::CTRL | Qt::Key_Period},    {"Ctrl+,", Qt::CTRL | Qt::Key_Comma},
        {"Ctrl+Space", Qt::CTRL | Qt::Key_Space}, {"Ctrl+Alt+Up", Qt::CTRL | Qt::ALT | Qt::Key_Up},
        {"Ctrl+Del", Qt::CTRL | Qt::Key_Delete},  {"Shift+Ctrl+Ins", Qt::SHIFT | Qt::CTRL | Qt::Key_Insert},
        {"Esc", QKeyCombination(Qt::Key_Escape)}, {"Shift+Ctrl+F12", Qt::SHIFT | Qt::CTRL | Qt::Key_F12},
        {"Alt+O", Qt::ALT | Qt::Key_O},           {"Ctrl+Alt+M", Qt::CTRL | Qt::ALT | Qt::Key_M},
    };
    QWidget window;
    TCommandRegistry reg(&window);
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a distinct name, so Add never rejects one as a duplicate.
        const QByteArray name = "Cmd" + QByteArray::number(n++);
        QAction* a = reg.Add({name.constData(), "x", c.text, ""}, nullptr);
        // A count of 1 means the text gave one chord, not several.
        ASSERT_EQ(a->shortcut().count(), 1) << c.text;
        EXPECT_EQ(a->shortcut()[0], c.key) << c.text;
    }
}

TEST(Commands, CheckGroupsExcludeEachOther) {
    QWidget window;
    TCommandRegistry reg(&window);
    // The seventh value names an exclusive group and the sixth holds flags; cfCheckable makes an
    // action that toggles on its own.
    reg.Add({"ActEncodingDefault", "디폴트(ANSI)(&A)", "", "", 0, 0, "encoding"}, nullptr);
    reg.Add({"ActEncodingUTF8", "유니코드(UTF-8)(&U)", "", "", 0, 0, "encoding"}, nullptr);
    reg.Add({"ActSyntaxColorOn", "자막 편집창 색상 적용(&L)", "", "", 0, cfCheckable}, nullptr);
    QAction* ansi = reg.Action(QStringLiteral("ActEncodingDefault"));
    QAction* utf8 = reg.Action(QStringLiteral("ActEncodingUTF8"));
    utf8->setChecked(true);
    // Triggering one group member unchecks the other.
    ansi->trigger();
    EXPECT_TRUE(ansi->isChecked());
    EXPECT_FALSE(utf8->isChecked());
    QAction* colour = reg.Action(QStringLiteral("ActSyntaxColorOn"));
    EXPECT_TRUE(colour->isCheckable());
    colour->trigger();
    colour->trigger();
    EXPECT_FALSE(colour->isChecked()) << "a plain check item toggles on its own";
}

// Entries whose commands are not registered are dropped; leading, trailing and repeated separators
// go, and so does a submenu left with no entries.
TEST(Commands, MenusShowOnlyRegisteredCommands) {
    QWidget window;
    TCommandRegistry reg(&window);
    reg.Add({"ActSmiOpen", "자막열기(&J)...", "Ctrl+O", ""}, nullptr);
    reg.Add({"ActSave", "자막저장(&N)", "Ctrl+S", ""}, nullptr);
    reg.Add({"ActEncodingUTF8", "유니코드(UTF-8)(&U)", "", ""}, nullptr);
    reg.Add({"ActExit", "종료(&Y)", "", ""}, nullptr);
    const TMenuDef encoding{"인코딩(&I)", {{"ActEncodingDefault"}, {"ActEncodingUTF8"}}};
    const TMenuDef aspect{"화면비율조정(&Z)", {{"ActLetterBox"}, {"ActStretched"}}};
    const TMenuDef subtitle{"자막관련(&Y)",
                            {{"-"},
                             {"ActSmiOpen"},
                             {"ActSave"},
                             {"-"},
                             {"ActSync"},
                             {"-"},
                             {"-"},
                             {nullptr, &encoding},
                             {nullptr, &aspect},
                             {"ActImport"},
                             {"-"}}};
    const TMenuDef movie{"영상관련(&Z)", {{"ActMovieOpen"}, {"-"}, {nullptr, &aspect}, {"-"}, {"ActExit"}}};
    const TMenuDef empty{"기타명령(&E)", {{"ActCheck"}, {"-"}, {"ActSyncTool"}}};

    QMenuBar bar;
    QMenu* m = reg.AddMenu(&bar, subtitle);
    ASSERT_NE(m, nullptr);
    // In the subtitle menu, the unregistered ActSync leaves two separator runs that fold into one;
    // the aspect submenu and ActImport are dropped, so the menu ends at the encoding submenu.
    EXPECT_EQ(MenuTexts(m), (QStringList{QStringLiteral("자막열기(&J)..."), QStringLiteral("자막저장(&N)"),
                                         QStringLiteral("-"), QStringLiteral(">인코딩(&I)")}));
    EXPECT_EQ(MenuTexts(m->actions().last()->menu()), QStringList{QStringLiteral("유니코드(UTF-8)(&U)")});
    QMenu* mv = reg.AddMenu(&bar, movie);
    ASSERT_NE(mv, nullptr);
    // Every entry but ActExit goes, and so do the separators around it.
    EXPECT_EQ(MenuTexts(mv), QStringList{QStringLiteral("종료(&Y)")});
    // A menu with no registered entry is not added and returns nullptr, so the bar holds two
    // menus.
    EXPECT_EQ(reg.AddMenu(&bar, empty), nullptr);
    EXPECT_EQ(bar.actions().size(), 2);
}

// The action belongs to the window, so F8 pressed in its focused child still runs it.
TEST(Commands, ShortCutReachesTheActionFromAChildWidget) {
    QWidget window;
    auto* child = new QWidget(&window);
    child->setFocusPolicy(Qt::StrongFocus);
    TCommandRegistry reg(&window);
    int runs = 0;
    reg.Add({"ActSetSami", "재생창에 반영", "F8", "", 8}, [&] { ++runs; });
    window.show();
    QApplication::setActiveWindow(&window);
    child->setFocus();
    // Key events are sent only once the window is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(child, Qt::Key_F8);
    EXPECT_EQ(runs, 1);
}
