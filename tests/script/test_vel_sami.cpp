// Subtitle documents in scripts: handles, loading and saving, inspection, the check report, imports and
// exports with their argument checks, sync shifts, the caption walk, header templates and the bridge calls.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "VelTestUtil.h"
#include "app/Env.h"
#include "script/VelHost.h"
#include "script/uVelModules.h"

namespace {

// Two languages; the KRCC paragraph at 3000 is a clearing one, the sync at 5000 clears both.
const char kTwoLangs[] =
    "<SAMI>\r\n<HEAD>\r\n<TITLE>t</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
    "P {margin-left:8pt; text-align:left; font-size:14pt; font-family:Dotum; color:#FFFF00; font-weight:bold;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR;}\r\n.ENCC {Name:English; lang:en-US;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n"
    "<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\r\n하나<BR>\r\n둘\r\n"
    "<SYNC Start=1000><P Class=ENCC>one<br>two\r\n"
    "<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=3000><P Class=ENCC>three\r\n"
    "<SYNC Start=4000><P Class=XX>stray\r\n"
    "<SYNC Start=5000><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=5000><P Class=ENCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";

// Two SubRip cues. The import test reads the first one back as a start of 1000 ms with the text
// "Hello", so the comma millisecond part of "00:00:01,000" is kept as it stands.
const char kSrt[] =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n";
// A speaker span and an acute accent used as an apostrophe.
const char kVtt[] = "WEBVTT\r\n\r\n00:01.000 --> 00:02.500\r\n<v A>it\xC2\xB4s</v>\r\n";
// Frame-numbered cues. At the fallback 23.976 fps (24000/1001), frame 24 is 24 × 1001 / 24000 s =
// 1001 ms. At a given 24 fps it is exactly 1000 ms. The import cases expect both of these values.
const char kMicroDvd[] = "{24}{48}Hello\r\n{72}{96}World\r\n";
// Timecodes end in a frame field. At 25 fps, "00:00:01:00" is read back as 1000 ms, and at 0, a
// negative rate or one that does not read, the import is refused.
const char kStl[] = "00:00:01:00 , 00:00:02:00 , Hello\r\n00:00:03:00 , 00:00:04:00 , World\r\n";

// One header block per class, between "=START_CLASS:name" and "=END_CLASS". The order of the
// blocks is the order that EnvClassList and SelectEnvClass report (KRCC, then ENCC). Counting from
// row 0 of ENCC's block, "<SAMI>" is row 0 and the ".ENCC" line is row 5, which is what ListGet(l,
// 5) returns.
const char kTemplate[] =
    "=START_CLASS:KRCC\r\n<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {color:white;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n=END_CLASS\r\n"
    "=START_CLASS:ENCC\r\n<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\nP {color:white;}\r\n"
    ".ENCC {Name:English; lang:en-US;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n=END_CLASS\r\n";

// One script with its whole expected result. Check runs each one in an empty registry.
struct Case {
    const char* Script;
    const char* Result;
};

// A program folder with its header template, the environment bound to it, and subtitle files; every
// test starts with an empty object registry.
class VelSami : public ::testing::Test {
protected:
    // Serves as the program folder for TMyEnv, and its path replaces each "@" in the scripts.
    QTemporaryDir dir;
    // Owns the environment that the global MyEnv points at. TearDown clears that pointer before
    // the unique_ptr destroys the object, so it never dangles between tests.
    std::unique_ptr<TMyEnv> env;

    // The header template is written before TMyEnv is built over the folder, so it is in place for
    // the environment and for every import that follows.
    void SetUp() override {
        // Emptying the registry resets the handle counter. The first handle made in a test is
        // therefore number 1, which the expected "$list1$sami2" and the error messages depend on.
        VelObjects::ObjectClearAll(true);
        Write(QStringLiteral("Calvetta.hdr"), kTemplate);
        env = std::make_unique<TMyEnv>(dir.path());
        MyEnv = env.get();
        Write(QStringLiteral("two.smi"), kTwoLangs);
        Write(QStringLiteral("a.srt"), kSrt);
        Write(QStringLiteral("a.sub"), kMicroDvd);
        // The leading "{1}{1}25" cue declares 25 fps ahead of the same two cues. With a rate of 0
        // the import uses it, so frame 24 becomes 24 / 25 s = 960 ms.
        Write(QStringLiteral("rate.sub"), QByteArray("{1}{1}25\r\n") + kMicroDvd);
        Write(QStringLiteral("a.vtt"), kVtt);
        Write(QStringLiteral("a.stl"), kStl);
        // Not a subtitle format: FileCaptionType reports "Unknown", and the SSA import of it
        // fails.
        Write(QStringLiteral("plain.txt"), "nothing to see\r\n");
    }
    // Documents outlive the script that made them, so closing everything here keeps one test's
    // handles from shifting the numbers in the next.
    void TearDown() override {
        MyEnv = nullptr;
        VelObjects::ObjectClearAll(true);
    }

