// The main window with a real environment, real files and the corpus: open, views, save, close, recovery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <iostream>
#include <memory>

#include "ScriptedUI.h"
#include "WindowEnv.h"
#include "app/Env.h"
#include "app/RunMode.h"
#include "app/fMsg.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

// Drives the main window, TFormMain, through real files in a temporary folder: opening, switching
// between the text page and the list page, saving in each encoding, refused and failed saves,
// closing questions, recovery copies, short cuts, menus and layout. Each test builds a fresh form
// and acts on it through its command registry, simulated keys and mouse, or the sync helper. It
// then checks the editor text, the modified flags, the star in the title, the status panels and
// the bytes on disk. Message boxes are captured by the fixture's boxes object: Texts records what
// was shown and Answers scripts the replies, so tests clear Texts right before the step they
// check.
const QString kCorpus = QStringLiteral(CALVETTA_CORPUS "/sami/");

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. The save tests compare whole contents before and after to show that a refused save left
// the file untouched.
QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Key events carrying one character each, as a keyboard layout sends them; characters outside the basic
// plane come committed by the input method, as they do on a desktop.
void TypeText(TSciEdit* e, const QString& text) {
    // Walks code points rather than UTF-16 units, so a character outside the basic plane is one
    // step and never two halves of a surrogate pair.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // A character of the basic plane is one UTF-16 unit and fits a key event; anything else is
        // two units and goes the input-method way. For example, 가 gives size 1 and becomes a key
        // press, while a four-byte UTF-8 character gives size 2 and becomes a commit.
        if (one.size() == 1) {
            // Key code 0 with the character as the event's text: the editor inserts the text, so
            // no key of any layout has to exist for the character.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
            QApplication::sendEvent(e, &press);
        } else {
            // A commit with no preedit inserts the whole string at once, just as an input method
            // would.
            QInputMethodEvent commit;
            commit.setCommitString(one);
            QApplication::sendEvent(e, &commit);
        }
    }
}

// A document every encoding can hold: Hangul of code page 949 only, two languages, CR LF.
const char kKoreanSami[] =
    "<SAMI>\r\n<HEAD>\r\n<TITLE>시험</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:2pt; text-align:center; font-size:20pt; font-family:굴림; color:white;}\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n.ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n첫 번째 자막\r\n<SYNC Start=1000><P Class=ENCC>\r\nFirst line\r\n"
    "<SYNC Start=2500><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=3000><P Class=KRCC>\r\n둘째 줄<br>똠방각하\r\n"
    "<SYNC Start=4500><P Class=KRCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";

// Fixture over the shared window environment. Each test gets a fresh temporary program folder, so
// settings written by one test and recovery copies left by another never reach the next test.
class FormMainTest : public WindowEnvTest {
protected:
    // No extra settings lines: the window starts from the shipped settings as they are.
    void SetUp() override { StartEnv(QString()); }

    // extraIni: lines appended to the shipped settings file.
    void StartEnv(const QString& extraIni) {
        // The trailing slash lets tests join names straight onto prog, as in the recovery tests
        // that expect names starting with prog plus "_tmp_editing.". It is set before the shipped
        // data is copied and before the base environment starts.
        prog = dir.path() + QLatin1Char('/');
        CopyShippedData(extraIni);
        WindowEnvTest::StartEnv();
    }
    // The Korean document above as a UTF-8 file with its mark.
    QString KoreanFile(const QString& name = QStringLiteral("한국어.smi")) {
        // Rewrites the file on every call, so tests that loop or reopen always start from the same
        // bytes. The default name is reused, so a second call overwrites the first file.
        const QString target = dir.filePath(name);
        WriteTextFile(target, QString::fromUtf8(kKoreanSami), TTextFormat{TTextEncoding::encUtf8});
        return target;
    }
    // A copy of a corpus file in the temporary folder.
    QString CorpusCopy(const char* name) {
        const QString target = dir.filePath(QLatin1String(name));
        // QFile::copy does not overwrite an existing target, so a leftover copy from an earlier
        // call would make the copy fail.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(kCorpus + QLatin1String(name), target));
        // QFile::copy carries the source's permissions over. Owner read and write are set so the
        // tests can save over the copy.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
};

// The star at the end of the title is the visible sign of unsaved work. Tests check it next to the
// flags so that the two never disagree.
bool Starred(const TFormMain& f) { return f.windowTitle().endsWith(QLatin1Char('*')); }

}  // namespace

// After an open the editor holds the file's text exactly as decoded, the file name is taken over
// and no flag is up: reading is no edit.
TEST_F(FormMainTest, OpenShowsTheTextAsReadWithFlagsDown) {
    TFormMain form;
    const QString file = CorpusCopy("multi_language.smi");
    // CorpusCopy writes into the temporary folder, so the corpus itself is never opened for
    // writing.
    ASSERT_TRUE(form.SmiOpen(file));
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), ReadTextFile(file));
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_FALSE(Starred(form));
    EXPECT_EQ(form.SmiFileName(), file);
    // Panel 0 shows the bracketed media entry with nothing in it, because no media has been opened
    // with this form.
    EXPECT_EQ(form.UI().StatusPanels[0]->text(), QStringLiteral("[영상: ]"));
    EXPECT_TRUE(form.UI().StatusPanels[3]->text().endsWith(QStringLiteral(" Lines")));
    EXPECT_EQ(form.UI().LblExistsHeader->text(), QStringLiteral("헤더有"));
    // The multi-language sample gives at least two entries in the language box, and the first is
    // selected after opening.
    EXPECT_GE(form.UI().cmbLangKind->count(), 2);
    EXPECT_EQ(form.UI().cmbLangKind->currentIndex(), 0);
}

// Two characters typed as two key events are two edits, yet the title gains a single star. The
// check below rules out one star per edit.
TEST_F(FormMainTest, EditsMarkTheCaptionOnce) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    TypeText(form.CaptionEdit(), QStringLiteral("가나"));
    EXPECT_TRUE(form.Modified().ModifiedEdit());
    EXPECT_TRUE(Starred(form));
    EXPECT_FALSE(form.windowTitle().endsWith(QStringLiteral("**")));
}

// Viewing the list and coming back must not count as an edit, even though the text view is
// rewritten from the document on the way back.
TEST_F(FormMainTest, SwitchingPagesWithoutEditsKeepsFlagsDown) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    // Page 1 is the list. Changing to it builds the rows from the document read from the text.
    form.UI().PageControl1->setCurrentIndex(1);
    ASSERT_EQ(form.UI().BodyModel->RowCount(), 5);
    // Cell takes the column first and the row second. Column 3 holds the caption and column 1 the
    // class. The five rows of the sample are 1000 KRCC, 1000 ENCC, 2500, 3000 and 4500, so row 1
    // is the English paragraph.
    EXPECT_EQ(form.UI().BodyModel->Cell(3, 0), QStringLiteral("첫 번째 자막"));
    EXPECT_EQ(form.UI().BodyModel->Cell(1, 1), QStringLiteral("ENCC"));
    // Panel 2 counts rows from 1, so the first row, index 0, shows 1.
    EXPECT_EQ(form.UI().StatusPanels[2]->text(), QStringLiteral("줄: 1"));
    EXPECT_FALSE(form.Modified().GetModified());
    // Back on page 0 the editor is refilled from the document, which the last check compares with
    // WriteText.
    form.UI().PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_FALSE(Starred(form));
    // The text view now shows the document as it writes itself.
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), form.Document().WriteText());
}

// An edit typed into the text view has to reach the list when the page changes, and come back into
// the text when the page changes again.
TEST_F(FormMainTest, TextEditsTravelThroughTheList) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    TSciEdit* e = form.CaptionEdit();
    const QString text = e->GetTextStr();
    // The editor's positions are UTF-8 byte offsets, so the offset is taken in the UTF-8 bytes.
    // Taking it in the QString would land early, because every Hangul character is three bytes.
    const int at = text.toUtf8().lastIndexOf("</BODY>");
    ASSERT_GT(at, 0);
    // Inserting in front of the closing tag keeps the new sync inside the body, where the list
    // reads syncs.
    e->GotoPos(at);
    e->AddText(QStringLiteral("<SYNC Start=999000><P Class=KRCC>\r\n새 자막\r\n"));
    ASSERT_TRUE(form.Modified().ModifiedEdit());
    // Reading the text into the list turns the edit into a list change: ModifiedList is up
    // afterwards.
    form.UI().PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(form.Modified().ModifiedList());
    bool found = false;
    for (int r = 0; r < form.UI().BodyModel->RowCount(); ++r)
        found |= form.UI().BodyModel->Cell(0, r) == QStringLiteral("999000") &&
                 form.UI().BodyModel->Cell(3, r) == QStringLiteral("새 자막");
    EXPECT_TRUE(found);
    // On the way back the list is written into the text again, so the text side is marked modified
    // once more and still holds the caption.
    form.UI().PageControl1->setCurrentIndex(0);
    EXPECT_TRUE(form.Modified().ModifiedEdit());
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().contains(QStringLiteral("새 자막")));
}

