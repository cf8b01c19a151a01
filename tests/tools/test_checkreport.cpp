// The check report window on its own (reuse, copy, save, a finding's line) and the main window's check command
// end to end: F11 on a file with faults, a double click on a finding on either page, a check of 50,000 syncs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../workspace/WindowEnv.h"
#include "app/Settings.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "tools/fCheckReport.h"
#include "workspace/HistoryGrid.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

const QString kFaults = QStringLiteral(CALVETTA_TEST_DATA "/tools/check_faults.smi");

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void Shot(QWidget* w, const char* name) {
    const QString folder = qEnvironmentVariable("CALVETTA_SHOTS");
    if (!folder.isEmpty()) w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A real double click on a line of a text view, as the user gives it.
void DoubleClickLine(TSciEdit* e, int line) {
    const int32_t pos = e->PositionFromLine(line);
    e->GotoPos(pos);
    e->ScrollCaret();
    const int x = int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, long(pos))) + 8;
    const int y = e->PointYFromPosition(pos) + int(e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line)) / 2;
    // The press and release before the double click, as a mouse gives them: the component needs the first click.
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QTest::mouseDClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

// The first report line (0-based) that holds `part`, -1 when none does.
int ReportLine(TFormSyncCheck* w, const QString& part) {
    const TSciStrings& lines = w->edView->Lines();
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Get(i).contains(part)) return i;
    return -1;
}

}  // namespace

