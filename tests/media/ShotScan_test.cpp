// The shot scanner on the generated films with known cuts: hard cuts on their exact frame, flashes and fades, dark
// scenes, both frame rates; what it says of a file without picture or none at all; the job around it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>

#include "ShotFilms.h"
#include "document/ShotChanges.h"
#include "media/ShotJob.h"
#include "media/ShotScan.h"

namespace {

const QString kMedia = QStringLiteral(CALVETTA_TEST_MEDIA);

class ShotScan : public ::testing::Test {
protected:
    void SetUp() override { SetShotScanner(CalvettaShotScan); }
};

int FrameOf(const TShotFilmPlan& plan, qint64 ms) {
    return int(std::floor(ms / (1000.0 * plan.FpsD / plan.FpsN) + 0.5));
}

}  // namespace

TEST_F(ShotScan, FindsTheHardCutsOfEachFilmOnTheirFrameAndNothingElse) {
    for (const TShotFilmPlan& plan : ShotTestFilms()) {
        SCOPED_TRACE(plan.Name);
        TShotScan scan;
        QString error;
        ASSERT_EQ(ScanShots(kMedia + '/' + QString::fromStdString(plan.Name) + ".webm", scan, {}, nullptr, &error),
                  srDone)
            << error.toStdString();
        EXPECT_EQ(int(scan.Frames.size()), plan.FrameCount());
        EXPECT_NEAR(scan.FrameRate, double(plan.FpsN) / plan.FpsD, 1e-9);
        const QVector<qint64> cuts = DetectShotCuts(scan, kShotSensitivityDefault);
        std::vector<int> frames;
        for (qint64 t : cuts) {
            frames.push_back(FrameOf(plan, t));
            // The frame's own time as the container keeps it (whole ms).
            EXPECT_LT(std::abs(double(t) - plan.FrameMs(frames.back())), 1.0);
        }
        // Every hard cut (dark to dark among them) on its frame; no cut on a flash, in or after a fade.
        EXPECT_EQ(frames, plan.HardCuts());
    }
}

TEST_F(ShotScan, EachSensitivityKeepsTheFlashOutAndCutsAFadeAtMostOnce) {
    for (const TShotFilmPlan& plan : ShotTestFilms()) {
        SCOPED_TRACE(plan.Name);
        TShotScan scan;
        ASSERT_EQ(ScanShots(kMedia + '/' + QString::fromStdString(plan.Name) + ".webm", scan), srDone);
        size_t found = 0;
        for (int s = kShotSensitivityMin; s <= kShotSensitivityMax; ++s) {
            SCOPED_TRACE(s);
            const QVector<qint64> cuts = DetectShotCuts(scan, s);
            EXPECT_GE(size_t(cuts.size()), found) << "a higher sensitivity finds no fewer";
            found = size_t(cuts.size());
            for (qint64 t : cuts)
                for (int flash : plan.Flashes) {
                    EXPECT_NE(FrameOf(plan, t), flash);
                    EXPECT_NE(FrameOf(plan, t), flash + 1);
                }
            for (const auto& [first, last] : plan.Fades()) {
                int inside = 0;
                for (qint64 t : cuts) inside += FrameOf(plan, t) >= first - 1 && FrameOf(plan, t) <= last + 1;
                EXPECT_LE(inside, 1);
            }
        }
    }
}

TEST_F(ShotScan, SoundOnlyHasNoPictureAndAMissingFileFails) {
    TShotScan scan;
    EXPECT_EQ(ScanShots(kMedia + "/a.ogg", scan), srNoVideo);
    EXPECT_TRUE(scan.Frames.empty());
    QString error;
    EXPECT_EQ(ScanShots(kMedia + "/none.webm", scan, {}, nullptr, &error), srFailed);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ShotScan, ACancelStopsTheScan) {
    std::atomic<bool> cancel{false};
    TShotScan scan;
    int batches = 0;
    const TShotScanResult r = ScanShots(kMedia + "/t.webm", scan, {}, &cancel, nullptr,
                                        [&](const TShotFrame*, size_t, double) {
                                            if (++batches == 1) cancel = true;
                                        });
    EXPECT_EQ(r, srCancelled);
    EXPECT_TRUE(scan.Frames.empty());
}

TEST_F(ShotScan, TheJobScansOnceThenAnswersFromTheCacheAndACancelledRunNeverReports) {
    QTemporaryDir dir;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    const QString film = kMedia + "/shots25.webm";
    TShotJob job;
    std::vector<TShotFrame> advanced;
    std::shared_ptr<const TShotScan> done;
    int finished = 0;
    QObject::connect(&job, &TShotJob::Advanced, [&](std::shared_ptr<const std::vector<TShotFrame>> f, double) {
        advanced.insert(advanced.end(), f->begin(), f->end());
    });
    QObject::connect(&job, &TShotJob::Finished, [&](std::shared_ptr<const TShotScan> s) {
        done = std::move(s);
        ++finished;
    });
    job.Start(film);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 30000));
    ASSERT_EQ(done->Frames.size(), size_t(ShotTestFilms()[0].FrameCount()));
    // Whatever arrived while it went is the start of the whole scan.
    ASSERT_LE(advanced.size(), done->Frames.size());
    EXPECT_EQ(std::memcmp(advanced.data(), done->Frames.data(), advanced.size() * sizeof(TShotFrame)), 0);
    EXPECT_TRUE(QFileInfo::exists(ShotCacheFile(film)));
    job.Start(film);
    EXPECT_EQ(finished, 2) << "from the cache before Start returns";
    EXPECT_FALSE(job.Running());

    QFile::remove(ShotCacheFile(film));
    job.Start(film);
    job.Cancel();  // joins the worker: whatever it posted is in the queue now
    QCoreApplication::sendPostedEvents(&job);
    EXPECT_EQ(finished, 2);
    qputenv("XDG_CACHE_HOME", oldCache);
}
