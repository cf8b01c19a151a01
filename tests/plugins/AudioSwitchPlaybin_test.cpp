// The switch as playbin's audio-stream-combiner on a file with two audio tracks of different tones: it plays the
// first track, switches to the second on request (also through playbin's own "current-audio"), and the end of
// the file reaches the bus.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "GstTestEnv.h"
#include "plugins/audioswitch/VelAudioSwitch.h"

namespace {

// One decoded buffer heard at the switch's output: when it was heard and which of the two tones it
// holds.
struct Heard {
    gint64 at;  // monotonic µs
    int tone;   // 440 or 880
};

// Shared between the streaming thread, which appends from OnBuffer, and the test thread, which
// reads only sizes and copies, both under the lock.
struct Listener {
    std::mutex lock;
    std::vector<Heard> heard;

    size_t Size() {
        std::lock_guard<std::mutex> g(lock);
        return heard.size();
    }
    // A copy, so the test can scan it while buffers keep arriving.
    std::vector<Heard> Copy() {
        std::lock_guard<std::mutex> g(lock);
        return heard;
    }
};

// The tone of one decoded buffer (32-bit float, one channel) from its sign changes.
GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstBuffer* buf = GST_PAD_PROBE_INFO_BUFFER(info);
    // The pad's current caps give rate, channels and format; without caps or a rate the buffer is
    // not recorded.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    int rate = 0, channels = 1;
    const char* format = nullptr;
    if (caps) {
        GstStructure* s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "rate", &rate);
        gst_structure_get_int(s, "channels", &channels);
        format = gst_structure_get_string(s, "format");
    }
    GstMapInfo map;
    // Only F32LE buffers are measured.
    if (rate > 0 && format && g_str_equal(format, "F32LE") && gst_buffer_map(buf, &map, GST_MAP_READ)) {
        const auto* x = reinterpret_cast<const float*>(map.data);
        // Samples divided by channels gives frames; only the first channel is examined.
        const size_t frames = map.size / sizeof(float) / channels;
        int changes = 0;
        // Counts sign changes between neighbouring samples of channel 0.
        for (size_t i = 1; i < frames; ++i) changes += (x[i * channels] >= 0) != (x[(i - 1) * channels] >= 0);
        gst_buffer_unmap(buf, &map);
        // Buffers under 256 frames are not recorded.
        if (frames >= 256) {
            // A sine changes sign twice per cycle: 1024 frames at 44100 Hz last 23.2 ms, and 41
            // changes give 41 / 2 / 0.0232 ≈ 883 Hz, taken as 880. 660 lies halfway between the
            // tones.
            const double hz = changes / 2.0 / (double(frames) / rate);
            auto* l = static_cast<Listener*>(data);
            std::lock_guard<std::mutex> g(l->lock);
            l->heard.push_back({g_get_monotonic_time(), hz < 660 ? 440 : 880});
        }
    }
    if (caps) gst_caps_unref(caps);
    return GST_PAD_PROBE_OK;
}

// Waits (up to a generous limit, the machines are shared) until `done` holds.
template <typename F>
bool WaitFor(F done) {
    // 600 tries 50 ms apart, about 30 s, then one last check.
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        g_usleep(50 * 1000);
    }
    return done();
}

// The first buffer of `tone` heard at or after `since`, or -1.
gint64 FirstOf(const std::vector<Heard>& heard, int tone, gint64 since) {
    // Heard is in arrival order, so the first match is the earliest.
    for (const Heard& h : heard)
        if (h.at >= since && h.tone == tone) return h.at;
    return -1;
}

