// MicroDVD (frame numbers in braces) and RealText (RT) imports.
#include <QRegularExpression>

#include "convert/ConvertUtil.h"
#include "document/RegExpr.h"
#include "document/uTimeCode.h"

namespace convert {

namespace {

// The MicroDVD cue pattern: frames in braces, the text after them.
TRegExpr& SubCuePattern() {
    thread_local TRegExpr re(QStringLiteral("^[ \\t]*\\x7B[ \\t]*(\\d+)\\x7D\\s*\\x7B[ \\t]*(\\d+)\\x7D[ \\t]*(.*)$"));
    return re;
}

// The frame rate a first cue "{1}{1}23.976" (or "{0}{0}25") declares: a start frame of 0 or 1 and a text that
// is nothing but a rate between 3 and 100 frames per second, as the common readers take it. 0 when none.
double DeclaredRate(const QString& cueText, const QString& startFrame) {
    int64_t frame = 0;
    if (!ReadNumber(startFrame, frame) || frame > 1) return 0;
    static const QRegularExpression number(QStringLiteral("^[ \\t]*(\\d+(?:\\.\\d*)?)[ \\t]*$"));
    const QRegularExpressionMatch m = number.match(cueText);
    if (!m.hasMatch()) return 0;
    const double rate = m.captured(1).toDouble();
    return rate > 3 && rate < 100 ? rate : 0;
}

// "$BBGGRR" (or without "$", fewer digits padded in front) as red-green-blue, empty when it is no colour.
QString SubColour(QStringView value) {
    QStringView v = value.trimmed();
    if (v.startsWith(u'$')) v = v.sliced(1);
    if (v.isEmpty() || v.size() > 6) return QString();
    for (QChar c : v)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return QString();
    const QString bgr = v.toString().rightJustified(6, QLatin1Char('0')).toUpper();
    return bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.left(2);
}

// Control codes at the start of a line ("{y:i}", "{c:$0000FF}", ...) as opening and closing tags: lower-case
// codes for their own line, upper-case ones for the whole cue. Other one-letter codes (font, size,
// position) are left out, as the common readers do.
void TakeSubCodes(QStringView& line, QString& lineOpen, QString& lineClose, QString& cueOpen, QString& cueClose) {
    while (line.size() >= 4 && line[0] == u'{' && line[1].isLetter() && line[2] == u':') {
        const qsizetype end = line.indexOf(u'}');
        if (end < 0) return;
        const bool wholeCue = line[1].isUpper();
        const char16_t c = line[1].toLower().unicode();
        const QStringView value = line.sliced(3, end - 3);
        line = line.sliced(end + 1);
        QString& open = wholeCue ? cueOpen : lineOpen;
        QString& close = wholeCue ? cueClose : lineClose;
        if (c == u'y') {
            for (QChar flag : value) {
                const char16_t f = flag.toLower().unicode();
                if (f == u'b' || f == u'i' || f == u'u') {
                    open += QLatin1Char('<') + QChar(f) + QLatin1Char('>');
                    close.prepend(QStringLiteral("</") + QChar(f) + QLatin1Char('>'));
                }
            }
        } else if (c == u'c') {
            const QString rgb = SubColour(value);
            if (!rgb.isEmpty()) {
                open += QStringLiteral("<font color=\"#%1\">").arg(rgb);
                close.prepend(QStringLiteral("</font>"));
            }
        }
    }
}

// A MicroDVD cue text as SAMI paragraph text: "|" breaks the line, control codes become tags.
QString SubCueText(QStringView text) {
    QString cueOpen, cueClose, out;
    bool first = true;
    for (QStringView line : text.split(u'|')) {
        QString open, close;
        TakeSubCodes(line, open, close, cueOpen, cueClose);
        if (!first) out += QStringView(u"<br>\r\n");
        first = false;
        out += open;
        out += line;
        out += close;
    }
    return cueOpen + out + cueClose;
}

}  // namespace

void SubBody(const QString& text, const TImportOptions& options, TImportText& out) {
    // Rate 0: the rate the file declares, else 23.976.
    if (options.FrameRate != 0) CheckFrameRate(options.FrameRate);
    TRegExpr& re = SubCuePattern();
    double rate = options.FrameRate;
    bool firstCue = true;
    // Frame numbers are read in 64 bits: a frame beyond 2,147,483 times 1,000 does not fit 32.
    auto frameMs = [&rate](const QString& digits) -> int64_t {
        int64_t frame = 0;
        if (!ReadNumber(digits, frame)) return INT64_MAX;
        return RoundHalfEven(double(frame * 1000) / rate);
    };
    ForEachLine(text, [&](QStringView line) {
        const QStringView t = TrimLeadingBlanks(line);
        if (t.isEmpty() || t[0] != u'{') return;
        if (!re.Exec(line.toString())) {
            // A line of frames in braces that does not read is a cue left out.
            if (t.size() > 1 && t[1].isDigit()) ++out.OutOfRange;
            return;
        }
        if (firstCue) {
            firstCue = false;
            const double declared = DeclaredRate(re.Match(3), re.Match(1));
            if (declared > 0) {
                if (rate == 0) rate = declared;
                out.FrameRate = rate;
                return;
            }
            if (rate == 0) rate = 23.976;
        }
        const int64_t start = frameMs(re.Match(1));
        const int64_t end = frameMs(re.Match(2));
        if (!IsTimeValue(start) || !IsTimeValue(end)) {
            ++out.OutOfRange;
            return;
        }
        AddSyncStart(out, start);
        const QString cue = re.Match(3);
        AddLine(out, SubCueText(HasSamiStructure(cue) ? EscapeSamiStructure(cue) : cue));
        AddSyncClear(out, end);
        ++out.Cues;
    });
    out.FrameRate = rate == 0 ? 23.976 : rate;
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

using namespace convert;

double SubDeclaredFrameRate(const QString& text) {
    TRegExpr& re = SubCuePattern();
    double rate = 0;
    bool seen = false;
    ForEachLine(text, [&](QStringView line) {
        const QStringView t = TrimLeadingBlanks(line);
        if (seen || t.isEmpty() || t[0] != u'{' || !re.Exec(line.toString())) return;
        seen = true;
        rate = DeclaredRate(re.Match(3), re.Match(1));
    });
    return rate;
}
