// The conversion commands on the real window: import of every foreign format, export to SRT, ASF script and
// STL against golden files, failures that must leave the work alone, and the three clean-up commands.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <chrono>
#include <future>

#include "WindowEnv.h"
#include "app/RunMode.h"
#include "convert/SubtitleFormats.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"
#include "editor/SciEdit.h"
#include "tools/fVelEditor.h"
#include "workspace/HistoryGrid.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fConvertOption.h"
#include "workspace/fExport.h"
#include "workspace/fMain.h"

// Drives the main window's import, export and clean-up commands through its command table, and
// checks the results against documents rebuilt straight from the conversion core and against
// golden files. The fixture builds a TFormMain whose import-name, conversion-option and export
// callbacks answer from fixture fields, so a test sets those fields and the message-box answers in
// boxes before it calls Run. The option callback also records what the dialog was shown: the class
// offered first, which controls were enabled, and how often it was asked. Failure tests take a
// TSnapshot of text, name, document and marks before the command and compare it with one taken
// after. TearDown puts back the static import progress delay and work gate that some tests change.
// PrintTo lets gtest print QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Shared corpus of sample subtitles, from a build-supplied macro; the trailing slash lets relative
// corpus paths be appended directly.
const QString kCorpus = QStringLiteral(CALVETTA_CORPUS "/");
// This file's own inputs and golden outputs; tests reach the sibling convert folder from here
// through "../convert/".
const QString kData = QStringLiteral(CALVETTA_TEST_DATA "/convert_cmds/");

// Gives an empty array when the file cannot be opened, so a missing file reads as empty bytes.
QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Tests read a trailing '*' in the window title as the window's unsaved mark.
bool Starred(const TFormMain& f) { return f.windowTitle().endsWith(QLatin1Char('*')); }

// Two captions, each with its clearing sync; the second clearing sync is repeated and the first stands at the
// very time the next caption starts; the second caption holds a blank line.
const char kCleanUpSami[] =
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n.KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n하나\r\n"
    "<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=2000><P Class=KRCC>\r\n둘\r\n\r\n셋\r\n"
    "<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=3500><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=4000><P Class=KRCC>\r\n넷\r\n"
    "<SYNC Start=5000><P Class=KRCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";

// The callbacks installed by NewWindow read the answer fields and write the observed ones, so a
// field changed before Run takes effect on that run.
class ConvertCmdTest : public WindowEnvTest {
protected:
    // Owns the window under test; NewWindow replaces it, and TearDown destroys it before the base
    // fixture is torn down.
    std::unique_ptr<TFormMain> form;
    QString importName;        // what the import dialog answers; empty cancels
    bool optionAnswer = true;  // the conversion option dialog: confirmed or closed
    QString optionClass;       // when set, the class chosen in it
    double optionRate = 0;     // when set, the frame rate chosen in it
    // Counts every call to the option callback; tests reset it by hand when they count one
    // command.
    int optionAsks = 0;
    QString classOffered;  // the class the option dialog showed first
    // Whether the last option dialog enabled its frame-rate list and its SRT choice; each ask
    // overwrites them.
    bool frameRateEnabled = false, srtEnabled = false;
    // Format the export callback chooses; it stays at SRT unless a test sets another.
    TExportFormat exportFormat = efSRT;
    QString exportName;  // empty cancels the export dialog

