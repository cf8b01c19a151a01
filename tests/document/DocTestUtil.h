// Helpers shared by the document tests: a model dump for comparisons and a test colour lookup.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

#include "document/SAMIFile.h"
#include "document/SAMIServices.h"

// One line per node (chains indented), then header and tail: two documents with the same dump have the
// same model.
inline QString DumpModel(const TSAMIFile& doc) {
    QString out =
        QStringLiteral("HEAD\n") + doc.Head.ToStringList().join(QLatin1Char('\n')) + QStringLiteral("\nBODY\n");
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        out += QStringLiteral("%1|%2|%3|%4|%5\n").arg(int(n->cType)).arg(n->iSync).arg(n->sClass, n->sID, n->sText);
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode)
            out += QStringLiteral("  %1|%2|%3|%4|%5|%6\n")
                       .arg(int(p->cType))
                       .arg(p->sClass, p->sID, p->sText)
                       .arg(p->bIsnbsp)
                       .arg(p->iHasLang);
    }
    return out + QStringLiteral("TAIL\n") + doc.Tail.ToStringList().join(QLatin1Char('\n'));
}

// A few colour names, enough for the tests; the program binds the real colour table.
inline void InstallTestColors() {
    SAMIServices().ColorLookup = [](const QString& s) -> QString {
        const QString l = s.toLower();
        if (l == QLatin1String("white")) return QStringLiteral("$00FFFFFF");
        if (l == QLatin1String("yellow")) return QStringLiteral("$0000FFFF");
        if (l == QLatin1String("red")) return QStringLiteral("$000000FF");
        if (s.startsWith(QLatin1Char('#')) && s.size() > 6)
            return QStringLiteral("$00") + s.mid(5, 2) + s.mid(3, 2) + s.mid(1, 2);
        return QStringLiteral("$00000000");
    };
}

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    QString v = s;
    v.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    *os << '"' << v.toStdString() << '"';
}
