// Formatting tags in both views, the caption style boxes, header insertion, the current head's settings and the
// class change of a whole document, on the real window.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFontComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "WindowEnv.h"
#include "document/ColorTable.h"
#include "document/SAMIServices.h"
#include "editor/SciEdit.h"
#include "media/PlayerControl.h"
#include "tools/fHeaderSetting.h"
#include "workspace/FormatText.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

// A head ending just before its body line, so that tests can put kBody right after it to get a
// text with no body line; its P rule sets the size the style boxes rewrite and a single class,
// KRCC.
const QString kHead = QStringLiteral(
    "<SAMI>\r\n<HEAD>\r\n<TITLE>t</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:2pt; text-align:center; font-size:20pt; font-family:Arial, sans-serif; color:white;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n");
// Four syncs: a caption at 1000, a clearing &nbsp; at 2000, then captions at 3000 and 4000 with no
// clear after the last. In kDoc's list these are rows 0 to 3, so row 2 is "둘".
const QString kBody = QStringLiteral(
    "<SYNC Start=1000><P Class=KRCC>\r\n하나\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=3000><P Class=KRCC>\r\n둘\r\n<SYNC Start=4000><P Class=KRCC>\r\n셋\r\n");
const QString kDoc = kHead + QStringLiteral("<BODY>\r\n") + kBody + QStringLiteral("</BODY>\r\n</SAMI>\r\n");

// Writes several lines as one literal split on '|'. For example "|  |<SAMI>" gives "", "  " and
// "<SAMI>". An empty literal gives one empty line, not none.
QStringList Lines(const char* text) { return QString::fromUtf8(text).split(QLatin1Char('|')); }

