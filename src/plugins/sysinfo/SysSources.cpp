/*
 * Answers system-information commands on Linux by reading text files under /proc, /sys and /etc,
 * with every path routed through SourcePath so one environment variable can point all reads at a
 * copied tree. RunCommand dispatches on the command word to one text builder per command. Each
 * builder reads its files afresh through ReadFile, ReadLine, ListDir and KeyValue, then formats
 * them with Format and the SysInfoText helpers. The one shared state is the raw SMBIOS table:
 * SmbiosTable reads it under a mutex and keeps it until the source root changes, and the CPU,
 * memory-module, mainboard and test commands decode copies of it. OPENURL starts a detached
 * desktop handler and answers nothing.
 */
#include "SysSources.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "SysInfoText.h"

namespace velsys {

namespace {

// Formats printf-style into a 512-byte buffer. snprintf returns the untruncated length, so the
// size is clamped to 511: a 600-character result keeps its first 511 characters. A negative return
// gives an empty string.
std::string Format(const char* fmt, auto... args) {
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

// Sizes the string to maxBytes, reads, then shrinks it to the byte count actually read, so a
// longer file is cut without an error. Returns false when the file cannot be opened or a read sets
// badbit; reaching end of file before maxBytes is the normal case.
bool ReadFile(const std::string& path, std::string& out, size_t maxBytes = 1 << 20) {
    std::ifstream f(SourcePath(path), std::ios::binary);
    if (!f) return false;
    out.assign(maxBytes, '\0');
    f.read(out.data(), std::streamsize(maxBytes));
    out.resize(size_t(f.gcount()));
    return !f.bad();
}

// The first line of a small file, trimmed; empty when it cannot be read.
std::string ReadLine(const std::string& path) {
    std::string text;
    if (!ReadFile(path, text, 4096)) return {};
    return Trim(text.substr(0, text.find('\n')));
}

// Skips every name starting with a dot, which drops . and .. as well as hidden entries. The sort
// gives a stable order to callers that take the first match, such as DisplayText's adapter and
// DiskOf. A folder that cannot be opened yields an empty list.
std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(SourcePath(path).c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// True for any path stat can reach, and stat follows symlinks.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(SourcePath(path).c_str(), &st) == 0;
}

// "key : value" lines (/proc/cpuinfo, /proc/meminfo): the value of the first line with that key.
std::string KeyValue(const std::string& text, const std::string& key, char sepChar) {
    // Each line is split at its first separator and the trimmed left part must equal the key
    // exactly, so "cpu MHz" never matches a longer key that starts with it. Later lines with the
    // same key, such as one per processor in cpuinfo, are ignored.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t sep = line.find(sepChar);
        if (sep != std::string::npos && Trim(line.substr(0, sep)) == key) return Trim(line.substr(sep + 1));
    }
    return {};
}

// --- SMBIOS table ----------------------------------------------------------------------------------------------

struct TSmbiosCache {
    // Serializes SmbiosTable, so concurrent commands neither read the firmware table twice nor see
    // a half-filled cache.
    std::mutex Lock;
    std::string Root;  // the source folder the table was read under
    // Set after Table and Root are both filled, and cleared first on every refill, so a failed
    // read leaves no stale table behind.
    bool Valid = false;
    std::string Table;
    // Version from the entry point; it keeps its previous value (initially 0.0) when the entry
    // point is missing or of neither kind.
    int Major = 0, Minor = 0;
} Smbios;

// The raw table (readable by root only); false when there is none. Read once and kept.
bool SmbiosTable(std::string& table) {
    std::lock_guard guard(Smbios.Lock);
    const std::string root = SourcePath("/");
    // The cache is keyed on the source root, so changing VELSYSINFO_ROOT between calls re-reads
    // the table under the new folder.
    if (Smbios.Valid && Smbios.Root == root) {
        table = Smbios.Table;
        return true;
    }
    Smbios.Valid = false;
    std::string data, entry;
    // An empty or unreadable table is not cached, so the next call tries again.
    if (!ReadFile("/sys/firmware/dmi/tables/DMI", data, 1 << 20) || data.empty()) return false;
    if (ReadFile("/sys/firmware/dmi/tables/smbios_entry_point", entry, 64)) {
        // The 64-bit entry point ("_SM3_") keeps major and minor at bytes 7 and 8, the 32-bit one
        // ("_SM_") at bytes 6 and 7; the size checks keep those indexes inside what was read.
        if (entry.compare(0, 5, "_SM3_") == 0 && entry.size() > 8) {
            Smbios.Major = uint8_t(entry[7]);
            Smbios.Minor = uint8_t(entry[8]);
        } else if (entry.compare(0, 4, "_SM_") == 0 && entry.size() > 7) {
            Smbios.Major = uint8_t(entry[6]);
            Smbios.Minor = uint8_t(entry[7]);
        }
    }
    Smbios.Table = std::move(data);
    Smbios.Root = root;
    Smbios.Valid = true;
    // Callers get their own copy, which they can use after the lock is released.
    table = Smbios.Table;
    return true;
}

// Views the string's chars as unsigned bytes for the SMBIOS and EDID decoders; the pointer is
// valid only while the string is alive and unchanged.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Board and BIOS from the kernel's DMI files, which anyone may read (the serial number only root).
std::string DmiIdMainboard() {
    const std::string dir = "/sys/class/dmi/id/";
    // Gives up only when both the vendor and the name files are missing; any other unreadable
    // field shows as "(null)".
    if (!Exists(dir + "board_vendor") && !Exists(dir + "board_name")) return {};
    auto field = [&](const char* name) {
        std::string text;
        return ReadFile(dir + name, text, 4096) ? Trim(text.substr(0, text.find('\n'))) : std::string("(null)");
    };
    std::string text = field("board_vendor") + " " + field("board_name") + " [" + field("board_serial") + "," +
                       field("board_version") + "]";
    if (Exists(dir + "bios_vendor")) {
        int major = 0, minor = 0;
        // A missing or unparsable bios_release prints as 0.0, because sscanf leaves the
        // zero-initialised values untouched.
        std::sscanf(ReadLine(dir + "bios_release").c_str(), "%d.%d", &major, &minor);
        text += " (" + ReadLine(dir + "bios_vendor") + " " + ReadLine(dir + "bios_version") + " " +
                Format("%d.%d", major, minor) + " " + ReadLine(dir + "bios_date") + ")";
    }
    return text;
}

// --- Commands --------------------------------------------------------------------------------------------------

std::string OsText() {
    std::string release, name;
    // The /etc copy is tried first, then /usr/lib. PRETTY_NAME wins; otherwise NAME and VERSION
    // are joined and trimmed.
    if (ReadFile("/etc/os-release", release, 65536) || ReadFile("/usr/lib/os-release", release, 65536)) {
        auto value = [&](const char* key) {
            std::string v = KeyValue(release, key, '=');
            // Strips one pair of matching quotes of either kind: PRETTY_NAME="Some OS 1.0" gives
            // Some OS 1.0.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        };
        name = value("PRETTY_NAME");
        if (name.empty()) name = Trim(value("NAME") + " " + value("VERSION"));
    }
    utsname u{};
    const bool haveUname = uname(&u) == 0;
    // Without os-release, the kernel's own name from uname stands in; with neither, the text is
    // fixed.
    if (name.empty() && haveUname) name = u.sysname;
    if (name.empty()) return "Unknown Platform";
    if (haveUname) {
        const std::string machine = u.machine;
        // Bitness is added for x86_64 and for four-character names of the form i?86 (i386 to
        // i686); other machines get none.
        if (machine == "x86_64")
            name += ", 64-bit";
        else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
            name += ", 32-bit";
        name += Format(" (kernel %s)", u.release);
    }
    return name;
}

std::string UptimeCommand() {
    std::string text;
    if (!ReadFile("/proc/uptime", text, 256)) return {};
    // The first number in /proc/uptime is seconds since boot, and strtod stops at the space before
    // the second number.
    const double seconds = std::strtod(text.c_str(), nullptr);
    // The negated comparison also rejects NaN.
    if (!(seconds >= 0)) return {};
    // For example, 12345.67 seconds becomes 12345670 milliseconds.
    return UptimeText(uint64_t(seconds * 1000));
}

// Caches of the first processor from sysfs: L1 data and instruction together, as firmware counts them.
std::string SysfsCaches() {
    // Indexed by cache level 1 to 3; slot 0 is never filled.
    unsigned kb[4] = {0, 0, 0, 0};
    const std::string dir = "/sys/devices/system/cpu/cpu0/cache/";
    for (const std::string& index : ListDir(dir)) {
        // Only indexN folders describe caches; any other entry is skipped.
        if (index.rfind("index", 0) != 0) continue;
        const int level = std::atoi(ReadLine(dir + index + "/level").c_str());
        const std::string size = ReadLine(dir + index + "/size");
        if (level < 1 || level > 3 || size.empty()) continue;
        // Sizes read like "32K" or "8M". strtoul stops at the suffix, and M multiplies by 1024, so
        // "8M" adds 8192 KB. Data and instruction caches are both level 1 and add up: 32K plus 32K
        // gives L1 64KB.
        unsigned value = unsigned(std::strtoul(size.c_str(), nullptr, 10));
        if (size.back() == 'M') value *= 1024;
        kb[level] += value;
    }
    std::string text;
    for (int level = 1; level <= 3; ++level) {
        if (kb[level] == 0) continue;
        if (!text.empty()) text += ", ";
        // Totals of 1024 KB or more print in whole MB, truncated, so 1536 KB prints as L2 1MB.
        text += kb[level] >= 1024 ? Format("L%d %dMB", level, int(kb[level] / 1024))
                                  : Format("L%d %dKB", level, int(kb[level]));
    }
    return text;
}

std::string CpuText() {
    std::string info;
    if (!ReadFile("/proc/cpuinfo", info, 4 << 20)) return {};
    // Counts the "processor" lines, one per logical CPU.
    int count = 0;
    std::istringstream in(info);
    for (std::string line; std::getline(in, line);) {
        const size_t sep = line.find(':');
        if (sep != std::string::npos && Trim(line.substr(0, sep)) == "processor") ++count;
    }
    std::string name = KeyValue(info, "model name", ':');
    if (name.empty()) name = KeyValue(info, "Model", ':');  // ARM boards
    name = CollapseSpaces(name);
    // Takes the first processor's cpu MHz, truncated. When it is absent or 0, cpufreq's maximum in
    // kHz is divided by 1000; if both are missing, the value is 0.
    int mhz = int(std::strtod(KeyValue(info, "cpu MHz", ':').c_str(), nullptr));
    if (mhz == 0) mhz = std::atoi(ReadLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").c_str()) / 1000;
    std::string text = Format("%d x %s %d Mhz", count, name.c_str(), mhz);
    std::string table;
    // SMBIOS cache records are preferred. The sysfs totals are used when the table cannot be read,
    // and an empty sysfs result adds no parentheses.
    if (SmbiosTable(table)) {
        text += " (" + SmbiosCaches(Bytes(table), table.size()) + ")";
    } else {
        const std::string caches = SysfsCaches();
        if (!caches.empty()) text += " (" + caches + ")";
    }
    return text;
}

std::string MemText() {
    std::string info;
    if (!ReadFile("/proc/meminfo", info, 65536)) return {};
    // meminfo values are in kB ("MemTotal: 16318112 kB"); strtod stops at the unit, and
    // multiplying by 1024 gives bytes.
    const double total = std::strtod(KeyValue(info, "MemTotal", ':').c_str(), nullptr) * 1024;
    std::string avail = KeyValue(info, "MemAvailable", ':');
    if (avail.empty()) avail = KeyValue(info, "MemFree", ':');
    // A missing total gives no text at all, while a missing free value counts as 0.
    if (total <= 0) return {};
    return BinarySize(std::strtod(avail.c_str(), nullptr) * 1024) + " free in " + BinarySize(total);
}

std::string DisplayText() {
    const std::string drm = "/sys/class/drm/";
    std::string card;
    std::vector<std::string> connectors;
    // Entries named cardN are adapters and cardN-NAME are outputs. The first adapter in sorted
    // order is taken, and connected outputs of every card count toward the monitor total.
    for (const std::string& name : ListDir(drm)) {
        if (name.rfind("card", 0) != 0) continue;
        if (name.find('-') == std::string::npos) {
            if (card.empty()) card = name;
        } else if (ReadLine(drm + name + "/status") == "connected") {
            connectors.push_back(name);
        }
    }
    if (card.empty()) return {};
    // The driver stands for the adapter's name: Linux keeps no marketing names of its own.
    std::string uevent, description;
    if (ReadFile(drm + card + "/device/uevent", uevent, 65536)) description = KeyValue(uevent, "DRIVER", '=');

    int width = 0, height = 0, rate = 0;
    std::string names;
    for (const std::string& c : connectors) {
        const std::string mode = ReadLine(drm + c + "/modes");
        std::string edid;
        // An EDID that cannot be read stays empty, so the decoders get size 0.
        ReadFile(drm + c + "/edid", edid, 32768);
        const auto preferred = EdidPreferredMode(Bytes(edid), edid.size());
        // Size and rate come from the first connected output. Its first line in modes gives the
        // size, with the EDID preferred mode as the fallback; the rate comes from EDID alone and
        // stays 0 without it.
        if (width == 0) {
            if (std::sscanf(mode.c_str(), "%dx%d", &width, &height) != 2 && preferred) {
                width = preferred->Width;
                height = preferred->Height;
            }
            if (preferred) rate = preferred->RefreshHz;
        }
        // Monitor names come from the first output whose EDID yields any.
        if (names.empty()) names = EdidNames(Bytes(edid), edid.size());
    }
    // Colour depth comes from the first framebuffer and is 0 when that file is missing.
    int bits = std::atoi(ReadLine("/sys/class/graphics/fb0/bits_per_pixel").c_str());
    const int monitors = int(connectors.size());
    // Prints something like "drv 1920x1080 32bit 60Hz (1 Monitor, NAME)", where the comma appears
    // only when there are names.
    return Format("%s %dx%d %dbit %dHz (%d Monitor%s%s)", description.c_str(), width, height, bits, rate, monitors,
                  names.empty() ? "" : ", ", names.c_str());
}

std::string SoundText() {
    std::string cards;
    if (!ReadFile("/proc/asound/cards", cards, 65536)) return "No Sound Card";
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"
    const std::string first = cards.substr(0, cards.find('\n'));
    const size_t bracket = first.find("]:");
    if (bracket == std::string::npos) return "No Sound Card";
    const size_t dash = first.find(" - ", bracket);
    // Takes the long name after " - ", which is "HDA Intel PCH" in the sample; without a dash, it
    // takes everything after "]:".
    return Trim(dash == std::string::npos ? first.substr(bracket + 2) : first.substr(dash + 3));
}

std::string LanText() {
    const std::string net = "/sys/class/net/";
    std::string field;
    for (const std::string& name : ListDir(net)) {
        const std::string dir = net + name + "/";
        if (ReadLine(dir + "type") != "1") continue;  // Ethernet-like
        if (!Exists(dir + "device")) continue;        // hardware, not a bridge or tunnel
        if (ReadLine(dir + "operstate") == "down") continue;
        const std::string address = ReadLine(dir + "address");
        unsigned b[6];
        // Addresses that do not parse as six hex bytes are skipped; the rest print as twelve
        // upper-case hex digits without separators.
        if (std::sscanf(address.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) continue;
        if (b[0] == 0x20 && b[1] == 0x2C && b[2] == 0x20) continue;
        // An interface that has never received a byte is skipped.
        if (std::strtoull(ReadLine(dir + "statistics/rx_bytes").c_str(), nullptr, 10) == 0) continue;
        // The speed in Mbit/s times 1e6 gives bits per second for DecimalSize, so 1000 passes 1e9;
        // an unknown speed (-1 or missing) passes 0.
        const long speed = std::atol(ReadLine(dir + "speed").c_str());  // Mbit/s, -1 when unknown
        const std::string text = name + Format(" (%02X%02X%02X%02X%02X%02X, %s)", b[0], b[1], b[2], b[3], b[4], b[5],
                                               DecimalSize(speed > 0 ? double(speed) * 1e6 : 0).c_str());
        // The first interface that passes every filter fills the field; a later one replaces it
        // only when the kept text begins with the later name.
        if (field.empty() || field.rfind(name, 0) == 0) field = text;
    }
    return field;
}

// The whole disk a block device belongs to: "sda" for "sda1", "nvme0n1" for "nvme0n1p2".
std::string DiskOf(const std::string& dev) {
    // A whole disk has its own entry in /sys/block, and a partition is a subfolder of its disk's
    // entry, as in /sys/block/sda/sda1. A device found in neither place gives an empty name.
    if (Exists("/sys/block/" + dev)) return dev;
    for (const std::string& disk : ListDir("/sys/block/"))
        if (Exists("/sys/block/" + disk + "/" + dev)) return disk;
    return {};
}

std::string HardText() {
    std::string mounts;
    // Without /proc/mounts, the text still carries the bracketed summary, with 0 drives.
    if (!ReadFile("/proc/mounts", mounts, 1 << 20)) return DiskText({});
    std::vector<TDiskSpace> disks;
    std::set<std::string> seen;
    std::istringstream in(mounts);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string source, target;
        fields >> source >> target;
        // Only /dev sources count, and each only once, so a device mounted twice is listed at its
        // first mount point.
        if (source.rfind("/dev/", 0) != 0 || !seen.insert(source).second) continue;
        const std::string disk = DiskOf(source.substr(5));
        // Loop and RAM devices, devices with no disk in /sys/block and removable disks are left
        // out.
        if (disk.empty() || disk.rfind("loop", 0) == 0 || disk.rfind("ram", 0) == 0) continue;
        if (ReadLine("/sys/block/" + disk + "/removable") == "1") continue;
        // /proc/mounts escapes blanks in mount points as octal.
        std::string path;
        for (size_t i = 0; i < target.size(); ++i) {
            // An escape is a backslash and three octal digits that become one char, so
            // "/mnt/my\040disk" becomes "/mnt/my disk".
            if (target[i] == '\\' && i + 3 < target.size()) {
                path += char(std::strtol(target.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                path += target[i];
            }
        }
        TDiskSpace space{path};
        struct statvfs st;
        // If statvfs fails, the entry stays with Known false, and DiskText prints it as 0KB of
        // 0KB.
        if (statvfs(SourcePath(path).c_str(), &st) == 0) {
            space.Known = true;
            // f_bavail counts the blocks free to unprivileged users, so blocks reserved for root
            // are not counted as free.
            space.Free = double(st.f_bavail) * st.f_frsize;
            space.Total = double(st.f_blocks) * st.f_frsize;
        }
        disks.push_back(space);
    }
    return DiskText(disks);
}

// Devices of /proc/bus/input/devices: the last keyboard (it repeats keys) or the last mouse.
std::string InputDevice(bool keyboard) {
    std::string text;
    if (!ReadFile("/proc/bus/input/devices", text, 1 << 20)) return {};
    // Each device is a block of lines ended by a blank line. The N, H and B: EV lines fill name,
    // handlers and ev, and finish judges the block and resets them.
    std::string found, name, handlers;
    unsigned long ev = 0;
    auto finish = [&] {
        // A keyboard needs a kbd handler plus the key-repeat event bit. A mouse needs a handler
        // word starting with "mouse" (such as mouse0), found by padding the list with spaces.
        const bool isKeyboard = handlers.find("kbd") != std::string::npos && (ev & (1ul << 20));  // EV_REP
        const bool isMouse = (" " + handlers + " ").find(" mouse") != std::string::npos;
        // A later match overwrites an earlier one, so the last matching device wins.
        if (!name.empty() && (keyboard ? isKeyboard : isMouse)) found = name;
        name.clear();
        handlers.clear();
        ev = 0;
    };
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("N: Name=", 0) == 0) {
            name = Trim(line.substr(8));
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        } else if (line.rfind("H: Handlers=", 0) == 0) {
            handlers = Trim(line.substr(12));
        } else if (line.rfind("B: EV=", 0) == 0) {
            ev = std::strtoul(line.c_str() + 6, nullptr, 16);
        } else if (Trim(line).empty()) {
            finish();
        }
    }
    // Judges the last block when the file does not end with a blank line; after a blank line, the
    // name is empty and the call changes nothing.
    finish();
    return found;
}

std::string DriveNames() {
    std::string list;
    std::set<std::string> seen;
    for (const std::string& dev : ListDir("/sys/block/")) {
        // The kind is chosen by the device-name prefix; any other device, such as a loop device,
        // is skipped.
        const char* kind = dev.rfind("sr", 0) == 0     ? " SCSI CdRom"
                           : dev.rfind("sd", 0) == 0   ? " SCSI Disk"
                           : dev.rfind("hd", 0) == 0   ? " IDE Disk"
                           : dev.rfind("nvme", 0) == 0 ? " NVMe Disk"
                                                       : nullptr;
        if (!kind) continue;
        const std::string name = CollapseSpaces(ReadLine("/sys/block/" + dev + "/device/vendor") + " " +
                                                ReadLine("/sys/block/" + dev + "/device/model")) +
                                 kind;
        // Identical vendor, model and kind texts are listed once, as with two disks of the same
        // model.
        if (!seen.insert(name).second) continue;
        if (!list.empty()) list += '\n';
        list += name;
    }
    return list;
}

// The desktop's handler for a URL or file, started with an argument list (no shell sees the text).
// It runs detached: some handlers stay in the foreground until the browser closes.
void OpenWithDesktop(const std::string& text) {
    if (text.empty()) return;
    char prog[] = "xdg-open";
    // A writable copy, because argv needs non-const char pointers.
    std::string arg = text;
    char* argv[] = {prog, arg.data(), nullptr};
    // Double fork: the first child forks the handler and exits at once, so waitpid returns right
    // away and the orphaned grandchild is never left as a zombie of this process. setsid moves it
    // into its own session.
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            execvp(prog, argv);
            // If xdg-open cannot be executed, the copy exits with 127 through _exit, which skips
            // the exit handlers it inherited.
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0) {
        int status;
        waitpid(child, &status, 0);
    }
}

// The default browser's command line: the Exec line of the desktop entry that handles http.
std::string DefaultBrowser() {
    std::vector<std::string> configDirs, dataDirs;
    const char* home = std::getenv("HOME");
    const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
    // User folders come before the system ones, and a variable that is set but empty counts as
    // unset.
    if (xdgConfig && *xdgConfig)
        configDirs.push_back(xdgConfig);
    else if (home)
        configDirs.push_back(std::string(home) + "/.config");
    configDirs.push_back("/etc/xdg");
    const char* xdgData = std::getenv("XDG_DATA_HOME");
    if (xdgData && *xdgData)
        dataDirs.push_back(xdgData);
    else if (home)
        dataDirs.push_back(std::string(home) + "/.local/share");
    dataDirs.push_back("/usr/local/share");
    dataDirs.push_back("/usr/share");
    std::string entry;
    for (const std::string& dir : configDirs) {
        std::string text;
        // KeyValue looks at every line, whatever section it is in, and the first config folder
        // that has the key wins.
        if (ReadFile(dir + "/mimeapps.list", text, 1 << 20)) entry = KeyValue(text, "x-scheme-handler/http", '=');
        if (!entry.empty()) break;
    }
    // Keeps the first desktop file of a list such as "a.desktop;b.desktop;".
    entry = entry.substr(0, entry.find(';'));
    // A name containing a slash is refused, so the lookup stays inside each applications folder.
    if (entry.empty() || entry.find('/') != std::string::npos) return {};
    for (const std::string& dir : dataDirs) {
        std::string text;
        if (ReadFile(dir + "/applications/" + entry, text, 1 << 20)) {
            std::string exec = KeyValue(text, "Exec", '=');
            // The Exec line is shortened to at most 499 bytes by CutUtf8 and is returned with its
            // field codes left as they are.
            CutUtf8(exec, 499);
            return exec;
        }
    }
    return {};
}

}  // namespace

// Prefixes the root without adding a separator, so paths must start with "/": root /tmp/copy and
// /proc/meminfo give /tmp/copy/proc/meminfo. An unset or empty variable leaves the path unchanged.
std::string SourcePath(const std::string& path) {
    const char* root = std::getenv("VELSYSINFO_ROOT");
    if (!root || !*root) return path;
    return std::string(root) + path;
}

// The free and total sums add only readable file systems, but the drive count includes every
// entry; an unreadable one still prints as "name(0KB of 0KB) ".
std::string DiskText(const std::vector<TDiskSpace>& disks) {
    std::string text;
    double free = 0, total = 0;
    for (const TDiskSpace& d : disks) {
        if (d.Known) {
            text += d.Name + "(" + BinarySize(d.Free) + " of " + BinarySize(d.Total) + ") ";
            free += d.Free;
            total += d.Total;
        } else {
            text += d.Name + "(0KB of 0KB) ";
        }
    }
    return text +
           Format("[%d Drive - %s free in %s]", int(disks.size()), BinarySize(free).c_str(), BinarySize(total).c_str());
}

// Command words are compared exactly and case-sensitively. MEMDETAIL and MAINBOARD decode a copy
// of the cached SMBIOS table, and MAINBOARD falls back to the kernel's DMI files when there is no
// table.
std::string RunCommand(const std::string& command, const std::string& argument) {
    std::string table;
    if (command == "OS") return OsText();
    if (command == "UPTIME") return UptimeCommand();
    if (command == "CPU") return CpuText();
    if (command == "MEM") return MemText();
    if (command == "MEMDETAIL")
        return SmbiosTable(table) ? SmbiosMemoryModules(Bytes(table), table.size()) : std::string();
    if (command == "MAINBOARD")
        return SmbiosTable(table) ? SmbiosMainboard(Bytes(table), table.size()) : DmiIdMainboard();
    if (command == "DIRECTX") return "Unknown";  // no DirectX on Linux
    if (command == "SOUND") return SoundText();
    if (command == "DISPLAY") return DisplayText();
    if (command == "LAN") return LanText();
    if (command == "HARD" || command == "HARDFREE") return HardText();
    if (command == "HARDTOTAL") {
        const std::string hard = HardText();
        // HARDTOTAL answers the text between the last "[" and "]" of HardText, such as "1 Drive -
        // X free in Y"; without that pair, it answers nothing.
        const size_t open = hard.rfind('['), close = hard.rfind(']');
        return open != std::string::npos && close > open ? hard.substr(open + 1, close - open - 1) : std::string();
    }
    if (command == "KEYBOARD") return InputDevice(true);
    if (command == "MOUSE") return InputDevice(false);
    if (command == "DRIVES") return DriveNames();
    if (command == "WINSAT") return "N/A";  // no system assessment on Linux
    if (command == "TEST") return std::string("테스트 결과: ") + (SmbiosTable(table) ? "N/A" : "");
    if (command == "OPENURL") {
        // The handler runs detached, and the command itself answers nothing.
        OpenWithDesktop(argument);
        return {};
    }
    if (command == "OPENHTTP") return DefaultBrowser();
    if (command == "GETENV") {
        const char* value = std::getenv(argument.c_str());
        // A value longer than 511 bytes gives an empty answer rather than a shortened one.
        return value && std::strlen(value) <= 511 ? std::string(value) : std::string();
    }
    if (command == "URLESCAPE") return UrlEscape(argument);
    // INSTALLDATE, IE_VERSION and FILEVER have no Linux source.
    return {};
}

}  // namespace velsys
