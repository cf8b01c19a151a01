/*
 * Builds a track of short clicks at chosen times and plays it through a small GStreamer pipeline
 * of its own, so the moment each click sounds can be matched with a steady-clock time.
 * MakeClickTimes spreads the clicks out, and Start renders the whole track into one PCM buffer.
 * That buffer goes through appsrc, audioconvert and audioresample to the sink. Ended then polls
 * the bus for the end or an error, and PositionSample pairs the playing position with the moment
 * it was read. fPipeline is the state every method shares: Start and Stop create and destroy it,
 * and all the queries return early without it.
 */
#include "media/ClickTrack.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "media/AudioSwitchStreams.h"

namespace {

constexpr int kRate = 44100;
// Nanoseconds in one millisecond, since all track times are in ns.
constexpr int64_t kMs = 1000000;
// 44100 * 5 / 1000 = 220 samples per click.
constexpr int kClickSamples = kRate * 5 / 1000;  // 5 ms: short enough to have one clear onset

// The steady clock is used because it never jumps with wall-clock changes, so readings stay
// comparable.
int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The sink with a reference of the caller's own (not floating); null when it cannot be made, or when the sound
// device does not open (autoaudiosink then stands an unclocked fake sink in, which plays to nobody).
GstElement* MakeSink(const QString& description, const QString& deviceFactory) {
    GError* err = nullptr;
    if (!description.isEmpty()) {
        // TRUE ghosts any unlinked pads so the parsed bin links like one element. A failed parse
        // gives null, which is returned after the error is freed.
        GstElement* sink = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &err);
        if (err) g_error_free(err);
        if (sink) gst_object_ref_sink(sink);
        return sink;
    }
    GstElement* sink = gst_element_factory_make(deviceFactory.toUtf8().constData(), nullptr);
    if (!sink) return nullptr;
    gst_object_ref_sink(sink);
    // Going to READY opens the device, so a device that cannot open shows up here rather than at
    // Start's PLAYING.
    bool usable = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    if (usable && GST_IS_BIN(sink)) {
        if (GstElement* fake = gst_bin_get_by_name(GST_BIN(sink), "fake-audio-sink")) {
            usable = false;
            gst_object_unref(fake);
        }
    }
    // The sink goes back to NULL so the pipeline drives its state from scratch.
    gst_element_set_state(sink, GST_STATE_NULL);
    if (usable) return sink;
    gst_object_unref(sink);
    return nullptr;
}

}  // namespace

std::vector<int64_t> MakeClickTimes(int count, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> gap(800, 1600);
    std::vector<int64_t> times;
    // The first click comes at 1000 ms. With gaps of 1200 and 900, for example, the clicks fall at
    // 1.0, 2.2 and 3.1 s. A count of zero gives an empty list.
    int64_t t = 1000 * kMs;
    for (int i = 0; i < count; ++i) {
        times.push_back(t);
        t += int64_t(gap(gen)) * kMs;
    }
    return times;
}

TClickTrack::TClickTrack(std::vector<int64_t> clicksNs, QString sinkDescription, QString deviceFactory)
    : fClicks(std::move(clicksNs)),
      fSinkDescription(std::move(sinkDescription)),
      fDeviceFactory(std::move(deviceFactory)) {
    // The track runs one second past the last click. With no clicks it is one second of silence.
    fEndNs = (fClicks.empty() ? 0 : fClicks.back()) + 1000 * kMs;
}

TClickTrack::~TClickTrack() { Stop(); }

