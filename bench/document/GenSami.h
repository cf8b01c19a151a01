// Generates large two-language SAMI texts for the document benchmarks.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "document/TextFile.h"

// A document of `syncs` sync tags (half captions, each followed by a clearing sync), classes KRCC and
// ENCC, Korean and English text with <br> and <font color> tags.
inline QString GenerateSami(int syncs) {
    QString s;
    s.reserve(qsizetype(syncs) * 100 + 1000);
    s += QStringLiteral(
        "<SAMI>\r\n<HEAD>\r\n<TITLE>Bench</TITLE>\r\n<STYLE TYPE=\"text/css\">\r\n<!--\r\n"
        "P {margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;\r\n"
        "   text-align:center; font-size:20pt; font-family:Arial, Sans-serif;\r\n"
        "   font-weight:bold; color:white;}\r\n"
        ".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}\r\n"
        ".ENCC {Name:English; lang:en-US; SAMIType:CC;}\r\n-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
    static const QString kr[] = {QStringLiteral("안녕, 날씨 좋네"), QStringLiteral("어디 가?"),
                                 QStringLiteral("<font color=\"#FFFF00\">조심해!</font>")};
    static const QString en[] = {QStringLiteral("Hello, nice weather"), QStringLiteral("Where to?"),
                                 QStringLiteral("<font color=yellow>Watch out!</font>")};
    int t = 1000;
    for (int i = 0; i < syncs; ++i) {
        s += QStringLiteral("<SYNC Start=") + QString::number(t) + QLatin1Char('>');
        if (i % 2 == 0) {
            const int k = (i / 2) % 3;
            s += QStringLiteral("<P Class=KRCC>\r\n") + kr[k] + QStringLiteral("<br>\r\n") + kr[(k + 1) % 3] +
                 QStringLiteral("\r\n<P Class=ENCC>\r\n") + en[k] + QStringLiteral("<br>") + en[(k + 1) % 3] +
                 QStringLiteral("\r\n");
            t += 2500;
        } else {
            s += QStringLiteral("<P Class=KRCC>&nbsp;\r\n<P Class=ENCC>&nbsp;\r\n");
            t += 500;
        }
    }
    s += QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    return s;
}

// The generated document as a UTF-8 file in a temporary folder.
struct BenchFile {
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;
    // withoutMark: the bytes of the encoding only, as files made on Linux (UTF-8) or Korean Windows (code page
    // 949) come, so reading has to tell them apart.
    explicit BenchFile(int syncs, TTextEncoding encoding = TTextEncoding::encUtf8, bool withoutMark = false) {
        path = dir.filePath(QStringLiteral("bench.smi"));
        QByteArray data = EncodeText(GenerateSami(syncs), encoding);
        if (withoutMark && encoding == TTextEncoding::encUtf8) data.remove(0, 3);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        bytes = data.size();
    }
};
