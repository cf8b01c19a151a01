// Scaling and converting frames with GStreamer's own converters, once per frame, at the size shown.
#include "media/FrameScaler.h"

#include "media/PlaneScaler.h"

#include <gst/video/video.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

#include <array>
#include <atomic>
#include <vector>

namespace {

// Two taps are GStreamer's bilinear (videoscale's default): a wider kernel on strong reductions costs more than
// the whole colour conversion, and these pictures are seen moving.
GstStructure* ScalerConfig() {
    return gst_structure_new("calvetta-scaler", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD,
                             GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_LINEAR,
                             GST_VIDEO_RESAMPLER_OPT_MAX_TAPS, G_TYPE_INT, 2, GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
                             GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_NONE, nullptr);
}

// The common 8-bit progressive layouts in the usual matrices are scaled plane by plane (TPlaneScaler) and
// converted by libyuv, whose row functions are vectorised for the machine they run on; GStreamer's bilinear
// column pass is scalar C and cost more than the whole colour conversion. Everything else goes to GStreamer's
// converters. (libyuv's own scalers are not used: this version's box and UV filters come out a level or two
// dark.)
enum class TYuvLayout { None, I420, NV12, I422, I444 };

TYuvLayout YuvLayoutOf(const GstVideoInfo& in) {
    if (GST_VIDEO_INFO_INTERLACE_MODE(&in) != GST_VIDEO_INTERLACE_MODE_PROGRESSIVE) return TYuvLayout::None;
    switch (GST_VIDEO_INFO_FORMAT(&in)) {
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_YV12: return TYuvLayout::I420;  // the planes are found by component, not by order
    case GST_VIDEO_FORMAT_NV12: return TYuvLayout::NV12;
    case GST_VIDEO_FORMAT_Y42B: return TYuvLayout::I422;
    case GST_VIDEO_FORMAT_Y444: return TYuvLayout::I444;
    default: return TYuvLayout::None;
    }
}

const libyuv::YuvConstants* YuvMatrixOf(const GstVideoInfo& in) {
    const bool full = in.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (in.colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT601: return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    case GST_VIDEO_COLOR_MATRIX_BT709: return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case GST_VIDEO_COLOR_MATRIX_BT2020: return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    default: return nullptr;
    }
}

struct TPlanes {
    const uint8_t* Y;
    const uint8_t* U;  // the interleaved UV plane for NV12
    const uint8_t* V;
    int StrideY, StrideU, StrideV;
};

TPlanes PlanesOf(const GstVideoFrame& frame) {
    return {static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, GST_VIDEO_COMP_Y)),
            static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, GST_VIDEO_COMP_U)),
            static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, GST_VIDEO_COMP_V)),
            GST_VIDEO_FRAME_COMP_STRIDE(&frame, GST_VIDEO_COMP_Y), GST_VIDEO_FRAME_COMP_STRIDE(&frame, GST_VIDEO_COMP_U),
            GST_VIDEO_FRAME_COMP_STRIDE(&frame, GST_VIDEO_COMP_V)};
}

// The size of the chroma planes of a layout whose picture is Size (NV12's two, once split).
QSize ChromaSize(TYuvLayout layout, const QSize& size) {
    if (layout == TYuvLayout::I444) return size;
    const int h = layout == TYuvLayout::I422 ? size.height() : (size.height() + 1) / 2;
    return QSize((size.width() + 1) / 2, h);
}

// Three tight planes of a picture of Size in Buffer (sized here): the luma and two chroma planes of Chroma.
std::array<uint8_t*, 3> LayOutPlanes(const QSize& size, const QSize& chroma, std::vector<uint8_t>& buffer) {
    const size_t ySize = size_t(size.width()) * size_t(size.height());
    const size_t cSize = size_t(chroma.width()) * size_t(chroma.height());
    buffer.resize(ySize + 2 * cSize);
    return {buffer.data(), buffer.data() + ySize, buffer.data() + ySize + cSize};
}

// libyuv's ARGB is B, G, R, A in memory: QImage's RGB32 on this byte order.
bool ToRgb(TYuvLayout layout, const libyuv::YuvConstants* m, const TPlanes& p, QImage& image) {
    uint8_t* dst = image.bits();
    const int stride = int(image.bytesPerLine()), w = image.width(), h = image.height();
    switch (layout) {
    case TYuvLayout::I420:
        return libyuv::I420ToARGBMatrix(p.Y, p.StrideY, p.U, p.StrideU, p.V, p.StrideV, dst, stride, m, w, h) == 0;
    case TYuvLayout::NV12: return libyuv::NV12ToARGBMatrix(p.Y, p.StrideY, p.U, p.StrideU, dst, stride, m, w, h) == 0;
    case TYuvLayout::I422:
        return libyuv::I422ToARGBMatrix(p.Y, p.StrideY, p.U, p.StrideU, p.V, p.StrideV, dst, stride, m, w, h) == 0;
    case TYuvLayout::I444:
        return libyuv::I444ToARGBMatrix(p.Y, p.StrideY, p.U, p.StrideU, p.V, p.StrideV, dst, stride, m, w, h) == 0;
    case TYuvLayout::None: break;
    }
    return false;
}

}  // namespace

