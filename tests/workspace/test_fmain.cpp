// The main window with a real environment, real files and the corpus: open, views, save, close, recovery.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/Env.h"
#include "app/fMsg.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"
#include "ScriptedUI.h"

namespace {

const QString kDataDir = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');
const QString kCorpus = QStringLiteral(CALVETTA_CORPUS "/sami/");

QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Key events carrying one character each, as a keyboard layout sends them; characters outside the basic
// plane come committed by the input method, as they do on a desktop.
void TypeText(TSciEdit* e, const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (one.size() == 1) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
            QApplication::sendEvent(e, &press);
        } else {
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

class FormMainTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString prog;
    std::unique_ptr<TMyEnv> env;
    TScriptedUI boxes;

    void SetUp() override { StartEnv(QString()); }
    void TearDown() override { StopEnv(); }

    // extraIni: lines appended to the shipped settings file.
    void StartEnv(const QString& extraIni) {
        prog = dir.path() + QLatin1Char('/');
        for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini", "Calvetta.ini"}) {
            QFile::remove(prog + QLatin1String(name));
            ASSERT_TRUE(QFile::copy(kDataDir + QLatin1String(name), prog + QLatin1String(name))) << name;
        }
        if (!extraIni.isEmpty()) {
            QFile ini(prog + QStringLiteral("Calvetta.ini"));
            ASSERT_TRUE(ini.open(QIODevice::Append));
            ini.write(extraIni.toUtf8());
        }
        env = std::make_unique<TMyEnv>(prog);
        env->LoadComplete();
        MyEnv = env.get();
        SetMessageUI(&boxes);
    }
    void StopEnv() {
        SetMessageUI(nullptr);
        MyEnv = nullptr;
        env.reset();
    }
    // The Korean document above as a UTF-8 file with its mark.
    QString KoreanFile(const QString& name = QStringLiteral("한국어.smi")) {
        const QString target = dir.filePath(name);
        WriteTextFile(target, QString::fromUtf8(kKoreanSami), TTextFormat{TTextEncoding::encUtf8});
        return target;
    }
    // A copy of a corpus file in the temporary folder.
    QString CorpusCopy(const char* name) {
        const QString target = dir.filePath(QLatin1String(name));
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(kCorpus + QLatin1String(name), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
};

bool Starred(const TFormMain& f) { return f.windowTitle().endsWith(QLatin1Char('*')); }

}  // namespace

TEST_F(FormMainTest, OpenShowsTheTextAsReadWithFlagsDown) {
    TFormMain form;
    const QString file = CorpusCopy("multi_language.smi");
    ASSERT_TRUE(form.SmiOpen(file));
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), ReadTextFile(file));
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_FALSE(Starred(form));
    EXPECT_EQ(form.SmiFileName(), file);
    EXPECT_EQ(form.UI().StatusPanels[0]->text(), QStringLiteral("[영상: ]"));
    EXPECT_TRUE(form.UI().StatusPanels[3]->text().endsWith(QStringLiteral(" Lines")));
    EXPECT_EQ(form.UI().LblExistsHeader->text(), QStringLiteral("헤더有"));
    EXPECT_GE(form.UI().cmbLangKind->count(), 2);
    EXPECT_EQ(form.UI().cmbLangKind->currentIndex(), 0);
}

TEST_F(FormMainTest, EditsMarkTheCaptionOnce) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    TypeText(form.CaptionEdit(), QStringLiteral("가나"));
    EXPECT_TRUE(form.Modified().ModifiedEdit());
    EXPECT_TRUE(Starred(form));
    EXPECT_FALSE(form.windowTitle().endsWith(QStringLiteral("**")));
}