// Each encoding action decides the bytes of the next plain save, whatever encoding the file was
// read in. The sample file is always written as UTF-8 with its mark.
TEST_F(FormMainTest, SavesInEachEncodingAndReopens) {
    // mark is the expected start of the file, and an empty mark means neither mark may appear.
    // status is the text panel 1 shows for the encoding.
    const struct {
        const char* action;
        QByteArray mark;
        const char* status;
    } cases[] = {
        {"ActEncodingUTF8", QByteArray("\xEF\xBB\xBF"), "UTF-8"},
        {"ActEncodingUnicode", QByteArray("\xFF\xFE"), "UNICODE"},
        {"ActEncodingDefault", QByteArray(), "ANSI"},
    };
    // A new form for each case, so an encoding chosen in one case cannot leak into the next.
    for (const auto& c : cases) {
        TFormMain form;
        const QString file = KoreanFile();
        ASSERT_TRUE(form.SmiOpen(file));
        // Execute returns false for a name the registry does not hold. The assertion therefore
        // also catches a renamed action.
        ASSERT_TRUE(form.Commands().Execute(QLatin1String(c.action)));
        EXPECT_EQ(form.UI().StatusPanels[1]->text(), QLatin1String(c.status));
        // The typed comment is an edit, so the save has unsaved work to write and the star is up
        // before it.
        TypeText(form.CaptionEdit(), QStringLiteral("<!-- 편집 -->"));
        ASSERT_TRUE(Starred(form));
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
        // Should the save have been refused, the captured messages are printed with the failure to
        // show why.
        EXPECT_FALSE(form.Modified().GetModified()) << c.action << boxes.Texts.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(Starred(form)) << c.action;
        const QByteArray bytes = ReadBytes(file);
        // The ANSI case has no mark to look for. It is checked only for the absence of both marks.
        if (c.mark.isEmpty())
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")) << c.action;
        else
            EXPECT_TRUE(bytes.startsWith(c.mark)) << c.action;
        const QString saved = form.CaptionEdit()->GetTextStr();
        EXPECT_TRUE(saved.contains(QStringLiteral("편집"))) << c.action;

        // A second form decodes the saved bytes on its own. Getting the same text back shows the
        // Hangul survived that encoding.
        TFormMain again;
        ASSERT_TRUE(again.SmiOpen(file));
        EXPECT_EQ(again.CaptionEdit()->GetTextStr(), saved) << c.action;
    }
}

// Save As with a chosen type writes that one file in that type. The window's encoding and its
// status panel keep what they were.
TEST_F(FormMainTest, SaveAsTypeDecidesOnlyThatSave) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    const QString target = dir.filePath(QStringLiteral("다른 이름.smi"));
    int offered = -1;
    // OnAskSaveName stands in for the dialog. It is given the offered type, may change both the
    // name and the type, and returns true to accept. Here 0 is the UTF-8 entry and 1 the ANSI
    // entry.
    form.OnAskSaveName = [&](const QString&, QString& name, int& type) {
        offered = type;
        name = target;
        type = 1;  // ANSI
        return true;
    };
    // With the callback set, no real dialog opens, so the test does not depend on a display.
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSaveAs")));
    EXPECT_EQ(offered, 0) << "the window's encoding (UTF-8) is offered first";
    const QByteArray bytes = ReadBytes(target);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // The window keeps UTF-8 for later saves even though this one wrote ANSI.
    EXPECT_EQ(form.UI().StatusPanels[1]->text(), QStringLiteral("UTF-8"));
    EXPECT_EQ(form.SaveEncoding(), TTextEncoding::encUtf8);
    EXPECT_EQ(form.SmiFileName(), target);
    // ReadTextFile detects the encoding by itself, so equal text here means the ANSI bytes decode
    // back to what the editor shows.
    EXPECT_EQ(ReadTextFile(target), form.CaptionEdit()->GetTextStr());
}

// A character that code page 949 cannot hold stops an ANSI save before anything is written. The
// user hears of it once, and the work stays marked.
TEST_F(FormMainTest, AnsiSaveRefusesTextItCannotHoldAndKeepsTheFile) {
    TFormMain form;
    const QString file = KoreanFile();
    const QByteArray before = ReadBytes(file);
    ASSERT_TRUE(form.SmiOpen(file));
    form.Commands().Execute(QStringLiteral("ActEncodingDefault"));
    // The caret is put at the byte offset of the English caption, so the character lands inside
    // the body text.
    form.CaptionEdit()->GotoPos(form.CaptionEdit()->GetTextBytes().indexOf("First line"));
    // A four-byte UTF-8 character has no ANSI form, so the save must refuse.
    TypeText(form.CaptionEdit(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    boxes.Texts.clear();
    // This passes unless the save both reports success and clears the flags, so either way of
    // declining is allowed.
    EXPECT_FALSE(form.Commands().Execute(QStringLiteral("ActSave")) && !form.Modified().GetModified());
    EXPECT_TRUE(form.Modified().GetModified());
    EXPECT_TRUE(Starred(form));
    // One message only, and it mentions UTF-8. The check does not read beyond that.
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("UTF-8")));
    // A byte-for-byte comparison shows that the refusal happened before the file was opened for
    // writing, not halfway through.
    EXPECT_EQ(ReadBytes(file), before);
}

// Writes the bytes exactly as given, with no mark added, so each case fixes the encoding on disk
// itself. ASSERT_TRUE inside a void helper leaves only the helper, not the calling test.
void WriteRaw(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file is saved the way it was found (the status bar shows it) until the user picks another encoding; UTF-8
// without a mark (as most files made on Linux) reads as UTF-8, not as code page 949 garbage.
TEST_F(FormMainTest, AFileIsSavedInTheEncodingItWasReadIn) {
    const QString text = QString::fromUtf8(kKoreanSami);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* status;
        TTextEncoding saved;
    } cases[] = {
        {"utf8 without mark", text.toUtf8(), "UTF-8", TTextEncoding::encUtf8},
        {"cp949", EncodeText(text, TTextEncoding::encDefault), "ANSI", TTextEncoding::encDefault},
        {"utf16", EncodeText(text, TTextEncoding::encUnicode), "UNICODE", TTextEncoding::encUnicode},
    };
    // Three byte forms of one text: UTF-8 without a mark, code page 949 and UTF-16. Each must read
    // back the same and be saved in its own form.
    for (const auto& c : cases) {
        TFormMain form;
        // UTF-8 is chosen before opening, so the code page 949 and UTF-16 files differ from the
        // window's choice. Their saves then show that the read encoding wins over the choice.
        form.Commands().Execute(QStringLiteral("ActEncodingUTF8"));  // the choice differs from some files
        // One name for all cases. The truncating write replaces the previous case's bytes.
        const QString file = dir.filePath(QStringLiteral("자막.smi"));
        WriteRaw(file, c.bytes);
        boxes.Texts.clear();
        ASSERT_TRUE(form.SmiOpen(file));
        // No message on opening: each of the three forms decodes without damage.
        EXPECT_TRUE(boxes.Texts.isEmpty()) << c.name << boxes.Texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(form.CaptionEdit()->GetTextStr(), text) << c.name;
        EXPECT_EQ(form.UI().StatusPanels[1]->text(), QLatin1String(c.status)) << c.name;
        TypeText(form.CaptionEdit(), QStringLiteral("<!-- 편집 -->"));
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
        EXPECT_FALSE(form.Modified().GetModified()) << c.name;
        TTextFormat found;
        // DecodeText reports the encoding it detected through found. That shows how the save wrote
        // the file, independently of the window.
        const QString saved = DecodeText(ReadBytes(file), &found);
        EXPECT_EQ(found.Encoding, c.saved) << c.name;
        EXPECT_TRUE(saved.contains(QStringLiteral("똠방각하"))) << c.name;
        // A new document goes back to the choice.
        form.Commands().Execute(QStringLiteral("ActSmiInit"));
        EXPECT_EQ(form.UI().StatusPanels[1]->text(), QStringLiteral("UTF-8")) << c.name;
    }
}

// Bytes that could not be decoded are announced once on opening; saving over that file asks first, and "No"
// leaves the file as it was.
TEST_F(FormMainTest, UnreadableBytesAreAnnouncedAndSavingOverThemAsks) {
    // UTF-8 with a stray byte: saving it in UTF-8 keeps the replacement character the user saw. (In ANSI the
    // replacement character itself is refused, naming its line.)
    QByteArray bytes = EncodeText(QString::fromUtf8(kKoreanSami), TTextEncoding::encUtf8);
    // A 0xFF byte never occurs in UTF-8. Placed before the English caption, it makes the decoder
    // substitute a replacement character there.
    bytes.insert(bytes.indexOf("First line"), "\xFF");
    const QString file = dir.filePath(QStringLiteral("깨짐.smi"));
    WriteRaw(file, bytes);
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(file));
    // The damage is announced once, while opening and before any edit.
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("읽을 수 없는 바이트"))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(form.DocumentReadDamaged());
    TypeText(form.CaptionEdit(), QStringLiteral("<!-- 편집 -->"));

    boxes.Texts.clear();
    // The answer No to the question before overwriting: the file keeps its original bytes, stray
    // byte included, and the work stays marked.
    boxes.Answers = {idNo};
    form.Commands().Execute(QStringLiteral("ActSave"));
    // Exactly one message, the question itself. No second notice follows the refusal.
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("저장하시겠습니까"))) << boxes.Texts[0].toStdString();
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_TRUE(form.Modified().GetModified());

    boxes.Texts.clear();
    boxes.Answers = {idYes};
    form.Commands().Execute(QStringLiteral("ActSave"));
    // The single message is the same question, answered Yes this time. The file is then written
    // and differs from the damaged bytes.
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_NE(ReadBytes(file), bytes);
    EXPECT_FALSE(form.Modified().GetModified());
    // Once written, the file matches the text shown, so the damaged-read flag goes down with the
    // write.
    EXPECT_FALSE(form.DocumentReadDamaged());
    // Once written, the file holds what the user saw: the next save does not ask again.
    TypeText(form.CaptionEdit(), QStringLiteral("x"));
    boxes.Texts.clear();
    // With the flag down, a further save writes without asking.
    form.Commands().Execute(QStringLiteral("ActSave"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
}

// The line named by the ANSI refusal is the line of the text the user is looking at, even when the document
// would write that text on other lines (a caption on its tag's line goes to a line of its own).
TEST_F(FormMainTest, AnsiRefusalNamesTheLineOfTheTextView) {
    // Five lines counted from 1: the opening tag, the body tag, then the syncs 1000, 2000 and
    // 3000. The character code page 949 lacks sits in the fifth, on the same line as its tags.
    const QString text = QStringLiteral(
        "<SAMI>\r\n<BODY>\r\n<SYNC Start=1000><P Class=KRCC>하나\r\n<SYNC Start=2000><P Class=KRCC>둘\r\n"
        "<SYNC Start=3000><P Class=KRCC>셋 \U0001F600\r\n</BODY>\r\n</SAMI>\r\n");
    const QString file = dir.filePath(QStringLiteral("줄.smi"));
    WriteTextFile(file, text, TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(file));
    form.Commands().Execute(QStringLiteral("ActEncodingDefault"));
    // The typed x contains no line break, so whatever the caret's place, the fifth line stays the
    // fifth. The edit is only there to give the save work to do.
    TypeText(form.CaptionEdit(), QStringLiteral("x"));
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSave"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    // The document would write the caption below its tag, on a later line. The message must still
    // name the fifth line, as seen in the view.
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("5번째 줄"))) << boxes.Texts[0].toStdString();
    // Compared as text: a refused save leaves the file exactly as written above.
    EXPECT_EQ(ReadTextFile(file), text);
}

