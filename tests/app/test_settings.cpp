// The settings store: lookups without regard to case, encodings kept, atomic write-back, the table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "app/IniStore.h"
#include "app/Settings.h"
#include "document/TextFile.h"

namespace {

// Reads a whole file for byte comparisons; a failed open is reported with the file name, and the
// caller still gets the (empty) result of readAll to compare against.
QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Writes exact bytes with no conversion, so each test controls the encoding, byte-order mark and
// line ends itself. ASSERT_TRUE inside a void helper only returns from this helper, not from the
// calling test.
void WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Shared sample: CR LF line ends, a comment line before the first section, a blank line between
// sections, Korean values, a key holding '+', and a value that starts with a space. Several tests
// parse it, and one encodes it and compares the bytes written back.
const QString kSample = QStringLiteral(
    "; 설정 파일\r\n"
    "[Calvetta]\r\n"
    "FONT_NAME=맑은 고딕\r\n"
    "LOG_LEVEL=2\r\n"
    "MOVIE_FOLDER=/home/사용자/영상\r\n"
    "\r\n"
    "[SHORTKEY]\r\n"
    "CTRL+8=<font color=\"red\">똠방각하</font>\r\n"
    "CTRL+9= 앞에 빈칸\r\n");

// Section and key names match whatever their case ("calvetta", "CALVETTA"), while Sections returns
// the names spelled as the file has them.
TEST(IniStore, FindsSectionsAndKeysWithoutRegardToCase) {
    TIniStore ini;
    ini.LoadFromText(kSample);
    EXPECT_EQ(ini.ReadString(QStringLiteral("calvetta"), QStringLiteral("font_name"), QString()),
              QStringLiteral("맑은 고딕"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CALVETTA"), QStringLiteral("LOG_LEVEL"), 0), 2);
    // The cfg rows carry their own section and key, so this finds CTRL+8 under [SHORTKEY] without
    // naming either.
    EXPECT_EQ(ini.Read(cfg::SHORTKEY_CTRL_8), QStringLiteral("<font color=\"red\">똠방각하</font>"));
    // Only the key side is cut at '='; the space after '=' stays part of the value.
    EXPECT_EQ(ini.Read(cfg::SHORTKEY_CTRL_9), QStringLiteral(" 앞에 빈칸")) << "a value is kept as written";
    EXPECT_EQ(ini.Sections(), QStringList({QStringLiteral("Calvetta"), QStringLiteral("SHORTKEY")}));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("shortkey"), QStringLiteral("ctrl+8")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("shortkey"), QStringLiteral("ctrl+0")));
}

// The sample holds none of these keys, so each table read returns that row's default text,
// converted to the requested type.
TEST(IniStore, AbsentKeysGiveTheirDefaults) {
    TIniStore ini;
    ini.LoadFromText(kSample);
    EXPECT_EQ(ini.ReadInteger(cfg::W_WIDTH), 858);
    EXPECT_EQ(ini.ReadInteger(cfg::DELAY), -500);
    EXPECT_TRUE(ini.ReadBool(cfg::CHECKBR));
    EXPECT_TRUE(ini.ReadBool(cfg::AUTO_SAVE));
    EXPECT_EQ(ini.ReadInteger(cfg::AUTO_SAVE_SECONDS), 20);
    EXPECT_EQ(ini.Read(cfg::OUTLINE_COLOR), QStringLiteral("#0F0F0F"));
    EXPECT_EQ(ini.Read(cfg::SE_FONT_NAME), QStringLiteral("돋움체"));
    EXPECT_EQ(ini.Read(cfg::ONMOVESAMI), QStringLiteral("Shift+Ctrl+J"));
    EXPECT_EQ(ini.Read(cfg::CustomColorP), QStringLiteral("white"));
}

// Each value is stored, then read back with default 99 for integers and true for booleans.
// Surrounding spaces are ignored (" 7 " gives 7), and a leading '$' reads hexadecimal ("$10" gives
// 16). Text, empty, decimal and out-of-range values ("99999999999" is beyond int) all fall back to
// 99. As a boolean, "0" is false and any other integer is true. Text that is not an integer falls
// back to the default, true.
TEST(IniStore, IntegersAndBooleans) {
    struct Case {
        const char* value;
        int asInt;
        bool asBool;
    };
    const Case cases[] = {
        {"0", 0, false},   {"1", 1, true},    {"2", 2, true}, {"-1", -1, true},  {" 7 ", 7, true},
        {"$10", 16, true}, {"abc", 99, true}, {"", 99, true}, {"1.5", 99, true}, {"99999999999", 99, true},
    };
    for (const Case& c : cases) {
        TIniStore ini;
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QString::fromUtf8(c.value));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 99), c.asInt) << c.value;
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), c.asBool) << c.value;
    }
    TIniStore ini;
    // WriteBool stores the digits "0" and "1", the same form ReadBool accepts.
    ini.WriteBool(cfg::TING, false);
    ini.WriteBool(cfg::AUTO_SAVE, true);
    EXPECT_EQ(ini.Read(cfg::TING), QStringLiteral("0"));
    EXPECT_EQ(ini.Read(cfg::AUTO_SAVE), QStringLiteral("1"));
}

