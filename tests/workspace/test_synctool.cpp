// The sync tool window on the main window: shift, rescale, frame-rate conversion and the trial shift.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "ScriptedUI.h"
#include "WindowEnv.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "tools/fSyncTool.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

// Six syncs; the last, at 101000, is a clearing line (&nbsp;).
const char kSami[] =
    "<SAMI>\r\n<HEAD>\r\n<TITLE>시험</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:2pt; text-align:center; font-size:20pt; font-family:굴림; color:white;}\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1001><P Class=KRCC>\r\n하나\r\n"
    "<SYNC Start=1003><P Class=KRCC>\r\n둘\r\n"
    "<SYNC Start=10000><P Class=KRCC>\r\n셋\r\n"
    "<SYNC Start=55000><P Class=KRCC>\r\n넷\r\n"
    "<SYNC Start=100000><P Class=KRCC>\r\n다섯\r\n"
    "<SYNC Start=101000><P Class=KRCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";
// The sync times of kSami in body order: the expected result whenever nothing is changed.
const std::vector<int> kSyncs{1001, 1003, 10000, 55000, 100000, 101000};

// Gives an empty array when the file cannot be opened.
QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the document model, not a view, keeping the iSync of each body item that is a sync, in
// body order.
std::vector<int> DocumentSyncs(TFormMain& form) {
    std::vector<int> out;
    TSAMIFile& doc = form.Document();
    for (int i = 0; i < doc.BODY.Count(); ++i)
        if (doc.BODY[i]->IsSync()) out.push_back(doc.BODY[i]->iSync);
    return out;
}

// The sync values the active view shows.
std::vector<int> ShownSyncs(TFormMain& form) {
    // On the list page, column 0 of every row as an integer; on the text page, the digits of every
    // SYNC Start tag in order, matched case-insensitively.
    std::vector<int> out;
    if (form.UI().PageControl1->currentIndex() == 1) {
        for (int r = 0; r < form.UI().BodyModel->RowCount(); ++r)
            out.push_back(form.UI().BodyModel->Cell(0, r).toInt());
        return out;
    }
    static const QRegularExpression re(QStringLiteral("<SYNC Start=(\\d+)>"),
                                       QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(form.CaptionEdit()->GetTextStr()); it.hasNext();)
        out.push_back(it.next().captured(1).toInt());
    return out;
}

class SyncToolTest : public WindowEnvTest {
protected:
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
    }
    // Rewrites the file on each call, so every case starts from the six original syncs.
    QString File() {
        const QString name = dir.filePath(QStringLiteral("sync.smi"));
        WriteTextFile(name, QString::fromUtf8(kSami), TTextFormat{TTextEncoding::encUtf8});
        return name;
    }
    // EXPECT rather than ASSERT because the helper returns a value; the caller checks the pointer
    // where needed.
    TFormSyncTool* OpenTool(TFormMain& form) {
        EXPECT_TRUE(form.Commands().Execute(QStringLiteral("ActSyncTool")));
        return form.SyncTool();
    }
};

}  // namespace

// Accepts finite positive decimals with a point, trimming surrounding spaces. Rejects empty text,
// zero, negatives, nan, inf and a decimal comma. The rate is compared only when reading succeeds.
TEST(SyncToolRates, ReadFrameRate) {
    const struct {
        const char* text;
        bool ok;
        double rate;
    } cases[] = {{"23.976", true, 23.976}, {" 25.000 ", true, 25.0}, {"30", true, 30.0}, {"", false, 0},
                 {"abc", false, 0},        {"0", false, 0},          {"-25", false, 0},  {"nan", false, 0},
                 {"inf", false, 0},        {"25,000", false, 0}};
    for (const auto& c : cases) {
        double rate = -1;
        EXPECT_EQ(ReadFrameRate(QLatin1String(c.text), rate), c.ok) << c.text;
        if (c.ok) EXPECT_DOUBLE_EQ(rate, c.rate) << c.text;
    }
}