TEST(CheckReportWindow, TheLineOfAFinding) {
    struct Case {
        const char* line;
        int expected;
    } const cases[] = {
        {"   (LINE:00014) <SYNC Start=3000> : 3000 -> 2000", 14},
        {"   (LINE:00013) 둘째 자막 > 괄호", 13},
        // A document of 100,000 lines and more: six digits, all of them.
        {"   (LINE:100012) 음수싱크 - x", 100012},
        {"1. 앞싱크가 뒷싱크보다 일찍 나오는 구간 검사", 0},
        {"   --> 확인 사항 1 개 발견", 0},
        {"", 0},
        {"(LINE:)", 0},
        {"(LINE:abc)", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FindingLine(QString::fromUtf8(c.line)), c.expected) << c.line;
}

// The window itself: one at a time, reused while open, a new one after closing; its texts and buttons.
// The report pads its columns with spaces: they only line up in a fixed-width face, and the Windows face it
// asks for by name does not exist here.
TEST(CheckReportWindow, TheKoreanFixedWidthFacesAreFixedWidthHere) {
    for (const char* face : {"굴림체", "돋움체", "바탕체", "궁서체"}) {
        const QFontMetrics m{QFont(QString::fromUtf8(face))};
        EXPECT_EQ(m.horizontalAdvance(QStringLiteral("iiii")), m.horizontalAdvance(QStringLiteral("MMMM"))) << face;
        // Hangul takes two columns, as in the faces the report was laid out for.
        EXPECT_EQ(m.horizontalAdvance(QStringLiteral("가")), m.horizontalAdvance(QStringLiteral("MM"))) << face;
    }
}

TEST(CheckReportWindow, OneWindowReusedUntilClosed) {
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    TFormSyncCheck* w =
        TFormSyncCheck::ShowReport({QStringLiteral("첫 보고"), QStringLiteral("(LINE:00003) x")}, &owner);
    ASSERT_EQ(TFormSyncCheck::Instance(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" Calvetta - 자막 검증 결과"));
    EXPECT_EQ(w->Panel1->text(), QStringLiteral("오류 보고 라인에서 마우스 더블클릭시 해당 라인 찾아줌"));
    EXPECT_TRUE(w->Panel1->font().bold());
    EXPECT_EQ(w->BtnCopy->text(), QStringLiteral("메모리로 복사"));
    EXPECT_EQ(w->BtnSave->text(), QStringLiteral("파일로 저장"));
    EXPECT_EQ(w->BtnClose->text(), QStringLiteral("닫 기"));
    EXPECT_EQ(w->size(), QSize(480, 500));
    EXPECT_EQ(w->edView->CodePage(), 65001);
    Shot(w, "check_report");

    // A second report replaces the first in the same window, caret at the start.
    w->edView->GotoPos(w->edView->GetLength());
    EXPECT_EQ(TFormSyncCheck::ShowReport({QStringLiteral("둘째 보고")}, &owner), w);
    EXPECT_EQ(w->edView->GetTextStr(), QStringLiteral("둘째 보고\r\n"));
    EXPECT_EQ(w->edView->GetCurrentPos(), 0);

    // Esc in the text view, which keeps most keys for itself, closes the window.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->edView, Qt::Key_Escape);
    FlushDeletes();
    ASSERT_EQ(TFormSyncCheck::Instance(), nullptr);
    w = TFormSyncCheck::ShowReport({QStringLiteral("둘째 보고")}, &owner);

    // Closing empties and frees it; the next report makes a new one.
    w->BtnClose->click();
    FlushDeletes();
    EXPECT_EQ(TFormSyncCheck::Instance(), nullptr);
    TFormSyncCheck* again = TFormSyncCheck::ShowReport({QStringLiteral("셋째 보고")}, &owner);
    EXPECT_EQ(TFormSyncCheck::Instance(), again);
    EXPECT_EQ(again->edView->GetTextStr(), QStringLiteral("셋째 보고\r\n"));
    again->close();
    FlushDeletes();
    EXPECT_EQ(TFormSyncCheck::Instance(), nullptr);
}

// The report stays on top of the main window; a message box or input box the main window asks while the report is
// open must come above it, or it opens hidden and the program looks frozen.
TEST(CheckReportWindow, BoxesOfTheMainWindowComeAboveTheReport) {
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    TFormSyncCheck* report = TFormSyncCheck::ShowReport({QStringLiteral("보고")}, &owner);
    ASSERT_TRUE(report->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    TQtMessageUI ui;
    SetMessageUI(&ui);
    const std::function<void()> asks[] = {
        [] { ShowMessageBox(QStringLiteral("헤더가 이미 있습니다."), mbOK, mkInformation); },
        [] { PromptText(QStringLiteral("Calvetta"), QStringLiteral("값"), QString()); },
    };
    for (size_t i = 0; i < std::size(asks); ++i) {
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        bool seen = false;
        Qt::WindowFlags flags;
        QWidget* parent = nullptr;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            seen = true;
            flags = box->windowFlags();
            parent = box->parentWidget();
            box->close();
        });
        asks[i]();
        ASSERT_TRUE(seen) << i;
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint)) << i;
        EXPECT_EQ(parent, &owner) << i;
    }
    SetMessageUI(nullptr);
    report->close();
    FlushDeletes();
}

TEST(CheckReportWindow, DoubleClickGoesOnlyFromAFinding) {
    TFormSyncCheck* w = TFormSyncCheck::ShowReport(
        {QStringLiteral("1. 앞싱크가 뒷싱크보다 일찍 나오는 구간 검사"),
         QStringLiteral("   (LINE:00014) a : 3000 -> 2000"), QStringLiteral("   --> 확인 사항 1 개 발견")},
        nullptr);
    QList<int> asked;
    w->OnGoToLine = [&](int line) { asked.append(line); };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    DoubleClickLine(w->edView, 0);
    DoubleClickLine(w->edView, 2);
    EXPECT_TRUE(asked.isEmpty());
    DoubleClickLine(w->edView, 1);
    EXPECT_EQ(asked, QList<int>{14});
    w->close();
    FlushDeletes();
}

