// The automatic copy of the work that a start after a crash recovers, one per running instance.
#pragma once

#include <QString>
#include <memory>

class TFileLock;

// One instance's recovery copy in the settings folder: "_tmp_editing.<pid>.txt", beside it ".name" (the file the
// work belongs to) and ".lock", locked for the instance's life. A copy whose lock nobody holds any more (its
// instance ended without closing, its process is gone) is an orphan that a start may take over; a copy whose
// instance still runs is never taken over nor deleted by another one. A lone "_tmp_editing.txt" (one copy for every
// instance, the name other versions of the program use) counts as an orphan.
class TRecoveryCopy {
public:
    // folder: the settings folder, ending in "/". Takes this instance's names and their lock.
    explicit TRecoveryCopy(const QString& folder);
    // Gives the lock back; the copy stays (it is deleted by Remove when the work is safe).
    ~TRecoveryCopy();
    TRecoveryCopy(const TRecoveryCopy&) = delete;
    TRecoveryCopy& operator=(const TRecoveryCopy&) = delete;

    QString FileName() const;
    QString NameFileName() const;
    // Deletes this instance's copy and its name file.
    void Remove();
    // Takes over the newest orphan: it becomes this instance's copy (FileName, NameFileName). False when there is
    // none, or when another instance took it first. Locks that gone instances left without a copy are deleted.
    bool TakeOverOrphan();
    // True when an orphan waits to be taken over; nothing is taken, moved or deleted.
    bool HasOrphan() const;
    // False when the lock could not be taken (a folder without write access): the copy is then unprotected.
    bool Locked() const;

private:
    void ClearStaleLocks();

    QString fFolder;
    QString fStem;
    std::unique_ptr<TFileLock> fLock;
};
