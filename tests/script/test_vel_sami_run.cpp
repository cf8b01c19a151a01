// The shipped conversion scripts run headless as a user runs them ("Calvetta sami2srt.vel in.smi out.srt"):
// outputs against the files kept in tests/data/script/golden, exit status and messages on bad arguments.
// CALVETTA_UPDATE_GOLDEN=1 writes the outputs there instead of comparing (then look at the difference).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Paths are built by plain string concatenation, so each base ends in a slash. kGolden holds the
// kept outputs, kCorpus the input subtitle files, and kScripts the Scripts folder next to the
// built program, where the shipped .vel files are.
const QString kGolden = QStringLiteral(CALVETTA_TEST_DATA "/script/golden/");
const QString kCorpus = QStringLiteral(CALVETTA_CORPUS "/");
const QString kScripts = QStringLiteral(CALVETTA_BIN_DIR "/Scripts/");

// Outcome of one headless run. Status is the exit code, or -1 when the process did not exit
// normally. Err is all of standard error, where the program's "Calvetta: " messages appear in
// these tests.
struct TRun {
    int Status = -1;
    QString Err;
};

// A file that can't be opened reads as a marker naming its path rather than as empty bytes, so a
// missing output shows up in a comparison's printed difference.
QByteArray ReadAll(const QString& f) {
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing: ") + f.toUtf8() + '>';
}

// Each test gets a fresh temporary directory, which QTemporaryDir removes when the fixture is
// destroyed. It is the child's working directory and receives every output, so runs within one
// test share it.
class SamiScripts : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Absolute path of Name inside this test's temporary directory.
    QString P(const QString& name) const { return dir.filePath(name); }

    // Without a display; Platform is what QT_QPA_PLATFORM says, none when empty.
    TRun Run(const QString& script, const QStringList& args, const QString& platform = QStringLiteral("offscreen")) {
        QProcess p;
        // Starts from the test's own environment so everything else carries over, then strips the
        // display variables so the child can never reach a real screen.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited value is removed first, so an empty Platform really leaves QT_QPA_PLATFORM
        // unset instead of keeping whatever the test was started with.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        // Relative paths a script uses therefore land in the temporary directory.
        p.setWorkingDirectory(dir.path());
        // The script path is the program's first argument; the rest become the script's own
        // arguments ($1, $2, … in the scripts written here).
        p.start(QStringLiteral(CALVETTA_BIN_DIR "/Calvetta"), QStringList{script} + args);
        // A two-minute limit; a run that times out fails the test here.
        EXPECT_TRUE(p.waitForFinished(120000));
        TRun r;
        // A crash maps to -1, which never matches the expected 0 or 1.
        r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // Shipped scripts are named relative to kScripts and always run on the offscreen platform.
    TRun RunShipped(const char* script, const QStringList& args) { return Run(kScripts + QLatin1String(script), args); }

    // Output file Name of this test against the golden file of the same name; SkipLines leading lines of
    // both are left out (a report's date).
    void ExpectGolden(const QString& name, int skipLines = 0) {
        QByteArray out = ReadAll(P(name));
        // Update mode writes the current output, a missing-file marker included, over the golden
        // file and compares nothing. Skipped lines are written too, since they are only dropped
        // when comparing.
        if (qEnvironmentVariableIntValue("CALVETTA_UPDATE_GOLDEN") == 1) {
            QFile g(kGolden + name);
            ASSERT_TRUE(g.open(QIODevice::WriteOnly));
            g.write(out);
            return;
        }
        QByteArray golden = ReadAll(kGolden + name);
        // Drops the first SkipLines lines of both sides. When a side has no newline, indexOf gives
        // -1 and mid(0) keeps that text whole.
        for (int i = 0; i < skipLines; ++i) {
            out = out.mid(out.indexOf('\n') + 1);
            golden = golden.mid(golden.indexOf('\n') + 1);
        }
        EXPECT_EQ(out, golden) << name.toStdString();
    }
};

