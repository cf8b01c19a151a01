// Whole-file text reading and writing in the program's three encodings.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The numbers are stored in the settings file; keep them.
enum class TTextEncoding { encUnknown = 0, encDefault = 1, encUnicode = 2, encUtf8 = 3 };

// How a text file was found on disk, so it can be written back the same way.
struct TTextFormat {
    TTextEncoding Encoding = TTextEncoding::encDefault;
    bool BigEndian = false;  // UTF-16 with the FE FF mark
};

// Decodes by byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE); without one, code page 949.
// Never guesses UTF-8 without a mark. Bytes code page 949 cannot read become U+FFFD.
QString DecodeText(const QByteArray& bytes, TTextFormat* format = nullptr);

// Reads a whole file and decodes it as DecodeText does. Raises EFileError.
QString ReadTextFile(const QString& fileName, TTextFormat* format = nullptr);

// Code page 949 (Windows Korean, a superset of EUC-KR) through iconv.
QString Cp949ToUnicode(const char* data, qsizetype size);
// Returns false and sets *badIndex (0-based) at the first character code page 949 cannot hold.
bool UnicodeToCp949(const QString& text, QByteArray& out, qsizetype* badIndex = nullptr);

// The bytes of a file in the given encoding, with its byte-order mark (none for encDefault).
// Raises EEncodingError naming the first character (and its 1-based line) that encDefault cannot hold.
QByteArray EncodeText(const QString& text, const TTextFormat& format);
QByteArray EncodeText(const QString& text, TTextEncoding encoding);

// Writes through a temporary file in the same folder and renames it over the target, so a crash
// or a full disk leaves either the old file or the new one, never a truncated one. Raises EFileError.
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
