// TFrameScaler: a decoded frame to the RGB32 picture of the size it is shown at, converted once per frame.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>

typedef struct _GstVideoConverter GstVideoConverter;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstCaps GstCaps;
typedef struct _GstVideoInfo GstVideoInfo;
typedef struct _GstVideoFrame GstVideoFrame;

// Where the pictures are made: a Format_RGB32 image of the size asked, on any thread.
using TPictureAllocator = std::function<QImage(const QSize&)>;

class TFrameScaler {
public:
    TFrameScaler() = default;
    explicit TFrameScaler(TPictureAllocator allocator) : fAllocator(std::move(allocator)) {}
    ~TFrameScaler();
    TFrameScaler(const TFrameScaler&) = delete;
    TFrameScaler& operator=(const TFrameScaler&) = delete;

    // The frame of Buffer (described by Caps) as Format_RGB32 of Size, filtered (bilinear, or the average of the pixels covered past a halving); a null image when
    // the caps describe no raw video or the buffer cannot be read. The converters are kept for the next frame of
    // the same stream and size.
    QImage Convert(GstCaps* caps, GstBuffer* buffer, const QSize& size);

private:
    void Release();
    bool Prepare(const GstVideoInfo& in, const QSize& size);
    bool ConvertYuv(const GstVideoFrame& src, QImage& image);
    bool ConvertGst(GstVideoFrame& src, QImage& image);
    struct TState;
    TState* fState = nullptr;
    TPictureAllocator fAllocator;
};
