// MicroDVD (frame numbers in braces) and RealText (RT) imports.
#include "convert/ConvertUtil.h"
#include "document/RegExpr.h"
#include "document/uTimeCode.h"

namespace convert {

void SubBody(const QString& text, const TImportOptions& options, TImportText& out) {
    CheckFrameRate(options.FrameRate);
    thread_local TRegExpr re(QStringLiteral("^[ \\t]*\\x7B[ \\t]*(\\d+)\\x7D\\s*\\x7B[ \\t]*(\\d+)\\x7D[ \\t]*(.*)$"));
    const double rate = options.FrameRate;
    // Frame numbers are read in 64 bits: a frame beyond 2,147,483 times 1,000 does not fit 32.
    auto frameMs = [rate](const QString& digits) -> int64_t {
        int64_t frame = 0;
        if (!ReadNumber(digits, frame)) return INT64_MAX;
        return RoundHalfEven(double(frame * 1000) / rate);
    };
    ForEachLine(text, [&](QStringView line) {
        const QStringView t = TrimLeadingBlanks(line);
        if (t.isEmpty() || t[0] != u'{' || !re.Exec(line.toString())) return;
        const int64_t start = frameMs(re.Match(1));
        const int64_t end = frameMs(re.Match(2));
        if (!IsTimeValue(start) || !IsTimeValue(end)) {
            ++out.OutOfRange;
            return;
        }
        AddSyncStart(out, start);
        QString cue = re.Match(3);
        cue.replace(QLatin1Char('|'), QLatin1String("<br>\r\n"));
        AddLine(out, cue);
        AddSyncClear(out, end);
        ++out.Cues;
    });
}

namespace {

// A RealText time: [[hh:]mm:]ss[.ff], where any one character may stand before the fraction and
// the fraction is tenths, hundredths or milliseconds by its number of digits. False when unreadable.
bool RtTimeMs(const QString& value, int64_t& ms) {
    thread_local TRegExpr re(QStringLiteral("^[ \\t]*(?:(?:(\\d+):)?(\\d+):)?(\\d+)(?:[^\\d](\\d+))?[ \\t]*$"));
    if (!re.Exec(value)) return false;
    int64_t h = 0, m = 0, s = 0;
    if (re.MatchPos(1) >= 0 && !ReadNumber(re.Match(1), h)) h = INT64_MAX / 2;
    if (re.MatchPos(2) >= 0 && !ReadNumber(re.Match(2), m)) m = INT64_MAX / 2;
    if (!ReadNumber(re.Match(3), s)) s = INT64_MAX / 2;
    const QString frac = re.Match(4);
    int64_t f = 0;
    for (int i = 0; i < 3; ++i) f = f * 10 + (i < frac.size() ? frac[i].unicode() - u'0' : 0);
    ms = ClockToMs(h, m, s, f);
    return true;
}

QString AttributeOf(const QString& tag, const QString& name) {
    TRegExpr re(QStringLiteral("[\\s<]") + name + QStringLiteral("[ \\t]*=[ \\t]*\"([^\"]*)\""));
    return re.Exec(tag) ? re.Match(1) : QString();
}

struct TRtCue {
    qsizetype TextFrom, TextTo;  // the cue's text in the file
    bool HasStart = false, HasEnd = false;
    int64_t Start = 0, End = 0;
};

}  // namespace

// Each <time begin=... [end=...]/> tag starts a cue whose text runs to the next time tag (or the end
// of the window). Files that put a whole cue on one line ("<clear/><time .../>text") read the same.
// A cue without an end lasts until the next cue begins, or until the window's duration.
void RtBody(const QString& text, const TImportOptions&, TImportText& out) {
    std::vector<TRtCue> cues;
    TRegExpr timeTag(QStringLiteral("<time[ \\t\\r\\n][^>]*>"));
    qsizetype windowEnd = text.size();
    {
        TRegExpr close(QStringLiteral("</window[ \\t]*>"));
        if (close.Exec(text)) windowEnd = close.MatchPos(0);
    }
    int64_t windowDuration = -1;
    {
        TRegExpr window(QStringLiteral("<window[ \\t\\r\\n][^>]*>"));
        int64_t d = 0;
        if (window.Exec(text) && RtTimeMs(AttributeOf(window.Match(0), QStringLiteral("duration")), d))
            windowDuration = d;
    }
    for (bool found = timeTag.Exec(text); found && timeTag.MatchPos(0) < windowEnd; found = timeTag.ExecNext()) {
        TRtCue c;
        const QString tag = timeTag.Match(0);
        c.HasStart = RtTimeMs(AttributeOf(tag, QStringLiteral("begin")), c.Start);
        c.HasEnd = RtTimeMs(AttributeOf(tag, QStringLiteral("end")), c.End);
        c.TextFrom = timeTag.MatchPos(0) + timeTag.MatchLen(0);
        c.TextTo = windowEnd;
        if (!cues.empty()) cues.back().TextTo = timeTag.MatchPos(0);
        cues.push_back(c);
    }
    int bold = 0, italic = 0;
    TRegExpr clearTag(QStringLiteral("<clear[ \\t]*/?>"));
    TRegExpr lineBreaks(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    for (size_t i = 0; i < cues.size(); ++i) {
        const TRtCue& c = cues[i];
        if (!c.HasStart) continue;
        if (!IsTimeValue(c.Start)) {
            ++out.OutOfRange;
            continue;
        }
        int64_t end = c.End;
        if (!c.HasEnd) {
            end = -1;
            for (size_t j = i + 1; j < cues.size() && end < 0; ++j)
                if (cues[j].HasStart) end = cues[j].Start;
            if (end < 0) end = windowDuration;
            if (end <= c.Start) end = c.Start + 5000;
        }
        if (!IsTimeValue(c.Start) || !IsTimeValue(end)) {
            ++out.OutOfRange;
            continue;
        }
        QString cue = text.mid(c.TextFrom, c.TextTo - c.TextFrom);
        if (cue.contains(QLatin1String("<clear"), Qt::CaseInsensitive)) cue = clearTag.Replace(cue, QString());
        cue = cue.trimmed();
        // Line breaks in the file are white space; "<br/>" breaks the line.
        if (cue.contains(QLatin1Char('\n')) || cue.contains(QLatin1Char('\r')))
            cue = lineBreaks.Replace(cue, QStringLiteral(" "));
        cue.replace(QLatin1String("<br/>"), QLatin1String("<br>\r\n"));
        QString prefix;
        if (bold > 0) prefix += QStringView(u"<b>");
        if (italic > 0) prefix += QStringView(u"<i>");
        AddSyncStart(out, c.Start);
        AddLine(out, prefix + cue);
        AddSyncClear(out, end);
        ++out.Cues;
        // A passage a cue opens and does not close goes on in the cues that follow.
        bold += int(cue.count(QLatin1String("<b>"))) - int(cue.count(QLatin1String("</b>")));
        italic += int(cue.count(QLatin1String("<i>"))) - int(cue.count(QLatin1String("</i>")));
    }
}

}  // namespace convert