// A read-only file is not replaced, also not by the superuser; the user is told why and the work stays unsaved.
TEST_F(FormMainTest, SavingOverAReadOnlyFileIsRefused) {
    TFormMain form;
    const QString file = KoreanFile();
    const QByteArray before = ReadBytes(file);
    ASSERT_TRUE(form.SmiOpen(file));
    // All write permission is removed. A superuser could still write the file, so a passing test
    // means the window checks the permissions itself before writing.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TypeText(form.CaptionEdit(), QStringLiteral("<!-- 편집 -->"));
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSave"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("읽기 전용"))) << boxes.Texts[0].toStdString();
    // The bytes are unchanged and the work stays marked, so nothing of the edit is lost by the
    // refusal.
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(form.Modified().GetModified());
    // Owner write permission is given back once the checks are done.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A save that cannot write reports the failure once and keeps the star and the flags, so the
// user's work still counts as unsaved.
TEST_F(FormMainTest, AFailedSaveKeepsTheWorkMarked) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    TypeText(form.CaptionEdit(), QStringLiteral("x"));
    boxes.Texts.clear();
    // The folder does not exist, so opening the target fails and SmiSave returns false.
    EXPECT_FALSE(form.SmiSave(dir.filePath(QStringLiteral("no/such/folder/a.smi")), TTextEncoding::encUtf8));
    EXPECT_TRUE(form.Modified().GetModified());
    EXPECT_TRUE(Starred(form));
    EXPECT_EQ(boxes.Texts.size(), 1) << "the failure is reported";

    // A dialog cancelled: no file, nothing changes.
    form.OnAskSaveName = [](const QString&, QString&, int&) { return false; };
    EXPECT_FALSE(form.SmiSave(QString(), TTextEncoding::encUtf8));
    EXPECT_TRUE(Starred(form));
}

// Closing with unsaved work asks first. Yes followed by a cancelled name dialog keeps the window
// open, Cancel keeps it open, and only No lets it close without saving.
TEST_F(FormMainTest, CloseQuestionYesWithoutASaveKeepsTheWindow) {
    TFormMain form;
    form.show();
    TypeText(form.CaptionEdit(), QStringLiteral("<SAMI>"));
    ASSERT_TRUE(form.Modified().GetModified());
    form.OnAskSaveName = [](const QString&, QString&, int&) { return false; };
    // Each answer list holds one reply for the one question each close attempt asks.
    boxes.Answers = {idYes};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // Cancel refuses the close outright, without trying a save.
    boxes.Answers = {idCancel};
    EXPECT_FALSE(form.close());
    // No discards the work, so close returns true.
    boxes.Answers = {idNo};
    EXPECT_TRUE(form.close());
}

// Opening another file over unsaved work asks first. Cancel, or a save that fails, leaves the
// first document with its edits in place.
TEST_F(FormMainTest, OpeningOverUnsavedWorkAsksFirst) {
    TFormMain form;
    const QString first = CorpusCopy("subsrt_sample.smi");
    ASSERT_TRUE(form.SmiOpen(first));
    TypeText(form.CaptionEdit(), QStringLiteral("작업"));
    // Cancel: the second file is not read and the file name stays the first one.
    boxes.Answers = {idCancel};
    EXPECT_FALSE(form.SmiOpen(CorpusCopy("multi_language.smi")));
    EXPECT_EQ(form.SmiFileName(), first);
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().startsWith(QStringLiteral("작업")));
    // Yes, but the save fails (a folder now stands where the file was): the unsaved work stays.
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(QDir().mkdir(first));
    boxes.Answers = {idYes};
    // The second copy is still on disk from the earlier call, so only the failed save can stop
    // this open.
    EXPECT_FALSE(form.SmiOpen(dir.filePath(QStringLiteral("multi_language.smi"))));
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().startsWith(QStringLiteral("작업")));
    EXPECT_TRUE(Starred(form));
}

// A file with no bytes is reported and refused, and the document already open stays with its name
// and clean flags.
TEST_F(FormMainTest, EmptyFileIsReportedAndTheDocumentStays) {
    TFormMain form;
    const QString file = CorpusCopy("subsrt_sample.smi");
    ASSERT_TRUE(form.SmiOpen(file));
    const QString empty = dir.filePath(QStringLiteral("empty.smi"));
    QFile(empty).open(QIODevice::WriteOnly);
    boxes.Texts.clear();
    // QFile with WriteOnly creates the file with zero length when the handle is opened.
    EXPECT_FALSE(form.SmiOpen(empty));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("파일을 읽어 올 수 없습니다.")});
    EXPECT_EQ(form.SmiFileName(), file);
    EXPECT_FALSE(form.Modified().GetModified());
}

// Sync values written with a unit suffix are not read as numbers. If tags that look like syncs
// yield no sync at all, the user is warned once while the open still succeeds.
TEST_F(FormMainTest, OpeningWarnsWhenSyncLikeTagsGiveNoSync) {
    TFormMain form;
    const QString unread = dir.filePath(QStringLiteral("unread.smi"));
    // Both syncs carry an s suffix, so not one of them reads as a number.
    WriteTextFile(unread,
                  QStringLiteral("<SAMI>\r\n<BODY>\r\n<SYNC Start=1s><P>a\r\n<SYNC Start=2s><P>b\r\n</BODY>\r\n</SAMI>\r\n"),
                  TTextFormat{TTextEncoding::encUtf8});
    const QString warning = QStringLiteral("싱크 태그처럼 보이는 태그가 있지만 읽을 수 있는 싱크가 하나도 없습니다.");
    boxes.Texts.clear();
    ASSERT_TRUE(form.SmiOpen(unread));
    EXPECT_EQ(boxes.Texts, QStringList{warning});
    // Quoted values are read: no warning, and the syncs are there.
    boxes.Texts.clear();
    // In the formatted sample the values are in quotes. They are read: four syncs and no message.
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("smi_formatted.smi")));
    EXPECT_EQ(boxes.Texts, QStringList());
    EXPECT_EQ(form.Document().BODY.SyncCount(), 4);
}

// Applying the text to the player (ActSetSami) with nothing changed since the last apply only says
// so. After an edit it works silently and leaves the flag up, so the key can be pressed again.
TEST_F(FormMainTest, ApplyWithoutChangesSaysSo) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    boxes.Texts.clear();
    // Nothing was typed after the open, so there is nothing new to apply.
    form.Commands().Execute(QStringLiteral("ActSetSami"));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("반영된 이후 변경된 내용이 없습니다 ")});
    TypeText(form.CaptionEdit(), QStringLiteral("<!-- x -->"));
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSetSami"));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_TRUE(form.Modified().ModifiedEdit()) << "the flag stays, so F8 can be repeated";
}

// A new document empties the text, the name, the languages and the header label. The list keeps a
// single row.
TEST_F(FormMainTest, NewDocumentClearsEverything) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("multi_language.smi")));
    TypeText(form.CaptionEdit(), QStringLiteral("x"));
    // The typed x makes the new document ask about unsaved work, and No discards it.
    boxes.Answers = {idNo};
    form.Commands().Execute(QStringLiteral("ActSmiInit"));
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().isEmpty());
    EXPECT_TRUE(form.SmiFileName().isEmpty());
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_FALSE(Starred(form));
    EXPECT_EQ(form.UI().cmbLangKind->count(), 0);
    // Even with no document the list shows one row, not zero.
    EXPECT_EQ(form.UI().BodyModel->RowCount(), 1);
    EXPECT_EQ(form.UI().LblExistsHeader->text(), QStringLiteral("헤더無"));
}

// A drop looks only at the first file. A subtitle first is opened, anything else first is not, and
// a media file goes to OnOpenMedia.
TEST_F(FormMainTest, DropsOpenOnlyTheFirstSubtitle) {
    TFormMain form;
    const QString a = CorpusCopy("subsrt_sample.smi");
    const QString b = CorpusCopy("multi_language.smi");
    // The first dropped name is not a subtitle, so the valid subtitle after it is ignored as well.
    form.AcceptFiles({dir.filePath(QStringLiteral("x.srt")), a});
    EXPECT_TRUE(form.SmiFileName().isEmpty());
    form.AcceptFiles({b, a});
    EXPECT_EQ(form.SmiFileName(), b);
    QStringList media;
    form.OnOpenMedia = [&](const QString& f) { media.append(f); };
    // The extension is upper case here and the file is still handed over as media. The file does
    // not need to exist for the callback to get it.
    form.AcceptFiles({dir.filePath(QStringLiteral("movie.AVI"))});
    EXPECT_EQ(media, QStringList{dir.filePath(QStringLiteral("movie.AVI"))});
}

