// Format detection, and every corpus file of the imported formats: recognised, imported, and for one
// file per format the whole SAMI document compared with a golden file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "ConvertTestUtil.h"
#include "app/Env.h"
#include "document/TextFile.h"

namespace {

// The flag says whether the text is the whole file. SRT times may have one-digit fields, a period,
// a short fraction or no blanks at the arrow. Whichever deciding line comes first wins: an SRT
// line before <SAMI> gives SRT, and <sami> in any case before an SRT line gives SAMI. In a partial
// read, six case-sensitive script marker lines decide, five do not, and events need their Format
// line and the script's start. A whole short script is accepted with fewer markers.
TEST(Detect, FirstDecidingLineWins) {
    struct {
        const char* name;
        const char* text;
        bool wholeFile;
        int code;
    } cases[] = {
        {"SRT", "1\n00:00:01,000 --> 00:00:02,000\nHi\n", true, ifSrt},
        {"SRT with one-digit fields", "1\n0:00:1,000 --> 0:00:02,000\nHi\n", true, ifSrt},
        {"SRT with a period", "1\n00:00:01.000 --> 00:00:02.000\nHi\n", true, ifSrt},
        {"SRT with a short fraction and no blanks at the arrow", "1\n00:00:01,5-->00:00:02,50\nHi\n", true, ifSrt},
        {"SRT line before <SAMI>", "00:00:01,000 --> 00:00:02,000\n<SAMI>\n", true, ifSrt},
        {"SAMI in any case", "<sami>\n00:00:01,000 --> 00:00:02,000\n", true, ifSAMI},
        {"MicroDVD", "{0}{25}Hi\n", true, ifSub},
        {"SubRip text", "[SUBTITLE]\n00:00:01.00,00:00:02.00\nHi\n", true, ifSubRip},
        {"STL", "$FontName = Arial\n00:00:01:00 , 00:00:02:00 , Hi\n", true, ifSTL},
        {"RT one line per cue", "<clear/><time begin=\"00:00:01.00\" end=\"00:00:02.00\"/>Hi\n", true, ifRT},
        {"RT window", "<window duration=\"00:00:30.00\">\n<time begin=\"1\"/>Hi\n", true, ifRT},
        {"RT time tag first", "<time begin=\"00:00:01.00\" end=\"00:00:02.00\"/><clear/>Hi\n", true, ifRT},
        {"six SSA marker lines", "[Script Info]\nScriptType: v4.00+\n[Events]\nDialogue: a\nDialogue: b\nDialogue: c\n",
         false, ifASS},
        {"five marker lines of a longer file",
         "[Script Info]\nScriptType: v4.00+\n[Events]\nDialogue: a\nDialogue: b\n", false, ifNone},
        {"a whole short script",
         "[Script Info]\n[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,a\n", true, ifASS},
        {"indented marker lines",
         " [Script Info]\n ScriptType: v4.00+\n x: y\n [Events]\n Dialogue: a\n Dialogue: b\n Dialogue: c\n", false,
         ifASS},
        {"lower-case dialogue is no marker",
         "[Script Info]\n[Events]\ndialogue: a\ndialogue: b\ndialogue: c\ndialogue: d\n", true, ifNone},
        {"plain text", "Hello\nWorld\n", true, ifNone},
        {"a script whose events stand after many styles",
         "[Script Info]\nScriptType: v4.00+\n[V4+ Styles]\nFormat: Name\nStyle: a\nStyle: b\nStyle: c\nStyle: d\n"
         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: 0,0:00:01.00,0:00:02.00,a,,0,0,0,,Hi\n",
         false, ifASS},
        {"events without their format line", "[Script Info]\nScriptType: v4.00+\n[Events]\nDialogue: a\n", false,
         ifNone},
        {"events and dialogue without the script's start", "[Events]\nFormat: Start, End, Text\nDialogue: a\n", false,
         ifNone},
    };
    // The case name goes into the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(DetectSubtitleFormatText(QString::fromUtf8(c.text), c.wholeFile), c.code) << c.name;
}

// Gives each test its own temporary directory, removed with the fixture.
class DetectFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A failed open is recorded as a test failure, but the path is still returned so the caller's
    // check reports it.
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

// Detection reads a file from disk, within limits of bytes and of lines, and a large file is still
// judged by its start.
TEST_F(DetectFile, LimitsOfWhatIsRead) {
    const QByteArray cue("1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n");
    EXPECT_EQ(DetectSubtitleFormat(Write("a.srt", cue)), ifSrt);
    // 4100 blanks before the cue put it past what is examined, so nothing is found.
    EXPECT_EQ(DetectSubtitleFormat(Write("late.srt", QByteArray(4100, ' ') + "\n" + cue)), ifNone);
    // 400 newlines with each pair turned into "x\n" give 200 lines of "x" before the cue, which is
    // past the line limit.
    EXPECT_EQ(DetectSubtitleFormat(Write("lines.srt", QByteArray(200 * 2, '\n').replace("\n\n", "x\n") + cue)), ifNone);
    // Only the start of a large file is read.
    EXPECT_EQ(DetectSubtitleFormat(Write("big.srt", cue + QByteArray(10485761, ' '))), ifSrt);
    EXPECT_EQ(DetectSubtitleFormat(Write("big.smi", "<SAMI>\r\n" + QByteArray(10485761, ' '))), ifSAMI);
    // A missing path and a directory both give ifNone rather than an error.
    EXPECT_EQ(DetectSubtitleFormat(dir.filePath(QStringLiteral("missing.srt"))), ifNone);
    EXPECT_EQ(DetectSubtitleFormat(dir.path()), ifNone);
    // A short script is only recognised when the whole file was read.
    const QByteArray script("[Script Info]\n[Events]\nDialogue: 0:00:01.00,0:00:02.00,a\n");
    EXPECT_EQ(DetectSubtitleFormat(Write("short.ass", script)), ifASS);
    // 5000 trailing newlines make the read partial, and the short script's few markers then do not
    // decide.
    EXPECT_EQ(DetectSubtitleFormat(Write("long.ass", script + QByteArray(5000, '\n'))), ifNone);
    // A script's events after kilobytes of embedded fonts or of styles: read on to them.
    const QByteArray events("[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                            "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n");
    QByteArray fonts("[Script Info]\nScriptType: v4.00+\n\n[Fonts]\nfontname: a.ttf\n");
    // 2000 lines of embedded data stand between the script's start and its events.
    for (int i = 0; i < 2000; ++i) fonts += "M)%!;/8V!8,8Q/^:H\\!J\n";
    EXPECT_EQ(DetectSubtitleFormat(Write("fonts.ass", fonts + "\n" + events)), ifASS);
    QByteArray styles("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\n");
    for (int i = 0; i < 200; ++i) styles += "Style: Style number " + QByteArray::number(i) + ",Arial,20\n";
    EXPECT_EQ(DetectSubtitleFormat(Write("styles.ass", styles + "\n" + events)), ifASS);
    // Styles alone, with no Events section after them, are not a script.
    EXPECT_EQ(DetectSubtitleFormat(Write("no_events.ass", styles)), ifNone);
}

// A pipe is never opened (opening one that nobody writes to waits for ever), and a name that is not UTF-8 reaches
// the file as it does for opening and saving. What is read for the decision is what the import gets.
TEST_F(DetectFile, OnlyRegularFilesAreReadWhateverTheirNames) {
    // The cue has CRLF endings, and the bytes read back must match it exactly.
    const QByteArray cue("1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n");
    // The byte 0xE9 is not valid UTF-8. The name is made from raw bytes, and the file is created
    // through EncodeFileName, so detection, reading and import must each reach it from the
    // QString.
    const QString latin1 = DecodeFileName(QFile::encodeName(dir.path()) + "/caf\xE9.srt");
    {
        const int fd = ::open(EncodeFileName(latin1).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, cue.constData(), size_t(cue.size())), ssize_t(cue.size()));
        ::close(fd);
    }
    EXPECT_EQ(DetectSubtitleFormat(latin1), ifSrt);
    const TSubtitleFile read = ReadSubtitleFile(latin1);
    EXPECT_EQ(read.Format, ifSrt);
    // ReadSubtitleFile returns the file's bytes unchanged, and the format it gives agrees with
    // DetectSubtitleFormat.
    EXPECT_EQ(read.Bytes, cue);
    EXPECT_TRUE(read.Error.isEmpty());
    TSAMIFile doc;
    EXPECT_TRUE(ImportFile(doc, ifSrt, latin1, TImportOptions()).Imported);

    const QString fifo = dir.filePath(QStringLiteral("pipe.srt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A writer with a cue ready: a reader that opens the pipe gets the cue (and the test no hang).
    std::thread writer([&] {
        // A write-only open of a FIFO blocks until a reader opens it, so this thread waits until
        // detection or the release below opens the pipe.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        // If the open fails the thread just ends, so join still returns.
        if (fd < 0) return;
        (void)!::write(fd, cue.constData(), size_t(cue.size()));
        ::close(fd);
    });
    // Detection, reading and import all refuse the pipe: no format, no bytes, and import throws
    // EFileError.
    EXPECT_EQ(DetectSubtitleFormat(fifo), ifNone);
    const TSubtitleFile piped = ReadSubtitleFile(fifo);
    EXPECT_EQ(piped.Format, ifNone);
    EXPECT_TRUE(piped.Bytes.isEmpty());
    EXPECT_THROW(ImportFile(doc, ifSrt, fifo, TImportOptions()), EFileError);
    // A nonblocking read-only open lets the writer's blocking open finish, so the thread can be
    // joined; the descriptor is closed after the join.
    const int release = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(release);
    // /dev/zero is a character device with no end of file, so it too must give no format.
    EXPECT_EQ(ReadSubtitleFile(QStringLiteral("/dev/zero")).Format, ifNone);
}

// frameRate is set only for the frame-counted formats (MicroDVD and STL) and is 0 elsewhere; cues
// is the number of cues the import must report.
struct TCorpusCase {
    const char* file;
    int code;
    double frameRate;
    int cues;
    const char* golden;  // in tests/data/convert, or nullptr
};

// Paths are relative to CALVETTA_CORPUS. The .ssa file uses the ifASS code, since SSA and ASS
// share one format.
const TCorpusCase kCorpus[] = {
    {"srt/typical_extra_blank_line.srt", ifSrt, 0, 3, nullptr},
    {"srt/typical_missing_sequence.srt", ifSrt, 0, 3, "srt_typical_missing_sequence.smi"},
    {"srt/typical_utf16be.srt", ifSrt, 0, 3, nullptr},
    {"srt/typical_with_byte_order_mark.srt", ifSrt, 0, 3, nullptr},
    {"srt/utf16.srt", ifSrt, 0, 1, nullptr},
    {"sub/sub_microdvd_with_styles.sub", ifSub, 23.976, 2, "sub_microdvd_with_styles.smi"},
    {"sub/subsrt_sample.sub", ifSub, 25.0, 5, nullptr},
    {"subviewer/sub_viewer.sub", ifSubRip, 0, 2, nullptr},
    {"subviewer/sub_viewer_with_headers.sub", ifSubRip, 0, 2, "subviewer_with_headers.smi"},
    {"stl/stl.stl", ifSTL, 25.0, 2, nullptr},
    {"stl/stl_with_comments.stl", ifSTL, 25.0, 2, "stl_with_comments.smi"},
    {"rt/simple.rt", ifRT, 0, 3, "rt_simple.smi"},
    {"ass/ass_different_format3.ass", ifASS, 0, 1, nullptr},
    {"ass/positioning.ass", ifASS, 0, 6, nullptr},
    {"ass/subsrt_sample.ass", ifASS, 0, 1, nullptr},
    {"ass/typical.ass", ifASS, 0, 3, "ass_typical.smi"},
    {"ssa/subsrt_sample.ssa", ifASS, 0, 1, "ssa_subsrt_sample.smi"},
};

// The format code expected for each file is both what detection must return and what the file is
// imported as.
TEST(Corpus, EveryFileIsRecognisedAndImports) {
    for (const TCorpusCase& c : kCorpus) {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(CALVETTA_CORPUS "/") + QString::fromLatin1(c.file);
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(DetectSubtitleFormat(path), c.code);
        TSAMIFile doc;
        TImportOptions o;
        // Every case is imported with the same header, and the golden files hold that header too.
        o.Header = DefaultHeader(QStringLiteral("golden"));
        o.FrameRate = c.frameRate;
        const TImportResult r = ImportFile(doc, c.code, path, o);
        ASSERT_TRUE(r.Imported);
        EXPECT_EQ(r.Cues, c.cues);
        EXPECT_EQ(r.OutOfRange, 0);
        // Every cue comes back out of the SRT export with its text.
        const QString srt = SrtText(doc, doc.GetLangKind(0));
        // Each imported cue must come out of the SRT export once, so the arrow count equals the
        // cue count.
        EXPECT_EQ(srt.count(QStringLiteral(" --> ")), c.cues);
        if (!c.golden) continue;
        const QString goldenPath = QStringLiteral(CALVETTA_TEST_DATA "/convert/") + QString::fromLatin1(c.golden);
        const QString written = doc.WriteText();
        // With CALVETTA_WRITE_GOLDEN set, the golden file is rewritten in UTF-8 from this run's
        // output, and the comparison below then checks the output against itself.
        if (qEnvironmentVariableIsSet("CALVETTA_WRITE_GOLDEN")) {
            TTextFormat f;
            f.Encoding = TTextEncoding::encUtf8;
            WriteTextFile(goldenPath, written, f);
        }
        // The whole written SAMI text must equal the golden file, header included.
        EXPECT_EQ(written, ReadTextFile(goldenPath));
    }
}

}  // namespace
