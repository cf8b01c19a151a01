// libVelSysInfo.so as the program loads it: dlopen, the exported entry points, and the commands over
// machine trees in tests/data/sysinfo (VELSYSINFO_ROOT points the library's sources at one).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "VelSysInfo.h"

namespace {

const std::string kData = CALVETTA_TEST_DATA "/sysinfo/";

// Fixture that loads the library with dlopen for each test and resolves its exports. Ask and
// FileCmd write a command line into a 900-byte buffer, call an entry point, and return the answer
// that the call wrote back over the command text.
class SysInfoLib : public ::testing::Test {
protected:
    void* lib = nullptr;
    // norbek and file share one signature and both take the command buffer as their third
    // argument; every call in these tests expects 3 back.
    TNorbekFn norbek = nullptr;
    TNorbekFn file = nullptr;
    TVelSysInfoFn velSysInfo = nullptr;

    void SetUp() override {
        // RTLD_LOCAL keeps the library's symbols out of the global namespace, so each entry point
        // has to be fetched through dlsym on this handle.
        lib = dlopen(CALVETTA_BIN_DIR "/libVelSysInfo.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(lib) << dlerror();
        norbek = reinterpret_cast<TNorbekFn>(dlsym(lib, "Norbek"));
        file = reinterpret_cast<TNorbekFn>(dlsym(lib, "File"));
        velSysInfo = reinterpret_cast<TVelSysInfoFn>(dlsym(lib, "VelSysInfo"));
        ASSERT_TRUE(norbek && file && velSysInfo);
    }
    void TearDown() override {
        // Clearing the root means a test that never calls Machine reads the real sources, not the
        // tree an earlier test chose.
        unsetenv("VELSYSINFO_ROOT");
        if (lib) dlclose(lib);
    }
    // Must run before Ask to take effect; Machine("full"), for example, points the sources at
    // kData + "full".
    void Machine(const char* name) { setenv("VELSYSINFO_ROOT", (kData + name).c_str(), 1); }
    std::string Ask(const std::string& line) {
        // The call owns 900 bytes and 16 guard bytes follow. The guard bytes are filled with 0x7F
        // and must still hold it afterwards, so any write past byte 899 fails the test.
        char buf[900 + 16];
        std::memset(buf, 0x7F, sizeof buf);
        std::strcpy(buf, line.c_str());
        EXPECT_EQ(norbek(0, 0, buf, 0, 1, 1), 3);
        for (size_t i = 900; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0x7F) << "wrote past 900 bytes";
        return buf;
    }
    std::string FileCmd(const std::string& line) {
        char buf[900];
        std::strcpy(buf, line.c_str());
        EXPECT_EQ(file(0, 0, buf, 0, 0, 0), 3);
        return buf;
    }
};

}  // namespace

// The "full" tree has a firmware table, so the board, the memory modules and the caches come from
// it, and each answer is compared whole.
TEST_F(SysInfoLib, MachineWithFullSmbiosTable) {
    Machine("full");
    struct Case {
        const char* command;
        const char* answer;
    } cases[] = {
        {"MAINBOARD",
         "Gigabyte Technology Co., Ltd. Z390 UD [(null),x.x] (American Megatrends Inc. F12 5.17 03/14/2019)"},
        {"CPU", "2 x Intel(R) Core(TM) i5-9400F CPU @ 2.90GHz 2904 Mhz (L1 32KB, L2 256KB, L3 9MB)"},
        {"MEM", "8.00GB free in 15.56GB"},
        {"MEMDETAIL", "1. 60ns 64MB(D), 3. 60ns 32MB(S)"},
        // The EDID is 256 bytes (base block and one extension); the base block names the monitor.
        {"DISPLAY", "i915 1920x1080 32bit 60Hz (1 Monitor, DELL U2412M, YPPY0123ABC)"},
        {"DIRECTX", "Unknown"},
        {"WINSAT", "N/A"},
        {"TEST", "테스트 결과: N/A"},
        {"UPTIME", "1 일 1 시간 1 분 1 초"},
        {"SOUND", "HDA Intel PCH"},
        {"LAN", "enp3s0 (1C1B0DAABBCC, 1000M)"},  // docker0 is no adapter
        {"KEYBOARD", "USB Keyboard"},             // the last keyboard; the power button is none
        {"MOUSE", "Logitech USB Optical Mouse"},
        {"DRIVES", "ATA Samsung SSD 860 SCSI Disk\nHL-DT-ST DVDRAM GH24NSD1 SCSI CdRom"},
        {"IE_VERSION", ""},
        {"NOSUCH", ""},
    };
    // Each failure is tagged with its command, so a mismatch shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(Ask(c.command), c.answer) << c.command;
    // OS, HARD and HARDTOTAL contain word size, kernel and mounted sizes, which vary by host, so
    // they are matched by pattern; Ask runs again to print the answer when the match fails.
    EXPECT_TRUE(
        std::regex_match(Ask("OS"), std::regex(R"(Debian GNU/Linux 12 \(bookworm\)(, \d\d-bit)? \(kernel .+\))")))
        << Ask("OS");
    // One fixed file system, mounted twice; the CD and the loop device do not count.
    EXPECT_TRUE(std::regex_match(Ask("HARD"), std::regex(R"(/\([\d.]+[KMGT]B of [\d.]+[KMGT]B\) \[1 Drive - .+\])")))
        << Ask("HARD");
    EXPECT_TRUE(std::regex_match(Ask("HARDTOTAL"), std::regex(R"(1 Drive - [\d.]+[KMGT]B free in [\d.]+[KMGT]B)")));
    // Command names are accepted in lower case, and the answers are joined with the same '|' that
    // separated the commands.
    EXPECT_EQ(Ask("mem|MEMDETAIL"), "8.00GB free in 15.56GB|1. 60ns 64MB(D), 3. 60ns 32MB(S)");
}

TEST_F(SysInfoLib, TruncatedSmbiosStructureEndsTheWalk) {
    Machine("truncated");
    // The cache before the broken structure counts; the board after it is never reached.
    EXPECT_EQ(Ask("MAINBOARD"), "");
    // Only L1 appears here, while the full tree also lists L2 and L3: no cache past the break is
    // read.
    EXPECT_EQ(Ask("CPU"), "2 x Intel(R) Core(TM) i5-9400F CPU @ 2.90GHz 2904 Mhz (L1 64KB)");
    EXPECT_EQ(Ask("MEMDETAIL"), "");
}

TEST_F(SysInfoLib, MachineWithoutDmi) {
    Machine("nodmi");
    // Commands with nothing to report still keep their slots. MAINBOARD and MEMDETAIL leave two
    // empty answers, and TEST keeps its prefix with an empty result where the full tree gives N/A.
    EXPECT_EQ(Ask("MAINBOARD|MEMDETAIL|TEST"), "||테스트 결과: ");
    // Without the firmware table the caches come from the processor's own description.
    EXPECT_EQ(Ask("CPU"), "2 x Intel(R) Core(TM) i5-9400F CPU @ 2.90GHz 2904 Mhz (L1 80KB, L2 1MB, L3 12MB)");
    // DISPLAY and LAN answer with empty text, while SOUND reports that no card was found.
    EXPECT_EQ(Ask("DISPLAY|LAN|SOUND"), "||No Sound Card");
}

TEST_F(SysInfoLib, BoardFromKernelDmiFilesWithoutRootAccess) {
    Machine("dmiid");
    EXPECT_EQ(Ask("MAINBOARD"),
              "ASUSTeK COMPUTER INC. PRIME B450M-A [(null),Rev X.0x] (American Megatrends Inc. 2006 5.14 11/13/2019)");
    // In this tree no cache list follows the clock speed.
    EXPECT_EQ(Ask("CPU"), "2 x Intel(R) Core(TM) i5-9400F CPU @ 2.90GHz 2904 Mhz");
}

TEST_F(SysInfoLib, EnvironmentAndEscaping) {
    setenv("VELSYS_TEST_SHORT", "값 value", 1);
    setenv("VELSYS_TEST_LONG", std::string(512, 'x').c_str(), 1);
    EXPECT_EQ(Ask("GETENV|URLESCAPE VELSYS_TEST_SHORT"), "값 value|VELSYS%5FTEST%5FSHORT");
    // A 512-byte value gives an empty answer.
    EXPECT_EQ(Ask("GETENV VELSYS_TEST_LONG"), "");
    // '-' becomes %2D and a space becomes %20; the line above shows '_' as %5F.
    EXPECT_EQ(Ask("URLESCAPE a-b c"), "a%2Db%20c");
    char buf[16] = "os;;mem";
    Machine("full");
    // The buffer holds 16 bytes, but only 10 are offered. The OS answer for "os;;mem" must
    // therefore be cut to fewer than 10 bytes, keeping "Debian ", and the call returns 1.
    EXPECT_EQ(velSysInfo(buf, 10, ';'), 1);
    EXPECT_LT(std::strlen(buf), 10u);
    EXPECT_EQ(std::string(buf).substr(0, 7), "Debian ");
}

TEST_F(SysInfoLib, LongAnswerStaysInsideTheBufferOnACharacterBoundary) {
    // 400 Korean characters of 3 bytes each: the answer is cut below 900 bytes, between characters.
    std::string value;
    for (int i = 0; i < 400; ++i) value += "가";
    // 510 bytes is exactly 170 three-byte characters, so the value itself ends between characters.
    setenv("VELSYS_TEST_KOREAN", value.substr(0, 510).c_str(), 1);
    const std::string answer = Ask("GETENV|GETENV VELSYS_TEST_KOREAN");
    // Both commands take the shared argument, so the value appears twice. 510 bytes plus the
    // separator leaves 899 - 511 = 388 bytes for the second copy, and the largest whole-character
    // cut within that is 387, for 898 bytes in all.
    EXPECT_EQ(answer.size(), 510u + 1 + 387u);
    EXPECT_EQ(answer.substr(511).size() % 3, 0u);
}

TEST_F(SysInfoLib, OpenUrlPassesTheTextAsOneArgument) {
    // A stand-in for the desktop's handler records its arguments; no shell may see the text.
    char dir[] = "/tmp/velsysinfo-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    // A script named xdg-open writes each argument it receives to the log, one bracketed line per
    // argument.
    const std::string handler = std::string(dir) + "/xdg-open", log = std::string(dir) + "/args";
    {
        std::ofstream f(handler);
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" << log << "'; done\n";
    }
    chmod(handler.c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Putting the temporary folder first on PATH makes this script be found before any other
    // xdg-open.
    setenv("PATH", (std::string(dir) + ":" + oldPath).c_str(), 1);
    const std::string marker = std::string(dir) + "/pwned";
    // The text contains ';', spaces and a $() substitution. It must reach the handler as a single
    // argument, unchanged.
    EXPECT_EQ(Ask("OPENURL http://x/?a=1;touch " + marker + " $(id)"), "");
    setenv("PATH", oldPath.c_str(), 1);
    // The handler runs detached: wait for what it records.
    std::string args;
    // Polls up to 1000 times at 10 ms, about ten seconds, until the log has content.
    for (int i = 0; i < 1000 && args.empty(); ++i) {
        usleep(10000);
        std::ifstream in(log);
        args.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(args, "[http://x/?a=1;touch " + marker + " $(id)]\n");
    // The marker file exists only if the text after ';' had been run as a command.
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    unlink(log.c_str());
    unlink(handler.c_str());
    rmdir(dir);
}

TEST_F(SysInfoLib, TextFileReader) {
    char path[] = "/tmp/velsysinfo-file-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string longLine = "a";
    // 1 + 400 × 3 = 1201 bytes, longer than one answer can hold.
    for (int i = 0; i < 400; ++i) longLine += "한";  // 1 + 1200 bytes: the limit falls inside a character
    // Trailing spaces and CR LF are stripped, the blank line reads as empty text, and the last
    // line has no newline.
    const std::string content = "first line  \r\n\nsecond\r\n" + longLine + "\nlast";
    ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);

    // The command word is accepted in lower case, and the handle comes back as decimal text.
    const std::string h = FileCmd(std::string("open ") + path);
    EXPECT_EQ(h, "1") << "handles count from 1";
    EXPECT_EQ(FileCmd("EOF " + h), "0");
    EXPECT_EQ(FileCmd("READ " + h), "first line");
    EXPECT_EQ(FileCmd("READ " + h), "");
    EXPECT_EQ(FileCmd("READ " + h), "second");
    // The long line arrives in two READs. The first holds 1 + 299 × 3 = 898 bytes, and the 300th
    // character would need 901; the second holds the remaining 303 bytes.
    const std::string part1 = FileCmd("READ " + h), part2 = FileCmd("READ " + h);
    EXPECT_EQ(part1.size(), 898u);  // 1 + 299 characters; the 300th would pass 899 bytes
    EXPECT_EQ(part1 + part2, longLine);
    EXPECT_EQ(FileCmd("READ " + h), "last");
    EXPECT_EQ(FileCmd("EOF " + h), "1");

    const std::string h2 = FileCmd(std::string("OPEN ") + path);
    EXPECT_EQ(h2, "2");
    // An unknown number, a missing one, trailing junk, a negative value and a doubled space all
    // give empty text.
    for (const char* bad : {"READ 99", "READ", "READ 1x", "READ -1", "READ  1"}) EXPECT_EQ(FileCmd(bad), "") << bad;
    // An unknown handle reports end of file.
    EXPECT_EQ(FileCmd("EOF 99"), "1");
    EXPECT_EQ(FileCmd("CLOSE " + h), "");
    EXPECT_EQ(FileCmd("EOF " + h), "1");
    // h2 keeps its own position, so it starts again at the first line.
    EXPECT_EQ(FileCmd("READ " + h2), "first line");
    // "0" means failure, since handles start at 1.
    EXPECT_EQ(FileCmd("OPEN /nonexistent/file"), "0");
    EXPECT_EQ(FileCmd("DELETE " + h2), "");

    // UnloadDll closes what is still open.
    auto unload = reinterpret_cast<TUnloadDllFn>(dlsym(lib, "UnloadDll"));
    auto load = reinterpret_cast<TLoadDllFn>(dlsym(lib, "LoadDll"));
    ASSERT_TRUE(unload && load);
    // Field3 starts at 0, and load sets it to 1; load(nullptr) must be tolerated.
    TVelSysInfoLoad record{7, 8, 0};
    load(&record);
    EXPECT_EQ(record.Field3, 1);
    load(nullptr);
    EXPECT_EQ(unload(0), 0);
    // After unload, h2 reads empty, which shows it was closed.
    EXPECT_EQ(FileCmd("READ " + h2), "");
    unlink(path);
}