    QString P(const QString& name) const { return dir.filePath(name); }
    // An ASSERT inside this void helper only returns from the helper. A failed open is still
    // reported, but the test body continues.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(P(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file reads as "<missing>", so a byte comparison fails visibly instead of matching
    // an empty file.
    QByteArray Bytes(const QString& name) const {
        QFile f(P(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // "@" in the script stands for the folder with its final "/".
    QString Run(QString src, TVelScriptOptions options = TVelScriptOptions()) const {
        // Every "@" becomes the folder path with its final slash: "'@two.smi'" turns into the full
        // path of two.smi, and a lone "'@'" into the folder itself, which SAMISave refuses.
        return RunVel(src.replace(QStringLiteral("@"), dir.path() + QLatin1Char('/')), {}, options);
    }
    // The registry is cleared before each case so that handles restart at 1 and no document from
    // an earlier case is still open.
    void Check(const Case* begin, const Case* end) const {
        for (const Case* c = begin; c != end; ++c) {
            VelObjects::ObjectClearAll(true);
            EXPECT_EQ(Run(QString::fromUtf8(c->Script)), QString::fromUtf8(c->Result)) << c->Script;
        }
    }
};

// Lists and documents draw from one counter: ListCreate gets 1 and SAMICreate then gets 2. Handle
// lookup ignores case ("$SAMI2"), and a list handle or no argument is not a valid document.
TEST_F(VelSami, HandlesShareTheCounterAndEitherKindIsValidAndClosable) {
    EXPECT_EQ(Run(QStringLiteral("l = ListCreate()\nd = SAMICreate()\nl + d")), QStringLiteral("$list1$sami2"));
    // Documents outlive the script that made them.
    EXPECT_EQ(Run(QStringLiteral("SAMIValid('$SAMI2') + SAMIValid('$list1') + SAMIValid('$sami9') + SAMIValid()")),
              QStringLiteral("TrueTrueFalseFalse"));
    // SAMIClose also closes a list handle (True, after which ListValid is False). A second close
    // of the same document, or a close with no argument, gives False.
    EXPECT_EQ(Run(QStringLiteral("SAMIClose('$list1') + ListValid('$list1') + SAMIClose('$sami2') + "
                                 "SAMIClose('$sami2') + SAMIClose()")),
              QStringLiteral("TrueFalseTrueFalseFalse"));
    // The three runs together leave nothing registered, because both handles were closed in the
    // last one.
    EXPECT_EQ(VelObjects::ObjectCount(), 0);
}

// A registered handle of the wrong kind stops the script; an unknown handle or missing arguments give
// the function's failure result and change nothing.
TEST_F(VelSami, WrongKindsStopUnknownHandlesFail) {
    // Each call gets a list handle where a document is expected. The script stops with a type
    // error on its second line instead of returning a failure value.
    const char* const wrongKind[] = {
        "SAMILoad(l, '@two.smi')", "SAMIInfo(l, 'Valid')",       "SAMILangs(l)",
        "SAMICheckList(l, l)",     "SAMIDeleteClear(l)",         "SAMIExportSrt(l, '@x.srt')",
        "SAMISyncAdjust(l, 10)",   "SAMINextCaption(l, 1)",      "SAMIImportSrt(l, '@a.srt', 'KRCC')",
        "SAMIStartCaption(l)",     "SAMIModifyClass(l, 'KRCC')", "SAMISpellCheck(l, l)"};
    // The registry is cleared in each pass so the list is always "$list1", the handle that the
    // expected message names.
    for (const char* call : wrongKind) {
        VelObjects::ObjectClearAll(true);
        EXPECT_EQ(Run(QStringLiteral("l = ListCreate()\n") + QLatin1String(call)),
                  QStringLiteral("ERR:VelScript(2): '$list1' 은(는) 자막 문서가 아닙니다 (잘못된 개체 형식)"))
            << call;
    }
    // The reverse mismatch: a document handle given where SAMISaveList expects its target list.
    VelObjects::ObjectClearAll(true);
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMISaveList(d, d)")),
              QStringLiteral("ERR:VelScript(2): '$sami1' 은(는) 리스트가 아닙니다 (잘못된 개체 형식)"));

    // Unregistered handles ($sami7, $list9) and missing arguments never stop the script. Each
    // function gives its own failure value: False, an empty string, or -1 for the counting
    // functions.
    const Case unknown[] = {
        {"SAMILoad('$sami7', '@two.smi') + SAMILoad()", "FalseFalse"},
        {"SAMISave('$sami7', '@x.smi') + SAMISaveList('$sami7', ListCreate())", "FalseFalse"},
        {"SAMIInfo('$sami7', 'Valid') + '|' + SAMILangs('$sami7') + '|' + SAMINextCaption('$sami7', 1)", "||"},
        {"SAMIDeleteClear('$sami7') + ',' + SAMIDeleteNL('$sami7') + ',' + SAMIDeleteDupClear('$sami7') + ',' + "
         "SAMIDeleteClear()",
         "-1,-1,-1,-1"},
        {"SAMIStartCaption('$sami7') + SAMIStartCaption() + SAMIModifyClass('$sami7', 'KRCC')", "FalseFalseFalse"},
        {"SAMISyncAdjust('$sami7', 10) + SAMISyncRateAdjust('$sami7', 1, 2, 3, 4)", "FalseFalse"},
        {"SAMIImportSrt('$sami7', '@a.srt', 'KRCC') + SAMIExportSrt('$sami7', '@x.srt')", "FalseFalse"},
        {"SAMICheckList('$sami7', ListCreate()) + SAMICheckList(SAMICreate(), '$list9')", "FalseFalse"},
        {"SAMISpellCheck('$sami7', ListCreate()) + ',' + SAMISpellCheck(SAMICreate(), '$list9') + ',' + "
         "SAMISpellCheck(SAMICreate())",
         "-1,-1,-1"},
    };
    Check(std::begin(unknown), std::end(unknown));
    // Neither the export nor the save to an unknown handle may create its file.
    EXPECT_FALSE(QFile::exists(P("x.srt")));
    EXPECT_FALSE(QFile::exists(P("x.smi")));
}

TEST_F(VelSami, LoadChecksTheFormatAndReadsTheOptionText) {
    // A load reports False for a non-SAMI file or a missing one. A failed load leaves the
    // document's earlier contents, here its two languages, untouched.
    const Case cases[] = {
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '') + SAMIInfo(d, 'Valid') + SAMIInfo(d, 'LangCount')",
         "TrueTrue2"},
        // An SRT file is not loaded, and the document keeps what it had.
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi')\nSAMILoad(d, '@a.srt') + SAMILangs(d)", "FalseKRCC,ENCC"},
        {"d = SAMICreate()\nSAMILoad(d, '@missing.smi') + SAMIInfo(d, 'Valid')", "FalseFalse"},
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi')", "True"},
    };
    Check(std::begin(cases), std::end(cases));
    // The option text turns on the line-break tidying and the empty-line insertion by its letters.
    Write(QStringLiteral("br.smi"),
          "<SAMI>\r\n<BODY>\r\n<SYNC Start=1><P Class=KRCC>a\r\nb\r\n"
          "<SYNC Start=2><P Class=KRCC>&nbsp;\r\n</BODY>\r\n</SAMI>\r\n");
    // %1 is the load option text. The saved lines are joined with "|" so that runs with different
    // options can be compared as single strings.
    const QString load = QStringLiteral(
        "d = SAMICreate()\nSAMILoad(d, '@br.smi', '%1')\nl = ListCreate()\n"
        "SAMISaveList(d, l)\nListJoin(l, '|')");
    const QString none = Run(load.arg(QString())), both = Run(load.arg(QStringLiteral("nl,br")));
    // The letters are found inside other text and regardless of case: "xBRx" acts as "br" and "Nl"
    // as "nl". Each option alone, and both together, must change the saved document differently.
    const QString br = Run(load.arg(QStringLiteral("xBRx"))), nl = Run(load.arg(QStringLiteral("Nl")));
    EXPECT_NE(none, br);
    EXPECT_NE(none, nl);
    EXPECT_NE(br, nl);
    EXPECT_NE(both, br);
    EXPECT_NE(both, nl);
    // The baseline must be a real result, so that the differences above cannot come from error
    // messages.
    EXPECT_FALSE(none.startsWith(QLatin1String("ERR:"))) << none.toStdString();
}

TEST_F(VelSami, InfoKeysAndLanguages) {
    // Info keys ignore case. An unloaded document is not valid and has 0 languages. The colour
    // "#FFFF00" comes back as "$0000FFFF", its red and blue bytes swapped. An unknown key or no
    // key gives an empty string.
    const Case cases[] = {
        {"d = SAMICreate()\nSAMIInfo(d, 'valid') + SAMILangs(d) + SAMIInfo(d, 'LangCount')", "False0"},
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\n"
         "SAMIInfo(d, 'linecount') + ',' + SAMIInfo(d, 'FONTNAME') + ',' + SAMIInfo(d, 'FontSize') + ',' + "
         "SAMIInfo(d, 'FontColor') + ',' + SAMIInfo(d, 'FontWeight') + ',' + SAMIInfo(d, 'TextAlign') + ',' + "
         "SAMIInfo(d, 'MarginLeft') + ',' + SAMILangs(d)",
         "24,Dotum,14,$0000FFFF,Bold,Left,11,KRCC,ENCC"},
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\n'[' + SAMIInfo(d, 'Colour') + SAMIInfo(d, '') + "
         "SAMIInfo(d) + ']'",
         "[]"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST_F(VelSami, SaveNeedsAFolderAndWritesTheEncodingAsked) {
    // A document never loaded does not empty the file it would replace.
    const QByteArray before = Bytes(QStringLiteral("two.smi"));
    // SAMISave of a document that was never loaded returns False before touching the target, so
    // two.smi keeps its bytes.
    EXPECT_EQ(Run(QStringLiteral("SAMISave(SAMICreate(), '@two.smi')")), QStringLiteral("False"));
    EXPECT_EQ(Bytes(QStringLiteral("two.smi")), before);
    // A relative name, a folder that does not exist, and a bare folder are all refused. The
    // encodings "unicode", "cp949" and the empty option all save.
    const Case cases[] = {
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMISave(d, 'rel.smi') + SAMISave(d, '@nodir/x.smi') + "
         "SAMISave(d, '@')",
         "FalseFalseFalse"},
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMISave(d, '@u8.smi') + SAMISave(d, '@u16.smi', 'unicode') "
         "+ SAMISave(d, '@ansi.smi', 'cp949') + SAMISave(d, '@empty.smi', '')",
         "TrueTrueTrueTrue"},
    };
    Check(std::begin(cases), std::end(cases));
    // Checked relative to the test process's working directory, where a relative save would have
    // landed.
    EXPECT_FALSE(QFile::exists(QStringLiteral("rel.smi")));
    // A read-only file stays as it is, also for the superuser.
    Write(QStringLiteral("ro.smi"), "keep");
    // With only owner read permission, both SAMISave and SAMIExportSrt must fail and leave "keep"
    // in place. Write permission is given back afterwards.
    ASSERT_TRUE(QFile::setPermissions(P(QStringLiteral("ro.smi")), QFileDevice::ReadOwner));
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMISave(d, '@ro.smi') + "
                                 "SAMIExportSrt(d, '@ro.smi')")),
              QStringLiteral("FalseFalse"));
    EXPECT_EQ(Bytes(QStringLiteral("ro.smi")), QByteArray("keep"));
    QFile::setPermissions(P(QStringLiteral("ro.smi")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The default encoding, and an empty encoding option, write UTF-8 with its byte-order mark.
    EXPECT_TRUE(Bytes(QStringLiteral("u8.smi")).startsWith("\xEF\xBB\xBF<SAMI>"));
    EXPECT_EQ(Bytes(QStringLiteral("empty.smi")), Bytes(QStringLiteral("u8.smi")));
    // "unicode" writes UTF-16 little-endian, with FF FE and then two bytes per character.
    EXPECT_TRUE(Bytes(QStringLiteral("u16.smi")).startsWith(QByteArray("\xFF\xFE<\0S\0", 6)));
    EXPECT_TRUE(Bytes(QStringLiteral("ansi.smi")).contains("\xC7\xCF\xB3\xAA"));  // 하나 in code page 949
    // Saved and read again, the document is the one that was saved.
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@u16.smi', '')\nl = ListCreate()\n"
                                 "SAMISaveList(d, l)\nListJoin(l, '|')")),
              Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nl = ListCreate()\n"
                                 "SAMISaveList(d, l)\nListJoin(l, '|')")));
}