// Checks the command's label, its F12 shortcut and its place in a menu-bar menu. Closing only
// hides the tool, and running the command again shows the same instance.
TEST_F(SyncToolTest, TheCommandOpensOneWindowFromItsMenu) {
    TFormMain form;
    QAction* a = form.Commands().Action(QStringLiteral("ActSyncTool"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("싱크 변환 툴(&T)..."));
    EXPECT_EQ(a->shortcut(), QKeySequence(QStringLiteral("F12")));
    bool inMenu = false;
    for (QAction* m : form.menuBar()->actions())
        if (m->text() == QStringLiteral("기타명령(&E)")) inMenu = m->menu()->actions().contains(a);
    EXPECT_TRUE(inMenu);
    TFormSyncTool* tool = OpenTool(form);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(tool->windowTitle(), QStringLiteral(" Calvetta - 싱크변환툴"));
    tool->close();
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(OpenTool(form), tool);
    EXPECT_TRUE(tool->isVisible());
}

// Worked values. The shift adds to syncs from start up to end, with 0 as the open end: start 5000
// moves 10000 and after but leaves 1001 and 1003. The rate case maps 10000 to 10500 and 100000 to
// 104000 (factor 93500/90000) and extends that line to every sync, so 1001 gives 10500 - 8999 x
// 1.03889 = 1150.94, rounding to 1151. The frame rate multiplies by 23.976/25 = 0.95904: 55000
// gives 52747.2, rounding to 52747.
TEST_F(SyncToolTest, ExecuteGivesTheHandCalculatedValuesInEitherView) {
    enum TOp { opShift, opRate, opFrame };
    const struct {
        const char* name;
        TOp op;
        const char *start, *end, *a, *b;
        std::vector<int> expected;
    } cases[] = {
        {"shift all", opShift, "0", "0", "1500", "", {2501, 2503, 11500, 56500, 101500, 102500}},
        {"shift open end", opShift, "5000", "0", "-200", "", {1001, 1003, 9800, 54800, 99800, 100800}},
        {"shift range", opShift, "5000", "60000", "100", "", {1001, 1003, 10100, 55100, 100000, 101000}},
        {"rate", opRate, "10000", "100000", "10500", "104000", {1151, 1153, 10500, 57250, 104000, 105039}},
        // Halves go to the even neighbour: 1000.5 -> 1000, 1001.5 -> 1002.
        {"rate halves", opRate, "1000", "3000", "1000", "2000", {1000, 1002, 5500, 28000, 50500, 51000}},
        {"frame rate", opFrame, "0", "0", "25.000", "23.976", {960, 962, 9590, 52747, 95904, 96863}},
        {"frame rate range", opFrame, "50000", "0", "25.000", "23.976", {1001, 1003, 10000, 52747, 95904, 96863}},
    };
    // Every case runs on both pages, each with a new form and a freshly written file.
    for (const int page : {0, 1}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.name) + (page ? " (list)" : " (text)");
            TFormMain form;
            ASSERT_TRUE(form.SmiOpen(File()));
            form.UI().PageControl1->setCurrentIndex(page);
            TFormSyncTool* tool = OpenTool(form);
            tool->PageControl1->setCurrentIndex(c.op);
            tool->edStart->setText(QLatin1String(c.start));
            tool->edEnd->setText(QLatin1String(c.end));
            if (c.op == opShift) tool->edModVal->setText(QLatin1String(c.a));
            if (c.op == opRate) {
                tool->edModStart->setText(QLatin1String(c.a));
                tool->edModEnd->setText(QLatin1String(c.b));
            }
            if (c.op == opFrame) {
                tool->cmbDestRate->setCurrentText(QLatin1String(c.a));
                tool->cmbSrcRate->setCurrentText(QLatin1String(c.b));
            }
            tool->BtnExec->click();
            EXPECT_TRUE(boxes.Texts.isEmpty()) << what << boxes.Texts.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(DocumentSyncs(form), c.expected) << what;
            EXPECT_EQ(ShownSyncs(form), c.expected) << what;
            // Execute leaves no trial shift pending.
            EXPECT_FALSE(tool->TestAndSyncChanged()) << what;
            // The change is work to be saved.
            EXPECT_TRUE(form.Modified().GetModified()) << what;
            boxes.Texts.clear();
        }
    }
}