// Copy and save give the text as the view holds it, edits and Korean included; a failed save keeps the window.
TEST(CheckReportWindow, CopyAndSaveTheViewsText) {
    TScriptedUI boxes;
    SetMessageUI(&boxes);
    QTemporaryDir dir;
    TFormSyncCheck* w =
        TFormSyncCheck::ShowReport({QStringLiteral("보고 첫 줄"), QStringLiteral("똠방각하 ☞")}, nullptr);
    w->edView->GotoPos(w->edView->GetLength());
    w->edView->AddText(QStringLiteral("덧붙임"));
    const QByteArray expected = QStringLiteral("보고 첫 줄\r\n똠방각하 ☞\r\n덧붙임").toUtf8();

    w->BtnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), expected);

    const QString file = dir.filePath(QStringLiteral("report.txt"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older, longer report that must not survive");
    }
    w->OnAskSaveName = [](QString&) { return false; };
    w->BtnSave->click();
    EXPECT_EQ(ReadBytes(file), QByteArray("an older, longer report that must not survive")) << "cancelled";
    w->OnAskSaveName = [&](QString& name) {
        name = file;
        return true;
    };
    w->BtnSave->click();
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1) << "no temporary file left";

    w->OnAskSaveName = [&](QString& name) {
        name = dir.filePath(QStringLiteral("missing/report.txt"));
        return true;
    };
    w->BtnSave->click();
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(TFormSyncCheck::Instance(), w);
    EXPECT_EQ(w->edView->GetTextBytes(), expected);
    w->close();
    FlushDeletes();
    SetMessageUI(nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// The main window's check command

class MainWindowCheck : public WindowEnvTest {
protected:
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
    }
    void TearDown() override {
        if (TFormSyncCheck* w = TFormSyncCheck::Instance()) w->close();
        FlushDeletes();
        WindowEnvTest::TearDown();
    }
    // F11 as the user presses it in the text view.
    static TFormSyncCheck* PressF11(TFormMain& form) {
        QTest::keyClick(form.CaptionEdit(), Qt::Key_F11);
        return TFormSyncCheck::Instance();
    }
};

// The commands of this window in their menus, with their captions and keys.
TEST_F(MainWindowCheck, TheCommandsSitInTheirMenusWithTheirKeys) {
    TFormMain form;
    struct Case {
        const char* name;
        const char* caption;
        const char* menu;
        QKeySequence key;
    } const cases[] = {
        {"ActCheck", "자막 검증(&O)...", "기타명령(&E)", QKeySequence(Qt::Key_F11)},
        {"ActLastSync", "마지막 싱크 얻기(&N)", "기타명령(&E)", QKeySequence(Qt::Key_F7)},
        {"ActGoHome", "홈페이지 방문(&S)...", "도움(&W)", QKeySequence()},
    };
    for (const Case& c : cases) {
        QAction* a = form.Commands().Action(QLatin1String(c.name));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->shortcut(), c.key) << c.name;
        bool inMenu = false;
        for (QAction* m : form.menuBar()->actions())
            if (m->text() == QString::fromUtf8(c.menu) && m->menu()) inMenu = m->menu()->actions().contains(a);
        EXPECT_TRUE(inMenu) << c.name;
    }
}

TEST_F(MainWindowCheck, AnEmptyDocumentHasNothingToCheck) {
    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(PressF11(form), nullptr);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral(" 검증할 자막이 없습니다.")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is given back";
}

// F11 on a file with faults lists them; a double click on a finding selects its line of the text.
TEST_F(MainWindowCheck, FindingsLeadToTheirLinesOfTheText) {
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(form.SmiOpen(kFaults));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TSciEdit* e = form.CaptionEdit();
    const int order = e->Lines().ToStringList().indexOf(QStringLiteral("<SYNC Start=2000><P Class=KRCC>셋째 자막")) + 1;
    const int stray =
        e->Lines().ToStringList().indexOf(QStringLiteral("<SYNC Start=3000><P Class=KRCC>둘째 자막 > 괄호")) + 1;
    ASSERT_GT(order, 0) << e->GetTextStr().toStdString();
    ASSERT_GT(stray, 0);

    TFormSyncCheck* w = PressF11(form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    Shot(w, "check_report_faults");
    const QString report = w->edView->GetTextStr();
    EXPECT_TRUE(report.contains(QStringLiteral("(LINE:%1)  : 3000 -> 2000").arg(order, 5, 10, QLatin1Char('0'))))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("(LINE:%1) 둘째 자막 > 괄호").arg(stray, 5, 10, QLatin1Char('0'))))
        << report.toStdString();

    DoubleClickLine(w->edView, ReportLine(w, QStringLiteral(": 3000 -> 2000")));
    EXPECT_EQ(e->GetSelText(), QStringLiteral("<SYNC Start=2000><P Class=KRCC>셋째 자막"));
    EXPECT_EQ(e->LineFromPosition(e->GetSelectionStart()), order - 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << "the main window gets the focus";

    // A second F11 reuses the window.
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(PressF11(form), w);
}