TEST_F(FormMainTest, SwitchingPagesWithoutEditsKeepsFlagsDown) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    form.UI().PageControl1->setCurrentIndex(1);
    ASSERT_EQ(form.UI().BodyModel->RowCount(), 5);
    EXPECT_EQ(form.UI().BodyModel->Cell(3, 0), QStringLiteral("첫 번째 자막"));
    EXPECT_EQ(form.UI().BodyModel->Cell(1, 1), QStringLiteral("ENCC"));
    EXPECT_EQ(form.UI().StatusPanels[2]->text(), QStringLiteral("줄: 1"));
    EXPECT_FALSE(form.Modified().GetModified());
    form.UI().PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_FALSE(Starred(form));
    // The text view now shows the document as it writes itself.
    EXPECT_EQ(form.CaptionEdit()->GetTextStr(), form.Document().WriteText());
}

TEST_F(FormMainTest, TextEditsTravelThroughTheList) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    TSciEdit* e = form.CaptionEdit();
    const QString text = e->GetTextStr();
    const int at = text.toUtf8().lastIndexOf("</BODY>");
    ASSERT_GT(at, 0);
    e->GotoPos(at);
    e->AddText(QStringLiteral("<SYNC Start=999000><P Class=KRCC>\r\n새 자막\r\n"));
    ASSERT_TRUE(form.Modified().ModifiedEdit());
    form.UI().PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(form.Modified().ModifiedList());
    bool found = false;
    for (int r = 0; r < form.UI().BodyModel->RowCount(); ++r)
        found |= form.UI().BodyModel->Cell(0, r) == QStringLiteral("999000") &&
                 form.UI().BodyModel->Cell(3, r) == QStringLiteral("새 자막");
    EXPECT_TRUE(found);
    form.UI().PageControl1->setCurrentIndex(0);
    EXPECT_TRUE(form.Modified().ModifiedEdit());
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().contains(QStringLiteral("새 자막")));
}

TEST_F(FormMainTest, SavesInEachEncodingAndReopens) {
    const struct {
        const char* action;
        QByteArray mark;
        const char* status;
    } cases[] = {
        {"ActEncodingUTF8", QByteArray("\xEF\xBB\xBF"), "UTF-8"},
        {"ActEncodingUnicode", QByteArray("\xFF\xFE"), "UNICODE"},
        {"ActEncodingDefault", QByteArray(), "ANSI"},
    };
    for (const auto& c : cases) {
        TFormMain form;
        const QString file = KoreanFile();
        ASSERT_TRUE(form.SmiOpen(file));
        ASSERT_TRUE(form.Commands().Execute(QLatin1String(c.action)));
        EXPECT_EQ(form.UI().StatusPanels[1]->text(), QLatin1String(c.status));
        TypeText(form.CaptionEdit(), QStringLiteral("<!-- 편집 -->"));
        ASSERT_TRUE(Starred(form));
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
        EXPECT_FALSE(form.Modified().GetModified()) << c.action << boxes.Texts.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(Starred(form)) << c.action;
        const QByteArray bytes = ReadBytes(file);
        if (c.mark.isEmpty())
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")) << c.action;
        else
            EXPECT_TRUE(bytes.startsWith(c.mark)) << c.action;
        const QString saved = form.CaptionEdit()->GetTextStr();
        EXPECT_TRUE(saved.contains(QStringLiteral("편집"))) << c.action;

        TFormMain again;
        ASSERT_TRUE(again.SmiOpen(file));
        EXPECT_EQ(again.CaptionEdit()->GetTextStr(), saved) << c.action;
    }
}

TEST_F(FormMainTest, SaveAsTypeDecidesOnlyThatSave) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    const QString target = dir.filePath(QStringLiteral("다른 이름.smi"));
    int offered = -1;
    form.OnAskSaveName = [&](const QString&, QString& name, int& type) {
        offered = type;
        name = target;
        type = 1;  // ANSI
        return true;
    };
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSaveAs")));
    EXPECT_EQ(offered, 0) << "the window's encoding (UTF-8) is offered first";
    const QByteArray bytes = ReadBytes(target);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(form.UI().StatusPanels[1]->text(), QStringLiteral("UTF-8"));
    EXPECT_EQ(form.SaveEncoding(), TTextEncoding::encUtf8);
    EXPECT_EQ(form.SmiFileName(), target);
    EXPECT_EQ(ReadTextFile(target), form.CaptionEdit()->GetTextStr());
}

