// Shared-memory pictures on the application's own X connection (xcb, MIT-SHM).
#include "media/ShmPicture.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <map>

struct TShmPictures::TImpl {
    xcb_connection_t* Connection = nullptr;
    xcb_gcontext_t Gc = 0;
    uint8_t Depth = 24;
    bool PassFd = false;  // MIT-SHM 1.2: the memory goes to the server as a file, no round trip, no System V id
    bool Pending = false;
    xcb_get_input_focus_cookie_t Fence{};
};

namespace {

// One attached segment; freed with the last copy of its picture, on whatever thread that happens.
struct TSegment {
    std::shared_ptr<TShmPictures> Owner;  // keeps the connection's side alive
    xcb_connection_t* Connection;
    xcb_shm_seg_t Seg;
    void* Address;
    size_t Bytes;  // mapped from a file; 0: a System V segment
};

QMutex gSegmentsLock;
std::map<const uchar*, TSegment*> gSegments;
// Set as the application goes down, before its X connection closes: pictures let go of after that only leave
// the memory (the server lets go of its side when the connection closes).
std::atomic<bool> gConnectionGone{false};

void ReleaseSegment(void* info) {
    auto* seg = static_cast<TSegment*>(info);
    {
        QMutexLocker lock(&gSegmentsLock);
        gSegments.erase(static_cast<const uchar*>(seg->Address));
    }
    if (!gConnectionGone) {
        xcb_shm_detach(seg->Connection, seg->Seg);
        xcb_flush(seg->Connection);
    }
    if (seg->Bytes)
        munmap(seg->Address, seg->Bytes);
    else
        shmdt(seg->Address);
    delete seg;
}

std::weak_ptr<TShmPictures> gOpened;

}  // namespace

std::shared_ptr<TShmPictures> TShmPictures::Open() {
    if (auto opened = gOpened.lock()) return opened;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || std::getenv("CALVETTA_NO_SHM")) return nullptr;
    xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (!version) return nullptr;
    const bool passFd = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    free(version);
    // The pictures are 32-bit words B, G, R, x in memory: the server must take depth 24 as that.
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return nullptr;
    bool fits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24 && it.data->bits_per_pixel == 32) fits = true;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!fits || !screen || screen->root_depth != 24) return nullptr;
    static const bool watched = [] {
        qAddPostRoutine([] { gConnectionGone = true; });
        return true;
    }();
    (void)watched;
    std::shared_ptr<TShmPictures> pictures(new TShmPictures);
    pictures->d = std::make_unique<TImpl>();
    pictures->d->Connection = c;
    pictures->d->PassFd = passFd;
    pictures->d->Gc = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel, 0};  // fills in black; puts raise no exposure events
    xcb_create_gc(c, pictures->d->Gc, screen->root, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    gOpened = pictures;
    return pictures;
}

TShmPictures::~TShmPictures() {
    if (d && d->Connection && !gConnectionGone) {
        Settle();
        xcb_free_gc(d->Connection, d->Gc);
        xcb_flush(d->Connection);
    }
}

QImage TShmPictures::Allocate(const QSize& size) {
    if (size.isEmpty()) return QImage();
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    xcb_connection_t* c = d->Connection;
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    void* address = nullptr;
    size_t mapped = 0;
    if (d->PassFd) {
        const int fd = memfd_create("calvetta-picture", MFD_CLOEXEC);
        if (fd >= 0 && ftruncate(fd, off_t(bytes)) == 0) {
            address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (address == MAP_FAILED) address = nullptr;
        }
        if (!address) {
            if (fd >= 0) close(fd);
            return QImage(size, QImage::Format_RGB32);
        }
        xcb_shm_attach_fd(c, seg, fd, 1);  // xcb closes the file once it has sent it
        xcb_flush(c);
        mapped = bytes;
    } else {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return QImage(size, QImage::Format_RGB32);
        address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return QImage(size, QImage::Format_RGB32);
        }
        xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, uint32_t(id), 1));
        // Attached (or refused) by now: the segment goes once both sides let go of it.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            free(error);
            shmdt(address);
            return QImage(size, QImage::Format_RGB32);
        }
    }
    auto* info = new TSegment{shared_from_this(), c, seg, address, mapped};
    {
        QMutexLocker lock(&gSegmentsLock);
        gSegments[static_cast<const uchar*>(address)] = info;
    }
    return QImage(static_cast<uchar*>(address), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                  ReleaseSegment, info);
}

bool TShmPictures::Shared(const QImage& image) {
    if (image.isNull() || image.format() != QImage::Format_RGB32) return false;
    QMutexLocker lock(&gSegmentsLock);
    return gSegments.count(image.constBits()) > 0;
}

bool TShmPictures::Suits(uint32_t window) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d->Connection, xcb_get_geometry(d->Connection, window), nullptr);
    const bool suits = g && g->depth == d->Depth;
    free(g);
    return suits;
}

bool TShmPictures::Put(uint32_t window, const QImage& image, const QRect& source, const QPoint& target) {
    xcb_shm_seg_t seg;
    {
        QMutexLocker lock(&gSegmentsLock);
        auto it = gSegments.find(image.constBits());
        if (it == gSegments.end()) return false;
        seg = it->second->Seg;
    }
    const QRect src = source & image.rect();
    if (src.isEmpty()) return true;
    xcb_connection_t* c = d->Connection;
    xcb_shm_put_image(c, window, d->Gc, uint16_t(image.width()), uint16_t(image.height()), uint16_t(src.x()),
                      uint16_t(src.y()), uint16_t(src.width()), uint16_t(src.height()), int16_t(target.x()),
                      int16_t(target.y()), d->Depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0);
    // A request that answers: once its reply is in, the server has read the picture.
    if (d->Pending) free(xcb_get_input_focus_reply(c, d->Fence, nullptr));
    d->Fence = xcb_get_input_focus(c);
    d->Pending = true;
    xcb_flush(c);
    return true;
}

void TShmPictures::Fill(uint32_t window, const QRect& area) {
    const xcb_rectangle_t r{int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height())};
    xcb_poly_fill_rectangle(d->Connection, window, d->Gc, 1, &r);
    xcb_flush(d->Connection);
}

void TShmPictures::Settle() {
    if (!d->Pending) return;
    free(xcb_get_input_focus_reply(d->Connection, d->Fence, nullptr));
    d->Pending = false;
}
