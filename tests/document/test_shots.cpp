// Shot changes without a film: cuts found in a scan, hand edits over them, and the cache of scans and edits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "document/ShotChanges.h"

namespace {

// A scan at 25 fps of n frames of a steady shot (a little grain), with changes put in by the cases.
struct TScanMaker {
    TShotScan Scan;
    explicit TScanMaker(int n) {
        Scan.FrameRate = 25;
        for (int i = 0; i < n; ++i) {
            TShotFrame f;
            f.PtsNs = int64_t(i) * 40000000;
            f.Diff1 = 1.0f + float(i % 3) * 0.4f;
            f.Diff2 = f.Diff1 * 1.5f;
            f.Hist1 = f.Hist2 = 0.01f;
            Scan.Frames.push_back(f);
        }
    }
    // Frame k starts a new picture: it and the frame after differ from what came two frames before.
    TScanMaker& Cut(int k, float diff = 60, float hist = 0.5f) {
        Scan.Frames[size_t(k)].Diff1 = diff;
        Scan.Frames[size_t(k)].Hist1 = hist;
        Scan.Frames[size_t(k)].Diff2 = diff;
        Scan.Frames[size_t(k)].Hist2 = hist;
        if (size_t(k + 1) < Scan.Frames.size()) {
            Scan.Frames[size_t(k + 1)].Diff2 = diff;
            Scan.Frames[size_t(k + 1)].Hist2 = hist;
        }
        return *this;
    }
    // Frame k alone is white: the frame after it is the frame before it again.
    TScanMaker& Flash(int k) {
        for (int j : {k, k + 1}) {
            Scan.Frames[size_t(j)].Diff1 = 120;
            Scan.Frames[size_t(j)].Hist1 = 0.9f;
        }
        Scan.Frames[size_t(k)].Diff2 = 120;
        Scan.Frames[size_t(k)].Hist2 = 0.9f;
        return *this;
    }
    // A fade over frames [k, k + len): each changes a share of the whole.
    TScanMaker& Fade(int k, int len) {
        for (int j = k; j < k + len; ++j) {
            Scan.Frames[size_t(j)].Diff1 = 60.0f / float(len) + float(j % 2);
            Scan.Frames[size_t(j)].Hist1 = 0.5f / float(len);
            Scan.Frames[size_t(j)].Diff2 = 2 * Scan.Frames[size_t(j)].Diff1;
        }
        return *this;
    }
};

}  // namespace

