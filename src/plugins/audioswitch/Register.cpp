// Installing and removing libgstvelfilter.so in the user plug-in folder, where every GStreamer process of the
// user finds it without GST_PLUGIN_PATH.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "VelAudioSwitch.h"

namespace {

constexpr const char* kLibraryName = "libgstvelfilter.so";

// XDG_DATA_HOME counts only when it is absolute, else $HOME/.local/share is used; empty when
// neither is usable, which callers turn into -ENOENT.
std::string PluginFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = std::string(home) + "/.local/share";
    }
    return base + "/gstreamer-1.0/plugins";
}

// Creates every prefix that ends before a '/' and then the whole path, so for "/home/u/x" it tries
// "/home", "/home/u", "/home/u/x"; folders that already exist are fine. Returns 0 or a negative
// errno.
int MakeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -errno;
    }
    return 0;
}

// The path of the loaded object that holds vel_filter_register_server, that is, this library
// itself.
std::string OwnPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&vel_filter_register_server), &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

// Copies to the end of the input, retrying on EINTR and looping over short writes; 0 on success,
// else a negative errno.
int CopyFile(int in, int out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, n - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                return -errno;
            }
            done += w;
        }
    }
}

}  // namespace

// Copies this library into the user plug-in folder; returns 0 or a negative errno.
extern "C" __attribute__((visibility("default"))) int vel_filter_register_server(void) {
    const std::string source = OwnPath();
    const std::string folder = PluginFolder();
    if (source.empty() || folder.empty()) return -ENOENT;
    if (int rc = MakeFolders(folder)) return rc;
    const std::string target = folder + "/" + kLibraryName;
    char* real = realpath(source.c_str(), nullptr);
    char* realTarget = realpath(target.c_str(), nullptr);
    // realpath fails for a missing target, so same is false and the copy goes ahead.
    const bool same = real && realTarget && std::string(real) == realTarget;
    std::free(real);
    std::free(realTarget);
    if (same) return 0;  // already running from the installed copy

    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -errno;
    // A scan of the folder never sees a half-written library: the copy is made under a name GStreamer skips
    // (no ".so" ending) and renamed over the old one.
    std::string temp = folder + "/." + kLibraryName + ".XXXXXX";
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int rc = -errno;
        close(in);
        return rc;
    }
    int rc = CopyFile(in, out);
    if (rc == 0 && fchmod(out, 0755) != 0) rc = -errno;
    if (rc == 0 && fsync(out) != 0) rc = -errno;
    close(in);
    // A failing close can report a delayed write error, so it counts when nothing failed before.
    if (close(out) != 0 && rc == 0) rc = -errno;
    if (rc == 0 && rename(temp.c_str(), target.c_str()) != 0) rc = -errno;
    // On any failure the temporary copy is removed and the installed library stays as it was.
    if (rc != 0) unlink(temp.c_str());
    return rc;
}

extern "C" __attribute__((visibility("default"))) int vel_filter_unregister_server(void) {
    const std::string folder = PluginFolder();
    if (folder.empty()) return -ENOENT;
    const std::string target = folder + "/" + kLibraryName;
    // A library that is not there counts as removed.
    if (unlink(target.c_str()) != 0 && errno != ENOENT) return -errno;
    return 0;
}