    // The environment is started before the first window is built, and the window is built here so
    // every test begins with one.
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
        NewWindow();
    }
    // A fresh window whose dialogs the test answers.
    void NewWindow() {
        // The old window is destroyed before the new one is constructed, so the two never exist
        // together.
        form.reset();
        form = std::make_unique<TFormMain>();
        // An empty importName makes the callback return false, which the window treats as a
        // cancelled import dialog.
        form->OnAskImportName = [this](const QString&, QString& name) {
            name = importName;
            return !name.isEmpty();
        };
        // Records what the dialog offered, then overrides the class and rate only when the test
        // set them, so unset fields keep the dialog's first choices.
        form->OnAskConvertOption = [this](bool frameRate, bool srt, TConvertOptions& o) {
            ++optionAsks;
            classOffered = o.ClassName;
            frameRateEnabled = frameRate;
            srtEnabled = srt;
            if (!optionClass.isEmpty()) o.ClassName = optionClass;
            if (optionRate > 0) o.FrameRate = optionRate;
            return optionAnswer;
        };
        // As with import, an empty exportName makes the callback return false and cancels the
        // export.
        form->OnAskExport = [this](const QString&, TExportFormat& format, QString& name) {
            format = exportFormat;
            name = exportName;
            return !name.isEmpty();
        };
    }
    // The progress delay and work gate are static on TFormMain; restoring them to 500 and none
    // keeps one test's settings out of the next.
    void TearDown() override {
        form.reset();
        TFormMain::SetImportProgressDelay(500);
        TFormMain::SetImportWorkGate(nullptr);
        WindowEnvTest::TearDown();
    }

    // QFile::copy does not overwrite, hence the remove first; the owner read/write permissions
    // make the copy writable even when the source is read-only, since tests rewrite these files.
    QString Copy(const QString& from, const QString& name) {
        const QString target = dir.filePath(name);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(from, target)) << from.toStdString();
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // WriteOnly truncates an existing file; the file is closed when f leaves scope, so the bytes
    // are on disk before the caller uses the path.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString target = dir.filePath(name);
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return target;
    }
    // Tests assert true even for commands that end in a refusal box, so the result says the
    // command ran, not that it succeeded.
    bool Run(const char* command) { return form->Commands().Execute(QLatin1String(command)); }

    // What the document of an import is, built straight from the core with the same header and options.
    QString CoreImport(const QString& path, int code, const QString& cls, double rate) {
        TSAMIFile doc;
        TImportOptions o;
        o.Title = QFileInfo(path).fileName();
        o.FrameRate = rate;
        // The header comes from the environment by class and title, so the class chosen in the
        // window changes the expected text.
        MyEnv->LoadHeader(cls, o.Title, o.Header);
        // EXPECT rather than ASSERT: a failed core import still returns whatever text the document
        // holds, and the comparison that follows reports the difference.
        EXPECT_TRUE(ImportFile(doc, code, path, o).Imported);
        return doc.WriteText();
    }

    // The state a failed command must leave: text, name, marks.
    struct TSnapshot {
        // The text view's text, the SMI file name and the document as serialized.
        QString Text, Name, Document;
        bool Edit, List, Sami, Star;
        // The defaulted comparison lets one EXPECT_EQ check all seven fields.
        bool operator==(const TSnapshot&) const = default;
    };
    TSnapshot Snapshot() {
        return {form->CaptionEdit()->GetTextStr(),
                form->SmiFileName(),
                form->Document().WriteText(),
                form->Modified().ModifiedEdit(),
                form->Modified().ModifiedList(),
                form->Modified().ModifiedSAMI(),
                Starred(*form)};
    }
    // An opened document with an unsaved edit in the text view.
    void OpenEdited() {
        // The copy is always named work.smi; failure tests reopen it by that name to start the
        // next case.
        ASSERT_TRUE(form->SmiOpen(Copy(kData + QStringLiteral("export_source.smi"), QStringLiteral("work.smi"))));
        // The inserted SAMI comment is an unsaved text-view edit, so a later import or open first
        // asks whether to save.
        form->CaptionEdit()->SetSel(0, 0);
        form->CaptionEdit()->ReplaceSel("<!-- 편집 -->\r\n");
        ASSERT_TRUE(form->Modified().ModifiedEdit());
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Menus

TEST_F(ConvertCmdTest, CommandsSitInTheirMenusWithTheirKeys) {
    // Each row names the top-level menu caption, the action's object name, its caption and its
    // shortcut.
    const struct {
        const char* menu;
        const char* name;
        const char* caption;
        const char* key;
    } cases[] = {
        {"자막관련(&Y)", "ActImport", "다른 형식자막 가져오기(&M)...", "Ctrl+I"},
        {"자막관련(&Y)", "ActExport", "다른 형식으로 내보내기(&O)...", "Ctrl+Alt+S"},
        {"기타명령(&E)", "ActDelClear", "짧은 클리어-시작 구간 삭제(&Q)", "Ctrl+Del"},
        {"기타명령(&E)", "ActDeleteNL", "공백줄 삭제(&W)", "Ctrl+E"},
        {"기타명령(&E)", "ActDeleteDupClear", "지우기 반복 삭제(&R)", "Shift+Ctrl+Del"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* a = form->Commands().Action(QLatin1String(c.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        // PortableText parsing keeps the expected key independent of the system's locale.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.key), QKeySequence::PortableText));
        bool inMenu = false;
        // Walks the menu bar for the top-level menu with the expected caption and checks that the
        // action is among its entries.
        for (QAction* top : form->menuBar()->actions())
            if (top->menu() && top->text() == QString::fromUtf8(c.menu)) inMenu = top->menu()->actions().contains(a);
        EXPECT_TRUE(inMenu);
    }
}

// The keys reach the commands from the text view, which would otherwise take some of them for itself.
TEST_F(ConvertCmdTest, KeysRunTheCommandsFromTheTextView) {
    // The window is shown and made active so that key clicks are delivered and shortcuts can fire.
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        QKeyCombination key;
        // A null message marks the import key, which opens no box on a new document but asks for a
        // file name.
        const char* message;  // the first box of the command on a new document
        bool importAsked;
    } cases[] = {
        {Qt::CTRL | Qt::Key_Delete, " 수정할 내용이 없습니다.", false},
        {Qt::SHIFT | Qt::CTRL | Qt::Key_Delete, " 작업할 내용이 없습니다  ", false},
        {Qt::CTRL | Qt::Key_E, " 작업할 내용이 없습니다  ", false},
        {Qt::CTRL | Qt::ALT | Qt::Key_S, " 저장할 내용이 없습니다.", false},
        {Qt::CTRL | Qt::Key_I, nullptr, true},
    };
    bool importAsked = false;
    // The comma expression records the ask and returns false, cancelling the import dialog.
    form->OnAskImportName = [&](const QString&, QString&) { return importAsked = true, false; };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        importAsked = false;
        // Only the boxes of this key are compared, so each round starts from an empty list.
        boxes.Texts.clear();
        form->CaptionEdit()->setFocus();
        // The click goes to the text view itself, the case where the editor might consume the key.
        QTest::keyClick(form->CaptionEdit(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(boxes.Texts, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(importAsked, c.importAsked);
        // The document stays empty, so none of these keys reached the editor as text.
        EXPECT_TRUE(form->CaptionEdit()->GetTextStr().isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Import

TEST_F(ConvertCmdTest, ImportsOneFileOfEveryFormat) {
    // Each case gives the file, the core's format code, whether the option dialog enables frame
    // rate and SRT choices, a class to choose (empty keeps the first) and a rate.
    const struct {
        const char* file;
        int code;
        bool frameRate, srt;
        const char* cls;
        double rate;
    } cases[] = {
        {"srt/typical_missing_sequence.srt", ifSrt, false, true, "", 23.976},
        {"sub/subsrt_sample.sub", ifSub, true, false, "ENCC", 25.0},
        {"subviewer/sub_viewer_with_headers.sub", ifSubRip, false, false, "", 23.976},
        {"stl/stl_with_comments.stl", ifSTL, true, false, "", 25.0},
        {"rt/simple.rt", ifRT, false, false, "", 23.976},
        {"ass/typical.ass", ifASS, false, false, "ENCC", 23.976},
        {"ssa/subsrt_sample.ssa", ifASS, false, false, "", 23.976},
        {"../convert/vtt_edge_cases.vtt", ifVTT, false, true, "", 23.976},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Copied under its own file name into the test folder, so the derived SMI name sits beside
        // it there.
        const QString path = Copy(kCorpus + QLatin1String(c.file), QFileInfo(QLatin1String(c.file)).fileName());
        importName = path;
        optionClass = QString::fromLatin1(c.cls);
        optionRate = c.rate;
        boxes.Texts.clear();
        // From the second case on, the previous import is unsaved and the window asks once whether
        // to save it.
        boxes.Answers = {idNo};  // the previous import is not saved
        ASSERT_TRUE(Run("ActImport"));
        // The first case starts from a new document, so no box is expected; later cases expect
        // only the save question.
        EXPECT_EQ(boxes.Texts.size(), &c == cases ? 0 : 1) << boxes.Texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(frameRateEnabled, c.frameRate);
        EXPECT_EQ(srtEnabled, c.srt);
        // When no class is chosen the dialog's first choice, KRCC, stays, and the window's
        // document should then carry KRCC.
        const QString cls = optionClass.isEmpty() ? QStringLiteral("KRCC") : optionClass;
        EXPECT_EQ(form->Document().WriteText(), CoreImport(path, c.code, cls, c.rate));
        EXPECT_TRUE(form->Document().BODY.SyncCount() > 0);
        EXPECT_EQ(form->CaptionEdit()->GetTextStr(), form->Document().WriteText());
        EXPECT_EQ(form->CaptionEdit()->GetCurrentPos(), 0);
        // The SMI name keeps the folder and swaps only the last extension:
        // typical_missing_sequence.srt gives typical_missing_sequence.smi beside it.
        EXPECT_EQ(form->SmiFileName(), QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
                                           QStringLiteral(".smi"));
        // Not saved yet: the view carries the change.
        EXPECT_TRUE(form->Modified().ModifiedEdit());
        EXPECT_FALSE(form->Modified().ModifiedSAMI());
        EXPECT_TRUE(Starred(*form));
        // The playback language box follows the class of the imported document.
        EXPECT_EQ(form->UI().cmbLangKind->currentText(), cls);
    }
}

TEST_F(ConvertCmdTest, ImportOnTheListPageFillsTheListFromItsFirstRow) {
    // Index 1 is the sync list page; importing there must fill the list rather than only the text
    // view.
    form->UI().PageControl1->setCurrentIndex(1);
    importName = Copy(kCorpus + QStringLiteral("srt/typical_missing_sequence.srt"), QStringLiteral("a.srt"));
    ASSERT_TRUE(Run("ActImport"));
    TSyncListModel* m = form->UI().BodyModel;
    EXPECT_GT(m->RowCount(), 3);
    // The first row's first cell shows the first sync's time as a plain number.
    EXPECT_EQ(m->Cell(0, 0), QString::number(form->Document().BODY[0]->iSync));
    EXPECT_EQ(form->Sync().Grid().Row(), 0);
    EXPECT_TRUE(form->Modified().ModifiedList());
    EXPECT_FALSE(form->Modified().ModifiedSAMI());
    // Filling the list from an import leaves nothing in the list's undo history.
    EXPECT_EQ(form->Sync().History().Peek(), nullptr);
}

TEST_F(ConvertCmdTest, ATextFileOfSrtCuesImportsByItsContent) {
    // A .txt extension does not decide the format: the SRT cues inside are recognised and the SRT
    // options are offered.
    importName = Copy(kCorpus + QStringLiteral("srt/typical_missing_sequence.srt"), QStringLiteral("cues.txt"));
    ASSERT_TRUE(Run("ActImport"));
    EXPECT_TRUE(srtEnabled);
    EXPECT_EQ(form->Document().WriteText(), CoreImport(importName, ifSrt, QStringLiteral("KRCC"), 23.976));
    EXPECT_EQ(form->SmiFileName(), dir.filePath(QStringLiteral("cues.smi")));
}

// The subtitle beside the imported file keeps its content: the first save of the import asks for a name.
TEST_F(ConvertCmdTest, AnImportDoesNotTakeTheNameOfAnExistingSubtitle) {
    // A subtitle already named movie.smi sits where movie.srt's import would otherwise be saved.
    const QString korean = Copy(kData + QStringLiteral("export_source.smi"), QStringLiteral("movie.smi"));
    const QByteArray kept = ReadBytes(korean);
    importName = Copy(kCorpus + QStringLiteral("srt/typical_missing_sequence.srt"), QStringLiteral("movie.srt"));
    ASSERT_TRUE(Run("ActImport"));
    // With that name taken, the import gets no file name at all, so nothing can overwrite
    // movie.smi.
    EXPECT_TRUE(form->SmiFileName().isEmpty());
    EXPECT_GT(form->Document().BODY.SyncCount(), 0);
    int asked = 0;
    // Counts the name requests and gives the first save a new name beside the others.
    form->OnAskSaveName = [&](const QString&, QString& name, int&) {
        ++asked;
        name = dir.filePath(QStringLiteral("movie.en.smi"));
        return true;
    };
    ASSERT_TRUE(Run("ActSave"));
    EXPECT_EQ(asked, 1);
    // movie.smi is byte for byte as before, and the new file holds the imported document.
    EXPECT_EQ(ReadBytes(korean), kept);
    EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("movie.en.smi"))), form->Document().WriteText());
}

TEST_F(ConvertCmdTest, ASamiFileChosenForImportOpensAsOpenDoesAskingOnce) {
    OpenEdited();
    importName = Copy(kCorpus + QStringLiteral("sami/multi_language.smi"), QStringLiteral("m.smi"));
    // No discards the edit made by OpenEdited; the question is the only box expected.
    boxes.Answers = {idNo};
    ASSERT_TRUE(Run("ActImport"));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("자막 내용이 수정되었습니다. 저장하시겠습니까?")});
    // A SAMI file skips the conversion options entirely and is opened as it stands.
    EXPECT_EQ(optionAsks, 0);
    EXPECT_EQ(form->SmiFileName(), importName);
    EXPECT_EQ(form->CaptionEdit()->GetTextStr(), ReadTextFile(importName));
    // Opened as a file rather than imported, the document carries no unsaved marks.
    EXPECT_FALSE(form->Modified().GetModified());
}

// Whatever stops an import, the work on screen keeps its text, its name and its marks.
TEST_F(ConvertCmdTest, AnImportThatDoesNotHappenLeavesTheWorkAsItWas) {
    // The corpus SRT used whenever a case gives no bytes of its own.
    const QString srt = kCorpus + QStringLiteral("srt/typical_missing_sequence.srt");
    const struct {
        const char* name;
        QByteArray file;  // the chosen file's bytes; empty: an SRT of the corpus
        int answer;       // to the save question
        bool cancelImport, cancelOptions;
        std::function<void(const QString&)> beforeWork;  // on the import's thread
        const char* message;                             // nullptr: none
    } cases[] = {
        {"unrecognised file", "just some words\r\nand more\r\n", idNo, false, false, nullptr,
         " 식별 할 수 없는 파일유형입니다."},
        {"save question cancelled", {}, idCancel, false, false, nullptr, nullptr},
        {"import dialog cancelled", {}, idNo, true, false, nullptr, nullptr},
        {"option dialog closed", {}, idNo, false, true, nullptr, nullptr},
        {"import fails while it runs",
         {},
         idNo,
         false,
         false,
         [](const QString&) { throw EFileError(QStringLiteral("읽는 중에 오류가 났습니다.")); },
         "읽는 중에 오류가 났습니다."},
        {"file with a byte-order mark alone", QByteArray("\xEF\xBB\xBF"), idNo, false, false, nullptr,
         " 식별 할 수 없는 파일유형입니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenEdited();
        const TSnapshot before = Snapshot();
        // Both sources end up as in.srt in the test folder, so cases differ only in content.
        const QString file = c.file.isEmpty() ? Copy(srt, QStringLiteral("in.srt")) : WriteFile("in.srt", c.file);
        // Cancelling the import dialog is modelled by an empty name.
        importName = c.cancelImport ? QString() : file;
        optionAnswer = !c.cancelOptions;
        // The gate runs on the import's thread before the work; the lambda copies the path and
        // calls the case's function, whose throw makes the import fail while it runs.
        TFormMain::SetImportWorkGate(c.beforeWork ? std::function<void()>([&c, file] { c.beforeWork(file); })
                                                  : std::function<void()>());
        boxes.Answers = {c.answer};
        boxes.Texts.clear();
        ASSERT_TRUE(Run("ActImport"));
        // Cleared at once so the reopen below and later cases do not run this case's gate.
        TFormMain::SetImportWorkGate(nullptr);
        // Comparing the whole snapshot covers text, name, serialized document and all three marks
        // together.
        EXPECT_EQ(Snapshot(), before);
        // Every case starts from OpenEdited's unsaved edit, so the save question always comes
        // first, even when it is cancelled.
        QStringList expected{QStringLiteral("자막 내용이 수정되었습니다. 저장하시겠습니까?")};
        if (c.message) expected.append(QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.Texts, expected);
        // Reopening work.smi with false discards whatever this case left before the next
        // OpenEdited.
        form->SmiOpen(dir.filePath(QStringLiteral("work.smi")), false);  // next case from a fresh state
        // Only one case closes the option dialog, so the answer is restored for the rest.
        optionAnswer = true;
    }
}

// A long import shows its progress window while the events run, and the document stays whole until the new one
// is complete.
TEST_F(ConvertCmdTest, ALongImportShowsProgressWhileTheDocumentStaysWhole) {
    OpenEdited();
    const QString before = form->Document().WriteText();
    const QString file = Copy(kCorpus + QStringLiteral("ass/typical.ass"), QStringLiteral("long.ass"));
    // A zero delay shows the progress window as soon as the import starts.
    TFormMain::SetImportProgressDelay(0);
    std::promise<void> release;
    // A shared future can be copied into the gate; the import thread waits on it until look
    // releases it.
    std::shared_future<void> released = release.get_future().share();
    // Bounded, so that a window that never shows its progress fails here instead of hanging the run.
    TFormMain::SetImportWorkGate([released] { released.wait_for(std::chrono::seconds(60)); });
    bool progressSeen = false;
    QString documentMeanwhile;
    // Runs in the progress window's event loop; lets the import go on once it has looked.
    std::function<void()> look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) progressSeen = true;
        for (QProgressDialog* p : form->findChildren<QProgressDialog*>())
            if (p->isVisible()) progressSeen = true;
        documentMeanwhile = form->Document().WriteText();
        // Releasing after looking lets the import finish; before this, the import thread is still
        // held by the gate.
        release.set_value();
    };
    // The zero-length timer fires only when an event loop runs, which is inside Run while the
    // import waits, so look sees the import in progress.
    QTimer::singleShot(0, form.get(), look);
    importName = file;
    boxes.Answers = {idNo};
    ASSERT_TRUE(Run("ActImport"));
    EXPECT_TRUE(progressSeen);
    // The document read mid-import must still be the one opened before it.
    EXPECT_EQ(documentMeanwhile, before);
    EXPECT_EQ(form->Document().WriteText(), CoreImport(file, ifASS, QStringLiteral("KRCC"), 23.976));
    // Afterwards the progress window is either gone or hidden.
    EXPECT_TRUE(form->findChildren<QProgressDialog*>().isEmpty() ||
                !form->findChildren<QProgressDialog*>().first()->isVisible());
}

// The import gets the bytes its format was recognised from: a file removed, emptied or rewritten (to the same size)
// while the import runs is imported as it was read.
TEST_F(ConvertCmdTest, AFileChangedAfterItWasRecognisedIsImportedAsItWasRead) {
    const QString srt = kCorpus + QStringLiteral("srt/typical_missing_sequence.srt");
    // Three ways to change the file after recognition: removed, emptied, and rewritten in place.
    const std::function<void(const QString&)> changes[] = {
        [](const QString& f) { QFile::remove(f); },
        [](const QString& f) { QFile(f).open(QIODevice::WriteOnly | QIODevice::Truncate); },
        [](const QString& f) {
            QFile file(f);
            // If the file cannot be opened for rewriting, the case leaves it untouched.
            if (!file.open(QIODevice::ReadWrite)) return;
            QByteArray bytes = file.readAll();
            // "00:00:" and "00:11:" are the same length, so the rewritten file keeps its size
            // while every matching time changes.
            bytes.replace("00:00:", "00:11:");
            // Writing from the start without truncating keeps the size unchanged.
            file.seek(0);
            file.write(bytes);
        },
    };
    for (const auto& change : changes) {
        // Each change gets a fresh window, so one round's import cannot affect the next.
        NewWindow();
        OpenEdited();
        const QString file = Copy(srt, QStringLiteral("in.srt"));
        // The expected document is built before the gate changes the file, from the bytes as first
        // read.
        const QString expected = CoreImport(file, ifSrt, QStringLiteral("KRCC"), 23.976);
        // change is captured by reference, which stays valid because the loop variable outlives
        // Run.
        TFormMain::SetImportWorkGate([&change, file] { change(file); });
        importName = file;
        boxes.Answers = {idNo};
        boxes.Texts.clear();
        ASSERT_TRUE(Run("ActImport"));
        TFormMain::SetImportWorkGate(nullptr);
        // Only the save question: the changed file produces no error box.
        EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("자막 내용이 수정되었습니다. 저장하시겠습니까?")});
        EXPECT_EQ(form->Document().WriteText(), expected);
    }
}

