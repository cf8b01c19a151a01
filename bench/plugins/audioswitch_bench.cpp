// Audio switch figures:
//   audioswitch_bench [switch|cpu|all] [media file with two audio tracks of 440 and 880 Hz]
// switch: 20 switches while playing, time from the request to the first buffer of the new track at the switch's
//         output (median, worst).
// cpu:    one play of the file with playbin's own audio combiner and one with the switch, process CPU time each.
#include <gst/gst.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/audioswitch/VelAudioSwitch.h"

namespace {

double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Written by the streaming thread in OnBuffer and read by the main thread's wait loop, so both are
// atomics.
std::atomic<int> gTone{0};          // tone of the last buffer out of the switch
std::atomic<gint64> gToneSince{0};  // when that tone started, monotonic µs

// Reads the first channel as interleaved 32-bit floats and counts sign changes. At 48000 Hz, 1024
// frames last 21.3 ms; a 440 Hz tone gives about 18 changes, or about 422 Hz, so it is judged 440.
// The split at 660 Hz lies midway between the two tones.
GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) return GST_PAD_PROBE_OK;
    int rate = 0, channels = 1;
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels);
    gst_caps_unref(caps);
    GstMapInfo map;
    if (rate <= 0 || !gst_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
    const auto* x = reinterpret_cast<const float*>(map.data);
    const size_t frames = map.size / sizeof(float) / channels;
    int changes = 0;
    for (size_t i = 1; i < frames; ++i) changes += (x[i * channels] >= 0) != (x[(i - 1) * channels] >= 0);
    gst_buffer_unmap(GST_PAD_PROBE_INFO_BUFFER(info), &map);
    // Buffers shorter than 256 frames leave the last tone as it was.
    if (frames < 256) return GST_PAD_PROBE_OK;
    const int tone = changes / 2.0 / (double(frames) / rate) < 660 ? 440 : 880;
    // The time is reset only when the tone changes, so gToneSince marks the first buffer of the
    // new tone.
    if (gTone.exchange(tone) != tone) gToneSince = g_get_monotonic_time();
    return GST_PAD_PROBE_OK;
}

// The audio sink syncs to the clock, so playback runs at real-time speed. With a combiner given,
// it replaces playbin's own. The caller owns the returned playbin.
GstElement* MakePlaybin(const char* file, GstElement* combiner) {
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    gchar* uri = gst_filename_to_uri(file, nullptr);
    g_object_set(playbin, "uri", uri, "audio-sink", sink, "video-sink", gst_element_factory_make("fakesink", nullptr),
                 nullptr);
    g_free(uri);
    if (combiner) g_object_set(playbin, "audio-stream-combiner", combiner, nullptr);
    return playbin;
}

// Setting the state to NULL before the unref stops the pipeline's streaming threads.
void Finish(GstElement* playbin) {
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
}

void SwitchTimes(const char* file) {
    GstElement* sw = gst_element_factory_make("velaudioswitch", nullptr);
    GstElement* playbin = MakePlaybin(file, sw);
    GstPad* out = gst_element_get_static_pad(sw, "src");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, OnBuffer, nullptr, nullptr);
    gst_object_unref(out);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    gst_element_get_state(playbin, nullptr, nullptr, 10 * GST_SECOND);
    std::vector<double> ms;
    // Each round plays 0.5 s, then enables track 1 (880 Hz) on even rounds and track 0 (440 Hz) on
    // odd ones. It polls every 200 µs, for up to 5 s, until that tone has been heard since the
    // request.
    for (int i = 0; i < 20; ++i) {
        g_usleep(500 * 1000);
        const int want = i % 2 == 0 ? 880 : 440;
        const gint64 asked = g_get_monotonic_time();
        gint result = -1;
        g_signal_emit_by_name(sw, "enable", i % 2 == 0 ? 1 : 0, guint(VEL_SWITCH_ENABLE), &result);
        while (result == VEL_SWITCH_OK && !(gTone == want && gToneSince >= asked) &&
               g_get_monotonic_time() - asked < 5000000)
            g_usleep(200);
        if (gTone == want) ms.push_back((gToneSince - asked) / 1000.0);
    }
    Finish(playbin);
    // For an even count this takes the upper middle value: with 20 times, ms[10].
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("switch: no switch was heard\n");
        return;
    }
    std::printf("switch: %zu of 20 heard, request to first buffer of the new track: median %.2f ms, worst %.2f ms\n",
                ms.size(), ms[ms.size() / 2], ms.back());
}

// Blocks until end of stream or an error, so each figure covers one whole play, start-up included.
void PlayCpu(const char* file, bool withSwitch) {
    GstElement* playbin = MakePlaybin(file, withSwitch ? gst_element_factory_make("velaudioswitch", nullptr) : nullptr);
    const double cpu0 = CpuSeconds();
    const gint64 t0 = g_get_monotonic_time();
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(playbin);
    GstMessage* msg =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const double wall = (g_get_monotonic_time() - t0) / 1e6;
    const double cpu = CpuSeconds() - cpu0;
    std::printf("cpu %-14s %s after %.1f s, CPU %.3f s (%.2f%% of one core)\n",
                withSwitch ? "with switch:" : "playbin's own:", GST_MESSAGE_TYPE_NAME(msg), wall, cpu,
                100.0 * cpu / wall);
    gst_message_unref(msg);
    gst_object_unref(bus);
    Finish(playbin);
}

}  // namespace

int main(int argc, char** argv) {
    // The plug-in of this build, found before the registry is read.
    setenv("GST_PLUGIN_PATH", VEL_PLUGIN_DIR, 0);
    gst_init(&argc, &argv);
    const std::string what = argc > 1 ? argv[1] : "all";
    const char* file = argc > 2 ? argv[2] : SWITCH_BENCH_MEDIA;
    if (what == "switch" || what == "all") SwitchTimes(file);
    if (what == "cpu" || what == "all") {
        PlayCpu(file, false);
        PlayCpu(file, true);
    }
    return 0;
}