// The check limits given depend on the exact argument count; the report's headings name them.
TEST_F(VelSami, CheckListReadsItsLimitsByArgumentCount) {
    // Args is the text appended after the list argument. Interval and Chars are fragments of the
    // report's headings.
    struct Limits {
        const char* Args;
        const char* Interval;
        const char* Chars;
    };
    // One extra argument sets the minimum interval, and three set minimum, maximum and character
    // limit. In the three-argument row the unreadable 'x' keeps the default minimum of 800. Four
    // extras are ignored entirely, so every default returns.
    const Limits cases[] = {
        {"", "(최소 800 ms / 최대 8000 ms)", "(영문 50 자"},
        {", 500", "(최소 500 ms / 최대 8000 ms)", "(영문 50 자"},
        {", 500, 'x'", "(최소 500 ms / 최대 8000 ms)", "(영문 50 자"},
        {", 'x', 9000, 30", "(최소 800 ms / 최대 9000 ms)", "(영문 30 자"},
        {", 1, 2, 3, 4", "(최소 800 ms / 최대 8000 ms)", "(영문 50 자"},
    };
    for (const Limits& c : cases) {
        VelObjects::ObjectClearAll(true);
        // The list starts as "old". The report replaces its contents, so "old" must be gone from
        // the result and from the joined list.
        const QString out = Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nl = StrSplit('old')\n"
                                               "SAMICheckList(d, l%1) + ListGet(l, 0)\nListJoin(l, '|')")
                                    .arg(QLatin1String(c.Args)));
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.Interval))) << c.Args << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.Chars))) << c.Args;
        EXPECT_FALSE(out.contains(QLatin1String("old"))) << c.Args;
    }
}

