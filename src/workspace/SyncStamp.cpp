// Sync stamping rules: line tests, tag replacement and the plans of F2 and F3 in the text view.
#include "workspace/SyncStamp.h"

#include "document/uTimeCode.h"

#include <algorithm>
#include <cmath>

bool IsSyncLine(const QString& line) { return line.startsWith(QLatin1String("<SYNC"), Qt::CaseInsensitive); }

bool IsBlankLine(const QString& line) {
    // Any character below 33 counts as blank: spaces, tabs, CR, LF and other control characters.
    for (const QChar c : line)
        if (c.unicode() >= 33) return false;
    return true;
}

bool IsClearingLine(const QString& line) {
    if (!IsSyncLine(line)) return false;
    // With no ">" at all, gt is -1 and the whole line is compared, which cannot match because it
    // starts with "<SYNC".
    const int gt = line.lastIndexOf(QLatin1Char('>'));
    return QStringView(line).mid(gt + 1).trimmed().compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) == 0;
}

bool IsOpenEndedLine(const QString& line) {
    if (IsBlankLine(line)) return true;
    // Trailing whitespace is cut first, so a tag followed by spaces or a CR still counts as the
    // line's end.
    int end = line.size();
    while (end > 0 && line[end - 1].isSpace()) --end;
    if (end == 0 || line[end - 1] != u'>') return false;
    const int lt = line.lastIndexOf(QLatin1Char('<'), end - 1);
    if (lt < 0 || lt + 1 >= end) return false;
    const QStringView tag = QStringView(line).mid(lt, end - lt);
    if (tag.size() < 2 || tag[1] == u'/') return false;  // a closing tag ends the line's text
    // The FONT and BR tests are prefix tests, so attributes after the name do not matter.
    const QStringView name = tag.mid(1);
    if (name.startsWith(QLatin1String("FONT"), Qt::CaseInsensitive) ||
        name.startsWith(QLatin1String("BR"), Qt::CaseInsensitive))
        return true;
    // A one-letter tag is recognised by what follows its letter: "<P>" and "<P Class=X>" pass,
    // while "<SPAN>" (second character 'P') does not.
    const QChar second = tag.size() > 2 ? tag[2] : QChar();
    return second == u' ' || second == u'/' || second == u'>' || second == u'\t';
}

bool LineSyncValue(const QString& line, int& value) {
    const int32_t v = SyncValueOfTag(line);
    // Value is written only on success; on false the caller's variable keeps what it held.
    if (v == NO_SYNC_VALUE) return false;
    value = v;
    return true;
}

QString SyncTagReplacement(const QString& line, int t, const QString& lang) {
    const int first = line.indexOf(QLatin1Char('>'));
    const int second = first < 0 ? -1 : line.indexOf(QLatin1Char('>'), first + 1);
    // Both of the first two tags are dropped whatever they are: "<SYNC Start=100><P
    // Class=KRCC>Hello" becomes the new pair of tags followed by "Hello".
    if (second >= 0) return QStringLiteral("<SYNC Start=%1><P Class=%2>").arg(t).arg(lang) + line.mid(second + 1);
    // Only the SYNC tag on this line: a second SYNC tag in front of it would leave two on one line.
    if (first >= 0 && IsSyncLine(line)) return QStringLiteral("<SYNC Start=%1>").arg(t) + line.mid(first + 1);
    // With no ">" at all, or a single ">" on a line that is not a sync line, the whole line is
    // kept after the new tags.
    return QStringLiteral("<SYNC Start=%1><P Class=%2>").arg(t).arg(lang) + line;
}

namespace {

// An index outside the text reads as "", which IsBlankLine counts as blank and IsSyncLine rejects.
QString LineAt(const TLineSource& lines, int i) { return i >= 0 && i < lines.Count ? lines.Line(i) : QString(); }

bool StartsWithSyncTag(const QString& line) {
    return line.left(5).compare(QLatin1String("<SYNC"), Qt::CaseInsensitive) == 0;
}

// From line From on, the first line that is neither a "<SYNC" line nor blank (Count when the text ends first).
int SkipTagsAndBlanks(const TLineSource& lines, int from, int count) {
    // A negative start is treated as 0.
    int i = std::max(0, from);
    while (i < count) {
        const QString l = LineAt(lines, i);
        if (!StartsWithSyncTag(l) && !IsBlankLine(l)) break;
        ++i;
    }
    return i;
}

}  // namespace

