/*
 * Finds shot changes in a film from per-frame change scores, and keeps two cache files per film:
 * the binary scan and the text file of hand edits. A scan comes from the cache or from a scanner
 * function, which SetShotScanner sets or ShotScanner loads from a module beside the executable on
 * first use. ScanShots bridges that scanner's C callbacks to std::function callbacks.
 * DetectShotCuts turns a scan and a sensitivity into cut times, and ApplyShotEdits lays the hand
 * additions and removals over them; AddShotMark and RemoveShotMark change the edits against the
 * list being shown. ShotChangesOfFilm runs the whole path: load or scan, store, detect, apply.
 */
#include "document/ShotChanges.h"

#include "document/FilmCache.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

// Read back first by LoadShotScan; with kVersion it makes a file of another layout fail to load,
// so ShotChangesOfFilm scans the film again.
constexpr quint32 kMagic = 0x48535643;  // "CVSH"
constexpr quint32 kVersion = 1;
// Frames on each side whose changes make the local level a change is measured against (about half a second).
constexpr int kLocalFrames = 12;
// How much a change of the luma classes weighs against the pixel difference: a camera move shifts pixels but
// keeps the histogram, a new shot changes both.
constexpr float kHistWeight = 40.0f;
// How far a cut's change must exceed the change of the frames right beside it.
constexpr float kNeighbourRatio = 1.6f;

// For Diff 10 and Hist 0.5 the score is 10 + 40 × 0.5 = 30. Score1 compares with the previous
// frame and Score2 with the frame two back.
float Score(float diff, float hist) { return diff + kHistWeight * hist; }
float Score1(const TShotFrame& f) { return Score(f.Diff1, f.Hist1); }
float Score2(const TShotFrame& f) { return Score(f.Diff2, f.Hist2); }

// How far above the local level a cut must stand, and the least change that can be one, by sensitivity.
struct TThreshold {
    // Multiplier over the median score of nearby frames that a cut must clear, with 1 added.
    float Ratio;
    // Least score a frame needs to be looked at all.
    float Floor;
};
// Lower sensitivity raises both values: at 10 the ratio is 1.5 and the floor 2.5; at the default 5
// they are 4.0 and 6.25; at 1 they are 6.0 and 9.25. Settings out of range are clamped first.
TThreshold ThresholdOf(int sensitivity) {
    const int s = std::clamp(sensitivity, kShotSensitivityMin, kShotSensitivityMax);
    return {1.5f + 0.5f * float(kShotSensitivityMax - s), 2.5f + 0.75f * float(kShotSensitivityMax - s)};
}

// Half a frame in ms, the tolerance within which two marks count as one: 20 ms at 25 fps, and also
// 20 ms when the rate is 0 or less.
double HalfFrameMs(double fps) { return fps > 0 ? 500.0 / fps : 20.0; }

// Empty when the film has no cache name, which makes LoadShotEdits and StoreShotEdits return
// false.
QString EditsFile(const QString& film) {
    const QString scan = ShotCacheFile(film);
    return scan.isEmpty() ? QString() : scan + QStringLiteral("edits");
}

// Guards the three globals below. A set gScannerError without a scanner stops later calls from
// trying the module again.
std::mutex gScannerLock;
TShotScanFn gScanner = nullptr;
QString gScannerError;

// Uses Qt's application folder when a QCoreApplication exists, else the target of /proc/self/exe.
// readlink does not end the text with a terminator, so only its n bytes are used.
QString ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? QFileInfo(QString::fromLocal8Bit(path, int(n))).absolutePath() : QString();
}

}  // namespace

// Rounds up: 40,000,000 ns gives 40 ms and 40,000,001 ns gives 41 ms; zero or negative times give
// 0.
qint64 ShotFrameMs(int64_t ptsNs) {
    if (ptsNs <= 0) return 0;
    return (ptsNs + 999999) / 1000000;
}

