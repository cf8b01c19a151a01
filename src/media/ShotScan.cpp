// uridecodebin (picture decoders only, one decoding thread) → videoscale → videoconvert → GRAY8 64×36 → appsink
// without clock sync. Every thread of the pipeline runs at the lowest priority, so the scan takes only what
// playback leaves: its tasks get threads of their own (a task pool that starts one thread per task and lowers its
// priority) instead of GStreamer's shared ones, which playback may use later.
#include "media/ShotScan.h"

#include "media/GstPads.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kAutoplugSelectSkip = 2;  // decodebin's answer that leaves a stream without a decoder
constexpr int kBins = 16;               // luma classes of the histogram
constexpr size_t kBatch = 50;           // frames handed over at once

// ---- the low-priority task pool ---------------------------------------------------------------------------

struct TLowTask {
    // One task handed to a new thread: the function and data GStreamer passed to push. The thread
    // owns it and deletes it once the function returns.
    GstTaskPoolFunction Func;
    gpointer Data;
};

gpointer RunLowTask(gpointer p) {
    auto* t = static_cast<TLowTask*>(p);
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);  // this thread only, and it ends with the task
    t->Func(t->Data);
    delete t;
    return nullptr;
}

// Each push starts a thread of its own, and the GThread it returns is the id GStreamer later
// passes to LowJoin.
gpointer LowPush(GstTaskPool*, GstTaskPoolFunction func, gpointer data, GError**) {
    return g_thread_new("shotscan", RunLowTask, new TLowTask{func, data});
}

void LowJoin(GstTaskPool*, gpointer id) {
    // Joining waits for the task's function to return and releases the thread; a null id is
    // skipped.
    if (id) g_thread_join(static_cast<GThread*>(id));
}

// There is nothing to set up or tear down, since no thread is kept between tasks.
void LowPrepare(GstTaskPool*, GError**) {}
void LowCleanup(GstTaskPool*) {}

GType LowPoolType() {
    static GType type = 0;
    static gsize once = 0;
    // g_once_init_enter lets exactly one caller register the type, even when scans start on
    // several threads at once; the others wait, then read type.
    if (g_once_init_enter(&once)) {
        const GTypeInfo info{sizeof(GstTaskPoolClass),
                             nullptr,
                             nullptr,
                             [](gpointer klass, gpointer) {
                                 // The class init only swaps in the four functions above; the
                                 // instance adds no fields, so its size is that of GstTaskPool.
                                 auto* c = static_cast<GstTaskPoolClass*>(klass);
                                 c->prepare = LowPrepare;
                                 c->cleanup = LowCleanup;
                                 c->push = LowPush;
                                 c->join = LowJoin;
                             },
                             nullptr,
                             nullptr,
                             sizeof(GstTaskPool),
                             0,
                             nullptr,
                             nullptr};
        type = g_type_register_static(GST_TYPE_TASK_POOL, "CalvettaShotTaskPool", &info, GTypeFlags(0));
        g_once_init_leave(&once, 1);
    }
    return type;
}

// ---- the pipeline ---------------------------------------------------------------------------------------------

struct TScan {
    // These are the caller's callbacks, context, cancel flag and error buffer; any callback may be
    // null.
    TShotScanCalls* Calls = nullptr;
    GstElement* Pipe = nullptr;
    // Kept so that pad-added can link the decoder's video pad to it.
    GstElement* Scale = nullptr;
    GstTaskPool* Pool = nullptr;
    // Both flags are written on decodebin's threads and read by the bus loop, which uses them to
    // tell a film without video from one that fails.
    bool VideoLinked = false;
    bool NoMorePads = false;
    bool Eos = false;
    // Set with the first usable sample; a scan that ends without it is reported as having no
    // video.
    bool RateSent = false;
    // The duration in nanoseconds, -1 until a query succeeds.
    gint64 Duration = -1;
    // The last percent reported, so Progress is called only when the value changes.
    int LastPercent = -1;
    std::vector<uint8_t> Prev1, Prev2;  // the two frames before, empty until seen
    // Measured frames not yet handed to Calls->Frames: flushed every kBatch frames, and once more
    // after a completed scan.
    std::vector<TShotFrame> Batch;
    GMutex Lock;  // guards the flags the bus thread reads

    void Flush() {
        // Without a Frames callback, the batched frames are simply dropped.
        if (!Batch.empty() && Calls->Frames) Calls->Frames(Calls->Ctx, Batch.data(), Batch.size());
        Batch.clear();
    }
};

int OnAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer) {
    // Any decoder that is not a video decoder is refused, so only picture streams are decoded; 0
    // lets decodebin try the factory.
    if (gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER) &&
        !gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO))
        return kAutoplugSelectSkip;
    return 0;
}

// One decoding thread: the scan must not take the cores playback decodes on.
void OnDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
    GObjectClass* klass = G_OBJECT_GET_CLASS(element);
    // Each of these names that the element has as a writable int or unsigned property is set to 1,
    // with the value typed to match; properties of other types are left alone.
    for (const char* name : {"max-threads", "threads", "n-threads"}) {
        GParamSpec* p = g_object_class_find_property(klass, name);
        if (!p || !(p->flags & G_PARAM_WRITABLE)) continue;
        if (p->value_type == G_TYPE_INT) g_object_set(element, name, 1, nullptr);
        if (p->value_type == G_TYPE_UINT) g_object_set(element, name, 1u, nullptr);
    }
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* st = static_cast<TScan*>(data);
    // Only a pad that actually gets linked counts as video. The flag is set under the lock because
    // the bus loop reads it on the calling thread.
    if (LinkFirstRawPad(pad, st->Scale, "video/x-raw")) {
        g_mutex_lock(&st->Lock);
        st->VideoLinked = true;
        g_mutex_unlock(&st->Lock);
    }
}

void OnNoMorePads(GstElement*, gpointer data) {
    auto* st = static_cast<TScan*>(data);
    g_mutex_lock(&st->Lock);
    // decodebin has exposed all its pads; if VideoLinked is still false, the loop learns from this
    // that the film has no picture stream.
    st->NoMorePads = true;
    g_mutex_unlock(&st->Lock);
}

// Every task of this pipeline runs on the low-priority pool.
GstBusSyncReply OnSyncMessage(GstBus*, GstMessage* msg, gpointer data) {
    // A sync handler runs on the thread that posts the message, so the pool is set while the task
    // is being created, before it starts a thread.
    if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_STREAM_STATUS) {
        GstStreamStatusType type;
        GstElement* owner = nullptr;
        gst_message_parse_stream_status(msg, &type, &owner);
        if (type == GST_STREAM_STATUS_TYPE_CREATE) {
            const GValue* v = gst_message_get_stream_status_object(msg);
            if (v && G_VALUE_HOLDS(v, GST_TYPE_TASK))
                gst_task_set_pool(GST_TASK(g_value_get_object(v)), static_cast<TScan*>(data)->Pool);
        }
    }
    // Passing the message on lets it reach the bus queue as usual.
    return GST_BUS_PASS;
}

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
    auto* st = static_cast<TScan*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    // Answering a cancel with EOS stops this thread from pushing further frames; the loop on the
    // calling thread polls the same flag.
    if (st->Calls->Cancel && st->Calls->Cancel->load()) {
        gst_sample_unref(sample);
        return GST_FLOW_EOS;
    }
    GstVideoInfo info;
    GstBuffer* buf = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    // A sample without caps, readable video info or a timestamp is skipped: a frame is kept only
    // with a time to place it at.
    if (buf && caps && gst_video_info_from_caps(&info, caps) && GST_BUFFER_PTS_IS_VALID(buf)) {
        if (!st->RateSent) {
            st->RateSent = true;
            // A zero denominator reports 0; a rate of 30000/1001 gives about 29.97.
            const double fps = info.fps_d > 0 ? double(info.fps_n) / info.fps_d : 0.0;
            if (st->Calls->FrameRate) st->Calls->FrameRate(st->Calls->Ctx, fps);
        }
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, buf, GST_MAP_READ)) {
            const int w = GST_VIDEO_FRAME_WIDTH(&frame), h = GST_VIDEO_FRAME_HEIGHT(&frame);
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            const auto* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            // Rows are copied into a packed w × h buffer because the plane's stride may be wider
            // than a row; at 64 × 36 that is 2304 bytes.
            std::vector<uint8_t> cur(size_t(w) * size_t(h));
            for (int y = 0; y < h; ++y) std::memcpy(cur.data() + size_t(y) * w, src + size_t(y) * stride, size_t(w));
            gst_video_frame_unmap(&frame);
            // A previous frame is compared only when its pixel count matches. An empty one, at the
            // start of the film, passes null and leaves that pair of measures unset.
            const bool same1 = st->Prev1.size() == cur.size(), same2 = st->Prev2.size() == cur.size();
            TShotFrame f = MeasureShotFrame(cur.data(), same1 ? st->Prev1.data() : nullptr,
                                            same2 ? st->Prev2.data() : nullptr, cur.size());
            f.PtsNs = int64_t(GST_BUFFER_PTS(buf));
            st->Batch.push_back(f);
            // The frames shift down: Prev1 becomes Prev2 and the current frame becomes Prev1,
            // moved so no pixels are copied.
            st->Prev2 = std::move(st->Prev1);
            st->Prev1 = std::move(cur);
            if (st->Batch.size() >= kBatch) st->Flush();
            if (st->Calls->Progress) {
                // The duration may be unknown at first, so it is queried again on each frame until
                // it is positive.
                if (st->Duration <= 0) gst_element_query_duration(st->Pipe, GST_FORMAT_TIME, &st->Duration);
                if (st->Duration > 0) {
                    // Capped at 99 so that 100 comes only after a completed scan; a frame at 30 s
                    // of a 120 s film gives 25.
                    const int pct = int(std::min<gint64>(99, gint64(GST_BUFFER_PTS(buf)) * 100 / st->Duration));
                    if (pct != st->LastPercent) st->Calls->Progress(st->Calls->Ctx, st->LastPercent = pct);
                }
            }
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void SetError(TShotScanCalls* calls, const char* text) {
    // The text is cut to fit the fixed buffer and always ends in a zero byte; a null text leaves
    // the buffer empty.
    std::snprintf(calls->Error, sizeof calls->Error, "%s", text ? text : "");
}

}  // namespace