// Each paragraph in its class's language (hunspell-ko and hunspell-en-us): the misspelt words with their lines,
// and nothing of what is right in its own language, of the clearing paragraphs or of a class without language.
TEST_F(VelSami, SpellCheckListsTheMisspeltWordsByLine) {
    // A Korean paragraph and an English paragraph under the same sync, the English one spread over
    // two file lines by "<br>". After them come a clearing KRCC paragraph and a paragraph of class
    // XX, which declares no language.
    Write(QStringLiteral("typo.smi"),
          "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n.KRCC {Name:Korean; lang:ko-KR;}\r\n"
          ".ENCC {Name:English; lang:en-US;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
          "<SYNC Start=1000><P Class=KRCC>\xED\x95\x99\xEA\xBE\x9C\xEC\x97\x90 \xEA\xB0\x94\xEB\x8B\xA4\r\n"
          "<P Class=ENCC>The weathr<br>\r\nis nise\r\n"
          "<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n<P Class=XX>qzxwv\r\n</BODY>\r\n</SAMI>\r\n");
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@typo.smi', '')\nl = StrSplit('old')\n"
                                 "SAMISpellCheck(d, l) + '|' + ListJoin(l, '|')")),
              QString::fromUtf8("3|11\t\xED\x95\x99\xEA\xBE\x9C\xEC\x97\x90\tko_KR|12\tweathr\ten_US|13\tnise\ten_US"));
    // two.smi has no misspelt word: the count is 0 and the list is left empty.
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nl = ListCreate()\n"
                                 "SAMISpellCheck(d, l) + '|' + ListCount(l)")),
              QStringLiteral("0|0"));
}

// Exports: a folder part, a filled document and a usable frame rate; the language number picks the mask.
TEST_F(VelSami, ExportsRefuseWhatTheyCannotWrite) {
    // An empty document, a relative target, an STL export without a frame rate, and a rate of 0,
    // negative, unreadable or 1e400 (too large for a double) are all refused. The file names are
    // checked afterwards.
    const Case cases[] = {
        {"d = SAMICreate()\nSAMIExportSrt(d, '@never.srt') + SAMIExportText(d, '@never.txt') + "
         "SAMIExportASFScript(d, '@never.xml') + SAMIExportStl(d, '@never.stl', 25) + SAMIExportVtt(d, '@never.vtt')",
         "FalseFalseFalseFalseFalse"},
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMIExportSrt(d, 'never.srt') + SAMIExportStl(d, "
         "'@never.stl') + SAMIExportVtt(d, 'never.vtt')",
         "FalseFalseFalse"},
        // A frame rate that gives no frame length is refused before anything is written.
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMIExportStl(d, '@never.stl', 0) + "
         "SAMIExportStl(d, '@never.stl', -25) + SAMIExportStl(d, '@never.stl', 'abc') + "
         "SAMIExportStl(d, '@never.stl', 1e400)",
         "FalseFalseFalseFalse"},
    };
    Check(std::begin(cases), std::end(cases));
    for (const char* f : {"never.srt", "never.txt", "never.xml", "never.stl", "never.vtt"})
        EXPECT_FALSE(QFile::exists(P(f))) << f;
}

