// The environment: settings folder rules, completion and write-back, short cuts, header templates,
// custom colours, colouring descriptions and the log.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "app/Env.h"
#include "app/KeyText.h"
#include "app/fMsg.h"
#include "script/Macro.h"
#include "document/Errors.h"

namespace {

// The shipped data files; cleaned as text because tests/data need not exist in a checkout.
const QString kDataDir = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data")) + QLatin1Char('/');

// A file that cannot be opened reads as an empty array, so a missing file compares equal only to
// empty contents.
QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from the helper; the calling test records the failure
// and carries on.
void WriteText(const QString& name, const QString& text, TTextEncoding enc = TTextEncoding::encUtf8) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(EncodeText(text, enc));
}

// A program folder with the shipped files and a per-user folder under a temporary home.
class EnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fRoot.isValid());
        fOldXdg = qgetenv("XDG_CONFIG_HOME");
        fOldHome = qgetenv("HOME");
        // Both variables point into the temporary root, so the per-user folder resolves to User
        // (config/Calvetta/); TearDown puts the saved values back.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fRoot.filePath(QStringLiteral("config"))));
        qputenv("HOME", QFile::encodeName(fRoot.filePath(QStringLiteral("home"))));
        // Prog and User end in '/' because the environment's folder members are compared with them
        // as they are and joined directly with file names.
        Prog = fRoot.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        User = fRoot.filePath(QStringLiteral("config/Calvetta")) + QLatin1Char('/');
        QDir().mkpath(Prog);
        // Only the four shipped files are copied; the per-user and first-run markers are made by
        // the tests that need them.
        for (const char* name : {"Calvetta.ini", "Calvetta.hdr", "style.ini", "VelSyntax.ini"})
            ASSERT_TRUE(QFile::copy(kDataDir + QLatin1String(name), Prog + QLatin1String(name))) << name;
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", fOldXdg);
        qputenv("HOME", fOldHome);
        if (fOldXdg.isNull()) qunsetenv("XDG_CONFIG_HOME");
    }
    void Touch(const QString& name) { WriteText(name, QString()); }
    // An environment over Prog, completed in the given mode.
    std::unique_ptr<TMyEnv> Complete(TVELRunMode mode = TVELRunMode::rmNormal) {
        auto env = std::make_unique<TMyEnv>(Prog);
        env->RunMode = mode;
        env->LoadComplete();
        return env;
    }
    void SetIni(const QString& text) { WriteText(Prog + QStringLiteral("Calvetta.ini"), text); }

    QString Prog, User;

private:
    QTemporaryDir fRoot;
    QByteArray fOldXdg, fOldHome;
};

// Each row sets the two marker files and an optional existing per-user style.ini. Without
// "use-appdata-per-user" everything stays in Prog and User is never made; with it, User is seeded
// from Prog. Every construction deletes "first-run"; with it, a per-user style.ini whose DEFAULT v
// is 0 or missing is replaced by the shipped file, while v=1 is kept.
TEST_F(EnvTest, SettingsFolderRules) {
    const QString progStyle = QString::fromUtf8(ReadBytes(kDataDir + QStringLiteral("style.ini")));
    struct Case {
        const char* name;
        bool perUser, firstRun;
        const char* userStyle;  // existing per-user style.ini, or nullptr
        bool expectPerUser, expectStyleReplaced;
    };
    const Case cases[] = {
        {"no markers", false, false, nullptr, false, false},
        {"first-run alone", false, true, nullptr, false, false},
        {"per-user, empty folder", true, false, nullptr, true, false},
        {"per-user, old style kept without first-run", true, false, "[DEFAULT]\nv=0\n", true, false},
        {"first-run, style v=0 replaced", true, true, "[DEFAULT]\nv=0\n", true, true},
        {"first-run, style without v replaced", true, true, "[SAMI]\nstyle.0=bold\n", true, true},
        {"first-run, style v=1 kept", true, true, "[DEFAULT]\nv=1\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // User and the per-user marker are reset each row so no row sees an earlier one's folder;
        // "first-run" needs no reset because construction removes it.
        QDir(User).removeRecursively();
        QFile::remove(Prog + QStringLiteral("use-appdata-per-user"));
        if (c.perUser) Touch(Prog + QStringLiteral("use-appdata-per-user"));
        if (c.firstRun) Touch(Prog + QStringLiteral("first-run"));
        if (c.userStyle) {
            QDir().mkpath(User);
            WriteText(User + QStringLiteral("style.ini"), QString::fromUtf8(c.userStyle));
            WriteText(User + QStringLiteral("Calvetta.ini"), QStringLiteral("[Calvetta]\nLOG_LEVEL=3\n"));
        }
        const TMyEnv env(Prog);
        EXPECT_EQ(env.MyAppPath, c.expectPerUser ? User : Prog);
        EXPECT_EQ(env.IniFileName, env.MyAppPath + QStringLiteral("Calvetta.ini"));
        EXPECT_EQ(env.HeaderFileName, env.MyAppPath + QStringLiteral("Calvetta.hdr"));
        EXPECT_TRUE(env.FValidEnv);
        EXPECT_FALSE(QFile::exists(Prog + QStringLiteral("first-run")));
        EXPECT_EQ(env.VersionDesc, QStringLiteral("v2.50 Build 20100207"));
        if (!c.expectPerUser) {
            EXPECT_FALSE(QDir(User).exists());
            continue;
        }
        const QString style = QString::fromUtf8(ReadBytes(User + QStringLiteral("style.ini")));
        if (!c.userStyle || c.expectStyleReplaced)
            EXPECT_EQ(style, progStyle);
        else
            EXPECT_EQ(style, QString::fromUtf8(c.userStyle));
        // An existing settings file is never replaced by the shipped one.
        const QByteArray ini = ReadBytes(User + QStringLiteral("Calvetta.ini"));
        // An existing per-user Calvetta.ini keeps its own LOG_LEVEL line instead of getting the
        // shipped file; the expected bytes start with a UTF-8 byte order mark.
        if (c.userStyle)
            EXPECT_EQ(ini, QByteArray("\xEF\xBB\xBF[Calvetta]\nLOG_LEVEL=3\n"));
        else
            EXPECT_EQ(ini, ReadBytes(Prog + QStringLiteral("Calvetta.ini")));
        EXPECT_EQ(ReadBytes(User + QStringLiteral("Calvetta.hdr")), ReadBytes(Prog + QStringLiteral("Calvetta.hdr")));
    }
}

// Every file below a folder with its size and modification time, to show that nothing there changed.
QStringList TreeListing(const QString& root) {
    // Records path, size and modification time in milliseconds for every file and folder, hidden
    // ones included, sorted so two listings compare equal whatever order the iterator used.
    QStringList listing;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        listing.append(QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(
            info.lastModified().toMSecsSinceEpoch()));
    }
    listing.sort();
    return listing;
}

