// Exports of the system information library and its text-file reader.
#include "VelSysInfo.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "SysInfoText.h"
#include "SysSources.h"

#define VELSYS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t kBufferSize = 900;

// Open files by handle number. Handles count up from 1: a file object's address would not fit the
// host's 32-bit fields and would tell it where the library's heap lies.
struct TFileTable {
    std::mutex Lock;
    std::map<int, FILE*> Files;
    int NextHandle = 1;
    TVelSysInfoLoad Record{};

    void CloseAll() {
        for (auto& [handle, file] : Files) std::fclose(file);
        Files.clear();
    }
    // Unloading closes what is still open; the SMBIOS cache goes with its own static object.
    ~TFileTable() { CloseAll(); }
} Table;

void Answer(char* data, std::string text) {
    velsys::CutUtf8(text, kBufferSize - 1);
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
}

// A handle argument: a decimal number and nothing else.
bool ParseHandle(const std::string& text, int& handle) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    handle = std::stoi(text);
    return true;
}

FILE* FindFile(const std::string& argument) {
    int handle;
    if (!ParseHandle(argument, handle)) return nullptr;
    auto it = Table.Files.find(handle);
    return it == Table.Files.end() ? nullptr : it->second;
}

// The next line of at most 899 bytes, ending on a whole UTF-8 character; the rest comes with the next read.
std::string ReadLine(FILE* f) {
    std::string line;
    int c;
    while (line.size() < kBufferSize - 1 && (c = std::getc(f)) != EOF && c != '\n') line += char(c);
    if (line.size() == kBufferSize - 1) {
        // A character that the limit splits goes back to the file, whole, for the next read.
        const long here = std::ftell(f);
        const int next = std::getc(f);
        std::string probe = line;
        if (next != EOF) probe += char(next);
        velsys::CutUtf8(probe, line.size());
        if (here >= 0 && std::fseek(f, here - long(line.size() - probe.size()), SEEK_SET) == 0) line = probe;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

VELSYS_EXPORT int VelSysInfo(char* data, int size, char sep) {
    if (size > 0) velsys::RunCommandLine(data, size_t(size), sep, &velsys::RunCommand);
    return 1;
}

VELSYS_EXPORT int Norbek(int32_t, int32_t, char* data, int32_t, int32_t, int32_t) {
    if (data) velsys::RunCommandLine(data, kBufferSize, '|', &velsys::RunCommand);
    return 3;
}

VELSYS_EXPORT int File(int32_t, int32_t, char* data, int32_t, int32_t, int32_t) {
    if (!data) return 3;
    const std::string line(data, strnlen(data, kBufferSize));
    const size_t space = line.find(' ');
    std::string word = velsys::Trim(line.substr(0, space));
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');

    std::lock_guard guard(Table.Lock);
    std::string answer;
    if (word == "OPEN") {
        FILE* f = std::fopen(argument.c_str(), "r");
        if (f) {
            const int handle = Table.NextHandle++;
            Table.Files[handle] = f;
            answer = std::to_string(handle);
        } else {
            answer = "0";
        }
    } else if (word == "READ") {
        if (FILE* f = FindFile(argument)) answer = ReadLine(f);
    } else if (word == "EOF") {
        FILE* f = FindFile(argument);
        int c = f ? std::getc(f) : EOF;
        if (c != EOF) std::ungetc(c, f);
        answer = c == EOF ? "1" : "0";
    } else if (word == "CLOSE") {
        int handle;
        if (ParseHandle(argument, handle)) {
            auto it = Table.Files.find(handle);
            if (it != Table.Files.end()) {
                std::fclose(it->second);
                Table.Files.erase(it);
            }
        }
    }
    Answer(data, answer);
    return 3;
}

VELSYS_EXPORT void LoadDll(TVelSysInfoLoad* record) {
    if (!record) return;
    record->Field3 = 1;
    std::lock_guard guard(Table.Lock);
    Table.Record = *record;
}

VELSYS_EXPORT int UnloadDll(int32_t) {
    std::lock_guard guard(Table.Lock);
    Table.Record = {};
    Table.CloseAll();
    return 0;
}
