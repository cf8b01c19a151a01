// Decoding by byte-order mark, code page 949 both ways, and atomic writes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "document/Errors.h"
#include "document/TextFile.h"

namespace {

const QString kKorean = QStringLiteral("가나다 똠방각하 English\r\n둘째 줄");

// The mark decides; without one valid UTF-8 with a multi-byte sequence is UTF-8, anything else code page 949.
// Lossless tells whether every byte was read, so a caller knows writing the text back would change the file.
TEST(TextFile, DecodesByMarkThenUtf8ThenCodePage949) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TTextEncoding enc;
        bool be;
        bool lossless;
        QString text;  // null: not compared
    };
    const QByteArray utf8 = QStringLiteral("FONT_NAME=굴림\r\n똠").toUtf8();
    const Case cases[] = {
        {"utf8 mark", QByteArray("\xEF\xBB\xBF") + QStringLiteral("한글").toUtf8(), TTextEncoding::encUtf8, false, true,
         QStringLiteral("한글")},
        {"utf16le mark", QByteArray("\xFF\xFE\x5C\xD5\x00\xAE", 6), TTextEncoding::encUnicode, false, true,
         QStringLiteral("한글")},
        {"utf16be mark", QByteArray("\xFE\xFF\xD5\x5C\xAE\x00", 6), TTextEncoding::encUnicode, true, true,
         QStringLiteral("한글")},
        {"cp949", QByteArray("\xC7\xD1\xB1\xDB"), TTextEncoding::encDefault, false, true, QStringLiteral("한글")},
        {"utf8 without mark", utf8, TTextEncoding::encUtf8, false, true, QStringLiteral("FONT_NAME=굴림\r\n똠")},
        {"ascii", QByteArray("a=1\r\n"), TTextEncoding::encDefault, false, true, QStringLiteral("a=1\r\n")},
        {"empty", QByteArray(), TTextEncoding::encDefault, false, true, QString()},
        // Valid UTF-8 up to a stray byte: not UTF-8, so code page 949, which cannot read all of it either.
        {"utf8 with a bad byte", utf8 + "\xFF", TTextEncoding::encDefault, false, false, QString()},
        {"cp949 bad byte", QByteArray("a\xFF"), TTextEncoding::encDefault, false, false, QStringLiteral("a\uFFFD")},
        {"cut-off cp949", QByteArray("A\xC7"), TTextEncoding::encDefault, false, false, QStringLiteral("A\uFFFD")},
        {"utf8 mark, bad byte",
         QByteArray("\xEF\xBB\xBF"
                    "a\xFF"),
         TTextEncoding::encUtf8, false, false, QString()},
        // U+FFFD written in the file is a character like any other; a sequence cut off at the end is a loss.
        {"utf8 mark, replacement character written",
         QByteArray("\xEF\xBB\xBF"
                    "a\xEF\xBF\xBD"),
         TTextEncoding::encUtf8, false, true, QStringLiteral("a\uFFFD")},
        {"utf8 mark, cut-off character",
         QByteArray("\xEF\xBB\xBF"
                    "a\xED\x95"),
         TTextEncoding::encUtf8, false, false, QString()},
        {"utf16 odd length",
         QByteArray("\xFF\xFE"
                    "A\0B",
                    5),
         TTextEncoding::encUnicode, false, false, QString()},
        // UTF-16 whose mark was lost reads without a decoding error, but its NUL bytes give it away.
        {"utf16 without mark", QByteArray("F\0O\0N\0T\0", 8), TTextEncoding::encDefault, false, false, QString()},
    };
    for (const Case& c : cases) {
        TTextFormat f;
        f.Lossless = !c.lossless;  // set by the decoding either way
        const QString text = DecodeText(c.bytes, &f);
        EXPECT_EQ(f.Encoding, c.enc) << c.name;
        EXPECT_EQ(f.BigEndian, c.be) << c.name;
        EXPECT_EQ(f.Lossless, c.lossless) << c.name;
        if (!c.text.isNull()) EXPECT_EQ(text, c.text) << c.name;
    }
}

// The corpus files come from the web without a mark: each reads as the UTF-8 it is, with nothing lost.
TEST(TextFile, CorpusFilesWithoutAMarkReadAsUtf8) {
    const QString folder = QStringLiteral(CALVETTA_CORPUS "/sami/");
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.smi")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        TTextFormat format;
        EXPECT_EQ(ReadTextFile(folder + name, &format), QString::fromUtf8(bytes)) << name.toStdString();
        EXPECT_TRUE(format.Lossless) << name.toStdString();
        const bool ascii = QString::fromUtf8(bytes) == QString::fromLatin1(bytes);
        EXPECT_EQ(format.Encoding, ascii ? TTextEncoding::encDefault : TTextEncoding::encUtf8) << name.toStdString();
    }
}

