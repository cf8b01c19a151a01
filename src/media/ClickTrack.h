// TClickTrack: a generated track of short clicks at known times, played through its own small audio pipeline, for
// measuring how late a user presses a key after hearing a sound.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

typedef struct _GstElement GstElement;

// Click times (ns from the start of the track): the first after a second of silence, then gaps drawn from
// 0.8-1.6 s so a user cannot fall into a rhythm. The same seed gives the same times.
std::vector<int64_t> MakeClickTimes(int count, uint32_t seed);

class TClickTrack {
public:
    // sinkDescription: a gst-launch description of the sink ("fakesink sync=true"); empty for the sound device,
    // made by the element factory deviceFactory. Without a device that opens, Start refuses: a track nobody can
    // hear measures nothing.
    TClickTrack(std::vector<int64_t> clicksNs, QString sinkDescription = QString(),
                QString deviceFactory = QStringLiteral("autoaudiosink"));
    ~TClickTrack();
    TClickTrack(const TClickTrack&) = delete;
    TClickTrack& operator=(const TClickTrack&) = delete;

    // Builds the pipeline and starts playing; false with the reason when it cannot.
    bool Start(QString& error);
    void Stop();
    bool Playing() const { return fPipeline != nullptr; }
    // True once the track has played to its end or the output failed.
    bool Ended();
    // True when it ended because the output failed.
    bool Failed() const { return fFailed; }

    // The track's position (ns) and the steady-clock moment (ns) it was read at. The position is that of the
    // sound coming out now: GStreamer has already taken the output's reported latency off it.
    bool PositionSample(int64_t& positionNs, int64_t& readNs) const;
    // The output latency the pipeline reports (ns), 0 when unknown.
    int64_t LatencyNs() const;
    int64_t EndNs() const { return fEndNs; }
    const std::vector<int64_t>& Clicks() const { return fClicks; }

private:
    std::vector<int64_t> fClicks;
    QString fSinkDescription;
    QString fDeviceFactory;
    GstElement* fPipeline = nullptr;
    int64_t fEndNs = 0;
    bool fEnded = false;
    bool fFailed = false;
};