// The recovery copy lives in the program folder. It is written only for a named document that has
// unsaved work.
TEST_F(FormMainTest, AutoSaveWritesTheRecoveryCopyOnlyForNamedWork) {
    TFormMain form;
    // The copy's name is fixed when the form is created, before any document is opened.
    const QString recovery = form.RecoveryFileName();
    EXPECT_TRUE(recovery.startsWith(prog + QStringLiteral("_tmp_editing."))) << recovery.toStdString();
    TypeText(form.CaptionEdit(), QStringLiteral("<SAMI>"));
    form.ActAutoSaveExecute();
    // The typed work has no file name, so the auto save writes no copy.
    EXPECT_FALSE(QFile::exists(recovery)) << "an unnamed document is not copied";

    const QString file = CorpusCopy("subsrt_sample.smi");
    // The typing above is unsaved, so opening asks first, and No discards it.
    boxes.Answers = {idNo};
    ASSERT_TRUE(form.SmiOpen(file));
    form.ActAutoSaveExecute();
    EXPECT_FALSE(QFile::exists(recovery)) << "nothing to recover while unmodified";
    // A character code page 949 cannot hold must survive in the copy.
    TypeText(form.CaptionEdit(), QStringLiteral("똠"));
    TypeText(form.CaptionEdit(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    form.ActAutoSaveExecute();
    const QByteArray copy = ReadBytes(recovery);
    // The copy is UTF-8 with its mark whatever the window's encoding, so no character can be lost
    // in it.
    ASSERT_TRUE(copy.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(copy.contains(QString::fromUtf8("똠\xF0\x9F\x98\x80").toUtf8()));
    // A second file beside the copy holds the document's path as UTF-8 bytes, which ties the copy
    // to its file.
    EXPECT_EQ(ReadBytes(form.RecoveryNameFileName()), file.toUtf8());
    EXPECT_TRUE(form.Modified().GetModified()) << "a recovery copy is no save";
    EXPECT_EQ(ReadBytes(file), ReadBytes(kCorpus + QStringLiteral("subsrt_sample.smi"))) << "the file is untouched";
}

// A recovery copy left by a window that did not close is loaded by the next window. It belongs to
// the original file name, stays marked until saved, and both recovery files are removed on a clean
// close.
TEST_F(FormMainTest, RecoveredWorkIsSavedToItsOwnFile) {
    const QString file = CorpusCopy("subsrt_sample.smi");
    QString copy;
    {
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        TypeText(form.CaptionEdit(), QStringLiteral("<!-- 복구 -->"));
        form.ActAutoSaveExecute();
        copy = form.RecoveryFileName();
        // The program dies here: no close, the copy stays.
    }
    // Destroying the form without a close leaves the copy on disk, which is the state after a
    // crash.
    ASSERT_TRUE(QFile::exists(copy));
    TFormMain form;
    boxes.Texts.clear();
    // The recovery runs only after the window is shown, so the test waits for its message instead
    // of checking right away.
    form.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return boxes.Texts.contains(QStringLiteral("임시 저장 파일이 존재하여 로드합니다.")); }))
        << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(form.SmiFileName(), file);
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().startsWith(QStringLiteral("<!-- 복구 -->")));
    EXPECT_TRUE(form.Modified().GetModified()) << "the recovered work is not in its file yet";
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
    EXPECT_TRUE(ReadTextFile(file).contains(QStringLiteral("<!-- 복구 -->")));
    EXPECT_TRUE(form.close());
    // The patterns cover the copy itself and the name file beside it.
    EXPECT_TRUE(
        QDir(prog).entryList({QStringLiteral("_tmp_editing*.txt"), QStringLiteral("_tmp_editing*.name")}).isEmpty());
}

// A file named in bytes that are not UTF-8, given on the command line, opens, saves under the same bytes and
// keeps them in the recovery copy's name file.
TEST_F(FormMainTest, AFileWhoseNameIsNotUtf8OpensFromTheCommandLineAndSaves) {
    // A name built from bytes that are not valid UTF-8. It is kept as a QByteArray so no QString
    // conversion can alter it.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xE9.smi";
    const QByteArray cp949 = EncodeText(QString::fromUtf8(kKoreanSami), TTextEncoding::encDefault);
    // POSIX open uses the bytes exactly as given. O_EXCL makes the call fail rather than reuse a
    // file left by an earlier run.
    const int fd = open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, cp949.constData(), cp949.size()), cp949.size());
    close(fd);
    const char* argv[] = {"Calvetta", raw.constData()};
    // The window reads its command-line file after it is shown, so the name is set before the form
    // is built, and the test waits.
    SetProgramArguments(ArgumentsFromArgv(2, argv));
    TFormMain form;
    form.show();
    // DecodeFileName gives the QString that stands for those raw bytes, which is what the form
    // must hold as its file name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.SmiFileName() == DecodeFileName(raw); }))
        << form.SmiFileName().toStdString();
    // Cleared at once, so later forms in the same process do not open this file again.
    SetProgramArguments({});
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), QString::fromUtf8(kKoreanSami));
    TypeText(form.CaptionEdit(), QStringLiteral("<!-- 편집 -->"));
    form.ActAutoSaveExecute();
    // The name file holds the original raw bytes, not a UTF-8 reading of them, so recovery can
    // find the same file.
    EXPECT_EQ(ReadBytes(form.RecoveryNameFileName()), raw);
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
    EXPECT_TRUE(ReadTextFile(DecodeFileName(raw)).contains(QStringLiteral("<!-- 편집 -->")));
    unlink(raw.constData());  // QTemporaryDir cannot reach such a name
}