TEST_F(VelSami, ExportsWriteTheChosenLanguage) {
    // Language numbers count from 1 in declaration order, and 1 (KRCC) is the default. An
    // unreadable 'x' is treated like the default, which is why x.srt must equal kr.srt.
    ASSERT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\n"
                                 "SAMIExportSrt(d, '@kr.srt') + SAMIExportSrt(d, '@en.srt', 2) + "
                                 "SAMIExportSrt(d, '@und.srt', 0) + SAMIExportSrt(d, '@x.srt', 'x') + "
                                 "SAMIExportStl(d, '@en.stl', 25, 2) + SAMIExportText(d, '@all.txt') + "
                                 "SAMIExportVtt(d, '@en.vtt', 2)")),
              QStringLiteral("TrueTrueTrueTrueTrueTrueTrue"));
    // No byte-order mark here. A cue ends at the next sync of its own language: "one/two" ends at
    // the 3000 ENCC sync, and "three" ends at the 5000 clearing. The KRCC clearing at 3000 ends
    // the Korean cue, so kr.srt has one cue.
    EXPECT_EQ(Bytes(QStringLiteral("en.vtt")),
              QByteArray("WEBVTT\r\n\r\n00:00:01.000 --> 00:00:03.000\r\none\r\ntwo\r\n\r\n"
                         "00:00:03.000 --> 00:00:05.000\r\nthree\r\n\r\n"));
    EXPECT_EQ(Bytes(QStringLiteral("kr.srt")), QByteArray("\xEF\xBB\xBF"
                                                          "1\r\n00:00:01,000 --> 00:00:03,000\r\n") +
                                                   QStringLiteral("하나\r\n둘\r\n\r\n").toUtf8());
    EXPECT_EQ(Bytes(QStringLiteral("x.srt")), Bytes(QStringLiteral("kr.srt")));
    EXPECT_EQ(Bytes(QStringLiteral("en.srt")), QByteArray("\xEF\xBB\xBF"
                                                          "1\r\n00:00:01,000 --> 00:00:03,000\r\none\r\ntwo\r\n\r\n"
                                                          "2\r\n00:00:03,000 --> 00:00:05,000\r\nthree\r\n\r\n"));
    // Number 0 is outside the languages: only the paragraph of the undeclared class.
    EXPECT_EQ(Bytes(QStringLiteral("und.srt")), QByteArray("\xEF\xBB\xBF"
                                                           "1\r\n00:00:04,000 --> 00:00:09,000\r\nstray\r\n\r\n"));
    // STL joins a paragraph's lines with "|" and writes times with a frame field at the given 25
    // fps.
    EXPECT_TRUE(Bytes(QStringLiteral("en.stl"))
                    .contains("\r\n00:00:01:00,00:00:03:00,one|two\r\n00:00:03:00,00:00:05:00,three\r\n"));
    // The text export, without a language number, also includes the undeclared XX paragraph.
    EXPECT_TRUE(Bytes(QStringLiteral("all.txt")).contains("stray"));
}

TEST_F(VelSami, ImportsCheckTheFormatAndTheFrameRate) {
    // A caption record is start time, NUL, text. A VTT import with 1 as its fourth argument drops
    // the speaker span and turns the accent into an apostrophe; without that argument the accent
    // stays. An import without a class name, or of a file in another format, fails.
    const Case cases[] = {
        {"d = SAMICreate()\nSAMIImportSrt(d, '@a.srt', 'ENCC') + SAMILangs(d) + SAMIStartCaption(d) + "
         "SAMINextCaption(d, 1)",
         "TrueENCCTrue1000\\0Hello"},
        {"d = SAMICreate()\nSAMIImportSrt(d, '@a.srt') + SAMIImportSrt(d, '@a.sub', 'KRCC') + SAMIInfo(d, 'Valid')",
         "FalseFalseFalse"},
        {"d = SAMICreate()\nSAMIImportVtt(d, '@a.vtt', 'ENCC', 1) + SAMILangs(d) + SAMIStartCaption(d) + "
         "SAMINextCaption(d, 1)",
         "TrueENCCTrue1000\\0it's"},
        {"d = SAMICreate()\nSAMIImportVtt(d, '@a.vtt', 'KRCC') + SAMIStartCaption(d) + SAMINextCaption(d, 1)",
         "TrueTrue1000\\0it\u00B4s"},
        {"d = SAMICreate()\nSAMIImportVtt(d, '@a.srt', 'KRCC') + SAMIImportSrt(d, '@a.vtt', 'KRCC') + "
         "SAMIImportVtt(d, '@a.vtt') + SAMIInfo(d, 'Valid')",
         "FalseFalseFalseFalse"},
        // Frame rates: one that does not read, or 0, is the one the file declares, else the usual 23.976; one
        // without a frame length is refused. A given one is used whatever the file declares.
        {"d = SAMICreate()\nSAMIImportSub(d, '@rate.sub', 'KRCC', 0) + SAMIStartCaption(d) + SAMINextCaption(d, 1)",
         "TrueTrue960\\0Hello"},
        {"d = SAMICreate()\nSAMIImportSub(d, '@rate.sub', 'KRCC', 24) + SAMIStartCaption(d) + SAMINextCaption(d, 1)",
         "TrueTrue1000\\0Hello"},
        {"d = SAMICreate()\nSAMIImportSub(d, '@a.sub', 'KRCC', 'abc') + SAMIStartCaption(d) + SAMINextCaption(d, 1)",
         "TrueTrue1001\\0Hello"},
        {"d = SAMICreate()\nSAMIImportSub(d, '@a.sub', 'KRCC', 0) + SAMIStartCaption(d) + SAMINextCaption(d, 1)",
         "TrueTrue1001\\0Hello"},
        {"d = SAMICreate()\nSAMIImportSub(d, '@a.sub', 'KRCC', 24) + SAMIStartCaption(d) + SAMINextCaption(d, 1)",
         "TrueTrue1000\\0Hello"},
        {"d = SAMICreate()\nSAMIImportSub(d, '@a.sub', 'KRCC', -24) + SAMIImportSub(d, '@a.sub', 'KRCC', 1e400) + "
         "SAMIImportSub(d, '@a.sub', 'KRCC') + SAMIInfo(d, 'Valid')",
         "FalseFalseFalseFalse"},
        {"d = SAMICreate()\nSAMIImportStl(d, '@a.stl', 'KRCC', 25) + SAMIStartCaption(d) + SAMINextCaption(d, 1)",
         "TrueTrue1000\\0Hello"},
        {"d = SAMICreate()\nSAMIImportStl(d, '@a.stl', 'KRCC', 'abc') + SAMIImportStl(d, '@a.stl', 'KRCC', 0) + "
         "SAMIImportStl(d, '@a.stl', 'KRCC', -25) + SAMIImportStl(d, '@a.stl', 'KRCC', 1e400) + SAMIInfo(d, 'Valid')",
         "FalseFalseFalseFalseFalse"},
        // A failed import leaves the document as it was.
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMIImportStl(d, '@a.stl', 'KRCC', 0) + "
         "SAMIImportSubrip(d, '@a.srt', 'KRCC') + SAMIImportRT(d, '@a.srt', 'KRCC') + "
         "SAMIImportSSA(d, '@plain.txt', 'KRCC') + SAMILangs(d)",
         "FalseFalseFalseFalseKRCC,ENCC"},
    };
    for (const Case& c : cases) {
        VelObjects::ObjectClearAll(true);
        QString expected = QString::fromUtf8(c.Result);
        // The tables write the NUL separator as a literal backslash-zero, which is turned into a
        // real NUL character here before comparing.
        expected.replace(QStringLiteral("\\0"), QString(QChar(u'\0')));
        EXPECT_EQ(Run(QString::fromUtf8(c.Script)), expected) << c.Script;
    }
}

