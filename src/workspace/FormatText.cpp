// Tag pairs, head spans and closing lines of the formatting and header commands.
#include "workspace/FormatText.h"

#include "document/SAMIFile.h"
#include "document/StrList.h"

namespace {

// Every character at or below 0x20 counts as blank, so an empty line, spaces, tabs and control
// characters all pass.
bool IsBlankLine(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() > 0x20) return false;
    return true;
}

// The first line that is not blank, when it contains "<SAMI>"; -1 otherwise.
int HeadStart(int count, const TLineAt& line) {
    for (int i = 0; i < count; ++i) {
        const QString s = line(i);
        if (IsBlankLine(s)) continue;
        // Only the first line with content is tested: "  <SAMI>" after two blank lines gives 2,
        // while "<HEAD>" there gives -1 even when "<SAMI>" comes later.
        return s.contains(QLatin1String("<SAMI>"), Qt::CaseInsensitive) ? i : -1;
    }
    return -1;
}

}  // namespace

TTagPair FormatTags(TFormatKind kind, const QString& colorText) {
    switch (kind) {
        case TFormatKind::fkBold: return {QStringLiteral("<B>"), QStringLiteral("</B>")};
        case TFormatKind::fkUnderline: return {QStringLiteral("<U>"), QStringLiteral("</U>")};
        case TFormatKind::fkItalic: return {QStringLiteral("<I>"), QStringLiteral("</I>")};
        case TFormatKind::fkStrikeOut: return {QStringLiteral("<S>"), QStringLiteral("</S>")};
        case TFormatKind::fkColor:
            // colorText goes between the quotes as given.
            return {QStringLiteral("<font color=\"") + colorText + QStringLiteral("\">"), QStringLiteral("</font>")};
    }
    // Reached only for a value outside the enumerators; both tags come back empty.
    return {};
}

int CountSyncTags(const QString& text) {
    // A plain substring count: "<sync start=0>" and "<SYNC>" each count once.
    return static_cast<int>(text.count(QLatin1String("<SYNC"), Qt::CaseInsensitive));
}

THeaderSpan FindHeadSpan(int count, const TLineAt& line) {
    const int first = HeadStart(count, line);
    if (first < 0) return {};
    // The head runs from the opening line to the end of the lines.
    return {true, first, count};
}

THeaderSpan FindTextHeadSpan(int count, const TLineAt& line) {
    const int first = HeadStart(count, line);
    if (first < 0) return {};
    // Example: "", "<SAMI>", "<HEAD>", "<BODY>", "<SYNC Start=0>" gives First 1 and End 4.
    for (int i = first; i < count; ++i) {
        const QString s = line(i);
        // A body tag on the line of a sync belongs to the body that follows it.
        if (s.contains(QLatin1String("<SYNC"), Qt::CaseInsensitive)) {
            // A sync on the "<SAMI>" line itself leaves no head at all.
            if (i == first) return {};
            return {true, first, i};
        }
        // Also "<body bgcolor=...>", as the loader reads it.
        if (BodyTagEnd(s) >= 0) return {true, first, i + 1};
    }
    return {};
}

QString MissingClosingText(const QString& text) {
    QString out;
    // Example: a text holding "</body>" but no "</SAMI>" gives "\r\n</SAMI>" alone.
    if (!text.contains(QLatin1String("</BODY>"), Qt::CaseInsensitive)) out += QStringLiteral("\r\n</BODY>");
    if (!text.contains(QLatin1String("</SAMI>"), Qt::CaseInsensitive)) out += QStringLiteral("\r\n</SAMI>");
    return out;
}

void AddMissingClosingLines(TStrList& tail) {
    int sami = -1;
    bool body = false;
    for (int i = 0; i < tail.Count(); ++i) {
        if (tail[i].contains(QLatin1String("</BODY>"), Qt::CaseInsensitive)) body = true;
        // Only the first "</SAMI>" line is kept, so a missing "</BODY>" goes above it.
        if (sami < 0 && tail[i].contains(QLatin1String("</SAMI>"), Qt::CaseInsensitive)) sami = i;
    }
    if (!body) {
        // Example: tail "", "</SAMI>" becomes "", "</BODY>", "</SAMI>", and no second "</SAMI>" is
        // added.
        if (sami >= 0)
            tail.Insert(sami, QStringLiteral("</BODY>"));
        else
            tail.Add(QStringLiteral("</BODY>"));
    }
    if (sami < 0) tail.Add(QStringLiteral("</SAMI>"));
}
