/*
 * Loads the system-information library at run time, puts six fixed questions to its "Norbek" entry
 * and joins the answers into one CRLF-separated report, unloading the library afterwards.
 * LogSystemDescription writes that report to MyEnv's log when the log level is above 1 and
 * swallows any exception.
 */
#include "tools/SysInfoLog.h"

#include <QCoreApplication>
#include <QLibrary>
#include <cstring>

#include "app/Env.h"
#include "plugins/sysinfo/VelSysInfo.h"

QString SystemDescription(const QString& libraryFile) {
    QString text = QStringLiteral("Checking System Infomation");
    QLibrary lib(libraryFile);
    const auto norbek = reinterpret_cast<TNorbekFn>(lib.load() ? lib.resolve("Norbek") : nullptr);
    if (!norbek) {
        // A library without the entry is as good as none.
        if (lib.isLoaded()) lib.unload();
        return text + QStringLiteral(": Loading Failed - VelSysInfo DLL");
    }
    auto ask = [norbek](const char* command) {
        // Each question goes into a zeroed 900-byte buffer with its last byte kept zero, and the
        // answer is read back from that buffer up to the first NUL, at most 900 bytes.
        char buf[900] = {};
        std::strncpy(buf, command, sizeof buf - 1);
        norbek(0, 0, buf, 0, 1, 1);
        return QString::fromUtf8(buf, qsizetype(strnlen(buf, sizeof buf)));
    };
    const QString board = ask("MAINBOARD"), cpu = ask("CPU"), mem = ask("MEM"), os = ask("OS"),
                  display = ask("DISPLAY"), directx = ask("DIRECTX");
    // Unloading waits until all six answers are in, since each call runs code inside the library.
    lib.unload();
    return text + QStringLiteral("\r\n  MAINBOARD: ") + board + QStringLiteral("\r\n  CPU: ") + cpu +
           QStringLiteral("\r\n  MEM: ") + mem + QStringLiteral("\r\n  OS: ") + os + QStringLiteral("\r\n  DISPLAY: ") +
           display + QStringLiteral(", DirectX: ") + directx;
}

QString SysInfoLibraryFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/libVelSysInfo.so"); }

void LogSystemDescription() {
    if (!MyEnv || MyEnv->FLogLevel <= 1) return;
    try {
        MyEnv->WriteLog(SystemDescription(SysInfoLibraryFile()));
    } catch (...) {
        // A log that cannot be written must not stop the window.
    }
}