// An installed tree: the executable's folder holds no shipped file; they sit in <prefix>/share/calvetta with the
// marker that keeps settings per user. The settings are seeded from there and the tree is never written to.
TEST_F(EnvTest, InstalledTreeReadsSharedFilesAndWritesOnlyPerUser) {
    struct Case {
        const char* name;
        const char* exeFolder;  // below the prefix
    };
    const Case cases[] = {
        {"private library folder", "lib/x86_64-linux-gnu/calvetta"},
        {"private library folder without triplet", "lib/calvetta"},
        {"bin", "bin"},
    };
    // The prefix is a sibling of Prog; cleanPath resolves the "..".
    const QString prefix = QDir::cleanPath(Prog + QStringLiteral("../usr")) + QLatin1Char('/');
    const QString share = prefix + QStringLiteral("share/calvetta/");
    QDir().mkpath(share);
    for (const char* name : {"Calvetta.ini", "Calvetta.hdr", "style.ini", "VelSyntax.ini"})
        ASSERT_TRUE(QFile::copy(Prog + QLatin1String(name), share + QLatin1String(name)));
    // The marker sits in the share folder, not beside the executable, and the expected MyAppPath
    // of User shows these runs are per-user.
    Touch(share + QStringLiteral("use-appdata-per-user"));
    QDir().mkpath(share + QStringLiteral("Scripts"));
    Touch(share + QStringLiteral("Scripts/srt2sami.vel"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(User).removeRecursively();
        const QString exe = prefix + QLatin1String(c.exeFolder);
        QDir().mkpath(exe);
        // Taken before the environment exists; the inner block ends env's lifetime, so whatever is
        // written at destruction is covered by the comparison after it.
        const QStringList before = TreeListing(prefix);
        {
            TMyEnv env(exe);
            EXPECT_EQ(env.MyProgPath, share);
            EXPECT_EQ(env.MyAppPath, User);
            EXPECT_TRUE(env.FValidEnv);
            env.LoadComplete();
            // A settings change and a log line give the environment things to write; the checks
            // below show they land under User.
            env.IniFile->WriteInteger(cfg::LOG_LEVEL, 4);
            env.WriteLog(QStringLiteral("한 줄"));
        }
        EXPECT_EQ(TreeListing(prefix), before);
        EXPECT_EQ(ReadBytes(User + QStringLiteral("Calvetta.hdr")), ReadBytes(share + QStringLiteral("Calvetta.hdr")));
        // Read back after destruction, the 4 shows the change was saved into the per-user
        // Calvetta.ini, and the log folder is User/LOG with one file.
        EXPECT_EQ(TIniStore(User + QStringLiteral("Calvetta.ini")).ReadInteger(cfg::LOG_LEVEL), 4);
        EXPECT_EQ(QDir(User + QStringLiteral("LOG")).entryList(QDir::Files).size(), 1);
        // Shipped scripts are copied where the user's own are saved, and macros look there first.
        EXPECT_TRUE(QFileInfo::exists(User + QStringLiteral("Scripts/srt2sami.vel")));
        EXPECT_EQ(MacroScriptFolder(share, User), User + QStringLiteral("Scripts/"));
    }
    // A build folder (shipped files beside the executable) stays its own program and settings folder, even
    // inside a prefix that has a share folder.
    const QString build = prefix + QStringLiteral("lib/calvetta/");
    // build is the folder of the second case, which already exists; copying the shipped files into
    // it turns it into a build folder.
    for (const char* name : {"Calvetta.ini", "Calvetta.hdr", "style.ini", "VelSyntax.ini"})
        ASSERT_TRUE(QFile::copy(Prog + QLatin1String(name), build + QLatin1String(name)));
    const TMyEnv env(build);
    EXPECT_EQ(env.MyProgPath, build);
    EXPECT_EQ(env.MyAppPath, build);
}

// Each row removes one required file; the loop first restores any file an earlier row removed, so
// exactly one is missing at a time.
TEST_F(EnvTest, MissingSettingsFilesMakeTheEnvironmentInvalid) {
    struct Case {
        const char* name;
        bool perUser;
        const char* removeFromProg;
    };
    const Case cases[] = {
        {"no style.ini", false, "style.ini"},
        {"no Calvetta.hdr", false, "Calvetta.hdr"},
        {"no Calvetta.ini", false, "Calvetta.ini"},
        // The per-user folder cannot be seeded with what the program folder lacks.
        {"per-user without style.ini anywhere", true, "style.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(User).removeRecursively();
        for (const char* name : {"Calvetta.ini", "Calvetta.hdr", "style.ini"})
            if (!QFile::exists(Prog + QLatin1String(name)))
                QFile::copy(kDataDir + QLatin1String(name), Prog + QLatin1String(name));
        QFile::remove(Prog + QStringLiteral("use-appdata-per-user"));
        if (c.perUser) Touch(Prog + QStringLiteral("use-appdata-per-user"));
        QFile::remove(Prog + QLatin1String(c.removeFromProg));
        // Taken before construction to show an invalid environment leaves Calvetta.ini untouched
        // through its destruction; when Calvetta.ini is the removed file both reads are empty.
        const QByteArray before = ReadBytes(Prog + QStringLiteral("Calvetta.ini"));
        {
            const TMyEnv env(Prog);
            EXPECT_FALSE(env.FValidEnv);
            EXPECT_FALSE(RequiredFilesPresent(env, true));
        }
        // Never opened, so never written.
        EXPECT_EQ(ReadBytes(Prog + QStringLiteral("Calvetta.ini")), before);
    }
}

// With true, the check holds for the four shipped files and fails once VelSyntax.ini is gone; with
// false it fails even though all four are present.
TEST_F(EnvTest, RequiredFilesIncludeTheScriptDescriptionAndTheEditingComponent) {
    const TMyEnv env(Prog);
    EXPECT_TRUE(RequiredFilesPresent(env, true));
    EXPECT_FALSE(RequiredFilesPresent(env, false));
    QFile::remove(Prog + QStringLiteral("VelSyntax.ini"));
    EXPECT_FALSE(RequiredFilesPresent(env, true));
}

// Only an absolute XDG_CONFIG_HOME is used, with or without a trailing slash; unset, empty or
// relative values fall back to HOME/.config. Either way "Calvetta/" is appended.
TEST_F(EnvTest, PerUserFolderFollowsXdgConfigHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/x/conf", "/h", "/x/conf/Calvetta/"},          {"/x/conf/", "/h", "/x/conf/Calvetta/"},
        {nullptr, "/h", "/h/.config/Calvetta/"},         {"", "/h", "/h/.config/Calvetta/"},
        {"relative/conf", "/h", "/h/.config/Calvetta/"},
    };
    for (const Case& c : cases) {
        if (c.xdg)
            qputenv("XDG_CONFIG_HOME", c.xdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", c.home);
        EXPECT_EQ(TMyEnv::PerUserFolder(), QLatin1String(c.folder)) << (c.xdg ? c.xdg : "(unset)");
    }
}

// The caption's suffix follows the remap flag. Each of CHECKBR and the CALVETTA/insertnl key
// clears one load flag, and the string "0" written to the latter counts as false.
TEST_F(EnvTest, CaptionAndLoadOptions) {
    auto env = Complete();
    EXPECT_EQ(env->GetFormCaption(), QStringLiteral("Calvetta v2.50 Build 20100207 - 기본 단축키"));
    env->SetRemapKey(true);
    EXPECT_EQ(env->GetFormCaption(), QStringLiteral("Calvetta v2.50 Build 20100207 - 재설정 단축키"));
    EXPECT_EQ(env->GetSMILoadingOptions(), smiLoadBR | smiLoadNL);
    env->IniFile->WriteBool(cfg::CHECKBR, false);
    EXPECT_EQ(env->GetSMILoadingOptions(), smiLoadNL);
    env->IniFile->WriteString(QStringLiteral("CALVETTA"), QStringLiteral("insertnl"), QStringLiteral("0"));
    EXPECT_EQ(env->GetSMILoadingOptions(), 0);
}

// While REMAP_HOTKEY is 0 the hotkey entries are ignored: the twelve slots keep their built-in
// values, F1 to F9 as 0x70 to 0x78 and three combined codes. With 1, each entry present is parsed
// ("num 5" is 101, Ctrl adds scCtrl), an absent one keeps its default and an unreadable text gives
// 0.
TEST_F(EnvTest, ShortCutsComeFromTheSettingsOnlyWhileRemapped) {
    const QString hotkeys =
        QStringLiteral("[HOTKEY]\nREMAP_HOTKEY=%1\nONSYNC=num 5\nONCLEARSYNC=Ctrl+Num 5\nONUNDO=bogus\n");
    {
        SetIni(hotkeys.arg(0));
        auto env = Complete();
        EXPECT_FALSE(env->FRemapKey);
        const uint16_t defaults[12] = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x405A, 0x404A, 0x604A};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(env->ShortCuts[i], defaults[i]) << i;
    }
    {
        SetIni(hotkeys.arg(1));
        auto env = Complete();
        EXPECT_TRUE(env->FRemapKey);
        EXPECT_EQ(env->ShortCuts[0], 0x70) << "absent keys give their defaults";
        EXPECT_EQ(env->ShortCuts[1], 101);
        EXPECT_EQ(env->ShortCuts[2], scCtrl | 101);
        EXPECT_EQ(env->ShortCuts[9], 0) << "an unreadable text gives no short cut";
        // Set again while set: changed keys take effect.
        env->IniFile->Write(cfg::ONSYNC, QStringLiteral("F10"));
        env->SetRemapKey(true);
        EXPECT_EQ(env->ShortCuts[1], 0x79);
        env->SetRemapKey(false);
        EXPECT_EQ(env->ShortCuts[1], 0x71);
        // Cleared while clear: nothing happens.
        env->ShortCuts[1] = 0;
        env->SetRemapKey(false);
        EXPECT_EQ(env->ShortCuts[1], 0);
    }
}

// The last remap value set is stored at the environment's end; the inner block forces that end
// before the file is read. Script runs leave the stored value as it was.
TEST_F(EnvTest, RemapFlagIsWrittenBackExceptInScriptRuns) {
    struct Case {
        TVELRunMode mode;
        bool stored;
        bool set;
        const char* expect;
    };
    const Case cases[] = {
        {TVELRunMode::rmNormal, false, true, "1"},
        {TVELRunMode::rmNormal, true, false, "0"},
        {TVELRunMode::rmEditScript, false, true, "1"},
        // A script run never read the flag, so it leaves the stored value alone.
        {TVELRunMode::rmExecScript, true, false, "1"},
    };
    for (const Case& c : cases) {
        SetIni(QStringLiteral("[HOTKEY]\r\nREMAP_HOTKEY=%1\r\n").arg(c.stored ? 1 : 0));
        {
            auto env = Complete(c.mode);
            if (c.mode != TVELRunMode::rmExecScript) env->SetRemapKey(c.set);
        }
        EXPECT_EQ(TIniStore(Prog + QStringLiteral("Calvetta.ini")).Read(cfg::REMAP_HOTKEY), QLatin1String(c.expect))
            << static_cast<int>(c.mode);
    }
}

// A script run completes only the settings file and the colour table: log level 0, no auto save,
// no remap and no SAMI styles, although the file asks for them. The environment's table is the
// same object ProcessColorTable returns.
TEST_F(EnvTest, ScriptRunsOpenOnlyTheSettingsAndColourNames) {
    SetIni(QStringLiteral("[Calvetta]\nLOG_LEVEL=5\nAUTO_SAVE=1\n[HOTKEY]\nREMAP_HOTKEY=1\n"));
    auto env = Complete(TVELRunMode::rmExecScript);
    ASSERT_TRUE(env->IniFile);
    ASSERT_TRUE(env->ColorTable);
    EXPECT_EQ(&ProcessColorTable(), env->ColorTable.get());
    EXPECT_EQ(env->FLogLevel, 0u);
    EXPECT_FALSE(env->AutoSave);
    EXPECT_FALSE(env->FRemapKey);
    EXPECT_EQ(env->SAMIStyle.StylesCount(), 0);
}

TEST_F(EnvTest, NormalRunsReadLevelsAndAutoSave) {
    SetIni(QStringLiteral("[Calvetta]\nLOG_LEVEL=5\nAUTO_SAVE=1\nAUTO_SAVE_SECONDS=45\n"));
    auto env = Complete();
    EXPECT_EQ(env->FLogLevel, 5u);
    EXPECT_TRUE(env->AutoSave);
    EXPECT_EQ(env->AutoSaveSeconds, 45);
}

// Someone who never opens the settings window still gets a recovery copy every 20 seconds.
TEST_F(EnvTest, ShippedSettingsSaveAutomatically) {
    // The shipped Calvetta.ini copied in SetUp already turns auto save on at 20 seconds.
    auto env = Complete();
    EXPECT_TRUE(env->AutoSave);
    EXPECT_EQ(env->AutoSaveSeconds, 20);
}

// The file is UTF-16 with CR LF lines. After one normal start and end it must still be
// little-endian UTF-16 with every Korean value and the SHORTKEY section unchanged, the HOTKEY
// section being the only addition.
TEST_F(EnvTest, KoreanUtf16SettingsSurviveAStartAndNormalEnd) {
    const QString text = QStringLiteral(
        "[Calvetta]\r\nFONT_NAME=맑은 고딕\r\nMOVIE_FOLDER=/home/사용자/영상\r\n\r\n"
        "[SHORTKEY]\r\nCTRL+8=<font color=\"red\">똠방각하</font>\r\n");
    WriteText(Prog + QStringLiteral("Calvetta.ini"), text, TTextEncoding::encUnicode);
    { auto env = Complete(); }
    const QByteArray bytes = ReadBytes(Prog + QStringLiteral("Calvetta.ini"));
    TTextFormat format;
    const QString after = DecodeText(bytes, &format);
    EXPECT_EQ(format.Encoding, TTextEncoding::encUnicode);
    EXPECT_FALSE(format.BigEndian);
    // Everything as it was, plus the remap flag that every normal end stores.
    EXPECT_EQ(after, QStringLiteral("[Calvetta]\r\nFONT_NAME=맑은 고딕\r\nMOVIE_FOLDER=/home/사용자/영상\r\n\r\n"
                                    "[SHORTKEY]\r\nCTRL+8=<font color=\"red\">똠방각하</font>\r\n\r\n"
                                    "[HOTKEY]\r\nREMAP_HOTKEY=0\r\n"));
}

// Records the boxes instead of showing them.
struct TBoxRecorder : IMessageUI {
    QStringList Texts;
    int ShowBox(const QString& text, int layout, int) override {
        Texts.append(text);
        // Returns the layout's default answer so the caller goes on as if the user chose it;
        // Prompt always reports a cancelled prompt.
        return DefaultAnswer(layout);
    }
    bool Prompt(const QString&, const QString&, QString&) override { return false; }
};

// A settings file with bytes its encoding cannot read (here UTF-16 whose mark was lost, as "FONT_NAME=굴림"
// turned into "FONT_NAME=援대┝" before) is never rewritten by a run that changes nothing, and is written after a
// real change only once the user was told. The start logs it once.
TEST_F(EnvTest, SettingsNotReadCleanlyAreKeptUnlessASettingChanges) {
    // mid(2) drops the first two bytes, the byte order mark, leaving UTF-16 that has no mark.
    const QByteArray damaged =
        EncodeText(QStringLiteral("[Calvetta]\r\nFONT_NAME=굴림\r\n[HOTKEY]\r\nREMAP_HOTKEY=0\r\n"),
                   TTextEncoding::encUnicode)
            .mid(2);
    const QString ini = Prog + QStringLiteral("Calvetta.ini");
    TBoxRecorder boxes;
    SetMessageUI(&boxes);
    // A script run and a normal run that change nothing must each keep the bytes and log the
    // problem once; the LOG folder is cleared each round so the count belongs to one start.
    for (TVELRunMode mode : {TVELRunMode::rmExecScript, TVELRunMode::rmNormal}) {
        QFile::remove(ini);
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        QDir(Prog + QStringLiteral("LOG")).removeRecursively();
        { auto env = Complete(mode); }
        EXPECT_EQ(ReadBytes(ini), damaged) << static_cast<int>(mode);
        int logged = 0;
        for (const QString& log : QDir(Prog + QStringLiteral("LOG")).entryList(QDir::Files))
            logged += ReadBytes(Prog + QStringLiteral("LOG/") + log).count("Calvetta.ini");
        EXPECT_EQ(logged, 1) << static_cast<int>(mode);
    }
    EXPECT_TRUE(boxes.Texts.isEmpty());
    {
        auto env = Complete();
        env->SetRemapKey(true);
    }
    // Detached before the assertions so a failing ASSERT cannot leave the message sink pointing at
    // this local recorder.
    SetMessageUI(nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.first().contains(QStringLiteral("온전히 읽지 못했습니다")))
        << boxes.Texts.first().toStdString();
    EXPECT_NE(ReadBytes(ini), damaged);
    EXPECT_EQ(TIniStore(ini).Read(cfg::REMAP_HOTKEY), QStringLiteral("1"));
}

// Sixteen lines, ColorA to ColorP, in the dialog's six-digit blue-green-red form. An unset letter
// gives white, an unknown name the table default 0, "navy" 800000 and "#FF0000" 0000FF; the combo
// keeps each entry's text with its value.
TEST_F(EnvTest, CustomColours) {
    SetIni(QStringLiteral("[CustomColor]\nP=#FF0000\nB=navy\nC=nosuch\n"));
    auto env = Complete();
    QStringList lines;
    env->LoadCustomColor(lines);
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], QStringLiteral("ColorA=FFFFFF"));
    EXPECT_EQ(lines[1], QStringLiteral("ColorB=800000"));
    EXPECT_EQ(lines[2], QStringLiteral("ColorC=000000"));
    EXPECT_EQ(lines[15], QStringLiteral("ColorP=0000FF"));
    QList<QPair<QString, int32_t>> combo;
    env->LoadCustomColorCombo(combo);
    ASSERT_EQ(combo.size(), 16);
    EXPECT_EQ(combo[0], qMakePair(QStringLiteral("white"), 0x00FFFFFF));
    EXPECT_EQ(combo[15], qMakePair(QStringLiteral("#FF0000"), 0x000000FF));
}