// The caret is placed one character into the caption line checked in the first case, and then a
// shift of 10 runs from each start.
TEST_F(SyncToolTest, AShiftInTheTextViewPutsTheCaretAtTheRangesStart) {
    const struct {
        const char* start;
        const char* caretLine;  // the text of the caret's line afterwards
    } cases[] = {
        {"0", "넷"},                                  // the whole document: the caret stays
        {"5000", "<SYNC Start=1003><P Class=KRCC>"},  // the last sync at or before the start
        {"500", "<SAMI>"},                            // none: the start of the text
    };
    for (const auto& c : cases) {
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(File()));
        TSciEdit* e = form.CaptionEdit();
        for (int line = 0; line < e->GetLineCount(); ++line)
            if (e->Lines().Get(line) == QStringLiteral("넷")) e->GotoPos(e->PositionFromLine(line) + 1);
        TFormSyncTool* tool = OpenTool(form);
        tool->edStart->setText(QLatin1String(c.start));
        tool->edModVal->setText(QStringLiteral("10"));
        tool->BtnExec->click();
        EXPECT_EQ(e->Lines().Get(e->LineFromPosition(e->GetCurrentPos())), QString::fromUtf8(c.caretLine)) << c.start;
    }
}

// Two trial clicks of 1000 still give +1000 (1001 becomes 2001), not +2000. The text view and the
// modified flag stay as they were.
TEST_F(SyncToolTest, ATrialShiftsTheDocumentOnlyAndTwoTrialsDoNotAddUp) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(File()));
    const QString shown = form.CaptionEdit()->GetTextStr();
    TFormSyncTool* tool = OpenTool(form);
    EXPECT_TRUE(tool->btnTest->isEnabled());
    tool->edModVal->setText(QStringLiteral("1000"));
    tool->btnTest->click();
    tool->btnTest->click();
    EXPECT_TRUE(tool->TestAndSyncChanged());
    EXPECT_EQ(DocumentSyncs(form), (std::vector<int>{2001, 2003, 11000, 56000, 101000, 102000}));
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), shown);
    EXPECT_FALSE(form.Modified().GetModified());
    // Only the shift page tries.
    tool->PageControl1->setCurrentIndex(TFormSyncTool::tpRate);
    EXPECT_FALSE(tool->btnTest->isEnabled());
}

// Each way of leaving the tool, or saving, must drop a pending trial. The document and view return
// to kSyncs, the modified flag stays off, and a save writes the same bytes as before the trial.
TEST_F(SyncToolTest, ATrialNeverBecomesRealUnasked) {
    enum TWay { wEsc, wTitleBarClose, wCloseButton, wPageSwitch, wSave };
    const struct {
        const char* name;
        TWay way;
    } cases[] = {{"Esc", wEsc},
                 {"title bar", wTitleBarClose},
                 {"닫 기", wCloseButton},
                 {"page switch", wPageSwitch},
                 {"save", wSave}};
    for (const auto& c : cases) {
        TFormMain form;
        const QString file = File();
        ASSERT_TRUE(form.SmiOpen(file));
        // Saved once, so the file is in the form the document writes.
        ASSERT_TRUE(form.SmiSave(file, TTextEncoding::encUtf8));
        const QByteArray saved = ReadBytes(file);
        TFormSyncTool* tool = OpenTool(form);
        tool->edModVal->setText(QStringLiteral("700"));
        tool->btnTest->click();
        ASSERT_TRUE(tool->TestAndSyncChanged()) << c.name;
        switch (c.way) {
            case wEsc: QTest::keyClick(tool, Qt::Key_Escape); break;
            case wTitleBarClose: tool->close(); break;
            case wCloseButton: tool->Btn_Cancel->click(); break;
            case wPageSwitch: form.UI().PageControl1->setCurrentIndex(1); break;
            case wSave: ASSERT_TRUE(form.SmiSave(file, TTextEncoding::encUtf8)) << c.name; break;
        }
        EXPECT_FALSE(tool->TestAndSyncChanged()) << c.name;
        EXPECT_EQ(DocumentSyncs(form), kSyncs) << c.name;
        EXPECT_EQ(ShownSyncs(form), kSyncs) << c.name;
        if (c.way != wPageSwitch) {
            ASSERT_TRUE(form.SmiSave(file, TTextEncoding::encUtf8)) << c.name;
            EXPECT_EQ(ReadBytes(file), saved) << c.name;
        }
        EXPECT_FALSE(form.Modified().GetModified()) << c.name;
    }
}

