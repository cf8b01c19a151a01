// Recovery copies per instance: names from the process id, ownership through lock files.
#include "workspace/RecoveryCopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const QLatin1String kStemPrefix("_tmp_editing");

// Windows opened one after another in one process (the tests do) each get their own names.
std::atomic<int> gInstanceCount{0};

// Only a dead owner makes a lock stale, never its age: a window may run for days.
std::unique_ptr<QLockFile> TryLock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

}  // namespace

TRecoveryCopy::TRecoveryCopy(const QString& folder) : fFolder(folder) {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // A name is free when no copy sits under it (an orphan of an earlier process with this id stays for
    // recovery) and its lock can be taken.
    for (int tries = 0; tries < 100; ++tries) {
        const int n = ++gInstanceCount;
        fStem = kStemPrefix + QLatin1Char('.') + pid + (n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
        if (QFileInfo::exists(FileName())) continue;
        fLock = TryLock(fFolder + fStem + QStringLiteral(".lock"));
        if (fLock) break;
    }
}

TRecoveryCopy::~TRecoveryCopy() = default;

QString TRecoveryCopy::FileName() const { return fFolder + fStem + QStringLiteral(".txt"); }

QString TRecoveryCopy::NameFileName() const { return fFolder + fStem + QStringLiteral(".name"); }

bool TRecoveryCopy::Locked() const { return fLock != nullptr; }

void TRecoveryCopy::Remove() {
    QFile::remove(FileName());
    QFile::remove(NameFileName());
}

void TRecoveryCopy::ClearStaleLocks() {
    // The lock a killed instance left without a copy only clutters the folder.
    for (const QString& lockName : QDir(fFolder).entryList({kStemPrefix + QStringLiteral("*.lock")}, QDir::Files)) {
        const QString stem = lockName.chopped(5);
        if (stem == fStem || QFileInfo::exists(fFolder + stem + QStringLiteral(".txt"))) continue;
        TryLock(fFolder + lockName);  // taken only when its owner is gone, and given back with its file at once
    }
}

bool TRecoveryCopy::TakeOverOrphan() {
    ClearStaleLocks();
    QFileInfoList copies =
        QDir(fFolder).entryInfoList({kStemPrefix + QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden);
    std::stable_sort(copies.begin(), copies.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    const QString own = QFileInfo(FileName()).fileName();
    for (const QFileInfo& copy : copies) {
        if (copy.fileName() == own) continue;
        const QString stem = copy.completeBaseName();
        // Taking its lock is what tells a live owner from a gone one, and only one starting instance gets it.
        const std::unique_ptr<QLockFile> lock = TryLock(fFolder + stem + QStringLiteral(".lock"));
        if (!lock || !QFileInfo::exists(copy.filePath())) continue;
        Remove();
        if (!QFile::rename(copy.filePath(), FileName())) continue;
        const QString name = fFolder + stem + QStringLiteral(".name");
        if (QFileInfo::exists(name) && !QFile::rename(name, NameFileName())) QFile::remove(name);
        return true;  // the lock goes with `lock`, and its file with it
    }
    return false;
}