TEST(TextFile, Cp949ReportsWhetherEveryByteWasRead) {
    bool lossless = true;
    EXPECT_EQ(Cp949ToUnicode("\xC7\xD1", 2, &lossless), QStringLiteral("한"));
    EXPECT_TRUE(lossless);
    EXPECT_EQ(Cp949ToUnicode("8\xA2\xE8", 3, &lossless), QStringLiteral("8\uFFFD"));
    EXPECT_FALSE(lossless);
}

TEST(TextFile, Cp949BadSequencesNeverRunPastTheInput) {
    // glibc consumes some bad sequences whole before reporting them; each becomes one replacement character.
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("8\xA2\xE8"), QStringLiteral("8\uFFFD")},
        {QByteArray("\xB0"), QStringLiteral("\uFFFD")},
        {QByteArray("a\xFF"), QStringLiteral("a\uFFFD")},
        {QByteArray("\xC7\xD1\xA2"), QStringLiteral("한\uFFFD")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp949ToUnicode(c.bytes.constData(), c.bytes.size()), c.text) << c.bytes.toHex().constData();
}

TEST(TextFile, Cp949KeepsCharactersOutsideEucKr) {
    // 똠 is in code page 949 but not in EUC-KR; a lossy codec drops it.
    QByteArray bytes;
    ASSERT_TRUE(UnicodeToCp949(kKorean, bytes));
    EXPECT_EQ(Cp949ToUnicode(bytes.constData(), bytes.size()), kKorean);
}

TEST(TextFile, Cp949BadBytesBecomeReplacementCharacters) {
    const QByteArray bytes("A\xC7", 2);  // cut-off double byte
    EXPECT_EQ(Cp949ToUnicode(bytes.constData(), bytes.size()), QStringLiteral("A\uFFFD"));
}

TEST(TextFile, AnsiRefusesCharactersItCannotHold) {
    const QString text = QStringLiteral("첫 줄\r\n둘째 \u00E9\U0001F600 줄");
    try {
        EncodeText(text, TTextEncoding::encDefault);
        FAIL() << "no error";
    } catch (const EEncodingError& e) {
        EXPECT_EQ(e.CharIndex, text.indexOf(QChar(0xE9)));
        EXPECT_TRUE(e.Message.contains(QStringLiteral("2번째 줄"))) << e.what();
    }
}

TEST(TextFile, RoundTripsEveryEncodingThroughAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.smi"));
    for (TTextFormat f :
         {TTextFormat{TTextEncoding::encDefault, false}, TTextFormat{TTextEncoding::encUtf8, false},
          TTextFormat{TTextEncoding::encUnicode, false}, TTextFormat{TTextEncoding::encUnicode, true}}) {
        WriteTextFile(path, kKorean, f);
        TTextFormat read;
        EXPECT_EQ(ReadTextFile(path, &read), kKorean);
        EXPECT_EQ(read.Encoding, f.Encoding);
        EXPECT_EQ(read.BigEndian, f.BigEndian);
    }
}

