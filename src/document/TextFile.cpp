// Text file decoding and encoding; code page 949 goes through glibc iconv.
#include "TextFile.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/Errors.h"

#include "document/Simd.h"

namespace {

// iconv descriptors are not thread-safe; one per thread, opened on first use.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : fCd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (fCd != reinterpret_cast<iconv_t>(-1)) iconv_close(fCd);
    }
    iconv_t Get() {
        if (fCd == reinterpret_cast<iconv_t>(-1)) throw ECalvettaError(QStringLiteral("iconv: CP949 is not available"));
        iconv(fCd, nullptr, nullptr, nullptr, nullptr);
        return fCd;
    }

private:
    iconv_t fCd;
};

// Index of the first byte at or above 0x80, n when there is none. Eight bytes at a time.
qsizetype FirstNonAscii(const char* p, qsizetype n) {
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) break;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return i;
    return n;
}

bool IsAscii(const char* p, qsizetype n) { return FirstNonAscii(p, n) == n; }

QString DecodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding, bool& lossless) {
    QStringDecoder dec(encoding, QStringDecoder::Flag::Stateless);
    QString text = dec.decode(bytes);
    if (dec.hasError() || bytes.size() % 2 != 0) lossless = false;
    return text;
}

}  // namespace

QString Cp949ToUnicode(const char* data, qsizetype size, bool* lossless) {
    if (IsAscii(data, size)) return QString::fromLatin1(data, size);
    thread_local IconvHandle cd("UTF-16LE", "CP949");
    iconv_t h = cd.Get();
    QString result(size, Qt::Uninitialized);  // never more code units than bytes
    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    char* out = reinterpret_cast<char*>(result.data());
    size_t outLeft = static_cast<size_t>(size) * 2;
    while (inLeft > 0) {
        if (iconv(h, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == EILSEQ || errno == EINVAL) {
            // An unreadable or cut-off byte: show it as a replacement character and go on. glibc may already
            // have consumed the bad sequence (even up to the end of the input), so skip only what is left.
            if (lossless) *lossless = false;
            if (outLeft < 2) break;
            *reinterpret_cast<char16_t*>(out) = 0xFFFD;
            out += 2;
            outLeft -= 2;
            if (inLeft > 0) {
                ++in;
                --inLeft;
            }
            iconv(h, nullptr, nullptr, nullptr, nullptr);
        } else {
            break;  // E2BIG cannot happen: one byte gives at most one code unit
        }
    }
    result.truncate((out - reinterpret_cast<char*>(result.data())) / 2);
    return result;
}

bool UnicodeToCp949(QStringView text, QByteArray& result, qsizetype* badIndex) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    result.resize(n * 2);
    char* o = result.data();
    for (; i < n && text[i].unicode() < 0x80; ++i) *o++ = static_cast<char>(text[i].unicode());
    if (i == n) {
        result.truncate(n);
        return true;
    }
    thread_local IconvHandle cd("CP949", "UTF-16LE");
    iconv_t h = cd.Get();
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData() + i));
    size_t inLeft = static_cast<size_t>(n - i) * 2;
    size_t outLeft = static_cast<size_t>(n - i) * 2;
    if (iconv(h, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
        if (badIndex) *badIndex = (in - reinterpret_cast<const char*>(text.constData())) / 2;
        return false;
    }
    result.truncate(o - result.data());
    return true;
}

