// The audio switch element driven pad by pad from the test thread: what passes, what is dropped, what a switch
// sends again, and the stream selection answers.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "GstTestEnv.h"
#include "media/AudioSwitchStreams.h"
#include "plugins/audioswitch/VelAudioSwitch.h"

namespace {

GstCaps* AudioCaps(int rate) {
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                               "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, 1, nullptr);
}

// What reaches the end of the switch's output, in order: "buf:<input>" for a buffer (its offset names the input
// that sent it), "ev:<type>[:<stream id>]" for an event.
struct Collector {
    GstPad* pad = nullptr;
    std::vector<std::string> seen;
    GMutex lock;
    int acceptRate = 0;  // when set, only caps with this rate are accepted
    GstElement* sw = nullptr;
    bool switchLockedWhilePushing = false;

    Collector() { g_mutex_init(&lock); }
    ~Collector() { g_mutex_clear(&lock); }
    void Add(std::string s) {
        g_mutex_lock(&lock);
        seen.push_back(std::move(s));
        g_mutex_unlock(&lock);
    }
    std::vector<std::string> Take() {
        g_mutex_lock(&lock);
        auto out = std::move(seen);
        seen.clear();
        g_mutex_unlock(&lock);
        return out;
    }
    // The switch's lock must be free while data travels downstream: downstream may call back into it.
    void CheckSwitchUnlocked() {
        if (!sw) return;
        if (g_mutex_trylock(GST_OBJECT_GET_LOCK(sw)))
            g_mutex_unlock(GST_OBJECT_GET_LOCK(sw));
        else
            switchLockedWhilePushing = true;
    }
};

// This process's thread `tid` is asleep: blocked on a lock or a condition, not running or runnable.
bool ThreadSleeps(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');  // the state follows the command name in parentheses
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

// Polls until `done` holds; false when it did not within 20 s.
bool WaitFor(const std::function<bool()>& done) {
    const gint64 until = g_get_monotonic_time() + 20 * G_TIME_SPAN_SECOND;
    while (!done()) {
        if (g_get_monotonic_time() > until) return false;
        g_usleep(1000);
    }
    return true;
}

pid_t ThreadId() { return pid_t(syscall(SYS_gettid)); }

Collector* CollectorOf(GstPad* pad) { return static_cast<Collector*>(gst_pad_get_element_private(pad)); }

class AudioSwitchPads : public ::testing::Test {
protected:
    GstElement* sw = nullptr;
    Collector out;
    std::vector<GstPad*> inputs;  // our source pads, one per requested input

    void SetUp() override {
        EnsureGstWithPlugin();
        sw = gst_element_factory_make("velaudioswitch", nullptr);
        ASSERT_NE(sw, nullptr);
        gst_object_ref_sink(sw);
        out.sw = sw;
    }
    void TearDown() override {
        gst_element_set_state(sw, GST_STATE_NULL);
        for (GstPad* p : inputs) gst_object_unref(p);
        if (out.pad) {
            gst_pad_set_active(out.pad, FALSE);
            gst_object_unref(out.pad);
        }
        gst_object_unref(sw);
    }

    void LinkOutput() {
        out.pad = gst_pad_new("collector", GST_PAD_SINK);
        gst_pad_set_element_private(out.pad, &out);
        gst_pad_set_chain_function(out.pad, [](GstPad* pad, GstObject*, GstBuffer* buf) {
            Collector* c = CollectorOf(pad);
            c->CheckSwitchUnlocked();
            c->Add("buf:" + std::to_string(GST_BUFFER_OFFSET(buf)));
            gst_buffer_unref(buf);
            return GST_FLOW_OK;
        });
        gst_pad_set_event_function(out.pad, [](GstPad* pad, GstObject*, GstEvent* ev) -> gboolean {
            Collector* c = CollectorOf(pad);
            c->CheckSwitchUnlocked();
            std::string s = std::string("ev:") + GST_EVENT_TYPE_NAME(ev);
            if (GST_EVENT_TYPE(ev) == GST_EVENT_STREAM_START) {
                const gchar* id;
                gst_event_parse_stream_start(ev, &id);
                s += std::string(":") + id;
            }
            c->Add(s);
            gst_event_unref(ev);
            return TRUE;
        });
        gst_pad_set_query_function(out.pad, [](GstPad* pad, GstObject* parent, GstQuery* q) -> gboolean {
            Collector* c = CollectorOf(pad);
            if (GST_QUERY_TYPE(q) == GST_QUERY_ACCEPT_CAPS) {
                GstCaps* caps;
                gst_query_parse_accept_caps(q, &caps);
                int rate = 0;
                gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
                gst_query_set_accept_caps_result(q, c->acceptRate == 0 || rate == c->acceptRate);
                return TRUE;
            }
            return gst_pad_query_default(pad, parent, q);
        });
        GstPad* src = gst_element_get_static_pad(sw, "src");
        ASSERT_EQ(gst_pad_link(src, out.pad), GST_PAD_LINK_OK);
        gst_object_unref(src);
        gst_pad_set_active(out.pad, TRUE);
    }

    // Requests one input and links a source pad of ours to it; the input's stream is announced with `rate`.
    GstPad* AddInput(int rate = 44100, bool announce = true) {
        GstPad* sink = gst_element_request_pad_simple(sw, "sink_%u");
        if (!sink) return nullptr;
        const int n = static_cast<int>(inputs.size());
        GstPad* src = gst_pad_new(("feed" + std::to_string(n)).c_str(), GST_PAD_SRC);
        EXPECT_EQ(gst_pad_link(src, sink), GST_PAD_LINK_OK);
        gst_object_unref(sink);
        gst_pad_set_active(src, TRUE);
        inputs.push_back(src);
        if (announce) {
            gst_pad_push_event(src, gst_event_new_stream_start(("s" + std::to_string(n)).c_str()));
            GstCaps* caps = AudioCaps(rate);
            gst_pad_push_event(src, gst_event_new_caps(caps));
            gst_caps_unref(caps);
            GstSegment seg;
            gst_segment_init(&seg, GST_FORMAT_TIME);
            gst_pad_push_event(src, gst_event_new_segment(&seg));
        }
        return src;
    }

    // A buffer without time, or covering [ptsMs, ptsMs + 100 ms).
    GstFlowReturn Push(int input, int ptsMs = -1) {
        GstBuffer* buf = gst_buffer_new_allocate(nullptr, 64, nullptr);
        GST_BUFFER_OFFSET(buf) = input;
        if (ptsMs >= 0) {
            GST_BUFFER_PTS(buf) = ptsMs * GST_MSECOND;
            GST_BUFFER_DURATION(buf) = 100 * GST_MSECOND;
        }
        return gst_pad_push(inputs[input], buf);
    }

    int Enable(int stream, unsigned flags) {
        gint result = 1;
        g_signal_emit_by_name(sw, "enable", stream, flags, &result);
        return result;
    }
    int Count() {
        gint result = 99;
        g_signal_emit_by_name(sw, "count", &result);
        return result;
    }
    GstStructure* Info(int stream) {
        GstStructure* info = nullptr;
        g_signal_emit_by_name(sw, "stream-info", stream, &info);
        return info;
    }
    std::string ActiveName() {
        GstPad* pad = nullptr;
        g_object_get(sw, "active-pad", &pad, nullptr);
        std::string name = pad ? GST_PAD_NAME(pad) : "";
        if (pad) gst_object_unref(pad);
        return name;
    }
};

TEST_F(AudioSwitchPads, FactoryIsNeverAutoPlugged) {
    GstElementFactory* f = gst_element_factory_find("velaudioswitch");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_LONGNAME), "Vel AudioSwitch");
    EXPECT_EQ(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(f)), GST_RANK_NONE);
    gst_object_unref(f);
}