TEST_F(FormMainTest, RecoveryWithoutANameAsksForOne) {
    // A recovery copy with no name file beside it: the text is loaded, but it belongs to no file.
    QFile copy(prog + QStringLiteral("_tmp_editing.txt"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("\xEF\xBB\xBF<SAMI>\r\n<BODY>\r\n<SYNC Start=1000><P>\xEA\xB0\x80\r\n</BODY>\r\n</SAMI>\r\n");
    copy.close();
    TFormMain form;
    form.show();
    // Any message is enough here: the wait only shows that the load on show has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }));
    EXPECT_TRUE(form.SmiFileName().isEmpty());
    const QString target = dir.filePath(QStringLiteral("recovered.smi"));
    // Without a name, the plain save asks for one, and the callback supplies the target.
    form.OnAskSaveName = [&](const QString&, QString& name, int&) {
        name = target;
        return true;
    };
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
    EXPECT_TRUE(ReadTextFile(target).contains(QStringLiteral("가")));
}

// The setting gives the apply command a second key. Ctrl+F10 switches between the default keys and
// the remapped ones, and the title shows which set is active.
TEST_F(FormMainTest, CtrlF10TogglesTheRemappedShortCuts) {
    env->IniFile->Write(cfg::ONSETSAMI, QStringLiteral("F12"));
    TFormMain form;
    QAction* apply = form.Commands().Action(QStringLiteral("ActSetSami"));
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->shortcut(), QKeySequence(Qt::Key_F8));
    // First toggle: the key from the settings takes over, and the title names the remapped set.
    form.Commands().Execute(QStringLiteral("ActCTRLF10"));
    EXPECT_EQ(apply->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - 재설정 단축키")));
    // Second toggle: back to F8 and to the default set's title.
    form.Commands().Execute(QStringLiteral("ActCTRLF10"));
    EXPECT_EQ(apply->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - 기본 단축키")));
}

// Settings read at creation decide the encoding, the lexer and the splitter width. A close writes
// back the encoding chosen since then and the width, and leaves the colour setting as it was.
TEST_F(FormMainTest, SettingsAtCreationAndClose) {
    env->IniFile->Write(cfg::ENCODING, QStringLiteral("default"));
    env->IniFile->WriteInteger(cfg::W_SPLIT1, 100);
    env->IniFile->WriteInteger(cfg::SYNTAX_COLOR, 0);
    {
        TFormMain form;
        EXPECT_EQ(form.UI().StatusPanels[1]->text(), QStringLiteral("ANSI"));
        EXPECT_TRUE(form.Commands().Action(QStringLiteral("ActEncodingDefault"))->isChecked());
        // A colour setting of 0 selects lexer 1.
        EXPECT_EQ(form.CaptionEdit()->GetLexer(), 1);
        form.show();
        // A stored width of 100 is raised to at least 380 once the window is shown.
        EXPECT_GE(form.UI().Splitter->sizes().value(0), 380);
        form.Commands().Execute(QStringLiteral("ActEncodingUnicode"));
        EXPECT_TRUE(form.close());
    }
    // The encoding chosen while the window was open is what the close stores.
    EXPECT_EQ(env->IniFile->Read(cfg::ENCODING), QStringLiteral("UNICODE"));
    EXPECT_GE(env->IniFile->ReadInteger(cfg::W_SPLIT1), 380);
    EXPECT_EQ(env->IniFile->ReadInteger(cfg::SYNTAX_COLOR), 0);
}

// The menu bar carries the two named menus, and the registry holds the basic file and apply
// commands, with Ctrl+S on save.
TEST_F(FormMainTest, MenusHoldTheRegisteredCommands) {
    TFormMain form;
    QStringList menus;
    // Only the top-level titles are collected. Items inside the menus are not looked at here.
    for (QAction* a : form.menuBar()->actions()) menus.append(a->text());
    EXPECT_TRUE(menus.contains(QStringLiteral("자막관련(&Y)")));
    EXPECT_TRUE(menus.contains(QStringLiteral("도움(&W)")));
    for (const char* name : {"ActSmiOpen", "ActSave", "ActSaveAs", "ActSmiInit", "ActExit", "ActSetSami", "ActCTRLF10"})
        EXPECT_TRUE(form.Commands().Contains(QLatin1String(name))) << name;
    EXPECT_EQ(form.Commands().Action(QStringLiteral("ActSave"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

// Window commands reach the window while the editor has the focus. Keys the editor handles itself
// stay with it.
TEST_F(FormMainTest, ShortCutsWorkWhileTheEditorHasTheFocus) {
    TFormMain form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.CaptionEdit()->setFocus();
    boxes.Texts.clear();
    // F8 sent to the editor runs the apply command, which answers with its nothing-changed
    // message.
    QTest::keyClick(form.CaptionEdit(), Qt::Key_F8);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("반영된 이후 변경된 내용이 없습니다 ")});
    // Keys the editor itself uses stay with it: typing is one undo step.
    TypeText(form.CaptionEdit(), QStringLiteral("ab"));
    // One Ctrl+Z removes both typed characters, so two key events in a row are one undo step.
    QTest::keyClick(form.CaptionEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().isEmpty());
}

// A text the document cannot read, here a sync beyond the 32-bit range, blocks the move to the
// list. The view keeps the edit, and the document keeps what it last read.
TEST_F(FormMainTest, AViewTheDocumentCannotReadStaysWithItsEdits) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    TSciEdit* e = form.CaptionEdit();
    e->GotoPos(e->GetTextBytes().indexOf("</BODY>"));
    // 99999999999 exceeds 2147483647, the largest 32-bit signed value.
    e->AddText(QStringLiteral("<SYNC Start=99999999999><P Class=KRCC>\r\n너무 큰 싱크\r\n"));
    const QString edited = e->GetTextStr();
    const int syncs = form.Document().BODY.SyncCount();
    const QString head = form.Document().Head.Text();
    boxes.Texts.clear();
    // The attempt brings one message and leaves page 0 selected.
    form.UI().PageControl1->setCurrentIndex(1);
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(form.UI().PageControl1->currentIndex(), 0);
    EXPECT_EQ(e->GetTextStr(), edited);
    EXPECT_TRUE(form.Modified().ModifiedEdit());
    // The document (what the caption over the picture and the next commands read) is the one last read, not an
    // emptied one; the same through F8.
    EXPECT_TRUE(form.Document().Filled());
    // Sync count and head match what they were before the failed read, so the document was not
    // emptied.
    EXPECT_EQ(form.Document().BODY.SyncCount(), syncs);
    EXPECT_EQ(form.Document().Head.Text(), head);
    boxes.Texts.clear();
    // Applying with F8 fails the same way: one message and an unchanged document.
    form.Commands().Execute(QStringLiteral("ActSetSami"));
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(form.Document().BODY.SyncCount(), syncs);
}

// Without a display a file dialog counts as cancelled, so a save with no name and the open command
// both leave things as they were.
TEST_F(FormMainTest, WithoutADisplayFileDialogsCountAsCancelled) {
    // The tests run on the offscreen platform: a dialog would wait for an answer that never comes.
    TFormMain form;
    // A form with no file name, so the save below would need a name from a dialog.
    TypeText(form.CaptionEdit(), QStringLiteral("<SAMI>"));
    EXPECT_FALSE(form.SmiSave(QString(), TTextEncoding::encUtf8));
    EXPECT_TRUE(Starred(form));
    // The open dialog is cancelled, so no file name is set.
    form.Commands().Execute(QStringLiteral("ActSmiOpen"));
    EXPECT_TRUE(form.SmiFileName().isEmpty());
}

// Keys bound to window commands run the command and never the editor's own use of that key. Keys
// no command owns stay with the editor.
TEST_F(FormMainTest, CommandKeysBelongToTheWindowNotToTheTextView) {
    // A settings short cut that the component would otherwise take (it duplicates a line on Ctrl+D).
    env->IniFile->Write(cfg::ONSETSAMI, QStringLiteral("Ctrl+D"));
    TFormMain form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TSciEdit* e = form.CaptionEdit();
    const QString text = QStringLiteral("첫째 줄 hello world\r\n둘째 줄\r\n셋째 줄\r\n");
    // Key is the combination to press, Line the line the caret starts on, and Expected the whole
    // text after the key.
    const struct {
        const char* Name;
        QKeyCombination Key;
        int Line;  // the caret at the start of this line
        QString Expected;
    } cases[] = {
        // The text was loaded, not typed: the document is still empty, and so are its plain lines.
        {"Ctrl+T: the plain-text command, no line swap", Qt::CTRL | Qt::Key_T, 1, QString()},
        {"Ctrl+Del: a command not built yet, no word deleted", Qt::CTRL | Qt::Key_Delete, 0, text},
        {"Shift+Ctrl+Del: no line end deleted", Qt::SHIFT | Qt::CTRL | Qt::Key_Delete, 0, text},
        {"Ctrl+D: a short cut of the settings", Qt::CTRL | Qt::Key_D, 0, text},
        {"Ctrl+U: a list command, nothing on the text page", Qt::CTRL | Qt::Key_U, 0, text},
        {"Ctrl+L: a list command, no line cut", Qt::CTRL | Qt::Key_L, 0, text},
        {"Ctrl+Y: the window's line delete, not the component's redo", Qt::CTRL | Qt::Key_Y, 1,
         QStringLiteral("첫째 줄 hello world\r\n셋째 줄\r\n")},
    };
    // Each case reloads the same three lines, so no case depends on the one before it.
    for (const auto& c : cases) {
        // LoadFromString fills the view without reading the document, so commands that work on the
        // document see an empty one.
        e->LoadFromString(text);
        e->setFocus();
        e->GotoPos(e->PositionFromLine(c.Line));
        // QKeyCombination is split into key and modifiers because keyClick takes them apart.
        QTest::keyClick(e, c.Key.key(), c.Key.keyboardModifiers());
        EXPECT_EQ(e->GetTextStr(), c.Expected) << c.Name;
    }
    // Keys that no command owns stay the editor's.
    e->LoadFromString(QStringLiteral("ab"));
    e->GotoPos(2);
    QTest::keyClick(e, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(e->GetTextStr(), QString());
}

// The text view's right-click menu is the window's menu: its items all enabled, with a separator
// before the apply entry. Its commands act on the view that holds the focus.
TEST_F(FormMainTest, TheTextViewsContextMenuIsTheWindows) {
    TFormMain form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TSciEdit* e = form.CaptionEdit();
    // Sent to the viewport, where the editor takes mouse events, with matching local and global
    // positions.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 20), e->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(e->viewport(), &request);
    // The menu opens as the active popup, so it is looked up there.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions()) {
        items << a->text();
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    menu->close();
    // The empty string in the list is the separator, whose text is empty.
    EXPECT_EQ(items, (QStringList{QStringLiteral("복사하기"), QStringLiteral("붙여넣기"), QStringLiteral("잘라내기"),
                                  QStringLiteral("한줄삭제"), QStringLiteral("되돌리기"), QStringLiteral("전체선택"),
                                  QString(), QStringLiteral("재생창에 반영")}));
    EXPECT_TRUE(e->hasFocus()) << "the request gives the view the focus first";

    // The items work in the view that has the focus.
    e->LoadFromString(QStringLiteral("가나\r\n다라\r\n"));
    // Select all, copy, move to the end and paste: the two lines follow themselves.
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActAllSel")));
    EXPECT_EQ(e->GetSelText(), QStringLiteral("가나\r\n다라\r\n"));
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActCopy")));
    e->GotoPos(e->GetLength());
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActPaste")));
    EXPECT_EQ(e->GetTextStr(), QStringLiteral("가나\r\n다라\r\n가나\r\n다라\r\n"));
    e->GotoPos(0);
    // With the caret at 0, the delete command removes the whole first line together with its line
    // end.
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActDelete")));
    EXPECT_EQ(e->GetTextStr(), QStringLiteral("다라\r\n가나\r\n다라\r\n"));
    e->SetSel(0, e->PositionFromLine(1));
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActCut")));
    EXPECT_EQ(e->GetTextStr(), QStringLiteral("가나\r\n다라\r\n"));
    // One undo brings back exactly what the cut took.
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActUndo")));
    EXPECT_EQ(e->GetTextStr(), QStringLiteral("다라\r\n가나\r\n다라\r\n"));
}

// Looking up the sync that plays at a given time finds its tag line whatever line ends the file
// uses: CR LF, LF or CR alone.
TEST_F(FormMainTest, ThePlayingCaptionIsFoundWhateverTheLineEnds) {
    const struct {
        const char* Name;
        const char* Eol;
    } cases[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
    // Each case writes the sample with its line ends swapped, opens it in a new form and selects
    // by time.
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("줄끝.smi"));
        WriteTextFile(file, QString::fromUtf8(kKoreanSami).replace(QStringLiteral("\r\n"), QLatin1String(c.Eol)),
                      TTextFormat{TTextEncoding::encUtf8});
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file)) << c.Name;
        TSciEdit* e = form.CaptionEdit();
        // At 3200 the playing sync is the one at 3000, since 3000 ≤ 3200 < 4500. The selection
        // covers its tag, and the caption is on the next line.
        form.Sync().SelTextSyncLine(3200, QStringLiteral(">"), true);
        EXPECT_EQ(e->GetSelText(), QStringLiteral("<SYNC Start=3000>")) << c.Name;
        EXPECT_EQ(e->Lines().Get(e->LineFromPosition(e->GetSelectionStart()) + 1),
                  QStringLiteral("둘째 줄<br>똠방각하"))
            << c.Name;
        // A language: the English caption of the first sync.
        form.Sync().SelTextSyncLine(1500, QStringLiteral("ENCC"), true);
        EXPECT_EQ(e->Lines().Get(e->LineFromPosition(e->GetSelectionStart()) + 1), QStringLiteral("First line"))
            << c.Name;
    }
}

// Ctrl+Up/Down in the text view step the value of the sync above the caret, written bare or in quotes.
TEST_F(FormMainTest, SyncStepsInTheTextViewReadQuotedValues) {
    // Line is the sync line before the step, Up after one step up, Down after two steps down from
    // there.
    const struct {
        const char* Line;
        const char* Up;
        const char* Down;
    } cases[] = {
        {"<SYNC Start=1000><P Class=KRCC>", "<SYNC Start=1200><P Class=KRCC>", "<SYNC Start=800><P Class=KRCC>"},
        {"<SYNC start=\"1000\"><P class=\"KRCC\">", "<SYNC start=\"1200\"><P class=\"KRCC\">",
         "<SYNC start=\"800\"><P class=\"KRCC\">"},
        {"<SYNC Start='1000'>", "<SYNC Start='1200'>", "<SYNC Start='800'>"},
        // The largest time value holds.
        {"<SYNC Start=2147483600>", "<SYNC Start=2147483647>", "<SYNC Start=2147483247>"},
    };
    // One form for all cases. Each case replaces the whole text, so nothing carries over.
    TFormMain form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TSciEdit* e = form.CaptionEdit();
    for (const auto& c : cases) {
        e->SetTextStr(QStringLiteral("<BODY>\r\n") + QString::fromUtf8(c.Line) + QStringLiteral("\r\n가나다\r\n"));
        e->setFocus();
        ASSERT_TRUE(e->hasFocus());
        e->GotoPos(e->PositionFromLine(2) + 1);
        // One step up adds 200 and keeps the quotes as written. For example, 1000 becomes 1200.
        form.Sync().ActUP();
        EXPECT_EQ(e->Lines().Get(1), QString::fromUtf8(c.Up)) << c.Line;
        // Two steps down from 1200 take 400 off, giving 800. For 2147483600, the step up stops at
        // 2147483647, and two steps down give 2147483647 − 400 = 2147483247.
        form.Sync().ActDown();
        form.Sync().ActDown();
        EXPECT_EQ(e->Lines().Get(1), QString::fromUtf8(c.Down)) << c.Line;
    }
}

// A save keeps the caret's line and column and the undo history. When the save writes the text
// differently, the rewrite becomes one more undo step, and undoing past the save brings back the
// star.
TEST_F(FormMainTest, SavingKeepsTheUndoHistoryAndTheCaret) {
    // CR LF: the document writes the text as it stands; LF: the save writes it differently and the view takes
    // the written text as one more undo step.
    for (const char* eol : {"\r\n", "\n"}) {
        // The sample is written with the case's line ends, so one case saves exactly as it stands
        // and the other does not.
        const QString file = dir.filePath(QStringLiteral("저장.smi"));
        WriteTextFile(file, QString::fromUtf8(kKoreanSami).replace(QStringLiteral("\r\n"), QLatin1String(eol)),
                      TTextFormat{TTextEncoding::encUtf8});
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        TSciEdit* e = form.CaptionEdit();
        const QString original = e->GetTextStr();
        // Five bytes into the English caption, so the typed character lands inside it.
        e->GotoPos(e->GetTextBytes().indexOf("First line") + 5);
        TypeText(e, QStringLiteral("가"));
        // Line and column are taken after typing, because typing moves the caret.
        const int line = e->GetCurrentLineNumber();
        const int column = e->DirectCall(QsciScintillaBase::SCI_GETCOLUMN, e->GetCurrentPos());
        // Applying the text to the player is no save: the view keeps its unsaved state.
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSetSami")));
        EXPECT_TRUE(e->GetModified()) << eol;
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
        // After the save the view shows exactly what the document wrote.
        EXPECT_EQ(e->GetTextStr(), form.Document().WriteText()) << eol;
        EXPECT_FALSE(Starred(form)) << eol;
        EXPECT_FALSE(e->GetModified()) << eol;
        EXPECT_EQ(e->GetCurrentLineNumber(), line) << eol;
        EXPECT_EQ(e->DirectCall(QsciScintillaBase::SCI_GETCOLUMN, e->GetCurrentPos()), column) << eol;
        EXPECT_TRUE(e->CanUndo()) << eol;
        while (e->CanUndo()) e->Undo();
        // Undoing everything goes back to the text as opened, before the typing and before any
        // rewrite by the save.
        EXPECT_EQ(e->GetTextStr(), original) << eol;
        EXPECT_TRUE(form.Modified().ModifiedEdit()) << "undoing past the save leaves the saved text";
        EXPECT_TRUE(Starred(form)) << eol;
    }
}

// Panel 3 follows every change of the line count in the text view, including undo.
TEST_F(FormMainTest, TheLineCountFollowsTheTextView) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    TSciEdit* e = form.CaptionEdit();
    const int lines = e->Lines().Count();
    QLabel* panel = form.UI().StatusPanels[3];
    EXPECT_EQ(panel->text(), LinesStatusText(lines));
    e->GotoPos(0);
    // Return at position 0 adds one line.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(panel->text(), LinesStatusText(lines + 1));
    // The inserted text holds two line breaks. Together with the Return that makes three lines
    // more than at the start.
    e->AddText(QStringLiteral("<SYNC Start=1><P Class=KRCC>\r\n가\r\n"));
    EXPECT_EQ(panel->text(), LinesStatusText(lines + 3));
    // Two undos take back the insert and then the Return, one step each.
    e->Undo();
    e->Undo();
    EXPECT_EQ(panel->text(), LinesStatusText(lines));
}

// A width the user did not drag is stored back as it was read, even when it was narrower on
// screen. A dragged width is stored as dragged.
TEST_F(FormMainTest, AnUntouchedSplitterWritesBackTheWidthItRead) {
    // 700 does not fit beside the pages in a window of the default width: the column is narrower on screen, but
    // the user's width must not shrink a little with every run.
    for (const int split : {380, 455, 700}) {
        // Each width is stored, the window is shown, resized by odd amounts and closed, and the
        // same width must be read back.
        env->IniFile->WriteInteger(cfg::W_SPLIT1, split);
        {
            TFormMain form;
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            // Odd amounts, so a width that is recomputed from the window would show in the result.
            form.resize(form.width() + 37, form.height() + 11);
            QApplication::processEvents();
            EXPECT_TRUE(form.close());
        }
        // Even 700, which does not fit beside the pages, comes back unchanged.
        EXPECT_EQ(env->IniFile->ReadInteger(cfg::W_SPLIT1), split);
    }
    // Dragged by the user: the width it was dragged to.
    env->IniFile->WriteInteger(cfg::W_SPLIT1, 400);
    // Filled in inside the block, because the form must be gone before the setting is read.
    int dragged = 0;
    {
        TFormMain form;
        form.resize(1200, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QSplitterHandle* handle = form.UI().Splitter->handle(1);
        // Press, move 60 pixels right and release on handle 1, the handle between the two panes.
        const QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, middle);
        QTest::mouseMove(handle, middle + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, middle + QPoint(60, 0));
        // The width on screen after the drag is the value the close must store.
        dragged = form.UI().Splitter->sizes().value(0);
        ASSERT_GT(dragged, 400);
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(env->IniFile->ReadInteger(cfg::W_SPLIT1), dragged);
}

// At its minimum size the window still gives every pane its minimum room, shows all page tabs,
// menus and status panels, and hides the menu bar's extension button.
TEST_F(FormMainTest, TheLayoutHoldsAtTheMinimumSize) {
    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The minimum is read after showing, once the layout has settled.
    const QSize least = form.minimumSize();
    EXPECT_GE(least.width(), 600);
    EXPECT_GE(least.height(), 400);
    // A smaller request is clamped, and the wait confirms the window ends at exactly its minimum.
    form.resize(100, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == least; }))
        << form.width() << 'x' << form.height();
    // rectIn maps a widget's rectangle into window coordinates, so widgets with different parents
    // can be compared.
    auto rectIn = [&form](const QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
    const TFormMainUI& ui = form.UI();
    // Both pages are checked, since each brings a different widget into view.
    for (const int page : {0, 1}) {
        ui.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        // The left column and the pages side by side, each with the room its contents need.
        EXPECT_LE(rectIn(ui.pnlLeft).right(), rectIn(ui.PageControl1).left()) << page;
        // The left column, the page control and the current page each reach at least their minimum
        // size hint.
        for (QWidget* w : {ui.pnlLeft, static_cast<QWidget*>(ui.PageControl1), ui.PageControl1->currentWidget()}) {
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << page << ' ' << w->metaObject()->className();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << page << ' ' << w->metaObject()->className();
        }
        // Both page tabs in sight.
        const QTabBar* tabs = ui.PageControl1->tabBar();
        // A tab wholly inside the bar's rectangle is one the user can see and click.
        for (int i = 0; i < tabs->count(); ++i) EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << i;
    }
    // Every menu in the bar, none behind the extension button or under the boxes beside it.
    QMenuBar* bar = form.menuBar();
    // The widget in the right corner of the menu bar. The menus must not reach under it.
    const QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr);
    EXPECT_GE(corner->width(), corner->minimumSizeHint().width());
    // Each menu title has a place of its own: not empty and clear of the corner widget.
    for (QAction* a : bar->actions()) {
        const QRect g = bar->actionGeometry(a);
        EXPECT_FALSE(g.isEmpty()) << a->text().toStdString();
        EXPECT_FALSE(g.intersects(corner->geometry())) << a->text().toStdString();
    }
    // Direct tool-button children of the bar include its extension button. None may be visible, or
    // a menu would be hidden behind it.
    for (const QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(b->isVisible()) << "extension button";
    // Printed so the minimum size shows up in the test output.
    std::cout << "least window size " << least.width() << 'x' << least.height() << '\n';
    // The five status panels side by side inside the bar, also once a document with a long name is open and the
    // window grows.
    const QString longName =
        dir.filePath(QStringLiteral("아주 긴 이름의 자막 파일 ").repeated(4) + QStringLiteral(".smi"));
    // KoreanFile writes the sample under its default name. The copy under the long name is the one
    // opened here.
    QFile::copy(KoreanFile(), longName);
    ASSERT_TRUE(form.SmiOpen(longName));
    // At the minimum size and at a larger one, so a long name in a panel cannot push the panels
    // out of the bar.
    for (const QSize size : {least, QSize(least.width() + 250, least.height() + 100)}) {
        form.resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == size; }))
            << form.width() << 'x' << form.height();
        QApplication::processEvents();
        const QRect status = rectIn(form.statusBar());
        // Each panel lies inside the status bar and starts at or after the right edge of the one
        // before it.
        for (int i = 0; i < 5; ++i) {
            const QRect p = rectIn(ui.StatusPanels[i]);
            EXPECT_TRUE(status.contains(p)) << i;
            if (i > 0) EXPECT_LE(rectIn(ui.StatusPanels[i - 1]).right(), p.left()) << i;
        }
        // The menu titles stay clear of the corner widget at both sizes as well.
        for (QAction* a : bar->actions())
            EXPECT_FALSE(bar->actionGeometry(a).intersects(corner->geometry())) << a->text().toStdString();
    }
}