// Scores every frame once; frame 0 has no predecessor and keeps 0. Then each frame in [max(from,
// 1), to) is tested against the floor, its two neighbours, the local median and the flash checks.
// Example at sensitivity 5: a score of 30 beside 5 and 8 clears the floor 6.25 and 1.6 × 8; with a
// local median of 3 it needs 4 × 3 + 1 = 13, so the frame is a cut.
QVector<qint64> DetectShotCuts(const TShotScan& scan, int sensitivity, size_t from, size_t to) {
    QVector<qint64> cuts;
    const std::vector<TShotFrame>& f = scan.Frames;
    const size_t n = f.size();
    to = std::min(to, n);
    const TThreshold th = ThresholdOf(sensitivity);
    std::vector<float> s(n);
    for (size_t i = 1; i < n; ++i) s[i] = Score1(f[i]);
    std::vector<float> around;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
        const float v = s[i];
        if (v < th.Floor) continue;
        // The change must be the largest of its neighbours', so a cut lands on one frame.
        if (v < s[i - 1] || (i + 1 < n && v <= s[i + 1])) continue;
        // And stand out from them: inside a fade every frame changes about as much as the next.
        if (v < kNeighbourRatio * std::max(s[i - 1], i + 1 < n ? s[i + 1] : 0.0f)) continue;
        // Up to twelve scores on each side, leaving out frame 0 and the frame itself. The + 1
        // below keeps a near-zero level in a still scene from letting tiny changes through.
        around.clear();
        const size_t a = i > size_t(kLocalFrames) ? i - kLocalFrames : 1, b = std::min(n, i + kLocalFrames + 1);
        for (size_t j = a; j < b; ++j)
            if (j != i) around.push_back(s[j]);
        float level = 0;
        if (!around.empty()) {
            std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
            level = around[around.size() / 2];
        }
        if (v < th.Ratio * level + 1.0f) continue;
        // A flash: the frame after this one is the frame before it again.
        if (i + 1 < n && Score2(f[i + 1]) < 0.35f * v) continue;
        // The end of a flash: this frame is the one before the flash again.
        if (i >= 2 && Score2(f[i]) < 0.35f * v) continue;
        cuts.push_back(ShotFrameMs(f[i].PtsNs));
    }
    return cuts;
}

// Example at 25 fps (20 ms): a removal at 1015 drops a detected cut at 1000, and an addition at
// 1010 is not added beside a kept cut at 1000. Sorting and erasing repeats keep the TShotList
// order.
TShotList ApplyShotEdits(const QVector<qint64>& detected, const TShotEdits& edits, double frameRate) {
    const double half = HalfFrameMs(frameRate);
    auto near = [half](const QVector<qint64>& list, qint64 t) {
        return std::any_of(list.begin(), list.end(), [&](qint64 x) { return std::abs(double(x - t)) < half; });
    };
    TShotList out;
    out.FrameRate = frameRate;
    for (qint64 t : detected)
        if (!near(edits.Removed, t)) out.CutsMs.push_back(t);
    for (qint64 t : edits.Added)
        if (!near(out.CutsMs, t)) out.CutsMs.push_back(t);
    std::sort(out.CutsMs.begin(), out.CutsMs.end());
    out.CutsMs.erase(std::unique(out.CutsMs.begin(), out.CutsMs.end()), out.CutsMs.end());
    return out;
}

qint64 ShotFrameAt(const TShotScan& scan, qint64 ms) {
    const std::vector<TShotFrame>& f = scan.Frames;
    // The first frame that starts after ms; the one before it is on screen.
    auto it = std::upper_bound(f.begin(), f.end(), ms,
                               [](qint64 t, const TShotFrame& fr) { return t < ShotFrameMs(fr.PtsNs); });
    // ms itself comes back for an empty scan, for a time before the first frame, and for a time
    // more than a second past the last frame.
    if (it == f.begin() || (it == f.end() && !f.empty() && ms - ShotFrameMs(f.back().PtsNs) > 1000)) return ms;
    return ShotFrameMs((it - 1)->PtsNs);
}

// Dropping any removal within half a frame of ms lets a cut taken away there come back. Added is
// kept sorted.
bool AddShotMark(TShotEdits& edits, const TShotList& shots, qint64 ms) {
    const double half = HalfFrameMs(shots.FrameRate);
    if (std::any_of(shots.CutsMs.begin(), shots.CutsMs.end(), [&](qint64 t) { return std::abs(double(t - ms)) < half; }))
        return false;
    edits.Removed.erase(std::remove_if(edits.Removed.begin(), edits.Removed.end(),
                                       [&](qint64 t) { return std::abs(double(t - ms)) < half; }),
                        edits.Removed.end());
    edits.Added.push_back(ms);
    std::sort(edits.Added.begin(), edits.Added.end());
    return true;
}

