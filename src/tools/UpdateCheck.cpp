/*
 * Asks an update server over one TCP connection whether a newer build exists, and never blocks
 * while doing so. Start connects and starts a 100 ms timer. Each Poll sends the HTTP request once
 * the socket is connected, reads any complete lines, and gives up after 150 polls. ReadLines takes
 * the first line that passes IsDecidingLine and splits it into fields; when the third field names
 * a greater build stamp, it ends the check and calls OnNewVersion. Socket errors are turned into
 * Winsock-style numbers that decide whether to keep waiting or end. The tick counter is also the
 * running flag: at -1 the check has ended, and every handler returns early.
 */
#include "tools/UpdateCheck.h"

#include "app/Env.h"
#include "app/Settings.h"
#include "tools/fUpdateNotify.h"

namespace {

constexpr int kPollMs = 100;
// 150 polls of 100 ms each. The 151st poll ends the check.
constexpr int kMaxPolls = 150;  // about 15 seconds
// A server that sends no line break cannot make the check hold more than this.
constexpr qint64 kReadBufferSize = 64 * 1024;

}  // namespace

TUpdateCheck::TUpdateCheck(const QString& host, quint16 port, QObject* parent)
    : QObject(parent), fHost(host), fPort(port), TcpClient1(this), TimerVersion(this) {
    // With the buffer capped, a line longer than this never completes, so canReadLine stays false
    // and only the time-out ends the check.
    TcpClient1.setReadBufferSize(kReadBufferSize);
    TimerVersion.setInterval(kPollMs);
    // The timer is only set up here; Start is what starts it.
    connect(&TimerVersion, &QTimer::timeout, this, &TUpdateCheck::Poll);
    connect(&TcpClient1, &QAbstractSocket::errorOccurred, this, &TUpdateCheck::SocketError);
    // These defaults are replaceable. Both log functions check MyEnv first, so a check made
    // without an environment logs nothing.
    OnNewVersion = [](const QStringList& fields) { ShowUpdateNotify(fields); };
    LogLevel = [] { return MyEnv ? int(MyEnv->FLogLevel) : 0; };
    WriteLog = [](const QString& line) {
        if (!MyEnv) return;
        try {
            MyEnv->WriteLog(line);
        } catch (...) {
            // The check is silent: a log that cannot be written changes nothing.
        }
    };
}

// Stopping the timer and aborting the socket here means no poll or error signal reaches an object
// that is being destroyed.
TUpdateCheck::~TUpdateCheck() {
    TimerVersion.stop();
    TcpClient1.abort();
}

void TUpdateCheck::Log(int aboveLevel, const QString& line) const {
    // Writes only when both functions are set and the level is above aboveLevel. For example,
    // Log(1, …) needs level 2 or more, and Log(0, …) needs any level above 0.
    if (LogLevel && WriteLog && LogLevel() > aboveLevel) WriteLog(line);
}

void TUpdateCheck::Start() {
    // Setting the tick to 0 makes Running true. connectToHost returns at once, and its progress is
    // seen by later polls.
    nTcpClientVersionCheckTick = 0;
    fRequestSent = false;
    TcpClient1.connectToHost(fHost, fPort);
    TimerVersion.start();
}

void TUpdateCheck::End() {
    // Setting the tick to -1 stops every later poll, read and error handler.
    if (TcpClient1.state() != QAbstractSocket::UnconnectedState) TcpClient1.abort();
    TimerVersion.stop();
    nTcpClientVersionCheckTick = -1;
}

// No call here waits: the socket works in the event loop, a poll only looks at what it has.
void TUpdateCheck::Poll() {
    if (!Running()) return;
    // While the host lookup and the connection are still under way, none of the branches below
    // fires; the poll only counts.
    if (++nTcpClientVersionCheckTick > kMaxPolls) {
        Log(1, QStringLiteral("Timeout Update Check, Elapsed 15 Seconds..."));
        End();
        return;
    }
    if (TcpClient1.canReadLine()) {
        ReadLines();
    } else if (TcpClient1.state() == QAbstractSocket::ConnectedState) {
        if (!fRequestSent) {
            fRequestSent = true;
            // The request is longer than 100 bytes, so -1 or a shorter write is logged as a failed
            // send. Either way the request is not sent again.
            const qint64 sent = TcpClient1.write(Request(fHost));
            if (sent < 100) Log(0, QStringLiteral("Checking Update Version, Send Request Failed.. [%1]").arg(sent));
        }
    } else if (TcpClient1.state() == QAbstractSocket::UnconnectedState && !fRequestSent) {
        Log(0, QStringLiteral("Checking Update Version, Connection[%1:%2] Failed").arg(fHost).arg(fPort));
        End();
    }
}

// Complete lines only: a line still arriving waits for the next poll.
void TUpdateCheck::ReadLines() {
    while (Running() && TcpClient1.canReadLine()) {
        QByteArray raw = TcpClient1.readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        if (!IsDecidingLine(line)) continue;
        // The first deciding line is the only one that counts.
        const QStringList fields = SplitFields(line);
        // NamesNewerBuild checks that there are more than two fields, so fields[2] in the log line
        // is always present.
        const bool newer = NamesNewerBuild(fields);
        if (newer) Log(0, QStringLiteral("Updated Calvetta New Version [%1], do NOTIFY to USER.").arg(fields[2]));
        // End runs before the callback. The socket and timer are therefore stopped while the
        // notice is up, and the loop stops after this line.
        End();
        if (newer && OnNewVersion) OnNewVersion(fields);
    }
}