// While an import runs no other window may edit the document it is about to replace: the script editor's Run does
// not answer a click then (and does once the import is done).
TEST_F(ConvertCmdTest, AnImportKeepsTheOtherWindowsWaiting) {
    ASSERT_TRUE(Run("ActScriptEditor"));
    // The script editor is reached through its single instance, which the command just opened.
    TFormVelEditor* editor = TFormVelEditor::Instance();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    // Running this script would show a box with "ran", so a run shows up in boxes.Texts.
    editor->ActiveEditor()->SetTextStr(QStringLiteral("MESSAGEBOX('ran')"));
    QToolButton* run = nullptr;
    // The Run button is found as the tool button whose default action is the editor's execute
    // action.
    for (QToolButton* b : editor->findChildren<QToolButton*>())
        if (b->defaultAction() == editor->ActExecute) run = b;
    ASSERT_NE(run, nullptr);
    // The click is sent to the editor's window at the button's centre, so it takes the same route
    // as a user's click.
    auto clickRun = [&] {
        QTest::mouseClick(editor->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          run->mapTo(editor, run->rect().center()));
    };
    const QString file = Copy(kCorpus + QStringLiteral("ass/typical.ass"), QStringLiteral("long.ass"));
    TFormMain::SetImportProgressDelay(0);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the import on its thread until the click below has been made.
    TFormMain::SetImportWorkGate([released] { released.wait_for(std::chrono::seconds(60)); });
    bool clicked = false;
    // Runs in the event loop while the import is held: clicks Run, then lets the import go on.
    std::function<void()> click = [&] {
        clickRun();
        clicked = true;
        release.set_value();
    };
    QTimer::singleShot(0, form.get(), click);
    importName = file;
    boxes.Texts.clear();
    ASSERT_TRUE(Run("ActImport"));
    EXPECT_TRUE(clicked);
    // The click made during the import did not run the script.
    EXPECT_FALSE(boxes.Texts.contains(QStringLiteral("ran"))) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->Document().WriteText(), CoreImport(file, ifASS, QStringLiteral("KRCC"), 23.976));
    // The same click after the import completes does run it.
    clickRun();
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("ran")));
}

