// One piece of background work at a time for a job object: a newer start or a cancel drops the running work, whose
// late results are never delivered. Results reach the owner's thread through queued calls.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

class TWorkerRun {
public:
    TWorkerRun() = default;
    TWorkerRun(const TWorkerRun&) = delete;
    TWorkerRun& operator=(const TWorkerRun&) = delete;
    ~TWorkerRun() { Cancel(); }

    // Sets the running work's cancel flag and waits for its thread; what it posted and has not run yet is dropped.
    void Cancel() {
        ++fGeneration;
        if (fCancel) *fCancel = true;
        if (fThread.joinable()) fThread.join();
    }
    bool Running() const { return fThread.joinable() && !fDone.load(); }

    // Runs work(post, cancel) on a thread of its own after cancelling the running one. post(fn) calls fn on the
    // owner's thread unless a newer start or a cancel came first; cancel points at the flag the work should poll.
    // The owner must outlive the run (cancel it in the owner's destructor).
    template <class Work>
    void Start(QObject* owner, Work work) {
        Cancel();
        const quint64 gen = fGeneration;
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        fCancel = cancel;
        fDone = false;
        fThread = std::thread([this, owner, gen, cancel, work = std::move(work)]() mutable {
            auto post = [this, owner, gen](auto fn) {
                QMetaObject::invokeMethod(
                    owner,
                    [this, gen, fn] {
                        if (gen == fGeneration) fn();
                    },
                    Qt::QueuedConnection);
            };
            work(post, cancel.get());
            fDone = true;
        });
    }

private:
    std::thread fThread;
    std::shared_ptr<std::atomic<bool>> fCancel;
    std::atomic<bool> fDone{true};
    quint64 fGeneration = 0;  // touched on the owner's thread only
};
