// GStreamer for the plug-in tests: the plug-in folder of this build on GST_PLUGIN_PATH and a registry of the tests'
// own, both before gst_init (a registry written without the path forgets the plug-in again).
#pragma once

#include <gst/gst.h>

#include <cstdlib>

inline void EnsureGstWithPlugin() {
    static const bool done = [] {
        setenv("GST_PLUGIN_PATH", VEL_PLUGIN_DIR, 1);
        setenv("GST_REGISTRY", VEL_TEST_REGISTRY, 1);
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)done;
}