// What the window says after an import: the MicroDVD frame rate it used (the one the file declares stands
// chosen first), and the cues it left out. A file far over 10 MiB imports as a small one does.
TEST_F(ConvertCmdTest, ImportSaysTheRateUsedAndTheCuesLeftOut) {
    // The first cue declares the frame rate the dialog offers first, and the {x} end frame cannot
    // be read, so only the middle cue imports, as a start and a clearing sync.
    const QString sub = WriteFile("declared.sub", "{1}{1}25\n{25}{50}A\n{75}{x}lost\n");
    // This first cue has a negative start time and is the one cue left out of the big file.
    QString bigText = QStringLiteral("1\n-00:00:01,000 --> 00:00:02,000\nlost\n\n");
    // 200000 cues of 5 ms at 10 ms steps: the first runs 2000 to 2005 ms, the next 2010 to 2015,
    // and each adds a start and a clearing sync, giving the 400000 syncs expected.
    for (int i = 0; i < 200000; ++i)
        bigText += QString::number(i + 2) + QStringLiteral("\n") + MsToSrtTime(2000 + i * 10) + QStringLiteral(" --> ") +
                   MsToSrtTime(2005 + i * 10) + QStringLiteral("\n긴 파일의 자막 줄 하나, 열 번째 자막마다 하나씩\n\n");
    const QString srt = WriteFile("big.srt", bigText.toUtf8());
    // 10485760 bytes is 10 MiB, so this confirms the file really is over that size.
    ASSERT_GT(QFileInfo(srt).size(), 10485760);
    double offered = 0;
    // Replaces the fixture's callback to record the rate offered first, applying the chosen rate
    // only when one is set.
    form->OnAskConvertOption = [&](bool, bool, TConvertOptions& o) {
        offered = o.FrameRate;
        if (optionRate > 0) o.FrameRate = optionRate;
        return true;
    };
    const struct {
        QString file;
        double chosen;  // 0: left as offered
        double offered;
        const char* note;
        int syncs;
    } cases[] = {
        {sub, 0, 25.0, "프레임 속도 25.000 (파일에 적힌 값), 시간을 읽을 수 없거나 범위를 벗어난 자막 1개는 가져오지 않았습니다", 2},
        {sub, 30.0, 25.0, "프레임 속도 30.000, 시간을 읽을 수 없거나 범위를 벗어난 자막 1개는 가져오지 않았습니다", 2},
        {srt, 0, 23.976, "시간을 읽을 수 없거나 범위를 벗어난 자막 1개는 가져오지 않았습니다", 400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        importName = c.file;
        optionRate = c.chosen;
        boxes.Texts.clear();
        boxes.Answers = {idNo};
        ASSERT_TRUE(Run("ActImport"));
        // Only the question whether to save the import before.
        EXPECT_EQ(boxes.Texts.size(), &c == cases ? 0 : 1) << boxes.Texts.join(QLatin1Char('|')).toStdString();
        // The SRT case still offers the dialog's default rate, since SRT carries times rather than
        // frames.
        EXPECT_DOUBLE_EQ(offered, c.offered);
        EXPECT_EQ(form->Document().BODY.SyncCount(), c.syncs);
        // The note is appended to the first status panel's text, so the check is on its end.
        EXPECT_TRUE(form->UI().StatusPanels[0]->text().endsWith(QString::fromUtf8(c.note)))
            << form->UI().StatusPanels[0]->text().toStdString();
    }
}

// A foreign subtitle at start-up is imported with the first choices of the option dialog; a dropped one asks.
TEST_F(ConvertCmdTest, GivenAndDroppedForeignFilesAreImported) {
    // A MicroDVD file given on the command line at start-up.
    const QString sub = Copy(kCorpus + QStringLiteral("sub/subsrt_sample.sub"), QStringLiteral("given.sub"));
    // The program started with the file: it opens once the window is on screen.
    SetProgramArguments({sub});
    form->show();
    // Waits until the window has imported the file and taken the derived SMI name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SmiFileName() == dir.filePath(QStringLiteral("given.smi")); }))
        << form->SmiFileName().toStdString();
    // Cleared so later windows do not import the file again.
    SetProgramArguments({});
    // At start-up no dialog is shown; the expected document uses the dialog's first choices, KRCC
    // and 23.976.
    EXPECT_EQ(optionAsks, 0);
    EXPECT_EQ(form->Document().WriteText(), CoreImport(sub, ifSub, QStringLiteral("KRCC"), 23.976));
    EXPECT_EQ(form->SmiFileName(), dir.filePath(QStringLiteral("given.smi")));

    boxes.Answers = {idNo};
    optionRate = 25.0;
    // The upper-case extension is still recognised as MicroDVD when dropped.
    const QString srt = Copy(kCorpus + QStringLiteral("sub/subsrt_sample.sub"), QStringLiteral("dropped.SUB"));
    // AcceptFiles is the drop path, which asks for options unlike start-up.
    form->AcceptFiles({srt});
    EXPECT_EQ(optionAsks, 1);
    EXPECT_TRUE(frameRateEnabled);
    EXPECT_EQ(form->Document().WriteText(), CoreImport(srt, ifSub, QStringLiteral("KRCC"), 25.0));
    EXPECT_EQ(form->SmiFileName(), dir.filePath(QStringLiteral("dropped.smi")));

    // A dropped WebVTT file: the options it shares with SRT are offered.
    boxes.Answers = {idNo};
    // Reset so the count covers only the WebVTT drop.
    optionAsks = 0;
    // The data path climbs into the sibling convert folder for this sample.
    const QString vtt = Copy(kData + QStringLiteral("../convert/vtt_crlf_bom.vtt"), QStringLiteral("dropped.vtt"));
    form->AcceptFiles({vtt});
    EXPECT_EQ(optionAsks, 1);
    EXPECT_TRUE(srtEnabled);
    EXPECT_FALSE(frameRateEnabled);
    // optionRate is still 25 from the previous drop, so the dialog hands 25 on and the expected
    // document is built with it.
    EXPECT_EQ(form->Document().WriteText(), CoreImport(vtt, ifVTT, QStringLiteral("KRCC"), 25.0));
    EXPECT_EQ(form->Document().BODY.SyncCount(), 6);

    // A dropped file of no known format is refused before anything is asked.
    const TSnapshot before = Snapshot();
    boxes.Texts.clear();
    // A .txt file whose content matches no format is refused with the unrecognised-type box and no
    // save question.
    form->AcceptFiles({WriteFile("notes.txt", "nothing to import\n")});
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral(" 식별 할 수 없는 파일유형입니다.")});
    EXPECT_EQ(Snapshot(), before);
}

