// The program as a process: work recovered after the program died is saved into its own file at the next end.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "ProgramProcess.h"
#include "app/IniStore.h"
#include "document/TextFile.h"

namespace {

QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char kDocument[] =
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    ".KRCC {Name:한국어; lang:ko-KR; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n처음 자막\r\n</BODY>\r\n</SAMI>\r\n";

}  // namespace

TEST(ProgramRecovery, KilledWorkComesBackAndIsSavedToItsFile) {
    QTemporaryDir root;
    const QString prog = root.filePath(QStringLiteral("prog")) + QLatin1Char('/');
    QDir().mkpath(prog);
    const QString bin = QStringLiteral(CALVETTA_BIN_DIR "/");
    for (const char* name :
         {"Calvetta", "libCalvettaGui.so", "Calvetta.ini", "Calvetta.hdr", "style.ini", "VelSyntax.ini"})
        ASSERT_TRUE(QFile::copy(bin + QLatin1String(name), prog + QLatin1String(name))) << name;
    QFile::setPermissions(prog + QStringLiteral("Calvetta"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        TIniStore ini(prog + QStringLiteral("Calvetta.ini"));
        ini.WriteInteger(cfg::LOG_LEVEL, 5);  // the log tells when the window is up and the file is open
        ini.UpdateFile();
    }
    // What the killed run left: the document's file as last saved, the automatic copy of the newer work and
    // the name of the file that work belongs to.
    const QString doc = root.filePath(QStringLiteral("자막.smi"));
    WriteTextFile(doc, QString::fromUtf8(kDocument), TTextFormat{TTextEncoding::encDefault});
    QString work = QString::fromUtf8(kDocument);
    work.replace(QStringLiteral("처음 자막"), QStringLiteral("고친 자막 똠 \U0001F600"));
    WriteTextFile(prog + QStringLiteral("_tmp_editing.txt"), work, TTextFormat{TTextEncoding::encUtf8});
    {
        QFile name(prog + QStringLiteral("_tmp_editing.name"));
        ASSERT_TRUE(name.open(QIODevice::WriteOnly));
        name.write(doc.toUtf8());
    }

    QProcess p;
    ASSERT_TRUE(StartProgramAndWaitForOpen(p, prog, root)) << p.readAllStandardError().toStdString();
    // Without a display the close question takes its default answer, Yes: the work goes to its own file.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString saved = ReadTextFile(doc);
    EXPECT_TRUE(saved.contains(QStringLiteral("고친 자막 똠"))) << saved.toStdString();
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("_tmp_editing.txt")));
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("_tmp_editing.name")));
}
