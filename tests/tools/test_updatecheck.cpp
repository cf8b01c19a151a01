// The update check against real servers on 127.0.0.1: answers that name a newer, the same or an older
// build, refused and stalled connections, malformed answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "tools/UpdateCheck.h"

namespace {

// Accepts one connection, keeps what it receives and answers with the given bytes once the request's
// empty line has come; closes afterwards unless told to keep the connection.
struct TLocalServer {
    QTcpServer server;
    QByteArray received;
    QByteArray reply;
    // When false, the connection stays open after the reply, so the check has to decide from the
    // answer alone.
    bool closeAfter = true;
    // When false, the server only collects the request and never writes, which makes it a stalled
    // server.
    bool answer = true;
    QTcpSocket* peer = nullptr;

    TLocalServer() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] {
                received += peer->readAll();
                // Nothing is written until the blank line that ends the request headers, so a
                // request that arrives in pieces is answered once, complete.
                if (answer && received.endsWith("\r\n\r\n")) {
                    peer->write(reply);
                    peer->flush();
                    if (closeAfter) peer->disconnectFromHost();
                }
            });
        });
    }
    quint16 Port() const { return server.serverPort(); }
};

// Holds what one check produced: the fields of the last notice, how many notices came, and every
// log line.
struct TRun {
    std::unique_ptr<TUpdateCheck> check;
    QStringList notice;
    int notices = 0;
    QStringList log;
};

std::unique_ptr<TRun> RunCheck(quint16 port, int waitMs = 10000) {
    auto run = std::make_unique<TRun>();
    run->check = std::make_unique<TUpdateCheck>(QStringLiteral("127.0.0.1"), port);
    // The callbacks capture this raw pointer; the TRun stays at the same address when the
    // unique_ptr is returned, so the pointer stays valid.
    TRun* r = run.get();
    r->check->OnNewVersion = [r](const QStringList& fields) {
        r->notice = fields;
        ++r->notices;
    };
    // Level 5 so that every log line of the check reaches WriteLog.
    r->check->LogLevel = [] { return 5; };
    r->check->WriteLog = [r](const QString& line) { r->log << line; };
    r->check->Start();
    EXPECT_TRUE(QTest::qWaitFor([r] { return !r->check->Running(); }, waitMs));
    return run;
}

// The headers end in the blank line, and each case appends its body after it.
const QByteArray kHeaders = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

}  // namespace

TEST(UpdateCheck, AnswersFromALocalServer) {
    // Each case gives the whole reply, whether exactly one notice is expected, and the second
    // field that notice must carry; "same build" shows that a build of 20100207 or lower brings no
    // notice.
    struct Case {
        const char* what;
        QByteArray reply;
        bool notice;
        const char* version;
    } cases[] = {
        {"newer", kHeaders + "Calvetta 2.60 20110301 http://127.0.0.1/calvetta/download\r\n", true, "2.60"},
        {"same build", kHeaders + "Calvetta 2.50 20100207 http://127.0.0.1/calvetta/download\r\n", false, ""},
        {"older", kHeaders + "Calvetta 2.40 20091231 http://127.0.0.1/calvetta/download\r\n", false, ""},
        {"a header line decides before the body",
         "HTTP/1.1 200 OK\r\nX-Note: Calvetta 2.40 20091231 none\r\n\r\nCalvetta 2.60 20110301 http://a/\r\n", false,
         ""},
        {"a short line is skipped", kHeaders + "Calvetta\r\nCalvetta \"2.60 beta\" 20110301 http://a/\r\n", true,
         "2.60 beta"},
        {"letters as written", kHeaders + "calvetta 2.60 20110301 http://a/\r\nCalvetta 2.70 20120101 http://b/\r\n",
         true, "2.70"},
        {"two fields only", kHeaders + "Calvetta-2.60-20110301-release\r\n", false, ""},
        {"no deciding line", kHeaders + "<html><body>not found</body></html>\r\n", false, ""},
        {"a line cut off by the close", kHeaders + "Calvetta 2.60 20110301 http://a/", false, ""},
        // NUL and control bytes separate fields like blanks: the third field decides.
        {"binary bytes", kHeaders + QByteArray("\0\xff\xfe Calvetta \x01\x02 99999999 \x80\r\n", 28), true, "Calvetta"},
    };
    // Every case gets a fresh server, so no received bytes or settings carry over.
    for (const Case& c : cases) {
        TLocalServer server;
        server.reply = c.reply;
        auto run = RunCheck(server.Port());
        EXPECT_EQ(run->notices, c.notice ? 1 : 0) << c.what;
        if (c.notice) EXPECT_EQ(run->notice.value(1), QString::fromUtf8(c.version)) << c.what;
        // Whatever the reply, the bytes sent must equal TUpdateCheck::Request for the host.
        EXPECT_EQ(server.received, TUpdateCheck::Request(QStringLiteral("127.0.0.1"))) << c.what;
        EXPECT_FALSE(run->check->Running());
    }
}