// Text typed into the list's edit panel goes with the list, whether the page is left or the file
// saved, without a separate apply.
TEST_F(FormMainTest, TextTypedIntoTheListPanelGoesWithTheList) {
    const struct {
        const char* Name;
        bool Save;
    } cases[] = {{"leaving the page", false}, {"saving", true}};
    // Both cases start from a newly written file in a new form.
    for (const auto& c : cases) {
        TFormMain form;
        const QString file = KoreanFile();
        ASSERT_TRUE(form.SmiOpen(file));
        form.UI().PageControl1->setCurrentIndex(1);
        // Row 3 is the caption at 3000, whose two lines are joined by a br tag.
        form.Sync().Grid().SetRow(3);
        // The panel's LF becomes CR LF in the written text, and the old caption is gone.
        form.Sync().EditPanel()->edEditText->setPlainText(QStringLiteral("고친 자막\n둘째 줄"));
        if (c.Save) {
            ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
            // A save from the list page writes the typed caption and clears the star.
            EXPECT_TRUE(ReadTextFile(file).contains(QStringLiteral("고친 자막\r\n둘째 줄"))) << c.Name;
            EXPECT_FALSE(Starred(form)) << c.Name;
        } else {
            // Leaving the page carries the typed caption into the text view and marks the text as
            // edited.
            form.UI().PageControl1->setCurrentIndex(0);
            EXPECT_TRUE(form.CaptionEdit()->GetTextStr().contains(QStringLiteral("고친 자막\r\n둘째 줄"))) << c.Name;
            EXPECT_FALSE(form.CaptionEdit()->GetTextStr().contains(QStringLiteral("둘째 줄<br>똠방각하"))) << c.Name;
            EXPECT_TRUE(form.Modified().ModifiedEdit()) << c.Name;
        }
    }
}

