// SubRip: the SRT import and export, and the SubRip text import (centisecond times, "[br]" breaks),
// which reads cues with the same line-by-line state machine.
#include "convert/ConvertUtil.h"
#include "convert/SubtitleFormats.h"
#include "document/RegExpr.h"
#include "document/SAMIFile.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

namespace convert {

namespace {

// Cue times of one time line; false when the line is not a cue start.
using TTimeLine = bool (*)(QStringView line, int64_t& start, int64_t& end);

bool SrtTimeLine(QStringView line, int64_t& start, int64_t& end) {
    // Most lines are text; the arrow with its single spaces is part of every time line.
    if (!line.contains(u" --> ")) return false;
    thread_local TRegExpr re(QStringLiteral(
        "^[ \\t]*(\\d+):(\\d{1,2}):(\\d{1,2}),(\\d{3}) --> (\\d+):(\\d{1,2}):(\\d{1,2}),(\\d{3})[ \\t]*"));
    if (!re.Exec(line.toString())) return false;
    int64_t v[8];
    for (int i = 0; i < 8; ++i)
        if (!ReadNumber(re.Match(i + 1), v[i])) v[i] = INT64_MAX / 2;
    start = ClockToMs(v[0], v[1], v[2], v[3]);
    end = ClockToMs(v[4], v[5], v[6], v[7]);
    return true;
}

// The fraction after the period as milliseconds: tenths, hundredths or milliseconds by its number of
// digits, further digits ignored (as clock times are read everywhere in the program).
int64_t FractionMs(QStringView digits) {
    int64_t ms = 0;
    for (int i = 0; i < 3; ++i) ms = ms * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return ms;
}

bool SubRipTimeLine(QStringView line, int64_t& start, int64_t& end) {
    const QStringView t = TrimLeadingBlanks(line);
    if (t.isEmpty() || t[0] < u'0' || t[0] > u'9' || !t.contains(u',')) return false;
    thread_local TRegExpr re(
        QStringLiteral("^[ \\t]*(\\d+):(\\d+):(\\d+)\\.(\\d+),(\\d+):(\\d+):(\\d+)\\.(\\d+)[ \\t]*"));
    if (!re.Exec(line.toString())) return false;
    int64_t v[8];
    bool ok = true;
    for (int i : {0, 1, 2, 4, 5, 6}) ok = ReadNumber(re.Match(i + 1), v[i]) && ok;
    if (!ok) {
        start = end = INT64_MAX;
        return true;
    }
    start = ClockToMs(v[0], v[1], v[2], FractionMs(re.Match(4)));
    end = ClockToMs(v[4], v[5], v[6], FractionMs(re.Match(8)));
    return true;
}

// Between cues, the first text line of a cue, further text lines, or the lines of a cue left out
// because its times do not fit.
enum class TCueState { Between, First, Further, Skipping };

template <class TextLine>
void CueMachine(const QString& text, TImportText& out, TTimeLine timeLine, TextLine&& addText) {
    TCueState state = TCueState::Between;
    int64_t start = 0, end = 0;
    ForEachLine(text, [&](QStringView line) {
        switch (state) {
            case TCueState::Between:
                if (!timeLine(line, start, end)) return;
                if (!IsTimeValue(start) || !IsTimeValue(end)) {
                    ++out.OutOfRange;
                    state = TCueState::Skipping;
                    return;
                }
                AddSyncStart(out, start);
                ++out.Cues;
                state = TCueState::First;
                return;
            case TCueState::Skipping:
                if (IsBlankLine(line)) state = TCueState::Between;
                return;
            case TCueState::First:
                if (IsBlankLine(line)) {
                    // A cue without text clears the screen at its start.
                    AddLine(out, u"&nbsp;");
                    state = TCueState::Between;
                } else {
                    addText(line);
                    state = TCueState::Further;
                }
                return;
            case TCueState::Further:
                if (IsBlankLine(line)) {
                    AddSyncClear(out, end);
                    state = TCueState::Between;
                } else {
                    addText(line);
                }
                return;
        }
    });
    if (state == TCueState::First || state == TCueState::Further) AddSyncClear(out, end);
}

}  // namespace

void SrtBody(const QString& text, const TImportOptions& options, TImportText& out) {
    const bool special = options.SpecialChange;
    QString changed;
    auto addText = [&](QStringView line) {
        out.Sami += line;
        out.Sami += QLatin1String("<br>\r\n");
    };
    if (special && text.contains(QChar(0x00B4))) {
        changed = text;
        changed.replace(QChar(0x00B4), QLatin1Char('\''));
        CueMachine(changed, out, SrtTimeLine, addText);
    } else {
        CueMachine(text, out, SrtTimeLine, addText);
    }
}

void SubRipBody(const QString& text, const TImportOptions&, TImportText& out) {
    CueMachine(text, out, SubRipTimeLine, [&](QStringView line) {
        if (line.contains(u"[br]", Qt::CaseInsensitive)) {
            QString l = line.toString();
            l.replace(QLatin1String("[br]"), QLatin1String("<br>\r\n"), Qt::CaseInsensitive);
            out.Sami += l;
        } else {
            out.Sami += line;
        }
        out.Sami += QLatin1String("<br>\r\n");
    });
}

QStringList ExportCueLines(const QString& paragraphText) {
    QString t;
    // Only a text that begins with a paragraph tag can match; most never reach the pattern.
    if (paragraphText.startsWith(QLatin1Char('<'))) {
        thread_local TRegExpr re(
            QStringLiteral("^(<[ \\t]*P[^>]*>)([^<]*)(<SPANID[^>]*>|<FONT[^>]*>)?(.*?)$"));
        t = re.Exec(paragraphText) ? re.Match(2) + re.Match(4) : paragraphText;
    } else {
        t = paragraphText;
    }
    t = t.trimmed();
    if (t.contains(QLatin1String("<br>"), Qt::CaseInsensitive)) {
        t.replace(QLatin1String("<br>\r\n"), QLatin1String("\r\n"), Qt::CaseInsensitive);
        t.replace(QLatin1String("<br>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    }
    // A blank line inside a cue would end it for every reader of the file.
    QStringList lines;
    ForEachLine(t, [&](QStringView line) {
        if (!IsBlankLine(line)) lines.append(line.toString());
    });
    return lines;
}

}  // namespace convert

using namespace convert;

QString SrtText(const TSAMIFile& doc, int32_t langKind) {
    QString out;
    if (!doc.Filled()) return out;
    int counter = 1;
    ForEachExportCue(doc, langKind, [&](const TExportCue& cue) {
        out += QString::number(counter++);
        out += QLatin1String("\r\n");
        out += MsToSrtTime(cue.Start);
        out += QLatin1String(" --> ");
        out += MsToSrtTime(cue.End);
        out += QLatin1String("\r\n");
        out += ExportCueLines(cue.Paragraph->sText).join(QLatin1String("\r\n"));
        out += QLatin1String("\r\n\r\n");
    });
    return out;
}

bool Write2SRT(const TSAMIFile& doc, const QString& fileName, int32_t langKind) {
    if (!doc.Filled()) return false;
    TTextFormat f;
    f.Encoding = TTextEncoding::encUtf8;
    WriteTextFile(fileName, SrtText(doc, langKind), f);
    return true;
}
