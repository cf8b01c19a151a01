#include "media/ShotJob.h"

#include <QMetaObject>
#include <chrono>

TShotJob::TShotJob(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<const TShotScan>>();
    qRegisterMetaType<std::shared_ptr<const std::vector<TShotFrame>>>();
}

TShotJob::~TShotJob() { Cancel(); }

void TShotJob::Join() {
    if (fCancel) *fCancel = true;
    if (fThread.joinable()) fThread.join();
}

void TShotJob::Cancel() {
    ++fGeneration;
    Join();
}

void TShotJob::Start(const QString& film) {
    Cancel();
    const quint64 gen = fGeneration;
    auto cached = std::make_shared<TShotScan>();
    if (LoadShotScan(film, *cached)) {
        emit Finished(cached);
        return;
    }
    fCancel = std::make_shared<std::atomic<bool>>(false);
    fDone = false;
    auto cancel = fCancel;
    // Results go back through queued calls that check the generation: a cancelled run never reports.
    fThread = std::thread([this, film, gen, cancel] {
        auto post = [this, gen](auto fn) {
            QMetaObject::invokeMethod(
                this,
                [this, gen, fn] {
                    if (gen == fGeneration) fn();
                },
                Qt::QueuedConnection);
        };
        auto scan = std::make_shared<TShotScan>();
        auto pending = std::make_shared<std::vector<TShotFrame>>();
        auto last = std::chrono::steady_clock::now();
        // About two batches a second: the lane fills in as the scan goes without a hand-over per frame.
        auto batch = [&](const TShotFrame* f, size_t n, double fps) {
            pending->insert(pending->end(), f, f + n);
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(500)) return;
            last = now;
            std::shared_ptr<const std::vector<TShotFrame>> out = std::move(pending);
            pending = std::make_shared<std::vector<TShotFrame>>();
            post([this, out, fps] { emit Advanced(out, fps); });
        };
        QString error;
        const TShotScanResult r = ScanShots(
            film, *scan, [&](int pct) { post([this, pct] { emit Progress(pct); }); }, cancel.get(), &error, batch);
        if (r == srDone) {
            StoreShotScan(film, *scan);
            std::shared_ptr<const TShotScan> done = scan;
            post([this, done] { emit Finished(done); });
        } else if (r == srNoVideo) {
            post([this] { emit NoVideo(); });
        } else if (r == srFailed) {
            post([this, error] { emit Failed(error); });
        }
        fDone = true;
    });
}