TEST_F(AudioSwitchPads, AtMostTenInputsAndTheFirstIsActive) {
    std::vector<GstPad*> pads;
    for (int i = 0; i < 11; ++i) pads.push_back(gst_element_request_pad_simple(sw, "sink_%u"));
    for (int i = 0; i < 10; ++i) ASSERT_NE(pads[i], nullptr) << i;
    EXPECT_EQ(pads[10], nullptr);
    guint n = 0;
    g_object_get(sw, "n-pads", &n, nullptr);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(ActiveName(), "sink_0");
    // Giving back the active input makes the next one active; a freed place can be requested again.
    gst_element_release_request_pad(sw, pads[0]);
    EXPECT_EQ(ActiveName(), "sink_1");
    GstPad* again = gst_element_request_pad_simple(sw, "sink_%u");
    EXPECT_NE(again, nullptr);
    for (GstPad* p : pads)
        if (p) gst_object_unref(p);
    if (again) gst_object_unref(again);
}

// playbin requests inputs from a streaming thread under its group lock, and its "active-pad" handler takes the
// playbin lock: a notify from inside the request deadlocks against a state change on the application thread.
TEST_F(AudioSwitchPads, RequestingTheFirstInputAnnouncesNothingFromInsideTheRequest) {
    int notified = 0;
    const gulong id = g_signal_connect_swapped(sw, "notify::active-pad", G_CALLBACK(+[](int* n) { ++*n; }), &notified);
    GstPad* pad = gst_element_request_pad_simple(sw, "sink_%u");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(ActiveName(), "sink_0");
    g_signal_handler_disconnect(sw, id);
    gst_element_release_request_pad(sw, pad);
    gst_object_unref(pad);
}

