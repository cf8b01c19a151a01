// The settings window over a real environment and settings file, alone and through the main window's command.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ScriptedUI.h"
#include "WindowEnv.h"
#include "app/Env.h"
#include "app/KeyText.h"
#include "app/Settings.h"
#include "app/VelHotKey.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"
#include "tools/fSetting.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainWave.h"
#include "workspace/fMain.h"

namespace {

// Returns the file's raw bytes, or an empty array when it cannot be opened. Comparing bytes rather
// than text means a change of encoding, byte-order mark or line ending also counts as a
// difference.
QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a settings file that are not in the other one, in order.
QStringList LinesNotIn(const QString& a, const QString& b) {
    // Both texts are split on CRLF, so only Windows line endings separate lines. A line of a is
    // kept when it appears nowhere in b, whatever its position, and it is kept once for each time
    // it occurs in a. Example: a = "X=1\r\nY=2" and b = "Y=2\r\nX=3" give ["X=1"].
    const QStringList other = b.split(QStringLiteral("\r\n"));
    QStringList out;
    for (const QString& line : a.split(QStringLiteral("\r\n")))
        if (!other.contains(line)) out.append(line);
    return out;
}

// Runs `drive` on the settings window once the command has it open; a window the driver leaves open is closed
// with "닫 기", so a failing test never hangs in the modal loop.
void WhenSettingOpen(std::function<void(TFormSetting&)> drive) {
    // The timer has no parent and polls every 10 ms. The command's modal exec blocks the test, so
    // ticks running inside that loop are how the driver reaches the form. The timer frees itself
    // with deleteLater once it finds the form.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        // Only a modal TFormSetting counts. When another modal widget or none is active, the tick
        // does nothing and the next one tries again.
        auto* form = qobject_cast<TFormSetting*>(QApplication::activeModalWidget());
        if (!form) return;
        // The timer is stopped before drive runs, so drive is called at most once even if it spins
        // the event loop.
        poll->stop();
        poll->deleteLater();
        drive(*form);
        // After an accepted OK the form is already hidden. In every other case reject ends the
        // modal loop, so the command returns.
        if (form->isVisible()) form->reject();
    });
    poll->start();
}

// The tests call EditIni before StartEnv, so the environment loads the edited file. The fixture's
// prog folder, env, boxes and StartEnv/StopEnv come from WindowEnvTest.
class SettingsWindowTest : public WindowEnvTest {
protected:
    // Drops the lines of the given keys from the program folder's settings file, adds extra ones to [Calvetta] and
    // a tail (other sections) at the end.
    void EditIni(const QStringList& dropKeys, const QString& extra = QString(), const QString& tail = QString()) {
        const QString name = prog + QStringLiteral("Calvetta.ini");
        // The file is read as text and split on CRLF. Joining it back with CRLF keeps the
        // untouched lines as they were.
        QStringList lines = ReadTextFile(name).split(QStringLiteral("\r\n"));
        // A key matches only as "KEY=" at the start of a line. Dropping "MIN" removes "MIN=800"
        // but not "MIN_GAP=2".
        lines.removeIf([&](const QString& l) {
            for (const QString& k : dropKeys)
                if (l.startsWith(k + QLatin1Char('='))) return true;
            return false;
        });
        // Extras go at index 1, just after the first line, which the tests treat as the [Calvetta]
        // header. An extra may hold several CRLF-separated lines; the join keeps them intact.
        if (!extra.isEmpty()) lines.insert(1, extra);
        if (!tail.isEmpty()) lines.append(tail);
        // The file is always written back as UTF-8, whatever encoding it had before.
        WriteTextFile(name, lines.join(QStringLiteral("\r\n")), TTextFormat{TTextEncoding::encUtf8});
    }
    QString IniText() { return ReadTextFile(prog + QStringLiteral("Calvetta.ini")); }
};

}  // namespace