// Builds a fresh TFormMain for each test. The header class window is answered from chosenClass, so
// a test cancels it by clearing that string.
class FormatTest : public WindowEnvTest {
protected:
    void SetUp() override {
        WindowEnvTest::SetUp();
        // The environment must exist first: the LoadHeader hook below reads MyEnv each time it is
        // called, and the form is built after it.
        StartEnv();
        // As the program binds it: the document core reads the header templates through the environment.
        SAMIServices().LoadHeader = [](const QString& section) {
            QStringList header;
            MyEnv->LoadHeader(section, QString(), header);
            return header;
        };
        form = std::make_unique<TFormMain>();
        // An empty chosenClass returns false, the same answer a cancelled class window gives.
        form->OnAskHeaderClass = [this](QString& name) {
            name = chosenClass;
            return !chosenClass.isEmpty();
        };
    }
    void TearDown() override {
        // Destroys the form while the LoadHeader hook is still bound, then unbinds it. This is the
        // reverse of SetUp's order.
        form.reset();
        SAMIServices().LoadHeader = nullptr;
        WindowEnvTest::TearDown();
    }
    TSciEdit* Edit() { return form->CaptionEdit(); }
    // The text as the text view's document, flags down.
    void ShowText(const QString& text) {
        // The document and the text view get the same text, so both views start from one state.
        form->SetSAMI(nullptr, text, loNone);
        Edit()->LoadFromString(text);
        Edit()->SetModified(false);
    }
    void ToList() {
        form->UI().PageControl1->setCurrentIndex(1);
        // Makes sure the list page really became current, so list tests never run against the text
        // page.
        ASSERT_EQ(form->UI().PageControl1->currentIndex(), 1);
    }
    TSyncListModel* Model() { return form->UI().BodyModel; }
    void SelectRows(int from, int to) {
        QTableView* v = form->UI().sgBodyList;
        // The current index is set first and the selection after it. ClearAndSelect then leaves
        // exactly rows from..to selected, whatever selecting the current row had done.
        v->setCurrentIndex(Model()->index(from, 0));
        v->selectionModel()->select(QItemSelection(Model()->index(from, 0), Model()->index(to, 3)),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void ChooseSize(const QString& size) {
        QComboBox* box = form->UI().cbCaptionSize;
        box->setCurrentIndex(box->findText(size));
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // test emits it to run the form's handler.
        emit box->activated(box->currentIndex());
    }

    std::unique_ptr<TFormMain> form;
    // Defaults to a class that kDoc lacks, so a class change or header insertion visibly takes it.
    QString chosenClass = QStringLiteral("ENCC");
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Where a head ends, and what closing lines are missing

TEST(FormatText, HeadSpanOfAText) {
    struct Case {
        const char* name;
        const char* lines;
        bool found;
        // End is one past the last head line: the body line's successor, or the first sync line
        // when there is no body line. For "<SAMI>|<HEAD>|<SYNC...>" it is 2.
        int first, end;
    } cases[] = {
        {"head up to its body line", "<SAMI>|<HEAD>|</HEAD>|<BODY>|<SYNC Start=1><P>a", true, 0, 4},
        {"blank lines before it", "|  |<SAMI>|<BODY>|x", true, 2, 4},
        {"body tag with attributes", "<SAMI>|<body bgcolor=black>|<SYNC Start=1>", true, 0, 2},
        // Without a body line the head stops before the first sync instead of taking every caption.
        {"no body line", "<SAMI>|<HEAD>|<SYNC Start=1><P>a|b", true, 0, 2},
        {"neither body nor sync", "<SAMI>|<HEAD>|text", false, 0, 0},
        {"a sync on the first line", "<SAMI><BODY><SYNC Start=1>a", false, 0, 0},
        {"first line is not SAMI", "<HEAD>|<SAMI>|<BODY>", false, 0, 0},
    };
    for (const Case& c : cases) {
        const QStringList lines = Lines(c.lines);
        const THeaderSpan s = FindTextHeadSpan(int(lines.size()), [&lines](int i) { return lines[i]; });
        EXPECT_EQ(s.Found, c.found) << c.name;
        // First and End carry meaning only when a head was found.
        if (c.found) EXPECT_EQ(std::pair(s.First, s.End), std::pair(c.first, c.end)) << c.name;
    }
}

TEST(FormatText, ClosingLinesAreAddedOnlyWhenMissing) {
    struct Case {
        const char* text;
        // What must be appended, beginning with a line break. A lower-case "</body>" counts as
        // present, so only "\r\n</SAMI>" is missing in the second case.
        const char* missing;
    } texts[] = {
        {"<SYNC Start=1>a\r\n</BODY>\r\n</SAMI>\r\n", ""},
        {"a\r\n</body>\r\n", "\r\n</SAMI>"},
        {"a\r\n", "\r\n</BODY>\r\n</SAMI>"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(MissingClosingText(QString::fromUtf8(c.text)), QString::fromUtf8(c.missing)) << c.text;

    // Closing lines added to a tail list. A lone "</SAMI>" gets "</BODY>" put before it, and lines
    // already there are not doubled.
    struct TailCase {
        const char* tail;
        const char* expected;
    } tails[] = {
        {"", "</BODY>|</SAMI>"},
        {"</SAMI>", "</BODY>|</SAMI>"},
        {"</BODY>", "</BODY>|</SAMI>"},
        {"</BODY>|</SAMI>", "</BODY>|</SAMI>"},
    };
    for (const auto& c : tails) {
        TStrList tail;
        // Skips the empty literal, because Lines("") would add one empty line rather than none.
        if (*c.tail)
            for (const QString& l : Lines(c.tail)) tail.Add(l);
        AddMissingClosingLines(tail);
        EXPECT_EQ(tail.ToStringList(), Lines(c.expected)) << c.tail;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Tags in the text view

TEST_F(FormatTest, TextViewWrapsTheSelectionOrInsertsTheOpeningTag) {
    ShowText(kDoc);
    TSciEdit* e = Edit();
    const QByteArray bytes = e->GetTextBytes();
    // Scintilla positions are UTF-8 byte offsets, so the search runs on bytes. "하나" is 6 bytes,
    // two characters of 3 bytes each.
    const int32_t at = int32_t(bytes.indexOf("하나"));
    e->SetSel(at, at + QByteArray("하나").size());
    form->FormatSelection(TFormatKind::fkItalic);
    EXPECT_TRUE(e->GetTextStr().contains(QStringLiteral("\r\n<I>하나</I>\r\n")));
    // The edit marks the text view modified, not the list or the document.
    EXPECT_TRUE(form->Modified().ModifiedEdit());

    e->GotoPos(0);
    // With a caret and no selection only the opening tag is inserted, here before "<SAMI>".
    form->FormatSelection(TFormatKind::fkBold);
    EXPECT_TRUE(e->GetTextStr().startsWith(QStringLiteral("<B><SAMI>")));
    EXPECT_FALSE(e->GetTextStr().contains(QStringLiteral("</B>")));
}

TEST_F(FormatTest, ColourOverTwoSyncsIsRefusedOverOneAllowed) {
    ShowText(kDoc);
    TSciEdit* e = Edit();
    form->OnAskColor = [](QColor& c) {
        c = QColor(255, 255, 0);
        return true;
    };
    // Yellow chosen as QColor(255,255,0) is looked up as 0x00FFFF: the colour table keeps red in
    // the lowest byte, as the Red case further down shows.
    const QString colour = ProcessColorTable().ToHtml(0x00FFFF);
    const QByteArray bytes = e->GetTextBytes();
    const int32_t first = int32_t(bytes.indexOf("<SYNC Start=3000>"));
    const int32_t second = int32_t(bytes.indexOf("<SYNC Start=4000>"));
    // Five bytes past the second sync's start reaches into "<SYNC", so the selection touches two
    // syncs and is refused with the count in the message.
    e->SetSel(first, second + 5);
    form->FormatSelection(TFormatKind::fkColor);
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("[2] 개 싱크를 연속해서 선택하셨습니다. 작업할 수 없습니다."));
    // The refusal leaves every byte as it was.
    EXPECT_EQ(e->GetTextBytes(), bytes);

    e->SetSel(first, second);
    form->FormatSelection(TFormatKind::fkColor);
    // The font tag wraps the whole sync, tag line and caption line, when the selection runs up to
    // the next sync.
    EXPECT_TRUE(e->GetTextStr().contains(QStringLiteral("<font color=\"") + colour +
                                         QStringLiteral("\"><SYNC Start=3000><P Class=KRCC>\r\n둘\r\n</font>")));

    // A cancelled colour dialog changes nothing.
    form->OnAskColor = [](QColor&) { return false; };
    const QByteArray before = e->GetTextBytes();
    // Any selection will do here. The dialog is cancelled before anything is written.
    e->SetSel(0, 6);
    form->FormatSelection(TFormatKind::fkColor);
    EXPECT_EQ(e->GetTextBytes(), before);
}

// ---------------------------------------------------------------------------------------------------------------
// Tags in the list

TEST_F(FormatTest, OneListRowGetsTheTagsInItsTextBoxThroughTheClipboard) {
    ShowText(kDoc);
    ToList();
    SelectRows(2, 2);
    // The list panel's text box, which is separate from the row until it is applied.
    QPlainTextEdit* box = form->Sync().EditPanel()->edEditText;
    box->setPlainText(QStringLiteral("xabcx"));
    QTextCursor c = box->textCursor();
    c.setPosition(1);
    c.setPosition(4, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
    form->FormatSelection(TFormatKind::fkBold);
    // Only the selected characters inside the box are wrapped, and the tagged piece also goes to
    // the clipboard.
    EXPECT_EQ(box->toPlainText(), QStringLiteral("x<B>abc</B>x"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<B>abc</B>"));
    EXPECT_EQ(Model()->Cell(3, 2), QStringLiteral("둘")) << "the row changes when it is applied";
}

TEST_F(FormatTest, SeveralListRowsChangeTheCaptionableOnesAsOneUndoStep) {
    // "머리" before the first sync makes row 0 a <TEXT> row. The rows are then <TEXT>, 하나, &nbsp;, 둘
    // and 셋.
    ShowText(kHead + QStringLiteral("<BODY>\r\n머리\r\n") + kBody + QStringLiteral("</BODY>\r\n</SAMI>\r\n"));
    ToList();
    ASSERT_EQ(Model()->Cell(0, 0), QStringLiteral("<TEXT>"));
    ASSERT_EQ(Model()->Cell(3, 2), QStringLiteral("&nbsp;"));
    // Column 3 of rows 0 to 4: the text of every row in the selection.
    const QStringList before{Model()->Cell(3, 0), Model()->Cell(3, 1), Model()->Cell(3, 2), Model()->Cell(3, 3),
                             Model()->Cell(3, 4)};
    SelectRows(0, 4);
    form->FormatSelection(TFormatKind::fkUnderline);
    // The confirmation counts all five selected rows, including the two that are left alone.
    EXPECT_EQ(boxes.Texts.value(0),
              QStringLiteral("[5] 개 행을 연속해서 선택하셨습니다.\r\n선택된 각각에 적용하시겠습니까?"));
    EXPECT_EQ(Model()->Cell(3, 0), before[0]);
    // The <TEXT> row and the clearing &nbsp; row are skipped, and only the three caption rows get
    // the tag.
    EXPECT_EQ(Model()->Cell(3, 1), QStringLiteral("<U>하나</U>"));
    EXPECT_EQ(Model()->Cell(3, 2), before[2]);
    EXPECT_EQ(Model()->Cell(3, 3), QStringLiteral("<U>둘</U>"));
    EXPECT_EQ(Model()->Cell(3, 4), QStringLiteral("<U>셋</U>"));
    EXPECT_TRUE(form->Modified().ModifiedList());
    // The text box shows the current row as it now is, so that moving on does not write the old text back.
    EXPECT_EQ(form->Sync().EditPanel()->Text(), Model()->Cell(3, form->Sync().Grid().Row()));

    // All three row changes are one history step, so a single undo restores them all.
    ASSERT_EQ(form->Sync().History().Index(), 1);
    form->Sync().ActUndo();
    for (int r = 0; r < 5; ++r) EXPECT_EQ(Model()->Cell(3, r), before[r]) << r;

    // Cancelled: nothing.
    boxes.Answers = {idCancel};
    // Rows 1 to 3 after the undo. Row 1 is back to "하나", so an unchanged cell proves the cancel.
    SelectRows(1, 3);
    form->FormatSelection(TFormatKind::fkBold);
    EXPECT_EQ(Model()->Cell(3, 1), before[1]);
}

// ---------------------------------------------------------------------------------------------------------------
// The caption style boxes

TEST_F(FormatTest, SizeBoxRewritesTheTextViewsHeadAndTheOverlayFollows) {
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"CR LF", kDoc},
        // Line feeds only: the head's end is the start of the next line, not two characters past its end.
        {"LF", QString(kDoc).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
        // No body line: the head ends before the first sync and the captions stay.
        {"no body line", kHead + kBody},
    };
    for (const Case& c : cases) {
        ShowText(c.text);
        ChooseSize(QStringLiteral("24"));
        const QString text = Edit()->GetTextStr();
        EXPECT_TRUE(text.contains(QStringLiteral("font-size:24pt"))) << c.name;
        const qsizetype body = text.indexOf(QStringLiteral("<SYNC Start=1000>"));
        ASSERT_GE(body, 0) << c.name;
        // The head is rewritten in whatever line ending the text uses, so the body may follow in
        // either form.
        EXPECT_TRUE(text.mid(body).startsWith(QString(kBody).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))) ||
                    text.mid(body).startsWith(kBody))
            << c.name;
        // The head is replaced, not added to.
        EXPECT_EQ(text.count(QStringLiteral("<SAMI>")), 1) << c.name;
        EXPECT_EQ(form->Document().Font().Size, 24) << c.name;
        // The change reaches the document's font and, from it, the player's caption overlay.
        EXPECT_EQ(form->Media()->Player().Caption().Font().pointSize(), 24) << c.name;
    }
}

TEST_F(FormatTest, StyleBoxesOnTheListChangeTheDocumentsHead) {
    ShowText(kDoc);
    ToList();
    QComboBox* weight = form->UI().cbCaptionWeight;
    // "굵게" is the bold entry. The handler writes font-weight into the P rule.
    weight->setCurrentIndex(weight->findText(QStringLiteral("굵게")));
    emit weight->activated(weight->currentIndex());
    EXPECT_EQ(form->Document().Style().GetValue(QStringLiteral("P"), QStringLiteral("font-weight")),
              QStringLiteral("bold"));
    EXPECT_TRUE(form->Document().Head.Text().contains(QStringLiteral("font-weight:bold")));
    // The head change counts as a document change, so closing asks first.
    EXPECT_TRUE(form->Modified().ModifiedSAMI()) << "closing must ask before the changed head is lost";

    QFontComboBox* font = form->UI().cbCaptionFont;
    font->setEditText(QStringLiteral("굴림"));
    emit font->activated(font->currentIndex());
    EXPECT_EQ(form->Document().Style().GetValue(QStringLiteral("P"), QStringLiteral("font-family")),
              font->currentText() + QStringLiteral(",sans-serif"));
}

TEST_F(FormatTest, StyleBoxWithoutAHeadChangesNothing) {
    const QString text = QStringLiteral("<SYNC Start=1><P>a\r\n");
    ShowText(text);
    ChooseSize(QStringLiteral("30"));
    // A text with no head has nowhere to write the style, so it stays byte for byte the same.
    EXPECT_EQ(Edit()->GetTextStr(), text);
}

// ---------------------------------------------------------------------------------------------------------------
// Header insertion

TEST_F(FormatTest, HeaderInsertionInTheTextView) {
    struct Case {
        const char* name;
        QString text;
        QString tail;  // what the text ends with afterwards
    } cases[] = {
        {"closed body", kBody + QStringLiteral("</BODY>\r\n</SAMI>\r\n"), QStringLiteral("</BODY>\r\n</SAMI>\r\n")},
        {"no closing lines", kBody + QStringLiteral("\r\n\r\n"),
         QStringLiteral("셋\r\n</BODY>\r\n</SAMI>\r\n\r\n\r\n")},
        {"body closed, SAMI not", kBody + QStringLiteral("</BODY>"), QStringLiteral("</BODY>\r\n</SAMI>")},
    };
    for (const Case& c : cases) {
        ShowText(c.text);
        ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActHeadering")));
        const QString text = Edit()->GetTextStr();
        EXPECT_TRUE(text.startsWith(QStringLiteral("<SAMI>\r\n"))) << c.name;
        EXPECT_TRUE(text.endsWith(c.tail)) << c.name << " " << text.right(40).toStdString();
        EXPECT_EQ(text.count(QStringLiteral("</SAMI>"), Qt::CaseInsensitive), 1) << c.name;
        // The caret lands on the first sync. The expected position is the byte length of the text
        // before it, since the editor counts bytes.
        EXPECT_EQ(Edit()->GetCurrentPos(), int32_t(text.left(text.indexOf(QStringLiteral("<SYNC"))).toUtf8().size()))
            << c.name;
        EXPECT_EQ(form->UI().LblExistsHeader->text(), QStringLiteral("헤더有")) << c.name;
        // The document's class list becomes the single class the class window chose.
        EXPECT_EQ(form->Document().LangKind.ToStringList(), QStringList{QStringLiteral("ENCC")}) << c.name;
        EXPECT_TRUE(form->Modified().ModifiedEdit());
    }
    // A head already there (after a blank line too): the message and nothing else.
    for (const QString& text : {kDoc, QStringLiteral("\r\n") + kDoc}) {
        ShowText(text);
        boxes.Texts.clear();
        form->ActHeaderingExecute();
        EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("이미 헤더가 존재합니다. 재설정 기능을 사용하세요"));
        EXPECT_EQ(Edit()->GetTextStr(), text);
    }
    // The class window cancelled: nothing.
    chosenClass.clear();
    ShowText(kBody);
    form->ActHeaderingExecute();
    EXPECT_EQ(Edit()->GetTextStr(), kBody);
}

TEST_F(FormatTest, HeaderInsertionInTheList) {
    ShowText(kDoc);
    ToList();
    form->ActHeaderingExecute();
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("이미 헤더가 존재합니다. 재설정 기능을 사용하세요"));
    // The refusal on the list does not mark anything modified.
    EXPECT_FALSE(form->Modified().GetModified());

    // A new document has no head at all.
    form->ActSmiInitExecute();
    ASSERT_EQ(form->UI().LblExistsHeader->text(), QStringLiteral("헤더無"));
    form->ActHeaderingExecute();
    EXPECT_EQ(form->Document().Head[0], QStringLiteral("<SAMI>"));
    // On the list the head and the closing tail are built as separate line lists of the document.
    EXPECT_EQ(form->Document().Tail.ToStringList(), (QStringList{"</BODY>", "</SAMI>"}));
    EXPECT_EQ(form->UI().LblExistsHeader->text(), QStringLiteral("헤더有"));
    EXPECT_EQ(form->UI().cmbLangKind->currentText(), QStringLiteral("ENCC"));
    EXPECT_TRUE(form->Modified().ModifiedList());
}

// ---------------------------------------------------------------------------------------------------------------
// The current head's settings and the class of the whole document

TEST_F(FormatTest, CurrentHeadSettingsReplaceTheTextViewsHead) {
    ShowText(kDoc);
    QStringList shown;
    form->OnRunHeaderSetting = [&shown](TFormHeaderSetting& w) {
        // The dialog is opened for the current head, and its memo shows that head from "<SAMI>" to
        // "<BODY>".
        EXPECT_EQ(w.Kind(), THeaderSettingKind::hskCurrent);
        shown = w.MemoHeader->toPlainText().split(QLatin1Char('\n'));
        w.edMarginLeft->setText(QStringLiteral("9"));
        // Copies the changed controls into the memo text. The blank lines added next must be
        // dropped when the head is written back.
        w.ControlsToMemo();
        w.MemoHeader->setPlainText(w.MemoHeader->toPlainText() + QStringLiteral("\n\n  \n"));
        EXPECT_TRUE(w.Confirm());
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActCurrentHeaderSetting")));
    EXPECT_EQ(shown.first(), QStringLiteral("<SAMI>"));
    EXPECT_EQ(shown.last(), QStringLiteral("<BODY>"));
    const QString text = Edit()->GetTextStr();
    EXPECT_TRUE(text.contains(QStringLiteral("margin-left:9pt")));
    // BODY is followed directly by the first sync: the memo's trailing blank and whitespace lines
    // are not carried over.
    EXPECT_TRUE(text.contains(QStringLiteral("<BODY>\r\n<SYNC Start=1000>"))) << "trailing blanks of the memo dropped";
    EXPECT_TRUE(text.endsWith(kBody + QStringLiteral("</BODY>\r\n</SAMI>\r\n")));
    // The margin read back is 12 for the 9pt typed, so GetMargin does not return the point value
    // as written.
    EXPECT_EQ(form->Document().GetMargin().Left, 12);
    EXPECT_TRUE(form->Modified().GetModified());

    // Without a head: the message.
    ShowText(kBody);
    boxes.Texts.clear();
    form->ActCurrentHeaderSettingExecute();
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("현재 헤더정보가 없습니다"));
}

TEST_F(FormatTest, ClassChangeOfTheWholeDocument) {
    // Two classes: refused, nothing changes.
    QString two = kDoc;
    // Splits the single class into two, KRCC and ENCC. Class change works only on a document with
    // one class.
    two.replace(QStringLiteral(".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}"),
                QStringLiteral(".KRCC {Name:Korean;}\r\n.ENCC {Name:English;}"));
    ShowText(two);
    form->ActClassAddAllExecute();
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("언어개수가 1개를 초과한 경우는 수정할 수 없습니다"));
    EXPECT_EQ(Edit()->GetTextStr(), two);

    // One class, on the list: every row takes the template's class.
    ShowText(kDoc);
    ToList();
    // Row 3 is current before the change so the test can check the list keeps its place.
    SelectRows(3, 3);
    form->ActClassAddAllExecute();
    // Column 1 is the class column. Every row takes the new class, the clearing row at 2000
    // included.
    for (int r = 0; r < Model()->RowCount(); ++r) EXPECT_EQ(Model()->Cell(1, r), QStringLiteral("ENCC")) << r;
    EXPECT_EQ(form->Sync().Grid().Row(), 3);
    EXPECT_TRUE(form->Document().Head.Text().contains(QStringLiteral(".ENCC {")));
    EXPECT_FALSE(form->Document().Head.Text().contains(QStringLiteral(".KRCC")));
    EXPECT_TRUE(form->Modified().ModifiedList());

    // An empty document.
    form->UI().PageControl1->setCurrentIndex(0);
    // Empties both the document and the text view, so the text page has nothing to change.
    form->Document().Init();
    Edit()->LoadFromString(QString());
    boxes.Texts.clear();
    form->ActClassAddAllExecute();
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("수정할 자막이 없네요..."));
}

TEST_F(FormatTest, SyntaxColourSwitch) {
    QAction* a = form->Commands().Action(QStringLiteral("ActSyntaxColorOn"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isChecked());
    // The lexer id in use while syntax colouring is on. Turning colouring off swaps it, and
    // turning it on again must restore the same one.
    const int lexer = Edit()->DirectCall(QsciScintillaBase::SCI_GETLEXER);
    form->Commands().Execute(QStringLiteral("ActSyntaxColorOn"));
    EXPECT_FALSE(a->isChecked());
    EXPECT_NE(Edit()->DirectCall(QsciScintillaBase::SCI_GETLEXER), lexer);
    form->Commands().Execute(QStringLiteral("ActSyntaxColorOn"));
    EXPECT_EQ(Edit()->DirectCall(QsciScintillaBase::SCI_GETLEXER), lexer);
}

TEST_F(FormatTest, CommandsSitInTheirMenusWithTheirKeysAndButtonsReachThem) {
    struct Case {
        const char* name;
        const char* caption;
        const char* key;
    } cases[] = {
        {"ActHeadering", "헤더넣기(&S)", "F9"},
        {"ActSyntaxColorOn", "자막 편집창 색상 적용(&L)", ""},
        {"ActClassAddAll", "언어 클래스 수정(&U)...", "Ctrl+P"},
        {"ActCurrentHeaderSetting", "현 헤더 재설정(&X)...", "Ctrl+F11"},
        {"ActHeaderSetting", "헤더/클래스 설정하기(&Y)...", ""},
    };
    QStringList inMenus;
    // Collects the object names of the items directly under each top-level menu. Items in deeper
    // submenus are not collected.
    for (QAction* top : form->menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions()) inMenus << a->objectName();
    for (const Case& c : cases) {
        QAction* a = form->Commands().Action(QLatin1String(c.name));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        // An empty key string gives an empty QKeySequence, meaning the command has no shortcut.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.key))) << c.name;
        EXPECT_TRUE(inMenus.contains(QLatin1String(c.name))) << c.name;
    }

    // The text page's tool bar and the list panel's buttons run the formatting.
    ShowText(kDoc);
    auto* bar = form->findChild<QToolBar*>(QStringLiteral("FormatToolBar"));
    ASSERT_NE(bar, nullptr);
    // Caret at 0 with no selection, so the button inserts only the opening tag before "<SAMI>".
    Edit()->GotoPos(0);
    bar->actions().value(3)->trigger();  // strike-out
    EXPECT_TRUE(Edit()->GetTextStr().startsWith(QStringLiteral("<S><SAMI>")));
    ShowText(kDoc);
    ToList();
    // Rows 1 to 3 of kDoc: &nbsp;, 둘 and 셋. The check looks at row 2, whose "둘" gets the tag.
    SelectRows(1, 3);
    auto* bold = form->findChild<QToolButton*>(QStringLiteral("btnFormatB"));
    ASSERT_NE(bold, nullptr);
    bold->click();
    EXPECT_EQ(Model()->Cell(3, 2), QStringLiteral("<B>둘</B>"));
}

TEST_F(FormatTest, ClipboardCommandsReachAnEditableBoxWithTheFocus) {
    form->show();
    // The window must be shown and active for setFocus to give the combo box real focus.
    QApplication::setActiveWindow(form.get());
    QFontComboBox* font = form->UI().cbCaptionFont;
    font->setEditText(QStringLiteral("Serif"));
    font->setFocus();
    ASSERT_TRUE(font->hasFocus());
    font->lineEdit()->selectAll();
    QApplication::clipboard()->clear();
    // ActCopy acts on the focused box's line edit, not on the caption editor.
    ASSERT_TRUE(form->Commands().Execute(QStringLiteral("ActCopy")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Serif"));
}

TEST_F(FormatTest, ClassChangeInTheTextViewTakesUnappliedEditsAlong) {
    ShowText(kDoc);
    TSciEdit* e = Edit();
    // An edit not yet applied to the document goes through the class change.
    const int32_t at = int32_t(e->GetTextBytes().indexOf("셋"));
    e->SetSel(at, at + QByteArray("셋").size());
    // Replaces "셋" in the editor only. The document still holds the old text until the edit is
    // applied.
    e->SetSelText(QStringLiteral("넷"));
    ASSERT_TRUE(form->Modified().ModifiedEdit());
    e->GotoPos(e->PositionFromLine(12));
    form->ActClassAddAllExecute();
    const QString text = e->GetTextStr();
    // Four syncs, four Class= attributes. The head's ".ENCC" rule has no "Class=", so it does not
    // add to the count.
    EXPECT_EQ(text.count(QStringLiteral("Class=ENCC")), 4);
    EXPECT_FALSE(text.contains(QStringLiteral("KRCC")));
    EXPECT_TRUE(text.contains(QStringLiteral("넷")));
    EXPECT_EQ(e->GetCurrentLineNumber(), 12);
}

TEST_F(FormatTest, ColourBoxOffersNamedColoursAndSetsTheParagraphColour) {
    QComboBox* box = form->UI().cbCaptionColor;
    ASSERT_GE(box->findText(QStringLiteral("Red")), 0);
    ASSERT_GE(box->findText(QStringLiteral("MoneyGreen")), 0);
    // Custom colour 15 from the settings is the box's last entry, after the named colours.
    EXPECT_EQ(box->itemText(box->count() - 1), env->IniFile->Read(*cfg::CustomColors[15])) << "custom colours last";
    ShowText(kDoc);
    box->setCurrentIndex(box->findText(QStringLiteral("Red")));
    emit box->activated(box->currentIndex());
    // Red is stored as 0x0000FF, with red in the lowest byte, and written to the head in HTML
    // form.
    EXPECT_EQ(form->Document().Font().Color, 0x0000FFu);
    EXPECT_TRUE(Edit()->GetTextStr().contains(QStringLiteral("color:") + ProcessColorTable().ToHtml(0x0000FF)));
}

TEST_F(FormatTest, CurrentHeadSettingsOnTheListChangeTheDocumentsHead) {
    ShowText(kDoc);
    ToList();
    form->OnRunHeaderSetting = [](TFormHeaderSetting& w) {
        w.cmbAlign->setCurrentIndex(w.cmbAlign->findText(QStringLiteral("Left")));
        EXPECT_TRUE(w.Confirm());
        return int(QDialog::Accepted);
    };
    form->ActCurrentHeaderSettingExecute();
    // "Left" gives alignment 0 in the document and a left-justified caption in the player overlay.
    EXPECT_EQ(form->Document().Alignment(), 0);
    EXPECT_TRUE(form->Document().Head.Text().contains(QStringLiteral("text-align:Left")));
    // The rewritten head still ends with its BODY line, so the captions stay outside it.
    EXPECT_EQ(form->Document().Head[form->Document().Head.Count() - 1], QStringLiteral("<BODY>"));
    EXPECT_EQ(form->Media()->Player().Caption().Alignment, TCaptionAlignment::taLeftJustify);
    EXPECT_TRUE(form->Modified().ModifiedSAMI());
    // Cancelled: nothing.
    const QStringList head = form->Document().Head.ToStringList();
    // A rejected dialog leaves the head's lines exactly as they were.
    form->OnRunHeaderSetting = [](TFormHeaderSetting&) { return int(QDialog::Rejected); };
    form->ActCurrentHeaderSettingExecute();
    EXPECT_EQ(form->Document().Head.ToStringList(), head);
}
