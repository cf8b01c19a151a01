// The audio envelope: peaks of generated media with tone bursts at known times, media without sound, the cache
// and the background job.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>

#include "media/WavePeaks.h"

namespace {

// Folder of the generated media, given by the build; tests copy a file from it before changing
// anything, so the originals stay as built.
const QString kMedia = QStringLiteral(CALVETTA_TEST_MEDIA);
// Burst onset times in milliseconds, from the build; the first test walks them in order and takes
// each onset to lie after the previous burst's end.
constexpr int kOnsets[] = {CALVETTA_BURST_ONSETS};
// Length of every tone burst: onset + kBurstMs is the falling edge that the envelope and snap
// checks aim at.
constexpr int kBurstMs = 400;

// Every test gets its own cache folder.
class WavePeaksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points XDG_CACHE_HOME at this test's own temporary folder before any cache call, so
        // stored peaks never mix between tests and the cache path check can expect this folder.
        ASSERT_TRUE(fCache.isValid());
        // Kept so TearDown can put the old value back for the following tests.
        fOldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", fCache.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", fOldCache); }
    // A copy of a generated file in the temporary folder, so the test may change it.
    QString CopyOf(const QString& name) {
        // The copy lies in the cache folder itself and is removed with the QTemporaryDir.
        const QString to = fCache.path() + '/' + name;
        QFile::copy(kMedia + '/' + name, to);
        return to;
    }
    QTemporaryDir fCache;
    QByteArray fOldCache;
};

// The first step at or after fromMs whose peak passes the level.
qint64 FirstRise(const TWavePeaks& p, qint64 fromMs, int level) {
    // Starts at the step holding fromMs: with a step of S, fromMs = 2.5·S starts the scan at 2·S.
    // Returns -1 when no step before the duration reaches the level.
    for (qint64 t = fromMs / TWavePeaks::StepMs * TWavePeaks::StepMs; t < p.DurationMs(); t += TWavePeaks::StepMs)
        if (p.At(t) >= level) return t;
    return -1;
}

TEST_F(WavePeaksTest, BurstsRiseAtTheirOnsetsAndTheGapsStayQuiet) {
    TWavePeaks p;
    std::vector<int> seen;
    QString error;
    // Progress percentages are gathered through the callback; no cancel flag is passed, so the
    // decode runs to its end, and the error text is printed if it does not finish.
    ASSERT_EQ(ComputeWavePeaks(
                  kMedia + "/bursts.webm", p, [&](int pct) { seen.push_back(pct); }, nullptr, &error),
              TPeaksResult::prDone)
        << error.toStdString();
    // The generated file lasts ten seconds; 50 ms of tolerance.
    EXPECT_NEAR(p.DurationMs(), 10000, 50);
    ASSERT_FALSE(seen.empty());
    // Progress must start at 0, end at 100 and never go back.
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    qint64 prevEnd = 0;
    for (int onset : kOnsets) {
        SCOPED_TRACE(onset);
        // The middle of the burst gives the reference level; every threshold below is a fraction
        // of it.
        const int loud = p.At(onset + kBurstMs / 2);
        EXPECT_GT(loud, 12000);  // a half-scale tone
        // The step holding the onset is the first loud one, the one holding the end the last.
        EXPECT_EQ(FirstRise(p, prevEnd + TWavePeaks::StepMs, loud / 2),
                  onset / TWavePeaks::StepMs * TWavePeaks::StepMs);
        // 1 ms before the end the step still belongs to the burst and stays above half the level.
        EXPECT_GE(p.At(onset + kBurstMs - 1), loud / 2);
        // 10 ms past the end the envelope must have fallen under a twentieth: with loud = 16000
        // that is under 800.
        EXPECT_LT(p.At(onset + kBurstMs + 10), loud / 20);
        // Leaving 10 ms at each edge, the maximum inside the burst stays above three quarters of
        // the level.
        EXPECT_GT(p.MaxIn(onset + 10, onset + kBurstMs - 10), loud * 3 / 4);
        // Between the bursts only the faint noise.
        EXPECT_LT(p.MaxIn(prevEnd + 30, onset - 30), loud / 20);
        // The next gap begins where this burst ends.
        prevEnd = onset + kBurstMs;
    }
}