QString DecodeText(const QByteArray& bytes, TTextFormat* format) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    TTextFormat f;
    bool lossless = true;
    QString text;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        f.Encoding = TTextEncoding::encUtf8;
        // The plain conversion is the fast one; it puts U+FFFD where a byte cannot be read, so a text without
        // that character read cleanly. One with it (written so, or a bad byte) is decoded again by the
        // decoder, which tells the two apart.
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
        if (text.contains(QChar::ReplacementCharacter)) {
            QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = dec.decode(QByteArrayView(bytes).sliced(3));
            lossless = !dec.hasError();
        }
    } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        f.Encoding = TTextEncoding::encUnicode;
        text = DecodeUtf16(QByteArrayView(bytes).sliced(2), QStringDecoder::Utf16LE, lossless);
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        f.Encoding = TTextEncoding::encUnicode;
        f.BigEndian = true;
        text = DecodeUtf16(QByteArrayView(bytes).sliced(2), QStringDecoder::Utf16BE, lossless);
    } else {
        // A NUL byte has no place in a text file; it is what UTF-16 without its mark looks like here.
        if (memchr(bytes.constData(), 0, static_cast<size_t>(n))) lossless = false;
        const qsizetype firstHigh = FirstNonAscii(bytes.constData(), n);
        if (firstHigh < n && QByteArrayView(bytes).sliced(firstHigh).isValidUtf8()) {
            f.Encoding = TTextEncoding::encUtf8;
            text = QString::fromUtf8(bytes);
        } else if (firstHigh == n) {
            text = QString::fromLatin1(bytes);
        } else {
            text = Cp949ToUnicode(bytes.constData(), n, &lossless);
        }
    }
    f.Lossless = lossless;
    if (format) *format = f;
    return text;
}

QString DecodeFileName(const QByteArray& bytes) {
    if (QByteArrayView(bytes).isValidUtf8()) return QString::fromUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // The longest valid UTF-8 sequence starting here; a byte that starts none is kept as U+DC00 + byte.
        qsizetype len = b[i] < 0x80                    ? 1
                        : b[i] >= 0xC2 && b[i] <= 0xDF ? 2
                        : b[i] >= 0xE0 && b[i] <= 0xEF ? 3
                        : b[i] >= 0xF0 && b[i] <= 0xF4 ? 4
                                                       : 0;
        if (len > 1 && (i + len > n || !QByteArrayView(bytes).sliced(i, len).isValidUtf8())) len = 0;
        if (len == 0) {
            out += QChar(static_cast<char16_t>(0xDC00 + b[i]));
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, len);
            i += len;
        }
    }
    return out;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool paired = QChar::isLowSurrogate(c) && i > 0 && name[i - 1].isHighSurrogate();
        if (c >= 0xDC80 && c <= 0xDCFF && !paired) {
            out += name.mid(from, i - from).toUtf8();
            out += static_cast<char>(c - 0xDC00);
            from = i + 1;
        }
    }
    if (from == 0) return name.toUtf8();
    out += name.mid(from).toUtf8();
    return out;
}