TEST_F(EnvTest, ColouringDescriptionsFromTheColouringFile) {
    WriteText(Prog + QStringLiteral("style.ini"),
              QStringLiteral("[DEFAULT]\nv=1\n[SAMI]\nkeywords.0=sync p br\nkeywords.1=\nkeywords.2=font\n"
                             "style.0=fore:clRed,back:$00FFEEDD,font:굴림,size:10,bold\n"
                             "style.3=italic charset:0 underline fore:255\nstyle.5=\nstyle.12=bold\n"));
    // Keyword and style entries with empty text are dropped and the rest keep their own numbers:
    // keywords 0 and 2, styles 0 and 3. A style without a charset entry gets 129; style.3 sets 0.
    // Entries may be split by commas or spaces.
    auto env = Complete();
    EXPECT_EQ(env->NULLStyle.Lexer(), 1);
    EXPECT_EQ(env->NULLStyle.StylesCount(), 0);
    const TSciLexerStyle& sami = env->SAMIStyle;
    EXPECT_EQ(sami.Name(), QStringLiteral("SAMI"));
    EXPECT_EQ(sami.Lexer(), 4);
    EXPECT_EQ(sami.StyleBits(), 8);
    ASSERT_EQ(sami.KeywordsCount(), 2);
    EXPECT_EQ(sami.Keywords(0)->Number, 0);
    EXPECT_EQ(sami.Keywords(1)->Number, 2);
    EXPECT_EQ(sami.Keywords(1)->Keywords, QStringLiteral("font"));
    ASSERT_EQ(sami.StylesCount(), 2);
    const TSciStyleItem* s0 = sami.Style(0);
    EXPECT_EQ(s0->Number, 0);
    EXPECT_EQ(s0->ForeColor, 0x000000FF);
    EXPECT_EQ(s0->BackColor, 0x00FFEEDD);
    EXPECT_EQ(s0->FontName, QStringLiteral("굴림"));
    EXPECT_EQ(s0->FontSize, 10);
    EXPECT_EQ(s0->FontStyles, fsBold);
    EXPECT_EQ(s0->CharSet, 129);
    const TSciStyleItem* s3 = sami.Style(1);
    EXPECT_EQ(s3->Number, 3);
    // back is not set in style.3, so it stays clNotSet.
    EXPECT_EQ(s3->FontStyles, fsItalic) << "words other than bold and italic are ignored";
    EXPECT_EQ(s3->CharSet, 0);
    EXPECT_EQ(s3->ForeColor, 255);
    EXPECT_EQ(s3->BackColor, clNotSet);
    EXPECT_EQ(sami.Style(2), nullptr);
    EXPECT_EQ(env->VELStyle.Lexer(), 999);
    EXPECT_EQ(env->VELStyle.StyleBits(), 5);
    EXPECT_EQ(env->VELStyle.StylesCount(), 0);
}