TEST_F(AudioSwitchPads, OnlyTheActiveInputPassesAndASwitchSendsItsStreamAgain) {
    LinkOutput();
    ASSERT_EQ(gst_element_set_state(sw, GST_STATE_PLAYING), GST_STATE_CHANGE_SUCCESS);
    AddInput();
    AddInput();
    EXPECT_EQ(out.Take(), (std::vector<std::string>{"ev:stream-start:s0", "ev:caps", "ev:segment"}));

    EXPECT_EQ(Push(0), GST_FLOW_OK);
    EXPECT_EQ(Push(1), GST_FLOW_OK);  // dropped, but upstream goes on
    EXPECT_EQ(out.Take(), std::vector<std::string>{"buf:0"});

    EXPECT_EQ(Enable(1, VEL_SWITCH_ENABLE), VEL_SWITCH_OK);
    EXPECT_EQ(ActiveName(), "sink_1");
    Push(0);
    Push(1);
    Push(1);
    EXPECT_EQ(out.Take(), (std::vector<std::string>{"ev:stream-start:s1", "ev:caps", "ev:segment", "buf:1", "buf:1"}));

    // The end of stream of the dropped input stays behind; the active one's passes.
    gst_pad_push_event(inputs[0], gst_event_new_eos());
    EXPECT_TRUE(out.Take().empty());
    gst_pad_push_event(inputs[1], gst_event_new_eos());
    EXPECT_EQ(out.Take(), std::vector<std::string>{"ev:eos"});
    EXPECT_FALSE(out.switchLockedWhilePushing);
}

TEST_F(AudioSwitchPads, SwitchingToAnEndedInputEndsTheOutput) {
    LinkOutput();
    gst_element_set_state(sw, GST_STATE_PLAYING);
    AddInput();
    AddInput();
    gst_pad_push_event(inputs[1], gst_event_new_eos());
    out.Take();
    EXPECT_EQ(Enable(1, VEL_SWITCH_ENABLE), VEL_SWITCH_OK);
    std::vector<std::string> seen = out.Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "ev:eos");
}

