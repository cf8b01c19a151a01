// The C entry points of libVelSysInfo.so, as the host program resolves them with dlopen/dlsym.
#pragma once

#include <cstdint>

extern "C" {

// The record the host hands to LoadDll; the library sets Field3 to 1.
struct TVelSysInfoLoad {
    int32_t Field1, Field2, Field3;
};

using TVelSysInfoFn = int (*)(char* data, int size, char sep);
// Six-parameter form: only the buffer (third) is used; the buffer holds 900 bytes.
using TNorbekFn = int (*)(int32_t, int32_t, char* data, int32_t, int32_t, int32_t);
using TLoadDllFn = void (*)(TVelSysInfoLoad* record);
using TUnloadDllFn = int (*)(int32_t);
}