// A key that two things of the window answer to runs neither ("Ambiguous shortcut overload"): a command's key
// against another command's, against a menu title's Alt+letter, and two items of one menu with the same letter.
TEST_F(FormMainTest, NoKeyOrMenuLetterIsTakenTwice) {
    // An ambiguous key triggers neither of its owners. The test therefore gathers every owner of a
    // key across the window and fails on the second one.
    TFormMain form;
    // The key is stored as the first chord of a sequence, combined into one int.
    QMap<int, QString> owner;  // key → who has it
    // Empty sequences are skipped. The first owner of a key is kept, and a second one fails with
    // both names.
    auto take = [&owner](const QKeySequence& key, const QString& who) {
        if (key.isEmpty()) return;
        const int code = key[0].toCombined();
        EXPECT_FALSE(owner.contains(code)) << key.toString().toStdString() << ": " << owner.value(code).toStdString()
                                           << " and " << who.toStdString();
        owner.insert(code, who);
    };
    // seen keeps any action from being recorded twice.
    QSet<QAction*> seen;
    for (QAction* a : form.findChildren<QAction*>()) {
        // Actions that carry a submenu are menu titles. Their letters are checked in the loop
        // below.
        if (a->menu() || seen.contains(a)) continue;
        seen.insert(a);
        for (const QKeySequence& key : a->shortcuts()) take(key, a->objectName() + QLatin1Char(' ') + a->text());
    }
    // Within one menu, two items must not share a mnemonic letter. The walk goes down into
    // submenus, each with its own set of letters.
    std::function<void(QMenu*)> letters = [&](QMenu* menu) {
        QMap<int, QString> inMenu;
        for (QAction* a : menu->actions()) {
            // mnemonic gives the Alt+letter of the ampersand in the text, and is empty when there
            // is none.
            const QKeySequence m = QKeySequence::mnemonic(a->text());
            if (!m.isEmpty()) {
                const int code = m[0].toCombined();
                EXPECT_FALSE(inMenu.contains(code)) << menu->title().toStdString() << ": " << a->text().toStdString()
                                                    << " and " << inMenu.value(code).toStdString();
                inMenu.insert(code, a->text());
            }
            // A submenu is checked on its own, because its letters only work while it is open.
            if (a->menu()) letters(a->menu());
        }
    };
    for (QAction* title : form.menuBar()->actions()) {
        if (!title->menu()) continue;
        // A menu title's Alt+letter is a window-wide key, so it shares the owner map with the
        // commands' short cuts.
        take(QKeySequence::mnemonic(title->text()), QStringLiteral("menu ") + title->text());
        letters(title->menu());
    }
    // The new-document command is bound to Alt+X, which no title letter may take.
    EXPECT_EQ(form.Commands().Action(QStringLiteral("ActSmiInit"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
}

namespace {

// The sync values of the document's body, in order.
QList<int> SyncsOf(const TSAMIFile& doc) {
    // Only sync entries are collected. Other body entries carry no time and are skipped.
    QList<int> out;
    for (int i = 0; i < doc.BODY.Count(); ++i)
        if (doc.BODY[i]->IsSync()) out.append(doc.BODY[i]->iSync);
    return out;
}

}  // namespace

// A sync typed into a list cell that no document can hold is refused there, naming it and its row; one that gets
// into the list another way cannot empty the document when the list is read (F8, the recovery copy).
TEST_F(FormMainTest, ASyncCellOutOfRangeIsRefusedAndNeverEmptiesTheDocument) {
    // A typed sync out of range is refused in the list with a message naming the value and the
    // row, and the cell keeps its value. A value written past the editing box is caught when the
    // list is read, so the document keeps its syncs.
    TFormMain form;
    form.show();
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    // The five syncs before any change: 1000, 1000, 2500, 3000, 4500.
    const QList<int> syncs = SyncsOf(form.Document());
    ASSERT_EQ(syncs.size(), 5);
    form.UI().PageControl1->setCurrentIndex(1);
    TFormMainSync& sync = form.Sync();
    // Row 2 is the 2500 sync, the third row counted from 1.
    sync.Grid().SetRow(2);
    sync.BeginSyncEdit(2);
    ASSERT_TRUE(sync.SyncEditBox() && sync.SyncEditBox()->isVisibleTo(&form));
    // The value exceeds the 32-bit range, so no document can hold it.
    sync.SyncEditBox()->setText(QStringLiteral("99999999999"));
    sync.EndSyncEdit(true);
    // One message naming the value and the third row. The cell keeps 2500, no undo step is left
    // and the list is not marked.
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("99999999999"))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("3번째 줄"))) << boxes.Texts[0].toStdString();
    EXPECT_EQ(sync.Grid().Cell(0, 2), QStringLiteral("2500"));
    // A refused edit leaves no undo step behind.
    EXPECT_FALSE(sync.History().ExistsUndo());
    EXPECT_FALSE(sync.SyncEditBox()->isVisibleTo(&form));
    EXPECT_FALSE(form.Modified().ModifiedList());
    // A value that fits is taken as typed.
    sync.BeginSyncEdit(2);
    // 2600 fits, so it is taken without a message and the message count stays at one.
    sync.SyncEditBox()->setText(QStringLiteral("2600"));
    sync.EndSyncEdit(true);
    EXPECT_EQ(sync.Grid().Cell(0, 2), QStringLiteral("2600"));
    EXPECT_EQ(boxes.Texts.size(), 1);

    // A script writes the list's cells without the box.
    sync.Grid().SetCell(0, 3, QStringLiteral("99999999999"));
    // A cell written directly skips the box's check, so only reading the list can catch it.
    boxes.Texts.clear();
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSetSami")));
    ASSERT_EQ(boxes.Texts.size(), 1);
    // Row 3 is reported as the fourth, and the document's syncs are still the five from the start.
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("4번째 줄"))) << boxes.Texts[0].toStdString();
    EXPECT_EQ(SyncsOf(form.Document()), syncs);
    // The automatic save reads the list too, and it also leaves the document as it was.
    form.ActAutoSaveExecute();
    EXPECT_EQ(SyncsOf(form.Document()), syncs);
    // Put right, the list goes in whole.
    sync.Grid().SetCell(0, 3, QStringLiteral("3100"));
    // With 3100 in row 3 the whole list is read: 2600 from the box and 3100 from the cell.
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSetSami")));
    EXPECT_EQ(SyncsOf(form.Document()), (QList<int>{1000, 1000, 2600, 3100, 4500}));
}

// The recovery copy of the list page holds the list, and the document the player and the lane read keeps its
// captions: writing the copy changes nothing they show.
TEST_F(FormMainTest, AutomaticSaveOnTheListPageLeavesTheCaptionsAlone) {
    // On the list page the recovery copy is written from the list. The document that the player
    // and the lane read keeps its captions until the list is applied.
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    form.UI().PageControl1->setCurrentIndex(1);
    form.Sync().Grid().SetRow(0);
    // Row 0 is the first Korean caption, at the 1000 sync.
    form.Sync().EditPanel()->edEditText->setPlainText(QStringLiteral("고친 첫 자막"));
    // Apply(true) puts the panel's text into the list, so the list is marked modified.
    form.Sync().Apply(true);
    ASSERT_TRUE(form.Modified().ModifiedList());
    const QString before = form.Document().WriteText();
    // The copy holds the edited caption, while WriteText of the document is byte for byte what it
    // was before.
    form.ActAutoSaveExecute();
    EXPECT_TRUE(ReadTextFile(form.RecoveryFileName()).contains(QStringLiteral("고친 첫 자막")));
    EXPECT_EQ(form.Document().WriteText(), before);
    // At 1500 the playing sync is 1000; at 3500 it is 3000, since 3000 ≤ 3500 < 4500. Both still
    // have their text.
    for (const int at : {1500, 3500}) {
        QString text;
        int32_t real = -1;
        EXPECT_TRUE(form.Document().FindSyncStripText(at, 0, text, real)) << at;
        // real is the start of the sync found for the time asked.
        EXPECT_EQ(real, at < 2500 ? 1000 : 3000);
        EXPECT_FALSE(text.isEmpty()) << at;
    }
    // F8 still takes the edit to the player.
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSetSami")));
    QString text;
    int32_t real = -1;
    // After F8 the sync at 1000 carries the edited caption.
    ASSERT_TRUE(form.Document().FindSyncStripText(1500, 0, text, real));
    EXPECT_TRUE(text.contains(QStringLiteral("고친 첫 자막"))) << text.toStdString();
}