// An import reads the header template; without one the script stops on the missing file.
TEST_F(VelSami, AMissingHeaderTemplateStopsAnImport) {
    ASSERT_TRUE(QFile::remove(P("Calvetta.hdr")));
    const QString out = Run(QStringLiteral("d = SAMICreate()\nSAMIImportSrt(d, '@a.srt', 'KRCC')"));
    EXPECT_TRUE(out.startsWith(QLatin1String("ERR:VelScript(2): "))) << out.toStdString();
}

TEST_F(VelSami, SyncShifts) {
    // syncs walks the document as language 1 and collects every sync's start time. two.smi as
    // loaded gives "1000 1000 3000 3000 4000 5000 5000".
    const QString syncs = QStringLiteral(
        "FUNCTION syncs\nSAMIStartCaption($1)\ns = ''\nr = SAMINextCaption($1, 1)\nWHILE r != ''\n"
        "s = s + TokenGet(r, Char(0), 1) + ' '\nr = SAMINextCaption($1, 1)\nEND\nRETURN s\nEND\n"
        "d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\n");
    // With three arguments only syncs from 3000 to 4000 move by 1000, so 5000 stays.
    // SyncRateAdjust maps 1000 to 2000 and 5000 to 10000 linearly, so 3000 goes to 6000. A
    // frame-rate change from 25 to 24 multiplies by 25/24: 4000 becomes 4167 and 1000 becomes
    // 1042.
    const Case cases[] = {
        {"SAMISyncAdjust(d, 1000, 5000) + ':' + syncs(d)", "True:2000 2000 4000 4000 5000 6000 6000 "},
        {"SAMISyncAdjust(d, 1000, 3000, 4000) + ':' + syncs(d)", "True:1000 1000 4000 4000 5000 5000 5000 "},
        {"SAMISyncAdjust(d, 'x') + SAMISyncAdjust(d, 10, 0, 'x') + SAMISyncAdjust(d) + ':' + syncs(d)",
         "FalseFalseFalse:1000 1000 3000 3000 4000 5000 5000 "},
        {"SAMISyncFrameRateAdjust(d, 25, 0) + ':' + syncs(d)", "True:25000 25000 75000 75000 100000 125000 125000 "},
        {"SAMISyncFrameRateAdjust(d, 25, 24, 2000, 4000) + ':' + syncs(d)", "True:1000 1000 3125 3125 4167 5000 5000 "},
        {"SAMISyncFrameRateAdjust(d, 'x', 25) + SAMISyncFrameRateAdjust(d, 0, 25) + "
         "SAMISyncFrameRateAdjust(d, 25, 24, 1) + ':' + syncs(d)",
         "FalseFalseTrue:1042 1042 3125 3125 4167 5208 5208 "},
        {"SAMISyncRateAdjust(d, 1000, 2000, 5000, 10000) + ':' + syncs(d)",
         "True:2000 2000 6000 6000 8000 10000 10000 "},
        {"SAMISyncRateAdjust(d, 1000, 2000, 5000) + SAMISyncRateAdjust(d, 1, 2, 'x', 4) + ':' + syncs(d)",
         "FalseFalse:1000 1000 3000 3000 4000 5000 5000 "},
        // The caption walk keeps its place through every kind of shift, a zero shift too: it goes on with the next
        // sync, at its new time.
        {"SAMIStartCaption(d)\nw = TokenGet(SAMINextCaption(d, 1), Char(0), 1)\nSAMISyncAdjust(d, 0)\n"
         "w = w + ' ' + TokenGet(SAMINextCaption(d, 1), Char(0), 1)\nSAMISyncAdjust(d, 500)\n"
         "w = w + ' ' + TokenGet(SAMINextCaption(d, 1), Char(0), 1)\nSAMISyncRateAdjust(d, 0, 0, 1000, 2000)\n"
         "w = w + ' ' + TokenGet(SAMINextCaption(d, 1), Char(0), 1)\nSAMISyncFrameRateAdjust(d, 1, 2)\n"
         "w + ' ' + TokenGet(SAMINextCaption(d, 1), Char(0), 1)",
         "1000 1000 3500 7000 4500"},
    };
    for (const Case& c : cases) {
        VelObjects::ObjectClearAll(true);
        EXPECT_EQ(Run(syncs + QString::fromUtf8(c.Script)), QString::fromUtf8(c.Result)) << c.Script;
    }
    VelObjects::ObjectClearAll(true);
    // A document never loaded has no syncs, so every shift reports False.
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMISyncAdjust(d, 10) + SAMISyncFrameRateAdjust(d, 25, 24) + "
                                 "SAMISyncRateAdjust(d, 1, 2, 3, 4)")),
              QStringLiteral("FalseFalseFalse"));
}

