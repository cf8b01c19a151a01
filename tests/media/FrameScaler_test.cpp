// The picture's scaling and colour conversion: the plane scaler against a plain bilinear reference, and every
// decoder layout the fast path takes against GStreamer's own converter on the same frame.
#include <gtest/gtest.h>

#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "media/FrameScaler.h"
#include "media/PlaneScaler.h"

namespace {

// A plane with detail in both directions: a diagonal gradient with a fine chequer on top.
std::vector<uint8_t> TestPlane(int w, int h, int stride) {
    std::vector<uint8_t> p(size_t(stride) * h, 0xEE);  // the bytes past each row must not show
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * stride + x] = uint8_t((x * 3 + y * 2) % 200 + ((x / 3 + y / 3) % 2) * 40);
    return p;
}

// Bilinear with pixel centres aligned, in doubles.
double Reference(const std::vector<uint8_t>& p, int stride, int sw, int sh, int dw, int dh, int x, int y) {
    auto pos = [](int d, int s, int dd) { return std::clamp((d + 0.5) * s / dd - 0.5, 0.0, double(s - 1)); };
    const double sx = pos(x, sw, dw), sy = pos(y, sh, dh);
    const int x0 = int(sx), y0 = int(sy);
    const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
    const double fx = sx - x0, fy = sy - y0;
    auto at = [&](int xx, int yy) { return double(p[size_t(yy) * stride + xx]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

TEST(PlaneScaler, ShuffleAndPlainPathsAgreeAndFollowTheBilinearReference) {
    struct TCase {
        int Sw, Sh, Dw, Dh;
    };
    const TCase cases[] = {
        {1280, 720, 1115, 627},  // a 720p film in the maximised window
        {640, 360, 1115, 627},   // enlarged
        {1920, 1080, 1040, 585}, // near the furthest reduction the shuffle path takes
        {320, 240, 320, 240},    // same size: a copy
        {17, 9, 13, 7},          // widths that are no multiple of a group
        {9, 5, 33, 21},
        {1, 1, 8, 3},            // a single pixel
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Sw << "x" << c.Sh << " to " << c.Dw << "x" << c.Dh);
        const int stride = c.Sw + 13;
        const std::vector<uint8_t> src = TestPlane(c.Sw, c.Sh, stride);
        std::vector<uint8_t> fast(size_t(c.Dw) * c.Dh, 0), plain(size_t(c.Dw) * c.Dh, 0);
        TPlaneScaler a, b;
        a.Prepare(c.Sw, c.Sh, c.Dw, c.Dh, true);
        b.Prepare(c.Sw, c.Sh, c.Dw, c.Dh, false);
        a.Scale(src.data(), stride, fast.data(), c.Dw);
        b.Scale(src.data(), stride, plain.data(), c.Dw);
        ASSERT_EQ(fast, plain);
        double worst = 0;
        for (int y = 0; y < c.Dh; ++y)
            for (int x = 0; x < c.Dw; ++x)
                worst = std::max(worst, std::abs(fast[size_t(y) * c.Dw + x] -
                                                 Reference(src, stride, c.Sw, c.Sh, c.Dw, c.Dh, x, y)));
        // Weights are kept in 1/256 (rows) and 1/64 (columns) steps, each step rounded.
        EXPECT_LE(worst, 4.0);
    }
}

TEST(PlaneScaler, StrongReductionsAverageEveryPixel) {
    // One-pixel stripes of black and white: a fifth of them sampled two taps wide comes out in bands of grey
    // levels; the mean of every pixel is even grey.
    const int sw = 1920, sh = 1080, dw = 380, dh = 214;
    std::vector<uint8_t> src(size_t(sw) * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) src[size_t(y) * sw + x] = (x + y) % 2 ? 255 : 0;
    std::vector<uint8_t> dst(size_t(dw) * dh);
    TPlaneScaler scaler;
    scaler.Prepare(sw, sh, dw, dh);
    scaler.Scale(src.data(), sw, dst.data(), dw);
    const auto [lo, hi] = std::minmax_element(dst.begin(), dst.end());
    EXPECT_GE(*lo, 125);
    EXPECT_LE(*hi, 130);
}

struct TLayoutCase {
    GstVideoFormat Format;
    GstVideoColorMatrix Matrix;
    GstVideoColorRange Range;
    int Sw, Sh, Dw, Dh;
    double MeanLimit = 1.5;  // GStreamer's converters, which take what the fast way does not, are a few levels off
};

// A frame of Format with smooth colour inside the gamut (clipped channels would hide a wrong matrix): Y, U and V
// change slowly, so that scaling hardly moves a value.
GstBuffer* SmoothFrame(const GstVideoInfo& info) {
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
    GstVideoFrame f;
    gst_video_frame_map(&f, &info, buffer, GST_MAP_WRITE);
    const GstVideoFormatInfo* fi = info.finfo;
    for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(fi); ++c) {
        auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&f, c));
        const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&f, c);
        const int pstride = GST_VIDEO_FRAME_COMP_PSTRIDE(&f, c);
        const int w = GST_VIDEO_FRAME_COMP_WIDTH(&f, c), h = GST_VIDEO_FRAME_COMP_HEIGHT(&f, c);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double u = double(x) / w, v = double(y) / h;
                const double value = c == 0 ? 70 + 110 * u : c == 1 ? 108 + 40 * v : 146 - 36 * u * v;
                data[size_t(y) * stride + size_t(x) * pstride] = uint8_t(std::lround(value));
            }
    }
    gst_video_frame_unmap(&f);
    return buffer;
}