// ---------------------------------------------------------------------------------------------------------------
// Export

TEST_F(ConvertCmdTest, ExportsTheChosenLanguageAsTheGoldenFiles) {
    // Each case gives the format, the language box index, a rate for STL (0 for formats that ask
    // none) and the golden file name.
    const struct {
        TExportFormat format;
        int language;  // index in the playback language box
        double rate;
        const char* golden;
    } cases[] = {
        {efSRT, 1, 0, "export_encc.srt"},       {efSRT, 0, 0, "export_krcc.srt"},
        {efASFScript, 0, 0, "export_krcc.xml"}, {efSTL, 0, 29.97, "export_krcc_2997.stl"},
        {efSTL, 1, 25.0, "export_encc_25.stl"}, {efVTT, 0, 0, "export_krcc.vtt"},
        {efVTT, 1, 0, "export_encc.vtt"},
    };
    // Opened once; each case only switches the language and format, and exporting never changes
    // the document.
    ASSERT_TRUE(form->SmiOpen(Copy(kData + QStringLiteral("export_source.smi"), QStringLiteral("work.smi"))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        // Index 0 exports KRCC and index 1 ENCC, matching the golden file names.
        form->UI().cmbLangKind->setCurrentIndex(c.language);
        exportFormat = c.format;
        exportName = dir.filePath(QLatin1String(c.golden));
        optionRate = c.rate;
        optionAsks = 0;
        boxes.Texts.clear();
        ASSERT_TRUE(Run("ActExport"));
        // Only the STL export asks the option dialog, for its frame rate.
        EXPECT_EQ(optionAsks, c.format == efSTL ? 1 : 0);
        if (c.format == efSTL) EXPECT_TRUE(frameRateEnabled);
        EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("저장 되었습니다")});
        const QString golden = kData + QLatin1String(c.golden);
        // When set, the golden file is replaced by this run's output before the comparison, so
        // that comparison then checks the file against itself.
        if (qEnvironmentVariableIsSet("CALVETTA_WRITE_GOLDEN")) {
            QFile::remove(golden);
            QFile::copy(exportName, golden);
        }
        EXPECT_EQ(ReadBytes(exportName), ReadBytes(golden));
    }
    // An export changes neither the document nor its marks.
    EXPECT_FALSE(form->Modified().GetModified());
}

