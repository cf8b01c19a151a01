// Fuzzes format detection, every import (through the document loader) and the exports. An import that
// builds its body from the cues must give the very document the loader gives from its SAMI text.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "convert/SubtitleFormats.h"
#include "document/Errors.h"
#include "document/SAMIFile.h"
#include "document/Simd.h"
#include "document/TextFile.h"

namespace {

// Everything a load sets, node by node.
QString Dump(const TSAMIFile& doc) {
    QString out = doc.Head.Text() + QLatin1Char('|') + doc.Tail.Text() + QLatin1Char('|') + doc.LangKind.Text() +
                  QStringLiteral("|%1|%2|%3|").arg(doc.LineCount()).arg(doc.fSyncLikeTags).arg(doc.BODY.SyncCount());
    for (int i = 0; i < doc.BODY.Count(); ++i)
        for (const TSAMINode* n = doc.BODY[i]; n; n = n->SubNode)
            out += QStringLiteral("%1,%2,%3,%4,%5,")
                       .arg(int(n->cType))
                       .arg(n->itLine)
                       .arg(n->iSync)
                       .arg(n->bIsnbsp)
                       .arg(n->iHasLang) +
                   n->sClass + QLatin1Char(',') + n->sID + QLatin1Char(',') + n->sText + QLatin1Char('|');
    return out;
}

enum class TWay { ViaSami, Bytes, File };

// The file the File way reads the bytes from (on a memory file system where there is one).
QString FuzzFile() {
    static const QString path =
        QStringLiteral("%1/calvetta-fuzz-%2.srt")
            .arg(QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath())
            .arg(QCoreApplication::applicationPid());
    return path;
}

// The import's document, or the message it raised.
QString ImportDump(TWay way, int code, const QByteArray& bytes, const QString& text, const TImportOptions& options,
                   TImportResult& r) {
    TSAMIFile doc;
    try {
        switch (way) {
            case TWay::ViaSami: r = ImportText(doc, code, text, options); break;
            case TWay::Bytes: r = ImportBytes(doc, code, bytes, options); break;
            case TWay::File: {
                QFile f(FuzzFile());
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) abort();
                f.close();
                r = ImportFile(doc, code, FuzzFile(), options);
                break;
            }
        }
        return Dump(doc);
    } catch (const EConvertError& e) {
        return QStringLiteral("raised ") + e.Message;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the format and a frame rate; the rest is the file.
    const uint8_t pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString text = DecodeText(bytes);
    const int detected = DetectSubtitleFormatText(text, (pick & 0x80) != 0);
    if (detected < ifNone || detected > ifVTT) __builtin_trap();
    static const double rates[] = {23.976, 24.0, 25.0, 29.97, 30.0, 0.5, 1000.0, 0.0};
    TImportOptions options;
    options.FrameRate = rates[(pick >> 3) & 7];
    options.SpecialChange = (pick & 0x40) != 0;
    options.Header = {QStringLiteral("<SAMI>"),
                      QStringLiteral("<HEAD>"),
                      QStringLiteral("<STYLE TYPE=\"text/css\"><!--"),
                      QStringLiteral("P {font-size:20pt;}"),
                      QStringLiteral(".KRCC {Name:Korean;}"),
                      QStringLiteral("--></STYLE>"),
                      QStringLiteral("</HEAD>"),
                      QStringLiteral("<BODY>")};
    const int code = ifSrt + (pick & 7) % 7;
    // Small parts, so the joins between parts read apart are tried as well.
    SetImportParts(16 + (size % 64), 1 + static_cast<int>(size % 4));
    // The vector scans or their plain twins, both ways alike.
    simd::SetEnabled((size / 4) % 2 == 0);
    TImportResult viaSami, viaBytes;
    const QString expected = ImportDump(TWay::ViaSami, code, bytes, text, options, viaSami);
    // The file's bytes decoded part by part give the document of the text decoded whole.
    if (ImportDump(TWay::Bytes, code, bytes, text, options, viaBytes) != expected || viaBytes.Cues != viaSami.Cues ||
        viaBytes.OutOfRange != viaSami.OutOfRange)
        __builtin_trap();
    // The same read from a file.
    if ((code == ifSrt || code == ifVTT) && !bytes.isEmpty()) {
        TImportResult viaFile;
        if (ImportDump(TWay::File, code, bytes, text, options, viaFile) != expected || viaFile.Cues != viaSami.Cues ||
            viaFile.OutOfRange != viaSami.OutOfRange || viaFile.Imported != viaSami.Imported)
            __builtin_trap();
    }
    TSAMIFile doc;
    try {
        const TImportResult r = ImportText(doc, code, text, options);
        if (r.Cues < 0 || r.OutOfRange < 0) __builtin_trap();
        if (r.Imported) {
            // The file's bytes are the text's, encoded as UTF-8 after the mark.
            const QString srt = SrtText(doc, LANG_ALL);
            if (SrtFileBytes(doc, LANG_ALL) != QByteArray("\xEF\xBB\xBF") + srt.toUtf8()) __builtin_trap();
            (void)StlText(doc, options.FrameRate, doc.GetLangKind(0));
            // A WebVTT file written from any document is one that reads back: its cues are all there.
            const QString vtt = VttText(doc, LANG_ALL);
            if (DetectSubtitleFormatText(vtt, true) != ifVTT) __builtin_trap();
            TSAMIFile back;
            int cues = 0;
            for (qsizetype at = 0; (at = vtt.indexOf(QLatin1String(" --> "), at)) >= 0; ++at) ++cues;
            const TImportResult read = ImportText(back, ifVTT, vtt, options);
            if (read.Cues + read.OutOfRange != cues) __builtin_trap();
        }
    } catch (const EConvertError&) {
        // A frame rate of 0 is refused; a sync tag inside cue text may hold a value beyond 32 bits.
    }
    return 0;
}
