// STL text subtitles: import, export of one language, and the frame timecodes both use (29.97 frames
// per second with drop-frame counting).
#include <QLocale>

#include "convert/ConvertUtil.h"
#include "convert/SubtitleFormats.h"
#include "document/RegExpr.h"
#include "document/SAMIFile.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

namespace {

bool IsDropFrame(double frameRate) { return frameRate == 29.97; }

// 30 × 3600 = 108000 labels, less 2 for each of the 54 minutes that are not a tenth (108), gives
// 107892 frames an hour.
constexpr int64_t kDropFramesPerHour = 107892;
// 30 × 600 = 18000 labels, less 2 for each of the nine minutes after the first, gives 17982 frames
// every ten minutes.
constexpr int64_t kDropFramesPerTenMinutes = 17982;

}  // namespace

int64_t StlTimecodeToMs(int h, int m, int s, int f, double frameRate) {
    const double frameMs = 1000.0 / frameRate;
    if (IsDropFrame(frameRate)) {
        // Labels 00 and 01 are skipped at every minute but each tenth.
        const int64_t frames =
            f + 30LL * s + 1800LL * m + kDropFramesPerHour * h - (m > 0 ? 18LL * (m / 10) + 2LL * (m % 10) : 0);
        // Worked example: 00:01:00;02 gives 2 + 1800 − 2 = 1800 frames, and 1800 × 33.3667 ms
        // rounds to 60060 ms.
        return RoundHalfEven(double(frames) * frameMs);
    }
    // Without drop-frame, only the frame field is scaled: at 25 fps, frame 12 adds 480 ms.
    return 3600000LL * h + 60000LL * m + 1000LL * s + RoundHalfEven(f * frameMs);
}

QString MsToStlTimecode(int64_t ms, double frameRate) {
    if (ms < 0) ms = 0;
    const double frameMs = 1000.0 / frameRate;
    int64_t hours, minutes, seconds, frames;
    if (IsDropFrame(frameRate)) {
        // Time becomes a count of real frames, which is then split in the inverse of
        // StlTimecodeToMs.
        const int64_t n = RoundHalfEven(double(ms) / frameMs);
        hours = n / kDropFramesPerHour;
        const int64_t r = n % kDropFramesPerHour;
        minutes = 10 * (r / kDropFramesPerTenMinutes);
        const int64_t c = r % kDropFramesPerTenMinutes;
        // The first minute of each ten keeps all 30 labels, so it is split plainly.
        if (c < 1800) {
            seconds = c / 30;
            frames = c % 30;
        } else {
            int64_t g = c - 1800;
            // Each later minute holds 1798 frames, because labels 00 and 01 are missing.
            minutes += 1 + g / 1798;
            g %= 1798;
            // The first 28 frames of such a minute carry labels 02 to 29. Worked example: n = 1800
            // gives c = 1800 and g = 0, hence 00:01:00:02.
            if (g < 28) {
                seconds = 0;
                frames = g + 2;
            } else {
                seconds = (g - 28) / 30 + 1;
                frames = (g - 28) % 30;
            }
        }
    } else {
        // The frame count is rounded before it is split: a remainder that rounds up to a whole
        // second is that second's frame 0, never a frame numbered like the frame rate.
        int64_t whole = ms / 1000;
        frames = RoundHalfEven(double(ms % 1000) / frameMs);
        // Worked example: at 25 fps, 999 ms gives 24.975, which rounds to frame 25. Since 25 × 40
        // = 1000, the result becomes the next second, frame 0.
        if (double(frames) * frameMs >= 1000.0 - 1e-9) {
            ++whole;
            frames = 0;
        }
        hours = whole / 3600;
        minutes = (whole % 3600) / 60;
        seconds = whole % 60;
    }
    // Values are padded to two digits but never cut, so an hour count of 100 or more is written in
    // full.
    auto two = [](int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds) + QLatin1Char(':') +
           two(frames);
}