// The frame's colours in doubles from its own planes (chroma of the nearest sample), by the colorimetry's
// definition: what any converter should give within rounding.
QImage ExactColours(const GstVideoInfo& info, GstBuffer* buffer) {
    double kr = 0.299, kb = 0.114;
    switch (info.colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709: kr = 0.2126, kb = 0.0722; break;
    case GST_VIDEO_COLOR_MATRIX_BT2020: kr = 0.2627, kb = 0.0593; break;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M: kr = 0.212, kb = 0.087; break;
    default: break;
    }
    const bool full = info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
    QImage image(w, h, QImage::Format_RGB32);
    GstVideoFrame f;
    gst_video_frame_map(&f, &info, buffer, GST_MAP_READ);
    auto sample = [&](int c, int x, int y) {
        const int cw = GST_VIDEO_FRAME_COMP_WIDTH(&f, c), ch = GST_VIDEO_FRAME_COMP_HEIGHT(&f, c);
        const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&f, c));
        return double(data[size_t(y * ch / h) * GST_VIDEO_FRAME_COMP_STRIDE(&f, c) +
                           size_t(x * cw / w) * GST_VIDEO_FRAME_COMP_PSTRIDE(&f, c)]);
    };
    auto channel = [](double v) { return int(std::lround(std::clamp(v * 255, 0.0, 255.0))); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double yy = full ? sample(0, x, y) / 255 : (sample(0, x, y) - 16) / 219;
            const double cb = (sample(1, x, y) - 128) / (full ? 255 : 224);
            const double cr = (sample(2, x, y) - 128) / (full ? 255 : 224);
            const double r = yy + 2 * (1 - kr) * cr, b = yy + 2 * (1 - kb) * cb;
            const double g = (yy - kr * r - kb * b) / (1 - kr - kb);
            image.setPixel(x, y, qRgb(channel(r), channel(g), channel(b)));
        }
    gst_video_frame_unmap(&f);
    return image;
}

TEST(FrameScaler, EveryLayoutGivesItsMatrixsColoursAtTheShownSize) {
    gst_init(nullptr, nullptr);
    const TLayoutCase cases[] = {
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 1280, 720, 1115, 627},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 320, 240, 320, 240},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_0_255, 320, 240, 600, 450},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 1920, 1080, 380, 214},
        {GST_VIDEO_FORMAT_YV12, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 322, 242, 301, 227},
        {GST_VIDEO_FORMAT_NV12, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 640, 360, 560, 315},
        {GST_VIDEO_FORMAT_Y42B, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_0_255, 640, 360, 560, 315},
        {GST_VIDEO_FORMAT_Y444, GST_VIDEO_COLOR_MATRIX_BT2020, GST_VIDEO_COLOR_RANGE_16_235, 640, 360, 560, 315},
        // Not one of the fast path's: GStreamer's converters do it.
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_SMPTE240M, GST_VIDEO_COLOR_RANGE_16_235, 640, 360, 560, 315,
         4.5},
        {GST_VIDEO_FORMAT_YUY2, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 640, 360, 560, 315, 4.5},
    };
    for (const TLayoutCase& c : cases) {
        GstVideoInfo in;
        gst_video_info_set_format(&in, c.Format, guint(c.Sw), guint(c.Sh));
        in.colorimetry.matrix = c.Matrix;
        in.colorimetry.range = c.Range;
        SCOPED_TRACE(testing::Message() << gst_video_format_to_string(c.Format) << " matrix " << int(c.Matrix)
                                        << " range " << int(c.Range) << " " << c.Sw << "x" << c.Sh << " to " << c.Dw
                                        << "x" << c.Dh);
        GstCaps* caps = gst_video_info_to_caps(&in);
        GstBuffer* buffer = SmoothFrame(in);
        // The reference: the frame scaled by GStreamer's own scaler, then its colours worked out exactly.
        GstVideoInfo mid = in;
        gst_video_info_set_format(&mid, c.Format, guint(c.Dw), guint(c.Dh));
        mid.colorimetry = in.colorimetry;
        GstBuffer* midBuffer = gst_buffer_new_allocate(nullptr, mid.size, nullptr);
        {
            GstVideoConverter* conv = gst_video_converter_new(&in, &mid, nullptr);
            GstVideoFrame s, d;
            gst_video_frame_map(&s, &in, buffer, GST_MAP_READ);
            gst_video_frame_map(&d, &mid, midBuffer, GST_MAP_WRITE);
            gst_video_converter_frame(conv, &s, &d);
            gst_video_frame_unmap(&d);
            gst_video_frame_unmap(&s);
            gst_video_converter_free(conv);
        }
        const QImage expected = ExactColours(mid, midBuffer);
        TFrameScaler scaler;
        for (int round = 0; round < 2; ++round) {  // the second frame reuses the prepared state and pictures
            const QImage got = scaler.Convert(caps, buffer, QSize(c.Dw, c.Dh));
            ASSERT_EQ(got.size(), QSize(c.Dw, c.Dh));
            ASSERT_EQ(got.format(), QImage::Format_RGB32);
            double sum = 0;
            int worst = 0;
            // The outermost pixels are left out: edge handling differs between scalers by design.
            for (int y = 2; y < c.Dh - 2; ++y)
                for (int x = 2; x < c.Dw - 2; ++x) {
                    const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                    sum += d;
                    worst = std::max(worst, d);
                }
            const double mean = sum / ((c.Dw - 4) * (c.Dh - 4));
            EXPECT_LE(mean, c.MeanLimit);
            EXPECT_LE(worst, 8);
        }
        gst_buffer_unref(midBuffer);
        gst_buffer_unref(buffer);
        gst_caps_unref(caps);
    }
}

}  // namespace
