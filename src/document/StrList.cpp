// TStrList: items, sorting, and the text forms (lines, delimited, CSS value lists, name=value).
#include "StrList.h"

#include <algorithm>

#include "document/Errors.h"

namespace {

// Characters from U+0001 to U+0020 count as blanks to skip between items; U+0000 is left out
// because the parsers below treat it as the end of the text.
inline bool IsBlank1To20(QChar c) { return c.unicode() >= 1 && c.unicode() <= 0x20; }

// A quoted item starting at text[pos] (the quote); doubled quotes stand for one. pos ends after the closing quote.
QString ExtractQuoted(const QString& text, qsizetype& pos, QChar quote) {
    QString s;
    // Skip the opening quote, so the quote character itself never becomes part of the item.
    ++pos;
    const qsizetype n = text.size();
    while (pos < n) {
        if (text[pos] == quote) {
            // A doubled quote gives one quote and the walk goes on; with quote ' the text 'it''s'
            // yields it's.
            if (pos + 1 < n && text[pos + 1] == quote) {
                s += quote;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        // If no closing quote comes, the item runs to the end of the text and pos ends at the text
        // size.
        s += text[pos++];
    }
    return s;
}

// Each quote inside is doubled before wrapping: with quote " the item a"b becomes "a""b", which
// ExtractQuoted reads back as a"b.
QString Quoted(const QString& s, QChar quote) {
    QString r = s;
    r.replace(quote, QString(2, quote));
    return quote + r + quote;
}

}  // namespace

// Capacity starts equal to the item count, so the first Add grows it.
TStrList::TStrList(const QStringList& lines) : fItems(lines) { fCapacity = Count(); }

void TStrList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// SetStrings, Insert and Move raise this, because each puts an item at a chosen index.
void TStrList::CheckNotSorted() const {
    if (fSorted) throw EListError(QStringLiteral("Operation not allowed on sorted list"));
}

const QString& TStrList::operator[](int index) const {
    CheckIndex(index);
    return fItems[index];
}

// Unlike SetStrings, this checks only the index, not whether the list is sorted.
QString& TStrList::operator[](int index) {
    CheckIndex(index);
    return fItems[index];
}

void TStrList::SetStrings(int index, const QString& s) {
    CheckNotSorted();
    CheckIndex(index);
    fItems[index] = s;
}

// Sorting, Find and IndexOf all compare through here, so CaseSensitive decides both order and
// equality.
int TStrList::Compare(const QString& a, const QString& b) const {
    return QString::compare(a, b, fCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStrList::Grow() {
    if (Count() < fCapacity) return;
    // Above 64 capacity grows by a quarter, above 8 by 16, otherwise by 4. For example, 100
    // becomes 125, 20 becomes 36 and 0 becomes 4.
    const int delta = fCapacity > 64 ? fCapacity / 4 : (fCapacity > 8 ? 16 : 4);
    SetCapacity(fCapacity + delta);
}

void TStrList::SetCapacity(int capacity) {
    // Capacity never drops below the item count.
    if (capacity < Count()) capacity = Count();
    fCapacity = capacity;
    fItems.reserve(capacity);
}

int TStrList::Add(const QString& s) {
    int index = Count();
    // On a sorted list Find replaces the end index with the insertion point, which lies before any
    // equal items. Duplicates are therefore accepted, and the newest one goes first among its
    // equals.
    if (fSorted) Find(s, index);
    Grow();
    fItems.insert(index, s);
    return index;
}

void TStrList::AddStrings(const TStrList& other) {
    // Each item goes through Add, so on a sorted target the items are placed in order, not
    // appended.
    for (const QString& s : other.fItems) Add(s);
}

void TStrList::Insert(int index, const QString& s) {
    CheckNotSorted();
    // Here index may equal Count, which appends.
    if (index < 0 || index > Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    Grow();
    fItems.insert(index, s);
}

void TStrList::Delete(int index) {
    CheckIndex(index);
    fItems.removeAt(index);
}

void TStrList::Clear() {
    fItems.clear();
    fCapacity = 0;
}

void TStrList::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    fItems.swapItemsAt(a, b);
}

// QList::move shifts the items in between: moving 0 to 2 in a,b,c gives b,c,a.
void TStrList::Move(int from, int to) {
    CheckNotSorted();
    CheckIndex(from);
    CheckIndex(to);
    fItems.move(from, to);
}

int TStrList::IndexOf(const QString& s) const {
    if (fSorted) {
        // Find sets index itself, so its start value does not matter.
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(fItems[i], s) == 0) return i;
    return -1;
}

bool TStrList::Find(const QString& s, int& index) const {
    // Trace with items a,b,b,c and s = b. At mid 1 the items are equal, so hi becomes 0. At mid 0
    // the item is less, so lo becomes 1. The index is then 1, the first b.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(fItems[mid], s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true;  // keep going left: the first of equal items
        }
    }
    // When s is absent, lo is the place that keeps the order; it can equal Count. For s = bb in
    // a,b,b,c it is 3.
    index = lo;
    return found;
}

void TStrList::Sort() {
    // stable_sort keeps items that compare equal, such as A and a without case sensitivity, in
    // their present relative order.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
}

void TStrList::SetCaseSensitive(bool on) {
    if (on == fCaseSensitive) return;
    fCaseSensitive = on;
    // A new comparison can change the order, so a sorted list is sorted again to keep Find valid.
    if (fSorted) Sort();
}

void TStrList::SetSorted(bool on) {
    if (on == fSorted) return;
    // The list is sorted before the flag is set; turning sorting off keeps the present order.
    if (on) Sort();
    fSorted = on;
}

QString TStrList::Text() const {
    qsizetype size = 0;
    // The result is reserved once: each line's length plus two for CR LF, the last line included.
    for (const QString& s : fItems) size += s.size() + 2;
    QString r;
    r.reserve(size);
    for (const QString& s : fItems) {
        r += s;
        r += QLatin1String("\r\n");
    }
    return r;
}

void TStrList::SetText(const QString& text) {
    Clear();
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n') continue;
        fItems.append(text.mid(start, i - start));
        // CR LF counts as one break: a\r\nb gives a,b, while a\r\rb gives a, an empty line, b.
        if (c == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n') ++i;
        start = i + 1;
    }
    // Text ending in a break adds no empty last line: a\n gives just a.
    if (start < n) fItems.append(text.mid(start));
    fCapacity = Count();
    // Items were appended directly, not through Add, so a sorted list is sorted once here.
    if (fSorted) Sort();
}

QString TStrList::DelimitedText() const {
    // A single empty item is written as two quote characters, so it reads back as one empty item
    // and not as an empty list.
    if (Count() == 1 && fItems[0].isEmpty()) return QString(2, QuoteChar);
    QString r;
    for (int i = 0; i < Count(); ++i) {
        const QString& s = fItems[i];
        bool quote = s.contains(QuoteChar) || s.contains(Delimiter);
        // Without StrictDelimiter the reader stops at any character up to U+0020, so such items
        // must be quoted.
        if (!StrictDelimiter)
            for (QChar c : s)
                if (c.unicode() <= 0x20) quote = true;
        if (i > 0) r += Delimiter;
        r += quote ? Quoted(s, QuoteChar) : s;
    }
    return r;
}

void TStrList::SetDelimitedText(const QString& text) {
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && IsBlank1To20(text[p])) ++p;
    // A U+0000 character ends the parse like the end of the text.
    while (p < n && text[p].unicode() != 0) {
        QString s;
        if (text[p] == QuoteChar) {
            s = ExtractQuoted(text, p, QuoteChar);
        } else {
            const qsizetype p1 = p;
            // Without StrictDelimiter, a b,c gives a, b and c; with it, the same text gives a b
            // and c.
            while (p < n && text[p] != Delimiter && text[p].unicode() != 0 &&
                   (StrictDelimiter || text[p].unicode() > 0x20))
                ++p;
            s = text.mid(p1, p - p1);
        }
        Add(s);
        if (!StrictDelimiter)
            while (p < n && IsBlank1To20(text[p])) ++p;
        if (p < n && text[p] == Delimiter) {
            // A delimiter as the last character means a trailing empty item: a, gives a and an
            // empty item.
            if (p + 1 >= n) Add(QString());
            ++p;
            if (!StrictDelimiter)
                while (p < n && IsBlank1To20(text[p])) ++p;
        }
    }
}

QString TStrList::CommaText() const {
    // A copy takes the comma settings, so this list's own Delimiter, QuoteChar and StrictDelimiter
    // stay unchanged.
    TStrList copy(*this);
    copy.Delimiter = QLatin1Char(',');
    copy.QuoteChar = QLatin1Char('"');
    copy.StrictDelimiter = false;
    return copy.DelimitedText();
}

void TStrList::SetCommaText(const QString& text) {
    // The settings are saved and put back after the parse, so only this call uses comma rules.
    const QChar d = Delimiter, q = QuoteChar;
    const bool strict = StrictDelimiter;
    Delimiter = QLatin1Char(',');
    QuoteChar = QLatin1Char('"');
    StrictDelimiter = false;
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
}

QString TStrList::CssValueText() const {
    if (Count() == 1 && fItems[0].isEmpty()) return QStringLiteral("\"\"");
    QString r;
    for (int i = 0; i < Count(); ++i) {
        const QString& s = fItems[i];
        if (i > 0) r += QLatin1Char(',');
        // An item holding a double quote goes in single quotes, with any single quotes inside
        // doubled. Other items are double-quoted only when they hold a blank, a comma or a single
        // quote.
        if (s.contains(QLatin1Char('"'))) {
            r += Quoted(s, QLatin1Char('\''));
            continue;
        }
        bool quote = false;
        for (QChar c : s)
            if (IsBlank1To20(c) || c == QLatin1Char('\'') || c == QLatin1Char(',')) quote = true;
        r += quote ? Quoted(s, QLatin1Char('"')) : s;
    }
    return r;
}

void TStrList::SetCssValueText(const QString& text) {
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && IsBlank1To20(text[p])) ++p;
    while (p < n && text[p].unicode() != 0) {
        QString s;
        if (text[p] == QLatin1Char('"') || text[p] == QLatin1Char('\'')) {
            // The opening character decides which quote closes the item, so 'a"b' and "a'b" both
            // read back whole.
            s = ExtractQuoted(text, p, text[p]);
        } else {
            // Blanks inside an item are kept: a family name of three words is one item.
            const qsizetype p1 = p;
            while (p < n && text[p] != QLatin1Char(',') && text[p].unicode() >= 0x20) ++p;
            s = text.mid(p1, p - p1);
        }
        Add(s);
        while (p < n && IsBlank1To20(text[p])) ++p;
        if (p < n && text[p] == QLatin1Char(',')) {
            // A trailing comma adds a trailing empty item, as in SetDelimitedText.
            if (p + 1 >= n) Add(QString());
            ++p;
            while (p < n && IsBlank1To20(text[p])) ++p;
        } else if (p < n && text[p].unicode() < 0x20 && text[p].unicode() != 0) {
            ++p;  // a control character that is not a blank would otherwise stop the walk
        }
    }
}