TShotFrame MeasureShotFrame(const uint8_t* cur, const uint8_t* prev1, const uint8_t* prev2, size_t pixels) {
    TShotFrame f;
    // With no pixels, every measure keeps its default.
    if (pixels == 0) return f;
    int hc[kBins] = {};
    // Each luma byte falls in class v × 16 / 256: 0 gives 0, 200 gives 12 and 255 gives 15.
    for (size_t i = 0; i < pixels; ++i) ++hc[cur[i] * kBins / 256];
    auto measure = [&](const uint8_t* prev, float& diff, float& hist) {
        if (!prev) return;
        int hp[kBins] = {};
        uint64_t sum = 0;
        for (size_t i = 0; i < pixels; ++i) {
            sum += uint64_t(std::abs(int(cur[i]) - int(prev[i])));
            ++hp[prev[i] * kBins / 256];
        }
        int moved = 0;
        for (int b = 0; b < kBins; ++b) moved += std::abs(hc[b] - hp[b]);
        // Diff is the mean absolute luma change per pixel, from 0 to 255.
        diff = float(double(sum) / double(pixels));
        // Hist runs from 0 to 1. Each pixel that changes class counts twice in moved, once where
        // it left and once where it arrived, so a whole frame moving from class 3 to class 12
        // gives 2 × pixels, which is 1.0.
        hist = float(double(moved) / (2.0 * double(pixels)));
    };
    measure(prev1, f.Diff1, f.Hist1);
    measure(prev2, f.Diff2, f.Hist2);
    return f;
}