// A switch to an ended input while a buffer of the old one is on its way out: the new stream (its format above
// all) and its end reach downstream only after that buffer, and the switch does not wait for it.
TEST_F(AudioSwitchPads, AnEndedInputSwitchedToFollowsTheBufferOnItsWay) {
    LinkOutput();
    gst_element_set_state(sw, GST_STATE_PLAYING);
    AddInput(44100);
    AddInput(48000);
    gst_pad_push_event(inputs[1], gst_event_new_eos());
    out.Take();

    // Holds the buffer between the switch's output and downstream until the test opens the gate.
    struct Gate {
        GMutex lock;
        GCond changed;
        bool reached = false, open = false, expired = false;
        Gate() {
            g_mutex_init(&lock);
            g_cond_init(&changed);
        }
        ~Gate() {
            g_cond_clear(&changed);
            g_mutex_clear(&lock);
        }
        void Raise(bool Gate::*flag) {
            g_mutex_lock(&lock);
            this->*flag = true;
            g_cond_broadcast(&changed);
            g_mutex_unlock(&lock);
        }
        bool Wait(bool Gate::*flag) {
            const gint64 until = g_get_monotonic_time() + 20 * G_TIME_SPAN_SECOND;
            g_mutex_lock(&lock);
            while (!(this->*flag) && g_cond_wait_until(&changed, &lock, until)) {
            }
            const bool set = this->*flag;
            g_mutex_unlock(&lock);
            return set;
        }
    } gate;
    GstPad* src = gst_element_get_static_pad(sw, "src");
    const gulong probe = gst_pad_add_probe(
        src, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            auto* g = static_cast<Gate*>(data);
            g->Raise(&Gate::reached);
            if (!g->Wait(&Gate::open)) g->Raise(&Gate::expired);
            return GST_PAD_PROBE_OK;
        },
        &gate, nullptr);

    std::thread feeder([&] { Push(0); });
    ASSERT_TRUE(gate.Wait(&Gate::reached));
    EXPECT_EQ(Enable(1, VEL_SWITCH_ENABLE), VEL_SWITCH_OK);
    gate.Raise(&Gate::open);
    feeder.join();
    EXPECT_FALSE(gate.expired) << "the switch waited for the buffer to get through";
    gst_pad_remove_probe(src, probe);
    gst_object_unref(src);

    std::vector<std::string> seen;
    for (int i = 0; i < 400 && (seen.empty() || seen.back() != "ev:eos"); ++i) {
        g_usleep(50 * 1000);
        for (std::string& s : out.Take()) seen.push_back(std::move(s));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"buf:0", "ev:stream-start:s1", "ev:caps", "ev:segment", "ev:eos"}));
}

TEST_F(AudioSwitchPads, AFormatDownstreamRefusesIsNotSwitchedTo) {
    LinkOutput();
    gst_element_set_state(sw, GST_STATE_PLAYING);
    AddInput(44100);
    AddInput(48000);
    out.Take();
    // Downstream has settled on the first input's rate since both inputs were set up.
    out.acceptRate = 44100;
    EXPECT_EQ(Enable(1, VEL_SWITCH_ENABLE), VEL_SWITCH_REFUSED);
    EXPECT_EQ(ActiveName(), "sink_0");
    // The property refuses the same way.
    GstPad* second = gst_element_get_static_pad(sw, "sink_1");
    g_object_set(sw, "active-pad", second, nullptr);
    gst_object_unref(second);
    EXPECT_EQ(ActiveName(), "sink_0");
    Push(0);
    Push(1);
    EXPECT_EQ(out.Take(), std::vector<std::string>{"buf:0"});
}

TEST_F(AudioSwitchPads, StreamSelectionAnswers) {
    // Before the output is linked there is no stream list.
    AddInput(44100, false);
    EXPECT_EQ(Count(), VEL_SWITCH_NOT_CONNECTED);
    EXPECT_EQ(Info(0), nullptr);
    EXPECT_EQ(Enable(0, VEL_SWITCH_ENABLE), VEL_SWITCH_NOT_CONNECTED);

    LinkOutput();
    gst_element_set_state(sw, GST_STATE_PLAYING);
    AddInput();
    // An input nobody feeds is no stream.
    GstPad* unlinked = gst_element_request_pad_simple(sw, "sink_%u");
    EXPECT_EQ(Count(), 2);

    struct InfoCase {
        int stream;
        bool present;
        const char* name;
        unsigned flags;
    };
    for (const InfoCase& c : {InfoCase{0, true, "Audio #0", VEL_SWITCH_EXCLUSIVE}, InfoCase{1, true, "Audio #1", 0},
                              InfoCase{-1, false, nullptr, 0}, InfoCase{2, false, nullptr, 0}}) {
        GstStructure* info = Info(c.stream);
        ASSERT_EQ(info != nullptr, c.present) << c.stream;
        if (!info) continue;
        EXPECT_STREQ(gst_structure_get_string(info, "name"), c.name);
        guint flags = 99;
        gst_structure_get_uint(info, "flags", &flags);
        EXPECT_EQ(flags, c.flags) << c.stream;
        gint group = 0;
        gst_structure_get_int(info, "group", &group);
        EXPECT_EQ(group, 1);
        gst_structure_free(info);
    }

    struct EnableCase {
        int stream;
        unsigned flags;
        int result;
        const char* active;
    };
    for (const EnableCase& c : {EnableCase{1, 0, VEL_SWITCH_NOT_IMPLEMENTED, "sink_0"},
                                EnableCase{-1, VEL_SWITCH_ENABLE, VEL_SWITCH_INVALID_ARG, "sink_0"},
                                EnableCase{2, VEL_SWITCH_ENABLE, VEL_SWITCH_INVALID_ARG, "sink_0"},
                                EnableCase{0, VEL_SWITCH_ENABLE, VEL_SWITCH_OK, "sink_0"},
                                EnableCase{1, VEL_SWITCH_ENABLE, VEL_SWITCH_OK, "sink_1"}}) {
        EXPECT_EQ(Enable(c.stream, c.flags), c.result) << c.stream << "/" << c.flags;
        EXPECT_EQ(ActiveName(), c.active) << c.stream << "/" << c.flags;
    }
    gst_object_unref(unlinked);
}

