// Fuzzes the subtitle text reader and the string routines over arbitrary decoded text.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "document/Errors.h"
#include "document/SAMIReader.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = DecodeText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Pieces must rebuild the text with every line break as CR LF, and the reader must always end.
    TSAMIReader r(text);
    QString piece, joined;
    qsizetype steps = 0;
    while (!r.Eof()) {
        const qsizetype before = r.BufStart();
        const TTextType t = r.ReadText(piece);
        if (t == TTextType::ttNone || r.BufStart() <= before) __builtin_trap();
        joined += piece;
        if (++steps > text.size() + 1) __builtin_trap();
    }
    QString want = text;
    want.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (joined != want) __builtin_trap();
    if (r.CurLineCount() != text.count(QLatin1Char('\n'))) __builtin_trap();
    // Lines, with a put-back after each.
    r.Rewind();
    QString line;
    steps = 0;
    while (!r.Eof()) {
        const TSAMIReader::TMark m = r.Mark();
        r.ReadLine(line);
        if (steps % 3 == 0) {
            r.Restore(m);
            r.ReadLine(line);
        }
        r.UnRead(QString());
        if (++steps > text.size() + 1) __builtin_trap();
    }
    r.UnRead(text + text);
    // The string routines must be total on any input.
    QString s = text;
    (void)VisibleTextLength(s);
    (void)TextEndKind(s);
    (void)TrimmedLength(s);
    (void)TrimUpperAscii(s);
    (void)ParseClockTime(s);
    (void)SyncValueOfTag(s);
    QString tag;
    (void)ExtractSyncTag(s, tag);
    (void)ReplaceSyncValue(s, 123);
    RemoveBlankLines(s, (size & 1) != 0);
    try {
        (void)CssLengthToPixels(text.left(40));
        (void)CssLengthToPoints(text.left(40));
    } catch (const EConvertError&) {
    }
    return 0;
}