TEST_F(VelSami, CaptionWalkVisitsEverySync) {
    // %1 is the language number. The NUL is replaced by "=" so that each record joins readably.
    // The two calls after the end of the walk must both give an empty string.
    const QString walk = QStringLiteral(
        "d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMIStartCaption(d)\nl = ListCreate()\n"
        "r = SAMINextCaption(d, %1)\nWHILE r != ''\nListAdd(l, StrReplace(r, Char(0), '=', 'a'))\n"
        "r = SAMINextCaption(d, %1)\nEND\nListAdd(l, '[' + SAMINextCaption(d, %1) + SAMINextCaption(d, %1) + ']')\n"
        "ListJoin(l, '|')");
    struct Walk {
        const char* Lang;
        const char* Records;
    };
    // Every sync yields a record even where the chosen language has no text there. The number -3
    // walks like 1, and 3 picks the undeclared XX class, whose only text is "stray".
    const Walk cases[] = {
        {"1", "1000=하나\r\n둘|1000=nbsp|3000=nbsp|3000=nbsp|4000=nbsp|5000=nbsp|5000=nbsp|[]"},
        {"-3", "1000=하나\r\n둘|1000=nbsp|3000=nbsp|3000=nbsp|4000=nbsp|5000=nbsp|5000=nbsp|[]"},
        {"2", "1000=nbsp|1000=one\r\ntwo|3000=nbsp|3000=three|4000=nbsp|5000=nbsp|5000=nbsp|[]"},
        {"3", "1000=nbsp|1000=nbsp|3000=nbsp|3000=nbsp|4000=stray|5000=nbsp|5000=nbsp|[]"},
    };
    for (const Walk& c : cases) {
        VelObjects::ObjectClearAll(true);
        EXPECT_EQ(Run(walk.arg(QLatin1String(c.Lang))), QString::fromUtf8(c.Records)) << c.Lang;
    }
    VelObjects::ObjectClearAll(true);
    // Starting again after the end walks from the first sync; a document never loaded has no captions.
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nWHILE SAMINextCaption(d, 2) != ''\n"
                                 "END\nSAMIStartCaption(d) + TokenGet(SAMINextCaption(d, 2), Char(0), 1) + '|' + "
                                 "SAMINextCaption(d, 'x') + SAMINextCaption(d) + SAMINextCaption(SAMICreate(), 1)")),
              QStringLiteral("True1000|"));
}