// Key presses up to 150 ms late (and a little early) on each burst's start and end: every snapped stamp lands
// within 10 ms of the true edge. The spread is printed for the record.
TEST_F(WavePeaksTest, SnapFindsTheBurstEdgesFromLateAndEarlyPresses) {
    TWavePeaks p;
    ASSERT_EQ(ComputeWavePeaks(kMedia + "/bursts.webm", p), TPeaksResult::prDone);
    // true checks onsets, where a rise is sought; false checks ends, where a fall is sought.
    for (bool rise : {true, false}) {
        std::map<qint64, int> errors;
        int presses = 0;
        for (int onset : kOnsets) {
            const int edge = rise ? onset : onset + kBurstMs;
            // Offsets from 50 ms early to 146 ms late in 7 ms steps: 29 presses per edge.
            for (int late = -50; late <= 150; late += 7) {
                const qint64 snapped = SnapToSpeech(p, edge + late, rise);
                EXPECT_LE(std::abs(snapped - edge), 10) << (rise ? "rise " : "fall ") << edge << " pressed " << late;
                // Count of presses per signed error; std::map keeps the errors sorted for the
                // printout.
                ++errors[snapped - edge];
                ++presses;
            }
        }
        // 100 presses need at least four onsets, at 29 presses each.
        EXPECT_GE(presses, 100);
        std::string spread;
        for (const auto& [err, count] : errors) spread += std::to_string(err) + " ms: " + std::to_string(count) + "  ";
        std::printf("%s, %d presses, error of the snapped stamp: %s\n", rise ? "F2 on onsets" : "F3 on ends", presses,
                    spread.c_str());
    }
}

TEST_F(WavePeaksTest, SnapLeavesStampsWithoutANearbyEdgeAlone) {
    TWavePeaks p;
    ASSERT_EQ(ComputeWavePeaks(kMedia + "/bursts.webm", p), TPeaksResult::prDone);
    struct Case {
        const char* Name;
        qint64 T;
        bool Rise;
    };
    // Each case's time must come back unchanged; 20000 ms lies past the ten-second media, and a
    // fall sought at 0 has nothing before it.
    const Case cases[] = {
        {"noise only", 3200, true},
        {"inside a burst", kOnsets[2] + 300, true},
        {"a rise looked for near an end", kOnsets[0] + kBurstMs + 20, true},
        {"past the end of the media", 20000, true},
        {"before the start", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SnapToSpeech(p, c.T, c.Rise), c.T) << c.Name;
    // An empty TWavePeaks has no steps, so any stamp is returned as is.
    EXPECT_EQ(SnapToSpeech(TWavePeaks(), 1234, true), 1234) << "no peaks";
}

TEST_F(WavePeaksTest, MediaWithoutSoundOrUnreadableFiles) {
    struct Case {
        QString File;
        TPeaksResult Want;
    };
    const Case cases[] = {
        {kMedia + "/k10.webm", TPeaksResult::prNoAudio},  // picture only
        {kMedia + "/missing.webm", TPeaksResult::prFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        TWavePeaks p;
        // Prefilled with five steps so the test sees that a failed or silent decode clears the old
        // peaks instead of leaving them.
        p.Peaks.assign(5, 1);
        EXPECT_EQ(ComputeWavePeaks(c.File, p), c.Want);
        EXPECT_TRUE(p.Peaks.empty());
    }
    TWavePeaks p;
    // Sound without picture still decodes; three seconds within 30 ms.
    ASSERT_EQ(ComputeWavePeaks(kMedia + "/a.ogg", p), TPeaksResult::prDone);  // sound only
    EXPECT_NEAR(p.DurationMs(), 3000, 30);
}

TEST_F(WavePeaksTest, CancelStopsTheDecodeWithoutPeaks) {
    // Set before the call, so the decode is told to stop from the start; it must report
    // prCancelled and leave no peaks.
    std::atomic<bool> cancel{true};
    TWavePeaks p;
    EXPECT_EQ(ComputeWavePeaks(kMedia + "/bursts.webm", p, {}, &cancel), TPeaksResult::prCancelled);
    EXPECT_TRUE(p.Peaks.empty());
}

TEST_F(WavePeaksTest, CacheIsKeyedByPathSizeAndTime) {
    const QString media = CopyOf("a.ogg");
    TWavePeaks stored;
    // Arbitrary values, compared element by element after loading.
    stored.Peaks = {1, 2, 30000, 4};
    ASSERT_TRUE(StoreCachedPeaks(media, stored));
    // The cache file lies in a Calvetta folder under the XDG cache folder set in SetUp.
    EXPECT_TRUE(WavePeaksCacheFile(media).startsWith(fCache.path() + "/Calvetta/"));
    TWavePeaks back;
    ASSERT_TRUE(LoadCachedPeaks(media, back));
    EXPECT_EQ(back.Peaks, stored.Peaks);

    // Each change of the file makes the stored peaks another file's.
    const QString other = CopyOf("t.webm");
    // Another file's path finds nothing, though the copy was just made.
    EXPECT_FALSE(LoadCachedPeaks(other, back));
    QFile f(media);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Moves the modification time back a minute without touching the content; the stored entry
    // must no longer match.
    f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(-60), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_FALSE(LoadCachedPeaks(media, back)) << "older modification time";
    // Stored again with the older time, so that in the next step only the size differs.
    ASSERT_TRUE(StoreCachedPeaks(media, stored));
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The time is read before writing and set back after it, so the appended byte changes the size
    // alone.
    const auto time = f.fileTime(QFileDevice::FileModificationTime);
    f.write("x");
    f.setFileTime(time, QFileDevice::FileModificationTime);
    f.close();
    EXPECT_FALSE(LoadCachedPeaks(media, back)) << "same time, other size";
    // A media file that does not exist has no size or time to match.
    EXPECT_FALSE(LoadCachedPeaks(kMedia + "/missing.ogg", back));
}

TEST_F(WavePeaksTest, DamagedCacheFilesAreNotTaken) {
    const QString media = CopyOf("a.ogg");
    TWavePeaks stored;
    stored.Peaks.assign(100, 7);
    // Cuts at several lengths, from an empty file to one cut inside the data; every one must be
    // rejected.
    for (int cut : {0, 8, 16, 17, 215}) {
        SCOPED_TRACE(cut);
        // Stored afresh each round, since the previous round left a cut file behind.
        ASSERT_TRUE(StoreCachedPeaks(media, stored));
        QFile f(WavePeaksCacheFile(media));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(cut));
        f.close();
        TWavePeaks back;
        EXPECT_FALSE(LoadCachedPeaks(media, back));
    }
    // One byte too many is just as wrong as one too few.
    ASSERT_TRUE(StoreCachedPeaks(media, stored));
    QFile f(WavePeaksCacheFile(media));
    // One byte appended to an intact entry.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("x");
    f.close();
    TWavePeaks back;
    EXPECT_FALSE(LoadCachedPeaks(media, back));
}

TEST_F(WavePeaksTest, JobComputesOnceThenAnswersFromTheCache) {
    const QString media = CopyOf("bursts.webm");
    TWavePeaksJob job;
    QSignalSpy done(&job, &TWavePeaksJob::Finished);
    QSignalSpy progress(&job, &TWavePeaksJob::Progress);
    // Start returns before decoding; the result arrives through Finished, which the spy waits for
    // while running the event loop.
    job.Start(media);
    EXPECT_EQ(done.count(), 0) << "decoding must not run in Start";
    // Up to 30 s for the decode.
    ASSERT_TRUE(done.wait(30000));
    // Finished carries a shared pointer to constant peaks as its first argument.
    const auto first = done.at(0).at(0).value<std::shared_ptr<const TWavePeaks>>();
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->DurationMs(), 10000, 50);
    // At least two progress reports, and the last is 100.
    EXPECT_GE(progress.count(), 2);
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    // The finished job has stored its peaks in the cache.
    EXPECT_TRUE(QFileInfo::exists(WavePeaksCacheFile(media)));

    job.Start(media);  // from the cache: answered at once
    // The cached answer arrives during Start itself, so the count is 2 without waiting.
    ASSERT_EQ(done.count(), 2);
    // The cached peaks equal the ones decoded.
    EXPECT_EQ(done.at(1).at(0).value<std::shared_ptr<const TWavePeaks>>()->Peaks, first->Peaks);
}

