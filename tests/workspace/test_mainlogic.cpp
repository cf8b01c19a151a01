// The main window's rules without widgets and the desktop registration.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "workspace/DesktopRegister.h"
#include "workspace/fMainLogic.h"

// Each TModifiedOf kind has its own flag. GetModified() with no argument is true when any flag is
// set. With a mask made of ModifiedBit values it looks only at those kinds, so a set List flag is
// not seen by an Edit|SAMI mask. Clear drops every flag.
TEST(MainLogic, ModifiedTracker) {
    TMyModified m;
    EXPECT_FALSE(m.GetModified());
    m.SetModified(TModifiedOf::moList, true);
    EXPECT_TRUE(m.ModifiedList());
    EXPECT_FALSE(m.ModifiedEdit());
    EXPECT_TRUE(m.GetModified());
    EXPECT_FALSE(m.GetModified(ModifiedBit(TModifiedOf::moEdit) | ModifiedBit(TModifiedOf::moSAMI)));
    m.SetModified(TModifiedOf::moSAMI, true);
    m.SetModified(TModifiedOf::moList, false);
    EXPECT_TRUE(m.ModifiedSAMI());
    EXPECT_FALSE(m.ModifiedList());
    m.Clear();
    EXPECT_FALSE(m.GetModified());
}

// The extension is taken from the last path component only: "/dir.smi/noext" has none, and
// "a.webm.txt" gives "txt". Matching ignores case (".AVI", ".Ts", ".SMI"). ".srt" is neither a
// movie nor a subtitle to these two checks.
TEST(MainLogic, FileKinds) {
    const struct {
        const char* path;
        bool movie, subtitle;
    } cases[] = {
        {"/v/a.AVI", true, false}, {"/v/a.mkv", true, false},        {"a.Ts", true, false},
        {"a.qt", true, false},     {"/s/b.SMI", false, true},        {"/s/b.sami", false, true},
        {"b.srt", false, false},   {"/dir.smi/noext", false, false}, {"a.webm", true, false},
        {"a.MOV", true, false},    {"a.mpeg", true, false},          {"a.m2ts", true, false},
        {"a.mp3", false, false},   {"a.webm.txt", false, false},
    };
    for (const auto& c : cases) {
        const QString ext = FileExtension(QString::fromUtf8(c.path));
        EXPECT_EQ(IsMovieExtension(ext), c.movie) << c.path;
        EXPECT_EQ(IsSubtitleExtension(ext), c.subtitle) << c.path;
    }
}

