// Helpers for the script tests: run a script text and get its result or its error text.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

#include "script/uVelScript.h"

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Loads Src into a fresh script and runs it; the result, or "ERR:" followed by the error text.
inline QString RunVel(const QString& src, const QStringList& args = {},
                      const TVelScriptOptions& options = TVelScriptOptions()) {
    try {
        TVelScript s(options);
        for (const QString& a : args) s.PutArg(a);
        s.LoadFromString(src);
        return s.Execute();
    } catch (const ECalvettaError& e) {
        return QStringLiteral("ERR:") + e.Message;
    }
}

// True when Text contains Part; prints both on failure through the gtest message.
inline bool Has(const QString& text, const QString& part) { return text.contains(part); }
