// The start-up description of the machine through libVelSysInfo.so, and the main window's hooks:
// the description in the log and the update check it starts from its settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "app/Env.h"
#include "app/IniStore.h"
#include "app/Settings.h"
#include "tools/SysInfoLog.h"
#include "tools/UpdateCheck.h"
#include "workspace/fMain.h"

namespace {
const QString kLibrary = QStringLiteral(CALVETTA_BIN_DIR "/libVelSysInfo.so");
}

TEST(SysInfoLog, DescriptionOfAMachine) {
    // The variable is set only around this one call and removed right after, so no later test
    // inherits the canned machine description under the test data.
    setenv("VELSYSINFO_ROOT", CALVETTA_TEST_DATA "/sysinfo/full", 1);
    const QString text = SystemDescription(kLibrary);
    unsetenv("VELSYSINFO_ROOT");
    // anchoredPattern makes the whole text match, not just a part of it; every line ends in CR LF,
    // and ".*" lets the OS line carry any trailing text.
    const QRegularExpression expected(QRegularExpression::anchoredPattern(QStringLiteral(
        "Checking System Infomation\r\n"
        "  MAINBOARD: Gigabyte Technology Co\\., Ltd\\. Z390 UD \\[\\(null\\),x\\.x\\] \\(American "
        "Megatrends Inc\\. F12 5\\.17 03/14/2019\\)\r\n"
        "  CPU: 2 x Intel\\(R\\) Core\\(TM\\) i5-9400F CPU @ 2\\.90GHz 2904 Mhz \\(L1 32KB, L2 256KB, L3 "
        "9MB\\)\r\n"
        "  MEM: 8\\.00GB free in 15\\.56GB\r\n"
        "  OS: Debian GNU/Linux 12 \\(bookworm\\).*\r\n"
        "  DISPLAY: i915 1920x1080 32bit 60Hz \\(1 Monitor, DELL U2412M, YPPY0123ABC\\), DirectX: Unknown")));
    // The description is printed on failure, so the line that differed can be seen.
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
}

// Both a path that cannot be loaded and a library that loads but lacks the entry must give the
// same one-line failure text.
TEST(SysInfoLog, LibraryMissingOrWithoutItsEntry) {
    const QString failed = QStringLiteral("Checking System Infomation: Loading Failed - VelSysInfo DLL");
    EXPECT_EQ(SystemDescription(QStringLiteral("/nonexistent/libVelSysInfo.so")), failed);
    // A library that loads but lacks the Norbek entry still gives the failure text.
    EXPECT_EQ(SystemDescription(QStringLiteral("libm.so.6")), failed);  // loads, has no Norbek
}

// The main window logs the description at level 2 and asks the configured server at start.
TEST(SysInfoLog, MainWindowLogsTheMachineAndStartsTheCheck) {
    QTemporaryDir dir;
    const QString prog = dir.path() + QLatin1Char('/');
    // The shipped settings files are copied into a temporary program folder, so the settings this
    // test writes never reach the originals.
    const QString data = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');
    for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini", "Calvetta.ini"})
        ASSERT_TRUE(QFile::copy(data + QLatin1String(name), prog + QLatin1String(name))) << name;
    // Port 0 lets the system choose a free port; the chosen one is written into the settings
    // below.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    // Each accepted connection appends what it reads to received; nothing is ever answered, since
    // only the request is checked.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&received, peer] { received += peer->readAll(); });
    });
    {
        // The store lives only in this block, so its changes are written by UpdateFile before the
        // environment reads the same file.
        TIniStore ini(prog + QStringLiteral("Calvetta.ini"));
        ini.WriteInteger(cfg::LOG_LEVEL, 2);
        ini.Write(cfg::UPDATE_HOST, QStringLiteral("127.0.0.1"));
        ini.WriteInteger(cfg::UPDATE_PORT, server.serverPort());
        ini.UpdateFile();
    }
    // The environment must be loaded and published as MyEnv before the window is built, and
    // cleared once the window is gone.
    TMyEnv env(prog);
    env.LoadComplete();
    MyEnv = &env;
    {
        TFormMain form;
        // The request's empty line means it has fully arrived; the window's start-up gets up to
        // ten seconds to send it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.endsWith("\r\n\r\n"); }, 10000));
        EXPECT_TRUE(received.startsWith("GET /calvetta/version HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    MyEnv = nullptr;
    // The log is read only after the window is destroyed, from the file named for the current
    // date.
    QFile log(env.LogFolder() + LogFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The test program has no library beside it.
    EXPECT_TRUE(log.readAll().contains("Checking System Infomation: Loading Failed - VelSysInfo DLL"));
}

// No check object, so no connection, when the setting is off or no server is named.
TEST(SysInfoLog, MainWindowAsksNobodyWhenTheSettingsSaySo) {
    QTemporaryDir dir;
    const QString prog = dir.path() + QLatin1Char('/');
    const QString data = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');
    for (const char* name : {"Calvetta.hdr", "style.ini", "VelSyntax.ini", "Calvetta.ini"})
        ASSERT_TRUE(QFile::copy(data + QLatin1String(name), prog + QLatin1String(name))) << name;
    // Each case pairs the check setting and the host with whether a check object should exist; a
    // host of only blanks counts as no host, like an empty one.
    struct Case {
        int check;
        const char* host;
        bool asks;
    } cases[] = {{0, "127.0.0.1", false}, {1, "", false}, {1, "  ", false}, {1, "127.0.0.1", true}};
    for (const Case& c : cases) {
        {
            TIniStore ini(prog + QStringLiteral("Calvetta.ini"));
            ini.WriteInteger(cfg::CHECK_UPDATE, c.check);
            ini.Write(cfg::UPDATE_HOST, QString::fromUtf8(c.host));
            ini.WriteInteger(cfg::UPDATE_PORT, 9);  // discard port: nothing listens there
            ini.UpdateFile();
        }
        TMyEnv env(prog);
        env.LoadComplete();
        MyEnv = &env;
        {
            TFormMain form;
            // The window's child check object is looked for by type; whether it exists stands for
            // whether a request would be made.
            EXPECT_EQ(form.findChild<TUpdateCheck*>() != nullptr, c.asks) << c.check << " '" << c.host << "'";
        }
        MyEnv = nullptr;
    }
}
