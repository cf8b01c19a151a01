// The vector (SSE2) routines of text scanning and their plain twins. Both are compiled on every machine
// that has SSE2, and the switch below picks one at run time, so the tests read the same texts both ways
// and a plain twin that only other machines run is checked here too.
#pragma once

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#define CALVETTA_SSE2 1
#else
#define CALVETTA_SSE2 0
#endif

namespace simd {

inline std::atomic<bool> gEnabled{true};

// Whether the vector routines run: on a machine that has them, unless switched off.
inline bool On() { return CALVETTA_SSE2 && gEnabled.load(std::memory_order_relaxed); }

// For tests and benchmarks: the plain twins alone (false) or the vector routines where there are any (true).
inline void SetEnabled(bool on) { gEnabled.store(on, std::memory_order_relaxed); }

}  // namespace simd
