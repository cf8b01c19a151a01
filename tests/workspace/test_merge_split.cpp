// The merge, split, plain-text and SubRip times + text commands on the real window: questions, dialogs,
// views, names and modified marks.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>

#include "WindowEnv.h"
#include "convert/MergeSplit.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "workspace/HistoryGrid.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"
#include "workspace/fSrtAndTxt.h"

namespace {

// Corpus files are copied into the test folder by CorpusCopy and never opened where they sit.
const QString kCorpus = QStringLiteral(CALVETTA_CORPUS "/sami/");

// A file that cannot be opened reads as an empty array, so it never equals "old" or "mine".
QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes the bytes replace the whole file. The ASSERT in this void helper ends only the
// helper, not the test that called it.
void WriteRaw(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a minimal SAMI document with CRLF line ends. The caller's style classes go after the
// shared P rule inside the commented STYLE block, and the body lines go between the BODY tags.
QString Sami(const QString& styles, const QString& body) {
    return QStringLiteral(
               "<SAMI>\r\n<HEAD>\r\n<TITLE>t</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
               "P {margin-left:2pt; font-size:20pt; color:white;}\r\n") +
           styles + QStringLiteral("-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n") + body +
           QStringLiteral("</BODY>\r\n</SAMI>\r\n");
}

// One class per language with its Name, lang and SAMIType, to pass to Sami as its styles argument.
const QString kKrcc = QStringLiteral(".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n");
const QString kEncc = QStringLiteral(".ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n");

// Korean, two languages, a comment and a clearing sync.
const QString kTwoLanguages = Sami(
    kKrcc + kEncc, QStringLiteral("<!-- 시작 -->\r\n<SYNC Start=1000><P Class=KRCC>첫 자막\r\n"
                                  "<SYNC Start=1000><P Class=ENCC>First\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
                                  "<SYNC Start=3000><P Class=KRCC>둘째<br>똠방각하\r\n"
                                  "<SYNC Start=4000><P Class=KRCC>&nbsp;\r\n"));

// Every paragraph of the document as "sync|class|text", in body order.
QStringList Paragraphs(const TSAMIFile& doc) {
    // Each SYNC node walks its SubNode chain of paragraphs. The class is upper-cased and the text
    // trimmed, so differences of case and surrounding whitespace between a source and a merged
    // document do not count.
    QStringList out;
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        // Comments and other nodes that are not syncs give nothing.
        if (!n->IsSync()) continue;
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode)
            out << QStringLiteral("%1|%2|%3").arg(n->iSync).arg(p->sClass.toUpper(), p->sText.trimmed());
    }
    return out;
}

// Duplicate times are kept as separate entries: kTwoLanguages gives 1000, 1000, 2000, 3000, 4000.
QList<int> Syncs(const TSAMIFile& doc) {
    QList<int> out;
    for (int i = 0; i < doc.BODY.Count(); ++i)
        if (doc.BODY[i]->IsSync()) out << doc.BODY[i]->iSync;
    return out;
}

// The trailing asterisk in the window title is the modified mark the user sees.
bool Starred(const TFormMain& f) { return f.windowTitle().endsWith(QLatin1Char('*')); }

// The base class supplies dir, the temporary folder, and boxes. The tests read the shown messages
// from boxes.Texts and preset answers in boxes.Answers and boxes.PromptAnswers.
class MergeSplitTest : public WindowEnvTest {
protected:
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
    }
    // Writes text in the given encoding, UTF-8 by default, and returns the full path. A loop that
    // calls it again with the same name starts from a fresh file.
    QString File(const QString& name, const QString& text, TTextEncoding e = TTextEncoding::encUtf8) {
        const QString target = dir.filePath(name);
        WriteTextFile(target, text, TTextFormat{e});
        return target;
    }
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    // The copy is then made owner read/write, in case the corpus file is read-only.
    QString CorpusCopy(const char* name) {
        const QString target = dir.filePath(QLatin1String(name));
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(kCorpus + QLatin1String(name), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // Answers the merge commands' open dialog with Name and remembers its title.
    void AnswerMergeFile(TFormMain& form, const QString& name) {
        // Stands in for the open dialog: returning true with fileName set means the user chose
        // name. The title shows which merge asked.
        form.OnAskMergeFile = [this, name](const QString& title, const QString&, QString& fileName) {
            mergeTitle = title;
            fileName = name;
            return true;
        };
    }
    QString mergeTitle;
};

}  // namespace

