// The films with known shot changes that the build paints for the shot tests and benchmarks: each is a row of
// segments (shots, and the fades between them) and single-frame flashes inside shots. Shared by the generator
// and the tests that check the scanner against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TShotSegment {
    enum Kind { Shot, Cross, ThroughBlack } Type = Shot;
    int Frames = 0;
    int Scene = 0;      // for a shot: the seed of its picture
    bool Dark = false;  // for a shot: a night scene, all of it in the lowest fifth of the luma range
};

struct TShotFilmPlan {
    std::string Name;
    int FpsN = 25, FpsD = 1;
    std::vector<TShotSegment> Segments;
    std::vector<int> Flashes;  // frames painted white, inside a shot

    int FrameCount() const {
        int n = 0;
        for (const TShotSegment& s : Segments) n += s.Frames;
        return n;
    }
    // The first frame of each shot that follows another shot directly (a hard cut).
    std::vector<int> HardCuts() const {
        std::vector<int> cuts;
        int at = 0;
        for (size_t i = 0; i < Segments.size(); ++i) {
            if (i > 0 && Segments[i].Type == TShotSegment::Shot && Segments[i - 1].Type == TShotSegment::Shot)
                cuts.push_back(at);
            at += Segments[i].Frames;
        }
        return cuts;
    }
    // The frames of each fade, first and last.
    std::vector<std::pair<int, int>> Fades() const {
        std::vector<std::pair<int, int>> fades;
        int at = 0;
        for (const TShotSegment& s : Segments) {
            if (s.Type != TShotSegment::Shot) fades.push_back({at, at + s.Frames - 1});
            at += s.Frames;
        }
        return fades;
    }
    // The presentation time of frame i in ms, as a container with ms timestamps keeps it.
    double FrameMs(int i) const { return double(i) * 1000.0 * FpsD / FpsN; }
};

// The films the tests use: a few seconds each, every case once.
inline std::vector<TShotFilmPlan> ShotTestFilms() {
    using S = TShotSegment;
    return {
        {"shots25", 25, 1,
         {{S::Shot, 30, 1}, {S::Shot, 28, 2}, {S::Shot, 24, 3}, {S::Cross, 15}, {S::Shot, 24, 4},
          {S::Shot, 25, 5, true}, {S::Shot, 25, 6, true}},
         {45}},
        {"shots23976", 24000, 1001,
         {{S::Shot, 26, 7}, {S::Shot, 30, 8}, {S::ThroughBlack, 16}, {S::Shot, 24, 9}, {S::Shot, 28, 10, true},
          {S::Shot, 24, 11, true}, {S::Shot, 24, 12}},
         {40}},
    };
}

// A longer film for measuring: shots of 1 to 6 s (some dark), every fifth change a fade, a flash now and then.
inline TShotFilmPlan RandomShotFilm(uint32_t seed, int seconds, int fpsN, int fpsD) {
    using S = TShotSegment;
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x](uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    };
    TShotFilmPlan plan{"random" + std::to_string(seed), fpsN, fpsD, {}, {}};
    const int total = int(int64_t(seconds) * fpsN / fpsD);
    int at = 0, scene = int(seed * 100);
    while (at < total) {
        if (!plan.Segments.empty() && next(5) == 0) {
            S fade{next(2) ? S::Cross : S::ThroughBlack, 8 + int(next(20))};
            plan.Segments.push_back(fade);
            at += fade.Frames;
        }
        const int len = int((1 + next(6)) * fpsN / fpsD);
        plan.Segments.push_back({S::Shot, len, ++scene, next(4) == 0});
        if (len > 12 && next(3) == 0) plan.Flashes.push_back(at + 4 + int(next(uint32_t(len - 8))));
        at += len;
    }
    return plan;
}