// reach is two frames, 80 ms at 25 fps. On a tie the earlier cut in the list wins, and best stays
// -1 when none is in reach.
bool RemoveShotMark(TShotEdits& edits, const TShotList& shots, qint64 ms, qint64* removedMs) {
    const double reach = 4 * HalfFrameMs(shots.FrameRate);
    qint64 best = -1;
    for (qint64 t : shots.CutsMs)
        if (std::abs(double(t - ms)) <= reach && (best < 0 || std::abs(t - ms) < std::abs(best - ms))) best = t;
    if (best < 0) return false;
    const double half = HalfFrameMs(shots.FrameRate);
    edits.Added.erase(std::remove_if(edits.Added.begin(), edits.Added.end(),
                                     [&](qint64 t) { return std::abs(double(t - best)) < half; }),
                      edits.Added.end());
    // Kept even for a mark that was added by hand: a scan at another sensitivity may find a cut there too.
    edits.Removed.push_back(best);
    std::sort(edits.Removed.begin(), edits.Removed.end());
    if (removedMs) *removedMs = best;
    return true;
}

QString ShotCacheFile(const QString& film) { return FilmCacheFile(film, QStringLiteral(".shots")); }

// The layout is little-endian: magic, version and count (4 bytes each), then the rate as an 8-byte
// double, 20 bytes in all. Each frame then takes 24 bytes: an 8-byte time and four 4-byte floats.
// A size other than 20 + 24 × count, for example other than 24,020 bytes for 1000 frames, is
// refused before allocating. out is unchanged on failure.
bool LoadShotScan(const QString& film, TShotScan& out) {
    const QString name = ShotCacheFile(film);
    if (name.isEmpty()) return false;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QDataStream in(&f);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    quint32 magic = 0, version = 0, count = 0;
    double fps = 0;
    in >> magic >> version >> count >> fps;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || qint64(count) * 24 != f.size() - 20)
        return false;
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    std::vector<TShotFrame> frames(count);
    for (TShotFrame& fr : frames) {
        qint64 pts = 0;
        in >> pts >> fr.Diff1 >> fr.Hist1 >> fr.Diff2 >> fr.Hist2;
        fr.PtsNs = pts;
    }
    if (in.status() != QDataStream::Ok) return false;
    out.Frames = std::move(frames);
    out.FrameRate = fps;
    return true;
}

// QSaveFile replaces the old file only on commit, so a failed write leaves the previous cache in
// place.
bool StoreShotScan(const QString& film, const TShotScan& scan) {
    const QString name = ShotCacheFile(film);
    if (name.isEmpty() || !QDir().mkpath(FilmCacheFolder())) return false;
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QDataStream o(&f);
    o.setByteOrder(QDataStream::LittleEndian);
    o.setFloatingPointPrecision(QDataStream::DoublePrecision);
    o << kMagic << kVersion << quint32(scan.Frames.size()) << scan.FrameRate;
    o.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (const TShotFrame& fr : scan.Frames) o << qint64(fr.PtsNs) << fr.Diff1 << fr.Hist1 << fr.Diff2 << fr.Hist2;
    return o.status() == QDataStream::Ok && f.commit();
}

bool LoadShotEdits(const QString& film, TShotEdits& out) {
    out = {};
    const QString name = EditsFile(film);
    if (name.isEmpty()) return false;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // One mark a line: "+ms" added by hand, "-ms" taken away.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        // Blank lines, unparsable numbers and negative times are passed over. So are lines with
        // neither sign, such as "1234", even though its rest "234" parses.
        const QByteArray line = raw.trimmed();
        bool ok = false;
        const qint64 ms = line.mid(1).toLongLong(&ok);
        if (!ok || ms < 0) continue;
        if (line.startsWith('+')) out.Added.push_back(ms);
        if (line.startsWith('-')) out.Removed.push_back(ms);
    }
    std::sort(out.Added.begin(), out.Added.end());
    std::sort(out.Removed.begin(), out.Removed.end());
    return true;
}