// Each command sits in the "기타명령" menu with its caption and key, and the text view leaves the key alone.
TEST_F(MergeSplitTest, CommandsAreInTheirMenuWithTheirKeys) {
    // The menu is found by its caption in the menu bar, and the keys are compared in their
    // portable text form.
    TFormMain form;
    const struct {
        const char* name;
        const char* caption;
        const char* key;
    } cases[] = {
        {"ActRawText", "순수 텍스트 얻기(&P)", "Ctrl+T"},
        {"ActAppendMerge", "자막 병합(&V)...", "Ctrl+Ins"},
        {"ActSortMerge", "자막 병합 - 싱크정렬(&X)...", "Shift+Ctrl+Ins"},
        {"ActDivByLang", "언어별 저장하기(&Y)...", "Ctrl+Alt+L"},
        {"ActDivBySync", "자막 나누기 - 싱크 기준(&Z)", "Ctrl+Alt+D"},
        {"ActSrtAndTxt", "SRT 싱크와 자막 TXT 병합(&S)", "Ctrl+Alt+X"},
    };
    QMenu* other = nullptr;
    for (QAction* m : form.menuBar()->actions())
        if (m->text() == QStringLiteral("기타명령(&E)")) other = m->menu();
    ASSERT_NE(other, nullptr);
    for (const auto& c : cases) {
        QAction* a = form.Commands().Action(QLatin1String(c.name));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QLatin1String(c.key), QKeySequence::PortableText)) << c.name;
        EXPECT_TRUE(other->actions().contains(a)) << c.name;
    }
}

// The acceptance path: a corpus file split by language and the parts merged back in sync order hold every
// paragraph of the original at its sync, now in time order.
TEST_F(MergeSplitTest, SplitByLanguageAndSortMergeGiveTheOriginalBack) {
    // The original is also loaded directly, to give the reference paragraphs. That it holds
    // exactly ENCC and KRCC is checked before anything else.
    const QString original = CorpusCopy("ashiskumarsahu_sample.smi");
    TSAMIFile reference;
    reference.LoadSAMI(ReadTextFile(original), 0);
    ASSERT_EQ(reference.LangKind.ToStringList(), QStringList({QStringLiteral("ENCC"), QStringLiteral("KRCC")}));

    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(original));
    QString offeredName, title;
    int offeredType = -1;
    // The hook keeps the offered name and type and returns true with both unchanged. The outputs
    // therefore take the document's own path with the class name inserted before ".smi", in its
    // own encoding (type 0 for UTF-8).
    form.OnAskSplitName = [&](const QString& t, QString& name, int& type) {
        title = t;
        offeredName = name;
        offeredType = type;
        return true;  // the document's own name, its own encoding
    };
    boxes.Texts.clear();
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActDivByLang")));
    EXPECT_EQ(title, QStringLiteral(" 분할될 대표이름을 지정하세요.. (파일명에 클래스명이 추가됨) "));
    EXPECT_EQ(offeredName, original);
    EXPECT_EQ(offeredType, 0) << "the file was read as UTF-8";
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("저장 되었습니다")});
    const QString en = dir.filePath(QStringLiteral("ashiskumarsahu_sample.ENCC.smi"));
    const QString ko = dir.filePath(QStringLiteral("ashiskumarsahu_sample.KRCC.smi"));
    ASSERT_TRUE(QFile::exists(en) && QFile::exists(ko));
    EXPECT_FALSE(form.Modified().GetModified()) << "a split leaves the document as it was";

    // The English half alone holds one language; the Korean half is then merged into it in sync
    // order.
    ASSERT_TRUE(form.SmiOpen(en));
    ASSERT_EQ(form.Document().LangKind.Count(), 1);
    AnswerMergeFile(form, ko);
    boxes.Texts.clear();
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSortMerge")));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(mergeTitle, QStringLiteral("(정렬) 병합할 자막 파일 지정"));

    const TSAMIFile& merged = form.Document();
    // Both lists are sorted because the sort merge reorders paragraphs by time. The check is
    // therefore that the same sync|class|text entries exist, whatever order they are in.
    QStringList want = Paragraphs(reference), got = Paragraphs(merged);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    QList<int> syncs = Syncs(reference);
    std::sort(syncs.begin(), syncs.end());
    // Sorting and removing duplicates from the reference syncs gives the expected shape: one SYNC
    // per distinct time, ascending.
    syncs.erase(std::unique(syncs.begin(), syncs.end()), syncs.end());
    EXPECT_EQ(Syncs(merged), syncs) << "one sync per time, in time order";
    EXPECT_EQ(merged.LangKind.Count(), 2);

    // A sort merge names the result "<open name>.smerged.smi" in the same folder, sets the SAMI
    // and Edit marks, and shows the written document in the text view.
    EXPECT_EQ(form.SmiFileName(), dir.filePath(QStringLiteral("ashiskumarsahu_sample.ENCC.smerged.smi")));
    EXPECT_TRUE(form.Modified().ModifiedSAMI());
    EXPECT_TRUE(form.Modified().ModifiedEdit());
    EXPECT_TRUE(Starred(form));
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), merged.WriteText());
    EXPECT_EQ(form.UI().cmbLangKind->count(), 2);
}

