// The header and class settings window over a real template file: classes, memo and controls, preview, writing.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "WindowEnv.h"
#include "document/SpellCheck.h"
#include "document/TextFile.h"
#include "tools/fHeaderSetting.h"

namespace {

// Two sections, each opened by "=START_CLASS:" plus a name and closed by "=END_CLASS", with CRLF
// line ends. KRCC comes first and KR second, so the tests can rely on row 0 being KRCC and row 1
// being KR. KR is a prefix of KRCC, which tests that each section is found by its exact name.
const char kTemplate[] =
    "=START_CLASS:KRCC\r\n<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:2pt; font-size:20pt; font-family:Arial, sans-serif; font-weight:bold; color:white;}\r\n"
    ".KRCC {Name:Korean;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n=END_CLASS\r\n"
    "=START_CLASS:KR\r\n<SAMI>\r\n<HEAD>\r\n<STYLE>\r\n<!--\r\nP {color:yellow;}\r\n.KR {Name:Korean;}\r\n-->\r\n"
    "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n=END_CLASS\r\n";

// Each test gets a fresh environment with this template written to the header file before any
// window is built. So a window of kind hskDefault always starts from these two classes.
class HeaderSettingTest : public WindowEnvTest {
protected:
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
        // The file starts in the default encoding, so the OK test can see it switch to UTF-8 when
        // a character needs it.
        WriteTemplate(QString::fromUtf8(kTemplate), TTextEncoding::encDefault);
    }
    void WriteTemplate(const QString& text, TTextEncoding encoding) {
        WriteTextFile(env->HeaderFileName, text, TTextFormat{encoding});
    }
    // Reads the memo as plain text, with "\n" between lines even though the file itself uses CRLF.
    static QString Memo(TFormHeaderSetting& w) { return w.MemoHeader->toPlainText(); }
};

}  // namespace

// Switching rows stores the memo's text into the class being left before the next class is loaded.
// That is why an edit to row 0 survives a visit to row 1 and back.
TEST_F(HeaderSettingTest, EachClassKeepsItsOwnHeadAndItsEdits) {
    TFormHeaderSetting w(nullptr, THeaderSettingKind::hskDefault);
    ASSERT_EQ(w.LvClasses->count(), 2);
    // "KR" is read as its own section, not as the "KRCC" its name begins.
    w.LvClasses->setCurrentRow(1);
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("P {color:yellow;}")));
    EXPECT_EQ(w.edColor->text(), QStringLiteral("yellow"));
    // The preview takes its text colour from the selected class's P rule, so yellow here and white
    // for KRCC.
    EXPECT_EQ(w.MemoSample->palette().color(QPalette::Text), QColor(Qt::yellow)) << "the preview follows the class";
    w.LvClasses->setCurrentRow(0);
    EXPECT_EQ(w.edColor->text(), QStringLiteral("white"));
    // The edit is made through the memo itself, not the controls. Only the per-class store can
    // bring it back after the two row changes below.
    w.MemoHeader->setPlainText(Memo(w) + QStringLiteral("\n<!-- edited -->"));
    w.LvClasses->setCurrentRow(1);
    w.LvClasses->setCurrentRow(0);
    EXPECT_TRUE(Memo(w).endsWith(QStringLiteral("<!-- edited -->")));
}

