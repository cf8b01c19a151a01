// Helpers of the conversion tests: a compact view of a document's syncs and a fixed header.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

#include "convert/SubtitleFormats.h"
#include "document/SAMIFile.h"

// "ms text" per sync node, joined with " ; ". Paragraph texts are trimmed, CR LF becomes "/" and
// "&nbsp;" is written "-", so expectations stay on one line.
inline QString SyncDump(const TSAMIFile& doc) {
    QStringList items;
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        if (!n->IsSync()) continue;
        QStringList texts;
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) {
            QString t = p->sText.trimmed();
            t.replace(QStringLiteral("\r\n"), QStringLiteral("/"));
            texts << (p->bIsnbsp ? QStringLiteral("-") : t);
        }
        items << QString::number(n->iSync) + QLatin1Char(' ') + texts.join(QLatin1Char('+'));
    }
    return items.join(QStringLiteral(" ; "));
}

// A small template header whose first class rule is KRCC.
inline QStringList TestHeader() {
    return {QStringLiteral("<SAMI>"),
            QStringLiteral("<HEAD>"),
            QStringLiteral("<TITLE>test</TITLE>"),
            QStringLiteral("<STYLE TYPE=\"text/css\"><!--"),
            QStringLiteral("P {margin-left:8pt; margin-top:2pt; text-align:left; font-size:24pt; font-family:Gulim; "
                           "font-weight:bold;}"),
            QStringLiteral(".KRCC {Name:Korean; lang:ko-KR; SAMIType:CC;}"),
            QStringLiteral("--></STYLE>"),
            QStringLiteral("</HEAD>"),
            QStringLiteral("<BODY>")};
}

inline TImportOptions TestOptions(double frameRate = 25.0) {
    TImportOptions o;
    o.Header = TestHeader();
    o.FrameRate = frameRate;
    return o;
}

inline void PrintTo(const QString& s, std::ostream* os) {
    QString v = s;
    v.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    *os << '"' << v.toStdString() << '"';
}