// A file with the UTF-8 mark is decoded while it is read, in pieces of 64 KB: a piece boundary inside a
// sequence, a bad byte or a mark at a boundary must give the text (and the lossless flag) that decoding the
// whole file gives.
TEST(TextFile, MarkedUtf8ReadsAsTheWholeFileDecodes) {
    const QByteArray piece(65536, 'a');
    QByteArray korean;  // 3- and 4-byte sequences, so every offset of a boundary falls in one somewhere
    while (korean.size() < 200000) korean += "한글 \xF0\x9F\x98\x80 똠";
    struct Case {
        const char* name;
        QByteArray body;  // what follows the mark
    };
    const Case cases[] = {
        {"nothing after the mark", ""},
        {"a second mark right after it",
         "\xEF\xBB\xBF"
         "abc"},
        {"sequences across boundaries, offset 0", korean},
        {"sequences across boundaries, offset 1", "x" + korean},
        {"sequences across boundaries, offset 2", "xy" + korean},
        {"a mark where the second piece starts", piece + "\xEF\xBB\xBF"
                                                         "b"},
        {"a cut-off sequence at the boundary", piece.left(65535) + "\xE0\x80"
                                                                   "zz"},
        {"a 4-byte sequence at the boundary", piece.left(65534) + "\xF0\x9F\x98\x80"
                                                                  "z"},
        {"stray continuation bytes at the boundary", piece.left(65534) + "\x80\x80\x80"
                                                                         "z"},
        {"a cut-off sequence at the end", piece + "abc\xE0\x80"},
        {"a bad lead byte at the boundary", piece.left(65535) + "\xF8\x80"
                                                                "z"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marked.srt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = "\xEF\xBB\xBF" + c.body;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        TTextFormat whole, read;
        const QString expected = DecodeText(bytes, &whole);
        EXPECT_EQ(ReadTextFile(path, &read), expected);
        EXPECT_EQ(read.Encoding, TTextEncoding::encUtf8);
        EXPECT_EQ(read.Lossless, whole.Lossless);
    }
}

TEST(TextFile, FailedWriteLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.smi"));
    WriteTextFile(path, QStringLiteral("old"), TTextFormat{});
    EXPECT_THROW(WriteTextFile(path, QStringLiteral("new \U0001F600"), TTextFormat{}), EEncodingError);
    EXPECT_EQ(ReadTextFile(path), QStringLiteral("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    EXPECT_THROW(ReadTextFile(dir.filePath(QStringLiteral("missing.smi"))), EFileError);
    EXPECT_THROW(WriteFileAtomic(dir.filePath(QStringLiteral("no/such/folder.smi")), "x"), EFileError);
}

// File names are bytes; one that is not UTF-8 must come back as the same bytes.
TEST(TextFile, FileNamesKeepTheirBytes) {
    const QByteArray names[] = {
        "caf\xE9.vel",           // Latin-1
        "\xC7\xD1\xB1\xDB.smi",  // code page 949
        "\xED\x95",              // a UTF-8 sequence cut short
        "\xED\xA0\x80.smi",      // an encoded surrogate is not UTF-8 either
        "\xF0\x9F\x98\x80 \xFF/a",
        "/tmp/\xED\x95\x9C\xEA\xB8\x80.smi",  // valid UTF-8: decoded as such
    };
    for (const QByteArray& n : names) {
        const QString decoded = DecodeFileName(n);
        EXPECT_EQ(EncodeFileName(decoded), n) << n.toHex().constData();
        if (QByteArrayView(n).isValidUtf8()) EXPECT_EQ(decoded, QString::fromUtf8(n));
    }
    EXPECT_EQ(DecodeFileName("caf\xE9"), QStringLiteral("caf") + QChar(0xDCE9));
    // A character outside the basic plane is a surrogate pair, never taken for an escaped byte.
    EXPECT_EQ(EncodeFileName(QStringLiteral("\U0001F600")), QByteArray("\xF0\x9F\x98\x80"));
}

TEST(TextFile, DroppedFileUrlsKeepTheBytesOfTheirNames) {
    const QByteArray names[] = {"/tmp/caf\xE9 x.smi", "/tmp/\xED\x95\x9C %25.smi", "/tmp/\xC7\xD1#1.smi"};
    for (const QByteArray& n : names) {
        const QUrl url = QUrl::fromEncoded("file://" + n.toPercentEncoding("/"));
        ASSERT_TRUE(url.isLocalFile()) << n.constData();
        EXPECT_EQ(EncodeFileName(FileNameFromUrl(url)), n) << n.toHex().constData();
    }
    EXPECT_EQ(FileNameFromUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/한 글.smi"))), QStringLiteral("/tmp/한 글.smi"));
}

TEST(TextFile, AFileWhoseNameIsNotUtf8IsReadAndReplaced) {
    QTemporaryDir dir;
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xE9.smi";
    const int fd = open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\xC7\xD1", 2), 2);
    close(fd);
    const QString name = DecodeFileName(raw);
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(ReadTextFile(name), QStringLiteral("한"));
    WriteTextFile(name, QStringLiteral("둘"), TTextFormat{});
    EXPECT_EQ(ReadTextFile(name), QStringLiteral("둘"));
    // Replaced under its own name, nothing written beside it (QDir cannot list such names: the system can).
    int entries = 0;
    if (DIR* d = opendir(QFile::encodeName(dir.path()).constData())) {
        while (const dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
                ++entries;
                EXPECT_STREQ(e->d_name, "caf\xE9.smi");
            }
        closedir(d);
    }
    EXPECT_EQ(entries, 1);
    unlink(raw.constData());  // QTemporaryDir cannot reach such a name
}

mode_t ModeOf(const QString& name) {
    struct stat st {};
    return stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Replacing a file keeps what its owner set: its permissions, and a read-only file is not replaced at all,
// also not by the superuser (for whom every file is writable).
TEST(TextFile, ReplacingAFileKeepsItsModeAndRefusesReadOnlyFiles) {
    struct Case {
        mode_t mode;
        bool readOnly;
    };
    const Case cases[] = {{0600, false}, {0640, false}, {0664, false}, {0755, false},
                          {0444, true},  {0400, true},  {0555, true}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.smi"));
        WriteTextFile(path, QStringLiteral("old"), TTextFormat{});
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.mode), 0);
        EXPECT_EQ(IsReadOnlyFile(path), c.readOnly) << std::oct << c.mode;
        if (c.readOnly) {
            try {
                WriteTextFile(path, QStringLiteral("new"), TTextFormat{});
                ADD_FAILURE() << "replaced a read-only file, mode " << std::oct << c.mode;
            } catch (const EFileError& e) {
                EXPECT_TRUE(e.Message.contains(QStringLiteral("읽기 전용"))) << e.what();
            }
            EXPECT_EQ(ReadTextFile(path), QStringLiteral("old"));
        } else {
            WriteTextFile(path, QStringLiteral("new"), TTextFormat{});
            EXPECT_EQ(ReadTextFile(path), QStringLiteral("new"));
        }
        EXPECT_EQ(ModeOf(path), c.mode) << std::oct << c.mode;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(TextFile, ANewFileGetsTheUsualModeAndALinkStaysALink) {
    QTemporaryDir dir;
    const mode_t mask = umask(022);
    const QString fresh = dir.filePath(QStringLiteral("new.smi"));
    WriteTextFile(fresh, QStringLiteral("x"), TTextFormat{});
    umask(mask);
    EXPECT_EQ(ModeOf(fresh), 0644u);

    const QString target = dir.filePath(QStringLiteral("real.smi"));
    const QString link = dir.filePath(QStringLiteral("link.smi"));
    WriteTextFile(target, QStringLiteral("old"), TTextFormat{});
    ASSERT_TRUE(QFile::link(QStringLiteral("real.smi"), link));  // relative, as people make them
    WriteTextFile(link, QStringLiteral("new"), TTextFormat{});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadTextFile(target), QStringLiteral("new"));
}

// A pipe has no size to go by: the whole of a text longer than one read arrives.
TEST(TextFile, APipeIsReadToItsEnd) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.smi"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QString text;
    for (int i = 0; i < 20000; ++i) text += QStringLiteral("%1번째 줄\r\n").arg(i);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    ASSERT_GT(bytes.size(), 200000);
    std::thread writer([&] {
        const int fd = open(QFile::encodeName(pipe).constData(), O_WRONLY);
        if (fd < 0) return;
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.constData() + done, std::min<qsizetype>(bytes.size() - done, 7000));
            if (n <= 0) break;
            done += n;
        }
        close(fd);
    });
    TTextFormat format;
    const QString read = ReadTextFile(pipe, &format);
    writer.join();
    EXPECT_EQ(read, text);
    EXPECT_TRUE(format.Lossless);
}

// Only a plain file is replaced: a pipe (as a device) stays what it is.
TEST(TextFile, OnlyAPlainFileIsReplaced) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.smi"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_THROW(WriteTextFile(pipe, QStringLiteral("x"), TTextFormat{}), EFileError);
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_THROW(WriteTextFile(dir.path(), QStringLiteral("x"), TTextFormat{}), EFileError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              1);
}