TTextStampPlan PlanTextSync(const TLineSource& lines, int caretLine, bool caretAtLineEnd, bool replaceMode,
                            bool stayMode, int t, const QString& lang) {
    TTextStampPlan plan;
    const int L = caretLine;
    int target = -1;
    if (replaceMode) {
        // The upward search starts on the next line when the caret is at the end of its line, on
        // the caret's line when that line is a sync line, and otherwise on the line above, capped
        // at the last line.
        int n = caretAtLineEnd ? L + 1 : (IsSyncLine(LineAt(lines, L)) ? L : L - 1);
        n = std::min(n, lines.Count - 1);
        while (n >= 0 && !IsSyncLine(LineAt(lines, n))) --n;
        if (n >= 0) {
            // A clearing line is not re-stamped; the sync line right after it is, if there is one,
            // and otherwise target stays -1 and a new line is inserted.
            if (!IsClearingLine(LineAt(lines, n)))
                target = n;
            else if (IsSyncLine(LineAt(lines, n + 1)))
                target = n + 1;
        }
    }
    int count = lines.Count;
    int i;
    // The text after the change, for the caret walk: an inserted line shifts the lines below it.
    std::function<QString(int)> after;
    if (target >= 0) {
        plan.Kind = TTextStampPlan::skReplace;
        plan.Line = target;
        plan.Text = SyncTagReplacement(LineAt(lines, target), t, lang);
        i = target;
        // The lambdas capture plan, target and i by reference; they are only called before this
        // function returns.
        after = [&](int k) { return k == target ? plan.Text : LineAt(lines, k); };
    } else {
        i = L;
        while (i < lines.Count && (IsSyncLine(LineAt(lines, i)) || IsBlankLine(LineAt(lines, i)))) ++i;
        // The caret lies before the end of line i unless it stands at the end of that very line.
        if (i == L && caretAtLineEnd) ++i;
        // Capped at Count, so with no text line below the caret the tag is appended.
        i = std::min(i, lines.Count);
        plan.Kind = TTextStampPlan::skInsert;
        plan.Line = i;
        plan.Text = QStringLiteral("<SYNC Start=%1><P Class=%2>").arg(t).arg(lang);
        ++count;
        // Lines at or after the inserted one read from the original line one above.
        after = [&](int k) { return k == i ? plan.Text : LineAt(lines, k < i ? k : k - 1); };
    }
    TLineSource now{count, after};
    if (stayMode) {
        // In stay mode the caret goes to the start of the first text line from i on in the changed
        // text.
        plan.CaretLine = std::min(SkipTagsAndBlanks(now, i, count), count - 1);
        plan.CaretAtEnd = false;
        return plan;
    }
    int k = i + 1;
    // After a replace, the caret goes to the end of the line before the next sync line; if that
    // sync line comes right after the target, the caret goes to the end of the target itself.
    if (plan.Kind == TTextStampPlan::skReplace) {
        // The line before the next sync line, or the last line.
        while (k < count && !IsSyncLine(after(k))) ++k;
        k = k - 1;
    } else {
        while (k < count && (IsOpenEndedLine(after(k)) || IsClearingLine(after(k)))) ++k;
    }
    plan.CaretLine = std::clamp(k, 0, count - 1);
    plan.CaretAtEnd = true;
    return plan;
}

TTextStampPlan PlanTextClearSync(const TLineSource& lines, int caretLine, bool replaceMode, int t,
                                 const QString& lang) {
    TTextStampPlan plan;
    // i becomes the first text line at or after the caret, as in PlanTextSync's insert.
    int i = caretLine;
    while (i < lines.Count && (IsSyncLine(LineAt(lines, i)) || IsBlankLine(LineAt(lines, i)))) ++i;
    int work = -1;
    bool searchEnded = false;
    if (replaceMode) {
        int k = i + 1;
        for (; k < lines.Count; ++k) {
            const QString l = LineAt(lines, k);
            if (IsClearingLine(l)) {
                plan.Kind = TTextStampPlan::skReplace;
                plan.Line = k;
                plan.Text = SyncTagReplacement(l, t, lang);
                work = k;
                break;
            }
            // The search only passes open-ended lines; another sync line or the caption's last
            // line ends it without a match.
            if (IsSyncLine(l) || !IsOpenEndedLine(l)) break;
        }
        // The text ended while only open-ended lines followed: nothing is written.
        searchEnded = work < 0 && k >= lines.Count;
    }
    // When the search ran off the end of the text, Kind stays skNone and only the caret moves.
    int count = lines.Count;
    std::function<QString(int)> after = [&](int k) { return LineAt(lines, k); };
    if (work < 0 && !searchEnded) {
        // The clearing line goes right after line i, or is appended when no text line was found.
        work = std::min(i + 1, lines.Count);
        plan.Kind = TTextStampPlan::skInsert;
        plan.Line = work;
        plan.Text = QStringLiteral("<SYNC Start=%1><P Class=%2>&nbsp;").arg(t).arg(lang);
        ++count;
        after = [&, work](int k) { return k == work ? plan.Text : LineAt(lines, k < work ? k : k - 1); };
    } else if (work < 0) {
        work = i;
    } else {
        after = [&, work](int k) { return k == work ? plan.Text : LineAt(lines, k); };
    }
    TLineSource now{count, after};
    // The caret goes to the start of the next text line after the written (or skipped) line;
    // max(0, count - 1) keeps the clamp valid for an empty text.
    plan.CaretLine = std::clamp(SkipTagsAndBlanks(now, work + 1, count), 0, std::max(0, count - 1));
    plan.CaretAtEnd = false;
    return plan;
}