// An append merge on either page: both bodies in file order behind the separator, the view refilled and
// marked, the name changed, the original file untouched.
TEST_F(MergeSplitTest, AppendMergeOnEitherPage) {
    // Sync 500 is lower than every sync in the first file, so its position shows whether the merge
    // appended or sorted.
    const QString second =
        File(QStringLiteral("둘째.smi"), Sami(kKrcc, QStringLiteral("<SYNC Start=500><P Class=KRCC>나중 파일\r\n")));
    // Each page gets a fresh first file and a fresh form; page 0 is the text view and page 1 the
    // list. The history is cleared first, so ExistsUndo shows whether the merge itself recorded an
    // undo step.
    for (const int page : {0, 1}) {
        const QString first = File(QStringLiteral("movie.smi"), kTwoLanguages);
        const QByteArray before = ReadBytes(first);
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(first));
        form.UI().PageControl1->setCurrentIndex(page);
        form.Sync().History().Clear();
        AnswerMergeFile(form, second);
        boxes.Texts.clear();
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActAppendMerge")));
        EXPECT_TRUE(boxes.Texts.isEmpty()) << page << boxes.Texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(mergeTitle, QStringLiteral("병합할 자막 파일 지정"));
        // An append keeps file order: the first file's syncs, then the second file's 500.
        EXPECT_EQ(Syncs(form.Document()), QList<int>({1000, 1000, 2000, 3000, 4000, 500})) << page;
        EXPECT_TRUE(form.Document().WriteText().contains(kAppendMergeSeparator)) << page;
        // An append merge names the result "<open name>.merged.smi".
        EXPECT_EQ(form.SmiFileName(), dir.filePath(QStringLiteral("movie.merged.smi"))) << page;
        EXPECT_TRUE(form.Modified().ModifiedSAMI()) << page;
        EXPECT_TRUE(Starred(form)) << page;
        if (page == 1) {
            EXPECT_TRUE(form.Modified().ModifiedList());
            bool found = false;
            for (int r = 0; r < form.UI().BodyModel->RowCount(); ++r)
                found |= form.UI().BodyModel->Cell(3, r) == QStringLiteral("나중 파일");
            EXPECT_TRUE(found) << "the list shows the merged document";
            EXPECT_FALSE(form.Sync().History().ExistsUndo());
        } else {
            EXPECT_TRUE(form.Modified().ModifiedEdit());
            EXPECT_TRUE(form.CaptionEdit()->GetTextStr().contains(QStringLiteral("나중 파일")));
        }
        EXPECT_EQ(ReadBytes(first), before) << "the merge is not saved";
    }
}

// Edits not yet applied in the text view go into the merge.
TEST_F(MergeSplitTest, MergeTakesTheUnappliedEditsOfTheView) {
    const QString second =
        File(QStringLiteral("둘째.smi"), Sami(kKrcc, QStringLiteral("<SYNC Start=9000><P Class=KRCC>끝\r\n")));
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(File(QStringLiteral("movie.smi"), kTwoLanguages)));
    TSciEdit* e = form.CaptionEdit();
    // The new line goes in before </BODY> in the view but is not applied. Its 5000 still appears
    // between 4000 and the second file's 9000.
    e->GotoPos(e->GetTextBytes().indexOf("</BODY>"));
    e->AddText(QStringLiteral("<SYNC Start=5000><P Class=KRCC>새로 친 줄\r\n"));
    ASSERT_TRUE(form.Modified().ModifiedEdit());
    AnswerMergeFile(form, second);
    form.Commands().Execute(QStringLiteral("ActAppendMerge"));
    EXPECT_EQ(Syncs(form.Document()), QList<int>({1000, 1000, 2000, 3000, 4000, 5000, 9000}));
}