TEST(TextFile, TheSuperuserSavingAnotherUsersFileLeavesItTheirs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theirs.smi"));
    WriteTextFile(path, QStringLiteral("old"), TTextFormat{});
    const QByteArray raw = QFile::encodeName(path);
    ASSERT_EQ(chown(raw.constData(), 65534, 65534), 0);
    ASSERT_EQ(chmod(raw.constData(), 0600), 0);
    WriteTextFile(path, QStringLiteral("new"), TTextFormat{});
    struct stat st {};
    ASSERT_EQ(stat(raw.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadTextFile(path), QStringLiteral("new"));
}

TEST(TextFile, WriteErrorsSayWhatWentWrong) {
    struct Case {
        int err;
        const char* says;
    };
    const Case cases[] = {
        {ENOSPC, "디스크 공간이 부족합니다"}, {EDQUOT, "디스크 공간이 부족합니다"}, {EFBIG, "파일이 너무 큽니다"},
        {EROFS, "읽기 전용 파일 시스템"},     {EACCES, "권한이 없습니다"},
    };
    for (const Case& c : cases) EXPECT_TRUE(FileErrorText(c.err).contains(QString::fromUtf8(c.says))) << c.err;
    EXPECT_FALSE(FileErrorText(EIO).isEmpty());
}

// A write that fails half-way (here: over the file size limit, the nearest thing to a full disk a test can
// make) names its cause and leaves the old file and no temporary file behind.
TEST(TextFile, AWriteThatFailsHalfWayKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.smi"));
    WriteTextFile(path, QStringLiteral("old"), TTextFormat{});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        try {
            WriteFileAtomic(path, QByteArray(100000, 'x'));
        } catch (const EFileError& e) {
            _exit(e.Message.contains(QStringLiteral("파일이 너무 큽니다")) ? 0 : 1);
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no error raised, 1: wrong message";
    EXPECT_EQ(ReadTextFile(path), QStringLiteral("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("big.smi")}));
}

}  // namespace