struct TFrameScaler::TState {
    GstVideoInfo In;
    QSize Out;
    // The fast way: each plane scaled by its own scaler into Planes (NV12's chroma split into two planes first,
    // in Split), then the scaled planes converted to RGB.
    TYuvLayout Yuv = TYuvLayout::None;
    const libyuv::YuvConstants* Matrix = nullptr;
    std::vector<uint8_t> Planes;
    std::vector<uint8_t> Split;
    std::array<TPlaneScaler, 3> PlaneScalers;
    // Scaling stays in the decoder's format (plane by plane, at a quarter of the chroma work for 4:2:0), then the
    // small picture is converted to RGB on the converter's direct path; scaling inside the RGB conversion goes
    // through its general per-line path and costs twice as much.
    GstVideoConverter* Scale = nullptr;  // null when the size does not change
    GstVideoInfo Mid;
    GstBuffer* MidBuffer = nullptr;
    GstVideoConverter* ToRgb = nullptr;
    GstVideoInfo OutInfo;
    // Pictures handed out before, taken again once nobody else holds them: a fresh picture of this size is
    // memory the system maps, faults in page by page and takes back, frame after frame.
    std::vector<QImage> Pool;
};

namespace {
constexpr size_t kPoolLimit = 6;  // the frames in flight: the sink's queue, the player's, the widget's

// A picture of the state's size to write the next frame into.
QImage& FreePicture(std::vector<QImage>& pool, const QSize& size, QImage& spare, const TPictureAllocator& allocate) {
    for (QImage& image : pool) {
        if (image.isDetached()) {
            // The last other holder let go on another thread: its reads come before our writes.
            std::atomic_thread_fence(std::memory_order_acquire);
            return image;
        }
    }
    if (pool.size() < kPoolLimit) {
        pool.push_back(allocate ? allocate(size) : QImage(size, QImage::Format_RGB32));
        return pool.back();
    }
    spare = allocate ? allocate(size) : QImage(size, QImage::Format_RGB32);
    return spare;
}
}  // namespace

TFrameScaler::~TFrameScaler() { Release(); }

void TFrameScaler::Release() {
    if (!fState) return;
    if (fState->Scale) gst_video_converter_free(fState->Scale);
    if (fState->ToRgb) gst_video_converter_free(fState->ToRgb);
    if (fState->MidBuffer) gst_buffer_unref(fState->MidBuffer);
    delete fState;
    fState = nullptr;
}

bool TFrameScaler::Prepare(const GstVideoInfo& in, const QSize& size) {
    auto* st = new TState;
    fState = st;
    st->In = in;
    st->Out = size;
    const QSize from(in.width, in.height);
    st->Yuv = YuvLayoutOf(in);
    st->Matrix = YuvMatrixOf(in);
    if (st->Yuv != TYuvLayout::None && st->Matrix) {
        if (size != from) {
            const QSize sc = ChromaSize(st->Yuv, from), dc = ChromaSize(st->Yuv, size);
            LayOutPlanes(size, dc, st->Planes);
            if (st->Yuv == TYuvLayout::NV12) LayOutPlanes(QSize(), sc, st->Split);
            st->PlaneScalers[0].Prepare(from.width(), from.height(), size.width(), size.height());
            st->PlaneScalers[1].Prepare(sc.width(), sc.height(), dc.width(), dc.height());
            st->PlaneScalers[2].Prepare(sc.width(), sc.height(), dc.width(), dc.height());
        }
        return true;
    }
    st->Yuv = TYuvLayout::None;
    // The converters want the two sides to agree on everything but format and size.
    gst_video_info_set_interlaced_format(&st->OutInfo, GST_VIDEO_FORMAT_BGRx, GST_VIDEO_INFO_INTERLACE_MODE(&in),
                                         size.width(), size.height());
    st->OutInfo.fps_n = in.fps_n;
    st->OutInfo.fps_d = in.fps_d;
    st->OutInfo.par_n = in.par_n;
    st->OutInfo.par_d = in.par_d;
    const bool scales = size != from;
    const bool rgbIn = GST_VIDEO_INFO_IS_RGB(&in);
    if (scales && !rgbIn) {
        gst_video_info_set_interlaced_format(&st->Mid, GST_VIDEO_INFO_FORMAT(&in), GST_VIDEO_INFO_INTERLACE_MODE(&in),
                                             size.width(), size.height());
        st->Mid.colorimetry = in.colorimetry;
        st->Mid.chroma_site = in.chroma_site;
        st->Mid.fps_n = in.fps_n;
        st->Mid.fps_d = in.fps_d;
        st->Mid.par_n = in.par_n;
        st->Mid.par_d = in.par_d;
        st->Scale = gst_video_converter_new(&in, &st->Mid, ScalerConfig());
        st->MidBuffer = gst_buffer_new_allocate(nullptr, st->Mid.size, nullptr);
        st->ToRgb = gst_video_converter_new(&st->Mid, &st->OutInfo, ScalerConfig());
    } else {
        st->ToRgb = gst_video_converter_new(&in, &st->OutInfo, ScalerConfig());
    }
    return st->ToRgb && !(st->MidBuffer && !st->Scale);
}