// A merge that cannot be done says so and leaves the document, the view, the name and the marks as they were.
TEST_F(MergeSplitTest, AFailedMergeChangesNothing) {
    // 99999999999 is above the largest 32-bit int, 2147483647, so this file cannot be merged by
    // either command.
    const QString badSync =
        File(QStringLiteral("bad.smi"), Sami(kEncc, QStringLiteral("<SYNC Start=99999999999><P Class=ENCC>x\r\n")));
    // The sort merge refuses a second file that has more than one language, and its message gives
    // the count, [2].
    const QString twoClasses =
        File(QStringLiteral("two.smi"), Sami(kKrcc + kEncc, QStringLiteral("<SYNC Start=1><P Class=KRCC>x\r\n")));
    const struct {
        const char* command;
        QString second;
        const char* message;  // a part of the one message shown
    } cases[] = {
        {"ActAppendMerge", badSync, "병합하지 못했습니다"},
        {"ActSortMerge", badSync, "병합하지 못했습니다"},
        {"ActAppendMerge", dir.filePath(QStringLiteral("없음.smi")), "병합할 자막 파일이 없습니다"},
        {"ActSortMerge", dir.filePath(QStringLiteral("없음.smi")), "병합할 자막 파일이 없습니다"},
        {"ActAppendMerge", QStringLiteral("/proc/self/mem"), "병합하지 못했습니다"},  // opens, cannot be read
        {"ActSortMerge", twoClasses, "현재 [2] 개 언어를 포함하고 있습니다."},
    };
    // A fresh file and form for each case. The document text and the shown text are taken before
    // the command, so any change left by the failed merge would show.
    for (const auto& c : cases) {
        const QString file = File(QStringLiteral("movie.smi"), kTwoLanguages);
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        const QString text = form.Document().WriteText();
        const QString shown = form.CaptionEdit()->GetTextStr();
        AnswerMergeFile(form, c.second);
        boxes.Texts.clear();
        form.Commands().Execute(QLatin1String(c.command));
        // Exactly one message: the failure is reported once and nothing else is asked.
        ASSERT_EQ(boxes.Texts.size(), 1) << c.command << " " << c.second.toStdString();
        EXPECT_TRUE(boxes.Texts[0].contains(QString::fromUtf8(c.message)))
            << c.command << " " << boxes.Texts[0].toStdString();
        EXPECT_EQ(form.Document().WriteText(), text) << c.command << " " << c.second.toStdString();
        EXPECT_EQ(form.CaptionEdit()->GetTextStr(), shown) << c.command;
        EXPECT_EQ(form.SmiFileName(), file) << c.command;
        EXPECT_FALSE(form.Modified().GetModified()) << c.command;
        EXPECT_FALSE(Starred(form)) << c.command;
    }
}

// Without a subtitle to merge into, the merges stop before asking for a file.
TEST_F(MergeSplitTest, MergesNeedASubtitleFirst) {
    // No file is open. On both pages each merge shows its own message, and the file hook never
    // runs.
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"ActAppendMerge", "기본 자막이 없습니다. 자막 로딩 후 병합하세요."},
        {"ActSortMerge", "기본 자막이 없습니다. 자막 로딩 후 병합(정렬) 하세요."},
    };
    for (const int page : {0, 1})
        for (const auto& c : cases) {
            TFormMain form;
            form.UI().PageControl1->setCurrentIndex(page);
            bool asked = false;
            // The hook returns the value it assigns, so it would accept if it were called; asked
            // is the only trace it leaves.
            form.OnAskMergeFile = [&](const QString&, const QString&, QString&) { return asked = true; };
            boxes.Texts.clear();
            form.Commands().Execute(QLatin1String(c.command));
            EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.message)}) << c.command << page;
            EXPECT_FALSE(asked);
        }
}

// Long work shows the busy cursor and a status-bar message while the document is rebuilt, and both go after.
TEST_F(MergeSplitTest, MergeShowsItIsBusy) {
    const QString second =
        File(QStringLiteral("둘째.smi"), Sami(kKrcc, QStringLiteral("<SYNC Start=500><P Class=KRCC>x\r\n")));
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(File(QStringLiteral("movie.smi"), kTwoLanguages)));
    AnswerMergeFile(form, second);
    bool busy = false;
    QString message;
    // The form's own handler is kept and called from the wrapper, so the document update still
    // happens. Sampling inside it sees the cursor and the message while the document is being
    // rebuilt.
    const auto previous = form.OnDocumentChanged;
    form.OnDocumentChanged = [&] {
        busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        message = form.statusBar()->currentMessage();
        if (previous) previous();
    };
    form.Commands().Execute(QStringLiteral("ActAppendMerge"));
    EXPECT_TRUE(busy);
    EXPECT_FALSE(message.isEmpty());
    // Afterwards the override cursor stack is empty and the status message is cleared.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty());
}