// A changed value is replaced on its own line. A new key from the table (W_LEFT goes to
// [Calvetta]) is placed after the last key of its section, before the blank line. A new section is
// added at the end after a blank separator line. Every added line uses CR LF like the rest of the
// file.
TEST(IniStore, WritesKeepLayoutCommentsAndOrder) {
    TIniStore ini;
    ini.LoadFromText(kSample);
    ini.WriteString(QStringLiteral("calvetta"), QStringLiteral("log_level"), QStringLiteral("5"));
    ini.WriteInteger(cfg::W_LEFT, 12);
    ini.WriteString(QStringLiteral("CustomColor"), QStringLiteral("A"), QStringLiteral("#FF0000"));
    EXPECT_EQ(ini.ToText(), QStringLiteral("; 설정 파일\r\n"
                                           "[Calvetta]\r\n"
                                           "FONT_NAME=맑은 고딕\r\n"
                                           "LOG_LEVEL=5\r\n"
                                           "MOVIE_FOLDER=/home/사용자/영상\r\n"
                                           "W_LEFT=12\r\n"
                                           "\r\n"
                                           "[SHORTKEY]\r\n"
                                           "CTRL+8=<font color=\"red\">똠방각하</font>\r\n"
                                           "CTRL+9= 앞에 빈칸\r\n"
                                           "\r\n"
                                           "[CustomColor]\r\n"
                                           "A=#FF0000\r\n"));
}

