// The real program as a second process, started without a display over a given program folder.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// Whether any log file of the folder holds `what`.
inline bool LogContains(const QString& logFolder, const QByteArray& what) {
    for (const QString& log : QDir(logFolder).entryList(QDir::Files)) {
        QFile f(logFolder + log);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(what)) return true;
    }
    return false;
}

// Starts `prog`/Calvetta with its settings and home folders under `root`, and waits (up to a minute) until its
// log says the document was opened. False when it never did or the program ended first.
inline bool StartProgramAndWaitForOpen(QProcess& p, const QString& prog, const QTemporaryDir& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(prog + QStringLiteral("Calvetta"), {});
    if (!p.waitForStarted()) return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && p.state() == QProcess::Running) {
        if (LogContains(prog + QStringLiteral("LOG/"), "End SmiOpen")) return true;
        QThread::msleep(50);
    }
    return false;
}