TEST_F(HeaderSettingTest, ControlsRewriteTheStyleBlockAndThePreview) {
    TFormHeaderSetting w(nullptr, THeaderSettingKind::hskDefault);
    // The panel's width is captured first, so the check below shows the new margin really changed
    // it. Margin 5 gives a maximum width of 5.
    const int before = w.PnlMarginLeft->maximumWidth();
    w.edMarginLeft->setText(QStringLiteral("5"));
    // setText alone does not emit editingFinished, so the signal is raised by hand to run the
    // rewrite.
    emit w.edMarginLeft->editingFinished();
    const QString memo = Memo(w);
    EXPECT_TRUE(memo.contains(QStringLiteral("margin-left:5pt"))) << memo.toStdString();
    // The rebuilt style block keeps the TYPE attribute of its opening tag and uses "\n" line
    // breaks.
    EXPECT_TRUE(memo.contains(QStringLiteral("<STYLE TYPE=\"text/css\">\n<!--\nP {")));
    EXPECT_TRUE(memo.endsWith(QStringLiteral("-->\n</STYLE>\n</HEAD>\n<BODY>")));
    EXPECT_EQ(w.PnlMarginLeft->maximumWidth(), 5);
    EXPECT_NE(w.PnlMarginLeft->maximumWidth(), before);
    // The template's font-size:20pt is kept after the margin rewrite.
    EXPECT_EQ(w.MemoSample->font().pointSize(), 20);

    // The font list keeps its further names; the weight follows the box.
    w.cmbWeight->setCurrentIndex(w.cmbWeight->findText(QStringLiteral("Normal")));
    // The template wrote "Arial, sans-serif"; the rewritten list is joined with a bare comma.
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("font-family:Arial,sans-serif")));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("font-weight:Normal")));
    EXPECT_FALSE(w.MemoSample->font().bold());
}

// Kind hskCurrent with an empty head starts the window from no file text. MemoToControls and
// ControlsToMemo are therefore called directly after each memo change.
TEST_F(HeaderSettingTest, WeightAndBlocksReadFromTheMemo) {
    TFormHeaderSetting w(nullptr, THeaderSettingKind::hskCurrent, {});
    struct Case {
        const char* weight;
        const char* shown;
    } cases[] = {{"600", "Normal"}, {"700", "Bold"}, {"bold", "Bold"}, {"normal", "Normal"}};
    for (const Case& c : cases) {
        w.MemoHeader->setPlainText(
            QStringLiteral("<SAMI><STYLE>\nP {font-weight:%1;}\n</STYLE><BODY>").arg(QLatin1String(c.weight)));
        w.MemoToControls();
        EXPECT_EQ(w.cmbWeight->currentText(), QLatin1String(c.shown)) << c.weight;
    }
    // A style tag never closed is no block: the memo keeps its "</HEAD>" and "<BODY>" and stays as it is.
    const QString open = QStringLiteral("<SAMI>\n<HEAD>\n<STYLE>\nP {color:red;}\n</HEAD>\n<BODY>");
    w.MemoHeader->setPlainText(open);
    w.edColor->setText(QStringLiteral("blue"));
    // Without a closed style block, ControlsToMemo writes nothing: the blue in the colour box
    // never reaches the memo.
    w.ControlsToMemo();
    EXPECT_EQ(Memo(w), open);
}

TEST_F(HeaderSettingTest, ClassButtons) {
    TFormHeaderSetting w(nullptr, THeaderSettingKind::hskDefault);
    // Each new class is appended after the existing ones under a free name, NEW and then NEW2. It
    // starts with a default head whose text is checked below.
    w.NewClass();
    w.NewClass();
    ASSERT_EQ(w.LvClasses->count(), 4);
    EXPECT_EQ(w.LvClasses->item(2)->text(), QStringLiteral("NEW"));
    EXPECT_EQ(w.LvClasses->item(3)->text(), QStringLiteral("NEW2"));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("제목을 적어 주세요.")));

    // Renaming: empty or taken (any case) names are refused and the old name stays.
    struct Case {
        const char* name;
        const char* message;
        const char* shown;
    } renames[] = {{"", "한문자 이상을 작성하세요.", "NEW2"},
                   {"krcc", "동일한 명칭이 존재합니다. 변경될 수 없습니다.", "NEW2"},
                   {"JPCC", nullptr, "JPCC"}};
    for (const Case& c : renames) {
        // Cleared so that value(0) is only this rename's message. On an empty list value(0) is an
        // empty string, which matches the cases that expect no message.
        boxes.Texts.clear();
        // Setting the item's text is enough to run the rename check. A refused name is put back on
        // the item at once.
        w.LvClasses->item(3)->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(boxes.Texts.value(0), c.message ? QString::fromUtf8(c.message) : QString()) << c.name;
        EXPECT_EQ(w.LvClasses->item(3)->text(), QString::fromUtf8(c.shown)) << c.name;
    }

    w.LvClasses->setCurrentRow(3);
    // MoveClass(true) moves the current class up one row, and the selection follows it.
    w.MoveClass(true);
    EXPECT_EQ(w.LvClasses->item(2)->text(), QStringLiteral("JPCC"));
    EXPECT_EQ(w.LvClasses->currentRow(), 2);
    // The rows are KRCC, KR, JPCC, NEW. Deleting row 2 leaves KRCC, KR, NEW, with the current row
    // still 2, which is now NEW.
    w.DeleteClass();
    ASSERT_EQ(w.LvClasses->count(), 3);
    EXPECT_EQ(w.LvClasses->currentRow(), 2);
    EXPECT_EQ(w.LvClasses->currentItem()->text(), QStringLiteral("NEW"));
    w.DeleteClass();
    w.DeleteClass();
    boxes.Texts.clear();
    // Two deletes left one class; this third delete is refused with a message, and the count stays
    // 1.
    w.DeleteClass();
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("최소한 1개의 정의된 클래스는 존재해야 합니다"));
    EXPECT_EQ(w.LvClasses->count(), 1);
}

