// The help menu: its pages and the settings folder go to the desktop's handler; what the guide says about keys.
#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "WindowEnv.h"
#include "app/fMsg.h"
#include "app/Settings.h"
#include "tools/fSetting.h"
#include "tools/fSyncTool.h"
#include "workspace/fMain.h"

namespace {

const QString kHelpDir = kShippedDataDir + QStringLiteral("help/");

QString ReadUtf8(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Settings per user, so that the settings folder is not the program folder the pages ship in.
class HelpTest : public WindowEnvTest {
protected:
    QByteArray fOldXdg;
    QString user;

    void SetUp() override {
        WindowEnvTest::SetUp();
        fOldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        user = dir.filePath(QStringLiteral("config/Calvetta")) + QLatin1Char('/');
        QFile marker(prog + QStringLiteral("use-appdata-per-user"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        WindowEnvTest::TearDown();
        if (fOldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", fOldXdg);
    }
    void ShipHelp() {
        QDir().mkpath(prog + QStringLiteral("help"));
        for (const QString& name : QDir(kHelpDir).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kHelpDir + name, prog + QStringLiteral("help/") + name)) << name.toStdString();
    }
    struct Case {
        const char* command;
        QString path;
    };
    QList<Case> Cases() const {
        return {{"ActHelp", prog + QStringLiteral("help/index.html")},
                {"ActChangeLog", prog + QStringLiteral("help/changelog.html")},
                {"ActOpenAppData", user}};
    }
};

}  // namespace

TEST_F(HelpTest, EachCommandAsksTheDesktopForItsPlace) {
    ShipHelp();
    StartEnv();
    ASSERT_EQ(env->MyAppPath, user);
    TFormMain form;
    QList<QUrl> asked;
    form.OnOpenUrl = [&](const QUrl& url) {
        asked.append(url);
        return true;
    };
    for (const Case& c : Cases()) {
        asked.clear();
        boxes.Texts.clear();
        ASSERT_TRUE(form.Commands().Execute(QLatin1String(c.command))) << c.command;
        EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(c.path)}) << c.command;
        EXPECT_TRUE(boxes.Texts.isEmpty()) << c.command;
    }
}

TEST_F(HelpTest, WithoutAHandlerOrAFileTheMessageNamesThePath) {
    StartEnv();
    TFormMain form;
    int asked = 0;
    form.OnOpenUrl = [&](const QUrl&) {
        ++asked;
        return false;
    };
    // Pages not shipped: nothing is asked, the message says which file is missing.
    for (const Case& c : Cases()) {
        if (QLatin1String(c.command) == QLatin1String("ActOpenAppData")) continue;
        boxes.Texts.clear();
        form.Commands().Execute(QLatin1String(c.command));
        ASSERT_EQ(boxes.Texts.size(), 1) << c.command;
        EXPECT_TRUE(boxes.Texts[0].contains(c.path)) << boxes.Texts[0].toStdString();
    }
    EXPECT_EQ(asked, 0);
    // Everything there, but the desktop has no handler.
    ShipHelp();
    for (const Case& c : Cases()) {
        boxes.Texts.clear();
        form.Commands().Execute(QLatin1String(c.command));
        ASSERT_EQ(boxes.Texts.size(), 1) << c.command;
        EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("열 프로그램을 찾지 못했습니다"))) << c.command;
        EXPECT_TRUE(boxes.Texts[0].contains(c.path)) << boxes.Texts[0].toStdString();
    }
    EXPECT_EQ(asked, 3);
}

// Without a program for the guide the desktop's opener fails after it has started, which the platform counts as
// opened: F1 must still say where the guide is.
TEST_F(HelpTest, F1WithoutAProgramForTheGuideSaysWhereItIs) {
    ShipHelp();
    StartEnv();
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString asked = dir.filePath(QStringLiteral("asked.txt"));
    {
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho \"$1\" > '" + QFile::encodeName(asked) + "'\nexit 3\n");
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath);
    {
        TFormMain form;
        ASSERT_TRUE(form.Commands().Execute(QStringLiteral("ActHelp")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 30000));
        const QString said = boxes.Texts.join(QLatin1Char('|'));
        EXPECT_EQ(boxes.Texts.size(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("열 프로그램을 찾지 못했습니다"))) << said.toStdString();
        EXPECT_TRUE(said.contains(prog + QStringLiteral("help/index.html"))) << said.toStdString();
    }
    qputenv("PATH", oldPath);
    QFile answer(asked);
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly)) << "the desktop's opener was not asked";
    EXPECT_EQ(QString::fromUtf8(answer.readAll().trimmed()),
              QUrl::fromLocalFile(prog + QStringLiteral("help/index.html")).toString());
}

