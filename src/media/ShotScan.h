// The shot scanner: decodes a film's picture small and grey on a pipeline of its own and measures each frame
// against the two before it. GStreamer and the C library only, so the same code serves the window module and
// libCalvettaShots.so, which a headless script run loads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/ShotScanAbi.h"

// The size frames are compared at: small enough that noise and grain average out, large enough that two shots of
// one light level still differ in their shapes.
inline constexpr int kShotScanWidth = 64;
inline constexpr int kShotScanHeight = 36;

// Measures frame cur (w × h luma) against prev1 and prev2 (either may be null: no such frame yet).
TShotFrame MeasureShotFrame(const uint8_t* cur, const uint8_t* prev1, const uint8_t* prev2, size_t pixels);

extern "C" int CalvettaShotScan(const char* path, TShotScanCalls* calls);
