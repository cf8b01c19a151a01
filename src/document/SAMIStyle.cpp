// Style sheet parsing and formatting.
#include "SAMIStyle.h"

namespace {

// Every code unit at or below U+0020 counts as blank, control characters and NUL included.
inline bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

inline bool IsSelectorStart(QChar c) {
    const char16_t u = c.unicode();
    return u == u'#' || u == u'.' || u == u'_' || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

inline bool IsSelectorChar(QChar c) { return IsSelectorStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }

QString TrimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.mid(b, e - b).toString();
}

}  // namespace

// ---- TSAMIStyleItem ----

TSAMIStyleItem::TSAMIStyleItem() { fStyles.NameValueSeparator = QLatin1Char(':'); }

// Delegating first sets the ':' separator, which the lines Put writes rely on.
TSAMIStyleItem::TSAMIStyleItem(const QString& aName, const QString& aValue) : TSAMIStyleItem() { Put(aName, aValue); }

TSAMIStyleItem::TSAMIStyleItem(const QString& aText) : TSAMIStyleItem() { SetText(aText); }

int TSAMIStyleItem::IndexOfName(const QString& aName) const { return fStyles.IndexOfName(aName); }

bool TSAMIStyleItem::Exists(const QString& aName) const { return IndexOfName(aName) >= 0; }

QString TSAMIStyleItem::Get(const QString& aName) const {
    const int i = IndexOfName(aName);
    // A missing name and an empty value both give an empty text here; the bool overload tells them
    // apart.
    return i < 0 ? QString() : fStyles.ValueFromIndex(i);
}

bool TSAMIStyleItem::Get(const QString& aName, QString& aValue) const {
    const int i = IndexOfName(aName);
    if (i < 0) return false;
    aValue = fStyles.ValueFromIndex(i);
    return true;
}

int TSAMIStyleItem::GetValues(const QString& aName, TStrList& values) const {
    values.Clear();
    const int i = IndexOfName(aName);
    if (i < 0) return 0;
    values.SetCssValueText(fStyles.ValueFromIndex(i));
    return values.Count();
}

void TSAMIStyleItem::Put(const QString& aName, const QString& aValue) {
    if (aName.isEmpty()) return;
    const int i = IndexOfName(aName);
    const QString line = aName + QLatin1Char(':') + aValue;
    // A new name goes at the end; a known one is rewritten in place, keeping its order.
    if (i < 0)
        fStyles.Add(line);
    else
        fStyles.SetStrings(i, line);
}

void TSAMIStyleItem::Put(const QString& aName, const QString& aValue, int aIndex) {
    TStrList values;
    // Only lists of two or more items are edited item by item; a single value is replaced whole,
    // whatever aIndex is.
    if (GetValues(aName, values) >= 2) {
        if (aIndex >= 0 && aIndex < values.Count())
            values.SetStrings(aIndex, aValue);
        else
            values.Add(aValue);
        Put(aName, values.CssValueText());
    } else {
        Put(aName, aValue);
    }
}

void TSAMIStyleItem::Put(const QString& aAttr) { Put(aAttr, 0, aAttr.size()); }

void TSAMIStyleItem::Put(const QString& s, qsizetype startA, qsizetype endA) {
    startA = qBound<qsizetype>(0, startA, s.size());
    // endA is kept at or after startA, so the lengths below are never negative.
    endA = qBound<qsizetype>(startA, endA, s.size());
    const qsizetype colon = s.indexOf(QLatin1Char(':'), startA);
    // The colon must lie after startA and before endA: "a;b:c" cut to "a" finds its colon at 3,
    // past endA 1, and is dropped, as is ":x", which has no name.
    if (colon <= startA || colon >= endA) return;
    Put(TrimBlanks(QStringView(s).mid(startA, colon - startA)),
        TrimBlanks(QStringView(s).mid(colon + 1, endA - colon - 1)));
}

void TSAMIStyleItem::SetText(const QString& aText) {
    fStyles.Clear();
    qsizetype start = 0;
    while (true) {
        const qsizetype semi = aText.indexOf(QLatin1Char(';'), start);
        const qsizetype end = semi < 0 ? aText.size() : semi;
        // The piece after a final ';' is empty and Put drops it, so a trailing ';' adds nothing.
        Put(aText, start, end);
        if (semi < 0) break;
        start = semi + 1;
    }
}

QString TSAMIStyleItem::GetLine(int& index, int lineWidth) const {
    QString line;
    bool first = true;
    while (index < Count() && (lineWidth > 0 || first)) {
        const QString& p = fStyles[index];
        if (!first) line += QLatin1Char(' ');
        line += p;
        line += QLatin1Char(';');
        // Each property costs its length plus ';' and, after the first, a space; the width is
        // checked before adding, so a line may overshoot: width 10 takes "a:b" (10-4=6), then
        // "cc:dd" (6-7=-1), and stops.
        lineWidth -= static_cast<int>(p.size()) + (first ? 1 : 2);
        first = false;
        ++index;
    }
    return line;
}

QString TSAMIStyleItem::Text() const {
    int index = 0;
    return GetLine(index, INT32_MAX);
}

// ---- TSAMIStyle ----