// Every key the guide names is the key the command really has.
TEST_F(HelpTest, TheGuidesKeysAreTheCommandsKeys) {
    StartEnv();
    TFormMain form;
    const QString guide = ReadUtf8(kHelpDir + QStringLiteral("index.html"));
    static const QRegularExpression row(
        QStringLiteral(R"re(<tr data-command="(\w+)"><td>[^<]*</td><td><kbd>([^<]+)</kbd></td></tr>)re"));
    int rows = 0;
    for (const QRegularExpressionMatch& m : row.globalMatch(guide)) {
        ++rows;
        const QAction* a = form.Commands().Action(m.captured(1));
        ASSERT_NE(a, nullptr) << m.captured(1).toStdString();
        EXPECT_EQ(a->shortcut(), QKeySequence::fromString(m.captured(2), QKeySequence::PortableText))
            << m.captured(1).toStdString() << " " << m.captured(2).toStdString();
    }
    EXPECT_GT(rows, 0) << "the key table's rows were not found";
    EXPECT_EQ(rows, guide.count(QStringLiteral("data-command="))) << "a row the check does not read";
}

// The guide names buttons and boxes by the words they carry, and the audio lane's reach as it is drawn.
TEST_F(HelpTest, TheGuidesWordsAreTheWindowsWords) {
    StartEnv();
    TFormMain form;
    form.ActSyncToolExecute();
    ASSERT_NE(form.SyncTool(), nullptr);
    TFormSetting setting;
    const QString guide = ReadUtf8(kHelpDir + QStringLiteral("index.html"));
    const QString quoted[] = {
        form.SyncTool()->btnTest->text(), form.SyncTool()->BtnExec->text(), setting.Btn_OK->text(),
        setting.BtnReactionTest->text(),  setting.ckbHoldSpot->text(),      setting.chkWaveSnap->text(),
        setting.PageControl1->tabText(setting.PageControl1->indexOf(setting.chkWaveSnap->parentWidget()->parentWidget())),
        setting.chkShotSnap->text(),
        setting.PageControl1->tabText(setting.PageControl1->indexOf(setting.chkShotSnap->parentWidget()->parentWidget())),
    };
    for (const QString& words : quoted)
        EXPECT_TRUE(guide.contains(QLatin1Char('"') + words + QLatin1Char('"'))) << words.toStdString();
    // The lane is centred on the playback position: its span reaches half of it either way.
    const int halfSeconds = QByteArray(cfg::WAVE_SPAN.Default).toInt() / 2000;
    EXPECT_TRUE(guide.contains(QStringLiteral("재생 위치 앞뒤 %1초").arg(halfSeconds)));
}

// The pages link only to each other and their style sheet, and the build puts them beside the program.
TEST(HelpPages, LinksResolveAndTheBuildShipsThem) {
    static const QRegularExpression link(QStringLiteral(R"#((?:href|src)="([^"#:]+)(?:#[^"]*)?")#"));
    for (const char* page : {"index.html", "changelog.html"}) {
        const QString text = ReadUtf8(kHelpDir + QLatin1String(page));
        ASSERT_FALSE(text.isEmpty()) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">"))) << page;
        for (const QRegularExpressionMatch& m : link.globalMatch(text))
            EXPECT_TRUE(QFile::exists(kHelpDir + m.captured(1))) << page << " -> " << m.captured(1).toStdString();
        const QString shipped = QStringLiteral(CALVETTA_BIN_DIR "/help/") + QLatin1String(page);
        EXPECT_EQ(ReadUtf8(shipped), text) << shipped.toStdString();
    }
}