bool HasCaptionAhead(const TLineSource& lines, int caretLine, bool caretAtLineEnd) {
    int i = std::max(0, caretLine);
    // At the end of a text line that line is already passed over, so the search starts on the next
    // one.
    if (caretAtLineEnd && i < lines.Count) {
        const QString l = LineAt(lines, i);
        if (!IsSyncLine(l) && !IsBlankLine(l)) ++i;
    }
    while (i < lines.Count && (IsSyncLine(LineAt(lines, i)) || IsBlankLine(LineAt(lines, i)))) ++i;
    if (i >= lines.Count) return false;
    // A closing BODY or SAMI tag, even indented, is not counted as a caption.
    const QString l = LineAt(lines, i).trimmed();
    return !l.startsWith(QLatin1String("</BODY"), Qt::CaseInsensitive) &&
           !l.startsWith(QLatin1String("</SAMI"), Qt::CaseInsensitive);
}

bool IsNumericRow(const QString& sync) {
    return !sync.isEmpty() && (sync[0] == u'-' || (sync[0] >= u'0' && sync[0] <= u'9'));
}

bool IsClearingRow(const QString& sync, const QString& text) {
    return IsNumericRow(sync) && (text.isEmpty() || text == QLatin1String("&nbsp;"));
}

bool ConvertTimeText(const QString& input, QString& answer) {
    // Every other character is dropped: "1 500ms" keeps "1500".
    QString kept;
    for (const QChar c : input)
        if (c == u',' || c == u'.' || c == u':' || c == u';' || (c >= u'0' && c <= u'9')) kept += c;
    if (kept.isEmpty()) {
        answer.clear();
        return true;
    }
    if (kept.contains(u':')) {
        answer = QString::number(ParseClockTime(input));
        return true;
    }
    bool ok = false;
    // A number with "," or "." left in it, such as "1,500", or one too large for 64 bits fails
    // here, and the answer is untouched.
    const qint64 ms = kept.toLongLong(&ok);
    if (!ok) return false;
    answer = MsToSrtTime(ms);
    return true;
}

qint64 TEventTimeMap::Map(quint64 stampMs, qint64 seenNs) {
    constexpr qint64 kMs = 1000000;
    // A stamp of 0 gives -1, which PositionAtEvent reads as having no event time.
    if (stampMs == 0) return -1;
    // The monotonic clock's milliseconds: the stamp lies a little before the moment seen, modulo 2^32.
    const quint32 seenMs = quint32(quint64(seenNs / kMs));
    const quint32 behind = seenMs - quint32(stampMs);
    if (behind <= 60000) {
        // The stamp drops the fraction of its millisecond: the middle of it is the best guess.
        const qint64 at = (seenNs / kMs - qint64(behind)) * kMs + kMs / 2;
        return std::min(at, seenNs);
    }
    const qint64 offset = seenNs - qint64(stampMs) * kMs;
    // A stamp going backwards means a new clock (a restarted display server): tie it afresh.
    if (!fTied || offset < fOffsetNs || stampMs < fLastStamp) fOffsetNs = offset;
    fTied = true;
    fLastStamp = stampMs;
    return std::min(qint64(stampMs) * kMs + fOffsetNs, seenNs);
}

qint64 PositionAtEvent(qint64 positionNs, qint64 readNs, qint64 eventNs, double rate, bool advancing) {
    if (eventNs < 0 || !advancing || eventNs >= readNs || rate <= 0) return positionNs;
    // The wall time is scaled by the rate: 200 ms between the event and the reading at rate 1.5
    // moves the position back 300 ms.
    const qint64 back = qint64(std::llround(double(readNs - eventNs) * rate));
    return std::max<qint64>(0, positionNs - back);
}
