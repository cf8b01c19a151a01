// The library's text rules and parsers, called directly: sizes, uptime, escaping, the command line,
// answer cutting, DirectX names, the SMBIOS walk and the EDID descriptors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SysInfoText.h"
#include "SysSources.h"

using namespace velsys;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one SMBIOS structure: a type byte, a length byte counting the 4-byte header plus the
// formatted bytes, two handle bytes, the formatted area, and then each string zero-terminated. For
// example, Struct(127, {}) yields {127, 4, 0x34, 0x12, 0, 0}.
Bytes Struct(uint8_t type, Bytes formatted, std::vector<std::string> strings = {}) {
    Bytes b{type, uint8_t(4 + formatted.size()), 0x34, 0x12};
    b.insert(b.end(), formatted.begin(), formatted.end());
    for (const std::string& s : strings) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    b.push_back(0);
    // A structure with no strings still needs two zero bytes to end its string set; with strings,
    // the last string's terminator and this zero form the pair.
    if (strings.empty()) b.push_back(0);
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The four formatted bytes refer to strings 1 to 4, which the walk prints as "Maker Board
// [SN-1,1.0]". kEnd is the end-of-table structure, after which nothing is read.
const Bytes kBoard = Struct(2, {1, 2, 3, 4}, {"Maker", "Board", "1.0", "SN-1"});
const Bytes kEnd = Struct(127, {});

// Sizes each sequence from its lead byte (for example, 0xEA from "가" gives 3) and fails on an
// unknown lead byte, a sequence cut off by the end of the string, or a continuation byte not of
// the form 10xxxxxx.
bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

// The unit steps up by 1024 only while the value is above 1000. 1048576000 is exactly 1000 MB and
// stays "1000.00MB", while 1050000000 is about 1001 MB and becomes 1050000000 / 2^30 ≈ 0.98 GB.
TEST(SysInfoText, SizeTexts) {
    struct Case {
        double bytes;
        const char* binary;
    } cases[] = {
        {1073741824.0, "1.00GB"}, {1048576000.0, "1000.00MB"}, {1050000000.0, "0.98GB"}, {0, "0.00KB"},
        {2048, "2.00KB"},         {5e15, "4547.47TB"},  // no unit past TB
    };
    for (const Case& c : cases) EXPECT_EQ(BinarySize(c.bytes), c.binary) << c.bytes;
    // Steps by 1000 with no decimals. 1e9 bytes is 1,000,000K, which becomes 1000M, and stops
    // there because it is not above 1000.
    EXPECT_EQ(DecimalSize(0), "0K");
    EXPECT_EQ(DecimalSize(1e9), "1000M");  // not above 1000: no further unit
    EXPECT_EQ(DecimalSize(1e10), "10G");
    EXPECT_EQ(DecimalSize(1e18), "1000000T");
}

TEST(SysInfoText, UptimeSwitchesToDaysAfterOneDay) {
    // Exactly one day is still shown as 24 hours; days appear only above it. 3723000 ms is 3600 +
    // 120 + 3 seconds.
    EXPECT_EQ(UptimeText(86400000), "24 시간 0 분 0 초");
    EXPECT_EQ(UptimeText(86401000), "1 일 0 시간 0 분 1 초");
    EXPECT_EQ(UptimeText(3723000), "1 시간 2 분 3 초");
    // Past the 49.7 days where a 32-bit millisecond counter would wrap.
    EXPECT_EQ(UptimeText(60ull * 86400000 + 5000), "60 일 0 시간 0 분 5 초");
}

TEST(SysInfoText, UrlEscape) {
    EXPECT_EQ(UrlEscape(" "), "%20");
    EXPECT_EQ(UrlEscape("a-b"), "a%2Db");
    // Multi-byte characters are escaped byte by byte in their UTF-8 form.
    EXPECT_EQ(UrlEscape("한"), "%ED%95%9C");
    EXPECT_EQ(UrlEscape(""), "");
    EXPECT_EQ(UrlEscape(std::string(511, 'a')), std::string(511, 'a'));
    // 511 bytes pass unchanged, while a 512-byte input gives empty text.
    EXPECT_EQ(UrlEscape(std::string(512, 'a')), "");
}

// For each limit from 0 to 10 on a 10-byte string, the result must fit the limit, stay valid
// UTF-8, and drop at most 2 bytes below it. With limit 5, for example, "a가" (4 bytes) remains,
// because "나" would need 7.
TEST(SysInfoText, CutKeepsWholeUtf8Characters) {
    for (size_t limit = 0; limit <= 10; ++limit) {
        std::string s = "a가나다";  // 1 + 3 * 3 bytes
        CutUtf8(s, limit);
        EXPECT_LE(s.size(), limit);
        EXPECT_TRUE(ValidUtf8(s)) << limit;
        EXPECT_GE(s.size() + 2, std::min<size_t>(limit, 10)) << "cut more than one character";
    }
}

namespace {
// FOO answers empty, and K answers 21 bytes of Korean. Any other command echoes its name and
// argument, so a test can see upper-casing and argument sharing.
std::string FakeCommand(const std::string& command, const std::string& argument) {
    if (command == "FOO") return {};
    if (command == "K") return "가나다라마바사";
    return "<" + command + ":" + argument + ">";
}
// The line is cut to size - 1 bytes and terminated, and the byte at buf[size] is a 0x7F guard that
// must survive the call.
std::string RunLine(const std::string& line, size_t size = 900, char sep = '|') {
    std::vector<char> buf(size + 1, '\x7F');
    std::copy(line.begin(), line.begin() + std::min(line.size(), size - 1), buf.begin());
    buf[std::min(line.size(), size - 1)] = '\0';
    RunCommandLine(buf.data(), size, sep, &FakeCommand);
    EXPECT_EQ(buf[size], '\x7F') << "wrote past the buffer";
    return buf.data();
}
}  // namespace

TEST(SysInfoText, CommandLine) {
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"cpu|mem", "<CPU:>|<MEM:>"},
        {"CPU|MEM", "<CPU:>|<MEM:>"},
        {"CPU | MEM", "<CPU:| MEM>"},  // the first space ends the command list
        {"OS||UPTIME", "<OS:>|<UPTIME:>"},
        {"FOO|OS", "|<OS:>"},
        {"GETENV|URLESCAPE PATH", "<GETENV:PATH>|<URLESCAPE:PATH>"},
        {"os\t|mem", "<OS:>|<MEM:>"},
        {"", ""},
    };
    // The cases show that an empty command between two separators is dropped, an empty answer
    // keeps its slot, a tab before the separator is trimmed, and everything after the first space
    // is the argument shared by all commands.
    for (const Case& c : cases) EXPECT_EQ(RunLine(c.line), c.answer) << c.line;
    // 13 bytes hold "<OS:>;<MEM:>" (12 bytes) and its terminator exactly.
    std::vector<char> buf = {'O', 'S', ';', 'M', 'E', 'M', 0, 0, 0, 0, 0, 0, 0};
    RunCommandLine(buf.data(), buf.size(), ';', &FakeCommand);
    EXPECT_STREQ(buf.data(), "<OS:>;<MEM:>");
}