TEST(UpdateCheck, NewerBuildIsLoggedAndReportedWithItsFields) {
    TLocalServer server;
    server.closeAfter = false;  // the answer decides; the connection need not end
    server.reply = kHeaders + "Calvetta 2.60 20110301 https://127.0.0.1/dl?a=1\r\n";
    auto run = RunCheck(server.Port());
    EXPECT_EQ(run->notice, QStringList({"Calvetta", "2.60", "20110301", "https://127.0.0.1/dl?a=1"}));
    EXPECT_TRUE(run->log.contains(QStringLiteral("Updated Calvetta New Version [20110301], do NOTIFY to USER.")));
    // After the check has ended on a decision, Ticks reports -1.
    EXPECT_EQ(run->check->Ticks(), -1);
}

TEST(UpdateCheck, RefusedConnectionEndsTheCheck) {
    quint16 port;
    {
        // The probe only reserves a free port and closes at the end of the block, so connecting to
        // that port is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    auto run = RunCheck(port);
    EXPECT_EQ(run->notices, 0);
    // The whole log is printed on failure, to show which ending was logged instead.
    EXPECT_TRUE(run->log.contains(QStringLiteral("Ending.. Update Version Checking.. Socket Error [10061]")))
        << run->log.join('\n').toStdString();
}

// A server that accepts and never answers: polls never wait on it, and the check gives up after 150.
TEST(UpdateCheck, StalledServerEndsByTheTimeOut) {
    TLocalServer server;
    server.answer = false;
    // otherTicks counts how often an unrelated 10 ms timer fires while the check waits.
    int otherTicks = 0;
    QTimer other;
    other.setInterval(10);
    QObject::connect(&other, &QTimer::timeout, [&] { ++otherTicks; });
    other.start();
    // The wait is raised to a minute because the check only gives up after its own time-out, which
    // the log gives as 15 seconds.
    auto run = RunCheck(server.Port(), 60000);
    EXPECT_EQ(run->notices, 0);
    EXPECT_TRUE(run->log.contains(QStringLiteral("Timeout Update Check, Elapsed 15 Seconds...")));
    EXPECT_EQ(server.received, TUpdateCheck::Request(QStringLiteral("127.0.0.1")));
    // The event loop kept running throughout: other timers went on firing between the polls.
    EXPECT_GT(otherTicks, 150);
}

// Fields are split on blanks and control bytes; double quotes keep blanks inside one field, and a
// doubled quote inside them stands for one quote.
TEST(UpdateCheck, SplitsFieldsLikeTheAnswerIsWritten) {
    struct Case {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"Calvetta 2.60 20110301 http://a/", {"Calvetta", "2.60", "20110301", "http://a/"}},
        {"  Calvetta\t2.60 \x01 20110301  ", {"Calvetta", "2.60", "20110301"}},
        {"Calvetta \"2.60 beta 2\" 20110301", {"Calvetta", "2.60 beta 2", "20110301"}},
        {"Calvetta \"say \"\"hi\"\"\" x", {"Calvetta", "say \"hi\"", "x"}},
        {"", {}},
    };
    // Each line's split result must match exactly; an empty line gives no fields.
    for (const Case& c : cases) EXPECT_EQ(TUpdateCheck::SplitFields(QString::fromUtf8(c.line)), c.fields) << c.line;
    EXPECT_TRUE(TUpdateCheck::NamesNewerBuild({"C", "v", "20100208"}));
    EXPECT_TRUE(TUpdateCheck::NamesNewerBuild({"C", "v", "a"}));  // character codes, not numbers
    EXPECT_FALSE(TUpdateCheck::NamesNewerBuild({"C", "v", "20100207"}));
    // Compared character by character, "2010020" is a prefix of "20100207" and so ranks lower.
    EXPECT_FALSE(TUpdateCheck::NamesNewerBuild({"C", "v", "2010020"}));
    // Two fields are not enough: with no third field, no newer build is named, even if the second
    // looks like a build.
    EXPECT_FALSE(TUpdateCheck::NamesNewerBuild({"C", "20110301"}));
    EXPECT_FALSE(TUpdateCheck::IsDecidingLine(QStringLiteral("Calvetta 2.6 201103")));  // 19 characters
    // The same form at 21 characters is a deciding line.
    EXPECT_TRUE(TUpdateCheck::IsDecidingLine(QStringLiteral("Calvetta 2.6 20110301")));
}
