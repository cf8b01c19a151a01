// TLowJobThread: one thread that runs the jobs handed to it in order, below the GUI thread and the player's threads.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TLowJobThread {
public:
    TLowJobThread() : fThread([this] { Run(); }) {}
    // Runs what is still queued, then ends.
    ~TLowJobThread() {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fStop = true;
        }
        fCond.notify_all();
        fThread.join();
    }
    TLowJobThread(const TLowJobThread&) = delete;
    TLowJobThread& operator=(const TLowJobThread&) = delete;

    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fJobs.push_back(std::move(job));
        }
        fCond.notify_one();
    }

private:
    void Run() {
        // Batch scheduling: waking up for a job never takes the core from the thread that handed it over, and a
        // lower share leaves the frames to the decoder and the GUI thread. Threads started from a job inherit both.
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
        std::unique_lock<std::mutex> lock(fLock);
        for (;;) {
            fCond.wait(lock, [this] { return fStop || !fJobs.empty(); });
            if (fJobs.empty()) return;
            std::function<void()> job = std::move(fJobs.front());
            fJobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // what it holds goes here too
            lock.lock();
        }
    }

    std::mutex fLock;
    std::condition_variable fCond;
    std::deque<std::function<void()>> fJobs;
    bool fStop = false;
    std::thread fThread;  // last: it starts once the rest is made
};