// Each case converts SAMI to SRT and checks it against its golden file. It then writes that SRT
// back to SAMI with class KRCC, checks that too, and converts once more; the second SRT must equal
// the first byte for byte.
TEST_F(SamiScripts, SamiToSrtForEachLanguageAndBack) {
    struct Case {
        const char* Input;
        const char* Lang;
        const char* Output;
    };
    // An empty Lang leaves the third argument off, so the script runs without a language number.
    const Case cases[] = {
        {"sami/multi_language.smi", "1", "multi_language.1.srt"},
        {"sami/multi_language.smi", "2", "multi_language.2.srt"},
        {"sami/ashiskumarsahu_sample.smi", "2", "ashiskumarsahu_sample.2.srt"},
        {"sami/subsrt_sample.smi", "", "subsrt_sample.srt"},
        {"sami/smi_formatted.smi", "", "smi_formatted.srt"},
    };
    for (const Case& c : cases) {
        const QString out = QLatin1String(c.Output);
        // Input is read from the corpus by absolute path; the output goes into the temporary
        // directory under the golden file's name.
        QStringList args{kCorpus + QLatin1String(c.Input), P(out)};
        if (*c.Lang) args << QLatin1String(c.Lang);
        const TRun r = RunShipped("sami2srt.vel", args);
        EXPECT_EQ(r.Status, 0) << c.Output << r.Err.toStdString();
        ExpectGolden(out);
        // Back to SAMI and out again: the same cues.
        const QString smi = out + QStringLiteral(".smi"), again = out + QStringLiteral(".again.srt");
        EXPECT_EQ(RunShipped("srt2sami.vel", {P(out), smi, QStringLiteral("KRCC")}).Status, 0) << c.Output;
        ExpectGolden(smi);
        // The second SAMI-to-SRT pass runs without a language argument.
        EXPECT_EQ(RunShipped("sami2srt.vel", {P(smi), again}).Status, 0) << c.Output;
        EXPECT_EQ(ReadAll(P(again)), ReadAll(P(out))) << c.Output;
    }
}

// Every format tosami.vel reads is converted with class ENCC. Each result must match a golden file
// of its own.
TEST_F(SamiScripts, EveryImportFormatToSami) {
    const char* const inputs[] = {
        "srt/typical_with_byte_order_mark.srt",
        "srt/typical_missing_sequence.srt",
        "srt/typical_extra_blank_line.srt",
        "srt/typical_utf16be.srt",
        "srt/utf16.srt",
        "sub/sub_microdvd_with_styles.sub",
        "sub/subsrt_sample.sub",
        "subviewer/sub_viewer.sub",
        "subviewer/sub_viewer_with_headers.sub",
        "stl/stl.stl",
        "stl/stl_with_comments.stl",
        "rt/simple.rt",
        "ssa/subsrt_sample.ssa",
        "ass/typical.ass",
        "ass/positioning.ass",
        "ass/subsrt_sample.ass",
        "ass/ass_different_format3.ass",
    };
    for (const char* in : inputs) {
        // The output name is the corpus path with '/' turned into '_'. For example
        // "ass/typical.ass" becomes "ass_typical.ass.smi", so same-named inputs from different
        // folders don't collide.
        const QString out =
            QString::fromLatin1(in).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".smi");
        const TRun r = RunShipped("tosami.vel", {kCorpus + QLatin1String(in), P(out), QStringLiteral("ENCC")});
        EXPECT_EQ(r.Status, 0) << in << r.Err.toStdString();
        ExpectGolden(out);
    }
}

// The WebVTT scripts: the file read by its own script and by the one that knows every format alike.
TEST_F(SamiScripts, WebVttToSami) {
    // The same input goes to vtt2sami.vel and to tosami.vel.
    const QString in = QStringLiteral(CALVETTA_TEST_DATA "/convert/vtt_crlf_bom.vtt");
    TRun r = RunShipped("vtt2sami.vel", {in, P(QStringLiteral("vtt.smi")), QStringLiteral("KRCC")});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    r = RunShipped("tosami.vel", {in, P(QStringLiteral("vtt_any.smi")), QStringLiteral("KRCC")});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    const QByteArray smi = ReadAll(P(QStringLiteral("vtt.smi")));
    // Checks one sync as written: CRLF line ends, the <u> tag kept and a bare '>' escaped as &gt;.
    EXPECT_TRUE(smi.contains("<SYNC Start=2000><P Class=KRCC>\r\n<u>under</u> &gt; over\r\n<SYNC Start=3000>"))
        << smi.constData();
    // Both scripts must produce identical bytes.
    EXPECT_EQ(ReadAll(P(QStringLiteral("vtt_any.smi"))), smi);
}

