// Headless script runs as a process: "Calvetta job.vel a b", exit status, standard error and files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "document/ShotChanges.h"

namespace {

struct TRun {
    int Status = -1;
    QString Err;
    QString Out;
};

class VelRun : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString Write(const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }

    TRun Run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(CALVETTA_BIN_DIR "/Calvetta"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        TRun r;
        r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Err = QString::fromUtf8(p.readAllStandardError());
        r.Out = QString::fromUtf8(p.readAllStandardOutput());
        return r;
    }
};

TEST_F(VelRun, ArgumentsReachTheScriptInOrder) {
    const QString job = Write(QStringLiteral("job.VEL"),
                              "MSGBOX('args=' + $# + ':' + $1 + ',' + $2 + ':' + $0)\n"
                              "h = StrSplit($1 + ' ' + $2)\nFileSave('out.txt', h)\nMSGBOX(ListCreate())\n");
    const TRun r = Run({job, QStringLiteral("a"), QStringLiteral("b c")});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Calvetta: args=2:a,b c:job.VEL\n"))) << r.Err.toStdString();
    // A fresh process hands out its first list handle: one for StrSplit, the next here.
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Calvetta: $list2\n"))) << r.Err.toStdString();
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("\xEF\xBB\xBF"
                                        "a\r\nb\r\nc\r\n"));
    const TRun alone = Run({job});
    EXPECT_EQ(alone.Status, 0);
    EXPECT_TRUE(alone.Err.contains(QStringLiteral("Calvetta: args=0:,:job.VEL\n"))) << alone.Err.toStdString();
}

TEST_F(VelRun, AnErrorIsShownOnceAndTheStatusIsOne) {
    struct Case {
        const char* Script;
        const char* Message;
    };
    const Case cases[] = {
        {"x = 1\ny = x / 0\nMSGBOX('not reached')\n", "job.vel(2): 0으로 나눌 수 없습니다"},
        {"x = 1\nEND\n", "job.vel(2): END: 일치하는 문이 존재하지 않습니다"},
        {"FUNCTION f\nRETURN f()\nEND\nf()\n", "job.vel(2): 함수 호출이 너무 깊습니다: 'f' (1000단계 초과)"},
        {"GOTO nowhere\n", "job.vel(1): GOTO: [nowhere] 은(는) 존재하지 않는 Label 입니다"},
    };
    for (const Case& c : cases) {
        const QString job = Write(QStringLiteral("job.vel"), c.Script);
        const TRun r = Run({job});
        EXPECT_EQ(r.Status, 1) << c.Script;
        const QString line = QStringLiteral("Calvetta: ") + QString::fromUtf8(c.Message) + QLatin1Char('\n');
        EXPECT_EQ(r.Err.count(QStringLiteral("Calvetta: ")), 1) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(line)) << r.Err.toStdString();
    }
    const QString missing = dir.filePath(QStringLiteral("missing.vel"));
    const TRun r = Run({missing});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("LoadFromFile : File(%1) not found").arg(missing)))
        << r.Err.toStdString();
}

// Without a display the dialogs answer on standard error; a list is the script's output and goes, row by row, to
// standard output (and the run goes on instead of waiting for a window).
TEST_F(VelRun, DialogsAnswerOnStandardErrorWithoutADisplay) {
    const QString job = Write(QStringLiteral("ask.vel"),
                              "x = INPUTBOX('name?', 'd')\nd = SelectDirBox('where?')\n"
                              "a = MSGBOX('sure?', 'MB_QUESTION', 'MB_YESNOCANCEL')\nMSGBOX('[' + x + d + ']' + a)\n"
                              "ShowListBox(StrSplit('p q=r 둘째', ' '))\nMSGBOX('after')\n");
    const TRun r = Run({job});
    EXPECT_EQ(r.Status, 0);
    for (const char* line : {"Calvetta: Calvetta: name?\n", "Calvetta: where?\n", "Calvetta: sure?\n",
                             "Calvetta: []YES\n", "Calvetta: after\n"})
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(line))) << line << r.Err.toStdString();
    EXPECT_EQ(r.Out, QStringLiteral("1: p\n2: q=r\n3: 둘째\n"));
    EXPECT_FALSE(r.Err.contains(QStringLiteral("1: p"))) << r.Err.toStdString();
}

