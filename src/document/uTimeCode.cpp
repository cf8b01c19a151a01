// Time texts, sync-tag helpers, file helpers and string routines.
#include "uTimeCode.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/SAMIEditor.h"
#include "document/StrList.h"

namespace {

// Any code unit up to 0x20: control characters and space.
inline bool IsBlank(QChar c) { return c.unicode() <= 0x20; }
// Tab, CR and space, but not LF, so line structure is kept.
inline bool IsLineEndBlank(char16_t c) { return c == u'\t' || c == u'\r' || c == u' '; }
// Only a–z change. Accented and other non-ASCII letters stay as they are.
inline char16_t UpAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Pad(-5, 2) would give "-5". Pad2 gives "-05".
QString Pad(int64_t v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }
// "%2.2d" keeps the sign in front of the zero padding.
QString Pad2(int64_t v) { return v < 0 ? QLatin1Char('-') + Pad(-v, 2) : Pad(v, 2); }

// Decimal digits to a 32-bit value, wrapping like the 32-bit arithmetic the time routines use.
uint32_t DigitsWrapped(QStringView s) {
    // No digit check. Callers pass only 0–9, and the value wraps modulo 2^32.
    uint32_t v = 0;
    for (QChar c : s) v = v * 10u + uint32_t(c.unicode() - u'0');
    return v;
}

// An optionally signed decimal integer that must fit into 32 bits.
bool ToInt32(const QString& s, int32_t& value) {
    bool ok = false;
    // Parsed as 64-bit first so "2147483648" is rejected instead of wrapping.
    const qlonglong v = s.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// The number part of a CSS length and its unit.
double CssNumber(const QString& s, QString& unit) {
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char('.') || (s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')))) ++i;
    unit = s.mid(i);
    bool ok = false;
    const double v = QStringView(s).left(i).toDouble(&ok);
    if (!ok || i == 0 || !std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s.left(i)));
    return v;
}

int RoundToInt(double v, const QString& s) {
    // The range is checked on the rounded value. The result rounds half to even: 2.5 gives 2 and
    // 3.5 gives 4.
    const double r = std::nearbyint(v);
    if (!(r >= double(INT32_MIN) && r <= double(INT32_MAX)))
        throw EConvertError(QStringLiteral("'%1' is out of range").arg(s));
    return static_cast<int>(RoundHalfEven(v));
}

}  // namespace

int64_t RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless changed.
    const double r = std::nearbyint(value);
    // Values past about ±9.2e18 clamp to the int64 limits. NaN fails both tests and gives
    // INT64_MAX.
    if (!(r >= -9.2e18 && r <= 9.2e18)) return r < 0 ? INT64_MIN : INT64_MAX;
    return static_cast<int64_t>(r);
}

QString SecondsToClockText(int32_t seconds) {
    // Under a minute the seconds go through Pad2, so -5 gives "0:00:-05".
    if (seconds < 60) return QStringLiteral("0:00:") + Pad2(seconds);
    // Quotient and remainder are kept in 16 bits; hours above 65,535 wrap.
    const uint32_t s = static_cast<uint32_t>(seconds);
    const uint16_t h = static_cast<uint16_t>(s / 3600), r = static_cast<uint16_t>(s % 3600);
    if (r == 0) return QString::number(h) + QStringLiteral(":00:00");
    // 3725 seconds: h 1, r 125, giving "1:02:05".
    return QString::number(h) + QLatin1Char(':') + Pad(r / 60, 2) + QLatin1Char(':') + Pad(r % 60, 2);
}

QString MsToClockText(int64_t ms) {
    // Milliseconds are cut, not rounded: 3600999 gives "1:00:00".
    if (ms < 1000) return QStringLiteral("0:00:00");
    const uint32_t s = static_cast<uint32_t>(ms / 1000);
    const uint16_t h = static_cast<uint16_t>(s / 3600), r = static_cast<uint16_t>(s % 3600);
    if (r == 0) return QString::number(h) + QStringLiteral(":00:00");
    return QString::number(h) + QLatin1Char(':') + Pad(r / 60, 2) + QLatin1Char(':') + Pad(r % 60, 2);
}

