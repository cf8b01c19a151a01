// A stand-in for the MediaInfo library with the same narrow entry points: every answer names what was asked, in
// one buffer that the next call overwrites (as the real library does), and every call is written to a journal
// the test reads. Built once complete and once without MediaInfoA_GetI.
#include <cstddef>
#include <cstdio>
#include <string>

namespace {
std::string journal;
std::string answer;
std::string countText[4];
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void Fake_SetCounts(const char* video, const char* audio, const char* text) {
    countText[1] = video;
    countText[2] = audio;
    countText[3] = text;
}
__attribute__((visibility("default"))) const char* Fake_Journal() { return journal.c_str(); }
__attribute__((visibility("default"))) void Fake_Reset() { journal.clear(); }

__attribute__((visibility("default"))) void* MediaInfoA_New() {
    journal += "New;";
    return &journal;
}
__attribute__((visibility("default"))) void MediaInfoA_Delete(void*) { journal += "Delete;"; }
__attribute__((visibility("default"))) size_t MediaInfoA_Open(void*, const char* name) {
    journal += std::string("Open(") + name + ");";
    return 1;
}
__attribute__((visibility("default"))) void MediaInfoA_Close(void*) { journal += "Close;"; }
__attribute__((visibility("default"))) const char* MediaInfoA_Inform(void*, size_t) { return ""; }
#ifndef FAKE_WITHOUT_GETI
__attribute__((visibility("default"))) const char* MediaInfoA_GetI(void*, int, size_t, size_t, int) { return ""; }
#endif
__attribute__((visibility("default"))) const char* MediaInfoA_Get(void*, int kind, size_t n, const char* field,
                                                                  int info, int search) {
    const std::string f = field;
    if (kind == 0 && (f == "VideoCount" || f == "AudioCount" || f == "TextCount"))
        answer = countText[f[0] == 'V' ? 1 : f[0] == 'A' ? 2 : 3];
    else
        answer = f + "@" + std::to_string(kind) + "." + std::to_string(n) + (info == 1 && search == 0 ? "" : "?");
    return answer.c_str();
}
__attribute__((visibility("default"))) const char* MediaInfoA_Option(void*, const char* option, const char* value) {
    journal += std::string("Option(") + option + "=" + value + ");";
    answer = std::string(option) == "Info_Version" ? "FakeInfo - v1" : "";
    return answer.c_str();
}
__attribute__((visibility("default"))) size_t MediaInfoA_State_Get(void*) { return 0; }
__attribute__((visibility("default"))) size_t MediaInfoA_Count_Get(void*, int, size_t) { return 0; }
}
