// SSA/ASS import: script header and styles into a comment of the SAMI header, dialogue events sorted
// by time into sync pairs, basic override codes into HTML tags.
#include <algorithm>
#include <vector>

#include "convert/ConvertUtil.h"
#include "document/RegExpr.h"

namespace convert {

namespace {

enum class TAssSection { None, ScriptInfo, Styles, Events };

struct TAssEvent {
    int64_t Start, End;
    QString Text;
};

// "c&H" colour digits (blue, green, red; alpha first when there are eight) as red-green-blue.
QString AssColour(QStringView digits) {
    for (QChar c : digits)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F) return QString();
    if (digits.isEmpty() || digits.size() > 8) return QString();
    QString bgr = digits.right(6).toString().rightJustified(6, QLatin1Char('0'));
    return (bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.left(2)).toUpper();
}

QString OverrideTag(QStringView code) {
    if (code == u"b1") return QStringLiteral("<b>");
    if (code == u"b0") return QStringLiteral("</b>");
    if (code == u"i1") return QStringLiteral("<i>");
    if (code == u"i0") return QStringLiteral("</i>");
    if (code == u"u1") return QStringLiteral("<u>");
    if (code == u"u0") return QStringLiteral("</u>");
    if (code.startsWith(u"fn")) return QStringLiteral("<font face=\"%1\">").arg(code.sliced(2));
    if (code.startsWith(u"fs")) return QStringLiteral("<font size=\"%1pt\">").arg(code.sliced(2));
    if (code.startsWith(u"c&H") && code.size() > 3 && code.endsWith(u'&')) {
        const QString rgb = AssColour(code.sliced(3, code.size() - 4));
        if (!rgb.isEmpty()) return QStringLiteral("<font color=\"#%1\">").arg(rgb);
    }
    return QString();
}

}  // namespace

// The event text with line-break escapes and the basic override blocks turned into HTML.
QString AssTextToHtml(QStringView text) {
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < n && (text[i + 1] == u'N' || text[i + 1] == u'n')) {
            out += QStringView(u"<br>\r\n");
            ++i;
        } else if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close < 0) {
                // Never closed: the rest is text.
                out += text.sliced(i);
                break;
            }
            // A block without a leading backslash is a comment; blocks of several codes match no
            // tag and go as well.
            if (i + 1 < close && text[i + 1] == u'\\') out += OverrideTag(text.sliced(i + 2, close - i - 2));
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}

