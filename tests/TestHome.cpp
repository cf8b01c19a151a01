// Linked into every test program: before anything runs, the program gets a home of its own in the build tree, so
// that what it and the programs it starts keep for later (GStreamer's plug-in registry, the wave peaks, font caches,
// settings) lands there and never in the user's folders. Offscreen tests also lose the machine's display, which
// Qt's offscreen platform and the programs the tests start would otherwise talk to.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TTestHome {
    TTestHome() {
        const std::string home = CALVETTA_TEST_HOME;
        for (const std::string& dir : {home, home + "/.cache", home + "/.config", home + "/.local",
                                       home + "/.local/share", home + "/.local/state"})
            mkdir(dir.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        setenv("GST_REGISTRY", (home + "/.cache/gstreamer-registry.bin").c_str(), 1);
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || !*platform) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
    }
};

const TTestHome testHome;

}  // namespace
