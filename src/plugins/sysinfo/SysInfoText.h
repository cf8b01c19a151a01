// Text rules of the system information library that do not depend on where the data comes from:
// size texts, the command line, answer cutting, URL escaping, uptime and the SMBIOS and EDID parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velsys {

// "%.2f" + KB/MB/GB/TB, dividing by 1024 while the value is above 1000.
std::string BinarySize(double bytes);
// "%.0f" + K/M/G/T, dividing by 1000 (at most four times); 0 gives "0K".
std::string DecimalSize(double value);
// "%d 시간 %d 분 %d 초" up to one day, "%d 일 %d 시간 %d 분 %d 초" above it.
std::string UptimeText(uint64_t ms);
// Percent-escapes every byte but ASCII letters and digits; empty unless 1 to 511 bytes long.
std::string UrlEscape(std::string_view utf8);
// Shortens text to at most maxBytes bytes without splitting a UTF-8 sequence.
void CutUtf8(std::string& text, size_t maxBytes);
// Trims ASCII white space at both ends.
std::string Trim(std::string_view text);
// Tabs become spaces, runs of spaces one space, ends trimmed.
std::string CollapseSpaces(std::string_view text);

// Runs one command line: the buffer holds "CMD1<sep>CMD2 argument"; the answer (one field per
// command, joined by sep) replaces it and never exceeds size - 1 bytes plus the terminating NUL.
// Command runs one upper-cased, trimmed command with the shared argument.
using TCommandFn = std::string (*)(const std::string& command, const std::string& argument);
void RunCommandLine(char* buffer, size_t size, char sep, TCommandFn command);

// The DirectX name of a version text ("4.09.00.0904" gives "9.0c").
std::string DirectXName(std::string_view version);

// --- SMBIOS ----------------------------------------------------------------------------------------------------
// One structure of a raw SMBIOS table: its formatted area and its string set, both inside the table.
struct TSmbiosStruct {
    const uint8_t* Data = nullptr;  // the formatted area, Data[0] is the type
    size_t Length = 0;              // length of the formatted area (at least 4)
    const uint8_t* Strings = nullptr;
    size_t StringsLength = 0;  // bytes up to the table end or the set's closing empty string

    uint8_t Byte(size_t offset) const { return offset < Length ? Data[offset] : 0; }
    uint16_t Word(size_t offset) const {
        return offset + 1 < Length ? uint16_t(Data[offset] | (Data[offset + 1] << 8)) : 0;
    }
    // The string that the byte at offset numbers (from 1); "(null)" for 0 or a number past the set.
    std::string String(size_t offset) const;
};

// The index-th (from 0) structure of a type, walking the table from its start. A structure that is
// shorter than its header or reaches past the table ends the walk.
std::optional<TSmbiosStruct> FindSmbios(const uint8_t* table, size_t length, uint8_t type, int index);

// "%s %s [%s,%s]" of the board, then " (%s %s %d.%d %s)" of the BIOS when there is one; empty without a board.
std::string SmbiosMainboard(const uint8_t* table, size_t length);
// "L1 32KB, L2 256KB, L3 8MB" from the first three cache structures.
std::string SmbiosCaches(const uint8_t* table, size_t length);
// "1. 60ns 64MB(D), ..." from the first four memory module structures.
std::string SmbiosMemoryModules(const uint8_t* table, size_t length);

// --- EDID ------------------------------------------------------------------------------------------------------
// Monitor name, serial and text descriptors of the 128-byte base block, joined by ", ".
// Blocks shorter than 128 bytes give nothing; extension blocks after the base are not looked at.
std::string EdidNames(const uint8_t* edid, size_t length);
// The preferred (first detailed) timing of the base block.
struct TEdidMode {
    int Width = 0, Height = 0, RefreshHz = 0;
};
std::optional<TEdidMode> EdidPreferredMode(const uint8_t* edid, size_t length);

}  // namespace velsys