// An inactive input does not run ahead of the active one: its buffer waits until the active input has got that
// far, and a flush lets it go at once (a seek must not wait for the other stream).
TEST_F(AudioSwitchPads, InactiveInputKeepsPaceWithTheActiveOne) {
    LinkOutput();
    gst_element_set_state(sw, GST_STATE_PLAYING);
    AddInput();
    AddInput();
    Push(0, 0);  // the active input is at 100 ms
    struct Case {
        const char* release;  // what lets the waiting buffer of input 1 go
        int at;               // its time, ms, beyond where the active input is
    };
    for (const Case& c : {Case{"active catches up", 500}, Case{"flush", 1000}}) {
        // Which step of the release had begun when the push of input 1 returned (-1: not yet).
        std::atomic<int> step{0}, stepAtReturn{-1};
        std::atomic<pid_t> tid{0};
        std::thread other([&] {
            tid = ThreadId();
            Push(1, c.at);
            stepAtReturn = step.load();
        });
        auto blockedOrReturned = [&] { return stepAtReturn >= 0 || (tid != 0 && ThreadSleeps(tid)); };
        EXPECT_TRUE(WaitFor(blockedOrReturned)) << c.release;
        EXPECT_EQ(stepAtReturn, -1) << c.release;
        int release = 1;
        if (std::string(c.release) == "flush") {
            step = 1;
            gst_pad_push_event(inputs[1], gst_event_new_flush_start());
        } else {
            step = 1;
            Push(0, 200);
            EXPECT_TRUE(WaitFor(blockedOrReturned));
            EXPECT_EQ(stepAtReturn, -1) << "600 ms not reached yet";
            step = release = 2;
            Push(0, 500);
        }
        other.join();
        EXPECT_EQ(stepAtReturn, release) << c.release;
        if (std::string(c.release) == "flush") {
            gst_pad_push_event(inputs[1], gst_event_new_flush_stop(TRUE));
            GstSegment seg;
            gst_segment_init(&seg, GST_FORMAT_TIME);
            gst_pad_push_event(inputs[1], gst_event_new_segment(&seg));
        }
    }
    std::vector<std::string> seen = out.Take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "buf:1"), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "buf:0"), 3);
}