bool TClickTrack::Start(QString& error) {
    // Stop comes first, so a second Start replaces the old pipeline instead of leaking it. Both
    // flags are then reset for the new run.
    Stop();
    fEnded = false;
    fFailed = false;
    EnsureGstInit();
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = MakeSink(fSinkDescription, fDeviceFactory);
    if (!src || !convert || !resample || !sink) {
        for (GstElement* e : {src, convert, resample})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        if (sink) gst_object_unref(sink);
        // The device message is chosen only when the default device failed to give a sink.
        error = !sink && fSinkDescription.isEmpty()
                    ? QStringLiteral("소리 장치를 열 수 없습니다. 클릭 소리가 나지 않으면 측정할 수 없습니다.")
                    : QStringLiteral("오디오 출력을 만들 수 없습니다.");
        return false;
    }
    fPipeline = gst_pipeline_new("click-track");
    gst_bin_add_many(GST_BIN(fPipeline), src, convert, resample, sink, nullptr);
    gst_object_unref(sink);  // the bin holds it now
    gst_element_link_many(src, convert, resample, sink, nullptr);

    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, kRate,
                                        "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);

    // The whole track in one buffer: silence with a decaying 2 kHz burst at each click.
    const size_t samples = size_t(fEndNs / (1000000000 / kRate)) + 1;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, samples * 2, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    auto* pcm = reinterpret_cast<int16_t*>(map.data);
    std::fill(pcm, pcm + samples, int16_t(0));
    for (int64_t click : fClicks) {
        // A click at 1 s lands on sample 1e9 * 44100 / 1e9 = 44100. The product fits easily in
        // int64.
        const size_t at = size_t(click * kRate / 1000000000);
        // The bound keeps a click near the end from writing past the buffer.
        for (int i = 0; i < kClickSamples && at + i < samples; ++i) {
            const double fade = 1.0 - double(i) / kClickSamples;
            // The peak of 20000 stays below the 16-bit limit, and the linear fade reaches zero
            // after 220 samples.
            pcm[at + i] = int16_t(20000.0 * fade * std::sin(2.0 * M_PI * 2000.0 * i / kRate));
        }
    }
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = GstClockTime(samples) * GST_SECOND / kRate;
    // The push takes ownership of the buffer. Ending the stream right after makes EOS arrive once
    // that single buffer has played.
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));

    if (gst_element_set_state(fPipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        Stop();
        error = QStringLiteral("오디오 출력을 열 수 없습니다.");
        return false;
    }
    return true;
}

bool TClickTrack::Ended() {
    // With no pipeline, the track counts as ended. fEnded latches, so the bus is not read again
    // after the end.
    if (!fPipeline || fEnded) return true;
    GstBus* bus = gst_element_get_bus(fPipeline);
    // The call does not block. It discards any messages of other types posted before the first EOS
    // or error.
    if (GstMessage* msg = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        fEnded = true;
        fFailed = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    return fEnded;
}

void TClickTrack::Stop() {
    if (!fPipeline) return;
    gst_element_set_state(fPipeline, GST_STATE_NULL);
    gst_object_unref(fPipeline);
    fPipeline = nullptr;
}

bool TClickTrack::PositionSample(int64_t& positionNs, int64_t& readNs) const {
    if (!fPipeline) return false;
    // A reading that took long (the thread was put aside inside the query) ties the position to the wrong moment.
    gint64 pos = -1;
    bool known = false;
    // Each reading is stamped with the midpoint of the query. It is kept once the query took under
    // 0.2 ms, or after five tries, when the last one stands.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int64_t before = SteadyNs();
        known = gst_element_query_position(fPipeline, GST_FORMAT_TIME, &pos) && pos >= 0;
        const int64_t after = SteadyNs();
        readNs = before + (after - before) / 2;
        if (!known || after - before < 200000) break;
    }
    if (!known) return false;
    positionNs = pos;
    return true;
}

int64_t TClickTrack::LatencyNs() const {
    if (!fPipeline) return 0;
    GstQuery* query = gst_query_new_latency();
    GstClockTime minLatency = 0;
    gboolean live = FALSE;
    if (gst_element_query(fPipeline, query)) gst_query_parse_latency(query, &live, &minLatency, nullptr);
    gst_query_unref(query);
    // A latency that was never set or is unknown reads as 0.
    return GST_CLOCK_TIME_IS_VALID(minLatency) ? int64_t(minLatency) : 0;
}