TEST_F(HeaderSettingTest, OkWritesEveryClassInListOrder) {
    TFormHeaderSetting w(nullptr, THeaderSettingKind::hskDefault);
    w.LvClasses->setCurrentRow(1);
    // KR now sits above KRCC, so the file must list KR's section first.
    w.MoveClass(true);
    // A character code page 949 cannot hold: the file is written in UTF-8 instead of losing it.
    w.MemoHeader->setPlainText(Memo(w).replace(QStringLiteral("<HEAD>"), QStringLiteral("<HEAD>\n<!-- 😀 -->")));
    ASSERT_TRUE(w.Confirm());
    TTextFormat format;
    // ReadTextFile reports the encoding it found through format.
    const QString text = ReadTextFile(env->HeaderFileName, &format);
    EXPECT_EQ(format.Encoding, TTextEncoding::encUtf8);
    // The file is written with CRLF line ends, so splitting on "\r\n" gives the file's lines.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.filter(QStringLiteral("=START_CLASS:")), (QStringList{"=START_CLASS:KR", "=START_CLASS:KRCC"}));
    EXPECT_EQ(lines.filter(QStringLiteral("=END_CLASS")).size(), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<!-- 😀 -->")));
    EXPECT_TRUE(text.contains(QStringLiteral("P {color:yellow;}")));
    QStringList header;
    // The KRCC section read back yields the head from <SAMI> to <BODY>, without the section marker
    // lines.
    env->LoadHeader(QStringLiteral("KRCC"), QString(), header);
    EXPECT_EQ(header.first(), QStringLiteral("<SAMI>"));
    EXPECT_EQ(header.last(), QStringLiteral("<BODY>"));

    // A file that cannot be written keeps the window open with the reason.
    QFile::setPermissions(env->HeaderFileName, QFile::ReadOwner);
    boxes.Texts.clear();
    EXPECT_FALSE(w.Confirm());
    EXPECT_FALSE(boxes.Texts.isEmpty());
    QFile::setPermissions(env->HeaderFileName, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(HeaderTemplate, ClassNamesAndStyleBlocks) {
    // A name not yet taken is returned as it is.
    EXPECT_EQ(UniqueClassName({"KRCC"}, QStringLiteral("NEW")), QStringLiteral("NEW"));
    // Taken names are compared regardless of case, so "new" blocks NEW. Numbering starts at 2, and
    // NEW2 is taken too, which gives NEW3.
    EXPECT_EQ(UniqueClassName({"new", "NEW2"}, QStringLiteral("NEW")), QStringLiteral("NEW3"));
    struct Case {
        const char* text;
        bool found;
    } cases[] = {{"<SAMI><STYLE>P {}</STYLE>", true},
                 {"<SAMI><style type=x>P {}</style>", true},
                 {"<SAMI><STYLE>P {}<BODY>", false},
                 {"<SAMI><BODY>", false}};
    for (const Case& c : cases) {
        qsizetype b = 0, e = 0;
        // A block needs both an opening and a closing STYLE tag, matched in either case and with
        // attributes allowed. A body reached before the close means no block; b and e receive its
        // bounds.
        EXPECT_EQ(FindStyleBlock(QString::fromLatin1(c.text), b, e), c.found) << c.text;
    }
}

TEST_F(HeaderSettingTest, FontDialogWritesNameSizeAndColourText) {
    TFormHeaderSetting w(nullptr, THeaderSettingKind::hskDefault);
    struct Case {
        QColor colour;
        const char* shown;  // a named colour without "cl", else #RRGGBB
    } cases[] = {{QColor(255, 0, 0), "Red"}, {QColor(1, 2, 0xAB), "#0102AB"}};
    for (const Case& c : cases) {
        // OnAskFont stands in for the font dialog: it fills in the font and colour, and returns
        // false on cancel.
        w.OnAskFont = [&c](QFont& font, QColor& colour) {
            font = QFont(QStringLiteral("Serif"));
            font.setPointSize(14);
            colour = c.colour;
            return true;
        };
        w.BtnSetFont->click();
        EXPECT_EQ(w.edColor->text(), QLatin1String(c.shown));
        EXPECT_EQ(w.edFontSize->text(), QStringLiteral("14"));
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("color:") + QLatin1String(c.shown)));
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("font-size:14pt")));
        // Only the first family name is replaced; the ",sans-serif" fallback is kept.
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("font-family:Serif,sans-serif")));
    }
    // Cancelled: nothing changes.
    const QString before = Memo(w);
    w.OnAskFont = [](QFont&, QColor&) { return false; };
    w.BtnSetFont->click();
    EXPECT_EQ(Memo(w), before);
}

