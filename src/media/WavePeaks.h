// The audio envelope of a media file: one peak per 10 ms of the first audio stream, computed by a GStreamer
// pipeline of its own on a worker thread and kept in the user's cache folder.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "media/WorkerRun.h"

// Peaks of one file: Peaks[i] is the largest absolute sample (0..32767) of the mono mix in [i*StepMs, (i+1)*StepMs).
struct TWavePeaks {
    static constexpr int StepMs = 10;
    std::vector<uint16_t> Peaks;
    qint64 DurationMs() const { return qint64(Peaks.size()) * StepMs; }
    // The peak of the step that holds ms (0 outside the file).
    int At(qint64 ms) const {
        if (ms < 0) return 0;
        const qint64 i = ms / StepMs;
        return i < qint64(Peaks.size()) ? Peaks[size_t(i)] : 0;
    }
    // Largest peak in [fromMs, toMs).
    int MaxIn(qint64 fromMs, qint64 toMs) const;
};

// Where speech starts (rise) or ends (fall) nearest to t within ±windowMs: the first loud step after a quiet one,
// or the first quiet step after a loud one, loud meaning above the local noise floor by a clear margin. Gives t
// itself when the window holds no such edge (silence, steady sound, or no peaks there).
qint64 SnapToSpeech(const TWavePeaks& peaks, qint64 t, bool rise, int windowMs = 200);

enum class TPeaksResult { prDone, prNoAudio, prFailed, prCancelled };

// Decodes fileName's first audio stream to the end (blocking; any thread). progress gets 0..100 now and then;
// cancel is read between buffers. error gets GStreamer's text on prFailed.
TPeaksResult ComputeWavePeaks(const QString& fileName, TWavePeaks& out, const std::function<void(int)>& progress = {},
                              const std::atomic<bool>* cancel = nullptr, QString* error = nullptr);

// The cache (document/FilmCache.h): <key>.peaks, so a changed or replaced file is computed again.
QString WavePeaksCacheFile(const QString& mediaFile);
bool LoadCachedPeaks(const QString& mediaFile, TWavePeaks& out);
// Written atomically; false when the folder or the file could not be written.
bool StoreCachedPeaks(const QString& mediaFile, const TWavePeaks& peaks);
// A marker file: the media has no audio, so the next open shows no lane without decoding again.
bool StoreCachedNoAudio(const QString& mediaFile);
bool CachedNoAudio(const QString& mediaFile);

// Runs ComputeWavePeaks for one file at a time on a worker thread; results arrive as signals on the object's
// thread. A newer Start or Cancel drops the running computation; its late results are never delivered.
class TWavePeaksJob : public QObject {
    Q_OBJECT
public:
    explicit TWavePeaksJob(QObject* parent = nullptr);
    ~TWavePeaksJob() override;

    // Takes the cache when it holds the file (Finished is then emitted before Start returns), else starts decoding.
    void Start(const QString& mediaFile);
    void Cancel();
    bool Running() const { return fRun.Running(); }

signals:
    void Progress(int percent);
    void Finished(std::shared_ptr<const TWavePeaks> peaks);
    void NoAudio();
    void Failed(const QString& error);

private:
    TWorkerRun fRun;
};
