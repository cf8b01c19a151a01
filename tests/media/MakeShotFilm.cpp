// Paints a film of ShotFilms.h and encodes it as WebM (VP8): make-shot-film NAME OUT.webm, or
// make-shot-film random SEED SECONDS FPS_N FPS_D OUT.webm. Each shot is a moving texture of its own (gratings at
// their own angles and speeds, a drifting blob, grain on every frame), so a shot changes from frame to frame as
// film does and two shots differ in shape, not only in colour.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ShotFilms.h"

namespace {

// Frame size in pixels. Both sides are even, so the I420 chroma planes are exactly a quarter of
// the luma plane: 256x144 gives 36864 luma bytes and 9216 bytes for each chroma plane.
constexpr int kW = 256, kH = 144;

// Mixes a 32-bit value with xor-shifts and odd multiplies. The same input always gives the same
// output, so every texture, drift and grain painted from it is the same on every run for a given
// scene and frame.
uint32_t Hash(uint32_t a) {
    a ^= a >> 16;
    a *= 0x7feb352du;
    a ^= a >> 15;
    a *= 0x846ca68bu;
    a ^= a >> 16;
    return a;
}
// Folds seed and k into one key, keeps the low 24 bits and divides by 2^24, giving a value in [0,
// 1). For example 0xffffff gives 0.99999994. Each parameter of a scene asks with its own k, so the
// parameters differ from one another.
double Rand01(uint32_t seed, uint32_t k) { return (Hash(seed * 977u + k) & 0xffffff) / double(0x1000000); }

// One I420 picture: a full-size luma plane followed by two quarter-size chroma planes. Encode
// copies the planes into a buffer in that order.
struct TPicture {
    std::vector<uint8_t> Y = std::vector<uint8_t>(kW * kH), U = std::vector<uint8_t>(kW * kH / 4),
                         V = std::vector<uint8_t>(kW * kH / 4);
};

// Frame t of a scene, as float luma and a tint.
void PaintScene(const TShotSegment& s, int t, std::vector<float>& y, float& u, float& v) {
    // The texture depends only on the segment's Scene and the frame number, so two segments with
    // the same Scene paint the same moving picture.
    const uint32_t seed = uint32_t(s.Scene) + 1;
    double ang[3], freq[3], speed[3], amp[3];
    // Three gratings. Each has an angle in [0, 2π), a spatial frequency of 0.03–0.23 radians per
    // pixel, a phase drift of −0.3..0.3 radians per frame and an amplitude of 20–50 luma steps.
    for (int k = 0; k < 3; ++k) {
        ang[k] = Rand01(seed, 10 + k) * 6.2832;
        freq[k] = 0.03 + Rand01(seed, 20 + k) * 0.2;
        speed[k] = (Rand01(seed, 30 + k) - 0.5) * 0.6;
        amp[k] = 20 + Rand01(seed, 40 + k) * 30;
    }
    // Dark scenes sit at luma 22 with the texture shrunk to 22%. Other scenes get a base of 60–150
    // at full strength.
    const double base = s.Dark ? 22 : 60 + Rand01(seed, 1) * 90, scale = s.Dark ? 0.22 : 1.0;
    // The blob starts within the middle 60% of the frame. It drifts in a straight line by up to
    // 1.5 px per frame across and 1 px per frame down, so over a long shot it can leave the
    // picture.
    const double bx = kW * (0.2 + 0.6 * Rand01(seed, 2)) + t * (Rand01(seed, 3) - 0.5) * 3;
    const double by = kH * (0.2 + 0.6 * Rand01(seed, 4)) + t * (Rand01(seed, 5) - 0.5) * 2;
    // The blob has a radius of 15–45 px and shifts luma inside it by −80..80.
    const double br = 15 + Rand01(seed, 6) * 30, bl = (Rand01(seed, 7) - 0.5) * 160;
    for (int py = 0; py < kH; ++py)
        for (int px = 0; px < kW; ++px) {
            double val = base;
            for (int k = 0; k < 3; ++k)
                val += amp[k] * std::sin((px * std::cos(ang[k]) + py * std::sin(ang[k])) * freq[k] + t * speed[k]);
            const double dx = px - bx, dy = py - by;
            if (dx * dx + dy * dy < br * br) val += bl;
            // Pulls the gratings and blob toward the base. For example, in a dark scene a
            // deviation of 50 becomes 11.
            val = base + (val - base) * scale;
            // Grain is a fresh hash per frame and pixel, ±2 in dark scenes and ±5 otherwise. It is
            // added after the scaling, so dark scenes keep a grain of their own size.
            val += (Rand01(seed * 31u + uint32_t(t), uint32_t(py * kW + px)) - 0.5) * (s.Dark ? 4 : 10);
            // Left unclamped here; Store clamps and rounds.
            y[size_t(py * kW + px)] = float(val);
        }
    // The tint is one value for the whole scene, spread around neutral 128 by ±10 in dark scenes
    // and ±45 otherwise.
    u = float(128 + (Rand01(seed, 8) - 0.5) * (s.Dark ? 20 : 90));
    v = float(128 + (Rand01(seed, 9) - 0.5) * (s.Dark ? 20 : 90));
}

// Luma is clamped to the video range 16–235 and rounded. Both chroma planes are filled flat with
// the scene's tint.
void Store(const std::vector<float>& y, float u, float v, TPicture& pic) {
    for (size_t i = 0; i < y.size(); ++i) pic.Y[i] = uint8_t(std::lround(std::fmin(235, std::fmax(16, y[i]))));
    std::fill(pic.U.begin(), pic.U.end(), uint8_t(std::lround(u)));
    std::fill(pic.V.begin(), pic.V.end(), uint8_t(std::lround(v)));
}

// The picture of every frame of the plan.
void PaintFrame(const TShotFilmPlan& plan, int frame, TPicture& pic) {
    // Buffers for the luma of one or two scenes. The tints start neutral.
    std::vector<float> a(kW * kH), b(kW * kH);
    float ua = 128, va = 128, ub = 128, vb = 128;
    int at = 0;
    // Walks the segments, adding up the start frame in `at`. With segments of 50 and 10 frames,
    // frame 55 falls in the second with t = 5. A frame past the last segment returns with pic
    // unchanged.
    for (size_t i = 0; i < plan.Segments.size(); ++i) {
        const TShotSegment& s = plan.Segments[i];
        if (frame >= at + s.Frames) {
            at += s.Frames;
            continue;
        }
        const int t = frame - at;
        if (s.Type == TShotSegment::Shot) {
            // Passes the film's frame number, not t, so motion carries on across cuts and fades
            // without restarting.
            PaintScene(s, frame, a, ua, va);
            // On a flash frame, luma is pushed to near 225 while keeping 5% of each pixel's
            // distance from 128: 128 becomes 225 and 228 becomes 230. The tint is kept.
            for (int f : plan.Flashes)
                if (f == frame)
                    for (float& px : a) px = 225 + (px - 128) * 0.05f;
            Store(a, ua, va, pic);
            return;
        }
        // A fade between the shots around it, each still moving.
        const TShotSegment& before = plan.Segments[i - 1];
        const TShotSegment& after = plan.Segments[i + 1];
        PaintScene(before, frame, a, ua, va);
        PaintScene(after, frame, b, ub, vb);
        // k runs from 1/(F+1) to F/(F+1) and never reaches 0 or 1, so every fade frame differs
        // from both shots. For a 3-frame fade k is 0.25, 0.5 and 0.75.
        const float k = float(t + 1) / float(s.Frames + 1);
        std::vector<float> y(kW * kH);
        float u, v;
        if (s.Type == TShotSegment::Cross) {
            for (size_t p = 0; p < y.size(); ++p) y[p] = a[p] * (1 - k) + b[p] * k;
            u = ua * (1 - k) + ub * k;
            v = va * (1 - k) + vb * k;
        } else {
            // Any other type dips through black. The first half fades the earlier shot toward luma
            // 16 and tint 128, and the second half brings the later shot in. At k = 0.25 the
            // earlier shot is at half strength; at k = 0.5 the frame is flat black.
            const bool out = k < 0.5f;
            const float g = out ? 1 - 2 * k : 2 * k - 1;
            const std::vector<float>& src = out ? a : b;
            for (size_t p = 0; p < y.size(); ++p) y[p] = 16 + (src[p] - 16) * g;
            u = 128 + ((out ? ua : ub) - 128) * g;
            v = 128 + ((out ? va : vb) - 128) * g;
        }
        Store(y, u, v, pic);
        return;
    }
}

// Builds the pipeline, pushes every painted frame as a raw buffer, ends the stream, then waits on
// the bus. Returns 0 on end of stream and 1 on a pipeline or stream error.
int Encode(const TShotFilmPlan& plan, const char* out) {
    gst_init(nullptr, nullptr);
    char desc[512];
    // A key frame comes at least every two seconds, by integer division: 25/1 gives 50 frames and
    // 30000/1001 gives 59.
    std::snprintf(desc, sizeof desc,
                  "appsrc name=src format=time ! videoconvert ! vp8enc deadline=1 cpu-used=8 target-bitrate=600000 "
                  "keyframe-max-dist=%d ! webmmux ! filesink location=\"%s\"",
                  2 * plan.FpsN / plan.FpsD, out);
    GError* err = nullptr;
    GstElement* pipe = gst_parse_launch(desc, &err);
    if (!pipe) {
        std::fprintf(stderr, "%s\n", err ? err->message : "pipeline");
        return 1;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipe), "src");
    // The caps must match TPicture's layout: I420 at kW x kH and the plan's frame rate.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, kW,
                                        "height", G_TYPE_INT, kH, "framerate", GST_TYPE_FRACTION, plan.FpsN,
                                        plan.FpsD, nullptr);
    // With blocking on and a byte limit of about 2.7 frames, pushing waits for the encoder instead
    // of queueing the whole film in memory.
    g_object_set(src, "caps", caps, "block", TRUE, "max-bytes", guint64(4 * kW * kH), nullptr);
    gst_caps_unref(caps);
    gst_element_set_state(pipe, GST_STATE_PLAYING);
    TPicture pic;
    const size_t ySize = kW * kH, cSize = ySize / 4;
    for (int i = 0, n = plan.FrameCount(); i < n; ++i) {
        PaintFrame(plan, i, pic);
        GstBuffer* buf = gst_buffer_new_allocate(nullptr, ySize + 2 * cSize, nullptr);
        gst_buffer_fill(buf, 0, pic.Y.data(), ySize);
        gst_buffer_fill(buf, ySize, pic.U.data(), cSize);
        gst_buffer_fill(buf, ySize + cSize, pic.V.data(), cSize);
        // PTS of frame i is i·FpsD/FpsN seconds, scaled in 64 bits. At 25/1, frame 10 is at 400
        // ms.
        GST_BUFFER_PTS(buf) = gst_util_uint64_scale(guint64(i), GST_SECOND * guint64(plan.FpsD), guint64(plan.FpsN));
        GST_BUFFER_DURATION(buf) = gst_util_uint64_scale(GST_SECOND, guint64(plan.FpsD), guint64(plan.FpsN));
        // The appsrc takes over the buffer, so it is not unreffed here.
        gst_app_src_push_buffer(GST_APP_SRC(src), buf);
    }
    // End of stream lets webmmux finish the file. The wait that follows has no timeout.
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    GstBus* bus = gst_element_get_bus(pipe);
    GstMessage* msg =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) gst_message_unref(msg);
    gst_object_unref(bus);
    // The pipeline is taken to NULL before the last references are dropped.
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(pipe);
    return ok ? 0 : 1;
}

}  // namespace

// A plan name selects one of ShotTestFilms. Exits with 1 for an unknown name or a failed encode,
// and 2 for a usage error.
int main(int argc, char** argv) {
    if (argc == 3) {
        for (const TShotFilmPlan& plan : ShotTestFilms())
            if (plan.Name == argv[1]) return Encode(plan, argv[2]);
        std::fprintf(stderr, "no film %s\n", argv[1]);
        return 1;
    }
    // The numbers are read with atoi in the order seed, seconds, FPS_N, FPS_D.
    if (argc == 7 && std::strcmp(argv[1], "random") == 0)
        return Encode(RandomShotFilm(uint32_t(std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]),
                                     std::atoi(argv[5])),
                      argv[6]);
    std::fprintf(stderr, "usage: %s NAME OUT.webm | random SEED SECONDS FPS_N FPS_D OUT.webm\n", argv[0]);
    return 2;
}
