// Recovery copies belong to one running instance: another never takes or deletes them; a start recovers the
// copies of instances that are gone.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

#include "ProgramProcess.h"
#include "WindowEnv.h"
#include "app/IniStore.h"
#include "app/RunMode.h"
#include "document/TextFile.h"
#include "editor/SciEdit.h"
#include "workspace/RecoveryCopy.h"
#include "workspace/fMain.h"

namespace {

QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
}

// Recovery files of every instance in the folder (copies and name files, not the locks), by name.
std::string CopiesIn(const QString& folder) {
    return QDir(folder)
        .entryList({QStringLiteral("_tmp_editing*.txt"), QStringLiteral("_tmp_editing*.name")}, QDir::Files, QDir::Name)
        .join(QLatin1Char(' '))
        .toStdString();
}

// A copy's two files as CopiesIn lists them.
std::string CopyOf(const TRecoveryCopy& c) {
    return (QFileInfo(c.NameFileName()).fileName() + QLatin1Char(' ') + QFileInfo(c.FileName()).fileName())
        .toStdString();
}

// The id of a process that has ended.
qint64 DeadPid() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    EXPECT_TRUE(p.waitForStarted());
    const qint64 pid = p.processId();
    EXPECT_TRUE(p.waitForFinished());
    return pid;
}

// The lock an instance leaves when its process is killed: its file, held by nobody.
void WriteDeadOwnersLock(const QString& lockName) { WriteBytes(lockName, QByteArray::number(DeadPid()) + '\n'); }

// An instance's copy left in the folder under the stem, with the name of the file it belongs to.
void LeaveCopy(const QString& folder, const QString& stem, const QByteArray& work, const QByteArray& belongsTo,
               const QDateTime& when) {
    WriteBytes(folder + stem + QStringLiteral(".txt"), work);
    WriteBytes(folder + stem + QStringLiteral(".name"), belongsTo);
    QFile copy(folder + stem + QStringLiteral(".txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(when, QFileDevice::FileModificationTime));
}

const char kDocument[] =
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n처음 자막\r\n</BODY>\r\n</SAMI>\r\n";

}  // namespace

TEST(RecoveryCopy, TwoLiveInstancesKeepToTheirOwnCopies) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    TRecoveryCopy a(folder), b(folder);
    EXPECT_TRUE(a.Locked());
    EXPECT_TRUE(b.Locked());
    EXPECT_NE(a.FileName(), b.FileName());
    EXPECT_NE(a.NameFileName(), b.NameFileName());
    EXPECT_TRUE(QFileInfo(a.FileName()).fileName().startsWith(QStringLiteral("_tmp_editing.")));
    WriteBytes(a.FileName(), "a의 작업");
    WriteBytes(a.NameFileName(), "/자막/a.smi");
    EXPECT_FALSE(b.TakeOverOrphan());
    b.Remove();
    EXPECT_EQ(ReadBytes(a.FileName()), QByteArray("a의 작업"));
    EXPECT_EQ(ReadBytes(a.NameFileName()), QByteArray("/자막/a.smi"));
    a.Remove();
    EXPECT_EQ(CopiesIn(folder), "");
}