TEST(SysInfoText, LongAnswersAreCutInsideTheBuffer) {
    // For every size from 1 to 30, the joined answer must stay below the size and end on a
    // character boundary.
    for (size_t size = 1; size <= 30; ++size) {
        const std::string answer = RunLine("K|K|CPU", size);
        EXPECT_LT(answer.size(), size);
        EXPECT_TRUE(ValidUtf8(answer)) << size;
    }
    // At 900 bytes, both 21-byte answers fit whole: 21 + 1 + 21 = 43 bytes.
    EXPECT_EQ(RunLine("K|K", 900), "가나다라마바사|가나다라마바사");
}

TEST(SysInfoText, DirectXNames) {
    struct Case {
        const char* value;
        const char* name;
    } cases[] = {
        {"4.09.00.0904", "9.0c"},
        {"4.09.00.0903", "Unknown (4.09.00.0903)"},
        {"4.09.00", "Unknown (4.09.00)"},
        {"4.04.69", "3.0"},
        {"4.04.00.0070", "3.0a"},
        {"4.06.02.0436", "6.1"},
        {"4.07.00.0716", "7.0a"},
        {"4.08.01.0900", "8.1"},
        {"4.09.00.0899", "8.2"},
        {" 4.02.1 ", "1.0"},
        {"", "Unknown ()"},
        {"4.x.0.1", "Unknown (4.x.0.1)"},
    };
    // Surrounding spaces are trimmed, as " 4.02.1 " shows, and any value without a name comes back
    // as "Unknown (value)".
    for (const Case& c : cases) EXPECT_EQ(DirectXName(c.value), c.name) << c.value;
}

TEST(SysInfoText, DiskText) {
    // The third field is free space and the fourth is the total, giving 40 GB free in 100 GB.
    EXPECT_EQ(DiskText({{"C:", true, 42949672960.0, 107374182400.0}}),
              "C:(40.00GB of 100.00GB) [1 Drive - 40.00GB free in 100.00GB]");
    // An entry flagged false shows 0KB and adds nothing to the totals, yet it still counts in "2
    // Drive".
    EXPECT_EQ(DiskText({{"/", true, 1024, 2048}, {"/home", false}}),
              "/(1.00KB of 2.00KB) /home(0KB of 0KB) [2 Drive - 1.00KB free in 2.00KB]");
}