TEST_F(FormMainTest, AnsiSaveRefusesTextItCannotHoldAndKeepsTheFile) {
    TFormMain form;
    const QString file = KoreanFile();
    const QByteArray before = ReadBytes(file);
    ASSERT_TRUE(form.SmiOpen(file));
    form.Commands().Execute(QStringLiteral("ActEncodingDefault"));
    form.CaptionEdit()->GotoPos(form.CaptionEdit()->GetTextBytes().indexOf("First line"));
    TypeText(form.CaptionEdit(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    boxes.Texts.clear();
    EXPECT_FALSE(form.Commands().Execute(QStringLiteral("ActSave")) && !form.Modified().GetModified());
    EXPECT_TRUE(form.Modified().GetModified());
    EXPECT_TRUE(Starred(form));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("UTF-8")));
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(FormMainTest, AFailedSaveKeepsTheWorkMarked) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    TypeText(form.CaptionEdit(), QStringLiteral("x"));
    boxes.Texts.clear();
    EXPECT_FALSE(form.SmiSave(dir.filePath(QStringLiteral("no/such/folder/a.smi")), TTextEncoding::encUtf8));
    EXPECT_TRUE(form.Modified().GetModified());
    EXPECT_TRUE(Starred(form));
    EXPECT_EQ(boxes.Texts.size(), 1) << "the failure is reported";

    // A dialog cancelled: no file, nothing changes.
    form.OnAskSaveName = [](const QString&, QString&, int&) { return false; };
    EXPECT_FALSE(form.SmiSave(QString(), TTextEncoding::encUtf8));
    EXPECT_TRUE(Starred(form));
}

TEST_F(FormMainTest, CloseQuestionYesWithoutASaveKeepsTheWindow) {
    TFormMain form;
    form.show();
    TypeText(form.CaptionEdit(), QStringLiteral("<SAMI>"));
    ASSERT_TRUE(form.Modified().GetModified());
    form.OnAskSaveName = [](const QString&, QString&, int&) { return false; };
    boxes.Answers = {idYes};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    boxes.Answers = {idCancel};
    EXPECT_FALSE(form.close());
    boxes.Answers = {idNo};
    EXPECT_TRUE(form.close());
}

TEST_F(FormMainTest, OpeningOverUnsavedWorkAsksFirst) {
    TFormMain form;
    const QString first = CorpusCopy("subsrt_sample.smi");
    ASSERT_TRUE(form.SmiOpen(first));
    TypeText(form.CaptionEdit(), QStringLiteral("작업"));
    boxes.Answers = {idCancel};
    EXPECT_FALSE(form.SmiOpen(CorpusCopy("multi_language.smi")));
    EXPECT_EQ(form.SmiFileName(), first);
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().startsWith(QStringLiteral("작업")));
    // Yes, but the save fails (a folder now stands where the file was): the unsaved work stays.
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(QDir().mkdir(first));
    boxes.Answers = {idYes};
    EXPECT_FALSE(form.SmiOpen(dir.filePath(QStringLiteral("multi_language.smi"))));
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().startsWith(QStringLiteral("작업")));
    EXPECT_TRUE(Starred(form));
}

TEST_F(FormMainTest, EmptyFileIsReportedAndTheDocumentStays) {
    TFormMain form;
    const QString file = CorpusCopy("subsrt_sample.smi");
    ASSERT_TRUE(form.SmiOpen(file));
    const QString empty = dir.filePath(QStringLiteral("empty.smi"));
    QFile(empty).open(QIODevice::WriteOnly);
    boxes.Texts.clear();
    EXPECT_FALSE(form.SmiOpen(empty));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("파일을 읽어 올 수 없습니다.")});
    EXPECT_EQ(form.SmiFileName(), file);
    EXPECT_FALSE(form.Modified().GetModified());
}

