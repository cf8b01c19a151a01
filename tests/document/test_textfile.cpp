// Decoding by byte-order mark, code page 949 both ways, and atomic writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "document/Errors.h"
#include "document/TextFile.h"

namespace {

const QString kKorean = QStringLiteral("가나다 똠방각하 English\r\n둘째 줄");

TEST(TextFile, DecodesByByteOrderMarkOnly) {
    struct Case {
        QByteArray bytes;
        TTextEncoding enc;
        bool be;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF") + QStringLiteral("한글").toUtf8(), TTextEncoding::encUtf8, false,
         QStringLiteral("한글")},
        {QByteArray("\xFF\xFE\x5C\xD5\x00\xAE", 6), TTextEncoding::encUnicode, false, QStringLiteral("한글")},
        {QByteArray("\xFE\xFF\xD5\x5C\xAE\x00", 6), TTextEncoding::encUnicode, true, QStringLiteral("한글")},
        {QByteArray("\xC7\xD1\xB1\xDB"), TTextEncoding::encDefault, false, QStringLiteral("한글")},
        // UTF-8 without a mark is read as code page 949, never guessed.
        {QStringLiteral("한").toUtf8(), TTextEncoding::encDefault, false, QString()},
        {QByteArray(), TTextEncoding::encDefault, false, QString()},
    };
    for (const Case& c : cases) {
        TTextFormat f;
        const QString text = DecodeText(c.bytes, &f);
        EXPECT_EQ(f.Encoding, c.enc) << c.bytes.toHex().constData();
        EXPECT_EQ(f.BigEndian, c.be);
        if (!c.text.isNull()) EXPECT_EQ(text, c.text);
    }
    EXPECT_NE(DecodeText(QStringLiteral("한").toUtf8()), QStringLiteral("한"));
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

}  // namespace