// Split outputs that exist are named in one question; "No" writes nothing, "Yes" replaces them all.
TEST_F(MergeSplitTest, SplitsAskOnceBeforeReplacingFiles) {
    // With the prompt answer " 3000 ", the sync split writes "-A" and "-B" files named after 3000,
    // so the spaces are trimmed. The language split writes one file per class.
    const struct {
        const char* command;
        QStringList outputs;
    } commands[] = {
        {"ActDivByLang", {QStringLiteral("movie.KRCC.smi"), QStringLiteral("movie.ENCC.smi")}},
        {"ActDivBySync", {QStringLiteral("movie.3000-A.smi"), QStringLiteral("movie.3000-B.smi")}},
    };
    // Each command runs twice, No first and then Yes, and each run starts with every output
    // already holding "old".
    for (const auto& c : commands)
        for (const int answer : {int(idNo), int(idYes)}) {
            const QString file = File(QStringLiteral("movie.smi"), kTwoLanguages);
            for (const QString& o : c.outputs) WriteRaw(dir.filePath(o), "old");
            TFormMain form;
            ASSERT_TRUE(form.SmiOpen(file));
            form.OnAskSplitName = [](const QString&, QString&, int&) { return true; };
            // The prompt answer is used only by the sync split; the language split asks for no
            // value.
            boxes.PromptAnswers = {QStringLiteral(" 3000 ")};
            boxes.Answers = {answer};
            boxes.Texts.clear();
            form.Commands().Execute(QLatin1String(c.command));
            ASSERT_GE(boxes.Texts.size(), 1) << c.command;
            // The first message lists every existing output, each in native separators.
            for (const QString& o : c.outputs)
                EXPECT_TRUE(boxes.Texts[0].contains(QDir::toNativeSeparators(dir.filePath(o))))
                    << c.command << boxes.Texts[0].toStdString();
            for (const QString& o : c.outputs)
                EXPECT_EQ(ReadBytes(dir.filePath(o)) == "old", answer == idNo) << c.command << " " << o.toStdString();
            // "No" leaves just the question. "Yes" adds a second message after the files are
            // written.
            EXPECT_EQ(boxes.Texts.size(), answer == idNo ? 1 : 2) << c.command << answer;
        }
}

// Split at a sync value: the value itself starts the second file; what is not a number writes nothing.
TEST_F(MergeSplitTest, SplitAtASyncValue) {
    // One form serves every case. Each refused case must leave no "-A" file behind.
    const QString file = File(QStringLiteral("movie.smi"), kTwoLanguages);
    const QString a = dir.filePath(QStringLiteral("movie.3000-A.smi"));
    const QString b = dir.filePath(QStringLiteral("movie.3000-B.smi"));
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(file));

    const struct {
        QStringList answers;  // none: the input box is cancelled
        QStringList messages;
    } cases[] = {
        {{}, {}},
        {{QStringLiteral("   ")}, {}},
        {{QStringLiteral("3초")}, {QStringLiteral("'3초' 은(는) 올바른 정수 값이 아닙니다")}},
        {{QStringLiteral("99999999999")}, {QStringLiteral("'99999999999' 은(는) 올바른 정수 값이 아닙니다")}},
    };
    // No answer (a cancelled box) and a blank answer are both dropped without a message. "3초" and
    // a number too large for an int are each rejected by name.
    for (const auto& c : cases) {
        boxes.PromptAnswers = c.answers;
        boxes.Texts.clear();
        form.Commands().Execute(QStringLiteral("ActDivBySync"));
        EXPECT_EQ(boxes.Texts, c.messages);
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*-A.smi")}).isEmpty());
    }

    // The split value starts the second file: 1000, 1000 and 2000 go to A, and 3000 and 4000 go to
    // B. The document is not marked modified.
    boxes.PromptAnswers = {QStringLiteral("3000")};
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActDivBySync"));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("저장되었습니다")});
    TSAMIFile first, rest;
    first.LoadSAMI(ReadTextFile(a), 0);
    rest.LoadSAMI(ReadTextFile(b), 0);
    EXPECT_EQ(Syncs(first), QList<int>({1000, 1000, 2000}));
    EXPECT_EQ(Syncs(rest), QList<int>({3000, 4000}));
    EXPECT_FALSE(form.Modified().GetModified());
}