// The spelling language of a class: the memo's classes to choose from, the choice stored in the settings on OK and
// known to the checker at once; "자동" takes it away again.
TEST_F(HeaderSettingTest, SpellingLanguageChosenPerClass) {
    // Only the dotted rules KRCC and ENCC name classes; the P rule does not, so the class box
    // holds 2 entries.
    const QStringList head{QStringLiteral("<SAMI><HEAD><STYLE TYPE=\"text/css\">"),
                           QStringLiteral("<!--"),
                           QStringLiteral("P {color:white;}"),
                           QStringLiteral(".KRCC {Name:Korean; lang:ko-KR;}"),
                           QStringLiteral(".ENCC {Name:English; lang:en-US;}"),
                           QStringLiteral("-->"),
                           QStringLiteral("</STYLE></HEAD><BODY>")};
    for (const char* chosen : {"ko", ""}) {
        TFormHeaderSetting w(nullptr, THeaderSettingKind::hskCurrent, head);
        ASSERT_EQ(w.cmbSpellClass->count(), 2);
        w.cmbSpellClass->setCurrentIndex(w.cmbSpellClass->findText(QStringLiteral("ENCC")));
        // Index 0 is the automatic entry, used for the empty choice. findData returns -1 when no
        // Korean dictionary is installed.
        const int at = *chosen ? w.cmbSpellLang->findData(QLatin1String(chosen)) : 0;
        ASSERT_GE(at, 0) << "hunspell-ko is needed";
        w.cmbSpellLang->setCurrentIndex(at);
        // Another class and back: the choice is kept.
        w.cmbSpellClass->setCurrentIndex(w.cmbSpellClass->findText(QStringLiteral("KRCC")));
        // KRCC has no choice of its own, so it shows the automatic entry.
        EXPECT_EQ(w.cmbSpellLang->currentIndex(), 0);
        w.cmbSpellClass->setCurrentIndex(w.cmbSpellClass->findText(QStringLiteral("ENCC")));
        EXPECT_EQ(w.cmbSpellLang->currentIndex(), at);
        ASSERT_TRUE(w.Confirm());
        // The choice is stored under the SPELL_LANG section, keyed by class name.
        EXPECT_EQ(env->IniFile->ReadString(QStringLiteral("SPELL_LANG"), QStringLiteral("ENCC"), QString()),
                  QLatin1String(chosen));
        EXPECT_FALSE(env->IniFile->ValueExists(QStringLiteral("SPELL_LANG"), QStringLiteral("KRCC")));
        // The checker's lookup is given the name in lower case and still finds ENCC's choice.
        EXPECT_EQ(TSpellCheck::Instance().ClassChoice(QStringLiteral("encc")), QLatin1String(chosen));
    }
}
