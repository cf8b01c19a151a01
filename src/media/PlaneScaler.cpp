// Bilinear plane scaling for the picture. libyuv's column filter reads its two pixels one output pixel at a time
// and was the most expensive step of showing a 720p film at about its own size; here each group of eight output
// columns is one unaligned load, one byte shuffle and one multiply-add, with the shuffles worked out once per size.
#include "media/PlaneScaler.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CALVETTA_SHUFFLE_PATH 1
#endif

namespace {

constexpr int kColShift = 6;  // column weights of 64: the pair's products fit the signed 16-bit multiply-add
constexpr int kColOne = 1 << kColShift;
constexpr int kGroup = 8;
constexpr int kRowSlack = 32;  // bytes readable past the blended row's end

// Pixel centres line up: output pixel d covers source position (d + 0.5) * src / dst - 0.5.
void MapAxis(int src, int dst, int one, std::vector<int>& from, std::vector<int>& weight) {
    from.resize(size_t(dst));
    weight.resize(size_t(dst));
    const double step = double(src) / dst;
    for (int d = 0; d < dst; ++d) {
        double s = std::clamp((d + 0.5) * step - 0.5, 0.0, double(src - 1));
        int i = int(std::floor(s));
        int w = int(std::lround((s - i) * one));
        if (w >= one) {
            ++i;
            w = 0;
        }
        if (i >= src - 1) {  // the last pixel stands alone; its right neighbour is never weighed
            i = src - 1;
            w = 0;
        }
        from[size_t(d)] = i;
        weight[size_t(d)] = w;
    }
}

#ifdef CALVETTA_SHUFFLE_PATH
__attribute__((target("ssse3"))) void GroupsSsse3(const uint8_t* row, uint8_t* dst, size_t groups, const int* base,
                                                  const uint8_t* shuffle, const uint8_t* weights) {
    const __m128i round = _mm_set1_epi16(kColOne / 2);
    for (size_t g = 0; g < groups; ++g) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[g]));
        const __m128i pairs = _mm_shuffle_epi8(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle + 16 * g)));
        __m128i sum = _mm_maddubs_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16 * g)));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, round), kColShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + kGroup * g), _mm_packus_epi16(sum, sum));
    }
}
#endif

}  // namespace

void TPlaneScaler::Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool vectorised) {
    fHalves.clear();
    fInW = srcWidth;
    fInH = srcHeight;
    while (!BilinearServes(srcWidth, dstWidth) && srcWidth > 1) {
        srcWidth = (srcWidth + 1) / 2;
        srcHeight = std::max(1, (srcHeight + 1) / 2);
        fHalves.push_back({srcWidth, srcHeight, std::vector<uint8_t>(size_t(srcWidth) * size_t(srcHeight))});
    }
    fSw = srcWidth;
    fSh = srcHeight;
    fDw = dstWidth;
    fDh = dstHeight;
    std::vector<int> rowWeight, colWeight;
    MapAxis(fSh, fDh, 256, fRowFrom, rowWeight);
    fRowWeight.assign(rowWeight.begin(), rowWeight.end());
    MapAxis(fSw, fDw, kColOne, fColFrom, colWeight);
    fColWeight.assign(colWeight.begin(), colWeight.end());
    fRow.assign(size_t(fSw) + kRowSlack, 0);

    fVectorised = false;
#ifdef CALVETTA_SHUFFLE_PATH
    fVectorised = vectorised && __builtin_cpu_supports("ssse3");
#endif
    (void)vectorised;
    const size_t groups = size_t(fDw / kGroup);
    fGroupBase.resize(groups);
    fGroupShuffle.resize(groups * 16);
    fGroupWeights.resize(groups * 16);
    for (size_t g = 0; g < groups; ++g) {
        const int base = fColFrom[g * kGroup];
        fGroupBase[g] = base;
        for (int k = 0; k < kGroup; ++k) {
            const size_t d = g * kGroup + size_t(k);
            const int at = fColFrom[d] - base;
            if (at + 1 > 15) fVectorised = false;  // Serves() keeps this from happening
            fGroupShuffle[g * 16 + size_t(2 * k)] = uint8_t(at);
            fGroupShuffle[g * 16 + size_t(2 * k + 1)] = uint8_t(at + 1);
            fGroupWeights[g * 16 + size_t(2 * k)] = uint8_t(kColOne - fColWeight[d]);
            fGroupWeights[g * 16 + size_t(2 * k + 1)] = fColWeight[d];
        }
    }
}

void TPlaneScaler::Columns(const uint8_t* row, uint8_t* dst) const {
    int d = 0;
#ifdef CALVETTA_SHUFFLE_PATH
    if (fVectorised) {
        GroupsSsse3(row, dst, fGroupBase.size(), fGroupBase.data(), fGroupShuffle.data(), fGroupWeights.data());
        d = int(fGroupBase.size()) * kGroup;
    }
#endif
    for (; d < fDw; ++d) {
        const int i = fColFrom[size_t(d)], w = fColWeight[size_t(d)];
        dst[d] = uint8_t((row[i] * (kColOne - w) + row[i + 1] * w + kColOne / 2) >> kColShift);
    }
}

void TPlaneScaler::Scale(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride) {
    // Exact halves are libyuv's 2x2 box (rounded means); other sizes would go through its general box filter.
    int w = fInW, h = fInH;
    for (THalf& half : fHalves) {
        libyuv::ScalePlane(src, srcStride, w, h, half.Pixels.data(), half.W, half.W, half.H, libyuv::kFilterBox);
        src = half.Pixels.data();
        srcStride = half.W;
        w = half.W;
        h = half.H;
    }
    uint8_t* row = fRow.data();
    for (int y = 0; y < fDh; ++y) {
        const int from = fRowFrom[size_t(y)];
        const uint8_t* upper = src + size_t(from) * size_t(srcStride);
        const uint8_t* lower = from + 1 < fSh ? upper + srcStride : upper;
        libyuv::InterpolatePlane(upper, srcStride, lower, srcStride, row, fSw, fSw, 1, fRowWeight[size_t(y)]);
        // What a column past the edge reads is the edge itself (its weight is 0 there anyway).
        std::memset(row + fSw, row[fSw - 1], kRowSlack);
        Columns(row, dst + size_t(y) * size_t(dstStride));
    }
}