// The splits refuse an empty document, and one without a file to name the outputs after.
TEST_F(MergeSplitTest, SplitsOfNothingSaySo) {
    // A form with no document: both splits report that there is nothing to write.
    TFormMain form;
    form.OnAskSplitName = [](const QString&, QString&, int&) { return true; };
    boxes.PromptAnswers = {QStringLiteral("1000")};
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"ActDivByLang", " 저장할 내용이 없습니다."},
        {"ActDivBySync", "나눌 자막 내용이 없습니다. "},
    };
    for (const auto& c : cases) {
        boxes.Texts.clear();
        form.Commands().Execute(QLatin1String(c.command));
        EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.message)}) << c.command;
    }
    // A typed document without a name: nothing lands in the folder the program happened to start in.
    form.CaptionEdit()->LoadFromString(kTwoLanguages);
    form.SetDataModified(true, TModifiedOf::moEdit);
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActDivBySync"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("먼저 저장")));
    EXPECT_EQ(boxes.PromptAnswers.size(), 1) << "no value is asked for";
}

// A split in ANSI of a text code page 949 cannot hold is refused with the reason, and no file is written.
TEST_F(MergeSplitTest, AnsiSplitRefusesWhatCodePage949CannotHold) {
    // U+1F600 is outside code page 949, and the refusal names it in that form. No movie.*.smi file
    // appears.
    QString text = kTwoLanguages;
    text.replace(QStringLiteral("First"), QStringLiteral("First \U0001F600"));
    const QString file = File(QStringLiteral("movie.smi"), text);
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(file));
    // Type 1 in the split-name hook picks ANSI.
    form.OnAskSplitName = [](const QString&, QString&, int& type) {
        type = 1;  // ANSI
        return true;
    };
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActDivByLang"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("U+1F600"))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("movie.*.smi")}).isEmpty());
}

// The SubRip merge: written once with the message naming the file; when the file exists, one question, and
// "No" leaves it; counts that differ write nothing.
TEST_F(MergeSplitTest, SrtAndTxtMergeAsksOnceBeforeReplacing) {
    // The TXT is split into paragraphs at blank lines, and the leading blank line gives none. That
    // leaves "하나" and "둘\r\n셋째 줄", one for each SRT entry. Each keeps its entry's number and
    // times, and the result goes beside the SRT as "<srt name>.merged.srt".
    const QString srt =
        File(QStringLiteral("movie.srt"), QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nold\r\n\r\n"
                                                         "2\r\n00:00:03,000 --> 00:00:04,000\r\nold\r\n"));
    const QString txt = File(QStringLiteral("text.txt"), QStringLiteral("\r\n하나\r\n\r\n\r\n둘\r\n셋째 줄\r\n"));
    const QString out = dir.filePath(QStringLiteral("movie.merged.srt"));
    TFormMain form;
    QString startName;
    form.OnAskSrtAndTxt = [&](const QString& start, QString& s, QString& t) {
        startName = start;
        s = srt;
        t = txt;
        return true;
    };
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSrtAndTxt"));
    EXPECT_EQ(boxes.Texts,
              QStringList{QDir::toNativeSeparators(out) + QStringLiteral(" 파일이 정상적으로 생성되었습니다 ")});
    const QString merged = QStringLiteral(
        "1\r\n00:00:01,000 --> 00:00:02,000\r\n하나\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n둘\r\n셋째 "
        "줄\r\n\r\n");
    EXPECT_EQ(ReadTextFile(out), merged);

    // The output now exists with other bytes. "No" to the single question naming it leaves "mine"
    // in place.
    WriteRaw(out, "mine");
    boxes.Answers = {idNo};
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSrtAndTxt"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QDir::toNativeSeparators(out)));
    EXPECT_EQ(ReadBytes(out), "mine");

    // "Yes" gives two messages, the question and then the success, and the merged text replaces
    // the file.
    boxes.Answers = {idYes};
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSrtAndTxt"));
    EXPECT_EQ(boxes.Texts.size(), 2);
    EXPECT_EQ(ReadTextFile(out), merged);

    QFile::remove(out);
    // One TXT paragraph against two SRT entries: the message gives both counts, nothing is written
    // and the open document stays unmarked.
    WriteRaw(txt, "하나\r\n");
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSrtAndTxt"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("SRT - 2,   TXT - 1"))) << boxes.Texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(form.Modified().GetModified()) << "the document is not touched";
}