// The audio menu numbers its items from 1; the element numbers streams from 0.
TEST_F(AudioSwitchPads, AudioMenuNumbersItemsFromOne) {
    struct Case {
        int item, stream;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{10, 9}}) {
        EXPECT_EQ(AudioStreamOfMenuItem(c.item), c.stream);
        EXPECT_EQ(AudioMenuItemOfStream(c.stream), c.item);
    }
    EXPECT_EQ(AudioStreamOfMenuItem(0), -1);
    EXPECT_EQ(AudioMenuItemOfStream(-1), -1);

    LinkOutput();
    gst_element_set_state(sw, GST_STATE_PLAYING);
    AddInput();
    QStringList names;
    int active = 7;
    EXPECT_EQ(GetSwitchAudioStreams(sw, names, active), -1);  // one stream: no menu
    EXPECT_TRUE(names.isEmpty());
    AddInput();
    ASSERT_EQ(GetSwitchAudioStreams(sw, names, active), 2);
    EXPECT_EQ(names, (QStringList{"Audio", "Audio"}));
    EXPECT_EQ(active, 0);
    EXPECT_EQ(AudioMenuCaption(1, names[1]), "2: Audio");

    // Named by their tracks' own tags, whether heard or not; a tag of the whole file names no track.
    gst_pad_push_event(inputs[0],
                       gst_event_new_tag(gst_tag_list_new(GST_TAG_LANGUAGE_CODE, "ko", GST_TAG_TITLE, "Dub", nullptr)));
    GstTagList* fileTags = gst_tag_list_new(GST_TAG_TITLE, "Movie", nullptr);
    gst_tag_list_set_scope(fileTags, GST_TAG_SCOPE_GLOBAL);
    gst_pad_push_event(inputs[1], gst_event_new_tag(fileTags));
    gst_pad_push_event(inputs[1], gst_event_new_tag(gst_tag_list_new(GST_TAG_LANGUAGE_NAME, "English", GST_TAG_TITLE,
                                                                     "Original", nullptr)));
    ASSERT_EQ(GetSwitchAudioStreams(sw, names, active), 2);
    EXPECT_EQ(names, (QStringList{"[ko] Dub", "[English] Original"}));
    EXPECT_EQ(AudioMenuCaption(1, names[1]), "2: [English] Original");

    // The second item plays the second stream.
    EXPECT_TRUE(SetSwitchAudioStream(sw, 2));
    EXPECT_EQ(ActiveName(), "sink_1");
    ASSERT_EQ(GetSwitchAudioStreams(sw, names, active), 2);
    EXPECT_EQ(active, 1);
    EXPECT_FALSE(SetSwitchAudioStream(sw, 3));
    EXPECT_FALSE(SetSwitchAudioStream(sw, 0));
    EXPECT_EQ(ActiveName(), "sink_1");
}

// The program puts the build's plug-in folder in front of whatever GST_PLUGIN_PATH holds, once.
TEST(SwitchPluginPath, AddedInFrontOnce) {
    const QByteArray saved = qgetenv("GST_PLUGIN_PATH");
    struct Case {
        const char* before;
        const char* after;
    };
    for (const Case& c : {Case{"", "/opt/cv/gst-plugins"}, Case{"/usr/x", "/opt/cv/gst-plugins:/usr/x"},
                          Case{"/usr/x:/opt/cv/gst-plugins", "/usr/x:/opt/cv/gst-plugins"}}) {
        qputenv("GST_PLUGIN_PATH", c.before);
        AddSwitchPluginPath("/opt/cv");
        EXPECT_EQ(qgetenv("GST_PLUGIN_PATH"), QByteArray(c.after)) << c.before;
    }
    qputenv("GST_PLUGIN_PATH", saved);
}

// The stream list is read while inputs come and go on other threads (playbin requests and releases them from its
// streaming threads): every answer must come from one consistent list.
TEST_F(AudioSwitchPads, StreamListIsReadUnderTheLock) {
    LinkOutput();
    AddInput();
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            std::vector<GstPad*> pads;
            for (int i = 0; i < 8; ++i)
                if (GstPad* p = gst_element_request_pad_simple(sw, "sink_%u")) pads.push_back(p);
            for (GstPad* p : pads) {
                gst_element_release_request_pad(sw, p);
                gst_object_unref(p);
            }
        }
    });
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(Count(), 1);
        if (GstStructure* info = Info(0)) gst_structure_free(info);
        guint n = 0;
        g_object_get(sw, "n-pads", &n, nullptr);
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, 10u);
    }
    stop = true;
    churn.join();

    // Each reader waits while the list is being changed (the element's lock is held meanwhile).
    using Reader = std::function<void()>;
    for (const Reader& read : {Reader([&] { Count(); }), Reader([&] {
                                   if (GstStructure* info = Info(0)) gst_structure_free(info);
                               }),
                               Reader([&] {
                                   guint n;
                                   g_object_get(sw, "n-pads", &n, nullptr);
                               })}) {
        std::atomic<bool> unlocked{false}, done{false}, doneAfterUnlock{false};
        std::atomic<pid_t> tid{0};
        GST_OBJECT_LOCK(sw);
        std::thread reader([&] {
            tid = ThreadId();
            read();
            doneAfterUnlock = unlocked.load();
            done = true;
        });
        // The reader blocks on the lock (or, wrongly, gets through without it).
        EXPECT_TRUE(WaitFor([&] { return done || (tid != 0 && ThreadSleeps(tid)); }));
        unlocked = true;
        GST_OBJECT_UNLOCK(sw);
        reader.join();
        EXPECT_TRUE(doneAfterUnlock) << "read without the lock";
    }
}

}  // namespace