// Whose copy is an orphan: only that of an instance which no longer runs.
TEST(RecoveryCopy, OnlyCopiesWhoseOwnerIsGoneAreTakenOver) {
    struct Case {
        const char* what;
        std::function<void(const QString& folder, std::unique_ptr<TRecoveryCopy>& owner)> leave;
        bool taken;
    };
    const QDateTime now = QDateTime::currentDateTime();
    const Case cases[] = {
        {"the single copy of earlier versions",
         [&](const QString& f, auto&) { LeaveCopy(f, QStringLiteral("_tmp_editing"), "work", "/a.smi", now); }, true},
        {"a killed process's copy",
         [&](const QString& f, auto&) {
             LeaveCopy(f, QStringLiteral("_tmp_editing.4242"), "work", "/a.smi", now);
             WriteDeadOwnersLock(f + QStringLiteral("_tmp_editing.4242.lock"));
         },
         true},
        // After a restart process ids come round again: the id in the file may be a running program's, even ours.
        {"a killed process's copy whose id is taken again",
         [&](const QString& f, auto&) {
             LeaveCopy(f, QStringLiteral("_tmp_editing.4244"), "work", "/a.smi", now);
             WriteBytes(f + QStringLiteral("_tmp_editing.4244.lock"),
                        QByteArray::number(QCoreApplication::applicationPid()) + '\n');
         },
         true},
        {"a window that went without closing",
         [&](const QString& f, std::unique_ptr<TRecoveryCopy>& owner) {
             owner = std::make_unique<TRecoveryCopy>(f);
             WriteBytes(owner->FileName(), "work");
             WriteBytes(owner->NameFileName(), "/a.smi");
             owner.reset();
         },
         true},
        {"a running instance's copy",
         [&](const QString& f, std::unique_ptr<TRecoveryCopy>& owner) {
             owner = std::make_unique<TRecoveryCopy>(f);
             WriteBytes(owner->FileName(), "work");
             WriteBytes(owner->NameFileName(), "/a.smi");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        std::unique_ptr<TRecoveryCopy> owner;
        c.leave(folder, owner);
        const std::string before = CopiesIn(folder);
        ASSERT_NE(before.find(".txt"), std::string::npos);
        TRecoveryCopy starting(folder);
        EXPECT_EQ(starting.TakeOverOrphan(), c.taken);
        if (c.taken) {
            EXPECT_EQ(ReadBytes(starting.FileName()), QByteArray("work"));
            EXPECT_EQ(ReadBytes(starting.NameFileName()), QByteArray("/a.smi"));
            EXPECT_EQ(CopiesIn(folder), CopyOf(starting));
            // Taken over, it is the new owner's: a further start finds nothing.
            TRecoveryCopy third(folder);
            EXPECT_FALSE(third.TakeOverOrphan());
        } else {
            EXPECT_EQ(CopiesIn(folder), before);
            EXPECT_FALSE(QFile::exists(starting.FileName()));
        }
        // Only the live instances' locks are left.
        const QStringList locks = QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files);
        EXPECT_EQ(locks.size(), c.taken ? 1 : 2) << locks.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(RecoveryCopy, EachStartTakesOverTheNewestOrphanLeft) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QDateTime now = QDateTime::currentDateTime();
    LeaveCopy(folder, QStringLiteral("_tmp_editing.1001"), "older", "/old.smi", now.addSecs(-3600));
    WriteDeadOwnersLock(folder + QStringLiteral("_tmp_editing.1001.lock"));
    LeaveCopy(folder, QStringLiteral("_tmp_editing.1002"), "newer", "/new.smi", now.addSecs(-60));
    WriteDeadOwnersLock(folder + QStringLiteral("_tmp_editing.1002.lock"));
    TRecoveryCopy first(folder), second(folder), third(folder);
    ASSERT_TRUE(first.TakeOverOrphan());
    EXPECT_EQ(ReadBytes(first.FileName()), QByteArray("newer"));
    EXPECT_EQ(ReadBytes(first.NameFileName()), QByteArray("/new.smi"));
    ASSERT_TRUE(second.TakeOverOrphan());
    EXPECT_EQ(ReadBytes(second.FileName()), QByteArray("older"));
    EXPECT_FALSE(third.TakeOverOrphan());
}

TEST(RecoveryCopy, AStartClearsTheLocksOfGoneInstancesThatLeftNoCopy) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    WriteDeadOwnersLock(folder + QStringLiteral("_tmp_editing.4243.lock"));
    TRecoveryCopy live(folder);  // running, nothing written yet
    const QString liveLock = QFileInfo(live.FileName()).completeBaseName() + QStringLiteral(".lock");
    TRecoveryCopy starting(folder);
    EXPECT_FALSE(starting.TakeOverOrphan());
    const QStringList locks = QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files, QDir::Name);
    EXPECT_FALSE(locks.contains(QStringLiteral("_tmp_editing.4243.lock")));
    EXPECT_TRUE(locks.contains(liveLock)) << liveLock.toStdString();
    EXPECT_EQ(locks.size(), 2);
}

