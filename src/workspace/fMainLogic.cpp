// The main window's rules that need no widgets.
#include "workspace/fMainLogic.h"

#include <QDir>
#include <QFileInfo>

bool IsMovieExtension(const QString& ext) {
    // Besides the classic containers, the ones films come in today (WebM, QuickTime, Blu-ray streams...).
    static const char* const kExt[] = {".avi", ".mkv", ".mp4", ".wmv", ".asf", ".mpg", ".vob", ".rm",  ".qt",
                                       ".ts",  ".webm", ".mov", ".m4v", ".mpeg", ".m2ts", ".mts", ".ogv", ".flv"};
    // Each entry is compared without regard to case, so ".MKV" matches; ext must carry its dot, as
    // FileExtension returns it.
    for (const char* e : kExt)
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool IsSubtitleExtension(const QString& ext) {
    return ext.compare(QLatin1String(".smi"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String(".sami"), Qt::CaseInsensitive) == 0;
}

QString FileExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Only the file name is searched, so a dot in a folder name is ignored: "a.tar.gz" gives ".gz"
    // and "README" gives an empty string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QStringList CompanionSubtitleCandidates(const QString& mediaPath) {
    const QString ext = FileExtension(mediaPath);
    // The stem is the path without its extension, e.g. "/v/film.mp4" becomes "/v/film".
    const QString stem = mediaPath.left(mediaPath.size() - ext.size());
    // The bare stem is tried first, then 8 suffixes times 3 separators, giving 25 candidates such
    // as "film.k.smi", "film_k.smi", "film-k.smi".
    QStringList result{stem + QLatin1String(".smi")};
    static const char* const kSuffix[] = {"k", "ko", "kor", "korean", "e", "en", "eng", "english"};
    for (const char* s : kSuffix)
        for (const char* sep : {".", "_", "-"})
            result.append(stem + QLatin1String(sep) + QLatin1String(s) + QLatin1String(".smi"));
    return result;
}

bool FindCompanionSubtitle(const QString& mediaPath, QString& subtitlePath) {
    // The first existing file in candidate order wins; subtitlePath is left untouched when none
    // exists.
    for (const QString& candidate : CompanionSubtitleCandidates(mediaPath))
        if (QFileInfo(candidate).isFile()) {
            subtitlePath = candidate;
            return true;
        }
    return false;
}

bool HeaderHasSAMI(const QStringList& headerLines) {
    for (const QString& line : headerLines) {
        // Leading blanks and tabs are skipped; lines holding only those are passed over, and the
        // first other line alone decides the result.
        qsizetype i = 0;
        while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
        if (i == line.size()) continue;
        return QStringView(line).mid(i).startsWith(QLatin1String("<SAMI>"), Qt::CaseInsensitive);
    }
    return false;
}

QString MediaStatusText(const QString& movieFileName, const QString& smiFileName) {
    QString text = QStringLiteral("[영상: ") + QFileInfo(movieFileName).fileName() + QLatin1Char(']');
    // The subtitle part is added only when both names are non-empty.
    if (!movieFileName.isEmpty() && !smiFileName.isEmpty())
        text += QStringLiteral("  [자막: ") + QFileInfo(smiFileName).fileName() + QLatin1Char(']');
    return text;
}

QString DocumentCaption(const QString& programCaption, const QString& smiFileName) {
    if (smiFileName.isEmpty()) return programCaption;
    const QFileInfo file(smiFileName);
    return file.fileName() + QStringLiteral(" (") + QDir::toNativeSeparators(file.absolutePath()) +
           QStringLiteral(") - ") + programCaption;
}

QString CaretStatusText(int line, int column) { return QStringLiteral("줄: %1, 열: %2").arg(line).arg(column); }

QString RowStatusText(int row) { return QStringLiteral("줄: %1").arg(row); }

QString LinesStatusText(int lines) { return QStringLiteral("%1 Lines").arg(lines); }

int FirstStatusPanelWidth(int windowWidth) { return windowWidth - 360; }

TTickResult HousekeepingTick(int32_t& counter, bool autoSave, int32_t autoSaveSeconds) {
    TTickResult r;
    // Each tick adds 2, so the lowest bit, the auto-scroll switch, never changes; the sum is taken
    // in 64 bits so it cannot overflow.
    const int64_t a = static_cast<int64_t>(counter) + 2;
    r.AutoScroll = (a & 1) != 0;
    // Since 2 is added every 500 ms tick, 4 × seconds counts that many seconds: with 60 it fires
    // at 240, the 120th tick from zero, then drops back to the switch bit.
    if (autoSave && a >= 4 * static_cast<int64_t>(autoSaveSeconds)) {
        counter = static_cast<int32_t>(a & 1);
        r.AutoSave = true;
    } else if (a > 20000) {
        counter = static_cast<int32_t>(a & 1);
    } else {
        counter = static_cast<int32_t>(a);
    }
    return r;
}

// The width never falls below 380, the left column's least width.
int LeftColumnWidth(int split1) { return split1 < 380 ? 380 : split1; }

// Any value over 180 gives 88; other values are returned as they are.
int ListTextHeight(int split2) { return split2 > 180 ? 88 : split2; }