// A duplicate key keeps its first value (x reads 1), and [a] later in the file merges into [A], so
// z is found there. Keys lists every line of the merged section in file order, duplicates
// included. DeleteKey removes both x lines, since afterwards x is not found at all.
TEST(IniStore, RepeatedSectionsAndKeys) {
    TIniStore ini;
    ini.LoadFromText(QStringLiteral("[A]\nx=1\nx=2\n[B]\ny=1\n[a]\nz=3\n"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), 0), 1) << "the first of repeated keys counts";
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("z"), 0), 3) << "a repeated section is one section";
    EXPECT_EQ(ini.Keys(QStringLiteral("a")), QStringList({"x", "x", "z"}));
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("x")));
    ini.EraseSection(QStringLiteral("b"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
}

// Lines before any section, lines without '=', an empty key and a ';' comment are not readable
// keys. The header and the key lose their surrounding spaces, but the value keeps the space after
// '=' (" value"). The last line is read although it has no line end.
TEST(IniStore, UnusualLines) {
    TIniStore ini;
    ini.LoadFromText(
        QStringLiteral("orphan=1\r\n  [ Sec ]  \r\n  key = value  \r\nno equals sign\r\n=novalue\r\n;k=v\r\nlast=x"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sec"), QStringLiteral("key"), QString()), QStringLiteral(" value"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sec"), QStringLiteral("last"), QString()), QStringLiteral("x"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Sec"), QStringLiteral(";k")));
    // Lines before the first section and lines without a key survive a write.
    EXPECT_TRUE(ini.ToText().startsWith(QStringLiteral("orphan=1\r\n[Sec]\r\n")));
    EXPECT_TRUE(ini.ToText().contains(QStringLiteral("no equals sign\r\n=novalue\r\n;k=v\r\n")));
}

// Each encoding with Korean values is written back in the same encoding, byte for byte when unchanged.
TEST(IniStore, KeepsTheEncodingItWasReadIn) {
    // Each case pairs a label with the encoding and the byte order expected of the file; BigEndian
    // matters only for the UTF-16 rows.
    struct Case {
        const char* name;
        TTextFormat format;
    };
    const Case cases[] = {
        {"utf16le", {TTextEncoding::encUnicode, false}},
        {"utf16be", {TTextEncoding::encUnicode, true}},
        {"utf8", {TTextEncoding::encUtf8, false}},
        {"cp949", {TTextEncoding::encDefault, false}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Calvetta.ini"));
        // The same sample is encoded per case, so after an unchanged round trip it is also the
        // expected file content.
        const QByteArray original = EncodeText(kSample, c.format);
        WriteBytes(file, original);
        {
            TIniStore ini(file);
            // The store detects the encoding from the bytes alone; the test never tells it which
            // one was used.
            EXPECT_EQ(ini.Format.Encoding, c.format.Encoding) << c.name;
            EXPECT_EQ(ini.Read(cfg::FONT_NAME), QStringLiteral("맑은 고딕")) << c.name;
            // Nothing has changed yet, so the file must still equal the original bytes exactly.
            ini.UpdateFile();
            EXPECT_EQ(ReadBytes(file), original) << c.name;
            // A real change forces a write. The inner scope ends this store before the file is
            // decoded and reopened below.
            ini.WriteString(QStringLiteral("Calvetta"), QStringLiteral("SAMI_FOLDER"), QStringLiteral("/자막"));
            ini.UpdateFile();
        }
        // DecodeText reports the detected format, so both encoding and byte order of the rewritten
        // file can be checked against the case.
        TTextFormat found;
        const QString text = DecodeText(ReadBytes(file), &found);
        EXPECT_EQ(found.Encoding, c.format.Encoding) << c.name;
        EXPECT_EQ(found.BigEndian, c.format.BigEndian) << c.name;
        // A fresh store reads the new key and an untouched value containing quotes and Korean
        // text, proving the rewrite kept both.
        TIniStore again(file);
        EXPECT_EQ(again.Read(cfg::SAMI_FOLDER), QStringLiteral("/자막")) << c.name;
        EXPECT_EQ(again.Read(cfg::SHORTKEY_CTRL_8), QStringLiteral("<font color=\"red\">똠방각하</font>")) << c.name;
    }
}

// The value mixes Han characters and an emoji that the test expects the code-page file to be
// unable to hold. After the write the file decodes as UTF-8, and a new store reads the value back
// exactly.
TEST(IniStore, ACodePageFileThatCannotHoldAValueBecomesUtf8) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Calvetta.ini"));
    WriteBytes(file, EncodeText(kSample, TTextEncoding::encDefault));
    TIniStore ini(file);
    ini.Write(cfg::SAMI_FOLDER, QStringLiteral("/media/字幕😀"));
    ini.UpdateFile();
    TTextFormat found;
    DecodeText(ReadBytes(file), &found);
    EXPECT_EQ(found.Encoding, TTextEncoding::encUtf8);
    EXPECT_EQ(TIniStore(file).Read(cfg::SAMI_FOLDER), QStringLiteral("/media/字幕😀"));
}

// The inode number tells whether the path now names a different file. It stays the same after an
// unchanged UpdateFile, meaning no write took place. It differs after a real change, meaning a new
// file was renamed over the old one rather than the old one being rewritten.
TEST(IniStore, WritesThroughANewFileAndLeavesAnUnchangedFileAlone) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Calvetta.ini"));
    WriteBytes(file, EncodeText(kSample, TTextEncoding::encUnicode));
    // Zero-initialised so that a failed stat cannot leave garbage behind for the inode
    // comparisons.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);
    TIniStore ini(file);
    ini.UpdateFile();
    struct stat same {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino) << "nothing changed: nothing written";
    ini.Write(cfg::MOVIE_FOLDER, QStringLiteral("/x"));
    ini.UpdateFile();
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &after), 0);
    // A new file renamed over the old one: a crash mid-write never leaves a truncated file behind.
    EXPECT_NE(after.st_ino, before.st_ino);
    // Only the settings file remains, so the write leaves no side file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("Calvetta.ini")}));
}