void AssBody(const QString& text, const TImportOptions&, TImportText& out) {
    // The template's header loses its body line and its head end: the script's lines go before them.
    QStringList header = out.Header;
    for (qsizetype i = header.size() - 1; i >= 0; --i) {
        if (header[i].contains(QLatin1String("<BODY"), Qt::CaseInsensitive)) {
            header.removeAt(i);
        } else if (header[i].contains(QLatin1String("</HEAD>"), Qt::CaseInsensitive)) {
            header.removeAt(i);
            break;
        }
    }
    for (const QString& l : header) AddLine(out, l);
    AddLine(out, u"<!-- SSA/ASS File Info");

    TAssSection section = TAssSection::None;
    int startField = 1, endField = 2, textField = 9, lastField = 9;
    std::vector<TAssEvent> events;
    TRegExpr timeRe(QStringLiteral("^(\\d+):(\\d{2}):(\\d{2}).(\\d{2})$"));
    auto timeOf = [&](QStringView field, int64_t& ms) {
        if (!timeRe.Exec(field.trimmed().toString())) return false;
        int64_t v[4];
        for (int i = 0; i < 4; ++i)
            if (!ReadNumber(timeRe.Match(i + 1), v[i])) v[i] = INT64_MAX / 2;
        ms = ClockToMs(v[0], v[1], v[2], v[3] * 10);
        return true;
    };
    ForEachLine(text, [&](QStringView raw) {
        // Scripts are often indented; their readers ignore leading white space.
        const QStringView line = TrimLeadingBlanks(raw);
        if (line.isEmpty()) return;
        if (line[0] == u';' || line[0] == u'!') return;
        if (line[0] == u'[') {
            if (line.startsWith(u"[Script info]", Qt::CaseInsensitive)) {
                AddLine(out, line);
                section = TAssSection::ScriptInfo;
            } else if (line.contains(u"Styles", Qt::CaseInsensitive)) {
                AddLine(out, line);
                section = TAssSection::Styles;
            } else if (line.startsWith(u"[Events]", Qt::CaseInsensitive)) {
                section = TAssSection::Events;
            } else {
                // [Fonts], [Graphics]...: embedded data must not run on into the previous section.
                section = TAssSection::None;
            }
            return;
        }
        switch (section) {
            case TAssSection::None: return;
            case TAssSection::ScriptInfo:
                for (const char16_t* key :
                     {u"Title", u"Original", u"ScriptType", u"Play", u"Synch", u"Script", u"Update"})
                    if (line.startsWith(QStringView(key), Qt::CaseInsensitive)) {
                        AddLine(out, line);
                        return;
                    }
                return;
            case TAssSection::Styles:
                if (!IsBlankLine(line)) AddLine(out, line);
                return;
            case TAssSection::Events: break;
        }
        if (line.startsWith(u"Format:", Qt::CaseInsensitive)) {
            const QList<QStringView> items = line.sliced(7).trimmed().split(u',');
            for (qsizetype i = 0; i < items.size(); ++i) {
                const QStringView item = items[i].trimmed();
                if (item.compare(u"Start", Qt::CaseInsensitive) == 0) startField = int(i);
                if (item.compare(u"End", Qt::CaseInsensitive) == 0) endField = int(i);
                if (item.compare(u"Text", Qt::CaseInsensitive) == 0) textField = int(i);
            }
            lastField = int(items.size()) - 1;
            return;
        }
        if (!line.startsWith(u"Dialogue:", Qt::CaseInsensitive)) return;
        const QStringView rest = line.sliced(9);
        // Start of each field up to the last one of the layout; the text field runs to the end.
        std::vector<qsizetype> starts;
        qsizetype p = 0;
        while (p < rest.size() && (rest[p] == u' ' || rest[p] == u'\t')) ++p;
        starts.push_back(p);
        while (int(starts.size()) <= lastField) {
            const qsizetype comma = rest.indexOf(u',', starts.back());
            if (comma < 0) {
                ++out.OutOfRange;  // fewer fields than the layout has: an event that does not read
                return;
            }
            starts.push_back(comma + 1);
        }
        auto field = [&](int index) {
            const qsizetype from = starts[size_t(index)];
            if (index >= lastField) return rest.sliced(from);
            return rest.sliced(from, starts[size_t(index) + 1] - 1 - from);
        };
        if (startField > lastField || endField > lastField || textField > lastField) return;
        TAssEvent e;
        if (!timeOf(field(startField), e.Start) || !timeOf(field(endField), e.End)) {
            ++out.OutOfRange;
            return;
        }
        if (!IsTimeValue(e.Start) || !IsTimeValue(e.End)) {
            ++out.OutOfRange;
            return;
        }
        e.Text = AssTextToHtml(field(textField));
        if (HasSamiStructure(e.Text)) e.Text = EscapeSamiStructure(e.Text);
        events.push_back(std::move(e));
    });
    AddLine(out, u"-->");
    AddLine(out, u"</HEAD>");
    AddLine(out, u"<BODY>");
    // By time as numbers (text order puts 10:00:00 before 9:59:59); equal times keep file order.
    std::stable_sort(events.begin(), events.end(), [](const TAssEvent& a, const TAssEvent& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
    });
    for (const TAssEvent& e : events) {
        AddSyncStart(out, e.Start);
        AddLine(out, e.Text);
        AddSyncClear(out, e.End);
    }
    out.Cues += int(events.size());
}

}  // namespace convert