QString MsToSrtTime(int64_t ms) {
    // Zero and negatives give the zero time.
    if (ms <= 0) return QStringLiteral("00:00:00,000");
    if (ms < 1000) return QStringLiteral("00:00:00,") + Pad(ms, 3);
    const int64_t sec = ms / 1000, f = ms - 1000 * sec;
    const uint32_t s = static_cast<uint32_t>(sec);
    const uint16_t h = static_cast<uint16_t>(s / 3600), r = static_cast<uint16_t>(s % 3600);
    if (r == 0) return Pad(h, 2) + QStringLiteral(":00:00,") + Pad(f, 3);
    // 3723456 ms: sec 3723, f 456, h 1, r 123, giving "01:02:03,456".
    return Pad(h, 2) + QLatin1Char(':') + Pad(r / 60, 2) + QLatin1Char(':') + Pad(r % 60, 2) + QLatin1Char(',') +
           Pad(f, 3);
}

int32_t ParseClockTime(const QString& text) {
    // Not anchored: the first h:m:s anywhere in the text is used. Any of . , : ; may come before
    // the fraction.
    TRegExpr re(QStringLiteral("(\\d+):(\\d+):(\\d+)([\\.,:;]?)(\\d*)"));
    // No match gives 0, the same as a true zero time.
    if (!re.Exec(text)) return 0;
    // \d is ASCII-only without UCP, so the groups hold 0-9 only.
    const QString frac = re.Match(5);
    uint32_t ms = 0;
    if (!frac.isEmpty())
        ms = DigitsWrapped(QStringView(frac.left(3) + QStringLiteral("00").left(3 - qMin<qsizetype>(3, frac.size()))));
    // The sum wraps at 32 bits and is read back as signed. "0:01:02.5" gives 62500.
    const uint32_t r = DigitsWrapped(re.Match(1)) * 3600000u + DigitsWrapped(re.Match(2)) * 60000u +
                       DigitsWrapped(re.Match(3)) * 1000u + ms;
    return static_cast<int32_t>(r);
}

// The sync helpers read a value in quotes as the loader does («Start="9209"»); the quotes stay as they are.
int32_t SyncValueOfTag(const QString& line) {
    TRegExpr re(QStringLiteral("<SYNC[ \\t]*START[ \\t]*=[ \\t]*[\"']?([-+]?[0-9]+)([^0-9].*|)$"));
    int32_t v = 0;
    // Digits must be followed by a non-digit or the end of the line. A number outside 32 bits
    // gives NO_SYNC_VALUE.
    if (!re.Exec(line) || !ToInt32(re.Match(1), v)) return NO_SYNC_VALUE;
    return v;
}

int32_t ExtractSyncTag(const QString& line, QString& tag) {
    // Blanks after '<' are allowed. tag is rebuilt from '<' through the closing '>', and is left
    // untouched on failure.
    TRegExpr re(QStringLiteral("(<[ \\t]*SYNC\\s+START\\s*=\\s*[\"']?)([-+]?[0-9]+)([^>]*>)"));
    int32_t v = 0;
    if (!re.Exec(line) || !ToInt32(re.Match(2), v)) return NO_SYNC_TAG;
    tag = re.Match(1) + re.Match(2) + re.Match(3);
    return v;
}

bool ReplaceSyncValue(QString& line, int64_t value) {
    // The greedy first group makes the last SYNC START on the line the one rewritten. The old sign
    // and digits are replaced by the new value's own text.
    TRegExpr re(QStringLiteral("^(.*SYNC[ \\t]*START[ \\t]*=[ \\t]*[\"']?)([-+]?[0-9]+)(.*)$"));
    if (!re.Exec(line)) return false;
    line = re.Match(1) + QString::number(value) + re.Match(3);
    return true;
}

int64_t FileSizeOf(const QString& fileName) {
    const QFileInfo fi(fileName);
    // -1 tells a missing file from an empty one, which gives 0.
    if (!fi.exists()) return -1;
    return fi.size();
}

QString ByteSizeText(int64_t bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    // At least KB, even below 1024 bytes (500 bytes shows "0.5KB"). Anything past TB stays in TB:
    // 1536 gives "1.5KB".
    double x = double(bytes) / 1024.0;
    int n = 0;
    while (x >= 1024.0 && n < 3) {
        x /= 1024.0;
        ++n;
    }
    return QString::asprintf("%.1f%s", x, units[n]);
}