TEST(AudioSwitchPlaybin, PlaysAndSwitchesTheTracksOfAFile) {
    EnsureGstWithPlugin();
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* sw = gst_element_factory_make("velaudioswitch", nullptr);
    ASSERT_TRUE(playbin && sw);
    GstElement* asink = gst_element_factory_make("fakesink", nullptr);
    // With sync on, the sink plays buffers at clock pace, so the file lasts long enough for the
    // switches and the seek.
    g_object_set(asink, "sync", TRUE, nullptr);
    gchar* uri = gst_filename_to_uri(VEL_TEST_MEDIA "/two-audio.mkv", nullptr);
    // The switch becomes playbin's audio-stream-combiner, so every audio track reaches it as an
    // input; video goes to a fakesink of its own.
    g_object_set(playbin, "uri", uri, "audio-stream-combiner", sw, "audio-sink", asink, "video-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    g_free(uri);
    Listener listener;
    GstPad* out = gst_element_get_static_pad(sw, "src");
    // Probe on the switch's output, where only the active input's buffers pass.
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, OnBuffer, &listener, nullptr);
    gst_object_unref(out);

    GstBus* bus = gst_element_get_bus(playbin);
    ASSERT_NE(gst_element_set_state(playbin, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    // Waits for preroll or an error.
    GstMessage* msg =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_ASYNC_DONE);
    gst_message_unref(msg);

    gint nAudio = 0;
    g_object_get(playbin, "n-audio", &nAudio, nullptr);
    // Both tracks of the file must appear to playbin and to the switch's count action.
    EXPECT_EQ(nAudio, 2);
    gint count = 0;
    g_signal_emit_by_name(sw, "count", &count);
    EXPECT_EQ(count, 2);

    ASSERT_TRUE(WaitFor([&] { return listener.Size() >= 10; }));
    // Before any switch every buffer holds the first track's 440 Hz tone.
    for (const Heard& h : listener.Copy()) EXPECT_EQ(h.tone, 440);

    // Time of the request; the first 880 Hz buffer at or after it marks the switch.
    const gint64 asked = g_get_monotonic_time();
    gint result = 1;
    // Stream 1 is the switch's second input.
    g_signal_emit_by_name(sw, "enable", 1, guint(VEL_SWITCH_ENABLE), &result);
    EXPECT_EQ(result, VEL_SWITCH_OK);
    ASSERT_TRUE(WaitFor([&] { return FirstOf(listener.Copy(), 880, asked) >= 0; }));
    const gint64 switched = FirstOf(listener.Copy(), 880, asked);
    std::printf("switch: %.1f ms from request to the first buffer of the new track\n", (switched - asked) / 1000.0);
    const size_t seen = listener.Size();
    ASSERT_TRUE(WaitFor([&] { return listener.Size() >= seen + 10; }));
    // Once the first 880 Hz buffer has come, no 440 Hz buffer may follow.
    for (const Heard& h : listener.Copy())
        if (h.at > switched) EXPECT_EQ(h.tone, 880);

    // The menu's way: a seek to just after the position right after the switch keeps the new track.
    gint64 position = 0;
    ASSERT_TRUE(gst_element_query_position(playbin, GST_FORMAT_TIME, &position));
    const gint64 seeked = g_get_monotonic_time();
    // Flushing seek to 100 ms past the current position, snapped to a key unit.
    ASSERT_TRUE(gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                                        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                        position + 100 * GST_MSECOND));
    // The flush sends the pipeline back through preroll; the next ASYNC_DONE marks its end.
    msg = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_ASYNC_DONE);
    gst_message_unref(msg);
    // Counts buffers heard since the seek began.
    const auto afterSeek = [&] {
        size_t n = 0;
        for (const Heard& h : listener.Copy()) n += h.at > seeked;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return afterSeek() >= 10; }));
    for (const Heard& h : listener.Copy())
        if (h.at > seeked) EXPECT_EQ(h.tone, 880);

    // playbin's own track choice goes through the switch's active input.
    const gint64 back = g_get_monotonic_time();
    // Track 0 chosen through playbin's own property; the 440 Hz tone must come back through the
    // switch.
    g_object_set(playbin, "current-audio", 0, nullptr);
    EXPECT_TRUE(WaitFor([&] { return FirstOf(listener.Copy(), 440, back) >= 0; }));

    // Up to 60 s for the end of the file; an error in its place fails the test.
    msg = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_EOS);
    gst_message_unref(msg);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(playbin);
}

}  // namespace