TEST_F(SamiScripts, CheckReportAndSyncShift) {
    const QString in = kCorpus + QStringLiteral("sami/multi_language.smi");
    // smicheck.vel writes a report with 500 as its third argument.
    TRun r = RunShipped("smicheck.vel", {in, P(QStringLiteral("check.txt")), QStringLiteral("500")});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    ExpectGolden(QStringLiteral("check.txt"), 1);  // the first line names the time of the check

    // Every run reads the same unchanged input; -1500 is a shift with no range, so it applies to
    // all syncs.
    r = RunShipped("syncshift.vel", {in, P(QStringLiteral("shift.smi")), QStringLiteral("-1500")});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    ExpectGolden(QStringLiteral("shift.smi"));
    // Only the syncs from 10 to 20 seconds move.
    r = RunShipped("syncshift.vel", {in, P(QStringLiteral("shift_range.smi")), QStringLiteral("1000"),
                                     QStringLiteral("10000"), QStringLiteral("20000")});
    // With the two extra arguments as a range, this run's output gets its own golden file.
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    ExpectGolden(QStringLiteral("shift_range.smi"));
}

// What a user typed wrong ends the run with status 1 and a message saying what; nothing is written.
TEST_F(SamiScripts, BadArgumentsEndWithStatusOneAndTheMessage) {
    // A script written by the test that hands a list to SAMIExportSrt, which wants a document.
    // tosami.vel also gets it as an input that is no subtitle file.
    QFile bad(P(QStringLiteral("kind.vel")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("l = ListCreate()\nSAMIExportSrt(l, $1)\n");
    bad.close();
    const QString smi = kCorpus + QStringLiteral("sami/multi_language.smi");
    const QString srt = kCorpus + QStringLiteral("srt/typical_with_byte_order_mark.srt");
    struct Case {
        QString Script;
        QStringList Args;
        QString Message;
    };
    // The cases cover a missing output argument, an input of the wrong format, a missing input and
    // an output folder that doesn't exist. They also cover a non-integer shift, smicheck.vel with
    // no arguments, and a wrong object type met while the script runs.
    const Case cases[] = {
        {kScripts + QStringLiteral("sami2srt.vel"),
         {smi},
         QStringLiteral("사용법: Calvetta sami2srt.vel 입력.smi 출력.srt [언어 번호]")},
        {kScripts + QStringLiteral("sami2srt.vel"),
         {srt, P(QStringLiteral("out.srt"))},
         QStringLiteral("SAMI 자막 파일이 아닙니다: ") + srt},
        {kScripts + QStringLiteral("sami2srt.vel"),
         {P(QStringLiteral("none.smi")), P(QStringLiteral("out.srt"))},
         QStringLiteral("SAMI 자막 파일이 아닙니다: ") + P(QStringLiteral("none.smi"))},
        {kScripts + QStringLiteral("sami2srt.vel"),
         {smi, P(QStringLiteral("nodir/out.srt"))},
         QStringLiteral("SRT 파일을 쓸 수 없습니다: ") + P(QStringLiteral("nodir/out.srt"))},
        {kScripts + QStringLiteral("srt2sami.vel"),
         {smi, P(QStringLiteral("out.smi"))},
         QStringLiteral("SRT 자막 파일이 아닙니다: ") + smi},
        {kScripts + QStringLiteral("vtt2sami.vel"),
         {srt, P(QStringLiteral("out.smi"))},
         QStringLiteral("WebVTT 자막 파일이 아닙니다: ") + srt},
        {kScripts + QStringLiteral("tosami.vel"),
         {P(QStringLiteral("kind.vel")), P(QStringLiteral("out.smi"))},
         QStringLiteral("읽을 수 있는 자막 파일이 아닙니다 (Unknown): ") + P(QStringLiteral("kind.vel"))},
        {kScripts + QStringLiteral("syncshift.vel"),
         {smi, P(QStringLiteral("out.smi")), QStringLiteral("1.5")},
         QStringLiteral("이동값이나 싱크 범위가 정수가 아닙니다: 1.5")},
        {kScripts + QStringLiteral("smicheck.vel"), {}, QStringLiteral("사용법: Calvetta smicheck.vel")},
        // A list where a document belongs stops the script with the line it happened on.
        {P(QStringLiteral("kind.vel")),
         {P(QStringLiteral("out.srt"))},
         QStringLiteral("kind.vel(2): '$list1' 은(는) 자막 문서가 아닙니다 (잘못된 개체 형식)")},
    };
    for (const Case& c : cases) {
        // Run rather than RunShipped, because Script already holds a full path and the last case
        // is not a shipped script.
        const TRun r = Run(c.Script, c.Args);
        EXPECT_EQ(r.Status, 1) << c.Message.toStdString();
        // Matched as a substring, since standard error may carry other lines besides the message.
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Calvetta: ") + c.Message)) << r.Err.toStdString();
    }
    // All cases share the temporary directory. A case that wrote out.srt or out.smi, or created
    // nodir, therefore fails this check.
    for (const char* f : {"out.srt", "out.smi", "nodir"}) EXPECT_FALSE(QFile::exists(P(QLatin1String(f)))) << f;
}

// A batch spelling check run headless opens the dictionaries itself and waits for them.
TEST_F(SamiScripts, SpellCheckRunsHeadless) {
    QFile smi(P(QStringLiteral("typo.smi")));
    ASSERT_TRUE(smi.open(QIODevice::WriteOnly));
    // A one-paragraph SAMI file whose only class is English, with one misspelled word.
    smi.write(
        "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n.ENCC {Name:English; lang:en-US;}\r\n"
        "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n<SYNC Start=1000><P Class=ENCC>The weathr is nice\r\n"
        "</BODY>\r\n</SAMI>\r\n");
    smi.close();
    QFile job(P(QStringLiteral("spell.vel")));
    ASSERT_TRUE(job.open(QIODevice::WriteOnly));
    // Loads $1, collects the findings into a list and shows the count and the list joined by '|'.
    // With no display, MSGBOX output appears on standard error after "Calvetta: ".
    job.write(
        "d = SAMICreate()\nSAMILoad(d, $1, '')\nl = ListCreate()\nMSGBOX(SAMISpellCheck(d, l) + '|' + "
        "ListJoin(l, '|'))\n");
    job.close();
    const TRun r = Run(job.fileName(), {smi.fileName()});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    // One finding, and its list entry: the tab-separated fields end with the word and the
    // dictionary it was checked against.
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Calvetta: 1|10\tweathr\ten_US\n"))) << r.Err.toStdString();
}

// Without a display the dialogs take their default answer and say so; the run does not wait for anybody.
TEST_F(SamiScripts, DialogsWithoutADisplayTakeTheDefaultAnswer) {
    QFile job(P(QStringLiteral("ask.vel")));
    ASSERT_TRUE(job.open(QIODevice::WriteOnly));
    // Two dialogs and a message box. The expected lines show the class choice falling back to KRCC
    // with a notice, the input box answering empty, and the handler calls adding False.
    job.write(
        "c = SelectEnvClass()\nx = INPUTBOX('name?', 'd')\nMSGBOX('[' + c + '|' + x + ']' + "
        "CalvettaCanHandle() + CalvettaHandler('ACTION', 'ActSave'))\n");
    job.close();
    // With the offscreen platform named, and with no platform named at all.
    for (const QString& platform : {QStringLiteral("offscreen"), QString()}) {
        // An empty platform string makes Run remove QT_QPA_PLATFORM altogether.
        const TRun r = Run(job.fileName(), {}, platform);
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        for (const char* line : {"Calvetta: no dialog for the header class choice; the first class (KRCC) is taken\n",
                                 "Calvetta: Calvetta: name?\n", "Calvetta: [KRCC|]False\n"})
            EXPECT_TRUE(r.Err.contains(QString::fromUtf8(line))) << line << r.Err.toStdString();
    }
}

}  // namespace
