// The program as a process: the required-file refusal, the window module it refuses, and settings kept through a start and end.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "app/IniStore.h"
#include "document/TextFile.h"

namespace {

QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the program folder (executable and shipped files) and a private home for it.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fRoot.isValid());
        Prog = fRoot.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        Config = fRoot.filePath(QStringLiteral("config")) + QLatin1Char('/');
        QDir().mkpath(Prog);
        const QString bin = QStringLiteral(CALVETTA_BIN_DIR "/");
        for (const char* name :
             {"Calvetta", "libCalvettaGui.so", "Calvetta.ini", "Calvetta.hdr", "style.ini", "VelSyntax.ini"})
            ASSERT_TRUE(QFile::copy(bin + QLatin1String(name), Prog + QLatin1String(name))) << name;
        QFile::setPermissions(Prog + QStringLiteral("Calvetta"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcess* Start(const QStringList& args) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config);
        env.insert(QStringLiteral("HOME"), fRoot.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(Prog + QStringLiteral("Calvetta"), args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    QString Prog, Config;

private:
    QTemporaryDir fRoot;
};

TEST_F(ProgramRun, RefusesToStartWithoutARequiredFile) {
    struct Case {
        const char* name;
        const char* remove;
        QStringList args;
        bool perUser;
    };
    const Case cases[] = {
        {"no style.ini", "style.ini", {}, false},
        {"no Calvetta.hdr", "Calvetta.hdr", {QStringLiteral("movie.smi")}, false},
        {"no VelSyntax.ini, editor", "VelSyntax.ini", {}, false},
        {"no VelSyntax.ini, script run", "VelSyntax.ini", {QStringLiteral("job.vel"), QStringLiteral("a")}, false},
        {"no VelSyntax.ini, script editor", "VelSyntax.ini", {QStringLiteral("-e")}, false},
        // The window half is a module of its own beside the executable.
        {"no window module, editor", "libCalvettaGui.so", {}, false},
        {"no window module, script editor", "libCalvettaGui.so", {QStringLiteral("-e")}, false},
        // The settings folder is the per-user one, and it cannot get a style.ini.
        {"per-user folder without style.ini", "style.ini", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString removed = Prog + QLatin1String(c.remove);
        const QByteArray keep = ReadBytes(removed);
        QFile::remove(removed);
        if (c.perUser) QFile(Prog + QStringLiteral("use-appdata-per-user")).open(QIODevice::WriteOnly);
        const QByteArray iniBefore = ReadBytes(Prog + QStringLiteral("Calvetta.ini"));

        std::unique_ptr<QProcess> p(Start(c.args));
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 1);
        const QString err = QString::fromUtf8(p->readAllStandardError());
        EXPECT_TRUE(
            err.contains(QStringLiteral("구동에 필요한 파일의 일부가 존재하지 않습니다.\r\n\t프로그램을 종료합니다.")))
            << err.toStdString();
        EXPECT_EQ(ReadBytes(Prog + QStringLiteral("Calvetta.ini")), iniBefore);
        EXPECT_FALSE(QDir(Prog + QStringLiteral("LOG")).exists());
        if (c.perUser)
            EXPECT_EQ(ReadBytes(Config + QStringLiteral("Calvetta/Calvetta.ini")), iniBefore)
                << "seeded, never written";

        QFile f(removed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(keep);
        f.close();
        QFile::remove(Prog + QStringLiteral("use-appdata-per-user"));
        QDir(Config).removeRecursively();
    }
}

// A window module the executable cannot run is refused with a message that says why, not taken for a
// missing file. The copies are edited the way another build or another system would leave them: the build id
// the module asks the executable for is not this build's, or a system library it needs is not installed.
TEST_F(ProgramRun, RefusesAWindowModuleItCannotLoadAndSaysWhy) {
    struct Case {
        const char* name;
        QByteArray (*edit)(QByteArray module);
        QStringList args;
        QString expected;
    };
    const auto otherBuild = [](QByteArray module) {
        const QByteArray marker("CalvettaBuild_");
        qsizetype at = module.indexOf(marker);
        if (at < 0) return QByteArray();
        for (; at >= 0; at = module.indexOf(marker, at + 1)) {
            char& digit = module[at + marker.size()];
            digit = digit == '0' ? '1' : '0';
        }
        return module;
    };
    const auto noScintilla = [](QByteArray module) {
        return module.contains("libqscintilla2_qt6.so")
                   ? module.replace("libqscintilla2_qt6.so", "libqscintilla2_qtX.so")
                   : QByteArray();
    };
    const QString otherBuildText = QStringLiteral(
        "창 모듈(libCalvettaGui.so)이 이 실행 파일과 다른 빌드에서 만들어졌습니다.\r\n\t같은 빌드의 실행 파일과 창 "
        "모듈을 함께 설치해 주십시오.\r\n\t프로그램을 종료합니다.");
    const QString noLibraryText = QStringLiteral(
        "창 모듈(libCalvettaGui.so)에 필요한 시스템 라이브러리 libqscintilla2_qtX.so.15을(를) 찾을 수 없습니다."
        "\r\n\t(libqscintilla2_qtX.so.15: cannot open shared object file");
    const Case cases[] = {
        {"another build, editor", otherBuild, {}, otherBuildText},
        {"another build, script editor", otherBuild, {QStringLiteral("-e")}, otherBuildText},
        {"missing system library, editor", noScintilla, {}, noLibraryText},
        {"missing system library, file to open", noScintilla, {QStringLiteral("movie.smi")}, noLibraryText},
    };
    const QString moduleFile = Prog + QStringLiteral("libCalvettaGui.so");
    const QByteArray original = ReadBytes(moduleFile);
    const QByteArray iniBefore = ReadBytes(Prog + QStringLiteral("Calvetta.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray edited = c.edit(original);
        ASSERT_FALSE(edited.isEmpty()) << "the module has nothing to edit";
        {
            QFile f(moduleFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(edited);
        }
        std::unique_ptr<QProcess> p(Start(c.args));
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 1);
        const QString err = QString::fromUtf8(p->readAllStandardError());
        EXPECT_TRUE(err.contains(c.expected)) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("구동에 필요한 파일"))) << err.toStdString();
        EXPECT_EQ(ReadBytes(Prog + QStringLiteral("Calvetta.ini")), iniBefore);
        EXPECT_FALSE(QDir(Prog + QStringLiteral("LOG")).exists());
    }
}

// A script run without a display is the executable's own: it neither needs nor loads the window module.
TEST_F(ProgramRun, HeadlessScriptRunsWithoutTheWindowModule) {
    ASSERT_TRUE(QFile::remove(Prog + QStringLiteral("libCalvettaGui.so")));
    {
        QFile f(Prog + QStringLiteral("job.vel"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MSGBOX('인수: ' + $1)\r\n");
    }
    std::unique_ptr<QProcess> p(Start({Prog + QStringLiteral("job.vel"), QStringLiteral("가나")}));
    ASSERT_TRUE(p->waitForFinished(60000));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("인수: 가나"))) << err.toStdString();
}

TEST_F(ProgramRun, Utf16SettingsSurviveAStartAndNormalEnd) {
    const QString text = QStringLiteral(
        "[Calvetta]\r\nLOG_LEVEL=5\r\nFONT_NAME=맑은 고딕\r\nMOVIE_FOLDER=/home/사용자/영상\r\n\r\n"
        "[SHORTKEY]\r\nCTRL+8=<font color=\"red\">똠방각하</font>\r\n\r\n[CustomColor]\r\nA=연두\r\n");
    {
        QFile f(Prog + QStringLiteral("Calvetta.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(EncodeText(text, TTextEncoding::encUnicode));
    }
    std::unique_ptr<QProcess> p(Start({}));
    // Level 5 writes a line once the main window is shown: the sign that start-up is complete.
    QElapsedTimer waited;
    waited.start();
    bool shown = false;
    while (!shown && waited.elapsed() < 60000 && p->state() == QProcess::Running) {
        for (const QString& log : QDir(Prog + QStringLiteral("LOG")).entryList(QDir::Files))
            shown = shown || ReadBytes(Prog + QStringLiteral("LOG/") + log).contains("Main window shown");
        if (!shown) QThread::msleep(50);
    }
    ASSERT_TRUE(shown) << p->readAllStandardError().toStdString();
    p->terminate();  // the session ending: windows close and the settings are written back
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);

    TTextFormat format;
    const QString after = DecodeText(ReadBytes(Prog + QStringLiteral("Calvetta.ini")), &format);
    EXPECT_EQ(format.Encoding, TTextEncoding::encUnicode);
    EXPECT_FALSE(format.BigEndian);
    // Every value survives as written; the main window adds its own keys (placement, encoding...) on close.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(after.contains(line + QStringLiteral("\r\n"))) << line.toStdString();
    EXPECT_TRUE(after.endsWith(QStringLiteral("\r\n[HOTKEY]\r\nREMAP_HOTKEY=0\r\n")));
    EXPECT_TRUE(after.contains(QStringLiteral("\r\nW_WIDTH=")));
}

TEST_F(ProgramRun, ScriptRunsLeaveTheRemapFlagAsStored) {
    {
        QFile f(Prog + QStringLiteral("Calvetta.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[HOTKEY]\r\nREMAP_HOTKEY=1\r\n");
    }
    std::unique_ptr<QProcess> p(Start({Prog + QStringLiteral("missing.VEL"), QStringLiteral("a")}));
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(TIniStore(Prog + QStringLiteral("Calvetta.ini")).Read(cfg::REMAP_HOTKEY), QStringLiteral("1"));
}

TEST_F(ProgramRun, ScriptEditorModeOpensTheScriptsNamedAfterIt) {
    // Two scripts (one with a capital extension), a file of another kind and a script that is not there.
    for (const char* name : {"a.vel", "b.VEL", "notes.txt"}) {
        QFile f(Prog + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x = 1\r\n");
    }
    {
        TIniStore ini(Prog + QStringLiteral("Calvetta.ini"));
        ini.WriteInteger(cfg::LOG_LEVEL, 5);  // the log tells when the window is up
        ini.UpdateFile();
    }
    std::unique_ptr<QProcess> p(
        Start({QStringLiteral("-e"), Prog + QStringLiteral("a.vel"), Prog + QStringLiteral("b.VEL"),
               Prog + QStringLiteral("notes.txt"), Prog + QStringLiteral("gone.vel")}));
    QElapsedTimer waited;
    waited.start();
    QByteArray log;
    while (waited.elapsed() < 60000 && p->state() == QProcess::Running && !log.contains("Script editor shown")) {
        QThread::msleep(50);
        for (const QString& name : QDir(Prog + QStringLiteral("LOG")).entryList(QDir::Files))
            log = ReadBytes(Prog + QStringLiteral("LOG/") + name);
    }
    EXPECT_TRUE(log.contains("Script editor shown with 2 tab(s)")) << log.toStdString();
    p->terminate();  // closes the window as a desktop log-out would
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
}

}  // namespace