// Unapplied edits of the text view are what is checked, with the lines the user sees (no tidying).
TEST_F(MainWindowCheck, UnappliedEditsAreCheckedAtTheirLines) {
    TFormMain form;
    form.show();
    ASSERT_TRUE(form.SmiOpen(kFaults));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TSciEdit* e = form.CaptionEdit();
    const int body = e->Lines().ToStringList().indexOf(QStringLiteral("<BODY>"));
    ASSERT_GE(body, 0);
    // Two new lines before the captions; the second's text is long enough for the length check.
    e->GotoPos(e->PositionFromLine(body + 1));
    e->AddText(QStringLiteral("<SYNC Start=100><P Class=KRCC>\r\n") + QString(60, QLatin1Char('x')) +
               QStringLiteral("\r\n"));
    ASSERT_TRUE(form.Modified().ModifiedEdit());
    const int order = e->Lines().ToStringList().indexOf(QStringLiteral("<SYNC Start=2000><P Class=KRCC>셋째 자막")) + 1;

    TFormSyncCheck* w = PressF11(form);
    ASSERT_NE(w, nullptr);
    const QString report = w->edView->GetTextStr();
    EXPECT_TRUE(report.contains(QString(60, QLatin1Char('x')))) << report.toStdString();
    const int at = ReportLine(w, QStringLiteral(": 3000 -> 2000"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(FindingLine(w->edView->Lines().Get(at)), order);
    DoubleClickLine(w->edView, at);
    EXPECT_EQ(e->GetSelText(), QStringLiteral("<SYNC Start=2000><P Class=KRCC>셋째 자막"));
}

// On the list page a finding selects the row of its paragraph.
TEST_F(MainWindowCheck, OnTheListPageAFindingSelectsItsRow) {
    TFormMain form;
    form.show();
    ASSERT_TRUE(form.SmiOpen(kFaults));
    form.UI().PageControl1->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Commands().Execute(QStringLiteral("ActCheck"));
    TFormSyncCheck* w = TFormSyncCheck::Instance();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    TStrGrid& grid = form.Sync().Grid();
    struct Case {
        QString finding;
        QString sync;
    } const cases[] = {
        {QStringLiteral(": 3000 -> 2000"), QStringLiteral("2000")},
        {QStringLiteral("둘째 자막 > 괄호"), QStringLiteral("3000")},
    };
    for (const Case& c : cases) {
        grid.SetRow(0);
        const int at = ReportLine(w, c.finding);
        ASSERT_GE(at, 0) << c.finding.toStdString();
        DoubleClickLine(w->edView, at);
        ASSERT_GE(grid.Row(), 0);
        EXPECT_EQ(form.UI().BodyModel->Cell(0, grid.Row()), c.sync) << c.finding.toStdString();
    }
}

// The misspelt words follow the six checks, each at its own line: a word on a paragraph's second line selects that
// line of the text, and on the list page the row of its paragraph.
TEST_F(MainWindowCheck, MisspeltWordsLeadToTheirLines) {
    const QString file = dir.filePath(QStringLiteral("typo.smi"));
    WriteTextFile(
        file,
        QStringLiteral("<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\n.KRCC {Name:한국어; lang:ko-KR;}\r\n"
                       ".ENCC {Name:English; lang:en-US;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
                       "<SYNC Start=1000><P Class=KRCC>학교에 갔다\r\n<P Class=ENCC>The weather<br>\r\nis "
                       "nise\r\n<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n"
                       "</BODY>\r\n</SAMI>\r\n"),
        TTextFormat{TTextEncoding::encUtf8});
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        TFormMain form;
        form.resize(1000, 700);
        form.show();
        ASSERT_TRUE(form.SmiOpen(file));
        form.UI().PageControl1->setCurrentIndex(page);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        TSciEdit* e = form.CaptionEdit();
        TStrGrid& grid = form.Sync().Grid();
        grid.SetRow(0);
        form.Commands().Execute(QStringLiteral("ActCheck"));
        TFormSyncCheck* w = TFormSyncCheck::Instance();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const int section = ReportLine(w, QStringLiteral("8. 맞춤법 검사"));
        const int at = ReportLine(w, QStringLiteral(") nise"));
        ASSERT_GE(section, 0) << w->edView->GetTextStr().toStdString();
        ASSERT_GT(at, section);
        EXPECT_EQ(ReportLine(w, QStringLiteral(") 학교에")), -1);
        DoubleClickLine(w->edView, at);
        if (page == 0) {
            EXPECT_EQ(FindingLine(w->edView->Lines().Get(at)),
                      e->Lines().ToStringList().indexOf(QStringLiteral("is nise")) + 1);
            EXPECT_EQ(e->GetSelText(), QStringLiteral("is nise"));
        } else {
            ASSERT_GE(grid.Row(), 0);
            EXPECT_EQ(form.UI().BodyModel->Cell(0, grid.Row()), QStringLiteral("1000"));
            EXPECT_EQ(form.UI().BodyModel->Cell(1, grid.Row()), QStringLiteral("ENCC"));
        }
        w->close();
        FlushDeletes();
    }

    // With spell checking turned off the report has the six checks alone.
    env->IniFile->WriteBool(cfg::SPELL_CHECK, false);
    TFormMain form;
    form.show();
    ASSERT_TRUE(form.SmiOpen(file));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TFormSyncCheck* w = PressF11(form);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(ReportLine(w, QStringLiteral("6. HTML 태그")), -1);
    EXPECT_EQ(ReportLine(w, QStringLiteral("8. 맞춤법 검사")), -1);
}

// A check of 50,000 syncs: the window stays correct past line 99,999, where the report's numbers get a sixth digit.
TEST_F(MainWindowCheck, ALargeDocumentsFindingsPastLine99999) {
    QString text = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\n.KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n"
        "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    const int n = 50000;
    for (int i = 0; i < n - 1; ++i)
        text += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n%2번째 자막\r\n").arg(i * 2000).arg(i);
    // The last one goes back in time.
    text += QStringLiteral("<SYNC Start=5><P Class=KRCC>\r\n마지막\r\n</BODY>\r\n</SAMI>\r\n");
    const QString file = dir.filePath(QStringLiteral("large.smi"));
    WriteTextFile(file, text, TTextFormat{TTextEncoding::encUtf8});

    TFormMain form;
    form.show();
    ASSERT_TRUE(form.SmiOpen(file));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TSciEdit* e = form.CaptionEdit();
    ASSERT_GT(e->GetLineCount(), 100000);
    TFormSyncCheck* w = PressF11(form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(ReportLine(w, QStringLiteral("싱크태그 수: 50000 개")), -1);
    const int at = ReportLine(w, QStringLiteral(" -> 5"));
    ASSERT_GE(at, 0);
    const int line = FindingLine(w->edView->Lines().Get(at));
    EXPECT_GT(line, 99999);
    DoubleClickLine(w->edView, at);
    EXPECT_EQ(e->LineFromPosition(e->GetSelectionStart()), line - 1);
    EXPECT_TRUE(e->GetSelText().startsWith(QStringLiteral("<SYNC Start=5>"))) << e->GetSelText().toStdString();
}

// ---------------------------------------------------------------------------------------------------------------
// The home page

// There is no home page yet: the item is not offered, and by name (a script) it runs nothing.
TEST_F(MainWindowCheck, TheHomePageItemIsHiddenWhileThereIsNoAddress) {
    ASSERT_TRUE(TFormMain::HomePageUrl().isEmpty());
    TFormMain form;
    QAction* a = form.Commands().Action(QStringLiteral("ActGoHome"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("홈페이지 방문(&S)..."));
    EXPECT_FALSE(a->isVisible());
    int asked = 0;
    form.OnOpenUrl = [&](const QUrl&) {
        ++asked;
        return true;
    };
    EXPECT_FALSE(form.Commands().Execute(QStringLiteral("ActGoHome")));
    a->trigger();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// The timing section: its findings lead to their captions like any other; the fix button serves only a line with a
// one-step fix and makes it as one undo step of the page in use, in the view and in the document.
TEST_F(MainWindowCheck, ATimingFixIsOneUndoStepOnEitherPage) {
    // Without a film the rules count frames of 23.976: a clear at 2000 leaves one frame before the caption at 2040.
    const QString text = QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\n.KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n"
        "</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
        "<SYNC Start=1000><P Class=KRCC>첫째 자막\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
        "<SYNC Start=2040><P Class=KRCC>둘째 자막\r\n<SYNC Start=2400><P Class=KRCC>&nbsp;\r\n"
        "<SYNC Start=5000><P Class=KRCC>셋째 자막\r\n<SYNC Start=7000><P Class=KRCC>&nbsp;\r\n"
        "</BODY>\r\n</SAMI>\r\n");
    const QString file = dir.filePath(QStringLiteral("timing.smi"));
    WriteTextFile(file, text, TTextFormat{TTextEncoding::encUtf8});
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        TFormMain form;
        form.resize(1000, 700);
        form.show();
        ASSERT_TRUE(form.SmiOpen(file));
        form.UI().PageControl1->setCurrentIndex(page);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        const QString before = form.Document().WriteText();
        form.Commands().Execute(QStringLiteral("ActCheck"));
        TFormSyncCheck* w = TFormSyncCheck::Instance();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        if (page == 0) Shot(w, "check_report_timing");
        const int gap = ReportLine(w, QStringLiteral("다음 자막과 간격 좁음"));
        const int shortOne = ReportLine(w, QStringLiteral("너무 짧음"));
        ASSERT_GE(gap, 0) << w->edView->GetTextStr().toStdString();
        ASSERT_GE(shortOne, 0);
        EXPECT_TRUE(w->edView->Lines().Get(gap).contains(QStringLiteral("[고침: 끝 2000 -> 1960]")));
        EXPECT_GT(ReportLine(w, QStringLiteral("7. 타이밍 규칙 검사 (23.976 fps")), ReportLine(w, QStringLiteral("6. HTML")));
        EXPECT_GT(ReportLine(w, QStringLiteral(" END ")), ReportLine(w, QStringLiteral("7. 타이밍"))) << "END stays last";

        // Only a line with a fix enables the button.
        w->edView->GotoPos(w->edView->PositionFromLine(shortOne));
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->BtnFix->isEnabled());
        w->edView->GotoPos(w->edView->PositionFromLine(gap));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->BtnFix->isEnabled(); }, 5000));
        w->BtnFix->click();
        EXPECT_FALSE(w->BtnFix->isEnabled()) << "a fix is made once";
        EXPECT_TRUE(w->edView->Lines().Get(gap).endsWith(QStringLiteral("고침")));
        const QString fixed = form.Document().WriteText();
        EXPECT_TRUE(fixed.contains(QStringLiteral("<SYNC Start=1960><P Class=KRCC>&nbsp;"))) << fixed.toStdString();
        EXPECT_FALSE(fixed.contains(QStringLiteral("Start=2000")));
        if (page == 0) {
            EXPECT_TRUE(form.CaptionEdit()->GetTextStr().contains(QStringLiteral("<SYNC Start=1960>")));
            form.CaptionEdit()->setFocus();
        } else {
            form.UI().sgBodyList->setFocus();
        }
        form.Sync().ActUndo();
        EXPECT_EQ(form.Document().WriteText(), before);
        if (page == 0) EXPECT_FALSE(form.CaptionEdit()->GetTextStr().contains(QStringLiteral("Start=1960")));
        w->close();
        FlushDeletes();
    }
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}