class RecoveryWindowTest : public WindowEnvTest {
protected:
    void SetUp() override {
        WindowEnvTest::SetUp();
        StartEnv();
    }
};

TEST_F(RecoveryWindowTest, ASecondWindowNeitherRecoversNorDeletesTheFirstOnesCopy) {
    const QString file = dir.filePath(QStringLiteral("자막.smi"));
    WriteTextFile(file, QString::fromUtf8(kDocument), TTextFormat{TTextEncoding::encUtf8});
    auto first = std::make_unique<TFormMain>();
    ASSERT_TRUE(first->SmiOpen(file));
    first->CaptionEdit()->SetSelStart(0);
    first->CaptionEdit()->SetSelText(QStringLiteral("<!-- 첫 창 -->"));
    ASSERT_TRUE(first->Modified().GetModified());
    first->ActAutoSaveExecute();
    const QString firstCopy = first->RecoveryFileName();
    ASSERT_TRUE(QFile::exists(firstCopy));
    {
        TFormMain second;
        EXPECT_NE(second.RecoveryFileName(), firstCopy);
        second.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(second.SmiFileName().isEmpty()) << "the running window's work was taken";
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(second.close());
    }
    EXPECT_TRUE(QFile::exists(firstCopy)) << "the second window's close deleted the first one's copy";
    EXPECT_TRUE(QFile::exists(first->RecoveryNameFileName()));
    // The first window goes without closing, as in a crash: the next start recovers its work.
    first.reset();
    TFormMain third;
    third.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return boxes.Texts.contains(QStringLiteral("임시 저장 파일이 존재하여 로드합니다.")); }))
        << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(third.SmiFileName(), file);
    EXPECT_TRUE(third.CaptionEdit()->GetTextStr().startsWith(QStringLiteral("<!-- 첫 창 -->")));
    EXPECT_FALSE(QFile::exists(firstCopy));
    EXPECT_TRUE(third.close());
    EXPECT_EQ(CopiesIn(prog), "");
}

// After a recovery the work belongs to a file that no video names in the status bar: the caption names it, so that
// Ctrl+S never writes to a file the user cannot see.
TEST_F(RecoveryWindowTest, TheRecoveredWorksFileIsNamedInTheCaption) {
    const QString file = dir.filePath(QStringLiteral("복구될.smi"));
    LeaveCopy(prog, QStringLiteral("_tmp_editing.91"), QByteArray(kDocument), file.toUtf8(),
              QDateTime::currentDateTime());
    WriteDeadOwnersLock(prog + QStringLiteral("_tmp_editing.91.lock"));
    SetProgramArguments({});
    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Texts.contains(QStringLiteral("임시 저장 파일이 존재하여 로드합니다.")); }));
    EXPECT_EQ(form.SmiFileName(), file);
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("복구될.smi (%1) - ").arg(QDir::toNativeSeparators(dir.path()))))
        << form.windowTitle().toStdString();
    EXPECT_TRUE(form.windowTitle().endsWith(QLatin1Char('*'))) << form.windowTitle().toStdString();
    form.ActSmiInitExecute();
    EXPECT_FALSE(form.windowTitle().contains(QStringLiteral("복구될.smi"))) << form.windowTitle().toStdString();
}