void TUpdateCheck::SocketError(QAbstractSocket::SocketError error) {
    if (!Running()) return;
    // Lines that came before the server closed are still read.
    ReadLines();
    // ReadLines may already have ended the check on a deciding line.
    if (!Running()) return;
    const int code = ErrorCode(error);
    switch (code) {
        // A temporary error (10035 by ErrorCode) is ignored, and polling goes on.
        case 10035: return;
        case 10038:
            // This is logged only at level 2 and above.
            Log(1, QStringLiteral("Checking Update Version, Socket Error [%1]").arg(code));
            End();
            return;
        // Among these, ErrorCode gives 10049 for an unavailable address, 10050 for a network error
        // and 10061 for a refused connection. The other numbers can only come from its default
        // branch.
        case 10049:
        case 10050:
        case 10051:
        case 10052:
        case 10053:
        case 10061:
        case 10062:
        case 10064:
        case 10065:
        case 10093:
            Log(0, QStringLiteral("Ending.. Update Version Checking.. Socket Error [%1]").arg(code));
            End();
            return;
        case 10054:
            Log(1, QStringLiteral("Update Version Checking.. Connection Closed [%1]").arg(code));
            End();
            return;
        default:
            // The next poll sees a failed connection; a stalled one ends by the time-out.
            Log(0, QStringLiteral("Checking Update Version, Socket Error [%1]").arg(code));
    }
}

// Errors without an explicit case map to 10000 plus the enum's value.
int TUpdateCheck::ErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError: return 10061;
        case QAbstractSocket::RemoteHostClosedError: return 10054;
        case QAbstractSocket::HostNotFoundError: return 11001;
        case QAbstractSocket::SocketAccessError: return 10013;
        case QAbstractSocket::SocketResourceError: return 10055;
        case QAbstractSocket::SocketTimeoutError: return 10060;
        case QAbstractSocket::NetworkError: return 10050;
        case QAbstractSocket::AddressInUseError: return 10048;
        case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
        case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
        case QAbstractSocket::TemporaryError: return 10035;
        default: return 10000 + int(error);
    }
}

bool TUpdateCheck::IsDecidingLine(const QString& line) {
    // The test is case-sensitive. A shorter line never decides, even if it holds the name.
    return line.size() >= 20 && line.contains(QLatin1String("Calvetta"), Qt::CaseSensitive);
}

// Example: a "b c" d gives [a, b c, d]. A doubled quote inside quotes is one quote, so "say
// ""hi""" gives say "hi". Text straight after a closing quote joins the field, so "ab"cd gives
// abcd. A quote that is never closed takes the rest of the line.
QStringList TUpdateCheck::SplitFields(const QString& line) {
    QStringList fields;
    int i = 0;
    const int n = line.size();
    while (true) {
        while (i < n && line[i].unicode() <= ' ') ++i;
        if (i >= n) break;
        QString field;
        if (line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < n && line[i].unicode() > ' ') field += line[i++];
        } else {
            while (i < n && line[i].unicode() > ' ') field += line[i++];
        }
        fields.append(field);
    }
    return fields;
}

bool TUpdateCheck::NamesNewerBuild(const QStringList& fields) {
    // The comparison goes character by character. An equal stamp is not newer, and a stamp
    // starting with '9' counts as greater than one starting with '1', whatever its length.
    return fields.size() > 2 && fields[2] > QLatin1String(kBuildStamp);
}

QByteArray TUpdateCheck::Request(const QString& host) {
    // The host goes into the Host header. "Connection: Close" asks the server to close the
    // connection after answering.
    const QString text = QStringLiteral(
                             "GET /calvetta/version HTTP/1.1\r\n"
                             "Host: %1\r\n"
                             "Accept: */*\r\n"
                             "Accept-Language: ko, en\r\n"
                             "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                             "Cache-Control: no-cache\r\n"
                             "Connection: Close\r\n"
                             "\r\n")
                             .arg(host);
    return text.toUtf8();
}

TUpdateCheck* StartUpdateCheck(QObject* mainWindow) {
    // No check runs when there is no environment or settings file, when the setting is 0, or when
    // the host is blank.
    if (!MyEnv || !MyEnv->IniFile || MyEnv->IniFile->ReadInteger(cfg::CHECK_UPDATE) == 0) return nullptr;
    if (MyEnv->IniFile->Read(cfg::UPDATE_HOST).trimmed().isEmpty()) return nullptr;
    const int port = MyEnv->IniFile->ReadInteger(cfg::UPDATE_PORT);
    auto* check = new TUpdateCheck(MyEnv->IniFile->Read(cfg::UPDATE_HOST).trimmed(),
                                   quint16(port > 0 && port < 65536 ? port : 80), mainWindow);
    check->Start();
    return check;
}