extern "C" __attribute__((visibility("default"))) int CalvettaShotScan(const char* path, TShotScanCalls* calls) {
    // GStreamer is initialised here when no one has done so, so the function also works in a
    // process that never set it up.
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    TScan st;
    st.Calls = calls;
    g_mutex_init(&st.Lock);
    st.Pipe = gst_pipeline_new("shotscan");
    GstElement* src = gst_element_factory_make("uridecodebin", nullptr);
    st.Scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sinkEl = gst_element_factory_make("appsink", nullptr);
    // If any element is missing, the scan fails; the elements that were made are released one by
    // one, since none is in the pipeline yet.
    if (!st.Pipe || !src || !st.Scale || !convert || !sinkEl) {
        for (GstElement* e : {st.Pipe, src, st.Scale, convert, sinkEl})
            if (e) gst_object_unref(e);
        SetError(calls, "GStreamer elements missing");
        g_mutex_clear(&st.Lock);
        return srFailed;
    }
    gchar* uri = gst_filename_to_uri(path, nullptr);
    if (!uri) {
        gst_object_unref(st.Pipe);
        SetError(calls, "not a file name");
        g_mutex_clear(&st.Lock);
        return srFailed;
    }
    GstCaps* raw = gst_caps_from_string("video/x-raw");
    // Decoding stops at raw video, and with expose-all-streams off, streams that do not match
    // those caps are not exposed.
    g_object_set(src, "uri", uri, "caps", raw, "expose-all-streams", FALSE, nullptr);
    g_free(uri);
    gst_caps_unref(raw);
    // Scaling and converting get one thread each, like the decoders.
    g_object_set(st.Scale, "n-threads", 1u, nullptr);
    g_object_set(convert, "n-threads", 1u, nullptr);
    char capsText[96];
    // The sink accepts only GRAY8 at the comparison size, so videoscale and videoconvert do the
    // shrinking and the conversion to grey.
    std::snprintf(capsText, sizeof capsText, "video/x-raw,format=GRAY8,width=%d,height=%d", kShotScanWidth,
                  kShotScanHeight);
    GstCaps* caps = gst_caps_from_string(capsText);
    // Without clock sync, frames come as fast as decoding allows. With at most 8 buffers and no
    // dropping, the streaming thread waits rather than losing frames. Signals stay off because the
    // callback below is used instead.
    g_object_set(sinkEl, "caps", caps, "sync", FALSE, "max-buffers", 8u, "drop", FALSE, "emit-signals", FALSE,
                 nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(st.Pipe), src, st.Scale, convert, sinkEl, nullptr);
    // The source stays unlinked here: its pads appear only once the film is opened, and OnPadAdded
    // links them.
    gst_element_link_many(st.Scale, convert, sinkEl, nullptr);
    g_signal_connect(src, "autoplug-select", G_CALLBACK(OnAutoplugSelect), &st);
    g_signal_connect(src, "pad-added", G_CALLBACK(OnPadAdded), &st);
    g_signal_connect(src, "no-more-pads", G_CALLBACK(OnNoMorePads), &st);
    g_signal_connect(st.Pipe, "deep-element-added", G_CALLBACK(OnDeepElementAdded), &st);
    // The pool must exist before PLAYING, because OnSyncMessage hands it to every task created
    // from then on.
    st.Pool = GST_TASK_POOL(g_object_new(LowPoolType(), nullptr));
    GstBus* bus = gst_element_get_bus(st.Pipe);
    gst_bus_set_sync_handler(bus, OnSyncMessage, &st, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sinkEl), &callbacks, &st, nullptr);

    int result = srDone;
    bool eos = false;
    if (calls->Progress) calls->Progress(calls->Ctx, 0);
    if (gst_element_set_state(st.Pipe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        SetError(calls, "the film cannot be decoded");
        result = srFailed;
    }
    // The loop checks the cancel flag and waits at most 50 ms on the bus each turn. It runs until
    // an end of stream, an error, a cancel, or a film found to have no video.
    while (result == srDone && !eos) {
        if (calls->Cancel && calls->Cancel->load()) {
            result = srCancelled;
            break;
        }
        if (GstMessage* msg = gst_bus_timed_pop_filtered(bus, 50 * GST_MSECOND,
                                                         GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
                GError* err = nullptr;
                gst_message_parse_error(msg, &err, nullptr);
                SetError(calls, err ? err->message : "");
                g_clear_error(&err);
                g_mutex_lock(&st.Lock);
                // An error that comes before any video pad was linked is reported as no video
                // rather than as a failure.
                result = st.VideoLinked ? srFailed : srNoVideo;
                g_mutex_unlock(&st.Lock);
            } else {
                eos = true;
            }
            gst_message_unref(msg);
        }
        g_mutex_lock(&st.Lock);
        // All pads are exposed and none was linked as video, so the film has no picture stream;
        // there is no need to wait for an error or an end.
        if (result == srDone && st.NoMorePads && !st.VideoLinked) result = srNoVideo;
        g_mutex_unlock(&st.Lock);
    }
    // Setting the pipeline to NULL joins its threads: st is the scan's own from here on.
    gst_element_set_state(st.Pipe, GST_STATE_NULL);
    // The sync handler holds a pointer to st, so it is removed before the bus is released.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(st.Pipe);
    gst_object_unref(st.Pool);
    g_mutex_clear(&st.Lock);
    // A cancel read on the streaming thread ends the stream as if it were over.
    if (result == srDone && calls->Cancel && calls->Cancel->load()) result = srCancelled;
    // A stream that ends without a single measured frame is reported as having no video.
    if (result == srDone && !st.RateSent) result = srNoVideo;
    if (result == srDone) {
        // The last partial batch goes out before 100 %, so the caller has every frame by the time
        // it sees the end.
        st.Flush();
        if (calls->Progress) calls->Progress(calls->Ctx, 100);
    }
    return result;
}