// LogLevelItem maps stored levels 0, 1 and 2 to items 0, 1 and 2, and level 5 to item 3. Any other
// stored value (3, -1, 99) falls to item 1, which LogLevelValue turns back into 1. So an unlisted
// level is rewritten as 1 after a save.
TEST(SettingsLogLevel, ItemsAndStoredValues) {
    const struct {
        int stored, item, storedBack;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 3, 5}, {3, 1, 1}, {-1, 1, 1}, {99, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(LogLevelItem(c.stored), c.item) << c.stored;
        EXPECT_EQ(LogLevelValue(LogLevelItem(c.stored)), c.storedBack) << c.stored;
    }
    EXPECT_EQ(LogLevelValue(-1), 1);  // no selection
}

TEST_F(SettingsWindowTest, AbsentAndOddKeysShowAndStoreAsTheWindowOffers) {
    // drop is the key removed from the file and extra a line added in its place. key is the key
    // checked, and stored is the value the file must hold after OK.
    const struct {
        const char* drop;
        const char* extra;
        const char* key;
        const char* stored;
    } cases[] = {
        {"MAX_CHAR_PER_LINE", "", "MAX_CHAR_PER_LINE", "40"},
        {"OUTLINE_COLOR", "", "OUTLINE_COLOR", "#000000"},
        {"LOG_LEVEL", "LOG_LEVEL=3", "LOG_LEVEL", "1"},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh copy of the shipped data and a fresh environment, so a
        // key dropped in one case does not reach the next.
        CopyShippedData();
        EditIni({QLatin1String(c.drop)}, QLatin1String(c.extra));
        StartEnv();
        {
            TFormSetting form;
            form.FormShow();
            // A missing MAX_CHAR_PER_LINE shows 40 and a missing OUTLINE_COLOR shows #000000. The
            // stored LOG_LEVEL=3 shows the item for level 1, matching LogLevelItem(3) == 1.
            if (QLatin1String(c.key) == QLatin1String("MAX_CHAR_PER_LINE")) EXPECT_EQ(form.edMaxChar->text(), "40");
            if (QLatin1String(c.key) == QLatin1String("OUTLINE_COLOR"))
                EXPECT_EQ(form.edOutlineColor->text(), "#000000");
            if (QLatin1String(c.key) == QLatin1String("LOG_LEVEL"))
                EXPECT_EQ(form.cmbLogLevel->currentText(), QStringLiteral("최소작성[1]"));
            // On failure, the texts of any message boxes the form raised are printed, joined by
            // '|'.
            ASSERT_TRUE(form.Btn_OKClick()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
        }
        // The check is on a whole line of the file. So the window must write the key even though
        // it was absent and the user changed nothing.
        EXPECT_TRUE(IniText()
                        .split(QStringLiteral("\r\n"))
                        .contains(QLatin1String(c.key) + QLatin1Char('=') + QLatin1String(c.stored)))
            << c.key;
        // Stopping the environment ends the case before the next CopyShippedData restores the
        // file.
        StopEnv();
    }
}

TEST_F(SettingsWindowTest, TheFileChangesOnlyInTheKeysTheUserChanged) {
    // Spellings of its own that a rewrite of every key would lose.
    EditIni({"MIN", "FONT_COLOR", "ONSYNC", "TING"}, QStringLiteral("MIN=0800\r\nFONT_COLOR=windowtext\r\nTING=1"),
            QStringLiteral("[HOTKEY]\r\nONSYNC=f2\r\n"));
    // Before starting, the file carries MIN with a leading zero, a FONT_COLOR name, TING=1 and a
    // [HOTKEY] section at the end.
    StartEnv();
    const QString before = IniText();
    {
        TFormSetting form;
        form.FormShow();
        form.edMax->setText(QStringLiteral("9000"));
        form.cbAutoSave->setChecked(!form.cbAutoSave->isChecked());
        ASSERT_TRUE(form.Btn_OKClick());
    }
    const QString after = IniText();
    // Only the two keys the test edited may differ: the shipped MAX=8000 and AUTO_SAVE=1. Every
    // other line, including "MIN=0800" and the [HOTKEY] tail, must come through exactly.
    EXPECT_EQ(LinesNotIn(before, after), QStringList({QStringLiteral("AUTO_SAVE=1"), QStringLiteral("MAX=8000")}));
    EXPECT_EQ(LinesNotIn(after, before), QStringList({QStringLiteral("AUTO_SAVE=0"), QStringLiteral("MAX=9000")}));
    // OK applies AUTO_SAVE to the running environment as well as to the file.
    EXPECT_FALSE(env->AutoSave);
}

TEST_F(SettingsWindowTest, ARefusedFieldStoresNothingNowOrAtExit) {
    // A number the window cannot read is named by the field's Korean name.
    const struct {
        // A pointer to member lets one loop aim at a different line edit of the form in each case.
        QLineEdit* TFormSetting::*field;
        const char* text;
        const char* message;
    } cases[] = {
        {&TFormSetting::edMaxChar, "4o", "'한줄 최대 길이' 값이 정수가 아닙니다: '4o'\n정수를 입력하세요."},
        {&TFormSetting::edAlterWindowHeight, "", "'고정 자막창 높이' 값이 정수가 아닙니다: ''\n정수를 입력하세요."},
        {&TFormSetting::edDelay, "-40x", "'입력 조정값 S' 값이 정수가 아닙니다: '-40x'\n정수를 입력하세요."},
        {&TFormSetting::edWaveSpan, "10s", "'음성 파형 보이는 폭' 값이 정수가 아닙니다: '10s'\n정수를 입력하세요."},
        // Refused also while automatic saving is off.
        {&TFormSetting::edAutoSaveSeconds, "5", "자동 저장 간격은 10초 이상을 지정하세요."},
        {&TFormSetting::edShotSensitivity, "11", "장면 전환 감도는 1에서 10 사이로 지정하세요."},
        {&TFormSetting::edShotSensitivity, "0", "장면 전환 감도는 1에서 10 사이로 지정하세요."},
    };
    for (const auto& c : cases) {
        CopyShippedData();
        StartEnv();
        const QByteArray before = ReadBytes(prog + QStringLiteral("Calvetta.ini"));
        boxes.Texts.clear();
        {
            TFormSetting form;
            form.FormShow();
            // Automatic saving is turned off here, yet the seconds rule still refuses 5.
            // env->AutoSave staying true below shows that the unchecked box was not applied
            // either.
            form.cbAutoSave->setChecked(false);
            form.edMin->setText(QStringLiteral("900"));  // a field before the refused one
            (form.*c.field)->setText(QLatin1String(c.text));
            // A refused OK returns false, raises exactly this one message, leaves result() at 0
            // and writes nothing. MIN stays at its shipped 800 although its field was set to 900
            // before the refused field. So every field is checked before any is stored.
            EXPECT_FALSE(form.Btn_OKClick()) << c.message;
            EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(form.result(), 0) << c.message;
            EXPECT_EQ(env->IniFile->Read(cfg::MIN), QStringLiteral("800")) << c.message;
            EXPECT_FALSE(env->IniFile->Changed()) << c.message;
            EXPECT_TRUE(env->AutoSave) << c.message;
            // The refused field is on the page shown, with the focus.
            EXPECT_TRUE(form.PageControl1->currentWidget()->isAncestorOf(form.*c.field)) << c.message;
            // A refused OK leaves the form open, so the test closes it itself.
            form.reject();
        }
        StopEnv();  // the program's end writes the file back when something changed
        // Bytes are compared, so even a rewrite with identical content but a different encoding
        // would fail.
        EXPECT_EQ(ReadBytes(prog + QStringLiteral("Calvetta.ini")), before) << c.message;
    }
}

// Every setting the program reads is offered, except those the program keeps by itself from what the user does
// elsewhere (window places, last folders, the volume slider, menu toggles, the sync slots, colour dialogs, the script
// editor's own bar).
TEST_F(SettingsWindowTest, EverySettingTheProgramReadsHasAField) {
    // Settings are skipped by address, so this list must name the same cfg objects that
    // SettingsTable returns.
    const TSetting* const keptElsewhere[] = {
        &cfg::W_LEFT,     &cfg::W_TOP,        &cfg::W_WIDTH,    &cfg::W_HEIGHT,       &cfg::W_STATE,
        &cfg::W_SPLIT1,   &cfg::W_SPLIT2,     &cfg::VOLUME,     &cfg::ENCODING,       &cfg::MOVIE_FOLDER,
        &cfg::SAMI_FOLDER, &cfg::SYNTAX_COLOR,
    };
    const QStringList sectionsKeptElsewhere{QStringLiteral("SHORTKEY"), QStringLiteral("CustomColor"),
                                            QStringLiteral("ScriptEditor")};
    StartEnv();
    TFormSetting form;
    // FieldOf returns the widget that edits a setting, or null when the window has none. Every
    // setting not skipped must have one.
    for (const TSetting* s : SettingsTable()) {
        if (std::find(std::begin(keptElsewhere), std::end(keptElsewhere), s) != std::end(keptElsewhere)) continue;
        // Whole sections are skipped by comparing the setting's Section name.
        if (sectionsKeptElsewhere.contains(QLatin1String(s->Section))) continue;
        EXPECT_NE(form.FieldOf(*s), nullptr) << s->Section << "/" << s->Key;
    }
}

// The fields of spotting, the audio lane, the caption follower and its size, media opening, log and update check
// show what the file holds and store what the user gives them.
TEST_F(SettingsWindowTest, TheAssistingSettingsShowAndStore) {
    // shipped is what the shipped file holds and the field must show on opening. given is what the
    // test enters and expects stored.
    const struct {
        const TSetting* setting;
        const char* shipped;
        const char* given;
    } cases[] = {
        {&cfg::HOLD_SPOT, "0", "1"},          {&cfg::ONHOLDSPOT, "Ctrl+F2", "Alt+F3"},
        {&cfg::WAVE_LANE, "1", "0"},          {&cfg::WAVE_SNAP, "0", "1"},
        {&cfg::WAVE_SPAN, "10000", "6000"},   {&cfg::SYNC_TIMER, "50", "40"},
        {&cfg::SYNC_MARGIN, "120", "200"},    {&cfg::FORCE_LOADING, "0", "1"},
        {&cfg::LOG_KEEP_CNT, "7", "3"},       {&cfg::UPDATE_HOST, "", "127.0.0.1"},
        {&cfg::UPDATE_PORT, "80", "8080"},  {&cfg::JUMP_KEY_TOLERANCE, "250", "0"},
        {&cfg::SHOT_SNAP, "0", "1"},          {&cfg::SHOT_ZONE, "12", "8"},
        {&cfg::SHOT_END, "2", "3"},           {&cfg::MIN_GAP, "2", "4"},
        {&cfg::READ_SPEED_KO, "12", "14"},    {&cfg::READ_SPEED_EN, "17", "20"},
        {&cfg::CAPTION_SCALE, "0", "1"},
    };
    // What a field shows, as the file would hold it.
    auto shown = [](QWidget* field) {
        // Check boxes read as "1" or "0", line edits as their text, and hot-key fields as key text
        // through ShortCutToKeyText. Any other widget gives "?", so a field of an unexpected type
        // fails the comparison.
        if (auto* box = qobject_cast<QCheckBox*>(field)) return QString::number(box->isChecked() ? 1 : 0);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->text();
        if (auto* key = qobject_cast<TVelHotKey*>(field)) return ShortCutToKeyText(key->HotKey());
        return QStringLiteral("?");
    };
    StartEnv();
    {
        TFormSetting form;
        form.FormShow();
        for (const auto& c : cases) {
            QWidget* field = form.FieldOf(*c.setting);
            ASSERT_NE(field, nullptr) << c.setting->Key;
            // UPDATE_HOST ships empty, so its field must show an empty string.
            EXPECT_EQ(shown(field), QLatin1String(c.shipped)) << c.setting->Key;
            const QString given = QLatin1String(c.given);
            // The given value goes in according to the field's type. For a check box only "1"
            // checks it.
            if (auto* box = qobject_cast<QCheckBox*>(field)) box->setChecked(given == QLatin1String("1"));
            if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->setText(given);
            if (auto* key = qobject_cast<TVelHotKey*>(field)) key->SetHotKey(KeyTextToShortCut(given));
        }
        ASSERT_TRUE(form.Btn_OKClick()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    }
    const QStringList lines = IniText().split(QStringLiteral("\r\n"));
    for (const auto& c : cases) {
        // Each value is checked in the in-memory store and as a literal KEY=value line of the
        // saved file.
        EXPECT_EQ(env->IniFile->Read(*c.setting), QLatin1String(c.given)) << c.setting->Key;
        EXPECT_TRUE(lines.contains(QLatin1String(c.setting->Key) + QLatin1Char('=') + QLatin1String(c.given)))
            << c.setting->Key;
    }
    // A second form is built after the first is gone. It must show the given values loaded back
    // from the store.
    TFormSetting again;
    again.FormShow();
    for (const auto& c : cases) EXPECT_EQ(shown(again.FieldOf(*c.setting)), QLatin1String(c.given)) << c.setting->Key;
}

// HotKeys is indexed from 0, and the fields at 10 and 11 keep Shift together with Ctrl. The others
// drop Shift from Ctrl+Shift+K and record Ctrl+K. Alt is kept. Shift alone is dropped even on
// field 11, which leaves plain K.
TEST_F(SettingsWindowTest, OnlyTheTwoMovingCommandsTakeShiftWithCtrl) {
    StartEnv();
    TFormSetting form;
    form.FormShow();
    const struct {
        int field;
        Qt::KeyboardModifiers mods;
        const char* recorded;
    } cases[] = {
        {0, Qt::ShiftModifier | Qt::ControlModifier, "Ctrl+K"},
        {9, Qt::ShiftModifier | Qt::ControlModifier, "Ctrl+K"},
        {10, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+K"},
        {11, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+K"},
        {0, Qt::AltModifier, "Alt+K"},
        {11, Qt::ShiftModifier, "K"},
    };
    for (const auto& c : cases) {
        QTest::keyClick(form.HotKeys[size_t(c.field)], Qt::Key_K, c.mods);
        EXPECT_EQ(ShortCutToKeyText(form.HotKeys[size_t(c.field)]->HotKey()), QLatin1String(c.recorded)) << c.field;
    }
    // The two Shift-taking fields are 110 wide against 65 for the others, which leaves room for
    // the longer key text.
    EXPECT_EQ(form.HotKeys[10]->width(), 110);
    EXPECT_EQ(form.HotKeys[0]->width(), 65);
}

TEST_F(SettingsWindowTest, CloseLeavesTheStoreAndTheFileAlone) {
    StartEnv();
    const QByteArray before = ReadBytes(prog + QStringLiteral("Calvetta.ini"));
    {
        TFormSetting form;
        form.FormShow();
        // A changed number and a checked box are both discarded by Cancel.
        form.edMin->setText(QStringLiteral("123"));
        form.chkDivXG400Load->setChecked(true);
        form.Btn_Cancel->click();
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
    }
    // Nothing reached the store, so ending the environment must not rewrite the file.
    EXPECT_FALSE(env->IniFile->Changed());
    StopEnv();
    EXPECT_EQ(ReadBytes(prog + QStringLiteral("Calvetta.ini")), before);
}

TEST_F(SettingsWindowTest, SettingsOfAnotherSystemAreKeptAsStoredAndExplained) {
    // Four keys get values of their own. Saving without touching them must leave the file text
    // exactly as it was loaded.
    EditIni({"FONT_CHARSET", "DivXG400LOAD", "FFDSHOW_V_LOAD", "FFDSHOW_A_LOAD"},
            QStringLiteral("FONT_CHARSET=0\r\nDivXG400LOAD=1\r\nFFDSHOW_V_LOAD=1\r\nFFDSHOW_A_LOAD=0"));
    StartEnv();
    const QString before = IniText();
    {
        TFormSetting form;
        form.FormShow();
        EXPECT_EQ(form.edFontCharset->text(), "0");
        EXPECT_TRUE(form.chkDivXG400Load->isChecked());
        EXPECT_TRUE(form.chkFfdshowVideoForce->isChecked());
        EXPECT_FALSE(form.chkFfdshowAudioForce->isChecked());
        // Each of them says what it does here, on its own page.
        for (QWidget* w : {static_cast<QWidget*>(form.edFontCharset), static_cast<QWidget*>(form.chkDivXG400Load),
                           static_cast<QWidget*>(form.chkFfdshowVideoForce)}) {
            bool explained = false;
            // A field counts as explained when any QLabel under its parent widget contains the
            // marker text. Only three of the four fields are checked for this.
            for (QLabel* l : w->parentWidget()->findChildren<QLabel*>())
                explained |= l->text().contains(QStringLiteral("이 시스템"));
            EXPECT_TRUE(explained) << w->metaObject()->className();
        }
        ASSERT_TRUE(form.Btn_OKClick());
    }
    EXPECT_EQ(IniText(), before);
}

TEST_F(SettingsWindowTest, AFontNameCodePage949CannotHoldSurvivesTheSave) {
    // A settings file without a mark, in code page 949.
    const QString name = prog + QStringLiteral("Calvetta.ini");
    // The text is rewritten with the default encoding, which per the comment above is code page
    // 949 without a mark. The ASSERT below confirms the store opened it that way.
    WriteTextFile(name, ReadTextFile(name), TTextFormat{TTextEncoding::encDefault});
    StartEnv();
    ASSERT_EQ(env->IniFile->Format.Encoding, TTextEncoding::encDefault);
    // The emoji is the character the test name says code page 949 cannot hold. The save must still
    // keep the whole family name.
    const QString font = QStringLiteral("Noto Sans 🙂");
    {
        TFormSetting form;
        form.FormShow();
        // BtnSetFont's click gets its font through OnAskFont. Setting the family and size here and
        // returning true accepts them.
        form.OnAskFont = [&](QFont& f) {
            f.setFamily(font);
            f.setPointSize(12);
            return true;
        };
        form.BtnSetFont->click();
        EXPECT_EQ(form.edFontName->text(), font);
        ASSERT_TRUE(form.Btn_OKClick()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    }
    // A new TIniStore reads the file from disk, so the name must have survived in the saved bytes.
    // SE_FONT_NAME keeps its Korean shipped value through the same save.
    TIniStore again(name);
    EXPECT_EQ(again.Read(cfg::FONT_NAME), font);
    EXPECT_EQ(again.Read(cfg::FONT_SIZE), "12");
    EXPECT_EQ(again.Read(cfg::SE_FONT_NAME), QStringLiteral("돋움체"));
}

// ---------------------------------------------------------------------------------------------------------------
// Through the main window's command

class SettingsCommandTest : public SettingsWindowTest {
protected:
    // The environment is started here, so every command test opens with env loaded from the
    // shipped file.
    void SetUp() override {
        SettingsWindowTest::SetUp();
        StartEnv();
    }
};

TEST_F(SettingsCommandTest, TheCommandSitsInTheHelpMenu) {
    TFormMain form;
    QAction* a = form.Commands().Action(QStringLiteral("ActSetting"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("설정하기(&Z)..."));
    EXPECT_TRUE(a->shortcut().isEmpty());
    bool inMenu = false;
    for (QAction* m : form.menuBar()->actions())
        if (m->text() == QStringLiteral("도움(&W)")) inMenu = m->menu()->actions().contains(a);
    EXPECT_TRUE(inMenu);
}

TEST_F(SettingsCommandTest, RemappingOffPutsTheDefaultKeysBackAndStoresTheTypedOnes) {
    // Remapping is on and ONSYNC is stored as Ctrl+D. LoadShortCut applies this before the main
    // window builds its actions, so ActSync starts on Ctrl+D.
    env->SetRemapKey(true);
    env->IniFile->Write(cfg::ONSYNC, QStringLiteral("Ctrl+D"));
    env->LoadShortCut();
    TFormMain form;
    QAction* sync = form.Commands().Action(QStringLiteral("ActSync"));
    ASSERT_NE(sync, nullptr);
    ASSERT_EQ(sync->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    WhenSettingOpen([](TFormSetting& s) {
        s.ckbRemap->setChecked(false);
        // HotKeys[2] edits ONCLEARSYNC, as the read of that key below shows.
        s.HotKeys[2]->SetHotKey(KeyTextToShortCut(QStringLiteral("Ctrl+K")));
        s.Btn_OK->click();
    });
    // ActSettingExecute blocks in the window's modal loop. The driver queued above runs inside
    // that loop and clicks OK.
    form.ActSettingExecute();
    EXPECT_FALSE(env->FRemapKey);
    EXPECT_EQ(env->IniFile->Read(cfg::ONCLEARSYNC), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(env->IniFile->Read(cfg::ONSYNC), QStringLiteral("Ctrl+D"));
    // With remapping off, the shortcuts in use fall back to their defaults (F2, F3). The file
    // still keeps the typed Ctrl+K and the earlier Ctrl+D, and the window title gains a suffix
    // naming the mode.
    EXPECT_EQ(env->ShortCuts[1], KeyTextToShortCut(QStringLiteral("F2")));
    EXPECT_EQ(env->ShortCuts[2], KeyTextToShortCut(QStringLiteral("F3")));
    EXPECT_EQ(sync->shortcut(), QKeySequence(QStringLiteral("F2")));
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral(" - 기본 단축키")));

    // Back on: the stored keys take over at once.
    WhenSettingOpen([](TFormSetting& s) {
        s.ckbRemap->setChecked(true);
        s.Btn_OK->click();
    });
    form.ActSettingExecute();
    // Remapping back on applies the stored keys to the actions within the same command, with no
    // restart.
    EXPECT_EQ(sync->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    EXPECT_EQ(env->ShortCuts[2], KeyTextToShortCut(QStringLiteral("Ctrl+K")));
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral(" - 재설정 단축키")));
}

TEST_F(SettingsCommandTest, ANewFontDoesNotMarkTheWorkEdited) {
    TFormMain form;
    const QString file = dir.filePath(QStringLiteral("a.smi"));
    WriteTextFile(file, QStringLiteral("<SAMI><BODY>\r\n<SYNC Start=1000><P>가\r\n</BODY></SAMI>\r\n"),
                  TTextFormat{TTextEncoding::encUtf8});
    ASSERT_TRUE(form.SmiOpen(file));
    WhenSettingOpen([](TFormSetting& s) {
        s.OnAskFont = [](QFont& f) {
            f.setFamily(QStringLiteral("DejaVu Sans Mono"));
            f.setPointSize(14);
            return true;
        };
        s.BtnSetFont->click();
        s.cbBackColor->setCurrentIndex(s.cbBackColor->findText(QStringLiteral("Yellow")));
        s.Btn_OK->click();
    });
    form.ActSettingExecute();
    // The font and back colour reach the store. The open caption file still counts as unedited,
    // both in the text view and in the window's own flag and title.
    EXPECT_EQ(env->IniFile->Read(cfg::FONT_NAME), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(env->IniFile->Read(cfg::BACK_COLOR), QStringLiteral("Yellow"));
    EXPECT_FALSE(form.CaptionEdit()->GetModified());
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_FALSE(form.windowTitle().endsWith(QLatin1Char('*')));
}

TEST_F(SettingsCommandTest, PictureAndCaptionSettingsApplyAtOnce) {
    const struct {
        int aspect;
        bool letterBox;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    TFormMain form;
    TVideoWindow* video = form.Media()->Panel()->VideoWindow;
    for (const auto& c : cases) {
        WhenSettingOpen([&](TFormSetting& s) {
            s.cmbAspectRatio->setCurrentIndex(c.aspect);
            s.ckbCaptionViewPos->setChecked(c.aspect == 1);
            s.edOutlineColor->setText(c.aspect == 1 ? QStringLiteral("#FF0000") : QStringLiteral("navy"));
            s.Btn_OK->click();
        });
        form.ActSettingExecute();
        EXPECT_EQ(video->KeepAspectRatio(), c.letterBox) << c.aspect;
        EXPECT_EQ(form.Media()->Panel()->AlterWindowAtTop(), c.aspect == 1) << c.aspect;
        EXPECT_EQ(form.Media()->Player().Caption().OutLineColor, c.aspect == 1 ? QColor(255, 0, 0) : QColor(0, 0, 0x80))
            << c.aspect;
        // When the action exists, the toggle for the current picture mode must be checked. A
        // missing action skips this check.
        if (QAction* a = form.Commands().Action(QLatin1String(c.letterBox ? "ActLetterBox" : "ActStretched")))
            EXPECT_TRUE(a->isChecked()) << c.aspect;
    }
}

TEST_F(SettingsCommandTest, TheAudioLaneFollowsTheWindowAtOnce) {
    TFormMain form;
    ASSERT_NE(form.Wave(), nullptr);
    // The lane is wanted by default, so turning it off is a visible change.
    ASSERT_TRUE(form.Wave()->LaneWanted());
    WhenSettingOpen([](TFormSetting& s) {
        s.chkWaveLane->setChecked(false);
        s.edWaveSpan->setText(QStringLiteral("6000"));
        s.Btn_OK->click();
    });
    form.ActSettingExecute();
    EXPECT_FALSE(form.Wave()->LaneWanted());
    // The span entered in milliseconds reaches the lane at once.
    EXPECT_EQ(form.Wave()->Lane()->SpanMs(), 6000);
}

TEST_F(SettingsCommandTest, TheNextAutomaticSaveFollowsTheWindow) {
    // Automatic saving is turned off in both the store and env. The test then opens a file and
    // edits it, so unsaved work exists when the setting changes.
    env->IniFile->WriteBool(cfg::AUTO_SAVE, false);
    env->AutoSave = false;
    TFormMain form;
    const QString file = dir.filePath(QStringLiteral("work.smi"));
    WriteTextFile(file, QStringLiteral("<SAMI><BODY>\r\n<SYNC Start=1000><P>가\r\n</BODY></SAMI>\r\n"),
                  TTextFormat{TTextEncoding::encUtf8});
    ASSERT_TRUE(form.SmiOpen(file));
    form.CaptionEdit()->AddText(QStringLiteral("<!-- 편집 -->"));
    ASSERT_TRUE(form.Modified().GetModified());
    WhenSettingOpen([](TFormSetting& s) {
        s.cbAutoSave->setChecked(true);
        s.edAutoSaveSeconds->setText(QStringLiteral("10"));
        s.Btn_OK->click();
    });
    form.ActSettingExecute();
    EXPECT_TRUE(env->AutoSave);
    EXPECT_EQ(env->AutoSaveSeconds, 10);
    // The new interval is written to the file as well as to env.
    EXPECT_TRUE(ReadTextFile(prog + QStringLiteral("Calvetta.ini")).contains(QStringLiteral("AUTO_SAVE_SECONDS=10")));
    // The window's own housekeeping timer writes the recovery copy within the new interval.
    const QString recovery = form.RecoveryFileName();
    ASSERT_FALSE(QFile::exists(recovery));
    // Waits up to 60 seconds for the recovery copy. The window's housekeeping timer writes it
    // within the new 10-second interval, and it must hold the unsaved edit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(recovery); }, 60000));
    EXPECT_TRUE(ReadTextFile(recovery).contains(QStringLiteral("편집")));
}