QString FileNameFromUrl(const QUrl& url) {
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool FileExists(const QString& fileName) {
    struct stat st {};
    return !fileName.isEmpty() && stat(EncodeFileName(fileName).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsReadOnlyFile(const QString& fileName) {
    const QByteArray path = EncodeFileName(fileName);
    struct stat st {};
    if (stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.constData(), W_OK) != 0;
}

QString FileErrorText(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return QStringLiteral("디스크 공간이 부족합니다.");
        case EFBIG: return QStringLiteral("파일이 너무 큽니다.");
        case EROFS: return QStringLiteral("읽기 전용 파일 시스템입니다.");
        case EACCES:
        case EPERM: return QStringLiteral("권한이 없습니다.");
        case ENOENT: return QStringLiteral("파일이나 폴더가 없습니다.");
        default: return QString::fromLocal8Bit(strerror(err));
    }
}

namespace {

// Reads until Size bytes are in or the file ends; the count read, -1 (errno set) on an error.
ssize_t ReadFully(int fd, char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, data + done, size - done);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// How many bytes at the end of Data begin a UTF-8 sequence that Data cuts off (0 when the last sequence is
// whole, or the bytes could not start one anyway).
qsizetype CutSequenceTail(const char* data, qsizetype n) {
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(data[n - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
        const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// The rest of a file after its UTF-8 mark, decoded as it is read: a large file is never held as bytes and
// as text at once. Each piece ends before a sequence it would cut, which then starts the next piece, so the
// text is the one decoding the whole at once gives (QString::fromUtf8: a second mark right after the first
// is dropped, one anywhere else kept; each bad byte a replacement character).
QString DecodeUtf8AsRead(int fd, qsizetype sizeHint, bool& lossless, int& err) {
    constexpr qsizetype kPiece = 65536;
    QString text(std::max<qsizetype>(sizeHint, 0), Qt::Uninitialized);  // never more code units than bytes
    QChar* out = text.data();
    QStringDecoder first(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QStringDecoder rest(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    bool atStart = true;
    std::unique_ptr<char[]> buffer(new char[kPiece + 4]);
    qsizetype carried = 0;
    for (;;) {
        const ssize_t got = ReadFully(fd, buffer.get() + carried, size_t(kPiece));
        if (got < 0) {
            err = errno;
            break;
        }
        const bool end = got < kPiece;
        const qsizetype n = carried + got;
        const qsizetype use = n - (end ? 0 : CutSequenceTail(buffer.get(), n));
        const qsizetype used = out - text.constData();
        if (text.size() - used < use) {
            text.resize(std::max(used + use, text.size() * 2));
            out = text.data() + used;
        }
        QStringDecoder& dec = atStart ? first : rest;
        out = dec.appendToBuffer(out, QByteArrayView(buffer.get(), use));
        if (dec.hasError()) lossless = false;
        if (use > 0) atStart = false;
        carried = n - use;
        std::memmove(buffer.get(), buffer.get() + use, size_t(carried));
        if (end) break;
    }
    text.truncate(out - text.constData());
    return text;
}

}  // namespace

namespace {

// Opens a file to read and gives its size (a hint). Raises EFileError when it cannot be opened; Err is set
// for a folder or a size that cannot be read (the caller closes the file and raises).
int OpenToRead(const QString& fileName, qsizetype& size, int& err) {
    const int fd = open(EncodeFileName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FileErrorText(errno)));
    struct stat st {};
    size = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else
        size = std::max<qsizetype>(static_cast<qsizetype>(st.st_size), 0);
    return fd;
}

// Reads the rest of the file into Bytes after its first Used bytes. The size is a hint: a file that grows or
// a pipe is read to its end all the same. Read straight into the array; it grows when the file turns out longer.
void ReadRest(int fd, qsizetype sizeHint, QByteArray& bytes, qsizetype used, int& err) {
    bytes.resize(std::max(sizeHint, used) + 1);
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max<qsizetype>(bytes.size() * 2, 65536));
        const ssize_t got = ReadFully(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got < 0) {
            err = errno;
            break;
        }
        used += got;
        if (used < bytes.size()) break;  // the end of the file
    }
    bytes.truncate(used);
}

void CloseAfterReading(int fd, const QString& fileName, int err) {
    close(fd);
    if (err) throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, FileErrorText(err)));
}

}  // namespace

QString ReadTextFile(const QString& fileName, TTextFormat* format) {
    qsizetype size = 0;
    int err = 0;
    const int fd = OpenToRead(fileName, size, err);
    QByteArray bytes;
    if (!err) {
        char mark[3];
        const ssize_t head = ReadFully(fd, mark, sizeof mark);
        if (head < 0) err = errno;
        if (head == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) {
            TTextFormat f;
            f.Encoding = TTextEncoding::encUtf8;
            QString text = DecodeUtf8AsRead(fd, size - 3, f.Lossless, err);
            CloseAfterReading(fd, fileName, err);
            if (format) *format = f;
            return text;
        }
        if (!err) {
            const qsizetype used = std::max<ssize_t>(head, 0);
            bytes.resize(used);
            std::memcpy(bytes.data(), mark, size_t(used));
            ReadRest(fd, size, bytes, used, err);
        }
    }
    CloseAfterReading(fd, fileName, err);
    return DecodeText(bytes, format);
}

namespace {

// Decodes (or, without Out, only checks) well-formed UTF-8; -1 at the first byte that is not.
template <bool kOut>
qsizetype WellFormedUtf8(const unsigned char* b, qsizetype n, char16_t* out) {
    char16_t* o = out;
    qsizetype i = 0;
    [[maybe_unused]] const bool vector = simd::On();
    while (i < n) {
        qsizetype stop = n;
#if CALVETTA_SSE2
        // Sixteen ASCII bytes at a time; a stretch holding other bytes is taken character by character.
        if (vector && i + 16 <= n) {
            stop = i + 16;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            if (_mm_movemask_epi8(v) == 0) {
                if constexpr (kOut) {
                    const __m128i zero = _mm_setzero_si128();
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
                    o += 16;
                }
                i = stop;
                continue;
            }
        } else if (vector && i + 8 <= n) {
            // Eight at the end of a line (most are short).
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
            if (_mm_movemask_epi8(v) == 0) {
                if constexpr (kOut) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
                    o += 8;
                }
                i += 8;
                continue;
            }
        }
#endif
        while (i < stop) {
            const unsigned c = b[i];
            if (c < 0x80) {
                if constexpr (kOut) *o++ = char16_t(c);
                ++i;
                continue;
            }
            if ((c & 0xF0) == 0xE0 && i + 2 < n) {
                // Three bytes, as every Korean syllable is: checked with as few branches as can be.
                const unsigned t1 = b[i + 1] ^ 0x80u, t2 = b[i + 2] ^ 0x80u;
                const unsigned u = ((c & 0x0F) << 12) | (t1 << 6) | t2;
                if (((t1 | t2) > 0x3F) | (u < 0x800) | (u - 0xD800 < 0x800)) return -1;
                if constexpr (kOut) *o++ = char16_t(u);
                i += 3;
                continue;
            }
            // A continuation byte's six bits, or a value above 0x3F for any other byte or none.
            auto tail = [&](qsizetype k) { return i + k < n ? b[i + k] ^ 0x80u : 0x100u; };
            if (c < 0xC2) return -1;  // a continuation byte, or the lead of an overlong form
            if (c < 0xE0) {
                const unsigned t1 = tail(1);
                if (t1 > 0x3F) return -1;
                if constexpr (kOut) *o++ = char16_t(((c & 0x1F) << 6) | t1);
                i += 2;
            } else if (c < 0xF0) {
                // Korean text is mostly these: both bytes at once when they are there.
                const unsigned t1 = i + 2 < n ? b[i + 1] ^ 0x80u : 0x100u, t2 = i + 2 < n ? b[i + 2] ^ 0x80u : 0x100u;
                if ((t1 | t2) > 0x3F) return -1;
                const unsigned u = ((c & 0x0F) << 12) | (t1 << 6) | t2;
                if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) return -1;
                if constexpr (kOut) *o++ = char16_t(u);
                i += 3;
            } else if (c < 0xF5) {
                const unsigned t1 = tail(1), t2 = tail(2), t3 = tail(3);
                if ((t1 | t2 | t3) > 0x3F) return -1;
                const unsigned u = ((c & 0x07) << 18) | (t1 << 12) | (t2 << 6) | t3;
                if (u < 0x10000 || u > 0x10FFFF) return -1;
                if constexpr (kOut) {
                    *o++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
                    *o++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
                }
                i += 4;
            } else {
                return -1;
            }
        }
    }
    return o - out;
}

}  // namespace