// Each value is one the parser cannot read. The constructor succeeds, and the EConvertError comes
// from LoadComplete.
TEST_F(EnvTest, UnreadableColouringValuesStopTheCompletion) {
    for (const char* style : {"fore:nosuch", "size:big", "charset:x", "back:$GG"}) {
        WriteText(Prog + QStringLiteral("style.ini"), QStringLiteral("[VEL]\nstyle.1=") + QLatin1String(style));
        TMyEnv env(Prog);
        EXPECT_THROW(env.LoadComplete(), EConvertError) << style;
    }
}

// The shipped file has twelve SAMI and twelve VEL styles and DEFAULT v=1, the version the
// first-run rule keeps.
TEST_F(EnvTest, ShippedColouringFileIsComplete) {
    auto env = Complete();
    EXPECT_EQ(env->SAMIStyle.StylesCount(), 12);
    EXPECT_GE(env->SAMIStyle.KeywordsCount(), 1);
    EXPECT_EQ(env->VELStyle.StylesCount(), 12);
    EXPECT_EQ(
        TIniStore(Prog + QStringLiteral("style.ini")).ReadInteger(QStringLiteral("DEFAULT"), QStringLiteral("v"), 0),
        1);
}

// Section markers match in any case. A requested name selects the first section whose name starts
// with it, so "KR", "kr" and "" all find KRCC. A section without an end marker runs to the end of
// the file, and an empty or missing section gives DefaultHeader with the title. "old" vanishing
// shows the list is replaced.
TEST_F(EnvTest, HeaderSections) {
    const TMyEnv env(Prog);
    const QStringList file = {
        QStringLiteral("comment outside"), QStringLiteral("=START_CLASS:KRCC"),
        QStringLiteral("<SAMI>kr"),        QStringLiteral("=END_CLASS"),
        QStringLiteral("=start_class:KR"), QStringLiteral("<SAMI>short"),
        QStringLiteral("=end_class"),      QStringLiteral("=START_CLASS:EMPTY"),
        QStringLiteral("=END_CLASS"),      QStringLiteral("=START_CLASS:OPEN"),
        QStringLiteral("line 1"),          QStringLiteral("line 2"),
    };
    struct Case {
        const char* name;
        QStringList lines;
    };
    const Case cases[] = {
        {"KR", {QStringLiteral("<SAMI>kr")}},  // a prefix: the first section starting with it
        {"kr", {QStringLiteral("<SAMI>kr")}},
        {"", {QStringLiteral("<SAMI>kr")}},
        {"OPEN", {QStringLiteral("line 1"), QStringLiteral("line 2")}},  // runs to the end of the file
        {"EMPTY", DefaultHeader(QStringLiteral("제목"))},
        {"NONE", DefaultHeader(QStringLiteral("제목"))},
    };
    for (const Case& c : cases) {
        QStringList header = {QStringLiteral("old")};
        env.LoadHeader(QString::fromUtf8(c.name), QStringLiteral("제목"), header, &file);
        EXPECT_EQ(header, c.lines) << c.name;
    }
}