// A trial of +5000 would turn 55000 into 60000. The autosave copy must hold 55000 and not 60000,
// and afterwards the document holds the original syncs.
TEST_F(SyncToolTest, TheRecoveryCopyOfTheListNeverHoldsATrial) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(File()));
    form.UI().PageControl1->setCurrentIndex(1);
    // The list page is showing and the work is flagged as unsaved SAMI changes before the autosave
    // runs.
    form.SetDataModified(true, TModifiedOf::moSAMI);  // named, unsaved work
    TFormSyncTool* tool = OpenTool(form);
    tool->edModVal->setText(QStringLiteral("5000"));
    tool->btnTest->click();
    ASSERT_TRUE(tool->TestAndSyncChanged());
    form.ActAutoSaveExecute();
    const QString copy = ReadTextFile(form.RecoveryFileName());
    EXPECT_TRUE(copy.contains(QStringLiteral("Start=55000>"))) << copy.toStdString();
    EXPECT_FALSE(copy.contains(QStringLiteral("Start=60000>")));
    EXPECT_EQ(DocumentSyncs(form), kSyncs);
}

// One trial click plus Execute on each of the three pages gives four boxes, all with the same
// text.
TEST_F(SyncToolTest, AnEmptyDocumentHasNothingToChange) {
    TFormMain form;
    TFormSyncTool* tool = OpenTool(form);
    tool->btnTest->click();
    for (const int page : {TFormSyncTool::tpShift, TFormSyncTool::tpRate, TFormSyncTool::tpFrameRate}) {
        tool->PageControl1->setCurrentIndex(page);
        tool->BtnExec->click();
    }
    EXPECT_EQ(boxes.Texts, QStringList(4, QStringLiteral(" 수정할 내용이 없습니다.")));
    EXPECT_FALSE(tool->TestAndSyncChanged());
}

// A shift of 1.5 is not an integer, and a source rate that is empty or 0 is refused. Each case
// shows one box with the message and leaves the syncs and the modified flag unchanged.
TEST_F(SyncToolTest, AFieldThatIsNotANumberChangesNothing) {
    const struct {
        int page;
        const char* modVal;
        const char* srcRate;
        const char* message;
    } cases[] = {
        {TFormSyncTool::tpShift, "1.5", "23.976", "'1.5' is not a valid integer value"},
        {TFormSyncTool::tpFrameRate, "0", "", "'' is not a valid floating point value"},
        {TFormSyncTool::tpFrameRate, "0", "0", "'0' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(File()));
        TFormSyncTool* tool = OpenTool(form);
        tool->PageControl1->setCurrentIndex(c.page);
        tool->edModVal->setText(QLatin1String(c.modVal));
        tool->cmbSrcRate->setCurrentText(QLatin1String(c.srcRate));
        // Cleared after opening, so only the box from Execute is compared.
        boxes.Texts.clear();
        tool->BtnExec->click();
        EXPECT_EQ(boxes.Texts, QStringList{QLatin1String(c.message)});
        EXPECT_EQ(DocumentSyncs(form), kSyncs);
        EXPECT_FALSE(form.Modified().GetModified());
    }
}

// From the start value, three steps up read 300, so each step is 100; four steps down then read
// -100.
TEST_F(SyncToolTest, TheUpDownButtonStepsByAHundred) {
    TFormMain form;
    TFormSyncTool* tool = OpenTool(form);
    for (int i = 0; i < 3; ++i) tool->udUp->click();
    EXPECT_EQ(tool->edModVal->text(), "300");
    for (int i = 0; i < 4; ++i) tool->udDown->click();
    EXPECT_EQ(tool->edModVal->text(), "-100");
}

// The main window closes and is destroyed with a trial still pending; the test passes if that
// completes.
TEST_F(SyncToolTest, ATrialLeftOpenWhenTheWindowGoesIsHarmless) {
    auto form = std::make_unique<TFormMain>();
    ASSERT_TRUE(form->SmiOpen(File()));
    TFormSyncTool* tool = OpenTool(*form);
    tool->edModVal->setText(QStringLiteral("100"));
    tool->btnTest->click();
    EXPECT_TRUE(form->close());
    form.reset();  // the tool goes with the window, touching nothing of it
    SUCCEED();
}
