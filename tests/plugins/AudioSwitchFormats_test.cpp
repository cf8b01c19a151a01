// The switch between two streams of different formats, switched to and fro from another thread while both play:
// downstream always gets a stream's format before its buffers, and nothing fails to negotiate.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "GstTestEnv.h"
#include "plugins/audioswitch/VelAudioSwitch.h"

namespace {

// What arrives right after the switch, checked in the order downstream takes it: every buffer must have the size
// that the format announced last gives a 10 ms buffer (the two streams' sizes differ).
struct Order {
    std::mutex lock;
    gsize expected = 0;
    int buffers = 0;
    int formats = 0;    // format announcements seen
    int misplaced = 0;  // buffers whose size is not the announced format's
    gsize lastBad = 0;

    void Caps(GstCaps* caps) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        const gchar* format = gst_structure_get_string(s, "format");
        gint rate = 0, channels = 0;
        gst_structure_get_int(s, "rate", &rate);
        gst_structure_get_int(s, "channels", &channels);
        const gsize width = g_str_equal(format, "F32LE") ? 4 : 2;
        std::lock_guard<std::mutex> g(lock);
        expected = gsize(rate / 100) * channels * width;
        ++formats;
    }
    int Buffers() {
        std::lock_guard<std::mutex> g(lock);
        return buffers;
    }
    void Buffer(GstBuffer* buf) {
        std::lock_guard<std::mutex> g(lock);
        ++buffers;
        if (gst_buffer_get_size(buf) != expected) {
            ++misplaced;
            lastBad = gst_buffer_get_size(buf);
        }
    }
};

GstPadProbeReturn OnDownstream(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* order = static_cast<Order*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        order->Buffer(GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_CAPS) {
        GstCaps* caps;
        gst_event_parse_caps(GST_PAD_PROBE_INFO_EVENT(info), &caps);
        order->Caps(caps);
    }
    return GST_PAD_PROBE_OK;
}

// A decoder sends its tags again and again (a bitrate that changes): every buffer of a source is preceded by a
// tag event, so the inactive input has events in flight whenever a switch comes.
GstPadProbeReturn SendTags(GstPad* pad, GstPadProbeInfo*, gpointer) {
    static std::atomic<guint> n{0};
    gst_pad_push_event(pad, gst_event_new_tag(gst_tag_list_new(GST_TAG_BITRATE, guint(++n % 1000 + 1), nullptr)));
    return GST_PAD_PROBE_OK;
}

TEST(AudioSwitchFormats, SwitchingToAndFroWhilePlayingKeepsEachFormatBeforeItsBuffers) {
    EnsureGstWithPlugin();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "velaudioswitch name=sw ! audioconvert name=conv ! audioresample"
        " ! audio/x-raw,format=F32LE,rate=44100,channels=2 ! fakesink sync=false"
        " audiotestsrc name=a samplesperbuffer=441 ! audio/x-raw,format=S16LE,rate=44100,channels=1 ! sw."
        " audiotestsrc name=b samplesperbuffer=480 freq=880 ! audio/x-raw,format=F32LE,rate=48000,channels=2 ! sw.",
        &error);
    ASSERT_TRUE(pipeline) << (error ? error->message : "");
    GstElement* sw = gst_bin_get_by_name(GST_BIN(pipeline), "sw");
    Order order;
    GstElement* conv = gst_bin_get_by_name(GST_BIN(pipeline), "conv");
    GstPad* convSink = gst_element_get_static_pad(conv, "sink");
    gst_pad_add_probe(convSink, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      OnDownstream, &order, nullptr);
    gst_object_unref(convSink);
    gst_object_unref(conv);
    for (const char* name : {"a", "b"}) {
        GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), name);
        GstPad* pad = gst_element_get_static_pad(src, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, SendTags, nullptr, nullptr);
        gst_object_unref(pad);
        gst_object_unref(src);
    }

    GstBus* bus = gst_element_get_bus(pipeline);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    GstMessage* msg =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_ASYNC_DONE);
    gst_message_unref(msg);

    // From a thread of its own, as the menu does, a few thousand times with short pauses of varying length: the
    // switches fall at every distance from the pushes (one between two buffers announces the other format).
    constexpr int kSwitches = 3000;
    int refused = 0;
    std::thread switcher([&] {
        for (int i = 1; i <= kSwitches; ++i) {
            gint result = 1;
            g_signal_emit_by_name(sw, "enable", i % 2, guint(VEL_SWITCH_ENABLE), &result);
            refused += result != VEL_SWITCH_OK;
            g_usleep(i % 7 * 50);
        }
    });
    switcher.join();
    // The last switch's stream keeps flowing.
    const int seenBefore = order.Buffers();
    for (int i = 0; i < 600 && order.Buffers() <= seenBefore + 50; ++i) g_usleep(50 * 1000);

    msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    if (msg) {
        GError* err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        ADD_FAILURE() << "error on the bus: " << err->message;
        g_error_free(err);
        gst_message_unref(msg);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    EXPECT_EQ(refused, 0);
    std::lock_guard<std::mutex> g(order.lock);
    EXPECT_EQ(order.misplaced, 0) << "of " << order.buffers << " buffers; one of " << order.lastBad << " bytes";
    EXPECT_GT(order.buffers, seenBefore + 50);
    EXPECT_GT(order.formats, 1) << "no switch came through";
    std::printf("%d switches, %d buffers, %d format announcements\n", kSwitches, order.buffers, order.formats);
    gst_object_unref(bus);
    gst_object_unref(sw);
    gst_object_unref(pipeline);
}

}  // namespace