TEST_F(VelSami, CleanUpsCountWhatTheyRemoved) {
    // Each cleanup returns the number of paragraphs it removed, with an unreadable or negative
    // argument removing none. SAMIModifyClass gives False in this fixture, even with a class it
    // knows.
    const Case cases[] = {
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMIDeleteClear(d, 2000) + ',' + SAMIDeleteClear(d, 'x')",
         "1,0"},
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMIDeleteClear(d, -5) + ',' + SAMIDeleteDupClear(d) + ',' + "
         "SAMIDeleteNL(d)",
         "0,1,0"},
        {"d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nSAMIModifyClass(d, 'KRCC') + SAMIModifyClass(d)",
         "FalseFalse"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST_F(VelSami, HeaderTemplateAndFormatNames) {
    Write(QStringLiteral("u.txt"), "");
    // GetClassFromHeader takes the class from the ".name {" line, with leading spaces and the dot
    // dropped. It gives ENCC for an empty list and nothing for an unknown list. FileCaptionType
    // says "None" for a missing file or no argument.
    const Case cases[] = {
        {"l = ListCreate()\nEnvClassList(l) + ListJoin(l, ',') + EnvClassList('$list9')", "TrueKRCC,ENCCFalse"},
        {"l = ListCreate()\nEnvClassHeaderLoad('ENCC', l) + ListGet(l, 5) + '|' + GetClassFromHeader(l)",
         "True.ENCC {Name:English; lang:en-US;}|ENCC"},
        // A class the template lacks gets the built-in header.
        {"l = ListCreate()\nEnvClassHeaderLoad('ZZ', l) + GetClassFromHeader(l) + EnvClassHeaderLoad('ZZ')",
         "TrueKRFalse"},
        {"GetClassFromHeader(ListCreate()) + '|' + GetClassFromHeader(StrSplit('  .my-cls {x}')) + '|' + "
         "GetClassFromHeader('$list9')",
         "ENCC|my-cls|"},
        {"FileCaptionType('@two.smi') + FileCaptionType('@a.srt') + FileCaptionType('@a.sub') + "
         "FileCaptionType('@a.stl') + FileCaptionType('@plain.txt') + FileCaptionType('@none') + FileCaptionType() + "
         "FileCaptionType('@a.vtt')",
         "SAMISRTSUBSTLUnknownNoneNoneVTT"},
    };
    Check(std::begin(cases), std::end(cases));
}

// A host that records the class choice, or closes the dialog.
class TChoosingHost : public IVelHost {
public:
    // The class the host reports as chosen; it is returned even when Confirm is false.
    QString Answer;
    bool Confirm = true;
    // Records the class list that SelectEnvClass offered, so the test can check its order.
    QStringList Offered;
    QString SelectDirectory(const QString&) override { return {}; }
    QStringList SelectFiles(const QString&, const QString&, bool) override { return {}; }
    void ShowList(const QStringList&) override {}
    void ProcessEvents() override {}
    bool IsTerminating() override { return false; }
    // Fills in the choice and returns Confirm, the host's OK or cancel.
    bool SelectHeaderClass(const QStringList& classes, QString& chosen) override {
        Offered = classes;
        chosen = Answer;
        return Confirm;
    }
};

TEST_F(VelSami, SelectEnvClassAsksTheHost) {
    TChoosingHost host;
    // The host is removed before the test ends, while the stack object still exists.
    SetDefaultVelHost(&host);
    const QString run = QStringLiteral("'[' + SelectEnvClass() + ']'");
    host.Answer = QStringLiteral("ENCC");
    EXPECT_EQ(Run(run), QStringLiteral("[ENCC]"));
    EXPECT_EQ(host.Offered, QStringList({QStringLiteral("KRCC"), QStringLiteral("ENCC")}));
    // OK with an empty choice falls back to the first class offered.
    host.Answer.clear();  // OK with nothing chosen
    EXPECT_EQ(Run(run), QStringLiteral("[KRCC]"));
    // A cancelled dialog makes SelectEnvClass return an empty string.
    host.Confirm = false;
    EXPECT_EQ(Run(run), QStringLiteral("[]"));
    SetDefaultVelHost(nullptr);
    // Without a display nobody is asked: the first class, as after OK.
    EXPECT_EQ(Run(run), QStringLiteral("[KRCC]"));
}

TEST_F(VelSami, BridgeCallsOnlyWhereTheHostHasTheBridge) {
    // Without a bridge, CalvettaCanHandle is False and CalvettaHandler returns an empty string
    // instead of stopping the script.
    EXPECT_EQ(Run(QStringLiteral("CalvettaCanHandle() + '[' + CalvettaHandler('ACTION', 'ActSave') + ']'")),
              QStringLiteral("False[]"));
    // Called straight without the bridge (the script editor alone, a command-line run): told so.
    for (const char* call : {"x = $Calvetta('INFO', 'SAMIFILENAME')", "RETURN $calvetta ('ACTION', 'SYNC') + 'a'"}) {
        const QString out = Run(QString::fromLatin1(call));
        EXPECT_TRUE(out.startsWith(QLatin1String("ERR:")) && out.contains(QStringLiteral("메인 창이 없는")))
            << call << ": " << out.toStdString();
    }
    // Registering "$Calvetta" on the script makes the bridge present. CalvettaHandler then
    // forwards its arguments unchanged, including an empty third one.
    TVelScript s;
    QStringList seen;
    s.AddFunction(QStringLiteral("$Calvetta"), [&seen](TVelInternalModule& m, QString& r) {
        for (int i = 1; i <= m.ArgCount(); ++i) seen << m.GetArg(i);
        r = QStringLiteral("done");
    });
    s.LoadFromString(
        QStringLiteral("CalvettaCanHandle() + CalvettaHandler('ACTION', 'ActSave', '') + "
                       "CalvettaHandler()"));
    EXPECT_EQ(s.Execute(), QStringLiteral("Truedonedone"));
    // Only the first call contributes arguments: the bare CalvettaHandler() adds none, yet still
    // returns "done".
    EXPECT_EQ(seen, QStringList({QStringLiteral("ACTION"), QStringLiteral("ActSave"), QString()}));
}

// A sandbox without files keeps the names but reads and writes nothing.
TEST_F(VelSami, FileFunctionsObeyTheSandbox) {
    // Lists the functions fill stay within the sandbox's limit.
    TVelScriptOptions small;
    // The check report needs more than 10 rows, so SAMICheckList stops the script on its fourth
    // line.
    small.MaxListCount = 10;
    const QString report = Run(QStringLiteral("d = SAMICreate()\nSAMILoad(d, '@two.smi', '')\nl = ListCreate()\n"
                                              "SAMICheckList(d, l)"),
                               small);
    EXPECT_TRUE(report.startsWith(QLatin1String("ERR:VelScript(4): "))) << report.toStdString();
    TVelScriptOptions options;
    // With the file group removed, each file function returns an empty string and writes nothing.
    // The document handle itself stays valid.
    options.Groups = mgAll & ~mgFiles;
    EXPECT_EQ(Run(QStringLiteral("d = SAMICreate()\n'[' + SAMILoad(d, '@two.smi') + FileCaptionType('@a.srt') + "
                                 "SAMIImportSrt(d, '@a.srt', 'KRCC') + SAMISave(d, '@s.smi') + ']' + SAMIValid(d)"),
                  options),
              QStringLiteral("[]True"));
    EXPECT_FALSE(QFile::exists(P("s.smi")));
}

}  // namespace
