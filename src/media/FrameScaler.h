// TFrameScaler: a decoded frame to the RGB32 picture of the size it is shown at, in one pass over its pixels.
#pragma once

#include <QImage>
#include <QSize>

typedef struct _GstVideoConverter GstVideoConverter;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstCaps GstCaps;

class TFrameScaler {
public:
    TFrameScaler() = default;
    ~TFrameScaler();
    TFrameScaler(const TFrameScaler&) = delete;
    TFrameScaler& operator=(const TFrameScaler&) = delete;

    // The frame of Buffer (described by Caps) as Format_RGB32 of Size, filtered (bilinear); a null image when
    // the caps describe no raw video or the buffer cannot be read. The converters are kept for the next frame of
    // the same stream and size.
    QImage Convert(GstCaps* caps, GstBuffer* buffer, const QSize& size);

private:
    void Release();
    struct TState;
    TState* fState = nullptr;
};