// The SRT and TXT dialog keeps itself open with the first problem of its two fields.
TEST_F(MergeSplitTest, SrtAndTxtDialogChecksItsFieldsInOrder) {
    // Problems are reported in field order: a blank SRT field (whitespace only counts as blank), a
    // missing SRT file, a blank TXT field, then a missing TXT file. The second case has both
    // fields wrong but reports only the SRT.
    const QString srt = File(QStringLiteral("a.srt"), QStringLiteral("x"));
    const QString txt = File(QStringLiteral("a.txt"), QStringLiteral("x"));
    const QString none = dir.filePath(QStringLiteral("none"));
    const struct {
        QString srt, txt;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {QStringLiteral("  "), txt, "SRT 파일을 지정하세요"},
        {none, QString(), "SRT 파일이 존재하지 않습니다"},
        {srt, QString(), "TXT 파일을 지정하세요"},
        {srt, none, "TXT 파일이 존재하지 않습니다"},
        {srt + QStringLiteral("  "), txt, nullptr},
    };
    for (const auto& c : cases) {
        // The last case is accepted because the trailing spaces are trimmed, and SrtFileName
        // returns the path without them.
        TFormSrtAndTxt dialog(dir.filePath(QStringLiteral("movie.smi")));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("SRT 자막 과 TXT 파일 선택"));
        dialog.edSrt->setText(c.srt);
        dialog.edTxt->setText(c.txt);
        boxes.Texts.clear();
        dialog.btnOK->click();
        if (c.message) {
            EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.message)}) << c.message;
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.message;
        } else {
            EXPECT_TRUE(boxes.Texts.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.SrtFileName(), srt);
        }
    }
    // The buttons start their file dialog in the document's folder and put the choice into their field.
    TFormSrtAndTxt dialog(dir.filePath(QStringLiteral("movie.smi")));
    QList<int> filters;
    // Filter 0 is asked for by the SRT button and 1 by the TXT button. Each gets the folder of the
    // path the dialog was built with.
    dialog.OnChooseFile = [&](int filter, const QString& folder, QString& name) {
        filters << filter;
        EXPECT_EQ(folder, dir.path());
        name = filter == 0 ? srt : txt;
        return true;
    };
    dialog.btnSrt->click();
    dialog.btnTxt->click();
    EXPECT_EQ(filters, QList<int>({0, 1}));
    EXPECT_EQ(dialog.SrtFileName(), srt);
    EXPECT_EQ(dialog.TxtFileName(), txt);
}

// The plain-text command on either page: one line per caption, the name x.txt, the document marked, the view
// not.
TEST_F(MergeSplitTest, PlainTextReplacesTheDocumentWithItsLines) {
    // The document becomes its caption lines: the name changes to movie.txt, only the SAMI mark is
    // set, and no syncs remain. The comment and the &nbsp; syncs give no line, while <br> is kept
    // as text.
    for (const int page : {0, 1}) {
        const QString file = File(QStringLiteral("movie.smi"), kTwoLanguages);
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        form.UI().PageControl1->setCurrentIndex(page);
        boxes.Texts.clear();
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActRawText")));
        EXPECT_TRUE(boxes.Texts.isEmpty()) << "nothing unsaved, nothing asked";
        EXPECT_EQ(form.SmiFileName(), dir.filePath(QStringLiteral("movie.txt")));
        EXPECT_TRUE(form.Modified().ModifiedSAMI());
        EXPECT_FALSE(form.Modified().ModifiedEdit());
        EXPECT_FALSE(form.Modified().ModifiedList());
        EXPECT_TRUE(Starred(form));
        EXPECT_TRUE(Syncs(form.Document()).isEmpty());
        if (page == 0) {
            // The comment and the clearing syncs give no line.
            EXPECT_EQ(form.CaptionEdit()->GetTextStr(), QStringLiteral("첫 자막\r\nFirst\r\n둘째<br>똠방각하\r\n"));
        } else {
            EXPECT_FALSE(form.Sync().History().ExistsUndo());
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("movie.txt")))) << "not saved yet";
    }
}