// A file whose bytes its encoding cannot all read stays byte for byte as it is until a setting really changes;
// writing an unchanged value is no change.
TEST(IniStore, AFileNotReadCleanlyIsWrittenOnlyAfterAChange) {
    // mid(2) drops the first two bytes, the UTF-16 mark, leaving a file whose encoding has to be
    // guessed.
    QByteArray utf16NoMark = EncodeText(kSample, TTextEncoding::encUnicode).mid(2);
    QByteArray cp949Bad = EncodeText(kSample, TTextEncoding::encDefault);
    // A line holding a byte that the encoding cannot read is placed just before LOG_LEVEL, so
    // reading is lossy while the rest stays intact.
    cp949Bad.insert(cp949Bad.indexOf("LOG_LEVEL"), "\xFF\r\n");
    QByteArray utf8Bad = EncodeText(kSample, TTextEncoding::encUtf8);
    utf8Bad.insert(utf8Bad.indexOf("LOG_LEVEL"), "\xC0\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"utf16 without mark", utf16NoMark}, {"cp949, bad byte", cp949Bad}, {"utf8, bad byte", utf8Bad}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Calvetta.ini"));
        WriteBytes(file, c.bytes);
        TIniStore ini(file);
        // Lossless records that the decoded text does not reproduce the bytes on disk.
        EXPECT_FALSE(ini.Format.Lossless) << c.name;
        // Through the table, also for a key the damage hid, the value it reads anyway is no change.
        ini.Write(cfg::FONT_NAME, ini.Read(cfg::FONT_NAME));
        ini.WriteInteger(cfg::LOG_LEVEL, ini.ReadInteger(cfg::LOG_LEVEL));
        ini.WriteBool(cfg::REMAP_HOTKEY, ini.ReadBool(cfg::REMAP_HOTKEY));
        // With no change recorded, UpdateFile must not touch the damaged file, so its bytes stay
        // exactly as written.
        EXPECT_FALSE(ini.Changed()) << c.name;
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(file), c.bytes) << c.name;
        // A different value is a real change. After UpdateFile, Changed clears and Lossless
        // becomes true, because the file now holds the store's own text.
        ini.Write(cfg::MOVIE_FOLDER, QStringLiteral("/새 폴더"));
        EXPECT_TRUE(ini.Changed()) << c.name;
        ini.UpdateFile();
        EXPECT_FALSE(ini.Changed()) << c.name;
        EXPECT_TRUE(ini.Format.Lossless) << c.name;  // the file is now what the store holds
        EXPECT_EQ(TIniStore(file).Read(cfg::MOVIE_FOLDER), QStringLiteral("/새 폴더")) << c.name;
    }
}

// Settings written on Linux are UTF-8 without a mark; they read as such and, unchanged, are not rewritten
// (not even to add the mark or CR LF line ends).
TEST(IniStore, Utf8WithoutAMarkReadsAndStaysAsItIs) {
    // UTF-8 with no mark and bare LF line ends counts as lossless, so an unchanged UpdateFile
    // leaves these exact bytes.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Calvetta.ini"));
    const QByteArray bytes = QStringLiteral("[Calvetta]\nFONT_NAME=굴림\n").toUtf8();
    WriteBytes(file, bytes);
    TIniStore ini(file);
    EXPECT_TRUE(ini.Format.Lossless);
    EXPECT_EQ(ini.Format.Encoding, TTextEncoding::encUtf8);
    EXPECT_EQ(ini.Read(cfg::FONT_NAME), QStringLiteral("굴림"));
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(file), bytes);
}