qsizetype DecodeWellFormedUtf8(const char* bytes, qsizetype size, char16_t* out) {
    return WellFormedUtf8<true>(reinterpret_cast<const unsigned char*>(bytes), size, out);
}

bool IsWellFormedUtf8(const char* bytes, qsizetype size) {
    return WellFormedUtf8<false>(reinterpret_cast<const unsigned char*>(bytes), size, nullptr) >= 0;
}

qsizetype Utf16LengthOfUtf8(const char* bytes, qsizetype size) {
    qsizetype units = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
    }
    return units;
}

QByteArray ReadFileBytes(const QString& fileName) {
    qsizetype size = 0;
    int err = 0;
    const int fd = OpenToRead(fileName, size, err);
    QByteArray bytes;
    if (!err) ReadRest(fd, size, bytes, 0, err);
    CloseAfterReading(fd, fileName, err);
    return bytes;
}

TRegularFile::TRegularFile(const QString& fileName) : fName(fileName) {
    const QByteArray path = EncodeFileName(fileName);
    struct stat st {};
    if (stat(path.constData(), &st) != 0)
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FileErrorText(errno)));
    auto refuse = [&fileName] {
        return EFileError(QStringLiteral("\"%1\"은(는) 일반 파일이 아니어서 읽을 수 없습니다.").arg(fileName));
    };
    if (!S_ISREG(st.st_mode)) throw refuse();
    // Not waiting, should a pipe have taken the file's place since.
    fFd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fFd < 0) throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FileErrorText(errno)));
    if (fstat(fFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fFd);
        throw refuse();
    }
    fSize = std::max<qsizetype>(static_cast<qsizetype>(st.st_size), 0);
}

