// Scaling and converting frames with GStreamer's own converters, once per frame, at the size shown.
#include "media/FrameScaler.h"

#include <gst/video/video.h>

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

}  // namespace

struct TFrameScaler::TState {
    GstVideoInfo In;
    QSize Out;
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
QImage& FreePicture(std::vector<QImage>& pool, const QSize& size, QImage& spare) {
    for (QImage& image : pool) {
        if (image.isDetached()) {
            // The last other holder let go on another thread: its reads come before our writes.
            std::atomic_thread_fence(std::memory_order_acquire);
            return image;
        }
    }
    if (pool.size() < kPoolLimit) {
        pool.emplace_back(size, QImage::Format_RGB32);
        return pool.back();
    }
    spare = QImage(size, QImage::Format_RGB32);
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

QImage TFrameScaler::Convert(GstCaps* caps, GstBuffer* buffer, const QSize& size) {
    GstVideoInfo in;
    if (!caps || !buffer || size.isEmpty() || !gst_video_info_from_caps(&in, caps)) return QImage();
    if (!fState || fState->Out != size || !gst_video_info_is_equal(&fState->In, &in)) {
        Release();
        auto* st = new TState;
        st->In = in;
        st->Out = size;
        // The converters want the two sides to agree on everything but format and size.
        gst_video_info_set_interlaced_format(&st->OutInfo, GST_VIDEO_FORMAT_BGRx, GST_VIDEO_INFO_INTERLACE_MODE(&in),
                                             size.width(), size.height());
        st->OutInfo.fps_n = in.fps_n;
        st->OutInfo.fps_d = in.fps_d;
        st->OutInfo.par_n = in.par_n;
        st->OutInfo.par_d = in.par_d;
        const bool scales = size != QSize(in.width, in.height);
        const bool rgbIn = GST_VIDEO_INFO_IS_RGB(&in);
        if (scales && !rgbIn) {
            gst_video_info_set_interlaced_format(&st->Mid, GST_VIDEO_INFO_FORMAT(&in),
                                                 GST_VIDEO_INFO_INTERLACE_MODE(&in), size.width(), size.height());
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
        fState = st;
        if (!st->ToRgb || (st->MidBuffer && !st->Scale)) {
            Release();
            return QImage();
        }
    }
    QImage spare;
    QImage& image = FreePicture(fState->Pool, size, spare);
    if (image.isNull()) {
        fState->Pool.clear();
        return QImage();
    }
    // The image's own memory is the converter's destination: BGRx rows of width × 4 bytes, as QImage lays them.
    GstBuffer* outBuffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), image.bits(), image.sizeInBytes(), 0,
                                                       image.sizeInBytes(), nullptr, nullptr);
    GstVideoInfo outInfo = fState->OutInfo;
    outInfo.stride[0] = int(image.bytesPerLine());
    bool ok = false;
    GstVideoFrame src, dst;
    if (gst_video_frame_map(&src, &fState->In, buffer, GST_MAP_READ)) {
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
        gst_video_frame_unmap(&src);
    }
    gst_buffer_unref(outBuffer);
    return ok ? image : QImage();
}