// The option window of an STL export asks for a language class: it starts at the language box's, and the one
// chosen there is written, whatever the box says.
TEST_F(ConvertCmdTest, StlExportWritesTheLanguageChosenForIt) {
    // The language box says one class while the option dialog may choose another; the chosen one
    // decides the output.
    ASSERT_TRUE(form->SmiOpen(Copy(kData + QStringLiteral("export_source.smi"), QStringLiteral("work.smi"))));
    exportFormat = efSTL;
    optionRate = 25.0;
    const struct {
        int box;
        const char* chosen;  // empty: the dialog's first choice
        const char* offered;
        const char* golden;
    } cases[] = {
        {1, "", "ENCC", "export_encc_25.stl"},
        {0, "ENCC", "KRCC", "export_encc_25.stl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        form->UI().cmbLangKind->setCurrentIndex(c.box);
        optionClass = QString::fromUtf8(c.chosen);
        // A distinct name per box value keeps the two outputs apart.
        exportName = dir.filePath(QStringLiteral("out%1.stl").arg(c.box));
        ASSERT_TRUE(Run("ActExport"));
        // The class offered first always follows the language box.
        EXPECT_EQ(classOffered, QLatin1String(c.offered));
        EXPECT_EQ(ReadBytes(exportName), ReadBytes(kData + QLatin1String(c.golden)));
    }
}

TEST_F(ConvertCmdTest, ExportTakesTheTextViewsUnappliedEdits) {
    ASSERT_TRUE(form->SmiOpen(Copy(kData + QStringLiteral("export_source.smi"), QStringLiteral("work.smi"))));
    TSciEdit* e = form->CaptionEdit();
    // The offset is taken from the UTF-8 bytes because the editor's selection positions count
    // bytes, and the Korean text before it makes that differ from the character index.
    const int32_t at = int32_t(e->GetTextStr().toUtf8().indexOf("An hour later"));
    // Selects the two bytes of "An" so ReplaceSel turns the line into "One hour later".
    e->SetSel(at, at + 2);
    e->ReplaceSel("One");
    // ENCC is the language that holds this line, so the edit must reach the export without being
    // applied first.
    form->UI().cmbLangKind->setCurrentIndex(1);
    exportName = dir.filePath(QStringLiteral("edited.srt"));
    ASSERT_TRUE(Run("ActExport"));
    EXPECT_TRUE(ReadTextFile(exportName).contains(QStringLiteral("One hour later")));
}

TEST_F(ConvertCmdTest, ExportsThatWriteNothing) {
    // Each case says whether a document is opened, the format, which dialog is cancelled or
    // closed, text added to the first caption, and the expected box.
    const struct {
        const char* name;
        bool open;
        TExportFormat format;
        bool cancelDialog, cancelOptions;
        QString extraText;  // put into the first caption
        const char* message;
    } cases[] = {
        {"empty document", false, efSRT, false, false, {}, " 저장할 내용이 없습니다."},
        {"export dialog cancelled", true, efSRT, true, false, {}, nullptr},
        {"frame rate dialog closed", true, efSTL, false, true, {}, nullptr},
        {"character outside code page 949", true, efSTL, false, false, QStringLiteral("\U0001F600"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case, so the empty-document case really has nothing open.
        NewWindow();
        if (c.open) {
            // The added character is written into the source as UTF-8, so it survives into the
            // loaded document and reaches the STL encoder.
            QString text = ReadTextFile(kData + QStringLiteral("export_source.smi"));
            text.replace(QStringLiteral("첫 번째 자막"), QStringLiteral("첫 번째 자막") + c.extraText);
            const QString work = dir.filePath(QStringLiteral("work.smi"));
            WriteTextFile(work, text, TTextFormat{TTextEncoding::encUtf8});
            ASSERT_TRUE(form->SmiOpen(work));
        }
        exportFormat = c.format;
        // Every non-cancelled case targets out.stl, even the SRT one, so a single existence check
        // covers all cases.
        exportName = c.cancelDialog ? QString() : dir.filePath(QStringLiteral("out.stl"));
        optionAnswer = !c.cancelOptions;
        boxes.Texts.clear();
        ASSERT_TRUE(Run("ActExport"));
        // No case may leave a file behind, including a partial one from the refused export.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.stl"))));
        if (!c.message) {
            EXPECT_TRUE(boxes.Texts.isEmpty());
        } else if (*c.message) {
            EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.message)});
        } else {
            // The refusal names the character and its cue, and nothing is reported as saved.
            ASSERT_EQ(boxes.Texts.size(), 1);
            // The refusal quotes the character and its code point.
            EXPECT_TRUE(boxes.Texts.first().contains(QStringLiteral("\"\U0001F600\"(U+1F600)")));
            // It ends with the offending cue as its line would appear, times followed by the text.
            EXPECT_TRUE(boxes.Texts.first().endsWith(QStringLiteral("00:00:01:00,00:00:02:12,첫 번째 자막\U0001F600")))
                << boxes.Texts.first().toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Clean-up

TEST_F(ConvertCmdTest, CleanUpCommandsCountAndPlaceTheUser) {
    // placeBefore is where the caret or selected row stands before the command; placeAfter is
    // where the command must leave it.
    const struct {
        const char* command;
        int page;
        int placeBefore;  // 1-based line or row
        const char* message;
        int placeAfter;  // 1-based line or row
    } cases[] = {
        {"ActDelClear", 0, 14, "[1] 개 구간의 Clear 싱크가 삭제 되었습니다.", 1},
        {"ActDelClear", 1, 5, "[1] 개 구간의 Clear 싱크가 삭제 되었습니다.", 1},
        {"ActDeleteNL", 0, 16, "[1] 개 라인이 삭제 되었습니다.", 16},
        {"ActDeleteNL", 1, 4, "[1] 개 라인이 삭제 되었습니다.", 4},
        {"ActDeleteDupClear", 0, 17, "[1] 개 지우기 싱크가 삭제되었습니다.", 17},
        {"ActDeleteDupClear", 1, 5, "[1] 개 지우기 싱크가 삭제되었습니다.", 5},
    };
    // One file serves every case; each case reopens it so earlier deletions are undone.
    const QString file = WriteFile("clean.smi", kCleanUpSami);
    // Blank lines in captions survive the load only when the load is told to leave line breaks alone.
    MyEnv->IniFile->WriteBool(cfg::CHECKBR, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.page ? " on the list" : " in the text"));
        boxes.Answers = {idNo};
        // No answers the save question raised by the previous case's unsaved clean-up.
        ASSERT_TRUE(form->SmiOpen(file, false));
        form->UI().PageControl1->setCurrentIndex(c.page);
        TSciEdit* e = form->CaptionEdit();
        const int syncsBefore = form->Document().BODY.SyncCount();
        if (c.page == 0) {
            // Puts the caret at the start of the given line in the text view.
            e->GotoPos(e->PositionFromLine(c.placeBefore - 1));
        } else {
            // On the list page the row is selected and a dummy undo job pushed, so the command can
            // be seen to clear the list's history.
            form->Sync().Grid().SetRow(c.placeBefore - 1);
            form->Sync().History().Put(std::make_unique<TGridUndoJob>(TListAction::laMODIFY, 0));
        }
        boxes.Texts.clear();
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(form->Modified().ModifiedSAMI());
        EXPECT_TRUE(c.page == 0 ? form->Modified().ModifiedEdit() : form->Modified().ModifiedList());
        EXPECT_TRUE(Starred(*form));
        // Deleting a blank line leaves the number of syncs as it was, so only the other two
        // commands are checked for one sync fewer.
        if (std::string(c.command) != "ActDeleteNL") EXPECT_EQ(form->Document().BODY.SyncCount(), syncsBefore - 1);
        if (c.page == 0) {
            // After a text-view clean-up the view shows the cleaned document exactly.
            EXPECT_EQ(e->GetTextStr(), form->Document().WriteText());
            EXPECT_EQ(e->GetCurrentLineNumber() + 1, c.placeAfter);
        } else {
            // After a list clean-up the rows match the body's entries one for one.
            EXPECT_EQ(form->UI().BodyModel->RowCount(), form->Document().BODY.Count());
            EXPECT_EQ(form->Sync().Grid().Row() + 1, c.placeAfter);
            EXPECT_EQ(form->Sync().History().Peek(), nullptr);
        }
        // Back to the text page so the next case's open starts there.
        form->UI().PageControl1->setCurrentIndex(0);
    }
}

TEST_F(ConvertCmdTest, CleanUpWithNothingToDoKeepsTheMarks) {
    const struct {
        const char* command;
        const char* notFilled;
        const char* nothing;
    } cases[] = {
        {"ActDelClear", " 수정할 내용이 없습니다.", "삭제된 구간이 없습니다."},
        {"ActDeleteNL", " 작업할 내용이 없습니다  ", "삭제된 라인이 없습니다."},
        {"ActDeleteDupClear", " 작업할 내용이 없습니다  ", "삭제된 지우기 싱크가 없습니다."},
    };
    // One caption and its clearing sync, with no blank line, repeated clear or zero-length
    // interval, so no command finds anything.
    const QString clean = WriteFile("done.smi",
                                    "<SAMI>\r\n<BODY>\r\n<SYNC Start=1000><P>\r\n하나\r\n<SYNC Start=2000><P>&nbsp;\r\n"
                                    "</BODY>\r\n</SAMI>\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A new, empty document gets the "nothing to work on" box rather than the "nothing
        // deleted" one.
        form->ActSmiInitExecute();
        boxes.Texts.clear();
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.notFilled)});

        ASSERT_TRUE(form->SmiOpen(clean, false));
        // An unsaved edit in the text view, to show that a command that deletes nothing leaves its
        // mark set.
        form->CaptionEdit()->SetSel(0, 0);
        form->CaptionEdit()->ReplaceSel("<!-- 편집 -->\r\n");
        boxes.Texts.clear();
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(boxes.Texts, QStringList{QString::fromUtf8(c.nothing)});
        EXPECT_TRUE(form->Modified().ModifiedEdit());
        // Nothing was deleted, so the document is not marked changed.
        EXPECT_FALSE(form->Modified().ModifiedSAMI());
        // Two No answers for the save questions that the next round's new document and reopen may
        // raise over this edit.
        boxes.Answers = {idNo, idNo};
    }
}

