// File, folder and program built-ins.
#include <algorithm>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "document/TextFile.h"
#include "script/VelHost.h"
#include "script/uVelModules_Impl.h"

namespace {

// Position of the last "/" (the folder separator here), -1 when none.
qsizetype LastSeparator(const QString& f) { return f.lastIndexOf(QLatin1Char('/')); }

// A period counts only after the last '/'. "a.b/c" gives -1, "d/x.tar.gz" gives the position of
// ".gz", and "d/.bashrc" gives the leading period.
qsizetype ExtensionStart(const QString& f) {
    const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
    return dot > LastSeparator(f) ? dot : -1;
}

// Masks know only "*" and "?": brackets in a name are plain characters. "*.*" means every name, with or without
// a period.
QStringList MaskFilters(const QString& mask) {
    // QDir name filters are wildcard patterns in which brackets form sets. Each bracket is
    // therefore wrapped as a one-character set: "a[1].txt" becomes "a[[]1[]].txt".
    if (mask.isEmpty() || mask == QLatin1String("*.*")) return {QStringLiteral("*")};
    QString m;
    for (QChar c : mask) {
        if (c == QLatin1Char('['))
            m += QStringLiteral("[[]");
        else if (c == QLatin1Char(']'))
            m += QStringLiteral("[]]");
        else
            m += c;
    }
    return {m};
}

}  // namespace

VEL_BUILTIN(VelFileExists) { r = BoolText(m.ArgCount() >= 1 && FileExists(m.GetArg(1))); }

// Keeps the trailing '/': "/x/y.txt" gives "/x/". A name without '/' gives the empty text, because
// left(0) is empty.
VEL_BUILTIN(VelFileExtractPath) {
    const QString f = m.GetArg(1);
    r = f.left(LastSeparator(f) + 1);
}

// Gives the whole text when there is no '/'.
VEL_BUILTIN(VelFileExtractName) {
    const QString f = m.GetArg(1);
    r = f.mid(LastSeparator(f) + 1);
}

VEL_BUILTIN(VelFileExtractExt) {
    const QString f = m.GetArg(1);
    const qsizetype dot = ExtensionStart(f);
    // R is not assigned when there is no extension.
    if (dot >= 0) r = f.mid(dot);
}

VEL_BUILTIN(VelFileChangeExt) {
    const QString f = m.GetArg(1);
    const qsizetype dot = ExtensionStart(f);
    // The new extension is appended as given, so it needs its own period: "a/b.txt" with ".srt"
    // gives "a/b.srt". Passing an empty text strips the extension.
    r = (dot >= 0 ? f.left(dot) : f) + m.GetArg(2);
}

VEL_BUILTIN(VelFileDelete) {
    const QString f = m.GetArg(1);
    // Only regular files are removed. A folder gives false.
    r = BoolText(m.ArgCount() >= 1 && QFileInfo(f).isFile() && QFile::remove(f));
}

VEL_BUILTIN(VelFileRename) {
    const QString a = m.GetArg(1), b = m.GetArg(2);
    // Never replaces an existing target, as moving a file onto another must not lose it.
    r = BoolText(m.ArgCount() >= 2 && QFileInfo::exists(a) && !QFileInfo::exists(b) && QFile::rename(a, b));
}