TRegularFile::~TRegularFile() { close(fFd); }

void TRegularFile::Read(QByteArray& bytes, qsizetype count) {
    const qsizetype used = bytes.size();
    bytes.resize(used + count);
    const ssize_t got = ReadFully(fFd, bytes.data() + used, static_cast<size_t>(count));
    if (got < 0) {
        const int err = errno;
        bytes.truncate(used);
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fName, FileErrorText(err)));
    }
    bytes.truncate(used + got);
}

void TRegularFile::ReadRest(QByteArray& bytes) {
    int err = 0;
    ::ReadRest(fFd, fSize, bytes, bytes.size(), err);
    if (err) throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fName, FileErrorText(err)));
}

QByteArray ReadRegularFileBytes(const QString& fileName) {
    TRegularFile file(fileName);
    QByteArray bytes;
    file.ReadRest(bytes);
    return bytes;
}

EEncodingError Cp949Refusal(const QString& text, qsizetype bad) { return Cp949Refusal(QStringView(text), bad, 0, 0); }

EEncodingError Cp949Refusal(QStringView text, qsizetype bad, qsizetype linesBefore, qsizetype charsBefore) {
    const qsizetype line = linesBefore + text.left(bad).count(QLatin1Char('\n')) + 1;
    const qsizetype len = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
    return EEncodingError(
        QStringLiteral("ANSI(코드 페이지 949)로 저장할 수 없는 문자 \"%1\"(U+%2)가 %3번째 줄에 있습니다.\r\n"
                       "UTF-8이나 UNICODE로 저장하십시오.")
            .arg(text.mid(bad, len))
            .arg(
                QString::number(text.mid(bad, len).toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')))
            .arg(line),
        static_cast<int>(charsBefore + bad));
}

QByteArray EncodeText(const QString& text, const TTextFormat& format) {
    switch (format.Encoding) {
        case TTextEncoding::encUtf8: {
            // Encoded straight behind the mark: a large document is not copied a second time.
            QStringEncoder enc(QStringEncoder::Utf8);
            QByteArray out;
            out.resize(3 + enc.requiredSpace(text.size()));
            memcpy(out.data(), "\xEF\xBB\xBF", 3);
            char* end = enc.appendToBuffer(out.data() + 3, text);
            out.truncate(end - out.data());
            return out;
        }
        case TTextEncoding::encUnicode: {
            QByteArray out;
            out.resize(2 + text.size() * 2);
            char* o = out.data();
            *o++ = format.BigEndian ? '\xFE' : '\xFF';
            *o++ = format.BigEndian ? '\xFF' : '\xFE';
            for (QChar c : text) {
                const char16_t u = c.unicode();
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                *o++ = format.BigEndian ? hi : lo;
                *o++ = format.BigEndian ? lo : hi;
            }
            return out;
        }
        default: {
            QByteArray out;
            qsizetype bad = 0;
            if (!UnicodeToCp949(text, out, &bad)) throw Cp949Refusal(text, bad);
            return out;
        }
    }
}

QByteArray EncodeText(const QString& text, TTextEncoding encoding) {
    TTextFormat f;
    f.Encoding = encoding;
    return EncodeText(text, f);
}

void WriteFileAtomic(const QString& fileName, const QByteArray& bytes) {
    WriteFileAtomic(fileName, [&](TByteSink& sink) { sink.Write(bytes.constData(), bytes.size()); });
}

namespace {

[[noreturn]] void RaiseWriteError(const QString& fileName, int err) {
    throw EFileError(QStringLiteral("파일을 저장할 수 없습니다: \"%1\". %2").arg(fileName, FileErrorText(err)));
}

// The file a name stands for: links are followed (also a link to a file not there yet), so replacing it
// replaces the file and keeps the link.
QByteArray ResolveTarget(const QByteArray& path) {
    QByteArray target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(target.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        char buffer[PATH_MAX];
        const ssize_t len = readlink(target.constData(), buffer, sizeof buffer - 1);
        if (len <= 0) return target;
        QByteArray link(buffer, len);
        if (!link.startsWith('/')) {
            const qsizetype slash = target.lastIndexOf('/');
            link.prepend(slash >= 0 ? target.left(slash + 1) : QByteArray());
        }
        target = link;
    }
    return target;
}

}  // namespace

void WriteFileAtomic(const QString& fileName, const std::function<void(TByteSink&)>& produce) {
    const QByteArray target = ResolveTarget(EncodeFileName(fileName));
    struct stat old {};
    const bool exists = stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) RaiseWriteError(fileName, EISDIR);
    // A device, pipe or socket would be replaced by a plain file (the superuser may even do that in /dev).
    if (exists && !S_ISREG(old.st_mode))
        throw EFileError(QStringLiteral("일반 파일이 아니라 저장할 수 없습니다: \"%1\"").arg(fileName));
    // The superuser could replace anything; a file its owner made read-only is still kept as it is.
    if (exists && IsReadOnlyFile(DecodeFileName(target)))
        throw EFileError(QStringLiteral("읽기 전용 파일이라 저장할 수 없습니다: \"%1\"").arg(fileName));

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray base = target.mid(slash + 1);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + '.' + base + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // A new file gets the usual permissions (umask applied); a replaced one gets the old file's below.
        fd = open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) RaiseWriteError(fileName, errno);
    }
    if (fd < 0) RaiseWriteError(fileName, EEXIST);

    struct TFdSink : TByteSink {
        int Fd;
        const QString& Name;
        TFdSink(int fd, const QString& n) : Fd(fd), Name(n) {}
        void Write(const char* data, qsizetype size) override {
            while (size > 0) {
                const ssize_t done = write(Fd, data, static_cast<size_t>(size));
                if (done < 0) {
                    if (errno == EINTR) continue;
                    RaiseWriteError(Name, errno);
                }
                data += done;
                size -= done;
            }
        }
    } sink(fd, fileName);
    try {
        produce(sink);  // an exception drops the temporary file: the old one stays
        if (exists) {
            // Owner first: changing it clears set-id bits that the mode then puts back.
            if (geteuid() == 0 && (old.st_uid != geteuid() || old.st_gid != getegid()) &&
                fchown(fd, old.st_uid, old.st_gid) != 0)
                RaiseWriteError(fileName, errno);
            if (fchmod(fd, old.st_mode & 07777) != 0) RaiseWriteError(fileName, errno);
        }
        // A full disk may only show when the data reaches it.
        if (fsync(fd) != 0) RaiseWriteError(fileName, errno);
        const int fdToClose = fd;
        fd = -1;
        if (close(fdToClose) != 0) RaiseWriteError(fileName, errno);
        if (rename(temp.constData(), target.constData()) != 0) RaiseWriteError(fileName, errno);
    } catch (...) {
        if (fd >= 0) close(fd);
        unlink(temp.constData());
        throw;
    }
}

void WriteTextFile(const QString& fileName, const QString& text, const TTextFormat& format) {
    WriteFileAtomic(fileName, EncodeText(text, format));
}