TEST_F(EnvTest, BuiltInHeader) {
    const QStringList h = DefaultHeader(QString());
    ASSERT_EQ(h.size(), 16);
    EXPECT_EQ(h[2], QStringLiteral("<Title>제목을 적어 주세요.</Title>"));
    EXPECT_EQ(h[11], QStringLiteral("  자막 제작 : "));
    EXPECT_EQ(h[12], QStringLiteral("  제작 날짜 : "));
    EXPECT_EQ(h.last(), QStringLiteral("<BODY>"));
    EXPECT_EQ(DefaultHeader(QStringLiteral("내 영화"))[2], QStringLiteral("<Title>내 영화</Title>"));
}

// The shipped Calvetta.hdr lists three classes, and the combined class's header holds both class
// rules.
TEST_F(EnvTest, ClassListAndHeaderFromTheTemplateFile) {
    const TMyEnv env(Prog);
    QStringList classes;
    env.LoadClassList(classes);
    EXPECT_EQ(classes, QStringList({QStringLiteral("KRCC"), QStringLiteral("ENCC"), QStringLiteral("KRCC+ENCC")}));
    QStringList header;
    env.LoadHeader(QStringLiteral("KRCC+ENCC"), QString(), header);
    EXPECT_EQ(header.first(), QStringLiteral("<SAMI>"));
    EXPECT_EQ(header.last(), QStringLiteral("<BODY>"));
    EXPECT_TRUE(header.join('\n').contains(QStringLiteral(".ENCC")));
    EXPECT_TRUE(header.join('\n').contains(QStringLiteral(".KRCC")));

    WriteText(Prog + QStringLiteral("Calvetta.hdr"), QStringLiteral("=START_CLASS: KR \r\n<SAMI>\r\n=END_CLASS\r\n"),
              TTextEncoding::encDefault);
    env.LoadClassList(classes);
    // The name is everything after the colon, spaces included.
    EXPECT_EQ(classes, QStringList({QStringLiteral(" KR ")})) << "names are taken untrimmed";

    WriteText(Prog + QStringLiteral("Calvetta.hdr"), QStringLiteral("no sections here\r\n"));
    env.LoadClassList(classes);
    // A file with no section still offers ENCC, and its header is DefaultHeader with the title.
    EXPECT_EQ(classes, QStringList({QStringLiteral("ENCC")}));
    env.LoadHeader(QStringLiteral("ENCC"), QStringLiteral("t"), header);
    EXPECT_EQ(header, DefaultHeader(QStringLiteral("t")));

    QFile::remove(Prog + QStringLiteral("Calvetta.hdr"));
    // Without the file both calls throw EFileError rather than falling back to the built-in
    // header.
    EXPECT_THROW(env.LoadClassList(classes), EFileError);
    EXPECT_THROW(env.LoadHeader(QStringLiteral("KR"), QString(), header), EFileError);
}