// Each table is walked to the end of its data and no further; broken structures stop the walk.
TEST(SmbiosWalk, BrokenTablesAreBoundsChecked) {
    struct Case {
        const char* what;
        Bytes table;
        const char* board;
    } cases[] = {
        {"whole", Join({kBoard, kEnd}), "Maker Board [SN-1,1.0]"},
        {"serial string number 0", Join({Struct(2, {1, 2, 3, 0}, {"Maker", "Board", "1.0"}), kEnd}),
         "Maker Board [(null),1.0]"},
        {"string number past the set", Join({Struct(2, {1, 2, 3, 9}, {"Maker", "Board", "1.0"})}),
         "Maker Board [(null),1.0]"},
        {"fields past the formatted area", Struct(2, {1}, {"Maker"}), "Maker (null) [(null),(null)]"},
        {"strings cut by the table end", Bytes{2, 8, 0, 0, 1, 2, 3, 4, 'M', 0, 'B', 'o'}, "M Bo [(null),(null)]"},
        {"length below the header", Join({Bytes{7, 0, 0, 0}, kBoard}), ""},
        {"length 3", Join({Bytes{7, 3, 0, 0, 0, 0}, kBoard}), ""},
        {"formatted area past the end", Bytes{2, 0x40, 0, 0, 1, 2, 3, 4}, ""},
        {"header cut by the end", Bytes{2, 8}, ""},
        {"board after the end-of-table structure", Join({kEnd, kBoard}), ""},
        {"empty", Bytes{}, ""},
    };
    // A string number of 0 or beyond the set prints (null). A length below the 4-byte header, or a
    // structure running past the data, stops the walk with nothing found.
    for (const Case& c : cases) EXPECT_EQ(SmbiosMainboard(c.table.data(), c.table.size()), c.board) << c.what;
}

TEST(SmbiosWalk, BiosCachesAndModules) {
    // Leading and trailing spaces and tabs are trimmed from strings, and the last two formatted
    // bytes print as the release "2.8".
    const Bytes bios =
        Struct(0, {1, 2, 0, 0xE8, 3, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 8}, {" Vendor ", "V1.2\t", " 01/02/2003"});
    const Bytes table = Join({bios, kBoard, Struct(7, {1, 0x80, 1, 0x20, 0, 0x20, 0}),
                              Struct(7, {1, 0x80, 1, 0, 0, 0, 0}), Struct(7, {1, 0x80, 1, 0, 0, 0x10, 0x80}),
                              Struct(7, {1, 0x80, 1, 0, 0, 0x00, 0x04}), Struct(6, {1, 1, 60, 0, 0, 0x86}),
                              Struct(6, {1, 1, 70, 0, 0, 0x7D}), Struct(6, {1, 1, 70, 0, 0, 0x0A}), kEnd});
    EXPECT_EQ(SmbiosMainboard(table.data(), table.size()), "Maker Board [SN-1,1.0] (Vendor V1.2 2.8 01/02/2003)");
    // The second cache has no size and is skipped; the fourth is past the first three.
    EXPECT_EQ(SmbiosCaches(table.data(), table.size()), "L1 32KB, L3 1MB");
    // Three type-6 structures yield two entries, numbered 1 and 3.
    EXPECT_EQ(SmbiosMemoryModules(table.data(), table.size()), "1. 60ns 64MB(D), 3. 70ns 1024MB(S)");
    const Bytes noCaches = Join({kBoard, kEnd});
    EXPECT_EQ(SmbiosCaches(noCaches.data(), noCaches.size()), "");
    // A BIOS structure too short for its release fields.
    const Bytes shortBios = Join({kBoard, Struct(0, {1, 2}, {"Vendor", "V"})});
    // Missing release bytes print as 0.0 and the missing date as (null).
    EXPECT_EQ(SmbiosMainboard(shortBios.data(), shortBios.size()), "Maker Board [SN-1,1.0] (Vendor V 0.0 (null))");
}

namespace {
// Builds a zeroed block. From 128 bytes on, it places a timing descriptor at byte 54, a
// monitor-name descriptor at 72 (tag 0xFC at 75, text from 77), a serial descriptor at 90 (tag
// 0xFF at 93, text from 95) and a range-limits descriptor at 108.
Bytes Edid(size_t size) {
    Bytes e(size, 0);
    const uint8_t timing[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
    if (size >= 128) {
        std::copy(timing, timing + 18, e.begin() + 54);
        const std::string name = "SyncMaster 9XY\n", serial = "H9XQ\n   ";
        e[75] = 0xFC;
        std::copy(name.begin(), name.begin() + 13, e.begin() + 77);
        e[93] = 0xFF;
        std::copy(serial.begin(), serial.end(), e.begin() + 95);
        e[111] = 0xFD;  // range limits: not a name
        e[113] = 'x';
    }
    return e;
}
}  // namespace

TEST(EdidNames, BaseBlockNamesTheMonitor) {
    struct Case {
        size_t size;
        const char* names;
    } cases[] = {{128, "SyncMaster 9, H9XQ"}, {256, "SyncMaster 9, H9XQ"}, {127, ""}, {0, ""}};
    for (const Case& c : cases) {
        const Bytes e = Edid(c.size);
        EXPECT_EQ(EdidNames(e.data(), e.size()), c.names) << c.size;
    }
    const Bytes e = Edid(256);
    const auto mode = EdidPreferredMode(e.data(), e.size());
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->Width, 1920);
    EXPECT_EQ(mode->Height, 1080);
    EXPECT_EQ(mode->RefreshHz, 60);
    // An all-zero base block has no preferred mode.
    EXPECT_FALSE(EdidPreferredMode(Bytes(128, 0).data(), 128));
}
