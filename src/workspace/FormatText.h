// The formatting and header commands' rules over plain text: tag pairs, where a head ends, the closing lines.
#pragma once

#include <QString>
#include <functional>

class TStrList;

enum class TFormatKind { fkBold, fkUnderline, fkItalic, fkStrikeOut, fkColor };

struct TTagPair {
    QString Open, Close;
};

// "<B>" / "</B>" and so on; for colour "<font color=\"" + colorText + "\">" / "</font>".
TTagPair FormatTags(TFormatKind kind, const QString& colorText = QString());

// How many times "<SYNC" (any case) occurs in the text.
int CountSyncTags(const QString& text);

// The head of a SAMI text in its lines: lines First .. End - 1. End may be the line count.
struct THeaderSpan {
    bool Found = false;
    int First = 0;
    int End = 0;
};

// Lines given by number (0 .. count - 1), so that a long text is never copied to be looked at.
using TLineAt = std::function<QString(int)>;

// The document's head lines: blank lines are skipped, the first other line must contain "<SAMI>" (any case), and
// from it every line belongs to the head.
THeaderSpan FindHeadSpan(int count, const TLineAt& line);
// The same over a whole text, but the head ends with the first line that contains "<BODY>" (included). A text
// without such a line ends its head before the first line that contains "<SYNC" (a head running to the end of
// the text would take every caption with it); a text with neither has no head.
THeaderSpan FindTextHeadSpan(int count, const TLineAt& line);

// Where a header insertion puts the closing lines: after the last line of the text that is not blank. Their
// text is "\r\n</BODY>\r\n</SAMI>" less what the text already holds (either tag anywhere, any case); empty when
// nothing is missing.
QString MissingClosingText(const QString& text);
// The tail lines get "</BODY>" (before a "</SAMI>" line when there is one) and "</SAMI>" only when they lack them.
void AddMissingClosingLines(TStrList& tail);
