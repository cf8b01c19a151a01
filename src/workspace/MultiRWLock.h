// The document lock: many readers or one writer; the writing thread may also read and write again.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class TMultiRWLock {
public:
    TMultiRWLock() = default;
    TMultiRWLock(const TMultiRWLock&) = delete;
    TMultiRWLock& operator=(const TMultiRWLock&) = delete;

    // Waits while another thread writes. The writing thread itself passes at once.
    void BeginRead();
    void EndRead();
    // Waits until no other thread reads or writes. Nested calls by the writing thread pass at once.
    // A thread must not ask to write while it only reads: that would wait for itself.
    void BeginWrite();
    void EndWrite();
    // True when the calling thread holds the lock for writing.
    bool IsWriter() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::thread::id fWriter;  // default id: nobody writes
    int fWriteDepth = 0;
    int fWriterReads = 0;  // reads taken by the writing thread while it writes
    int fReaders = 0;      // reads of other threads
};

// Scoped holds, released on every path.
class TReadLock {
public:
    explicit TReadLock(TMultiRWLock& lock) : fLock(lock) { fLock.BeginRead(); }
    ~TReadLock() { fLock.EndRead(); }
    TReadLock(const TReadLock&) = delete;
    TReadLock& operator=(const TReadLock&) = delete;

private:
    TMultiRWLock& fLock;
};

class TWriteLock {
public:
    explicit TWriteLock(TMultiRWLock& lock) : fLock(lock) { fLock.BeginWrite(); }
    ~TWriteLock() { fLock.EndWrite(); }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    TMultiRWLock& fLock;
};