namespace convert {

void StlBody(const QString& text, const TImportOptions& options, TImportText& out) {
    CheckFrameRate(options.FrameRate);
    // The pattern is compiled once per thread. Frames may follow ":" or ";". After the second
    // comma at most one space or tab is skipped, and the rest of the line is the cue text.
    thread_local TRegExpr re(
        QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})[:;](\\d{2})[ \\t]*,[ \\t]*(\\d{2}):(\\d{2}):(\\d{2})"
                       "[:;](\\d{2})[ \\t]*,[ \\t]?(.*)$"));
    ForEachLine(text, [&](QStringView line) {
        // This is a cheap filter before the regex: header lines such as "//…" and "$FONTNAME" do
        // not start with a digit.
        if (line.size() < 11 || line[0] < u'0' || line[0] > u'9' || !re.Exec(line.toString())) return;
        int v[8];
        for (int i = 0; i < 8; ++i) v[i] = re.Match(i + 1).toInt();
        AddSyncStart(out, StlTimecodeToMs(v[0], v[1], v[2], v[3], options.FrameRate));
        QString cue = re.Match(9);
        // This undoes the export, which joins a cue's lines with "|".
        cue.replace(QLatin1Char('|'), QLatin1String("<br>"));
        AddLine(out, cue);
        // The start sync, the text and the clearing sync are added in that order for each matched
        // line.
        AddSyncClear(out, StlTimecodeToMs(v[4], v[5], v[6], v[7], options.FrameRate));
        ++out.Cues;
    });
}

}  // namespace convert

using namespace convert;

QString StlText(const TSAMIFile& doc, double frameRate, int32_t langKind) {
    CheckFrameRate(frameRate);
    QString out;
    if (!doc.Filled()) return out;
    auto line = [&out](const QString& l) {
        out += l;
        out += QStringView(u"\r\n");
    };
    // The rate is written with a period whatever the locale: readers of the file expect one.
    line(IsDropFrame(frameRate)
             ? QStringLiteral("//TVSYSTEM = NTSC (29.970)")
             : QStringLiteral("//FRAMERATE (%1)").arg(QString::number(frameRate, 'g', QLocale::FloatingPointShortest)));
    const TSAMIFont& font = doc.Font();
    line(QStringLiteral("$FONTNAME = ") + font.Name);
    line(QStringLiteral("$FONTSIZE = ") + QString::number(font.Size));
    line(font.Bold ? QStringLiteral("$BOLD = TRUE") : QStringLiteral("$BOLD = FALSE"));
    line(QStringLiteral("$UNDERLINED = FALSE"));
    line(QStringLiteral("$ITALIC = FALSE"));
    // Alignment 0 is left and 1 is right; any other value is written as centre.
    line(doc.Alignment() == 0   ? QStringLiteral("$HORZALIGN = Left")
         : doc.Alignment() == 1 ? QStringLiteral("$HORZALIGN = Right")
                                : QStringLiteral("$HORZALIGN = Center"));
    line(QStringLiteral("$VERTALIGN = Bottom"));
    line(QStringLiteral("$XOFFSET = ") + QString::number(doc.GetMargin().Left));
    line(QStringLiteral("$YOFFSET = ") + QString::number(doc.GetMargin().Top));
    // The empty string writes a blank line before the "//Subtitles" marker.
    for (const char* s : {"$CONTRAST1 = 15", "$CONTRAST2 = 0", "$CONTRAST3 = 15", "$CONTRAST4 = 0",
                          "$TAPEOFFSET = FALSE", "", "//Subtitles"})
        line(QString::fromLatin1(s));
    ForEachExportCue(doc, langKind, [&](const TExportCue& cue) {
        // One cue is one line: its line breaks become the format's "|".
        out += MsToStlTimecode(cue.Start, frameRate) + QLatin1Char(',') + MsToStlTimecode(cue.End, frameRate) +
               QLatin1Char(',');
        AppendCueLines(out, cue.Paragraph->sText, u"|");
        out += QStringView(u"\r\n");
    });
    return out;
}

bool Write2STL(const TSAMIFile& doc, const QString& fileName, double frameRate, int32_t langKind) {
    CheckFrameRate(frameRate);
    // An unfilled document returns false before anything is encoded or any file is touched.
    if (!doc.Filled()) return false;
    // Encoded before the file is touched: a character code page 949 cannot hold refuses the export.
    WriteFileAtomic(fileName, EncodeText(StlText(doc, frameRate, langKind), TTextEncoding::encDefault));
    return true;
}