int TSAMIStyle::IndexOf(const QString& aClass) const {
    // Linear and caseless; with duplicates the first wins.
    for (int i = 0; i < Count(); ++i)
        if (fStyle[i].first.compare(aClass, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TSAMIStyleItem* TSAMIStyle::Find(const QString& aClass) const {
    const int i = IndexOf(aClass);
    return i < 0 ? nullptr : Item(i);
}

int TSAMIStyle::Add(const QString& aClass, std::unique_ptr<TSAMIStyleItem> item) {
    fStyle.emplace_back(aClass, std::move(item));
    // There is no check for an existing selector: a duplicate is appended, and lookups still find
    // the earlier one.
    return Count() - 1;
}

TSAMIStyleItem* TSAMIStyle::Ensure(const QString& aClass) {
    if (TSAMIStyleItem* item = Find(aClass)) return item;
    return Item(Add(aClass, std::make_unique<TSAMIStyleItem>()));
}

QString TSAMIStyle::GetValue(const QString& aClass, const QString& aAttrNm) const {
    const TSAMIStyleItem* item = Find(aClass);
    return item ? item->Get(aAttrNm) : QString();
}

void TSAMIStyle::SetValue(const QString& aClass, const QString& aAttrNm, const QString& aValue) {
    Ensure(aClass)->Put(aAttrNm, aValue);
}

void TSAMIStyle::SetValue(const QString& aClass, const QString& aAttrNm, const QString& aValue, int aIndex) {
    Ensure(aClass)->Put(aAttrNm, aValue, aIndex);
}

void TSAMIStyle::SetClass(const QString& aClass, const QString& aAttrs) {
    // An existing rule keeps its place, a P rule included; only a new P is put first.
    if (TSAMIStyleItem* item = Find(aClass)) {
        item->SetText(aAttrs);
        return;
    }
    auto item = std::make_unique<TSAMIStyleItem>(aAttrs);
    // The paragraph rule leads the sheet.
    if (aClass.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0)
        fStyle.emplace(fStyle.begin(), aClass, std::move(item));
    else
        Add(aClass, std::move(item));
}

QString TSAMIStyle::Text() const {
    QString out;
    for (const auto& [sel, item] : fStyle) {
        if (!out.isEmpty()) out += QLatin1String("\r\n");
        if (item->Count() == 0) {
            out += sel + QLatin1String(" {}");
            continue;
        }
        // The room left after the selector and its " {" and "}": for "P" that is 58.
        const int width = 62 - static_cast<int>(sel.size()) - 3;
        int index = 0;
        out += sel + QLatin1String(" {") + item->GetLine(index, width);
        while (index < item->Count()) {
            out += QLatin1String("\r\n");
            // Continuation lines are indented by the selector's length plus two, to line up under
            // the first property.
            out += QString(sel.size() + 2, QLatin1Char(' '));
            out += item->GetLine(index, width);
        }
        out += QLatin1Char('}');
    }
    // Strips trailing blanks; an empty sheet gives an empty text.
    qsizetype e = out.size();
    while (e > 0 && IsBlank(out[e - 1])) --e;
    out.truncate(e);
    return out;
}

void TSAMIStyle::SetText(const QString& text) { Parse(text, 0, text.size()); }

void TSAMIStyle::SetStyleFind(const QString& s) {
    const qsizetype tag = s.indexOf(QLatin1String("<Style"), 0, Qt::CaseInsensitive);
    const qsizetype gt = tag < 0 ? -1 : s.indexOf(QLatin1Char('>'), tag);
    // No "<Style", no '>' after it, or nothing after that '>' leaves the sheet empty.
    if (gt < 0 || gt + 1 >= s.size()) {
        Clear();
        return;
    }
    const qsizetype close = s.indexOf(QLatin1String("</Style"), gt + 1, Qt::CaseInsensitive);
    // Without a closing tag the block runs to the end of the text.
    Parse(s, gt + 1, close < 0 ? s.size() : close);
}

void TSAMIStyle::Parse(const QString& text, qsizetype p, qsizetype end) {
    Clear();
    // Stops at a NUL so that the loop below can step over it.
    auto skipBlanks = [&] {
        while (p < end && IsBlank(text[p]) && text[p].unicode() != 0) ++p;
    };
    skipBlanks();
    // An opening tag such as <Style ...> before the rules is skipped to its '>'; "<!" is not, and
    // "<!--" is later passed over as an ordinary word.
    if (p + 1 < end && text[p] == QLatin1Char('<') && text[p + 1] != QLatin1Char('!')) {
        const qsizetype gt = text.indexOf(QLatin1Char('>'), p);
        // With no '>' inside the block, the rest of the block is taken as the tag.
        p = (gt < 0 || gt >= end) ? end : gt + 1;
        skipBlanks();
    }
    while (p < end) {
        if (IsSelectorStart(text[p])) {
            const qsizetype w = p;
            while (p < end && !IsBlank(text[p])) ++p;
            bool selector = true;
            // The first character was checked at the branch; the rest must be selector characters.
            for (qsizetype k = w + 1; k < p && selector; ++k) selector = IsSelectorChar(text[k]);
            if (selector) {
                const QString sel = text.mid(w, p - w);
                skipBlanks();
                if (p < end && text[p] == QLatin1Char('{')) {
                    // The closing brace may lie beyond the block; without one the rule runs to the block's end.
                    const qsizetype close = text.indexOf(QLatin1Char('}'), p + 1);
                    const qsizetype stop = close < 0 ? end : close;
                    // The text between the braces is split into declarations by TSAMIStyleItem's
                    // SetText.
                    Add(sel, std::make_unique<TSAMIStyleItem>(text.mid(p + 1, stop - p - 1)));
                    p = close < 0 ? end : close + 1;
                } else {
                    // A selector with no '{' after it gets a rule with no properties.
                    Add(sel, std::make_unique<TSAMIStyleItem>());
                }
            }
        } else {
            // Always move on by one at least: a NUL is "at or below U+0020" and would stall the walk.
            ++p;
            while (p < end && !IsBlank(text[p])) ++p;
        }
        skipBlanks();
    }
}
