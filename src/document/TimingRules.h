// Timing to the picture: frames of a film's rate, snapping a sync to a shot change, reading length, and the
// timing-rules check over a document's captions.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "document/ShotList.h"

class TSAMIFile;

// The rate timing is counted in when nothing gives one: the rate the MicroDVD import assumes as well.
constexpr double kFallbackFrameRate = 24000.0 / 1001.0;

// A usable rate: fps itself, the exact NTSC rate when fps is one written short (23.976, 29.97, 59.94), the fallback
// when fps is not a positive number.
double TimingFrameRate(double fps);
// The frame on which a sync at ms takes effect: the first frame that starts at or after ms.
qint64 FrameOfSync(qint64 ms, double fps);
// The frame a cut time names: the frame nearest to it (a cut read from a frame's time may be rounded either way).
qint64 FrameOfCut(qint64 ms, double fps);
// The whole ms of the frame's start (rounded down): a sync there takes effect on that frame.
qint64 SyncOfFrame(qint64 frame, double fps);
// Frames as ms, rounded, for showing.
qint64 FramesToMs(qint64 frames, double fps);

// Where a stamp or a dragged marker goes near a shot change. A start within zoneFrames of a cut goes onto the
// cut's frame, an end (a clearing sync) to endFrames before it, both at the frame's start; outside every zone the
// time stays.
struct TShotSnap {
    qint64 Ms = 0;
    bool Snapped = false;  // moved (to another frame, or to the start of its own)
    qint64 CutMs = -1;     // the cut it was measured against
    qint64 Frames = 0;     // frames moved (negative: earlier)
};
TShotSnap SnapToShot(const TShotList& shots, qint64 t, bool clear, double fps, int zoneFrames, int endFrames);

// Characters a viewer reads in a paragraph: tags, line breaks, spaces and &nbsp; left out; an entity counts as the
// one character it stands for; a Hangul syllable counts one, so does a Latin letter, a digit or a punctuation mark;
// conjoining vowel and final jamo and combining marks add nothing to the letter they join.
int ReadingLength(const QString& paragraphText);
// The paragraph's words as the viewer reads them, on one line (tags out, breaks as spaces, entities decoded).
QString ReadingText(const QString& paragraphText);
bool HasHangul(const QString& text);

struct TTimingLimits {
    int MinMs = 800;         // shortest time shown
    int MaxMs = 8000;        // longest time shown
    int MinGapFrames = 2;    // least blank between a clear and the next caption
    int ZoneFrames = 12;     // frames before a cut where an end must keep the rule
    int EndFrames = 2;       // an end near a cut goes this many frames before it
    int SpeedKorean = 12;    // characters (syllables) per second
    int SpeedOther = 17;     // characters per second of every other language
};

enum class TTimingRule { Short, Long, Gap, ShotEnd, Speed };

struct TTimingFinding {
    TTimingRule Rule = TTimingRule::Short;
    QString Lang;         // the class name, empty when the document declares none
    int Line = 0;         // text line of the caption's paragraph
    int StartNode = -1;   // body index of the caption's sync
    int EndNode = -1;     // body index of the sync that ends it
    qint64 StartMs = 0, EndMs = 0;
    qint64 Frames = 0;    // the measure: duration, gap, or the end's distance from the cut
    qint64 CutMs = -1;    // ShotEnd: the cut
    int Chars = 0;        // Speed: characters read
    double Speed = 0;     // Speed: characters per second
    int Limit = 0;        // Speed: the language's limit
    bool Korean = false;  // Speed: counted against the Korean limit
    bool Fixable = false;
    qint64 FixMs = 0;     // the new time of the ending sync that keeps the rule
    QString Text;         // the caption as read
};

// Every caption of every language class against the limits, in frames of fps (TimingFrameRate), in class order
// and then in document order. A caption runs from a sync with text of its class to the class's next sync; the
// document's last caption of a class has no end and is left out. A caption ended by the next caption's own sync
// (no clear between) has no gap and no end of its own near a cut.
QVector<TTimingFinding> CheckTimingRules(const TSAMIFile& doc, const TShotList& shots, double fps,
                                         const TTimingLimits& limits);

// The report section: heading, per class its findings ("(LINE:%5.5d)" first, so a double click leads to the
// caption) and a count line. Findings in ms and in frames.
QStringList TimingReport(const QVector<TTimingFinding>& findings, const TSAMIFile& doc, double fps, int cuts,
                         const TTimingLimits& limits);
// One finding's report line.
QString TimingFindingLine(const TTimingFinding& f, double fps, const TTimingLimits& limits);
// One finding as tab-separated fields for scripts: line, class, rule (SHORT, LONG, GAP, SHOTEND, SPEED), start ms,
// end ms, the measure in frames and in ms, the fix (the ending sync's new ms, empty when none), the text.
QString TimingFindingFields(const TTimingFinding& f, double fps);
