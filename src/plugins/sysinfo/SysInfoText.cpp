/*
 * Turns raw values into display text for system information: binary and decimal sizes, uptime, URL
 * escaping, trimming and UTF-8-safe cutting, DirectX version names, and SMBIOS and EDID parsing.
 * RunCommandLine splits an in-place buffer into commands and calls a caller-supplied function for
 * each one with a shared argument. It then writes the joined answers back, using CutUtf8 to stay
 * within the buffer size. The SMBIOS helpers all go through FindSmbios, which walks the table from
 * its start on every call, and they read fields through TSmbiosStruct's bounds-checked Byte, Word
 * and String. No state is kept between calls.
 */
#include "SysInfoText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace velsys {

namespace {

// snprintf returns the full length it wanted to write, so the min keeps the copy inside the
// 256-byte buffer and truncates to 255 bytes; a negative result gives an empty string.
std::string Format(const char* fmt, auto... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

// The value starts in KB, so 512 bytes gives "0.50KB". With 2,000,000 bytes, 1953.125 KB is above
// 1000, so it becomes 1.907 MB and "1.91MB". Past TB the value keeps growing without a larger
// unit.
std::string BinarySize(double bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double v = bytes / 1024;
    int unit = 0;
    while (v > 1000 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    return Format("%.2f%s", v, units[unit]);
}

// Values of zero or below are not divided and keep the K unit. For example, 3,400,000 goes to 3400
// and then 3.4, giving "3M".
std::string DecimalSize(double value) {
    static const char* const units[] = {"K", "M", "G", "T"};
    int unit = 0;
    if (value > 0) {
        value /= 1000;
        while (value > 1000 && unit < 3) {
            value /= 1000;
            ++unit;
        }
    }
    return Format("%.0f%s", value, units[unit]);
}

// Exactly one day (86,400,000 ms) still uses the hours form, "24 시간 0 분 0 초". Above it, hours wrap
// at 24: 90,061,000 ms is 1 day, 1 hour, 1 minute and 1 second.
std::string UptimeText(uint64_t ms) {
    const uint64_t sec = ms / 1000 % 60, min = ms / 60000 % 60;
    if (ms <= 86400000ull) return Format("%d 시간 %d 분 %d 초", int(ms / 3600000), int(min), int(sec));
    return Format("%llu 일 %d 시간 %d 분 %d 초", (unsigned long long)(ms / 86400000), int(ms / 3600000 % 24), int(min),
                  int(sec));
}

// Every other byte, including '-', '.' and each byte of a multi-byte UTF-8 character, becomes %XX
// in upper-case hex, so a space becomes "%20".
std::string UrlEscape(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > 511) return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The byte at maxBytes is the first one dropped. For "aé" (61 C3 A9) cut to 2, text[2] is the
// continuation byte A9, so pos backs up to 1 and the result is "a".
void CutUtf8(std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    size_t pos = maxBytes;
    // A continuation byte at the cut means the character that owns it would be split: cut before it.
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
    text.resize(pos);
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string CollapseSpaces(std::string_view text) {
    std::string out;
    for (char c : Trim(text)) {
        if (c == '\t') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

void RunCommandLine(char* buffer, size_t size, char sep, TCommandFn command) {
    if (!buffer || size == 0) return;
    // strnlen keeps the read inside size even when the buffer holds no NUL.
    const std::string line(buffer, strnlen(buffer, size));
    const size_t space = line.find(' ');
    std::string list = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    // Only the command list is upper-cased; the argument after the first space keeps its case. For
    // "cpu;mem x" with sep ';', the commands are "CPU" and "MEM" and the argument is "x".
    for (char& c : list)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');

    std::string answer;
    const size_t limit = size - 1;
    bool first = true;
    size_t start = 0;
    // Using <= lets the piece after the last separator be read. Empty pieces from doubled or
    // trailing separators produce no field and no separator.
    while (start <= list.size()) {
        size_t end = list.find(sep, start);
        if (end == std::string::npos) end = list.size();
        const std::string piece = list.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        std::string field = command(Trim(piece), argument);
        // answer never exceeds limit: the separator is added only while answer is below limit, and
        // the field is cut to what remains. This keeps limit - answer.size() from underflowing and
        // leaves room for the NUL.
        if (!first && answer.size() < limit) answer += sep;
        first = false;
        CutUtf8(field, limit - answer.size());
        answer += field;
    }
    std::memcpy(buffer, answer.data(), answer.size());
    buffer[answer.size()] = '\0';
}

// Reads up to four dot-separated parts; further parts are ignored. A part that is empty, has a
// non-digit or is longer than nine digits marks the text invalid, and the nine-digit cap keeps
// stoi within int.
std::string DirectXName(std::string_view version) {
    const std::string value = Trim(version);
    int part[4] = {0, 0, 0, 0};
    int count = 0;
    size_t start = 0;
    bool valid = true;
    while (count < 4) {
        size_t end = value.find('.', start);
        const std::string piece = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos || piece.size() > 9)
            valid = false;
        else
            part[count] = std::stoi(piece);
        ++count;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const auto [a, b, c, d] = part;
    const char* name = nullptr;
    if (valid && a == 4) {
        if (count == 3) {
            if (b == 2)
                name = "1.0";
            else if (b == 3)
                name = "2.0";
            else if (b == 4)
                name = c < 70 ? "3.0" : "3.0a";
        } else if (count == 4) {
            if (b == 2)
                name = "1.0";
            else if (b == 3)
                name = "2.0";
            else if (b == 4)
                name = d < 70 ? "3.0" : "3.0a";
            else if (b == 5)
                name = "5.0";
            else if (b == 6)
                name = d < 436 ? "6.0" : d < 518 ? "6.1" : "6.1a";
            else if (b == 7 && c == 0)
                name = d < 716 ? "7.0" : "7.0a";
            else if (b == 8 && c == 0)
                name = "8.0";
            else if (b == 8 && c == 1)
                name = d < 901 ? "8.1" : "8.1a";
            else if (b == 9 && c == 0) {
                // Parts 4.09.00.0904 give d = 904 and "9.0c". A d of 903 or above 904 gets no name
                // and falls through to the "Unknown (...)" text.
                if (d < 900)
                    name = "8.2";
                else if (d == 900)
                    name = "9.0";
                else if (d == 901)
                    name = "9.0a";
                else if (d == 902)
                    name = "9.0b";
                else if (d == 904)
                    name = "9.0c";
            }
        }
    }
    return name ? std::string(name) : "Unknown (" + value + ")";
}

// --- SMBIOS ----------------------------------------------------------------------------------------------------

std::string TSmbiosStruct::String(size_t offset) const {
    // Strings are numbered from 1 through the NUL-terminated set. In "A\0B\0\0", number 2 returns
    // "B", and an empty string or the end of StringsLength stops the count.
    const unsigned number = Byte(offset);
    if (number == 0) return "(null)";
    size_t pos = 0;
    for (unsigned n = 1; pos < StringsLength; ++n) {
        const void* nul = std::memchr(Strings + pos, 0, StringsLength - pos);
        // A last string with no NUL runs to the end of the set.
        const size_t end = nul ? size_t(static_cast<const uint8_t*>(nul) - Strings) : StringsLength;
        if (end == pos) break;  // the empty string closes the set
        if (n == number) return std::string(reinterpret_cast<const char*>(Strings + pos), end - pos);
        pos = end + 1;
    }
    return "(null)";
}

std::optional<TSmbiosStruct> FindSmbios(const uint8_t* table, size_t length, uint8_t type, int index) {
    if (!table) return std::nullopt;
    size_t off = 0;
    // Each structure header is 4 bytes, with the type at byte 0 and the formatted length at byte
    // 1.
    while (off + 4 <= length) {
        const uint8_t t = table[off];
        const size_t len = table[off + 1];
        if (len < 4 || len > length - off) return std::nullopt;
        // The string set runs to two NULs in a row (the first may end the formatted area's last string).
        size_t p = off + len;
        while (p + 1 < length && !(table[p] == 0 && table[p + 1] == 0)) ++p;
        // setEnd is the second NUL of the pair. A structure directly followed by "\0\0" therefore
        // has StringsLength 1, and String sees an empty first string.
        const size_t setEnd = p + 1 < length ? p + 1 : length;
        // index is decremented only when the type matches, so it counts structures of that type
        // alone.
        if (t == type && index-- == 0) return TSmbiosStruct{table + off, len, table + off + len, setEnd - (off + len)};
        if (t == 127) break;  // end-of-table structure
        // Without a double NUL, p stops at length - 1, and off moves past length, which ends the
        // walk.
        off = p + 2;
    }
    return std::nullopt;
}

std::string SmbiosMainboard(const uint8_t* table, size_t length) {
    const auto board = FindSmbios(table, length, 2, 0);
    if (!board) return {};
    std::string text =
        board->String(4) + " " + board->String(5) + " [" + board->String(7) + "," + board->String(6) + "]";
    if (const auto bios = FindSmbios(table, length, 0, 0))
        text += " (" + Trim(bios->String(4)) + " " + Trim(bios->String(5)) + " " +
                Format("%d.%d", bios->Byte(0x14), bios->Byte(0x15)) + " " + Trim(bios->String(8)) + ")";
    return text;
}

std::string SmbiosCaches(const uint8_t* table, size_t length) {
    std::string text;
    // Labels follow structure position (i + 1), and a structure with zero installed size is
    // skipped without renumbering the ones after it.
    for (int i = 0; i < 3; ++i) {
        const auto cache = FindSmbios(table, length, 7, i);
        if (!cache) break;
        const uint16_t installed = cache->Word(0x09);
        if (installed == 0) continue;
        // Bit 15 selects 64 KB granularity: 0x8080 is 128 × 64 = 8192 KB, printed as "8MB".
        const unsigned kb = (installed & 0x7FFF) * ((installed & 0x8000) ? 64u : 1u);
        if (!text.empty()) text += ", ";
        text += kb >= 1024 ? Format("L%d %dMB", i + 1, int(kb / 1024)) : Format("L%d %dKB", i + 1, int(kb));
    }
    return text;
}

std::string SmbiosMemoryModules(const uint8_t* table, size_t length) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const auto module = FindSmbios(table, length, 6, i);
        if (!module) break;
        const uint8_t installed = module->Byte(0x09);
        // The low seven bits are treated as a power of two in MB, with 125 to 127 skipped, and bit
        // 7 picks 'D' or 'S'. For example, 0x86 prints "64MB(D)".
        if ((installed & 0x7F) >= 125) continue;
        if (!text.empty()) text += ", ";
        text += Format("%d. %dns %0.0fMB(%c)", i + 1, int(module->Byte(0x06)), std::pow(2.0, installed & 0x7F),
                       (installed & 0x80) ? 'D' : 'S');
    }
    return text;
}

// --- EDID ------------------------------------------------------------------------------------------------------

std::string EdidNames(const uint8_t* edid, size_t length) {
    if (!edid || length < 128) return {};
    std::string names;
    // Checks the four 18-byte descriptors of the base block. Those starting with two zero bytes
    // carry a tag at byte 3 and text from byte 5, and only the three listed tags are read.
    for (size_t at : {54, 72, 90, 108}) {
        const uint8_t* block = edid + at;
        if (block[0] != 0 || block[1] != 0) continue;
        if (block[3] != 0xFC && block[3] != 0xFE && block[3] != 0xFF) continue;
        // The text is a C string of at most twelve bytes: a NUL ends it early.
        const char* text = reinterpret_cast<const char*>(block + 5);
        const std::string name = Trim(std::string_view(text, strnlen(text, 12)));
        if (name.empty()) continue;
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

std::optional<TEdidMode> EdidPreferredMode(const uint8_t* edid, size_t length) {
    if (!edid || length < 128) return std::nullopt;
    const uint8_t* d = edid + 54;
    const unsigned clock10k = d[0] | (d[1] << 8);
    // A zero clock means the first descriptor is not a timing, so there is no mode.
    if (clock10k == 0) return std::nullopt;
    const unsigned hActive = d[2] | ((d[4] & 0xF0) << 4), hBlank = d[3] | ((d[4] & 0x0F) << 8);
    const unsigned vActive = d[5] | ((d[7] & 0xF0) << 4), vBlank = d[6] | ((d[7] & 0x0F) << 8);
    const uint64_t total = uint64_t(hActive + hBlank) * (vActive + vBlank);
    if (total == 0) return std::nullopt;
    // The clock is in units of 10 kHz, and the refresh rate is rounded. A clock of 14850 with 2200
    // × 1125 total pixels gives 148,500,000 / 2,475,000 = 60 Hz.
    return TEdidMode{int(hActive), int(vActive), int((uint64_t(clock10k) * 10000 + total / 2) / total)};
}

}  // namespace velsys