// The time is followed by "." and the counter's last four decimal digits, zero-padded, then two
// spaces: 123456789 gives 6789, 5 gives 0005, 4294967295 gives 7295. File names are "LOG", the
// date as yyyyMMdd and ".log", 15 characters.
TEST(Log, LineAndFileNameFormats) {
    EXPECT_EQ(FormatLogLine(QTime(14, 3, 7), 123456789, QStringLiteral("메시지")),
              QStringLiteral("14:03:07.6789  메시지"));
    EXPECT_EQ(FormatLogLine(QTime(0, 0, 0), 5, QStringLiteral("x")), QStringLiteral("00:00:00.0005  x"));
    EXPECT_EQ(FormatLogLine(QTime(23, 59, 59), 4294967295u, QString()), QStringLiteral("23:59:59.7295  "));
    EXPECT_EQ(LogFileName(QDate(2026, 1, 9)), QStringLiteral("LOG20260109.log"));
}

TEST_F(EnvTest, WriteLogAppendsCodePageLinesToTodaysFile) {
    const TMyEnv env(Prog);
    env.WriteLog(QStringLiteral("첫 줄"));
    env.WriteLog(QStringLiteral("둘째 😀"));
    // Both lines, also when midnight falls between them.
    QByteArray bytes;
    const QStringList files = QDir(Prog + QStringLiteral("LOG")).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        EXPECT_TRUE(f.startsWith(QStringLiteral("LOG")) && f.endsWith(QStringLiteral(".log")) && f.size() == 15);
        bytes += ReadBytes(Prog + QStringLiteral("LOG/") + f);
    }
    EXPECT_TRUE(files.contains(LogFileName(QDate::currentDate())));
    // Lines are stored in code page 949 and end in CR LF, so splitting gives the two lines plus an
    // empty tail.
    const QStringList lines = Cp949ToUnicode(bytes.constData(), bytes.size()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << "two lines, each ending in CR LF";
    EXPECT_TRUE(lines[2].isEmpty());
    for (const QString& line : lines.mid(0, 2)) {
        // Fixed positions check the "hh:mm:ss.nnnn  " prefix before the message.
        ASSERT_GE(line.size(), 15);
        EXPECT_EQ(line[2], u':');
        EXPECT_EQ(line[5], u':');
        EXPECT_EQ(line[8], u'.');
        EXPECT_EQ(line.mid(13, 2), QStringLiteral("  "));
    }
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  첫 줄")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  둘째 ?"))) << "what code page 949 cannot hold becomes ?";
}