// A file named on the command line is not silently replaced by a recovery copy: the user chooses, and the copy not
// taken stays for a later start.
TEST_F(RecoveryWindowTest, AFileNamedAtStartAsksWhichToOpen) {
    const QString named = dir.filePath(QStringLiteral("명령줄.smi"));
    QString namedText = QString::fromUtf8(kDocument);
    namedText.replace(QStringLiteral("처음 자막"), QStringLiteral("명령줄의 자막"));
    WriteTextFile(named, namedText, TTextFormat{TTextEncoding::encUtf8});
    const QString belongsTo = dir.filePath(QStringLiteral("복구될.smi"));
    const struct {
        int answer;
        QString opened;
        const char* text;
        bool copyLeft;
    } cases[] = {
        {idNo, named, "명령줄의 자막", true},
        {idYes, belongsTo, "처음 자막", false},
    };
    for (const auto& c : cases) {
        boxes.Texts.clear();
        boxes.Answers = {c.answer};
        LeaveCopy(prog, QStringLiteral("_tmp_editing.92"), QByteArray(kDocument), belongsTo.toUtf8(),
                  QDateTime::currentDateTime());
        WriteDeadOwnersLock(prog + QStringLiteral("_tmp_editing.92.lock"));
        SetProgramArguments({named});
        {
            TFormMain form;
            form.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.SmiFileName() == c.opened; })) << form.SmiFileName().toStdString();
            ASSERT_FALSE(boxes.Texts.isEmpty());
            EXPECT_TRUE(boxes.Texts.first().contains(QStringLiteral("명령줄.smi"))) << boxes.Texts.first().toStdString();
            EXPECT_TRUE(form.CaptionEdit()->GetTextStr().contains(QString::fromUtf8(c.text))) << c.text;
            EXPECT_EQ(QFile::exists(prog + QStringLiteral("_tmp_editing.92.txt")), c.copyLeft);
            form.ActSmiInitExecute();  // nothing to ask at close
            EXPECT_TRUE(form.close());
        }
        EXPECT_EQ(QFile::exists(prog + QStringLiteral("_tmp_editing.92.txt")), c.copyLeft);
    }
    SetProgramArguments({});
}

// The program as a second process beside a running instance (this test) and a killed one.
TEST(RecoveryProgram, RecoversTheKilledInstancesWorkAndLeavesTheRunningOnesAlone) {
    QTemporaryDir root;
    const QString prog = root.filePath(QStringLiteral("prog")) + QLatin1Char('/');
    QDir().mkpath(prog);
    const QString bin = QStringLiteral(CALVETTA_BIN_DIR "/");
    for (const char* name :
         {"Calvetta", "libCalvettaGui.so", "Calvetta.ini", "Calvetta.hdr", "style.ini", "VelSyntax.ini"})
        ASSERT_TRUE(QFile::copy(bin + QLatin1String(name), prog + QLatin1String(name))) << name;
    QFile::setPermissions(prog + QStringLiteral("Calvetta"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        TIniStore ini(prog + QStringLiteral("Calvetta.ini"));
        ini.WriteInteger(cfg::LOG_LEVEL, 5);  // the log tells when the recovered file is open
        ini.UpdateFile();
    }
    const QString killedDoc = root.filePath(QStringLiteral("죽은.smi"));
    WriteTextFile(killedDoc, QString::fromUtf8(kDocument), TTextFormat{TTextEncoding::encDefault});
    QString killedWork = QString::fromUtf8(kDocument);
    killedWork.replace(QStringLiteral("처음 자막"), QStringLiteral("죽은 창의 작업"));
    LeaveCopy(prog, QStringLiteral("_tmp_editing.77"), EncodeText(killedWork, TTextEncoding::encUtf8),
              killedDoc.toUtf8(), QDateTime::currentDateTime().addSecs(-600));
    WriteDeadOwnersLock(prog + QStringLiteral("_tmp_editing.77.lock"));
    // The running instance's copy is the newest: it would be the one taken if running ones were not skipped.
    TRecoveryCopy running(prog);
    QString runningWork = QString::fromUtf8(kDocument);
    runningWork.replace(QStringLiteral("처음 자막"), QStringLiteral("살아 있는 창의 작업"));
    const QByteArray runningBytes = EncodeText(runningWork, TTextEncoding::encUtf8);
    WriteBytes(running.FileName(), runningBytes);
    WriteBytes(running.NameFileName(), root.filePath(QStringLiteral("산.smi")).toUtf8());

    QProcess p;
    ASSERT_TRUE(StartProgramAndWaitForOpen(p, prog, root)) << p.readAllStandardError().toStdString();
    // Without a display the close question takes its default answer, Yes: the recovered work goes to its file.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(ReadTextFile(killedDoc).contains(QStringLiteral("죽은 창의 작업")));
    EXPECT_EQ(ReadBytes(running.FileName()), runningBytes);
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("산.smi"))));
    // Nothing of the program's own or of the killed instance is left; the running one's lock is still there.
    EXPECT_EQ(CopiesIn(prog), CopyOf(running));
    EXPECT_EQ(QDir(prog).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 1);
}