void EditorTextToLines(ISAMIEditor& editor, TStrList& lines) {
    // The flag is read before saving and written back after, so the caller finds it as it was.
    const bool modified = editor.Modified();
    lines.SetText(QString::fromUtf8(editor.SaveToStream()));
    editor.SetModified(modified);
}

// ASCII-only case folding. An empty prefix matches any string.
bool StartsTextAscii(const QString& prefix, const QString& s) {
    if (prefix.size() > s.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (UpAscii(prefix[i].unicode()) != UpAscii(s[i].unicode())) return false;
    return true;
}

bool StartsTextAfterBlanks(const QString& prefix, const QString& s, int& skipped) {
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
    // skipped is set even when the prefix does not match.
    skipped = static_cast<int>(i);
    if (prefix.size() > s.size() - i) return false;
    for (qsizetype k = 0; k < prefix.size(); ++k)
        if (UpAscii(prefix[k].unicode()) != UpAscii(s[i + k].unicode())) return false;
    return true;
}

QString CopyUpperAscii(const QString& s, int index, int count) {
    // 1-based. An index below 1 becomes 1 and mid cuts the count at the end: ("abc", 2, 5) gives
    // "BC".
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return QString();
    QString r = s.mid(index - 1, count);
    for (QChar& c : r) c = QChar(UpAscii(c.unicode()));
    return r;
}

QString TrimUpperAscii(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    // An all-blank string gives count 0 and so an empty result.
    return CopyUpperAscii(s, static_cast<int>(b + 1), static_cast<int>(e - b));
}

int TrimLineEnd(QString& s) {
    qsizetype e = s.size();
    while (e > 0 && IsLineEndBlank(s[e - 1].unicode())) --e;
    s.truncate(e);
    return static_cast<int>(e);
}

int TrimmedLength(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return static_cast<int>(e - b);
}

int RightTrimmedLength(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return static_cast<int>(e);
}

// Counts UTF-16 units outside complete <...> pairs. An unclosed '<' and what follows it count as
// visible. "<b>Hi</b>" gives 2.
int VisibleTextLength(const QString& s) {
    qsizetype tagChars = 0, i = 0;
    while (true) {
        const qsizetype lt = s.indexOf(QLatin1Char('<'), i);
        if (lt < 0) break;
        const qsizetype gt = s.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0) break;
        tagChars += gt - lt + 1;
        i = gt + 1;
    }
    return static_cast<int>(s.size() - tagChars);
}

int TextEndKind(QStringView s) {
    qsizetype e = s.size();
    while (e > 0 && (IsLineEndBlank(s[e - 1].unicode()) || s[e - 1] == QLatin1Char('\n'))) --e;
    if (e == 0) return 0;
    // 0 when only blanks and line ends remain, 1 for a trailing "<br>" (case-insensitive, not
    // "<br/>"), else 2.
    if (e >= 4 && s.mid(e - 4, 4).compare(QLatin1String("<br>"), Qt::CaseInsensitive) == 0) return 1;
    return 2;
}

// An empty string is one line. A trailing LF adds an empty last line.
int LineCountOf(const QString& s) { return static_cast<int>(s.count(QLatin1Char('\n'))) + 1; }

int RemoveBlankLines(QString& text, bool trimEnd) {
    const QString& s = text;  // reads must not copy a shared text
    int removed = 0;
    // The first line is never tested, so a blank first line stays.
    const qsizetype first = s.indexOf(QLatin1Char('\n'));
    // Most texts have no blank line: look before building a new text.
    auto hasBlankLine = [&] {
        for (qsizetype pos = first + 1; pos < s.size();) {
            while (pos < s.size() && IsLineEndBlank(s[pos].unicode())) ++pos;
            if (pos < s.size() && s[pos] == QLatin1Char('\n')) return true;
            pos = s.indexOf(QLatin1Char('\n'), pos);
            if (pos < 0) return false;
            ++pos;
        }
        return false;
    };
    if (first >= 0 && hasBlankLine()) {
        // One pass: after each kept line feed, a following line of only tabs, CR and spaces that is itself
        // ended by a line feed is dropped together with that line feed.
        QString out;
        out.reserve(s.size());
        out.append(QStringView(s).left(first + 1));
        qsizetype pos = first + 1;
        const qsizetype n = s.size();
        while (pos < n) {
            qsizetype q = pos;
            bool blank = true;
            while (q < n && s[q] != QLatin1Char('\n')) {
                if (blank && !IsLineEndBlank(s[q].unicode())) blank = false;
                ++q;
            }
            // A last line without a line feed is kept, even when blank.
            if (q >= n) {
                out.append(QStringView(s).mid(pos));
                break;
            }
            if (blank) {
                ++removed;
            } else {
                out.append(QStringView(s).mid(pos, q + 1 - pos));
            }
            pos = q + 1;
        }
        // s refers to text, so the trim below reads the rebuilt text.
        if (removed > 0) text = out;
    }
    if (trimEnd) {
        qsizetype e = s.size();
        // Every trailing unit up to 0x20 goes, and each LF among them counts as a removed line.
        // "a\n \nb\n\n" loses one blank line in the pass and one final LF, so trimEnd gives "a\nb"
        // with 3 removed.
        while (e > 0 && IsBlank(s[e - 1])) {
            if (s[e - 1] == QLatin1Char('\n')) ++removed;
            --e;
        }
        if (e < s.size()) text.truncate(e);
    }
    return removed;
}