TEST(ShotCuts, FoundOnTheFrameThatChangesAndNotOnFlashesOrFades) {
    struct Case {
        const char* Name;
        TShotScan Scan;
        QVector<qint64> Want;
    };
    const Case cases[] = {
        {"steady", TScanMaker(100).Scan, {}},
        {"two cuts", TScanMaker(100).Cut(30).Cut(70).Scan, {1200, 2800}},
        {"dark to dark: small but far above the grain", TScanMaker(100).Cut(50, 9, 0.03f).Scan, {2000}},
        {"cut on the second frame", TScanMaker(60).Cut(1).Scan, {40}},
        {"cut on the last frame", TScanMaker(60).Cut(59).Scan, {2360}},
        {"a one-frame flash", TScanMaker(100).Flash(40).Scan, {}},
        {"a flash then a cut", TScanMaker(100).Flash(20).Cut(60).Scan, {2400}},
        {"a fade", TScanMaker(100).Fade(40, 15).Scan, {}},
        {"cuts either side of a fade", TScanMaker(120).Cut(20).Fade(50, 15).Cut(90).Scan, {800, 3600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DetectShotCuts(c.Scan, kShotSensitivityDefault), c.Want);
    }
}

TEST(ShotCuts, TheSensitivityDecidesOnWeakChangesAndTheRangeLimitsTheFrames) {
    const TShotScan scan = TScanMaker(200).Cut(40).Cut(120, 5, 0.01f).Scan;
    EXPECT_EQ(DetectShotCuts(scan, kShotSensitivityMin), (QVector<qint64>{1600}));
    EXPECT_EQ(DetectShotCuts(scan, kShotSensitivityMax), (QVector<qint64>{1600, 4800}));
    EXPECT_EQ(DetectShotCuts(scan, kShotSensitivityMax, 100, 200), (QVector<qint64>{4800}));
    EXPECT_EQ(ShotFrameMs(41708333), 42) << "rounded up: a position at that ms shows the frame";
}

TEST(ShotEdits, MarksAddedAndRemovedByHandHoldOverEverySensitivity) {
    const TShotScan scan = TScanMaker(200).Cut(40).Cut(100).Cut(150, 5, 0.01f).Scan;
    TShotEdits edits;
    TShotList shots = ApplyShotEdits(DetectShotCuts(scan, kShotSensitivityMax), edits, scan.FrameRate);
    ASSERT_EQ(shots.CutsMs, (QVector<qint64>{1600, 4000, 6000}));
    // Added inside frame 70; a second add on that frame and one on a detected cut are refused.
    const qint64 frame70 = ShotFrameAt(scan, 2815);
    EXPECT_EQ(frame70, 2800);
    EXPECT_TRUE(AddShotMark(edits, shots, frame70));
    shots = ApplyShotEdits(DetectShotCuts(scan, kShotSensitivityMax), edits, scan.FrameRate);
    EXPECT_FALSE(AddShotMark(edits, shots, 2800));
    EXPECT_FALSE(AddShotMark(edits, shots, 4010));
    // Removal takes the nearest within two frames (80 ms at 25 fps), nothing further away.
    qint64 removed = -1;
    EXPECT_FALSE(RemoveShotMark(edits, shots, 4000 + 81));
    EXPECT_TRUE(RemoveShotMark(edits, shots, 4000 + 70, &removed));
    EXPECT_EQ(removed, 4000);
    for (int s = kShotSensitivityMin; s <= kShotSensitivityMax; ++s) {
        SCOPED_TRACE(s);
        const TShotList out = ApplyShotEdits(DetectShotCuts(scan, s), edits, scan.FrameRate);
        EXPECT_TRUE(out.CutsMs.contains(2800));
        EXPECT_FALSE(out.CutsMs.contains(4000));
        EXPECT_TRUE(out.CutsMs.contains(1600));
        EXPECT_TRUE(std::is_sorted(out.CutsMs.begin(), out.CutsMs.end()));
    }
    // Adding on a removed cut brings it back; removing an added mark takes it away.
    shots = ApplyShotEdits(DetectShotCuts(scan, kShotSensitivityMax), edits, scan.FrameRate);
    EXPECT_TRUE(AddShotMark(edits, shots, 4000));
    EXPECT_TRUE(RemoveShotMark(edits, ApplyShotEdits(DetectShotCuts(scan, 5), edits, 25), 2800));
    EXPECT_EQ(ApplyShotEdits(DetectShotCuts(scan, kShotSensitivityMax), edits, 25).CutsMs,
              (QVector<qint64>{1600, 4000, 6000}));
}

class ShotCache : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray oldCache;
    QString film;
    void SetUp() override {
        oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        film = dir.filePath(QStringLiteral("영화.webm"));
        QFile f(film);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really a film");
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", oldCache); }
};

TEST_F(ShotCache, ScansAndEditsComeBackAsStored) {
    const TShotScan scan = TScanMaker(500).Cut(100).Flash(300).Scan;
    ASSERT_TRUE(StoreShotScan(film, scan));
    EXPECT_TRUE(ShotCacheFile(film).startsWith(dir.filePath(QStringLiteral("cache/Calvetta/"))));
    TShotScan back;
    ASSERT_TRUE(LoadShotScan(film, back));
    EXPECT_EQ(back.FrameRate, 25);
    ASSERT_EQ(back.Frames.size(), scan.Frames.size());
    EXPECT_EQ(std::memcmp(back.Frames.data(), scan.Frames.data(), scan.Frames.size() * sizeof(TShotFrame)), 0);

    TShotEdits edits{{120, 9000}, {4000}}, read;
    ASSERT_TRUE(StoreShotEdits(film, edits));
    ASSERT_TRUE(LoadShotEdits(film, read));
    EXPECT_EQ(read.Added, edits.Added);
    EXPECT_EQ(read.Removed, edits.Removed);
    // No edits left: no file left.
    ASSERT_TRUE(StoreShotEdits(film, {}));
    EXPECT_FALSE(LoadShotEdits(film, read));
    EXPECT_TRUE(read.IsEmpty());
}

TEST_F(ShotCache, AChangedFilmOrADamagedFileIsNotTaken) {
    ASSERT_TRUE(StoreShotScan(film, TScanMaker(50).Scan));
    ASSERT_TRUE(StoreShotEdits(film, {{120}, {}}));
    TShotScan scan;
    TShotEdits edits;
    {
        QFile f(film);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(" with a new cut");
    }
    EXPECT_FALSE(LoadShotScan(film, scan));
    EXPECT_FALSE(LoadShotEdits(film, edits));
    EXPECT_TRUE(edits.IsEmpty());

    ASSERT_TRUE(StoreShotScan(film, TScanMaker(50).Scan));
    QFile cache(ShotCacheFile(film));
    ASSERT_TRUE(cache.resize(cache.size() - 5));
    EXPECT_FALSE(LoadShotScan(film, scan));
    EXPECT_FALSE(LoadShotScan(dir.filePath(QStringLiteral("없는 영화.webm")), scan));
}

TEST_F(ShotCache, AFilmWithACachedScanNeedsNoScanner) {
    // The test program has no scanner module beside it: only the cache can answer.
    TShotList shots;
    QString error;
    EXPECT_FALSE(ShotChangesOfFilm(film, kShotSensitivityDefault, shots, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(StoreShotScan(film, TScanMaker(100).Cut(30).Scan));
    ASSERT_TRUE(StoreShotEdits(film, {{2000}, {}}));
    ASSERT_TRUE(ShotChangesOfFilm(film, kShotSensitivityDefault, shots, &error)) << error.toStdString();
    EXPECT_EQ(shots.CutsMs, (QVector<qint64>{1200, 2000}));
    EXPECT_EQ(shots.FrameRate, 25);
}