TEST_F(FormMainTest, OpeningWarnsWhenSyncLikeTagsGiveNoSync) {
    TFormMain form;
    const QString unread = dir.filePath(QStringLiteral("unread.smi"));
    WriteTextFile(unread,
                  QStringLiteral("<SAMI>\r\n<BODY>\r\n<SYNC Start=1s><P>a\r\n<SYNC Start=2s><P>b\r\n</BODY>\r\n</SAMI>\r\n"),
                  TTextFormat{TTextEncoding::encUtf8});
    const QString warning = QStringLiteral("싱크 태그처럼 보이는 태그가 있지만 읽을 수 있는 싱크가 하나도 없습니다.");
    boxes.Texts.clear();
    ASSERT_TRUE(form.SmiOpen(unread));
    EXPECT_EQ(boxes.Texts, QStringList{warning});
    // Quoted values are read: no warning, and the syncs are there.
    boxes.Texts.clear();
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("smi_formatted.smi")));
    EXPECT_EQ(boxes.Texts, QStringList());
    EXPECT_EQ(form.Document().BODY.SyncCount(), 4);
}

TEST_F(FormMainTest, ApplyWithoutChangesSaysSo) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("subsrt_sample.smi")));
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSetSami"));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("반영된 이후 변경된 내용이 없습니다 ")});
    TypeText(form.CaptionEdit(), QStringLiteral("<!-- x -->"));
    boxes.Texts.clear();
    form.Commands().Execute(QStringLiteral("ActSetSami"));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_TRUE(form.Modified().ModifiedEdit()) << "the flag stays, so F8 can be repeated";
}

TEST_F(FormMainTest, NewDocumentClearsEverything) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(CorpusCopy("multi_language.smi")));
    TypeText(form.CaptionEdit(), QStringLiteral("x"));
    boxes.Answers = {idNo};
    form.Commands().Execute(QStringLiteral("ActSmiInit"));
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().isEmpty());
    EXPECT_TRUE(form.SmiFileName().isEmpty());
    EXPECT_FALSE(form.Modified().GetModified());
    EXPECT_FALSE(Starred(form));
    EXPECT_EQ(form.UI().cmbLangKind->count(), 0);
    EXPECT_EQ(form.UI().BodyModel->RowCount(), 1);
    EXPECT_EQ(form.UI().LblExistsHeader->text(), QStringLiteral("헤더無"));
}

TEST_F(FormMainTest, DropsOpenOnlyTheFirstSubtitle) {
    TFormMain form;
    const QString a = CorpusCopy("subsrt_sample.smi");
    const QString b = CorpusCopy("multi_language.smi");
    form.AcceptFiles({dir.filePath(QStringLiteral("x.srt")), a});
    EXPECT_TRUE(form.SmiFileName().isEmpty());
    form.AcceptFiles({b, a});
    EXPECT_EQ(form.SmiFileName(), b);
    QStringList media;
    form.OnOpenMedia = [&](const QString& f) { media.append(f); };
    form.AcceptFiles({dir.filePath(QStringLiteral("movie.AVI"))});
    EXPECT_EQ(media, QStringList{dir.filePath(QStringLiteral("movie.AVI"))});
}

