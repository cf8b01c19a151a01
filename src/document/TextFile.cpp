// Text file decoding and encoding; code page 949 goes through glibc iconv.
#include "TextFile.h"

#include <iconv.h>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>

#include "document/Errors.h"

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

bool IsAscii(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

}  // namespace

QString Cp949ToUnicode(const char* data, qsizetype size) {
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

bool UnicodeToCp949(const QString& text, QByteArray& result, qsizetype* badIndex) {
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
    QString text;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        f.Encoding = TTextEncoding::encUtf8;
        text = QString::fromUtf8(bytes.constData() + 3, n - 3);
    } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        f.Encoding = TTextEncoding::encUnicode;
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        f.Encoding = TTextEncoding::encUnicode;
        f.BigEndian = true;
        QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else {
        text = Cp949ToUnicode(bytes.constData(), n);
    }
    if (format) *format = f;
    return text;
}

QString ReadTextFile(const QString& fileName, TTextFormat* format) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    return DecodeText(bytes, format);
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
            if (!UnicodeToCp949(text, out, &bad)) {
                const qsizetype line = text.left(bad).count(QLatin1Char('\n')) + 1;
                const qsizetype len = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
                throw EEncodingError(
                    QStringLiteral(
                        "ANSI(코드 페이지 949)로 저장할 수 없는 문자 \"%1\"(U+%2)가 %3번째 줄에 있습니다.\r\n"
                        "UTF-8이나 UNICODE로 저장하십시오.")
                        .arg(text.mid(bad, len))
                        .arg(QString::number(text.mid(bad, len).toUcs4().value(0), 16)
                                 .toUpper()
                                 .rightJustified(4, QLatin1Char('0')))
                        .arg(line),
                    static_cast<int>(bad));
            }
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

void WriteFileAtomic(const QString& fileName, const std::function<void(TByteSink&)>& produce) {
    QSaveFile file(fileName);
    // Writing into a read-only or linked target directly would defeat the rename; QSaveFile
    // refuses such cases itself and reports them through open().
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    struct TFileSink : TByteSink {
        QSaveFile& File;
        const QString& Name;
        TFileSink(QSaveFile& f, const QString& n) : File(f), Name(n) {}
        void Write(const char* data, qsizetype size) override {
            if (File.write(data, size) != size)
                throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(Name, File.errorString()));
        }
    } sink(file, fileName);
    produce(sink);  // an exception drops the temporary file: the old one stays
    if (!file.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

void WriteTextFile(const QString& fileName, const QString& text, const TTextFormat& format) {
    WriteFileAtomic(fileName, EncodeText(text, format));
}
