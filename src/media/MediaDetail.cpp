/*
 * Loads libmediainfo at run time and keeps its narrow-character entry points in one process-wide
 * binding guarded by a mutex; every public call takes that lock. Both texts first call Unreadable,
 * which loads the library on demand and checks the file. They then open the file through
 * OpenMedia, read the video, audio and text counts from the general stream and ask per-stream
 * fields. MediaDescription joins these into one summary; FillMediaInfoReport gives labelled report
 * lines. Changing the library name unloads the binding so the next load opens the new file.
 */
#include "media/MediaDetail.h"

#include <dlfcn.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include "document/Errors.h"
#include "document/uTimeCode.h"

namespace {

// The library's narrow-character entry points; with the character set option at UTF-8 every text is UTF-8.
using FnNew = void* (*)();
using FnDelete = void (*)(void*);
using FnOpen = size_t (*)(void*, const char*);
using FnClose = void (*)(void*);
using FnInform = const char* (*)(void*, size_t);
using FnGetI = const char* (*)(void*, int, size_t, size_t, int);
using FnGet = const char* (*)(void*, int, size_t, const char*, int, int);
using FnOption = const char* (*)(void*, const char*, const char*);
using FnStateGet = size_t (*)(void*);
using FnCountGet = size_t (*)(void*, int, size_t);

// Filled as a whole only when every symbol resolves, so a non-null library means every pointer is
// set.
struct Binding {
    void* library = nullptr;
    FnNew New = nullptr;
    FnDelete Delete = nullptr;
    FnOpen Open = nullptr;
    FnClose Close = nullptr;
    FnInform Inform = nullptr;
    FnGetI GetI = nullptr;
    FnGet Get = nullptr;
    FnOption Option = nullptr;
    FnStateGet StateGet = nullptr;
    FnCountGet CountGet = nullptr;
};

// gBinding and gLibraryName are read and changed only under this lock, which also keeps the
// library's shared answer buffer to one caller at a time.
QMutex gLock;  // one binding for the process; the texts are made one at a time
Binding gBinding;
QString gLibraryName = QStringLiteral("libmediainfo.so.0");

// Passed as the stream-kind argument of Get. The counts are read from kGeneral, stream 0.
enum StreamKind { kGeneral = 0, kVideo = 1, kAudio = 2, kText = 3 };

template <typename F>
bool Resolve(void* library, const char* name, F& slot) {
    // dlsym gives null for a missing symbol, which makes the binding incomplete.
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

bool LoadLocked() {
    if (gBinding.library) return true;
    // RTLD_NOW resolves the library's own dependencies here, so a missing one fails the load
    // rather than a later call. RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = dlopen(QFile::encodeName(gLibraryName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    Binding b;
    b.library = library;
    // Bitwise & runs every Resolve and is false when any one symbol is missing.
    const bool complete =
        Resolve(library, "MediaInfoA_New", b.New) & Resolve(library, "MediaInfoA_Delete", b.Delete) &
        Resolve(library, "MediaInfoA_Open", b.Open) & Resolve(library, "MediaInfoA_Close", b.Close) &
        Resolve(library, "MediaInfoA_Inform", b.Inform) & Resolve(library, "MediaInfoA_GetI", b.GetI) &
        Resolve(library, "MediaInfoA_Get", b.Get) & Resolve(library, "MediaInfoA_Option", b.Option) &
        Resolve(library, "MediaInfoA_State_Get", b.StateGet) & Resolve(library, "MediaInfoA_Count_Get", b.CountGet);
    // A partial binding is never kept: the library is closed and the next call tries the whole
    // load again.
    if (!complete) {
        dlclose(library);
        return false;
    }
    // Stored only once complete, which is what the gBinding.library check above relies on.
    gBinding = b;
    return true;
}

void FreeLocked() {
    // Resetting to an empty Binding makes LoadLocked open the library again next time.
    if (gBinding.library) dlclose(gBinding.library);
    gBinding = Binding{};
}

// The library answers into a buffer of its own that the next call overwrites: every answer is copied at once.
QString Copy(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// One opened file; closed and deleted however the text ends.
class OpenMedia {
public:
    // Needs a loaded binding: callers construct this only after Unreadable, under gLock. The
    // option is set before Open so the name passed is read as UTF-8.
    explicit OpenMedia(const QString& fileName) : h(gBinding.New()) {
        // Without UTF-8 the library reads names in the C locale's code page, and Korean file names are not found.
        gBinding.Option(h, "CharSet", "UTF-8");
        gBinding.Open(h, QFile::encodeName(fileName).constData());
    }
    // Closes the file before deleting the handle, also when a CountOf throw unwinds the caller.
    ~OpenMedia() {
        gBinding.Close(h);
        gBinding.Delete(h);
    }
    OpenMedia(const OpenMedia&) = delete;
    OpenMedia& operator=(const OpenMedia&) = delete;

    // Copies the answer at once; a null answer becomes an empty string.
    QString Get(StreamKind kind, int n, const char* field) const {
        return Copy(gBinding.Get(h, kind, static_cast<size_t>(n), field, 1, 0));
    }
    QString Option(const char* option, const char* value) const { return Copy(gBinding.Option(h, option, value)); }
    // A count as the library writes it, "0" when it gives none.
    QString CountText(const char* field) const {
        const QString s = Get(kGeneral, 0, field);
        return s.isEmpty() ? QStringLiteral("0") : s;
    }

private:
    void* h;
};

// For example, "2" gives 2 and the "0" from CountText gives 0. Any other text throws EConvertError
// out of the calling text; gLock and the open file are released during unwinding.
int CountOf(const QString& text) {
    int32_t n = 0;
    if (!TryStrToInt(text, n)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

// The text both results share when there is nothing to read; empty when the file can be read.
QString Unreadable(const QString& fileName) {
    // The library is loaded before the file is checked, so a missing library is reported even for
    // a missing file.
    if (!LoadLocked()) return QStringLiteral("MediaInfo LOAD FAILED");
    if (!QFileInfo(fileName).isFile()) return QStringLiteral("FILE NOT FOUND");
    return {};
}

// Drops characters with codes up to 32 at both ends. For example, the trailing "\r\n" of a
// description goes, and a leading space would too.
QString Trimmed(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

QString FileDateText(const QFileInfo& fi) {
    // Modification time in local time: the date in the system's short format, the time in its long
    // format with 't' (the time-zone field of Qt formats) removed and the spaces left around it
    // trimmed.
    const QDateTime t = fi.lastModified().toLocalTime();
    const QLocale locale = QLocale::system();
    return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(t.time(), locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed());
}

}  // namespace

bool LoadMediaInfoLibrary() {
    QMutexLocker g(&gLock);
    return LoadLocked();
}

void FreeMediaInfoLibrary() {
    QMutexLocker g(&gLock);
    FreeLocked();
}

void SetMediaInfoLibraryName(const QString& name) {
    QMutexLocker g(&gLock);
    // The current library is unloaded first, so the next load opens the new name and no binding
    // outlives the name it came from.
    FreeLocked();
    gLibraryName = name;
}

QString MediaDescription(const QString& fileName) {
    QMutexLocker g(&gLock);
    // The failure text itself is returned as the description.
    if (QString failure = Unreadable(fileName); !failure.isEmpty()) return failure;
    OpenMedia m(fileName);
    // All three counts are read before any stream field. A count that is not an integer throws
    // here.
    const int videos = CountOf(m.CountText("VideoCount"));
    const int audios = CountOf(m.CountText("AudioCount"));
    const int texts = CountOf(m.CountText("TextCount"));

    // The video part always starts with this heading, even with no video streams. Streams are
    // numbered from 1, as in " Video(1)".
    QString video = QStringLiteral("Media Information:");
    for (int i = 0; i < videos; ++i) {
        video += QStringLiteral(" Video(%1)").arg(i + 1);
        video += QStringLiteral(" %1 (%2,%3)")
                     .arg(m.Get(kVideo, i, "Format"), m.Get(kVideo, i, "Format_Profile"), m.Get(kVideo, i, "CodecID"));
        video += QStringLiteral(", %1").arg(m.Get(kVideo, i, "Duration/String3"));
        video += QStringLiteral(", %1x%2 (%3)")
                     .arg(m.Get(kVideo, i, "Width"), m.Get(kVideo, i, "Height"), m.Get(kVideo, i, "Resolution/String"));
        video += QStringLiteral(", %1").arg(m.Get(kVideo, i, "FrameRate/String"));
    }
    // Parts are separated by CRLF. The audio and text parts appear only when their count is above
    // zero.
    QString text = video + QStringLiteral("\r\n");
    if (audios > 0) {
        QString audio;
        for (int i = 0; i < audios; ++i) {
            audio += QStringLiteral(" Audio(%1)").arg(i + 1);
            audio +=
                QStringLiteral(" %1 (%2, %3)")
                    .arg(m.Get(kAudio, i, "Format"), m.Get(kAudio, i, "Format_Profile"), m.Get(kAudio, i, "CodecID"));
            audio += QStringLiteral(", %1").arg(m.Get(kAudio, i, "Duration/String3"));
            audio += QStringLiteral(", %1 (%2ch, %3)")
                         .arg(m.Get(kAudio, i, "SamplingRate/String"), m.Get(kAudio, i, "Channel(s)"),
                              m.Get(kAudio, i, "Resolution/String"));
        }
        text += audio + QStringLiteral("\r\n");
    }
    if (texts > 0) {
        QString subtitles;
        for (int i = 0; i < texts; ++i)
            subtitles += QStringLiteral(" Text(%1) %2").arg(QString::number(i + 1), m.Get(kText, i, "Format"));
        text += subtitles + QStringLiteral("\r\n");
    }
    // Drops the final CRLF.
    return Trimmed(text);
}

bool FillMediaInfoReport(const QString& fileName, QStringList& lines) {
    // Cleared before anything else, so a failure leaves only the failure text in the lines.
    lines.clear();
    QMutexLocker g(&gLock);
    if (QString failure = Unreadable(fileName); !failure.isEmpty()) {
        lines << failure;
        return false;
    }
    OpenMedia m(fileName);
    const QFileInfo fi(fileName);
    const int64_t size = FileSizeOf(fileName);
    // The first line is the library's own version text, followed by a blank line.
    lines << m.Option("Info_Version", "") << QString();
    lines << QStringLiteral("파 일 명: ") + fi.fileName();
    // The size is shown both by ByteSizeText and as an exact byte count.
    lines << QStringLiteral("파일크기: ") + ByteSizeText(size) + QStringLiteral(" (") + QString::number(size) +
                 QStringLiteral(" Bytes)");
    lines << QStringLiteral("파일날짜: ") + FileDateText(fi);
    lines << QString();

    // Format and length lines, the same for video and audio.
    auto formatAndLength = [&](StreamKind kind, int i) {
        lines << QStringLiteral("형식/코덱: %1 (%2, %3)")
                     .arg(m.Get(kind, i, "Format"), m.Get(kind, i, "Format_Profile"), m.Get(kind, i, "CodecID"));
        lines << QStringLiteral("길     이: %1").arg(m.Get(kind, i, "Duration/String3"));
    };

    // The heading shows the count as the library wrote it; CountOf parses the same text for the
    // loop and throws if it is not an integer.
    const QString videos = m.CountText("VideoCount");
    lines << QStringLiteral("<비디오 정보> (개수: ") + videos + QLatin1Char(')');
    for (int i = 0, n = CountOf(videos); i < n; ++i) {
        lines << QString();
        formatAndLength(kVideo, i);
        lines << QStringLiteral("크기/색상: %1x%2 (%3)")
                     .arg(m.Get(kVideo, i, "Width"), m.Get(kVideo, i, "Height"), m.Get(kVideo, i, "Resolution/String"));
        lines << QStringLiteral("Framerate: %1").arg(m.Get(kVideo, i, "FrameRate/String"));
    }
    const QString audios = m.CountText("AudioCount");
    lines << QString() << QStringLiteral("<오디오 정보> (개수: ") + audios + QLatin1Char(')');
    for (int i = 0, n = CountOf(audios); i < n; ++i) {
        lines << QString();
        formatAndLength(kAudio, i);
        lines << QStringLiteral("Hertz/C/B: %1 (%2ch, %3)")
                     .arg(m.Get(kAudio, i, "SamplingRate/String"), m.Get(kAudio, i, "Channel(s)"),
                          m.Get(kAudio, i, "Resolution/String"));
    }
    const QString texts = m.CountText("TextCount");
    lines << QString() << QStringLiteral("<텍스트 정보> (개수: ") + texts + QLatin1Char(')');
    // A blank line comes before each text stream's format line.
    for (int i = 0, n = CountOf(texts); i < n; ++i)
        lines << QString() << QStringLiteral("형식: %1").arg(m.Get(kText, i, "Format"));
    // True whenever the file could be opened, even with no streams listed.
    return true;
}