TEST_F(FormMainTest, AutoSaveWritesTheRecoveryCopyOnlyForNamedWork) {
    TFormMain form;
    const QString recovery = form.RecoveryFileName();
    EXPECT_EQ(recovery, prog + QStringLiteral("_tmp_editing.txt"));
    TypeText(form.CaptionEdit(), QStringLiteral("<SAMI>"));
    form.ActAutoSaveExecute();
    EXPECT_FALSE(QFile::exists(recovery)) << "an unnamed document is not copied";

    const QString file = CorpusCopy("subsrt_sample.smi");
    boxes.Answers = {idNo};
    ASSERT_TRUE(form.SmiOpen(file));
    form.ActAutoSaveExecute();
    EXPECT_FALSE(QFile::exists(recovery)) << "nothing to recover while unmodified";
    // A character code page 949 cannot hold must survive in the copy.
    TypeText(form.CaptionEdit(), QStringLiteral("똠"));
    TypeText(form.CaptionEdit(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    form.ActAutoSaveExecute();
    const QByteArray copy = ReadBytes(recovery);
    ASSERT_TRUE(copy.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(copy.contains(QString::fromUtf8("똠\xF0\x9F\x98\x80").toUtf8()));
    EXPECT_EQ(ReadBytes(form.RecoveryNameFileName()), file.toUtf8());
    EXPECT_TRUE(form.Modified().GetModified()) << "a recovery copy is no save";
    EXPECT_EQ(ReadBytes(file), ReadBytes(kCorpus + QStringLiteral("subsrt_sample.smi"))) << "the file is untouched";
}

TEST_F(FormMainTest, RecoveredWorkIsSavedToItsOwnFile) {
    const QString file = CorpusCopy("subsrt_sample.smi");
    {
        TFormMain form;
        ASSERT_TRUE(form.SmiOpen(file));
        TypeText(form.CaptionEdit(), QStringLiteral("<!-- 복구 -->"));
        form.ActAutoSaveExecute();
        // The program dies here: no close, the copy stays.
    }
    ASSERT_TRUE(QFile::exists(prog + QStringLiteral("_tmp_editing.txt")));
    TFormMain form;
    boxes.Texts.clear();
    form.show();
    QTRY_VERIFY(boxes.Texts.contains(QStringLiteral("임시 저장 파일이 존재하여 로드합니다.")));
    EXPECT_EQ(form.SmiFileName(), file);
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().startsWith(QStringLiteral("<!-- 복구 -->")));
    EXPECT_TRUE(form.Modified().GetModified()) << "the recovered work is not in its file yet";
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
    EXPECT_TRUE(ReadTextFile(file).contains(QStringLiteral("<!-- 복구 -->")));
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("_tmp_editing.txt")));
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("_tmp_editing.name")));
}

