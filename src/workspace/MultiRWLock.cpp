// The document lock.
#include "workspace/MultiRWLock.h"

void TMultiRWLock::BeginRead() {
    std::unique_lock lock(fMutex);
    const std::thread::id self = std::this_thread::get_id();
    // The writer's own reads are counted in fWriterReads, not in fReaders, so they never make the
    // writer wait for itself.
    if (fWriter == self) {
        ++fWriterReads;
        return;
    }
    // New readers wait only for an active writer. A writer that is waiting does not hold them
    // back.
    fChanged.wait(lock, [this] { return fWriteDepth == 0; });
    ++fReaders;
}

void TMultiRWLock::EndRead() {
    std::unique_lock lock(fMutex);
    if (fWriter == std::this_thread::get_id() && fWriterReads > 0) {
        --fWriterReads;
        return;
    }
    // An EndRead with no reads held leaves fReaders at zero. The last reader to leave wakes any
    // writers that are waiting.
    if (fReaders > 0 && --fReaders == 0) fChanged.notify_all();
}

void TMultiRWLock::BeginWrite() {
    std::unique_lock lock(fMutex);
    const std::thread::id self = std::this_thread::get_id();
    if (fWriter == self) {
        ++fWriteDepth;
        return;
    }
    fChanged.wait(lock, [this] { return fWriteDepth == 0 && fReaders == 0; });
    fWriter = self;
    fWriteDepth = 1;
}

void TMultiRWLock::EndWrite() {
    std::unique_lock lock(fMutex);
    // An EndWrite from a thread that is not the writer, or one past depth zero, is ignored.
    if (fWriter != std::this_thread::get_id() || fWriteDepth == 0) return;
    if (--fWriteDepth == 0) {
        fWriter = std::thread::id();
        // Reads still held by the former writer become ordinary reads.
        fReaders += fWriterReads;
        fWriterReads = 0;
        fChanged.notify_all();
    }
}

bool TMultiRWLock::IsWriter() const {
    std::unique_lock lock(fMutex);
    return fWriteDepth > 0 && fWriter == std::this_thread::get_id();
}
