// Sync stamping rules of the text view and the list: line tests, tag replacement, and where F2 and F3 write and
// where the caret or the selection goes afterwards. No widgets: the window applies the plans.
#pragma once

#include <QString>
#include <functional>

// Line tests of the text view (names and prefixes without case).
bool IsSyncLine(const QString& line);      // starts with "<SYNC"
bool IsBlankLine(const QString& line);     // only characters below 33
bool IsClearingLine(const QString& line);  // a sync line whose text after its last ">" is "&nbsp;"
// Continues onto the next line: blank, or ends with an opening FONT, BR or one-letter tag.
bool IsOpenEndedLine(const QString& line);
// The number of the first "<SYNC Start=n"; false when there is none.
bool LineSyncValue(const QString& line, int& value);
// "<SYNC Start=t><P Class=lang>" followed by what comes after the line's second ">". A line with only its
// SYNC tag (the paragraph tag on the next line) gets its SYNC tag replaced and keeps the rest.
QString SyncTagReplacement(const QString& line, int t, const QString& lang);

// The text as lines, read on demand (a document of 100,000 lines is never copied).
struct TLineSource {
    int Count = 0;
    std::function<QString(int)> Line;
};

// What a stamp does to the text: replace line Line with Text, insert Text as a new line before line Line
// (Line == Count appends), or nothing; then where the caret goes (line numbers after the change).
struct TTextStampPlan {
    enum TKind { skNone, skReplace, skInsert } Kind = skNone;
    int Line = 0;
    QString Text;
    int CaretLine = 0;
    bool CaretAtEnd = false;  // else the start of CaretLine
};

// F2. caretAtLineEnd: the caret (selection start) stands at the end of its line.
TTextStampPlan PlanTextSync(const TLineSource& lines, int caretLine, bool caretAtLineEnd, bool replaceMode,
                            bool stayMode, int t, const QString& lang);
// F3.
TTextStampPlan PlanTextClearSync(const TLineSource& lines, int caretLine, bool replaceMode, int t, const QString& lang);

// A caption line for a stamp at the caret: from the caret's line (the next one when the caret stands at the end of
// a text line) past sync and blank lines, a line before the text ends and before "</BODY>" or "</SAMI>".
bool HasCaptionAhead(const TLineSource& lines, int caretLine, bool caretAtLineEnd);

// List rows: numeric (sync cell starts with "-" or a digit) and clearing (numeric with empty or "&nbsp;" text).
bool IsNumericRow(const QString& sync);
bool IsClearingRow(const QString& sync, const QString& text);

// Window-system event times (ms) to the steady clock (ns). X and Wayland stamp events with the monotonic clock's
// milliseconds (32 bits, wrapping); those are taken as they are. Any other clock is tied to ours by the quickest
// delivery seen so far: the smallest difference between the moment an event was seen and its stamp.
class TEventTimeMap {
public:
    // The event's moment on the steady clock, never after seenNs; -1 when the stamp is 0 (no time given).
    qint64 Map(quint64 stampMs, qint64 seenNs);

private:
    bool fTied = false;
    qint64 fOffsetNs = 0;
    quint64 fLastStamp = 0;
};

// The playback position (ns) at eventNs: the position read at readNs less the wall time from the event to the
// reading at the playback rate. The position read itself when there is no event time (eventNs < 0), when
// playback is not moving, or when the event seems later than the reading. Never below 0.
qint64 PositionAtEvent(qint64 positionNs, qint64 readNs, qint64 eventNs, double rate, bool advancing);

// The time conversion boxes: only ",", ".", digits, ":" and ";" of the input count. With ":" the input is a clock
// time and the answer its milliseconds; otherwise a number of milliseconds and the answer "HH:MM:SS,mmm". Nothing
// left gives "". False (answer untouched) when the number cannot be read.
bool ConvertTimeText(const QString& input, QString& answer);
