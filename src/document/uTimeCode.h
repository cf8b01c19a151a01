// Time values, sync-tag helpers, file helpers and the small string routines of the document core.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <string_view>

class TStrList;
class ISAMIEditor;

// A time value: signed 32-bit milliseconds from the start of the media.
using TTimeValue = int32_t;

// No-value markers of the sync-tag helpers.
constexpr int32_t NO_SYNC_VALUE = INT32_MIN;  // SyncValueOfTag: no sync tag
constexpr int32_t NO_SYNC_TAG = -9999;        // ExtractSyncTag: no sync tag

// Time texts.
QString SecondsToClockText(int32_t seconds);  // "H:MM:SS"
QString MsToClockText(int64_t ms);            // "H:MM:SS", below one second "0:00:00"
QString MsToSrtTime(int64_t ms);              // "HH:MM:SS,mmm"
int32_t ParseClockTime(const QString& text);  // first "h:m:s[.fff]" in the text, in ms; 0 without one

// Sync-tag helpers: the tag need not start the line.
int32_t SyncValueOfTag(const QString& line);                // NO_SYNC_VALUE without a tag
int32_t ExtractSyncTag(const QString& line, QString& tag);  // NO_SYNC_TAG without a tag (tag unchanged)
bool ReplaceSyncValue(QString& line, int64_t value);        // rewrites the last sync start value

// File helpers.
int64_t FileSizeOf(const QString& fileName);  // bytes, -1 when the file cannot be found
QString ByteSizeText(int64_t bytes);          // "0.5KB", "1.0MB"...
// The editor's text split into lines; the editor's modified mark is kept.
void EditorTextToLines(ISAMIEditor& editor, TStrList& lines);

// String tests and conversions. Positions are 1-based; "ASCII" tests fold only a-z.
bool StartsTextAscii(const QString& prefix, const QString& s);
bool StartsTextAfterBlanks(const QString& prefix, const QString& s, int& skipped);
QString CopyUpperAscii(const QString& s, int index, int count);
QString TrimUpperAscii(const QString& s);
int TrimLineEnd(QString& s);  // trailing tabs, CR and spaces (not LF); returns the new length
int TrimmedLength(const QString& s);
int RightTrimmedLength(const QString& s);
int VisibleTextLength(const QString& s);         // length without the characters of tags
int TextEndKind(QStringView s);                  // 0 blank, 1 ends with "<br>", 2 other
int LineCountOf(const QString& s);               // 1 + number of line feeds
int RemoveBlankLines(QString& s, bool trimEnd);  // number of line breaks removed
bool IsAllDigits(const QString& s);
// An integer as settings and colour texts write it: decimal, "$hex" or "0xhex", blanks around
// allowed; values up to 0xFFFFFFFF wrap into 32 bits. False when the text is none of these.
bool TryStrToInt(const QString& text, int32_t& value);
// Only white space (ASCII) and complete tags "<...>", or nothing: a paragraph that shows no text.
bool IsTagsOnly(QStringView s);
// "&nbsp;" (any case) with only white space and complete tags around it.
bool IsNbspOnly(QStringView s);
QChar CharAtUpper(const QString& s, int index, bool upper);  // a space beyond the end
bool CharInSetAt(const QString& s, int index, std::string_view set);

// CSS lengths; a missing or malformed number raises EConvertError.
int CssLengthToPixels(const QString& s);
int CssLengthToPoints(const QString& s);

// Groups 1..n of the first match of Pattern in s (unmatched groups as empty texts); returns their number.
int RegexGroups(const QString& pattern, const QString& s, QStringList& groups);

// Rounds to the nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(double value);