// The folder "none" is never created. The store therefore starts empty in the code-page encoding,
// and writing to it throws instead of failing silently.
TEST(IniStore, MissingFileIsAnEmptyCodePageStoreAndAFailedWriteRaises) {
    QTemporaryDir dir;
    TIniStore ini(dir.filePath(QStringLiteral("none/Calvetta.ini")));
    EXPECT_TRUE(ini.Sections().isEmpty());
    EXPECT_EQ(ini.Format.Encoding, TTextEncoding::encDefault);
    ini.Write(cfg::LOG_LEVEL, QStringLiteral("1"));
    EXPECT_ANY_THROW(ini.UpdateFile());
}

// Checks every row of the settings table: section and key pairs are unique, and each default suits
// the row's type.
TEST(SettingsTable, RowsAreUniqueAndDefaultsFitTheirTypes) {
    QSet<QString> seen;
    for (const TSetting* s : SettingsTable()) {
        // The id is lowercased because lookups ignore case, so rows that differ only in case would
        // collide.
        const QString id = (QString::fromUtf8(s->Section) + QLatin1Char('/') + QString::fromUtf8(s->Key)).toLower();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
        const QString def = QString::fromUtf8(s->Default);
        bool ok = false;
        // toInt here is plain decimal; an integer default with a '$' prefix or spaces would fail
        // this check.
        def.toInt(&ok);
        // Integer defaults must parse; boolean defaults must be exactly "0" or "1", the forms
        // WriteBool produces.
        if (s->Type == TSettingType::stInteger) EXPECT_TRUE(ok) << id.toStdString();
        if (s->Type == TSettingType::stBoolean) EXPECT_TRUE(def == "0" || def == "1") << id.toStdString();
    }
    // The first element of each list must also be a row of the table.
    for (const TSetting* list : {cfg::ShortCutKeys[0], cfg::ShortKeys[0], cfg::CustomColors[0]})
        EXPECT_TRUE(seen.contains((QString::fromUtf8(list->Section) + "/" + QString::fromUtf8(list->Key)).toLower()));
    // Each list element must sit in its section: hotkey, shortkey or customcolor.
    for (const TSetting* s : cfg::ShortCutKeys)
        EXPECT_TRUE(seen.contains(QStringLiteral("hotkey/") + QString::fromUtf8(s->Key).toLower()));
    for (const TSetting* s : cfg::ShortKeys)
        EXPECT_TRUE(seen.contains(QStringLiteral("shortkey/") + QString::fromUtf8(s->Key).toLower()));
    for (const TSetting* s : cfg::CustomColors)
        EXPECT_TRUE(seen.contains(QStringLiteral("customcolor/") + QString::fromUtf8(s->Key).toLower()));
}

// The shipped settings file holds every key at its default, and nothing else.
TEST(SettingsTable, ShippedFileHoldsEveryRowAtItsDefault) {
    // The shipped data file is found two levels above the test data folder.
    const QString file = QDir::cleanPath(QStringLiteral(CALVETTA_TEST_DATA "/../../data/Calvetta.ini"));
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    const TIniStore shipped(file);
    // The count runs over every line of every section, duplicates included. With the loop below
    // finding each row, this means the file holds exactly one line per row and nothing more.
    int keys = 0;
    for (const QString& section : shipped.Sections()) keys += shipped.Keys(section).size();
    EXPECT_EQ(keys, static_cast<int>(SettingsTable().size()));
    for (const TSetting* s : SettingsTable()) {
        const QString section = QString::fromUtf8(s->Section), key = QString::fromUtf8(s->Key);
        EXPECT_TRUE(shipped.ValueExists(section, key)) << s->Key;
        EXPECT_EQ(shipped.Read(*s), QString::fromUtf8(s->Default)) << s->Key;
    }
}

}  // namespace
