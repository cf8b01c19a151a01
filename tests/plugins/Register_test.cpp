// Registering copies the plug-in library into the user plug-in folder, where a GStreamer process without
// GST_PLUGIN_PATH finds it; unregistering removes it.
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "plugins/audioswitch/VelAudioSwitch.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PluginRegistration : public ::testing::Test {
protected:
    void* lib = nullptr;
    int (*reg)() = nullptr;
    int (*unreg)() = nullptr;
    std::string home;
    std::string libraryPath = std::string(VEL_PLUGIN_DIR) + "/libgstvelfilter.so";

    void SetUp() override {
        lib = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        reg = reinterpret_cast<int (*)()>(dlsym(lib, "vel_filter_register_server"));
        unreg = reinterpret_cast<int (*)()>(dlsym(lib, "vel_filter_unregister_server"));
        ASSERT_TRUE(reg && unreg);
        gchar* dir = g_dir_make_tmp("velreg-XXXXXX", nullptr);
        home = dir;
        g_free(dir);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        std::string cmd = "rm -rf '" + home + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        if (lib) dlclose(lib);
    }
    std::string Installed() const { return home + "/gstreamer-1.0/plugins/libgstvelfilter.so"; }
};

TEST_F(PluginRegistration, InstallsACopyThatGStreamerFindsAndRemovesIt) {
    ASSERT_EQ(reg(), 0);
    EXPECT_EQ(ReadAll(Installed()), ReadAll(libraryPath));
    // Registering again replaces the copy and leaves no half-written file behind.
    ASSERT_EQ(reg(), 0);
    GDir* dir = g_dir_open((home + "/gstreamer-1.0/plugins").c_str(), 0, nullptr);
    ASSERT_NE(dir, nullptr);
    int files = 0;
    while (g_dir_read_name(dir)) ++files;
    g_dir_close(dir);
    EXPECT_EQ(files, 1);

    // A GStreamer process of this user, without GST_PLUGIN_PATH, now knows the element.
    gchar** env = g_get_environ();
    env = g_environ_unsetenv(env, "GST_PLUGIN_PATH");
    env = g_environ_setenv(env, "GST_REGISTRY", (home + "/registry.bin").c_str(), TRUE);
    const gchar* argv[] = {"gst-inspect-1.0", "velaudioswitch", nullptr};
    gchar* out = nullptr;
    gint status = -1;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                             nullptr, &status, nullptr));
    g_strfreev(env);
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
    EXPECT_NE(std::string(out ? out : "").find("Vel AudioSwitch"), std::string::npos);
    g_free(out);

    EXPECT_EQ(unreg(), 0);
    struct stat st;
    EXPECT_NE(stat(Installed().c_str(), &st), 0);
    EXPECT_EQ(unreg(), 0);  // nothing left to remove is no failure
}

TEST_F(PluginRegistration, AFolderThatCannotBeMadeIsReported) {
    // The data folder is a plain file: nothing can be installed below it.
    const std::string file = home + "/not-a-folder";
    std::ofstream(file) << "x";
    setenv("XDG_DATA_HOME", file.c_str(), 1);
    EXPECT_LT(reg(), 0);
}

}  // namespace