TEST_F(VelRun, ScriptsInEveryEncodingRun) {
    // UTF-8 and UTF-16 with their marks, and the ANSI code page without one.
    const QByteArray body = "MSGBOX('\xEA\xB0\x80' + StrLen('\xEA\xB0\x80\xEB\x98\xA0'))\n";
    const QString u8 = Write(QStringLiteral("u8.vel"), "\xEF\xBB\xBF" + body);
    QByteArray u16("\xFF\xFE");
    const QString text = QString::fromUtf8(body);
    u16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString w = Write(QStringLiteral("u16.vel"), u16);
    const QString ansi = Write(QStringLiteral("ansi.vel"), "MSGBOX('\xB0\xA1' + StrLen('\xB0\xA1\x8B\x63'))\n");
    for (const QString& f : {u8, w, ansi}) {
        const TRun r = Run({f});
        EXPECT_EQ(r.Status, 0);
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Calvetta: 가2\n"))) << f.toStdString() << r.Err.toStdString();
    }
}

// A script named in bytes that are not UTF-8 (made on another system) runs instead of being "not found",
// and a script written on Linux (UTF-8, no mark) reads its Korean.
TEST_F(VelRun, AScriptWhoseNameIsNotUtf8Runs) {
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xE9.vel";
    const int fd = open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray body = QStringLiteral("MSGBOX('굴림' + StrLen('똠방'))\n").toUtf8();
    ASSERT_EQ(write(fd, body.constData(), body.size()), body.size());
    close(fd);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // QProcess would pass the name as UTF-8; the bytes themselves go through a shell.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '%s/caf\\351.vel' \"$1\")\""),
             QStringLiteral(CALVETTA_BIN_DIR "/Calvetta"), dir.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Calvetta: 굴림2\n"))) << err.toStdString();
    unlink(raw.constData());  // QTemporaryDir cannot reach such a name
}

}  // namespace

TEST_F(VelRun, ShotChangesScansAFilmOnceAndTakesTheWindowsEditsFromTheCache) {
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    const QString film = dir.filePath(QStringLiteral("장면.webm"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALVETTA_TEST_MEDIA "/shots23976.webm"), film));
    const QString job = Write(QStringLiteral("shots.vel"),
                              "h = ShotChanges($1)\nMSGBOX(ListCount(h) + ':' + ListJoin(h, ','))\n"
                              "MSGBOX('[' + ShotChanges('없는 영화.webm') + '][' + ShotChanges($1, 11) + ']')\n");
    // 24000/1001 fps: hard cuts at frames 26, 96 (dark), 124 (dark to dark) and 148; a flash at 40, a fade
    // through black over frames 56 to 71.
    const QString cuts = QStringLiteral("Calvetta: 4:1084,4004,5172,6173\n");
    const TRun first = Run({job, film});
    EXPECT_EQ(first.Status, 0) << first.Err.toStdString();
    EXPECT_TRUE(first.Err.contains(cuts)) << first.Err.toStdString();
    EXPECT_TRUE(first.Err.contains(QStringLiteral("Calvetta: [][]\n"))) << first.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(ShotCacheFile(film)));
    // A mark the window added and one it took away.
    ASSERT_TRUE(StoreShotEdits(film, {{3003}, {4004}}));
    const TRun second = Run({job, film});
    EXPECT_TRUE(second.Err.contains(QStringLiteral("Calvetta: 4:1084,3003,5172,6173\n"))) << second.Err.toStdString();
    qputenv("XDG_CACHE_HOME", oldCache);
}
