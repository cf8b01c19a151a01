// Recovery copies per instance: names from the process id, ownership through kernel file locks.
#include "workspace/RecoveryCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>

// An exclusive lock on a file, held while the object lives. The kernel gives it back when the process ends, however
// it ends, so a lock file nobody holds belongs to an instance that is gone, whatever its process id (they come round
// again, after a restart soon) or host name. Children started by scripts do not inherit it.
class TFileLock {
public:
    // Null when someone else holds the lock or the file cannot be made.
    static std::unique_ptr<TFileLock> TryTake(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) return nullptr;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                return nullptr;
            }
            // Another start may have deleted the file between our open and our lock: then the lock is on nothing
            // anyone else can see, and the file there now is the one to take.
            struct stat held {
            }, there{};
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &there) == 0 && held.st_ino == there.st_ino &&
                held.st_dev == there.st_dev)
                return std::unique_ptr<TFileLock>(new TFileLock(name, fd));
            ::close(fd);
        }
        return nullptr;
    }
    ~TFileLock() {
        if (fDiscard) ::unlink(fName.constData());  // still held, so nobody takes it on the way out
        ::close(fFd);
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    // The file goes when the lock is given back.
    void Discard() { fDiscard = true; }
    // For people looking into the folder: which process holds it.
    void WriteOwner() {
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        if (::ftruncate(fFd, 0) != 0) return;
        [[maybe_unused]] const ssize_t n = ::pwrite(fFd, pid.constData(), pid.size(), 0);
    }

private:
    TFileLock(QByteArray name, int fd) : fName(std::move(name)), fFd(fd) {}
    QByteArray fName;
    int fFd;
    bool fDiscard = false;
};

namespace {

const QLatin1String kStemPrefix("_tmp_editing");

// Windows opened one after another in one process (the tests do) each get their own names.
std::atomic<int> gInstanceCount{0};

}  // namespace

TRecoveryCopy::TRecoveryCopy(const QString& folder) : fFolder(folder) {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // A name is free when no copy sits under it (an orphan of an earlier process with this id stays for
    // recovery) and its lock can be taken.
    for (int tries = 0; tries < 100; ++tries) {
        const int n = ++gInstanceCount;
        fStem = kStemPrefix + QLatin1Char('.') + pid + (n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
        if (QFileInfo::exists(FileName())) continue;
        fLock = TFileLock::TryTake(fFolder + fStem + QStringLiteral(".lock"));
        if (fLock) {
            fLock->WriteOwner();
            fLock->Discard();
            break;
        }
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
        if (const std::unique_ptr<TFileLock> lock = TFileLock::TryTake(fFolder + lockName)) lock->Discard();
    }
}

bool TRecoveryCopy::HasOrphan() const {
    const QString own = QFileInfo(FileName()).fileName();
    for (const QFileInfo& copy :
         QDir(fFolder).entryInfoList({kStemPrefix + QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden)) {
        if (copy.fileName() == own) continue;
        // Held only for the look: given back at once, the file stays for the start that takes it over.
        if (TFileLock::TryTake(fFolder + copy.completeBaseName() + QStringLiteral(".lock"))) return true;
    }
    return false;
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
        const std::unique_ptr<TFileLock> lock = TFileLock::TryTake(fFolder + stem + QStringLiteral(".lock"));
        if (!lock) continue;
        lock->Discard();
        if (!QFileInfo::exists(copy.filePath())) continue;  // another start took it first
        Remove();
        if (!QFile::rename(copy.filePath(), FileName())) continue;
        const QString name = fFolder + stem + QStringLiteral(".name");
        if (QFileInfo::exists(name) && !QFile::rename(name, NameFileName())) QFile::remove(name);
        return true;
    }
    return false;
}
