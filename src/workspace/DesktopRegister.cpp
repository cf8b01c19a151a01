// Desktop registration of the subtitle file type through the XDG MIME and desktop-entry folders.
#include "workspace/DesktopRegister.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <initializer_list>

namespace {

// The type name goes into the package's mime-type element, the entry's MimeType key and the
// xdg-mime default call, so all three name the same type.
const char kMimeType[] = "application/x-sami";
const char kDesktopName[] = "calvetta-subtitle.desktop";

// Any missing parent folders are created first; QSaveFile writes to a temporary file and only
// commit replaces the target, so a failed write leaves an earlier file as it was and returns
// false.
bool WriteWhole(const QString& fileName, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) return false;
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

// A non-empty given folder wins; an unset or relative XDG_DATA_HOME is passed over, since the XDG
// base directory rules treat relative paths as invalid, and ~/.local/share is what remains.
QString DataHomeFolder(const QString& given) {
    if (!given.isEmpty()) return given;
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// A tool not found on the PATH is skipped without error; QProcess::execute waits for the tool to
// finish, and its exit code is not looked at.
void RunIfPresent(const QString& tool, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (!exe.isEmpty()) QProcess::execute(exe, args);
}

// Refreshes the desktop's databases after a type and its entry were written, and makes the entry the type's
// default handler. Each tool gets its arguments as a list: no shell ever reads a path.
void RefreshDesktop(const TDesktopRegisterResult& result, const QString& home, const char* desktopName,
                    const char* mimeType) {
    // Each database is rebuilt only when its own file was written in this call.
    if (result.MimeWritten) RunIfPresent(QStringLiteral("update-mime-database"), {home + QStringLiteral("/mime")});
    if (result.DesktopWritten) {
        RunIfPresent(QStringLiteral("update-desktop-database"), {home + QStringLiteral("/applications")});
        RunIfPresent(QStringLiteral("xdg-mime"),
                     {QStringLiteral("default"), QLatin1String(desktopName), QLatin1String(mimeType)});
    }
}

// A shared-mime-info package of one text type: its comments and the file name patterns that name it.
QByteArray MimePackage(const char* type, const char* comment, const char* commentKo,
                       std::initializer_list<const char*> globs) {
    // The strings go into the XML as given, with no escaping; sub-class-of text/plain declares the
    // type a kind of plain text, and each glob adds one file name pattern.
    QByteArray xml = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    xml += QByteArrayLiteral("  <mime-type type=\"") + type + QByteArrayLiteral("\">\n");
    xml += QByteArrayLiteral("    <comment>") + comment + QByteArrayLiteral("</comment>\n");
    xml += QByteArrayLiteral("    <comment xml:lang=\"ko\">") + commentKo + QByteArrayLiteral("</comment>\n");
    xml += QByteArrayLiteral("    <sub-class-of type=\"text/plain\"/>\n");
    for (const char* glob : globs)
        xml += QByteArrayLiteral("    <glob pattern=\"") + glob + QByteArrayLiteral("\"/>\n");
    xml += QByteArrayLiteral("  </mime-type>\n</mime-info>\n");
    return xml;
}

}  // namespace

QString DesktopExecArgument(const QString& path) {
    // One argument inside double quotes: the quoting rule escapes " ` $ \ with a backslash, then the string
    // rule of the file doubles every backslash, and field codes need "%" doubled.
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) return {};
    // Worked: "/a b/$x" becomes "/a b/\\$x" inside the quotes, a backslash in "/x\y" becomes four
    // backslashes, and "50%" becomes "50%%"; a path with a line break has already come back empty.
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The surrounding quotes keep a path with spaces as one argument.
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TDesktopRegisterResult RegisterSubtitleType(const TDesktopRegisterOptions& options) {
    TDesktopRegisterResult result;
    const QString home = DataHomeFolder(options.DataHome);

    const QByteArray mime = MimePackage(kMimeType, "SAMI Subtitle File", "SAMI 자막 파일", {"*.smi", "*.sami"});
    const QString mimeFolder = home + QStringLiteral("/mime");
    // The MIME package is written even when the program path cannot be used, so the type can be
    // known to the desktop without any handler.
    result.MimeWritten = WriteWhole(mimeFolder + QStringLiteral("/packages/calvetta-subtitle.xml"), mime);

    const QString exec = DesktopExecArgument(options.ProgramPath);
    const QString appFolder = home + QStringLiteral("/applications");
    // An empty exec means the path was empty or held a line break; DesktopWritten then stays
    // false, and neither the desktop database refresh nor the default-handler call runs.
    if (!exec.isEmpty()) {
        // %1 is the quoted program, %f the field code for one opened file, and %2 the type, ended
        // by the semicolon a MimeType list needs.
        const QString entry = QStringLiteral(
                                  "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Calvetta\n"
                                  "GenericName=SAMI Subtitle Editor\n"
                                  "GenericName[ko]=SAMI 자막 편집기\n"
                                  "Exec=%1 %f\n"
                                  "MimeType=%2;\n"
                                  "Terminal=false\n"
                                  "Categories=AudioVideo;Video;\n")
                                  .arg(exec, QLatin1String(kMimeType));
        result.DesktopWritten = WriteWhole(appFolder + QLatin1Char('/') + QLatin1String(kDesktopName), entry.toUtf8());
    }

    // The tools run after both writes, so they see the files just written.
    if (options.RunTools) RefreshDesktop(result, home, kDesktopName, kMimeType);
    return result;
}

TDesktopRegisterResult RegisterScriptType(const TDesktopRegisterOptions& options) {
    TDesktopRegisterResult result;
    const QString home = DataHomeFolder(options.DataHome);

    const QByteArray mime = MimePackage(kScriptMimeType, "Calvetta Script File", "Calvetta 스크립트 파일", {"*.vel"});
    result.MimeWritten = WriteWhole(home + QStringLiteral("/mime/packages/calvetta-script.xml"), mime);

    const QString exec = DesktopExecArgument(options.ProgramPath);
    // Opening passes one file (%f) while the edit action passes every chosen file (%F); NoDisplay
    // keeps the entry out of application menus.
    if (!exec.isEmpty()) {
        // Opening runs the script without a window; the edit action opens every chosen file in the editor.
        const QString entry = QStringLiteral(
                                  "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Calvetta Script\n"
                                  "Name[ko]=Calvetta 스크립트\n"
                                  "Comment=Runs a Calvetta script\n"
                                  "Comment[ko]=Calvetta 스크립트를 실행합니다\n"
                                  "Exec=%1 %f\n"
                                  "MimeType=%2;\n"
                                  "Terminal=false\n"
                                  "NoDisplay=true\n"
                                  "Actions=edit;\n"
                                  "\n"
                                  "[Desktop Action edit]\n"
                                  "Name=Edit\n"
                                  "Name[ko]=편집\n"
                                  "Exec=%1 -E %F\n")
                                  .arg(exec, QLatin1String(kScriptMimeType));
        result.DesktopWritten =
            WriteWhole(home + QStringLiteral("/applications/") + QLatin1String(kScriptDesktopName), entry.toUtf8());
    }
    if (options.RunTools) RefreshDesktop(result, home, kScriptDesktopName, kScriptMimeType);
    return result;
}
