// The update check: one HTTP question per start over a TCP connection that a 100 ms timer polls
// without ever waiting on it, and the notice when the answer names a newer build.
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

class QWidget;

// This build's stamp; an answer naming a greater one (character by character) is a newer build.
inline constexpr const char* kBuildStamp = "20100207";

class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    TUpdateCheck(const QString& host, quint16 port, QObject* parent = nullptr);
    ~TUpdateCheck() override;

    // Connects and starts the 100 ms polls.
    void Start();
    // One poll; the timer calls it, tests may too.
    void Poll();
    bool Running() const { return nTcpClientVersionCheckTick != -1; }
    int Ticks() const { return nTcpClientVersionCheckTick; }

    // Called with the fields of an answer that names a newer build; by default it shows the notice.
    std::function<void(const QStringList& fields)> OnNewVersion;
    // The log and its level; by default the environment's.
    std::function<int()> LogLevel;
    std::function<void(const QString&)> WriteLog;

    // The line that decides: at least 20 characters and holding "Calvetta".
    static bool IsDecidingLine(const QString& line);
    // Fields split at runs of blanks and control characters; "..." keeps blanks inside a field.
    static QStringList SplitFields(const QString& line);
    static bool NamesNewerBuild(const QStringList& fields);
    // The request as sent, lines ending in CR LF and an empty line last.
    static QByteArray Request(const QString& host);
    // The Winsock-style number under which a socket error is logged and acted on.
    static int ErrorCode(QAbstractSocket::SocketError error);

private:
    void End();
    void ReadLines();
    void SocketError(QAbstractSocket::SocketError error);
    void Log(int aboveLevel, const QString& line) const;

    QString fHost;
    quint16 fPort;
    QTcpSocket TcpClient1;
    QTimer TimerVersion;
    int nTcpClientVersionCheckTick = -1;
    bool fRequestSent = false;
};

// Starts the check when the settings ask for it (the check object is a child of the window); null otherwise.
TUpdateCheck* StartUpdateCheck(QObject* mainWindow);