// The 25 candidates sit beside the movie. The plain ".smi" name comes first, then the "k" suffix
// joined by ".", "_" and "-", then "ko", and "-english" comes last.
TEST(MainLogic, CompanionSubtitleOrderAndSearch) {
    const QStringList c = CompanionSubtitleCandidates(QStringLiteral("/m/movie.avi"));
    ASSERT_EQ(c.size(), 25);
    EXPECT_EQ(c[0], QStringLiteral("/m/movie.smi"));
    EXPECT_EQ(c[1], QStringLiteral("/m/movie.k.smi"));
    EXPECT_EQ(c[2], QStringLiteral("/m/movie_k.smi"));
    EXPECT_EQ(c[3], QStringLiteral("/m/movie-k.smi"));
    EXPECT_EQ(c[4], QStringLiteral("/m/movie.ko.smi"));
    EXPECT_EQ(c.last(), QStringLiteral("/m/movie-english.smi"));

    // The Korean file name checks that non-ASCII paths are searched. The search returns the first
    // candidate that exists, so "-kor" wins over "_eng" although both are there.
    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("영화.avi"));
    QString found;
    EXPECT_FALSE(FindCompanionSubtitle(media, found));
    for (const char* name : {"영화_eng.smi", "영화-kor.smi"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(FindCompanionSubtitle(media, found));
    EXPECT_EQ(found, dir.filePath(QStringLiteral("영화-kor.smi"))) << "kor comes before eng";
    // A directory named like the first candidate does not stop the search; the kor file is still
    // found.
    QDir().mkdir(dir.filePath(QStringLiteral("영화.smi")));  // a folder is no subtitle
    EXPECT_TRUE(FindCompanionSubtitle(media, found));
    EXPECT_EQ(found, dir.filePath(QStringLiteral("영화-kor.smi")));
}

// Blank lines (empty or whitespace only) are skipped. The first line with content decides: after
// leading whitespace it must be "<SAMI>" in any case. Lines after it do not matter, so "<HEAD>"
// first or an unclosed "<SAMI" gives false. An empty or all-blank list gives false.
TEST(MainLogic, HeaderLabel) {
    const struct {
        QStringList lines;
        bool has;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("<SAMI>")}, true},
        {{QString(), QStringLiteral(" \t"), QStringLiteral("\t <sami>"), QStringLiteral("x")}, true},
        {{QStringLiteral("<HEAD>"), QStringLiteral("<SAMI>")}, false},
        {{QStringLiteral("  <SAMI"), QStringLiteral("<SAMI>")}, false},
        {{QStringLiteral(" "), QStringLiteral("")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderHasSAMI(c.lines), c.has) << c.lines.join(QLatin1Char('|')).toStdString();
}

// Only file names are shown, never folders. A subtitle without a movie shows just the empty movie
// bracket. A width of 858 gives 498 for the first panel.
TEST(MainLogic, StatusTexts) {
    EXPECT_EQ(MediaStatusText(QStringLiteral("/v/movie.avi"), QStringLiteral("/s/자막.smi")),
              QStringLiteral("[영상: movie.avi]  [자막: 자막.smi]"));
    EXPECT_EQ(MediaStatusText(QStringLiteral("/v/movie.avi"), QString()), QStringLiteral("[영상: movie.avi]"));
    EXPECT_EQ(MediaStatusText(QString(), QStringLiteral("/s/자막.smi")), QStringLiteral("[영상: ]"));
    EXPECT_EQ(CaretStatusText(3, 14), QStringLiteral("줄: 3, 열: 14"));
    EXPECT_EQ(RowStatusText(12), QStringLiteral("줄: 12"));
    EXPECT_EQ(LinesStatusText(120), QStringLiteral("120 Lines"));
    EXPECT_EQ(FirstStatusPanelWidth(858), 498);
}

// The left column never goes below 380. The list text height is returned unchanged for 180 and 60,
// but 300 gives 88.
TEST(MainLogic, SplitterLimits) {
    EXPECT_EQ(LeftColumnWidth(100), 380);
    EXPECT_EQ(LeftColumnWidth(380), 380);
    EXPECT_EQ(LeftColumnWidth(400), 400);
    EXPECT_EQ(ListTextHeight(300), 88);
    EXPECT_EQ(ListTextHeight(180), 180);
    EXPECT_EQ(ListTextHeight(60), 60);
}

// HousekeepingTick advances the counter in place and reports whether this tick saves and whether
// it scrolls. At two ticks a second, 20 seconds is 40 ticks.
TEST(MainLogic, HousekeepingCounterSavesEveryInterval) {
    // 20 seconds at two ticks a second: the save comes on the 40th tick and then every 40 ticks.
    int32_t counter = 0;
    std::vector<int> saves;
    for (int tick = 1; tick <= 120; ++tick)
        if (HousekeepingTick(counter, true, 20).AutoSave) saves.push_back(tick);
    EXPECT_EQ(saves, (std::vector<int>{40, 80, 120}));

    // Zero seconds: every tick saves.
    counter = 0;
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(HousekeepingTick(counter, true, 0).AutoSave);

    // The auto-scroll bit survives saves and the wrap-around, and never saves without automatic saving.
    counter = 1;
    int scrolls = 0;
    // With automatic saving off, every one of 30000 ticks reports AutoScroll and none saves.
    for (int tick = 0; tick < 30000; ++tick) {
        const TTickResult r = HousekeepingTick(counter, false, 20);
        EXPECT_FALSE(r.AutoSave);
        scrolls += r.AutoScroll;
        // The counter stays at or below 20001 over 30000 ticks, so it must wrap inside the loop.
        ASSERT_LE(counter, 20001);
    }
    EXPECT_EQ(scrolls, 30000);
    // With a zero interval, the saving tick leaves a counter of 1 at 1.
    counter = 1;
    EXPECT_TRUE(HousekeepingTick(counter, true, 0).AutoScroll);
    EXPECT_EQ(counter, 1);
}

// The path goes inside double quotes. The characters $, " and ` get a backslash, and then every
// backslash is doubled, so one backslash in the path becomes four and an escaped $ carries two. A
// percent sign is doubled. A path with a line break, or an empty path, gives an empty argument.
TEST(DesktopRegister, ExecArgumentQuoting) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/Calvetta", R"("/usr/bin/Calvetta")"},
        {"/opt/my apps/Calvetta", R"("/opt/my apps/Calvetta")"},
        {"/opt/$HOME/a\"b`c", R"("/opt/\\$HOME/a\\"b\\`c")"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
        {"/opt/100%/Calvetta", R"("/opt/100%%/Calvetta")"},
        {"/opt/line\nbreak", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

// Registration writes a MIME package for *.smi and *.sami under DataHome/mime/packages and a
// desktop entry under DataHome/applications. RunTools is off, so only these two files are checked.
// The non-ASCII program path appears in Exec followed by %f.
TEST(DesktopRegister, WritesTheMimeTypeAndTheDesktopEntry) {
    QTemporaryDir dir;
    TDesktopRegisterOptions o;
    o.ProgramPath = QStringLiteral("/opt/칼베타/Calvetta");
    o.DataHome = dir.path();
    o.RunTools = false;
    const TDesktopRegisterResult r = RegisterSubtitleType(o);
    EXPECT_TRUE(r.MimeWritten);
    EXPECT_TRUE(r.DesktopWritten);
    QFile mime(dir.filePath(QStringLiteral("mime/packages/calvetta-subtitle.xml")));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray m = mime.readAll();
    EXPECT_TRUE(m.contains("<glob pattern=\"*.smi\"/>"));
    EXPECT_TRUE(m.contains("<glob pattern=\"*.sami\"/>"));
    QFile entry(dir.filePath(QStringLiteral("applications/calvetta-subtitle.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString e = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(e.contains(QStringLiteral("Exec=\"/opt/칼베타/Calvetta\" %f\n")));
    EXPECT_TRUE(e.contains(QStringLiteral("MimeType=application/x-sami;\n")));

    // A data folder that cannot be created: nothing written, nothing raised.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    o.DataHome = dir.filePath(QStringLiteral("file/sub"));
    const TDesktopRegisterResult none = RegisterSubtitleType(o);
    EXPECT_FALSE(none.MimeWritten);
    EXPECT_FALSE(none.DesktopWritten);
}
