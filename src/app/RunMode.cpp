// Run-mode choice and the required-file check.
#include "app/RunMode.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/Env.h"
#include "document/TextFile.h"

namespace {

// The arguments and their flag are function-local statics, so they exist from first use. The flag
// lets an empty kept list differ from no list kept yet.
QStringList& KeptArguments() {
    static QStringList args;
    return args;
}
bool& ArgumentsKept() {
    static bool kept = false;
    return kept;
}

}  // namespace

QStringList ArgumentsFromArgv(int argc, const char* const* argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(DecodeFileName(QByteArray(argv[i])));
    return args;
}

void SetProgramArguments(const QStringList& args) {
    KeptArguments() = args;
    ArgumentsKept() = true;
}

// Once SetProgramArguments has run, even an empty kept list is returned instead of the
// application's arguments.
QStringList ProgramArguments() { return ArgumentsKept() ? KeptArguments() : QCoreApplication::arguments().mid(1); }

// A period counts only after the last slash: "a/b.vel" gives ".vel", "d.v/file" gives empty. With
// no slash the slash index is -1, so any period counts.
QString ExtractFileExt(const QString& fileName) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot) : QString();
}

// Only the first argument is looked at.
TVELRunMode RunModeFromArgs(const QStringList& args) {
    if (args.isEmpty()) return TVELRunMode::rmNormal;
    const QString& first = args.first();
    if (first.compare(QLatin1String("-E"), Qt::CaseInsensitive) == 0) return TVELRunMode::rmEditScript;
    if (ExtractFileExt(first).compare(QLatin1String(".vel"), Qt::CaseInsensitive) == 0)
        return TVELRunMode::rmExecScript;
    return TVELRunMode::rmNormal;
}

QString MissingFilesMessage() {
    return QStringLiteral("구동에 필요한 파일의 일부가 존재하지 않습니다.\r\n\t프로그램을 종료합니다.");
}

// All three conditions must hold; the file is looked for directly under MyProgPath.
bool RequiredFilesPresent(const TMyEnv& env, bool editingComponentLoaded) {
    return env.FValidEnv && editingComponentLoaded &&
           QFileInfo::exists(env.MyProgPath + QStringLiteral("VelSyntax.ini"));
}