TEST_F(FormMainTest, RecoveryWithoutANameAsksForOne) {
    QFile copy(prog + QStringLiteral("_tmp_editing.txt"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("\xEF\xBB\xBF<SAMI>\r\n<BODY>\r\n<SYNC Start=1000><P>\xEA\xB0\x80\r\n</BODY>\r\n</SAMI>\r\n");
    copy.close();
    TFormMain form;
    form.show();
    QTRY_VERIFY(!boxes.Texts.isEmpty());
    EXPECT_TRUE(form.SmiFileName().isEmpty());
    const QString target = dir.filePath(QStringLiteral("recovered.smi"));
    form.OnAskSaveName = [&](const QString&, QString& name, int&) {
        name = target;
        return true;
    };
    ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActSave")));
    EXPECT_TRUE(ReadTextFile(target).contains(QStringLiteral("가")));
}

TEST_F(FormMainTest, CtrlF10TogglesTheRemappedShortCuts) {
    env->IniFile->Write(cfg::ONSETSAMI, QStringLiteral("F12"));
    TFormMain form;
    QAction* apply = form.Commands().Action(QStringLiteral("ActSetSami"));
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->shortcut(), QKeySequence(Qt::Key_F8));
    form.Commands().Execute(QStringLiteral("ActCTRLF10"));
    EXPECT_EQ(apply->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - 재설정 단축키")));
    form.Commands().Execute(QStringLiteral("ActCTRLF10"));
    EXPECT_EQ(apply->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - 기본 단축키")));
}

TEST_F(FormMainTest, SettingsAtCreationAndClose) {
    env->IniFile->Write(cfg::ENCODING, QStringLiteral("default"));
    env->IniFile->WriteInteger(cfg::W_SPLIT1, 100);
    env->IniFile->WriteInteger(cfg::SYNTAX_COLOR, 0);
    {
        TFormMain form;
        EXPECT_EQ(form.UI().StatusPanels[1]->text(), QStringLiteral("ANSI"));
        EXPECT_TRUE(form.Commands().Action(QStringLiteral("ActEncodingDefault"))->isChecked());
        EXPECT_EQ(form.CaptionEdit()->GetLexer(), 1);
        form.show();
        EXPECT_GE(form.UI().Splitter->sizes().value(0), 380);
        form.Commands().Execute(QStringLiteral("ActEncodingUnicode"));
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(env->IniFile->Read(cfg::ENCODING), QStringLiteral("UNICODE"));
    EXPECT_GE(env->IniFile->ReadInteger(cfg::W_SPLIT1), 380);
    EXPECT_EQ(env->IniFile->ReadInteger(cfg::SYNTAX_COLOR), 0);
}

TEST_F(FormMainTest, MenusHoldTheRegisteredCommands) {
    TFormMain form;
    QStringList menus;
    for (QAction* a : form.menuBar()->actions()) menus.append(a->text());
    EXPECT_TRUE(menus.contains(QStringLiteral("자막관련(&Y)")));
    EXPECT_TRUE(menus.contains(QStringLiteral("도움(&W)")));
    for (const char* name : {"ActSmiOpen", "ActSave", "ActSaveAs", "ActSmiInit", "ActExit", "ActSetSami", "ActCTRLF10"})
        EXPECT_TRUE(form.Commands().Contains(QLatin1String(name))) << name;
    EXPECT_EQ(form.Commands().Action(QStringLiteral("ActSave"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST_F(FormMainTest, ShortCutsWorkWhileTheEditorHasTheFocus) {
    TFormMain form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.CaptionEdit()->setFocus();
    boxes.Texts.clear();
    QTest::keyClick(form.CaptionEdit(), Qt::Key_F8);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("반영된 이후 변경된 내용이 없습니다 ")});
    // Keys the editor itself uses stay with it: typing is one undo step.
    TypeText(form.CaptionEdit(), QStringLiteral("ab"));
    QTest::keyClick(form.CaptionEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form.CaptionEdit()->GetTextStr().isEmpty());
}

TEST_F(FormMainTest, AViewTheDocumentCannotReadStaysWithItsEdits) {
    TFormMain form;
    ASSERT_TRUE(form.SmiOpen(KoreanFile()));
    TSciEdit* e = form.CaptionEdit();
    e->GotoPos(e->GetTextBytes().indexOf("</BODY>"));
    e->AddText(QStringLiteral("<SYNC Start=99999999999><P Class=KRCC>\r\n너무 큰 싱크\r\n"));
    const QString edited = e->GetTextStr();
    boxes.Texts.clear();
    form.UI().PageControl1->setCurrentIndex(1);
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(form.UI().PageControl1->currentIndex(), 0);
    EXPECT_EQ(e->GetTextStr(), edited);
    EXPECT_TRUE(form.Modified().ModifiedEdit());
}

TEST_F(FormMainTest, WithoutADisplayFileDialogsCountAsCancelled) {
    // The tests run on the offscreen platform: a dialog would wait for an answer that never comes.
    TFormMain form;
    TypeText(form.CaptionEdit(), QStringLiteral("<SAMI>"));
    EXPECT_FALSE(form.SmiSave(QString(), TTextEncoding::encUtf8));
    EXPECT_TRUE(Starred(form));
    form.Commands().Execute(QStringLiteral("ActSmiOpen"));
    EXPECT_TRUE(form.SmiFileName().isEmpty());
}
