// Whole-file text reading and writing in the program's three encodings.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

#include "document/Errors.h"

class QUrl;

// The numbers are stored in the settings file; keep them.
enum class TTextEncoding { encUnknown = 0, encDefault = 1, encUnicode = 2, encUtf8 = 3 };

// How a text file was found on disk, so it can be written back the same way.
struct TTextFormat {
    TTextEncoding Encoding = TTextEncoding::encDefault;
    bool BigEndian = false;  // UTF-16 with the FE FF mark
    // Set by reading: false when some bytes could not be decoded (they became U+FFFD) or a file without a
    // mark holds NUL bytes (UTF-16 without its mark). Writing such a text back would not give the file again.
    bool Lossless = true;
};

// Decodes by byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE). Without one: valid UTF-8 that holds at least
// one multi-byte sequence is UTF-8 (files made on Linux and the web), anything else code page 949 (files
// made on Korean Windows; plain ASCII reads the same either way). Undecodable bytes become U+FFFD and
// clear format->Lossless.
QString DecodeText(const QByteArray& bytes, TTextFormat* format = nullptr);

// Reads a whole file and decodes it as DecodeText does. Raises EFileError.
QString ReadTextFile(const QString& fileName, TTextFormat* format = nullptr);
// The file's bytes as they are. Raises EFileError.
QByteArray ReadFileBytes(const QString& fileName);

// Well-formed UTF-8 (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF, no cut sequence) as
// UTF-16 at Out, which has room for Size units (never more are needed). Returns the units written, or -1
// when the bytes are not well-formed; for well-formed bytes the text is what QString::fromUtf8 gives
// (a leading byte-order mark aside, which this keeps). For code that decodes only some lines of a file.
qsizetype DecodeWellFormedUtf8(const char* bytes, qsizetype size, char16_t* out);
bool IsWellFormedUtf8(const char* bytes, qsizetype size);
// The UTF-16 length of well-formed UTF-8. Of other bytes, no less than DecodeWellFormedUtf8 writes before it
// finds them bad.
qsizetype Utf16LengthOfUtf8(const char* bytes, qsizetype size);

// A regular file (links followed) open for reading. Anything else (a pipe, a device, a socket, a folder) is
// refused before it is opened: opening a pipe that nobody writes to would wait for ever, and a device may never
// end. Raises EFileError.
class TRegularFile {
public:
    explicit TRegularFile(const QString& fileName);
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;
    qsizetype Size() const { return fSize; }  // when it was opened
    // Appends up to Count more bytes to Bytes (fewer at the end of the file). Raises EFileError.
    void Read(QByteArray& bytes, qsizetype count);
    // Appends the rest of the file, however long it has grown. Raises EFileError.
    void ReadRest(QByteArray& bytes);

private:
    QString fName;
    int fFd = -1;
    qsizetype fSize = 0;
};
// The whole of a regular file, as TRegularFile refuses anything else. Raises EFileError.
QByteArray ReadRegularFileBytes(const QString& fileName);

// Code page 949 (Windows Korean, a superset of EUC-KR) through iconv.
// *lossless (when given) becomes false when a byte could not be read.
QString Cp949ToUnicode(const char* data, qsizetype size, bool* lossless = nullptr);
// Returns false and sets *badIndex (0-based) at the first character code page 949 cannot hold.
bool UnicodeToCp949(QStringView text, QByteArray& out, qsizetype* badIndex = nullptr);

// The bytes of a file in the given encoding, with its byte-order mark (none for encDefault).
// Raises EEncodingError naming the first character (and its 1-based line) that encDefault cannot hold.
QByteArray EncodeText(const QString& text, const TTextFormat& format);
QByteArray EncodeText(const QString& text, TTextEncoding encoding);

// The message of EEncodingError for the character at badIndex of text, naming its 1-based line in that text.
EEncodingError Cp949Refusal(const QString& text, qsizetype badIndex);
// The same for a piece of a longer text, after linesBefore line breaks and charsBefore characters of it.
EEncodingError Cp949Refusal(QStringView piece, qsizetype badIndex, qsizetype linesBefore, qsizetype charsBefore);

// File names are bytes on Linux and need not be UTF-8 (a name made on another system, "caf\xE9.vel").
// Valid UTF-8 decodes as such; each byte that is not becomes U+DC80..U+DCFF, and EncodeFileName turns
// those back into the same bytes, so such a file can still be opened and saved. Qt's own file classes
// cannot reach these names; ReadTextFile, WriteFileAtomic and FileAccessible can.
QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);
// The file name of a local "file:" URL (a dropped file) decoded as DecodeFileName does, so a name that is
// not UTF-8 keeps its bytes (QUrl::toLocalFile would replace them).
QString FileNameFromUrl(const QUrl& url);
// Whether a file (not a folder) is there, links followed, through EncodeFileName.
bool FileExists(const QString& fileName);
// A file that must not be replaced: it exists and is not writable for this user or has no write
// permission bit at all (so also for the superuser, who may write anything).
bool IsReadOnlyFile(const QString& fileName);
// The text for a system error number: Korean for the cases a user can act on (full disk, read-only
// file system, no permission, file too large), the system's text otherwise.
QString FileErrorText(int err);

// Writes through a temporary file in the same folder and renames it over the target, so a crash
// or a full disk leaves either the old file or the new one, never a truncated one. A link is followed and
// the file it points to is replaced. A read-only target is refused. The new file gets the old file's
// permissions (and, when the superuser writes, its owner and group). Raises EFileError.
void WriteFileAtomic(const QString& fileName, const QByteArray& bytes);

// Receives a file's bytes piece by piece.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(const char* data, qsizetype size) = 0;
};
// The same for bytes made while writing: Produce hands them to the sink in pieces, so a large file is
// never held whole. Whatever Produce raises leaves the old file as it was.
void WriteFileAtomic(const QString& fileName, const std::function<void(TByteSink&)>& produce);
void WriteTextFile(const QString& fileName, const QString& text, const TTextFormat& format);
