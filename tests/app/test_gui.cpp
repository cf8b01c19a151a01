// Widget half: hot-key capture field, input box fitting, Qt message boxes, main window placement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>

#include "app/Env.h"
#include "app/KeyText.h"
#include "app/QtPlatform.h"
#include "app/VelHostQt.h"
#include "app/VelHotKey.h"
#include "app/fMsgQt.h"
#include "workspace/fMain.h"

namespace {

// Runs Act on the modal dialog as soon as it is shown.
void OnModal(std::function<void(QWidget*)> act) {
    // The zero-delay timer fires only once an event loop runs, and here that loop is the one the
    // modal dialog starts inside the blocking call that follows OnModal. So OnModal must be armed
    // before that call; armed afterwards, it would run only after the dialog had already returned.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            // No modal widget is up yet, so the timer re-arms itself and polls again on the next
            // pass. The act therefore runs exactly once, on the first pass that finds the dialog.
            OnModal(act);
            return;
        }
        act(w);
    });
}

// Each label|pattern pair becomes "label (patterns)", with ';' inside a pattern turned into a
// space and pairs joined by ";;". A lone label with no pattern, as in "dangling", yields an empty
// filter.
TEST(VelHostQt, ScriptFiltersBecomeQtFilters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"자막|*.smi;*.sami|모든 파일|*.*", "자막 (*.smi *.sami);;모든 파일 (*.*)"},
        {"Text|*.txt", "Text (*.txt)"},
        {"", ""},
        {"dangling", ""},
    };
    // Streaming c.in names the failing row, since every row runs in one test.
    for (const auto& c : cases) EXPECT_EQ(VelFilterToQt(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(VelHotKey, CaptureRules) {
    struct Case {
        uint8_t vk;
        bool shift, ctrl, alt;
        uint8_t invalid;
        uint16_t code;
    };
    // This is the same forbidden set a fresh TVelHotKey reports from InvalidKeys(). Under it,
    // Shift alone on a key cannot be recorded.
    const uint8_t def = hcNone | hcShift;
    // The columns are key, Shift, Ctrl, Alt, forbidden set and expected code. A forbidden
    // combination drops a modifier, not the key: Shift+F5 under def records bare 0x74, and
    // Shift+Ctrl+F5 under def | hcShiftCtrl records scCtrl | 0x74. Ctrl+Alt keeps Ctrl, or Alt
    // once hcCtrl is forbidden. Backspace, Tab and Escape record 0, and a lone modifier records
    // its own key code with no flag bit.
    const Case cases[] = {
        {0x74, false, true, true, def, scCtrl | 0x74},  // Ctrl+Alt+F5 records Ctrl+F5
        {0x74, true, false, false, def, 0x74},          // Shift is not allowed by default
        {0x74, true, false, false, hcNone, scShift | 0x74},
        {0x74, true, true, false, def, scShift | scCtrl | 0x74},
        {0x74, true, true, false, def | hcShiftCtrl, scCtrl | 0x74},
        {0x74, false, false, true, def, scAlt | 0x74},
        {0x74, false, false, true, def | hcAlt, 0x74},
        {0x74, false, true, true, def | hcCtrl, scAlt | 0x74},
        {0x74, false, false, false, def, 0x74},
        {vkBack, false, true, false, def, 0},
        {vkTab, false, false, false, def, 0},
        {vkEscape, true, true, true, 0, 0},
        {vkShift, true, false, false, def, vkShift},
        {vkControl, false, true, false, def, vkControl},
        {vkMenu, false, false, true, def, vkMenu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVelHotKey::CaptureShortCut(c.vk, c.shift, c.ctrl, c.alt, c.invalid), c.code) << int(c.vk);
}

TEST(VelHotKey, RecordsKeyPressesAndNeverTakesTyping) {
    TVelHotKey w;
    // The fixed initial size and the 없음 text are what the field shows before any key is captured,
    // with HotKey() at 0.
    EXPECT_EQ(w.size(), QSize(121, 25));
    EXPECT_EQ(w.text(), QStringLiteral("없음"));
    EXPECT_EQ(w.HotKey(), 0);
    EXPECT_EQ(w.InvalidKeys(), hcNone | hcShift);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // Each press replaces the previous capture rather than appending to it. Shift+F5 shows only
    // "F5" because Shift alone is forbidden by default, and KeypadModifier turns a digit into "Num
    // 5".
    const Case cases[] = {
        {Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier, "Ctrl+F5"},
        {Qt::Key_F5, Qt::ShiftModifier, "F5"},
        {Qt::Key_A, Qt::NoModifier, "A"},
        {Qt::Key_5, Qt::KeypadModifier, "Num 5"},
        {Qt::Key_J, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+J"},
        {Qt::Key_Backspace, Qt::NoModifier, "없음"},
        {Qt::Key_F2, Qt::NoModifier, "F2"},
        {Qt::Key_Tab, Qt::NoModifier, "없음"},
        {Qt::Key_Shift, Qt::ShiftModifier, "Shift"},
    };
    for (const Case& c : cases) {
        QTest::keyClick(&w, c.key, c.mods);
        EXPECT_EQ(w.text(), QString::fromUtf8(c.text)) << c.text;
        // After each capture the caret sits at the end of the new text.
        EXPECT_EQ(w.cursorPosition(), w.text().size());
    }
    // 0x604A is 0x2000 (Shift) | 0x4000 (Ctrl) | 0x4A ('J'), so setting the code directly must
    // produce the same text as pressing Shift+Ctrl+J.
    w.SetHotKey(0x604A);
    EXPECT_EQ(w.text(), QStringLiteral("Shift+Ctrl+J"));
    EXPECT_EQ(w.HotKey(), 0x604A);
}

TEST(KeySequences, StoredShortCutsBecomeActionKeysAndBack) {
    struct Case {
        uint16_t code;
        QKeySequence seq;
    };
    // The modifiers sit in the high bits, with 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for
    // Alt; for example 0x8073 is Alt plus F4 (0x73). Decimal 101 is keypad 5 and gains
    // KeypadModifier. 0x0007 has no key name, so like 0 it yields an empty sequence.
    const Case cases[] = {
        {0x71, QKeySequence(Qt::Key_F2)},
        {0x405A, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {0x604A, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_J)},
        {0x8073, QKeySequence(Qt::ALT | Qt::Key_F4)},
        {101, QKeySequence(Qt::KeypadModifier | Qt::Key_5)},
        {0, QKeySequence()},
        {0x0007, QKeySequence()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToKeySequence(c.code), c.seq) << c.code;
        // The reverse check runs only for non-empty sequences, because both 0 and 0x0007 map to
        // the same empty sequence and only one of them can come back.
        if (!c.seq.isEmpty()) EXPECT_EQ(KeySequenceToShortCut(c.seq), c.code) << c.code;
    }
    // A sequence parsed from its portable text must reach the same code as one built from Qt
    // flags.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence::fromString(QStringLiteral("Shift+Ctrl+J"))), 0x604A);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
}

TEST(InputBox, FitsTheContentToThePrompt) {
    // The content width never drops below 260. Up to a prompt width of 250 it stays at 260; above
    // that it is the prompt width plus 10, so 251 gives 261 and 600 gives 610.
    EXPECT_EQ(TInputBox::ContentWidth(0), 260);
    EXPECT_EQ(TInputBox::ContentWidth(249), 260);
    EXPECT_EQ(TInputBox::ContentWidth(250), 260);
    EXPECT_EQ(TInputBox::ContentWidth(251), 261);
    EXPECT_EQ(TInputBox::ContentWidth(600), 610);
    for (const QString& prompt : {QStringLiteral("이름:"), QString(120, QChar(u'가'))}) {
        TInputBox box(nullptr, QStringLiteral("입 력 창"), prompt, QStringLiteral("기본"));
        // The expected width is measured with the label's own font, so the check holds whatever
        // font the platform supplies.
        const int w = QFontMetrics(box.PromptLabel->font()).horizontalAdvance(prompt);
        const int content = TInputBox::ContentWidth(w);
        EXPECT_EQ(box.PromptLabel->width(), content);
        EXPECT_EQ(box.Edit->width(), content);
        // The dialog adds 8 pixels of margin on each side of the content, giving content + 16.
        EXPECT_EQ(box.width(), content + 16);
        // The two buttons straddle the centre with a 16-pixel gap: OK ends 8 pixels left of it and
        // Cancel starts 8 pixels right of it.
        const int centre = box.width() / 2;
        EXPECT_EQ(box.OkButton->geometry().x() + box.OkButton->width(), centre - 8);
        EXPECT_EQ(box.CancelButton->geometry().x(), centre + 8);
        EXPECT_EQ(box.OkButton->text(), QStringLiteral("확인"));
        EXPECT_EQ(box.CancelButton->text(), QStringLiteral("취소"));
        EXPECT_TRUE(box.OkButton->isDefault());
        EXPECT_EQ(box.windowTitle(), QStringLiteral("입 력 창"));
        EXPECT_EQ(box.Value(), QStringLiteral("기본"));
    }
}

TEST(QtMessageUI, PromptReturnsTheTextOrNothing) {
    TQtMessageUI ui;
    // PromptText shows a real dialog only while a message UI is installed. ui is a local, so it is
    // uninstalled again before the test returns.
    SetMessageUI(&ui);
    // The check is armed before PromptText, because PromptText blocks in the dialog's loop until a
    // button is clicked.
    OnModal([](QWidget* w) {
        auto* box = qobject_cast<TInputBox*>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("찾기"));
        EXPECT_EQ(box->PromptLabel->text(), QStringLiteral("찾을 말:"));
        box->Edit->setText(QStringLiteral("새 값"));
        box->OkButton->click();
    });
    // OK returns the edited text, not the default passed in.
    EXPECT_EQ(PromptText(QStringLiteral("찾기"), QStringLiteral("찾을 말:"), QStringLiteral("옛 값")),
              QStringLiteral("새 값"));
    OnModal([](QWidget* w) { qobject_cast<TInputBox*>(w)->CancelButton->click(); });
    // Cancel returns a null QString even though a default was supplied.
    EXPECT_EQ(PromptText(QStringLiteral("찾기"), QStringLiteral("찾을 말:"), QStringLiteral("옛 값")), QString());
    SetMessageUI(nullptr);
}

TEST(QtMessageUI, BoxesAreCaptionedAndAnswerWithButtonCodes) {
    TQtMessageUI ui;
    SetMessageUI(&ui);
    struct Case {
        int buttons;
        int kind;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        int result;
    };
    // Each row lists the requested buttons, the kind, the button to press, the expected icon and
    // the expected result. mkError shows the Critical icon, and an unknown kind such as 9 shows no
    // icon. mbAbort alone is offered as an OK-only box, so pressing Ok answers idOK.
    const Case cases[] = {
        {mbYes | mbNo | mbCancel, mkQuestion, QMessageBox::No, QMessageBox::Question, idNo},
        {mbOK | mbCancel, mkWarning, QMessageBox::Cancel, QMessageBox::Warning, idCancel},
        {mbOK, mkError, QMessageBox::Ok, QMessageBox::Critical, idOK},
        {mbRetry | mbCancel, mkInformation, QMessageBox::Retry, QMessageBox::Information, idRetry},
        {mbAbort, 9, QMessageBox::Ok, QMessageBox::NoIcon, idOK},
    };
    for (const Case& c : cases) {
        // c is captured by value because the lambda runs later, inside ShowMessageBox, after this
        // loop iteration has set it up.
        OnModal([c](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Calvetta"));
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->text(), QStringLiteral("저장할까요?"));
            box->button(c.press)->click();
        });
        EXPECT_EQ(ShowMessageBox(QStringLiteral("저장할까요?"), c.buttons, c.kind), c.result) << c.buttons;
    }
    SetMessageUI(nullptr);
}

// Qt's own buttons, dialogs and errors speak Korean like the rest of the program, on an English desktop too.
TEST(QtTexts, StandardButtonsAndDialogsAreKorean) {
    // The returned translator is null when the catalogue cannot be loaded, and the failure message
    // prints the translations path that was searched.
    QTranslator* korean = InstallKoreanQtTexts();
    ASSERT_NE(korean, nullptr) << "qtbase_ko.qm not in "
                               << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    const struct {
        const char* context;
        const char* english;
        const char* korean;
    } cases[] = {
        {"QPlatformTheme", "&Yes", "예"}, {"QPlatformTheme", "&No", "아니요"}, {"QPlatformTheme", "Cancel", "취소"},
        {"QFileDialog", "&Open", "열기"}, {"QFileDialog", "&Save", "저장"},
    };
    // The check uses contains rather than equality, so extra characters around the word in a
    // translation do not fail it.
    for (const auto& c : cases)
        EXPECT_TRUE(QCoreApplication::translate(c.context, c.english).contains(QString::fromUtf8(c.korean)))
            << c.english << " -> " << QCoreApplication::translate(c.context, c.english).toStdString();
    // A real message box checks that the installed catalogue reaches Qt's standard button texts,
    // not just the translate() lookups.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("예")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("취소")));
    // The translator is removed and then deleted so that later tests in this process see
    // untranslated Qt texts.
    QCoreApplication::removeTranslator(korean);
    delete korean;
}

TEST(ColorNames, ValuesAreTheStandardOnes) {
    const TColorTable t;
    for (const QString& name : t.Names()) {
        const QColor c = QColor::fromString(name);
        ASSERT_TRUE(c.isValid()) << name.toStdString();
        // ToColor packs red into the low byte, green into the next and blue into the third. For
        // example, red 0xFF, green 0x80 and blue 0 give 0x0080FF.
        EXPECT_EQ(t.ToColor(name), c.red() | (c.green() << 8) | (c.blue() << 16)) << name.toStdString();
    }
}

TEST(FormMain, CaptionAndPlacementFromTheSettings) {
    QTemporaryDir dir;
    const QString prog = dir.path() + QLatin1Char('/');
    // The header, style and syntax files are copied from the source tree into a throwaway program
    // folder, so each run starts from known settings.
    const QString data = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');
    for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini"})
        ASSERT_TRUE(QFile::copy(data + QLatin1String(name), prog + QLatin1String(name)));
    // W_STATE 2 must open the window maximized and 0 must not. The saved position and size are
    // expected either way.
    for (int state : {0, 2}) {
        QFile ini(prog + QStringLiteral("Calvetta.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The ini is rewritten with CRLF line ends before each TMyEnv is built, so each pass reads
        // its own W_STATE.
        ini.write(QStringLiteral("[Calvetta]\r\nW_LEFT=30\r\nW_TOP=40\r\nW_WIDTH=900\r\nW_HEIGHT=600\r\nW_STATE=%1\r\n")
                      .arg(state)
                      .toUtf8());
        ini.close();
        TMyEnv env(prog);
        env.LoadComplete();
        // TFormMain reads its settings through the global MyEnv, so the pointer is set before the
        // form is built. The inner block destroys the form before the pointer is cleared and env
        // goes out of scope.
        MyEnv = &env;
        {
            TFormMain form;
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Calvetta v2.50 Build 20100207 - 기본 단축키"));
            EXPECT_EQ(form.size(), QSize(900, 600));
            EXPECT_EQ(form.pos(), QPoint(30, 40));
            EXPECT_EQ(form.windowState().testFlag(Qt::WindowMaximized), state == 2);
            // After the remap flag changes, UpdateCaption is called before the new caption suffix
            // is checked.
            env.SetRemapKey(true);
            form.UpdateCaption();
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Calvetta v2.50 Build 20100207 - 재설정 단축키"));
        }
        MyEnv = nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The QApplication is created before any test runs and lives through all of them, as the
    // widget tests need it.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