// A sync changed by the lane or the sync tool while the text view is shown is one step of the text view's undo
// history: Ctrl+Z takes it back (in the document too), and the typing before it stays undoable.
TEST_F(FormMainTest, LaneAndSyncToolChangesAreUndoneInTheTextView) {
    // Four ways of changing syncs while the text view is shown. Each is one step of the text
    // view's undo history and returns the document's syncs when undone.
    const struct {
        const char* Name;
        // The change is run on the form under test. An ASSERT inside the lambda ends only the
        // lambda.
        std::function<void(TFormMain&)> Change;
    } cases[] = {
        {"lane drag", [](TFormMain& f) { ASSERT_TRUE(f.WaveRetime(-1, 3000, 3300)); }},
        {"rescale", [](TFormMain& f) { f.ChangeSyncRate(1000, 3000, 1100, 3300); }},
        {"frame rate", [](TFormMain& f) { f.ChangeFrameRate(0, 0, 25.0, 23.976); }},
        {"shift", [](TFormMain& f) { f.ChangeSyncValue(0, 0, 500); }},
    };
    // A new form and file for each case. SCOPED_TRACE names the case in every failure below it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(KoreanFile()));
        TSciEdit* e = form.CaptionEdit();
        const QString original = e->GetTextStr();
        // The character index of the caption is turned into a UTF-8 byte offset, because GotoPos
        // takes bytes.
        e->GotoPos(int32_t(original.left(original.indexOf(QStringLiteral("둘째 줄"))).toUtf8().size()));
        TypeText(e, QStringLiteral("새 "));
        const QString typed = e->GetTextStr();
        ASSERT_NE(typed, original);
        // The typed word must survive the change, which is why its text is checked next.
        c.Change(form);
        // Each change alters the text, so an undo has something to take back.
        ASSERT_NE(e->GetTextStr(), typed);
        EXPECT_TRUE(e->GetTextStr().contains(QStringLiteral("새 둘째 줄")));
        ASSERT_NE(SyncsOf(form.Document()), (QList<int>{1000, 1000, 2500, 3000, 4500}));
        // The first undo takes back the sync change alone: the typed text and the original syncs
        // return.
        form.Sync().ActUndo();
        EXPECT_EQ(e->GetTextStr(), typed);
        EXPECT_EQ(SyncsOf(form.Document()), (QList<int>{1000, 1000, 2500, 3000, 4500}));
        // The second undo takes back the typing, so the two steps stay apart.
        form.Sync().ActUndo();
        EXPECT_EQ(e->GetTextStr(), original);
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    }
}

// Both pages count the lines of the same document alike; the list has no replace, so Ctrl+R is off there.
TEST_F(FormMainTest, ListPageCountsTheLinesAsTheTextPageAndHasNoReplace) {
    // Both pages count the lines of the same document alike. Replace is on only while the text
    // page is shown.
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    QLabel* panel = form.UI().StatusPanels[3];
    const QString lines = LinesStatusText(form.CaptionEdit()->Lines().Count());
    ASSERT_EQ(panel->text(), lines);
    // The replace command is looked up once and checked on each page.
    QAction* replace = form.Commands().Action(QStringLiteral("ActReplace"));
    ASSERT_TRUE(replace);
    EXPECT_TRUE(replace->isEnabled());
    // The list page keeps panel 3 as it was and turns replace off.
    form.UI().PageControl1->setCurrentIndex(1);
    EXPECT_EQ(panel->text(), lines);
    EXPECT_FALSE(replace->isEnabled());
    // Read back from the list (F8 may break lines at <br> by the settings), the document counts as the text
    // view then shows it.
    form.Sync().Grid().SetRow(1);
    // Row 1 is the English paragraph. Its caption is replaced, then applied with F8.
    form.Sync().EditPanel()->edEditText->setPlainText(QStringLiteral("Changed line"));
    form.Sync().Apply(true);
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSetSami")));
    const QString onList = panel->text();
    form.UI().PageControl1->setCurrentIndex(0);
    // After applying, panel 3 keeps its text when the text page returns, and that text matches the
    // lines the view now holds.
    EXPECT_EQ(panel->text(), onList);
    EXPECT_EQ(panel->text(), LinesStatusText(form.CaptionEdit()->Lines().Count()));
    EXPECT_TRUE(replace->isEnabled());
}

// The caption at the caret stays the current one across page switches, as far down the view as it was: back on
// the text page untouched, the caret is where it stood; a row chosen in the list puts the caret on its caption.
TEST_F(FormMainTest, SwitchingPagesKeepsTheCurrentCaptionInView) {
    // The head of the sample up to and including its body tag, followed by 400 generated captions.
    QString text = QString::fromUtf8(kKoreanSami).section(QStringLiteral("<BODY>\r\n"), 0, 0) +
                   QStringLiteral("<BODY>\r\n");
    // Each caption brings two syncs, its text at 1000·i+100 and a blank at 1000·i+900. So caption
    // i is row 2i of the list, and caption 100 is row 200.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n자막 %2\r\n<SYNC Start=%3><P Class=KRCC>&nbsp;\r\n")
                    .arg(1000 * i + 100)
                    .arg(i)
                    .arg(1000 * i + 900);
    text += QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    const QString file = dir.filePath(QStringLiteral("긴 자막.smi"));
    WriteTextFile(file, text, TTextFormat{TTextEncoding::encUtf8});
    TFormMain form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.SmiOpen(file));
    TSciEdit* e = form.CaptionEdit();
    QTableView* list = form.UI().sgBodyList;
    // lineOf finds a line by its whole text, so each caption text is unique.
    auto lineOf = [&](const QString& s) { return int(e->Lines().ToStringList().indexOf(s)); };
    // The first visible line, read straight from the editor component.
    auto firstLine = [&] {
        return int(e->DirectCall(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
    };
    // More than six lines on screen, so a third of the view is a distinct place.
    const int shown = int(e->DirectCall(QsciScintillaBase::SCI_LINESONSCREEN));
    ASSERT_GT(shown, 6);

    // The caret in the middle of caption 250's text, its line a third down the view.
    const int line = lineOf(QStringLiteral("자막 250"));
    // A line number of 0 or more means the caption was found; above 0 is required.
    ASSERT_GT(line, 0);
    // The view is scrolled so the caption's line is a third of the way down.
    e->DirectCall(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, line - shown / 3);
    e->GotoPos(e->PositionFromLine(line) + 3);
    ASSERT_EQ(firstLine(), line - shown / 3);
    // On the list the current row is the caption at the caret, placed as far down as its line was.
    form.UI().PageControl1->setCurrentIndex(1);
    const int row = list->currentIndex().row();
    EXPECT_EQ(form.UI().BodyModel->Cell(3, row), QStringLiteral("자막 250"));
    // rowViewportPosition is the row's top in the viewport, so the ratio to the viewport height
    // gives its place, within 0.1 of a third.
    const int y = list->rowViewportPosition(row);
    EXPECT_GE(y, 0);
    EXPECT_NEAR(double(y) / list->viewport()->height(), 1.0 / 3, 0.1);
    // Back on the text page untouched: the caret is exactly where it was, and the scroll is within
    // one line.
    form.UI().PageControl1->setCurrentIndex(0);
    EXPECT_EQ(e->GetCurrentPos(), e->PositionFromLine(line) + 3);
    EXPECT_NEAR(firstLine(), line - shown / 3, 1);

    // A row chosen in the list: its caption's sync line, as far down as the row was.
    form.UI().PageControl1->setCurrentIndex(1);
    // Caption 100 sits at row 2·100 = 200, as its caption cell shows.
    const int chosen = 2 * 100;  // caption 100's row
    ASSERT_EQ(form.UI().BodyModel->Cell(3, chosen), QStringLiteral("자막 100"));
    form.Sync().Grid().SetRow(chosen);
    // The row is scrolled to the top of the list before the page changes.
    list->scrollTo(list->model()->index(chosen, 0), QAbstractItemView::PositionAtTop);
    form.UI().PageControl1->setCurrentIndex(0);
    // The sync line is the one above the caption. The caret goes to its start, and that line is
    // the first visible one, within one line.
    const int syncLine = lineOf(QStringLiteral("자막 100")) - 1;
    EXPECT_EQ(e->GetCurrentPos(), e->PositionFromLine(syncLine));
    EXPECT_NEAR(firstLine(), syncLine, 1);

    // The second language's paragraph of a sync is a row of its own.
    ASSERT_TRUE(form.SmiOpen(KoreanFile(), false));
    // The caret on the English caption's line, which belongs to the first sync's second paragraph.
    e->GotoPos(e->PositionFromLine(lineOf(QStringLiteral("First line"))));
    form.UI().PageControl1->setCurrentIndex(1);
    // That paragraph is row 1, so each language's paragraph of a sync is a row of its own.
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(form.UI().BodyModel->Cell(3, list->currentIndex().row()), QStringLiteral("First line"));
}
