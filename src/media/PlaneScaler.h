// TPlaneScaler: one 8-bit picture plane scaled with a bilinear filter, the rows blended first, then the columns.
#pragma once

#include <cstdint>
#include <vector>

// A reduction past about a half first halves the plane (each pixel the exact mean of four) as often as it
// takes, so that the bilinear step never skips source pixels: a fifth of a 1080p film does not shimmer.
class TPlaneScaler {
public:
    // How far a group of eight output columns may reach into the source for the shuffle path: up to
    // 1.85 source pixels an output pixel (a reduction to 54 %), and any enlargement.
    static bool BilinearServes(int srcWidth, int dstWidth) { return srcWidth * 100 <= dstWidth * 185; }

    // Sizes in pixels, none 0. Vectorised tells whether the shuffle path may run (false gives the plain loop,
    // which writes the same bytes).
    void Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool vectorised = true);
    void Scale(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride);

private:
    void Columns(const uint8_t* row, uint8_t* dst) const;
    struct THalf {
        int W, H;
        std::vector<uint8_t> Pixels;
    };
    std::vector<THalf> fHalves;  // the halvings before the bilinear step, each half the one before
    int fInW = 0, fInH = 0;    // the source plane
    int fSw = 0, fSh = 0, fDw = 0, fDh = 0;  // the bilinear step's source (the last half, or the plane) and result
    bool fVectorised = false;
    std::vector<int> fRowFrom;       // per output row: the upper source row
    std::vector<uint8_t> fRowWeight;  // and the share of the one below, of 256
    std::vector<int> fColFrom;       // per output column: the left source column
    std::vector<uint8_t> fColWeight;  // and the share of the one right of it, of 64
    std::vector<int> fGroupBase;     // per group of eight columns: the first source byte it reads
    std::vector<uint8_t> fGroupShuffle;  // 16 bytes a group: the byte pairs each column blends
    std::vector<uint8_t> fGroupWeights;  // 16 bytes a group: the pairs' weights
    std::vector<uint8_t> fRow;           // the blended source row, with room to read past its end
};
