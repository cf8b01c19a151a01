/*
 * Finds the cache file for a film: a file under the user's cache folder, named by the SHA-1 hex of
 * the film's absolute path, size and modification time, plus the given extension.
 */
#include "document/FilmCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QString FilmCacheFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Calvetta");
}

QString FilmCacheFile(const QString& film, const QString& extension) {
    const QFileInfo fi(film);
    if (!fi.isFile()) return QString();
    // Any change in size or modification time gives a new name, so old cache files are no longer
    // found.
    const QByteArray key = fi.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(fi.size()) + '\n' +
                           QByteArray::number(fi.lastModified().toMSecsSinceEpoch());
    return FilmCacheFolder() + '/' + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           extension;
}
