// Shot changes of a film: the scan of its frames (kept in the user's cache), the cuts a sensitivity finds in it,
// and the marks the user added or removed by hand, kept apart so they hold over any sensitivity.
#pragma once

#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <vector>

#include "document/ShotList.h"
#include "document/ShotScanAbi.h"

struct TShotScan {
    std::vector<TShotFrame> Frames;
    double FrameRate = 0;
};

// The scale of the sensitivity setting: higher finds more (and weaker) changes.
inline constexpr int kShotSensitivityMin = 1;
inline constexpr int kShotSensitivityMax = 10;
inline constexpr int kShotSensitivityDefault = 5;

// The time in ms the lane and the stamps use for a frame: its presentation time rounded up, so a position at that
// ms already shows the frame.
qint64 ShotFrameMs(int64_t ptsNs);

// The times of the first frames of new shots among frames [from, to) of the scan. A frame starts a shot when it
// differs from the one before far more than the frames around it differ from theirs (a fade spreads its change
// over many frames and raises its neighbours with it), and when the change stays (a flash differs from its
// neighbours on both sides, and the frame after it is the frame before it again).
QVector<qint64> DetectShotCuts(const TShotScan& scan, int sensitivity, size_t from = 0, size_t to = size_t(-1));

// The marks changed by hand: times of cuts added, and of detected cuts taken away.
struct TShotEdits {
    QVector<qint64> Added;
    QVector<qint64> Removed;
    bool IsEmpty() const { return Added.isEmpty() && Removed.isEmpty(); }
};

// Detected cuts with the hand edits over them; a removal takes away a detected cut within half a frame of it.
TShotList ApplyShotEdits(const QVector<qint64>& detected, const TShotEdits& edits, double frameRate);
// The time of the frame shown at ms (the last frame that starts at or before it); ms itself when the scan
// has no frames there.
qint64 ShotFrameAt(const TShotScan& scan, qint64 ms);
// Adds a cut at ms to the edits (undoing an earlier removal there); false when shots already has one within
// half a frame.
bool AddShotMark(TShotEdits& edits, const TShotList& shots, qint64 ms);
// Takes away the cut of shots nearest to ms within two frames; false when there is none. Gives its time.
bool RemoveShotMark(TShotEdits& edits, const TShotList& shots, qint64 ms, qint64* removedMs = nullptr);

// The cache, beside the audio peaks (document/FilmCache.h): <key>.shots holds the scan, <key>.shotedits the hand
// edits. A changed film is scanned again, and its hand edits, which belonged to the old picture, no longer apply.
QString ShotCacheFile(const QString& film);
bool LoadShotScan(const QString& film, TShotScan& out);
bool StoreShotScan(const QString& film, const TShotScan& scan);
bool LoadShotEdits(const QString& film, TShotEdits& out);
// An empty set of edits removes the file.
bool StoreShotEdits(const QString& film, const TShotEdits& edits);

// The scanner: the window module sets its own at start; without one the core loads CALVETTA_SHOT_MODULE_NAME
// from the executable's folder on first use. Null when neither is there.
void SetShotScanner(TShotScanFn scan);
TShotScanFn ShotScanner(QString* error = nullptr);

// Scans a film with the scanner (blocking). batch gets frames as they come (on the scanning thread), after the
// frame rate is known.
TShotScanResult ScanShots(const QString& film, TShotScan& out, const std::function<void(int)>& progress = {},
                          const std::atomic<bool>* cancel = nullptr, QString* error = nullptr,
                          const std::function<void(const TShotFrame*, size_t, double)>& batch = {});

// The shot changes of a film for scripts: the cached scan, else a scan stored in the cache; the hand edits
// applied. False with error set when the film cannot be scanned.
bool ShotChangesOfFilm(const QString& film, int sensitivity, TShotList& out, QString* error = nullptr);
