/*
 * Runs shot scans on the worker run fRun and hands each result back as a signal. A cached scan is
 * emitted at once; otherwise ScanShots works in the worker, and its progress, frame batches and
 * outcome are passed back through post. Start first cancels any scan still running, and so does
 * the destructor.
 */
#include "media/ShotJob.h"

#include <QMetaObject>
#include <chrono>

TShotJob::TShotJob(QObject* parent) : QObject(parent) {
    // These pointer types are registered so they can travel through queued signal connections.
    qRegisterMetaType<std::shared_ptr<const TShotScan>>();
    qRegisterMetaType<std::shared_ptr<const std::vector<TShotFrame>>>();
}

TShotJob::~TShotJob() { Cancel(); }

void TShotJob::Cancel() { fRun.Cancel(); }

void TShotJob::Start(const QString& film) {
    Cancel();
    auto cached = std::make_shared<TShotScan>();
    if (LoadShotScan(film, *cached)) {
        emit Finished(cached);
        return;
    }
    fRun.Start(this, [this, film](auto post, const std::atomic<bool>* cancel) {
        auto scan = std::make_shared<TShotScan>();
        auto pending = std::make_shared<std::vector<TShotFrame>>();
        auto last = std::chrono::steady_clock::now();
        // About two batches a second: the lane fills in as the scan goes without a hand-over per frame.
        auto batch = [&](const TShotFrame* f, size_t n, double fps) {
            pending->insert(pending->end(), f, f + n);
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(500)) return;
            last = now;
            // The filled vector is handed off whole and a fresh one is started, so a posted batch
            // is never written again.
            std::shared_ptr<const std::vector<TShotFrame>> out = std::move(pending);
            pending = std::make_shared<std::vector<TShotFrame>>();
            post([this, out, fps] { emit Advanced(out, fps); });
        };
        QString error;
        const TShotScanResult r = ScanShots(
            film, *scan, [&](int pct) { post([this, pct] { emit Progress(pct); }); }, cancel, &error, batch);
        if (r == srDone) {
            StoreShotScan(film, *scan);
            std::shared_ptr<const TShotScan> done = scan;
            post([this, done] { emit Finished(done); });
        } else if (r == srNoVideo) {
            post([this] { emit NoVideo(); });
        } else if (r == srFailed) {
            post([this, error] { emit Failed(error); });
        }
    });
}
