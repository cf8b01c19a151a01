// What a shot scanner gives for one film, and how the core calls it. Plain C++ with no Qt: the scanner lives in
// code that links GStreamer (the window module, and libCalvettaShots.so for a headless run), the core only calls it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One decoded frame: its presentation time and how far it lies from the frame before it and from the one two
// before it (a one-frame flash differs from its neighbour but not from the frame before the flash).
struct TShotFrame {
    int64_t PtsNs = 0;
    float Diff1 = 0;  // luma difference to the previous frame, 0..255 per pixel
    float Hist1 = 0;  // share of pixels whose luma class changed, 0..1
    float Diff2 = 0;  // the same two frames back
    float Hist2 = 0;
};

enum TShotScanResult : int { srDone = 0, srNoVideo = 1, srFailed = 2, srCancelled = 3 };

// The caller's side of one scan. Frames arrive in batches on the scanner's thread, in decoding order.
struct TShotScanCalls {
    void* Ctx = nullptr;
    void (*Frames)(void* ctx, const TShotFrame* frames, size_t count) = nullptr;
    void (*FrameRate)(void* ctx, double fps) = nullptr;
    void (*Progress)(void* ctx, int percent) = nullptr;  // 0..100, optional
    const std::atomic<bool>* Cancel = nullptr;           // read between frames, optional
    char Error[256] = {};                                // the scanner's text on srFailed
};

// Decodes the first video stream of a local file (UTF-8 path) to its end, blocking.
using TShotScanFn = int (*)(const char* path, TShotScanCalls* calls);

// The entry point the scanner module exports.
#define CALVETTA_SHOT_SCAN_SYMBOL "CalvettaShotScan"
#define CALVETTA_SHOT_MODULE_NAME "libCalvettaShots.so"