namespace {
// Space, tab, LF, VT, FF and CR.
inline bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
// Skips white space and complete tags from i; returns the position of the first other character.
qsizetype SkipSpaceAndTags(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (IsAsciiSpace(c)) {
            ++i;
        } else if (c == u'<') {
            // Tags are short: a plain search beats a call.
            qsizetype gt = i + 1;
            while (gt < n && s[gt] != u'>') ++gt;
            // An unclosed '<' stops the skip, so it counts as content.
            if (gt == n) return i;
            i = gt + 1;
        } else {
            return i;
        }
    }
    return n;
}
}  // namespace

// An empty view counts as tags only.
bool IsTagsOnly(QStringView s) { return SkipSpaceAndTags(s, 0) == s.size(); }

bool IsNbspOnly(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && IsAsciiSpace(s[i].unicode())) ++i;
    // Only whitespace may come before the entity, so "<P>&nbsp;" is false. A second "&nbsp;" is
    // also false, since it is neither space nor tag.
    if (i == s.size() || s[i] != u'&' || s.mid(i, 6).compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) != 0)
        return false;
    return SkipSpaceAndTags(s, i + 6) == s.size();
}

bool TryStrToInt(const QString& text, int32_t& value) {
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Values up to UINT32_MAX are accepted and wrap to negative: "$FFFFFFFF" gives -1.
    if (!ok || v < INT32_MIN || v > UINT32_MAX) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool IsAllDigits(const QString& s) {
    // ASCII 0–9 only. An empty string is false.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QChar CharAtUpper(const QString& s, int index, bool upper) {
    // 1-based. Out of range gives a space.
    if (index < 1 || index > s.size()) return QLatin1Char(' ');
    const char16_t c = s[index - 1].unicode();
    return QChar(upper ? UpAscii(c) : c);
}

bool CharInSetAt(const QString& s, int index, std::string_view set) {
    if (index < 1 || index > s.size()) return false;
    const char16_t c = s[index - 1].unicode();
    // Units from 0x100 up never match, so a wide character cannot match through its low byte.
    return c < 0x100 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

int CssLengthToPixels(const QString& s) {
    QString unit;
    const double v = CssNumber(s, unit);
    if (unit.compare(QLatin1String("pt"), Qt::CaseInsensitive) == 0) {
        // The number is narrowed to float before pt converts at 96/72: "12pt" gives 16. Any other
        // unit, or none, is taken as pixels.
        const float f = static_cast<float>(v);
        if (f == 0.0f) return 0;
        return RoundToInt(double(f) * 96.0 / 72.0, s);
    }
    return RoundToInt(v, s);
}

int CssLengthToPoints(const QString& s) {
    QString unit;
    // The number is rounded before px converts to points: "15px" gives 11.25 and then 11.
    const int n = RoundToInt(CssNumber(s, unit), s);
    if (unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0 && n != 0)
        return static_cast<int>(RoundHalfEven(double(n) * 72.0 / 96.0));
    return n;
}

int RegexGroups(const QString& pattern, const QString& s, QStringList& groups) {
    // groups is cleared even when nothing matches, and 0 is returned then.
    groups.clear();
    TRegExpr re(pattern);
    if (!re.Exec(s)) return 0;
    groups = re.Groups();
    return static_cast<int>(groups.size());
}
