// The shot changes of a film: where each new shot starts, as the lane draws them, the stamps snap to them and the
// timing rules measure against them.
#pragma once

#include <QVector>

struct TShotList {
    // The time of the first frame of each new shot, in ms of the film, ascending, without repeats.
    QVector<qint64> CutsMs;
    // Frames per second of the film the times were read in; 0 when not known.
    double FrameRate = 0;

    bool IsEmpty() const { return CutsMs.isEmpty(); }
};
