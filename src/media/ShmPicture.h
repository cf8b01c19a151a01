// TShmPictures: pictures in memory shared with the X server, put straight onto a native window.
//
// On X the frames are converted into such pictures and shown with one request each, as GStreamer's own X sink
// does: no copy into the toolkit's window buffer, no paint of the picture through it. Elsewhere (other
// platforms, no MIT-SHM, a screen that is not 24-bit true colour) Open() gives nothing and the toolkit paints.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>

class TShmPictures : public std::enable_shared_from_this<TShmPictures> {
public:
    // The X connection of the application, when it can share pictures; null otherwise.
    static std::shared_ptr<TShmPictures> Open();
    ~TShmPictures();
    TShmPictures(const TShmPictures&) = delete;
    TShmPictures& operator=(const TShmPictures&) = delete;

    // A Format_RGB32 picture of Size whose pixels the X server can read; a plain one when sharing fails. Any
    // thread; the memory goes back when the last copy of the picture is gone.
    QImage Allocate(const QSize& size);
    static bool Shared(const QImage& image);

    // Whether Window takes these pictures as they are (a window of depth 24; a see-through one is 32).
    bool Suits(uint32_t window);
    // Puts Source of Image (shared) at Target on Window; false when the picture is not shared. The pixels are read
    // by the server after this returns: a picture must not be written again before Settle() after a later put.
    bool Put(uint32_t window, const QImage& image, const QRect& source, const QPoint& target);
    // Fills Area of Window with black.
    void Fill(uint32_t window, const QRect& area);
    // Waits until the server has read every picture put before the last Put (a round trip that has long come
    // back when called a frame later).
    void Settle();

private:
    TShmPictures() = default;
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