// The dialogs as a user sees them: texts, first choices, what is enabled.
TEST_F(ConvertCmdTest, OptionAndExportDialogs) {
    // The class list's first entry is the class the dialog starts with.
    TFormConvertOption options(form.get(), {QStringLiteral("KRCC"), QStringLiteral("ENCC")});
    // Only the SRT choice is enabled; the frame-rate list stays disabled.
    options.EnableSRT(true);
    options.show();
    EXPECT_EQ(options.windowTitle(), QStringLiteral("변환 작업 선택 옵션"));
    EXPECT_EQ(options.ClassName(), QStringLiteral("KRCC"));
    EXPECT_DOUBLE_EQ(options.FrameRate(), 23.976);
    EXPECT_FALSE(options.findChild<QComboBox*>(QStringLiteral("cmbFrameRate"))->isEnabled());
    EXPECT_TRUE(options.findChild<QWidget*>(QStringLiteral("ckbSRT"))->isEnabled());
    if (qEnvironmentVariableIsSet("CALVETTA_GRAB")) options.grab().save(QStringLiteral("/tmp/convert_option.png"));
    // With no rate selected, FrameRate still returns a value, 29.97.
    options.findChild<QComboBox*>(QStringLiteral("cmbFrameRate"))->setCurrentIndex(-1);
    EXPECT_DOUBLE_EQ(options.FrameRate(), 29.97);
    // A rate a file declares stands chosen; one outside the list is added to it.
    auto* rates = options.findChild<QComboBox*>(QStringLiteral("cmbFrameRate"));
    // 25 is already in the list, so it is selected without adding an entry and the count stays 5.
    options.SetFrameRate(25.0);
    EXPECT_EQ(rates->currentText(), QStringLiteral("25.000"));
    EXPECT_EQ(rates->count(), 5);
    // 12.5 is not in the list, so it is added and selected, raising the count to 6; entries show
    // three decimals.
    options.SetFrameRate(12.5);
    EXPECT_EQ(rates->currentText(), QStringLiteral("12.500"));
    EXPECT_EQ(rates->count(), 6);
    EXPECT_DOUBLE_EQ(options.FrameRate(), 12.5);
    // The dialog is fixed at its minimum size.
    EXPECT_EQ(options.size(), options.minimumSize());  // fixed size

    // A dot in the folder name checks that only the file's extension is replaced.
    TFormExport exportDialog(form.get(), QStringLiteral("/a/b.c/movie.smi"));
    QString asked;
    TExportFormat askedFormat = efSRT;
    // The callback receives the name proposed for the chosen format, and whatever it sets becomes
    // the dialog's file name.
    exportDialog.OnAskFileName = [&](QString& name, TExportFormat format) {
        asked = name;
        askedFormat = format;
        name = QStringLiteral("/x/chosen.stl");
        return true;
    };
    exportDialog.show();
    EXPECT_EQ(exportDialog.Format(), efSRT);
    const QLabel* language = exportDialog.findChild<QLabel*>(QStringLiteral("lblLanguage"));
    ASSERT_NE(language, nullptr);
    EXPECT_TRUE(language->isVisible());
    // With no language set, the label says all languages are exported.
    EXPECT_TRUE(language->text().contains(QStringLiteral("모든 언어")));
    exportDialog.SetLanguage(QStringLiteral("ENCC"));
    EXPECT_TRUE(language->text().startsWith(QStringLiteral("내보낼 언어: ENCC")));
    if (qEnvironmentVariableIsSet("CALVETTA_GRAB")) exportDialog.grab().save(QStringLiteral("/tmp/export.png"));
    // STL is chosen before OK, so the proposed name gets the STL extension.
    exportDialog.SetFormat(efSTL);
    // The zero-length timer presses OK from inside exec's event loop, which lets exec return
    // Accepted.
    QTimer::singleShot(0, &exportDialog, [&] {
        for (QPushButton* b : exportDialog.findChildren<QPushButton*>())
            if (b->objectName() == QLatin1String("btnOK")) b->click();
    });
    EXPECT_EQ(exportDialog.exec(), QDialog::Accepted);
    // Only movie.smi's extension changed; the dotted folder b.c is kept.
    EXPECT_EQ(asked, QStringLiteral("/a/b.c/movie.stl"));
    EXPECT_EQ(askedFormat, efSTL);
    EXPECT_EQ(exportDialog.FileName(), QStringLiteral("/x/chosen.stl"));
    // A name with no extension has the format's extension appended rather than replaced.
    EXPECT_EQ(TFormExport::ExportFileName(QStringLiteral("noext"), efASFScript), QStringLiteral("noext.xml"));
    EXPECT_EQ(TFormExport::ExportFileName(QStringLiteral("/a/b.c/movie.smi"), efVTT),
              QStringLiteral("/a/b.c/movie.vtt"));
    exportDialog.SetFormat(efVTT);
    EXPECT_EQ(exportDialog.Format(), efVTT);
    // An empty path gives an empty name rather than an extension alone.
    EXPECT_EQ(TFormExport::ExportFileName(QString(), efSRT), QString());
}

}  // namespace
