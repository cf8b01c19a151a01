// Fuzzes the firmware and monitor parsers of the system information library: the SMBIOS structure
// walk with its string lookups, and the EDID descriptors and preferred timing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SysInfoText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velsys;
    // The input is one SMBIOS table: every reader walks it without leaving it.
    for (uint8_t type : {0, 2, 6, 7, 17, 127})
        for (int k = 0; k < 4; ++k)
            if (const auto s = FindSmbios(data, size, type, k)) {
                if (s->Data < data || s->Data + s->Length > data + size) __builtin_trap();
                if (s->Strings + s->StringsLength > data + size) __builtin_trap();
                for (size_t offset = 0; offset < 40; ++offset) (void)s->String(offset);
            }
    const std::string board = SmbiosMainboard(data, size);
    const std::string caches = SmbiosCaches(data, size);
    const std::string modules = SmbiosMemoryModules(data, size);
    // The same bytes as a monitor's EDID.
    const std::string names = EdidNames(data, size);
    if (names.find('\0') != std::string::npos) __builtin_trap();  // the answer is a C string
    if (const auto mode = EdidPreferredMode(data, size))
        if (mode->Width < 0 || mode->Height < 0 || mode->RefreshHz < 0) __builtin_trap();
    return int(board.size() + caches.size() + modules.size()) * 0;
}