// A plain file named LOG makes the folder impossible to create; the message names the folder path
// with its trailing slash.
TEST_F(EnvTest, WriteLogRaisesWhenTheFolderCannotBeMade) {
    Touch(Prog + QStringLiteral("LOG"));  // a file where the folder should be
    const TMyEnv env(Prog);
    try {
        env.WriteLog(QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Cannot create ") + Prog + QStringLiteral("LOG/"));
    }
}

// Each start deletes at most one LOG*.log file, the oldest by name, and only when there are more
// than the keep count. The default keep is seven: 9 leaves 8, 8 leaves 7, 7 leaves 7. A keep of 3
// still deletes just one (9 leaves 8), and 0 leaves one of two.
TEST_F(EnvTest, LogCleanUpDeletesOnlyTheOldestFilePerStart) {
    struct Case {
        const char* name;
        int files;
        const char* keep;
        int expectLeft;
    };
    const Case cases[] = {
        {"nine of seven", 9, nullptr, 8}, {"eight of seven", 8, nullptr, 7}, {"seven of seven", 7, nullptr, 7},
        {"nine of three", 9, "3", 8},     {"two of zero", 2, "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Prog + QStringLiteral("LOG")).removeRecursively();
        QDir().mkpath(Prog + QStringLiteral("LOG"));
        // Days 10 to 18 give names LOG20260110.log onward, so LOG20260110.log is always the
        // oldest.
        for (int i = 0; i < c.files; ++i) Touch(Prog + QStringLiteral("LOG/LOG202601%1.log").arg(10 + i));
        Touch(Prog + QStringLiteral("LOG/notes.txt"));
        Touch(Prog + QStringLiteral("LOG/OLD.txt"));
        // An empty text leaves no LOG_KEEP_CNT, so the default count applies.
        SetIni(c.keep ? QStringLiteral("[CALVETTA]\nLOG_KEEP_CNT=") + QLatin1String(c.keep) : QString());
        // The returned environment is destroyed at once; the check below sees the folder after its
        // start and end.
        Complete();
        const QStringList left =
            QDir(Prog + QStringLiteral("LOG")).entryList({QStringLiteral("LOG*.log")}, QDir::Files, QDir::Name);
        EXPECT_EQ(left.size(), c.expectLeft);
        if (c.files > c.expectLeft) EXPECT_FALSE(left.contains(QStringLiteral("LOG20260110.log")));
        EXPECT_TRUE(QFile::exists(Prog + QStringLiteral("LOG/notes.txt")));
    }
}

// With no LOG folder, a start and end create none.
TEST_F(EnvTest, NoLogFolderNoCleanUp) {
    Complete();
    EXPECT_FALSE(QDir(Prog + QStringLiteral("LOG")).exists());
}

}  // namespace
