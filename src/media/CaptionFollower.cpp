// Caption follower: the pacing thread and the tick that asks the document for the caption of the position.
#include "media/CaptionFollower.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "document/uTimeCode.h"
#include "media/CaptionText.h"
#include "media/MediaInterfaces.h"

namespace {

// Milliseconds from a clock that never steps back; it times a tick together with its wait in the
// GUI queue.
qint64 MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// ---- TThreadTimer ----

struct TThreadTimer::TShared {
    // The state is held through a shared_ptr by the thread and by each queued tick, so a tick
    // still waiting in the GUI queue after Stop finds it valid. Lock guards every field but Owner.
    std::mutex Lock;
    std::condition_variable Cond;
    bool Stop = false;
    // Starts true, so no tick counts as outstanding before the first one is posted.
    bool TickDone = true;
    int Interval = 50;
    std::thread Thread;
    TThreadTimer* Owner = nullptr;  // touched on the GUI thread only
};

TThreadTimer::TThreadTimer(QObject* parent) : QObject(parent) {}

TThreadTimer::~TThreadTimer() { Stop(); }

void TThreadTimer::SetInterval(int ms) {
    // Values below 1 become 1. A running thread picks up the new interval before its next wait.
    fInterval = qMax(1, ms);
    if (fShared) {
        std::lock_guard<std::mutex> lock(fShared->Lock);
        fShared->Interval = fInterval;
    }
}

void TThreadTimer::Start() {
    // A second Start while running is ignored. Each Start makes a fresh shared block, so the flags
    // of an earlier run's thread never reach a new one.
    if (fActive) return;
    fActive = true;
    auto s = std::make_shared<TShared>();
    s->Interval = fInterval;
    s->Owner = this;
    fShared = s;
    QPointer<TThreadTimer> self(this);
    s->Thread = std::thread([s, self] {
        sched_param param{};
        // The system may refuse SCHED_FIFO without the right; the thread then keeps its default
        // priority and still paces ticks.
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        std::unique_lock<std::mutex> lock(s->Lock);
        int lastTick = 0;
        auto due = std::chrono::steady_clock::now();
        while (!s->Stop) {
            // With an interval of 50 and a last tick of 12 ms, the next wait is 38 ms. A tick
            // longer than the interval makes the next wait 0.
            due = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, s->Interval - lastTick));
            // wait_until returns true only once Stop is set, which ends the loop.
            if (s->Cond.wait_until(lock, due, [&] { return s->Stop; })) break;
            s->TickDone = false;
            // The lock is released while posting, so the tick on the GUI thread can take it.
            lock.unlock();
            const bool queued = QMetaObject::invokeMethod(
                self.data(),
                [s] {
                    bool stopped;
                    {
                        std::lock_guard<std::mutex> l(s->Lock);
                        stopped = s->Stop;
                    }
                    // Owner is only written on this (the GUI) thread.
                    if (!stopped && s->Owner && s->Owner->OnTimer) s->Owner->OnTimer();
                    std::lock_guard<std::mutex> l(s->Lock);
                    s->TickDone = true;
                    s->Cond.notify_all();
                },
                Qt::QueuedConnection);
            const qint64 posted = MonotonicMs();
            lock.lock();
            // A failed post (the timer object gone) ends the thread rather than leaving it waiting
            // for a TickDone that never comes.
            if (!queued) break;
            // At most one tick is in flight: the thread waits for it to finish before timing the
            // next.
            s->Cond.wait(lock, [&] { return s->TickDone || s->Stop; });
            // How long the tick took, with its wait in the GUI queue, shortens the next wait.
            lastTick = int(MonotonicMs() - posted);
        }
    });
}

void TThreadTimer::Stop() {
    if (!fActive) return;
    fActive = false;
    // Moving fShared out leaves it empty, so SetInterval after Stop no longer touches the old
    // block.
    std::shared_ptr<TShared> s = std::move(fShared);
    {
        std::lock_guard<std::mutex> lock(s->Lock);
        s->Stop = true;
        s->Owner = nullptr;
        s->Cond.notify_all();
    }
    // Stop and the null Owner are written under the lock before the join, so a tick already queued
    // skips OnTimer.
    if (s->Thread.joinable()) s->Thread.join();
}

// ---- TCaptionFollower ----

TCaptionFollower::TCaptionFollower(ICaptionSource* source, TCaptionText* caption, QObject* parent)
    : QObject(parent), fSource(source), fCaption(caption), fTimer(this) {
    fTimer.OnTimer = [this] { Tick(); };
}

void TCaptionFollower::Tick() {
    AssertOnGuiThread();
    // An unset MediaActive counts as inactive, like a source with nothing in it.
    if (!fSource || !fSource->Filled() || !MediaActive || !MediaActive()) return;
    const int level = LogLevel ? LogLevel() : 0;
    const qint64 tickStart = level > 4 ? MonotonicMs() : 0;
    const int pos = CurrentSync ? CurrentSync(0) : 0;
    const int lang = LanguageIndex ? LanguageIndex() : -1;
    QString sText;
    int realSync = FSmiOutSync;
    // Searching at pos + FSyncMargin finds a caption up to FSyncMargin ms before its start.
    // realSync comes back as that caption's own start.
    if (fSource->FindSyncStripText(pos + FSyncMargin, lang, sText, realSync)) {
        FSmiOutSync = realSync;
        // A caption found early through the margin is booked for its own moment, in wall-clock ms.
        const double rate = Rate ? Rate() : 1.0;
        // With pos 1000 and a caption at 1100, the delay is 100 media ms; at rate 2.0 that is 50
        // wall-clock ms.
        int delay = qMax(0, FSmiOutSync - pos);
        if (rate > 0 && rate != 1.0) delay = int(delay / rate);
        // A find equal to the last drawing is skipped only during Recheck; an ordinary tick hands
        // every find to DrawAfter.
        const bool drawn = fRecheck && FSmiOutSync == fDrawnSync && sText == fDrawnText;
        if (fCaption && !drawn) fCaption->DrawAfter(sText, delay, FSmiOutSync);
        fDrawnSync = FSmiOutSync;
        fDrawnText = sText;
        if (level > 4 && Log)
            Log(QStringLiteral("DrawAfter : Find in %1 mSync:%2, rSync:%3").arg(tickStart).arg(pos).arg(FSmiOutSync),
                4);
        emit CaptionPosChanged(QStringLiteral("%1 {%2, %3}")
                                   .arg(fSource->CaptionNum(), 4, 10, QLatin1Char('0'))
                                   .arg(fSource->SyncNum(), 4, 10, QLatin1Char('0'))
                                   .arg(MsToClockText(FSmiOutSync)));
    }
}

void TCaptionFollower::Recheck() {
    // Only a caption still on screen (or booked) counts as drawn: one taken away since is drawn again.
    if (FSmiOutSync != fDrawnSync) fDrawnSync = -1;
    FSmiOutSync = std::numeric_limits<int>::max();
    fRecheck = true;
    // Tick runs with fRecheck set, and the flag is cleared right after, so only this one tick
    // compares against the caption drawn last.
    Tick();
    fRecheck = false;
}