bool StoreShotEdits(const QString& film, const TShotEdits& edits) {
    const QString name = EditsFile(film);
    if (name.isEmpty()) return false;
    // No edits means no file: the call returns true when the file is already absent or was
    // removed.
    if (edits.IsEmpty()) return !QFileInfo::exists(name) || QFile::remove(name);
    if (!QDir().mkpath(FilmCacheFolder())) return false;
    QByteArray text;
    for (qint64 t : edits.Added) text += '+' + QByteArray::number(t) + '\n';
    for (qint64 t : edits.Removed) text += '-' + QByteArray::number(t) + '\n';
    QSaveFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

void SetShotScanner(TShotScanFn scan) {
    std::lock_guard<std::mutex> lock(gScannerLock);
    gScanner = scan;
}

// Resolves at most once unless SetShotScanner intervenes. RTLD_NOW binds the module's symbols at
// load, and the entry point is looked up by name. On failure the text is kept and handed back on
// every later call.
TShotScanFn ShotScanner(QString* error) {
    std::lock_guard<std::mutex> lock(gScannerLock);
    if (!gScanner && gScannerError.isEmpty()) {
        // Kept loaded until the process ends: GStreamer cannot be taken out of a process again.
        const QString file = ExecutableFolder() + QStringLiteral("/" CALVETTA_SHOT_MODULE_NAME);
        if (void* module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL)) {
            gScanner = reinterpret_cast<TShotScanFn>(dlsym(module, CALVETTA_SHOT_SCAN_SYMBOL));
            if (!gScanner) gScannerError = QStringLiteral("%1: no %2").arg(file, QStringLiteral(CALVETTA_SHOT_SCAN_SYMBOL));
        } else {
            gScannerError = QString::fromLocal8Bit(dlerror());
        }
    }
    if (!gScanner && error) *error = gScannerError;
    return gScanner;
}

// The call blocks, so ctx on this stack outlives every callback. Any result but srDone drops the
// frames gathered, so a cancelled or failed scan leaves no partial frames, though the frame rate
// may remain.
TShotScanResult ScanShots(const QString& film, TShotScan& out, const std::function<void(int)>& progress,
                          const std::atomic<bool>* cancel, QString* error,
                          const std::function<void(const TShotFrame*, size_t, double)>& batch) {
    out = {};
    QString why;
    const TShotScanFn scan = ShotScanner(&why);
    if (!scan) {
        if (error) *error = why;
        return srFailed;
    }
    // Carries out and the caller's callbacks through the scanner's void* context. The captureless
    // lambdas below convert to the plain function pointers the scanner takes.
    struct TCtx {
        TShotScan* Out;
        const std::function<void(int)>* Progress;
        const std::function<void(const TShotFrame*, size_t, double)>* Batch;
    } ctx{&out, &progress, &batch};
    TShotScanCalls calls;
    calls.Ctx = &ctx;
    calls.Cancel = cancel;
    calls.Frames = [](void* c, const TShotFrame* frames, size_t count) {
        auto* x = static_cast<TCtx*>(c);
        x->Out->Frames.insert(x->Out->Frames.end(), frames, frames + count);
        if (*x->Batch) (*x->Batch)(frames, count, x->Out->FrameRate);
    };
    calls.FrameRate = [](void* c, double fps) { static_cast<TCtx*>(c)->Out->FrameRate = fps; };
    calls.Progress = [](void* c, int pct) {
        auto* x = static_cast<TCtx*>(c);
        if (*x->Progress) (*x->Progress)(pct);
    };
    const int r = scan(QFileInfo(film).absoluteFilePath().toUtf8().constData(), &calls);
    if (r != srDone) out.Frames.clear();
    if (r == srFailed && error) *error = QString::fromUtf8(calls.Error);
    return TShotScanResult(r);
}

// Returns false for a path that is not a file, for a film with no video, and for a failed or
// cancelled scan. A failed cache store is ignored, and missing edits count as none.
bool ShotChangesOfFilm(const QString& film, int sensitivity, TShotList& out, QString* error) {
    out = {};
    if (!QFileInfo(film).isFile()) {
        if (error) *error = QStringLiteral("no such file: %1").arg(film);
        return false;
    }
    TShotScan scan;
    if (!LoadShotScan(film, scan)) {
        const TShotScanResult r = ScanShots(film, scan, {}, nullptr, error);
        if (r == srNoVideo) {
            if (error) *error = QStringLiteral("no picture: %1").arg(film);
            return false;
        }
        if (r != srDone) return false;
        StoreShotScan(film, scan);
    }
    TShotEdits edits;
    LoadShotEdits(film, edits);
    out = ApplyShotEdits(DetectShotCuts(scan, sensitivity), edits, scan.FrameRate);
    return true;
}
