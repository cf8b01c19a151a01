// Run mode from the command line, file extensions, and the message boxes' button rules.
#include <gtest/gtest.h>

#include "app/RunMode.h"
#include "app/fMsg.h"
#include "document/TextFile.h"

namespace {

// Arguments are file names: bytes that are not UTF-8 survive the way into the program and back out.
TEST(RunMode, ArgumentsKeepTheBytesOfFileNames) {
    // Two of these names hold bytes that are not valid UTF-8, and the third is valid UTF-8 Korean.
    // The byte pattern of each must come back unchanged.
    const char* argv[] = {"Calvetta", "caf\xE9.vel", "\xC7\xD1.smi", "한글.smi", "-E"};
    const QStringList args = ArgumentsFromArgv(5, argv);
    // The program name in argv[0] is dropped, leaving four arguments.
    ASSERT_EQ(args.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(EncodeFileName(args[i]), QByteArray(argv[i + 1])) << i;
    EXPECT_EQ(args[2], QStringLiteral("한글.smi"));
    // The mode follows the first argument, which ends in .vel, so the trailing "-E" does not
    // switch to script editing.
    EXPECT_EQ(RunModeFromArgs(args), TVELRunMode::rmExecScript);
}

TEST(RunMode, FromArguments) {
    using enum TVELRunMode;
    struct Case {
        QStringList args;
        TVELRunMode mode;
    };
    // Only the first argument counts: exactly "-e" in either case means edit, and a final path
    // component ending in .vel in any case means execute. Anything else, including "-Ex", "--" or
    // a later .vel argument, is normal.
    const Case cases[] = {
        {{}, rmNormal},
        {{"-E"}, rmEditScript},
        {{"-e"}, rmEditScript},
        {{"-e", "a.vel", "b.txt"}, rmEditScript},
        {{"job.vel"}, rmExecScript},
        {{"job.VEL", "a", "b"}, rmExecScript},
        {{"/home/me/스크립트/작업.Vel"}, rmExecScript},
        {{"dir.vel/job.smi"}, rmNormal},
        {{"job.vel.smi"}, rmNormal},
        {{"movie.smi"}, rmNormal},
        {{"job.vela"}, rmNormal},
        {{"vel"}, rmNormal},
        {{"-Ex"}, rmNormal},
        {{"--"}, rmNormal},
        {{"a.smi", "b.vel"}, rmNormal},
    };
    for (const Case& c : cases) EXPECT_EQ(RunModeFromArgs(c.args), c.mode) << c.args.join(' ').toStdString();
}

TEST(RunMode, ExtractFileExtTakesTheLastPeriodOfTheName) {
    struct Case {
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"a.vel", ".vel"}, {"a.b.VEL", ".VEL"}, {"noext", ""}, {"dir.x/noext", ""}, {"/p/.vel", ".vel"}, {"a.", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractFileExt(QString::fromUtf8(c.name)), QString::fromUtf8(c.ext)) << c.name;
}

TEST(MessageBoxes, ButtonSetsReduceToLayoutsInRuleOrder) {
    struct Case {
        int buttons;
        int layout;
        int answer;
    };
    // Larger sets shrink to the first matching layout: OK+Cancel wins over a stray Yes, and Yes+No
    // wins over a stray OK. A set that matches no layout, including 0, lone Yes and
    // Abort/Retry/Ignore, falls back to OK alone. Each default answer is the layout's first
    // button.
    const Case cases[] = {
        {mbOK | mbCancel, mbOK | mbCancel, idOK},
        {mbOK | mbCancel | mbYes, mbOK | mbCancel, idOK},
        {mbOK, mbOK, idOK},
        {mbYes | mbNo | mbCancel, mbYes | mbNo | mbCancel, idYes},
        {mbYes | mbNo, mbYes | mbNo, idYes},
        {mbYes | mbNo | mbOK, mbYes | mbNo, idYes},
        {mbRetry | mbCancel, mbRetry | mbCancel, idRetry},
        {mbAbort | mbRetry | mbIgnore, mbOK, idOK},
        {0, mbOK, idOK},
        {mbYes, mbOK, idOK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBoxLayout(c.buttons), c.layout) << c.buttons;
        EXPECT_EQ(DefaultAnswer(MessageBoxLayout(c.buttons)), c.answer) << c.buttons;
    }
}

TEST(MessageBoxes, DialogResultNames) {
    const char* names[] = {"UNKNOWN", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO", "UNKNOWN"};
    // Codes 1 to 7 have names, while 0, 8 and negatives all read UNKNOWN.
    for (int code = 0; code <= 8; ++code) EXPECT_EQ(DialogResultName(code), QLatin1String(names[code])) << code;
    EXPECT_EQ(DialogResultName(-1), QLatin1String("UNKNOWN"));
}

TEST(MessageBoxes, HeadlessPromptIsCancelled) {
    SetMessageUI(nullptr);
    // With no UI installed, the prompt returns a null string as if cancelled, and the question
    // returns the layout's default answer, idYes, without showing anything.
    EXPECT_EQ(PromptText(QStringLiteral("제목"), QStringLiteral("입력"), QStringLiteral("기본값")), QString());
    EXPECT_EQ(AskQuestion(QStringLiteral("계속할까요?"), mbYes | mbNo | mbCancel), idYes);
}

}  // namespace