VEL_BUILTIN(VelFileSize) {
    if (m.ArgCount() < 1) {
        r = BoolText(false);
        return;
    }
    const QFileInfo fi(m.GetArg(1));
    QDir dir = fi.dir();
    const QFileInfoList found =
        dir.entryInfoList(MaskFilters(fi.fileName()), QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    r = found.isEmpty() ? QStringLiteral("-1") : QString::number(found.first().size());
}

// Argument 3 is the target list. Argument 4 "f" picks files, "d" picks folders, and anything else
// picks both. The names come sorted, without their folder. True only when at least one name was
// found.
VEL_BUILTIN(VelFileList) {
    TVelList* l = m.ArgCount() >= 3 ? VelObjects::GetList(m.GetArg(3)) : nullptr;
    const QDir dir(m.GetArg(1));
    if (!l || m.GetArg(1).isEmpty() || !dir.exists()) {
        r = BoolText(false);
        return;
    }
    const QString kind = m.GetArg(4).toLower();
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    if (kind == QLatin1String("f"))
        filters |= QDir::Files;
    else if (kind == QLatin1String("d"))
        filters |= QDir::Dirs;
    else
        filters |= QDir::Files | QDir::Dirs;
    const QStringList names = dir.entryList(MaskFilters(m.GetArg(2)), filters, QDir::Name);
    // The count is checked before the list's lines are replaced.
    m.Script().CheckListCount(names.size());
    l->Lines = names;
    r = BoolText(!l->Lines.isEmpty());
}

VEL_BUILTIN(VelFileLoad) {
    const QString f = m.GetArg(1);
    TVelList* l = m.ArgCount() >= 2 ? VelObjects::GetList(m.GetArg(2)) : nullptr;
    if (!l || !FileExists(f)) {
        r = BoolText(false);
        return;
    }
    // The whole file's text is split into lines, and those lines replace the list's contents.
    QStringList lines = VelTextToLines(ReadTextFile(f));
    m.Script().CheckListCount(lines.size());
    l->Lines = std::move(lines);
    r = BoolText(true);
}

VEL_BUILTIN(VelFileSave) {
    const QString f = m.GetArg(1);
    TVelList* l = m.ArgCount() >= 2 ? VelObjects::GetList(m.GetArg(2)) : nullptr;
    const QFileInfo fi(f);
    // Read-only means read-only for everybody: the superuser, who could write it, must not replace it either.
    const bool targetOk = FileExists(f) ? !IsReadOnlyFile(f) : !QFileInfo::exists(f);
    if (!l || f.isEmpty() || !fi.dir().exists() || !targetOk) {
        r = BoolText(false);
        return;
    }
    // Compared upper-cased. "UTF-8" or an empty argument gives UTF-8, "UNICODE" gives encUnicode,
    // and any other name gives encDefault.
    const QString enc = m.GetArg(3).toUpper();
    TTextFormat format;
    if (enc == QLatin1String("UTF-8") || enc.isEmpty())
        format.Encoding = TTextEncoding::encUtf8;
    else if (enc == QLatin1String("UNICODE"))
        format.Encoding = TTextEncoding::encUnicode;
    else
        format.Encoding = TTextEncoding::encDefault;
    // Written through a temporary file, so a failed write never leaves half a file behind.
    WriteTextFile(f, VelLinesToText(l->Lines), format);
    r = BoolText(true);
}

VEL_BUILTIN(VelDirExists) { r = BoolText(m.ArgCount() >= 1 && !m.GetArg(1).isEmpty() && QDir(m.GetArg(1)).exists()); }

VEL_BUILTIN(VelDirCreate) {
    const QString d = m.GetArg(1);
    // QDir::mkdir makes one level only, so a missing parent folder makes it fail.
    r = BoolText(!d.isEmpty() && QDir().mkdir(d));
}

VEL_BUILTIN(VelDirDelete) {
    const QString d = m.GetArg(1);
    // QDir::rmdir removes only an empty folder.
    r = BoolText(!d.isEmpty() && QFileInfo(d).isDir() && QDir().rmdir(d));
}

// With no argument, or with a negative count, the function returns without assigning r. A text
// that is not an integer raises. With event serving off, the thread simply blocks for the whole
// time.
VEL_BUILTIN(VelSleep) {
    if (m.ArgCount() < 1) return;
    int32_t ms;
    if (!m.GetArgToInt(1, ms))
        throw EVelRuntimeError(QStringLiteral("'") + m.GetArg(1) +
                               QStringLiteral("' 은(는) 올바른 정수 값이 아닙니다"));
    if (ms < 0) return;
    TVelScript& script = m.Script();
    if (!script.ServeEvents()) {
        QThread::msleep(static_cast<unsigned long>(ms));
    } else {
        // The window stays usable while the script waits, and a stop ends the wait.
        QElapsedTimer waited;
        waited.start();
        // What is left is recomputed from the elapsed time after each slice of at most 20 ms. 50
        // ms runs as slices of 20, 20 and about 10, with events served before each one. A stop
        // request ends the wait at once.
        for (qint64 left = ms; left > 0 && !script.StopRequested(); left = ms - waited.elapsed()) {
            script.Host()->ProcessEvents();
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 20)));
        }
    }
    r = BoolText(true);
}

// ---------------------------------------------------------------------------------------------------------------
// ShellExecute: a program named by the script runs as it is (its arguments split as a shell would, but no
// shell is involved); anything else is opened with the desktop's handler for it.

namespace {

struct TLaunch {
    QString Program;
    QStringList Args;
};

// A path to an executable file runs directly. A bare name without '/' is looked up on the search
// path. Anything else is handed to xdg-open, and params are not passed in that case.
TLaunch MakeLaunch(const QString& file, const QString& params) {
    const QFileInfo fi(file);
    QString exe;
    if (fi.isFile() && fi.isExecutable())
        exe = fi.absoluteFilePath();
    else if (!file.contains(QLatin1Char('/')))
        exe = QStandardPaths::findExecutable(file);
    if (!exe.isEmpty()) return {exe, QProcess::splitCommand(params)};
    return {QStringLiteral("xdg-open"), {file}};
}

}  // namespace

// The arguments used are 1 (file), 3 (parameters), 4 (folder) and 6 (wait); argument 2 is never
// read. The result is empty on success and "-1 ERROR" when the start fails. After waiting it is
// the exit code's text when that code is not 0.
VEL_BUILTIN(VelShellExecute) {
    if (m.ArgCount() < 1) {
        r = BoolText(false);
        return;
    }
    const QString file = m.GetArg(1);
    const bool more = m.ArgCount() >= 2;
    const QString params = more ? m.GetArg(3) : QString();
    const QString folder = more ? m.GetArg(4) : QString();
    // With one argument the program starts detached. With two or more, the built-in waits unless a
    // sixth argument reads as false.
    const bool wait = more && !(m.ArgCount() >= 6 && !m.GetArgToBool(6));
    const TLaunch launch = MakeLaunch(file, params);
    const QString failed = QStringLiteral("-1 ERROR");
    if (!wait) {
        r = QProcess::startDetached(launch.Program, launch.Args, folder) ? QString() : failed;
        return;
    }
    auto p = std::make_unique<QProcess>();
    p->setProgram(launch.Program);
    p->setArguments(launch.Args);
    if (!folder.isEmpty()) p->setWorkingDirectory(folder);
    // The program's output and input share the calling process's own standard channels.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setInputChannelMode(QProcess::ForwardedInputChannel);
    p->start();
    if (!p->waitForStarted(-1)) {
        r = failed;
        return;
    }
    IVelHost* host = m.Script().Host();
    // The wait runs in 50 ms slices, and the host's events are served between them.
    while (p->state() != QProcess::NotRunning && !p->waitForFinished(50)) {
        host->ProcessEvents();
        if (host->IsTerminating()) {
            // Destroying the QProcess would kill the program; the program is closing, so let it run on.
            p.release();
            return;
        }
    }
    // A crash counts as -1. An exit code of 0 leaves r empty.
    const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    if (code != 0) r = QString::number(code);
}