bool TFrameScaler::ConvertYuv(const GstVideoFrame& src, QImage& image) {
    TState& st = *fState;
    TPlanes in = PlanesOf(src);
    const QSize from(st.In.width, st.In.height);
    if (st.Out == from) return ToRgb(st.Yuv, st.Matrix, in, image);
    TYuvLayout layout = st.Yuv;
    const QSize sc = ChromaSize(layout, from), dc = ChromaSize(layout, st.Out);
    if (layout == TYuvLayout::NV12) {
        const std::array<uint8_t*, 3> split = LayOutPlanes(QSize(), sc, st.Split);
        libyuv::SplitUVPlane(in.U, in.StrideU, split[1], sc.width(), split[2], sc.width(), sc.width(), sc.height());
        in = {in.Y, split[1], split[2], in.StrideY, sc.width(), sc.width()};
        layout = TYuvLayout::I420;
    }
    const std::array<uint8_t*, 3> out = LayOutPlanes(st.Out, dc, st.Planes);
    st.PlaneScalers[0].Scale(in.Y, in.StrideY, out[0], st.Out.width());
    st.PlaneScalers[1].Scale(in.U, in.StrideU, out[1], dc.width());
    st.PlaneScalers[2].Scale(in.V, in.StrideV, out[2], dc.width());
    return ToRgb(layout, st.Matrix, {out[0], out[1], out[2], st.Out.width(), dc.width(), dc.width()}, image);
}

bool TFrameScaler::ConvertGst(GstVideoFrame& src, QImage& image) {
    // The image's own memory is the converter's destination: BGRx rows of width × 4 bytes, as QImage lays them.
    GstBuffer* outBuffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), image.bits(), image.sizeInBytes(), 0,
                                                       image.sizeInBytes(), nullptr, nullptr);
    GstVideoInfo outInfo = fState->OutInfo;
    outInfo.stride[0] = int(image.bytesPerLine());
    bool ok = false;
    GstVideoFrame dst;
    if (gst_video_frame_map(&dst, &outInfo, outBuffer, GST_MAP_WRITE)) {
        if (fState->Scale) {
            GstVideoFrame mid;
            if (gst_video_frame_map(&mid, &fState->Mid, fState->MidBuffer, GST_MAP_READWRITE)) {
                gst_video_converter_frame(fState->Scale, &src, &mid);
                gst_video_converter_frame(fState->ToRgb, &mid, &dst);
                gst_video_frame_unmap(&mid);
                ok = true;
            }
        } else {
            gst_video_converter_frame(fState->ToRgb, &src, &dst);
            ok = true;
        }
        gst_video_frame_unmap(&dst);
    }
    gst_buffer_unref(outBuffer);
    return ok;
}

QImage TFrameScaler::Convert(GstCaps* caps, GstBuffer* buffer, const QSize& size) {
    GstVideoInfo in;
    if (!caps || !buffer || size.isEmpty() || !gst_video_info_from_caps(&in, caps)) return QImage();
    if (!fState || fState->Out != size || !gst_video_info_is_equal(&fState->In, &in)) {
        Release();
        if (!Prepare(in, size)) {
            Release();
            return QImage();
        }
    }
    QImage spare;
    QImage& image = FreePicture(fState->Pool, size, spare, fAllocator);
    if (image.isNull()) {
        fState->Pool.clear();
        return QImage();
    }
    GstVideoFrame src;
    if (!gst_video_frame_map(&src, &fState->In, buffer, GST_MAP_READ)) return QImage();
    const bool ok = fState->Yuv != TYuvLayout::None ? ConvertYuv(src, image) : ConvertGst(src, image);
    gst_video_frame_unmap(&src);
    return ok ? image : QImage();
}