// A document made plain is saved as its lines, from either page, and the view keeps showing them.
TEST_F(MergeSplitTest, PlainTextIsSavedAsItsLines) {
    // Saving writes the lines, not SAMI, and clears every mark.
    const QString lines = QStringLiteral("첫 자막\r\nFirst\r\n둘째<br>똠방각하\r\n");
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        const QString file = File(QStringLiteral("movie.smi"), kTwoLanguages);
        const QString txt = dir.filePath(QStringLiteral("movie.txt"));
        QFile::remove(txt);
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        form.UI().PageControl1->setCurrentIndex(page);
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActRawText")));
        boxes.Texts.clear();
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ReadTextFile(txt), lines);
        EXPECT_FALSE(form.Modified().GetModified());
        if (page == 0) EXPECT_EQ(form.CaptionEdit()->GetTextStr(), lines);
        // The text view shows the lines on the way back from the list, and a second save writes them again.
        form.UI().PageControl1->setCurrentIndex(0);
        EXPECT_EQ(form.CaptionEdit()->GetTextStr(), lines);
        form.CaptionEdit()->GotoPos(0);
        form.CaptionEdit()->AddText(QStringLiteral("머리 줄\r\n"));
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
        EXPECT_EQ(ReadTextFile(txt), QStringLiteral("머리 줄\r\n") + lines);
    }
}

// Unsaved work before the plain text: Cancel keeps everything, No goes on without saving, Yes saves first.
TEST_F(MergeSplitTest, PlainTextAsksToSaveUnsavedWork) {
    // The typed comment sets the Edit mark, so the command first asks to save. Cancel keeps the
    // .smi name; No renames without writing; Yes writes the comment into movie.smi and then
    // renames.
    for (const int answer : {int(idCancel), int(idNo), int(idYes)}) {
        const QString file = File(QStringLiteral("movie.smi"), kTwoLanguages);
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        form.CaptionEdit()->GotoPos(0);
        form.CaptionEdit()->AddText(QStringLiteral("<!-- 고침 -->\r\n"));
        ASSERT_TRUE(form.Modified().ModifiedEdit());
        boxes.Answers = {answer};
        boxes.Texts.clear();
        form.Commands().Execute(QStringLiteral("ActRawText"));
        ASSERT_GE(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts[0], QStringLiteral(" 내용이 수정되었습니다. 저장하시겠습니까? "));
        EXPECT_EQ(form.SmiFileName().endsWith(QStringLiteral(".txt")), answer != idCancel) << answer;
        EXPECT_EQ(ReadTextFile(file).contains(QStringLiteral("고침")), answer == idYes) << answer;
    }
}

// After a rename by a command, Ctrl+S asks before writing over a file of that name; a name that is free is
// written without a word.
TEST_F(MergeSplitTest, SaveUnderAMadeUpNameAsksBeforeReplacingAFile) {
    // movie.txt already exists. The first save under the name given by the command asks first and
    // names the full path.
    const struct {
        int answer;     // to "덮어쓰시겠습니까"
        bool replaced;  // x.txt holds the text afterwards
    } cases[] = {
        {idCancel, false},
        {idNo, false},  // the save dialog follows, and is cancelled here
        {idYes, true},
    };
    for (const auto& c : cases) {
        const QString file = File(QStringLiteral("movie.smi"), kTwoLanguages);
        const QString txt = dir.filePath(QStringLiteral("movie.txt"));
        WriteRaw(txt, "someone else's notes");
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        form.Commands().Execute(QStringLiteral("ActRawText"));
        bool dialog = false;
        // The hook records that the save dialog was shown and returns false, which counts as a
        // cancelled dialog, so nothing is written after "No".
        form.OnAskSaveName = [&](const QString&, QString&, int&) { return !(dialog = true); };
        boxes.Answers = {c.answer};
        boxes.Texts.clear();
        form.Commands().Execute(QStringLiteral("ActSave"));
        ASSERT_GE(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains(QDir::toNativeSeparators(txt))) << boxes.Texts[0].toStdString();
        EXPECT_EQ(dialog, c.answer == idNo);
        EXPECT_EQ(ReadBytes(txt) != "someone else's notes", c.replaced) << c.answer;
        EXPECT_EQ(form.Modified().GetModified(), !c.replaced) << c.answer;
        if (c.replaced) {
            // Once written, the name is the document's own: the next save does not ask.
            form.SetDataModified(true, TModifiedOf::moSAMI);
            boxes.Texts.clear();
            form.Commands().Execute(QStringLiteral("ActSave"));
            EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
        }
    }
    // A merged document under a free name is saved at once.
    const QString second =
        File(QStringLiteral("둘째.smi"), Sami(kKrcc, QStringLiteral("<SYNC Start=500><P Class=KRCC>x\r\n")));
    // movie.merged.smi does not exist yet, so the first save writes it without a question and
    // clears the marks.
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(File(QStringLiteral("movie.smi"), kTwoLanguages)));
    AnswerMergeFile(form, second);
    form.Commands().Execute(QStringLiteral("ActAppendMerge"));
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSave"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("movie.merged.smi"))));
    EXPECT_FALSE(form.Modified().GetModified());
}