TEST_F(WavePeaksTest, JobReportsNoAudioAndRemembersIt) {
    const QString media = CopyOf("k10.webm");
    TWavePeaksJob job;
    QSignalSpy none(&job, &TWavePeaksJob::NoAudio);
    job.Start(media);
    ASSERT_TRUE(none.wait(30000));
    // Answered at once this time, so the count is checked without waiting.
    job.Start(media);
    EXPECT_EQ(none.count(), 2) << "the second answer comes from the cache";
}

TEST_F(WavePeaksTest, CancelledJobNeverReports) {
    const QString media = CopyOf("bursts.webm");
    TWavePeaksJob job;
    QSignalSpy done(&job, &TWavePeaksJob::Finished);
    QSignalSpy progress(&job, &TWavePeaksJob::Progress);
    job.Start(media);
    // Cancelled right after Start, before the event loop has run at all.
    job.Cancel();
    // Cancel waits for the decoding thread: all it ever queued is delivered now.
    QCoreApplication::sendPostedEvents();
    // Handles whatever sendPostedEvents left; neither Finished nor Progress may have arrived.
    QCoreApplication::processEvents();
    EXPECT_FALSE(job.Running());
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(progress.count(), 0);
    // A cancelled job stores nothing in the cache.
    EXPECT_FALSE(QFileInfo::exists(WavePeaksCacheFile(media)));
}

}  // namespace