QString TStrList::Names(int index) const {
    // operator[] checks the index, so an index out of range raises EListError; a line without the
    // separator has an empty name.
    const QString& s = (*this)[index];
    // The first separator splits the line, so a=b=c has name a and value b=c.
    const qsizetype k = s.indexOf(NameValueSeparator);
    return k < 0 ? QString() : s.left(k);
}

QString TStrList::ValueFromIndex(int index) const {
    const QString& s = (*this)[index];
    const qsizetype k = s.indexOf(NameValueSeparator);
    return k < 0 ? QString() : s.mid(k + 1);
}

int TStrList::IndexOfName(const QString& name) const {
    // Every line is scanned in turn, sorted or not, and the first line whose name matches wins.
    for (int i = 0; i < Count(); ++i) {
        const QString& s = fItems[i];
        const qsizetype k = s.indexOf(NameValueSeparator);
        if (k >= 0 &&
            QStringView(s).left(k).compare(name, fCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TStrList::Values(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStrList::SetValue(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    // An empty value deletes the named line if there is one and otherwise does nothing.
    if (value.isEmpty()) {
        if (i >= 0) Delete(i);
        return;
    }
    const QString line = name + NameValueSeparator + value;
    if (i < 0) {
        Add(line);
    } else if (fSorted) {
        Delete(i);
        Add(line);
    } else {
        fItems[i] = line;
    }
}
