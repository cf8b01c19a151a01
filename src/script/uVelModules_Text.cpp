// Text built-ins: characters, searching, trimming, replacing, regular expressions, tokens and formatting.
#include <cmath>
#include <cstdio>

#include "document/RegExpr.h"
#include "script/uVelModules_Impl.h"

namespace {

// Bounds both the padding that Pad builds and the buffer that FixedText allocates from the
// precision, so a spec such as "%99999999d" cannot make either of them huge.
constexpr int kMaxFormatWidth = 10000;  // a width or precision past this is taken as this

// Only ASCII letters count, so StrUpper and StrLower leave accented and non-Latin letters as they
// are.
bool AsciiLower(char16_t c) { return c >= 'a' && c <= 'z'; }
bool AsciiUpper(char16_t c) { return c >= 'A' && c <= 'Z'; }

// The flags read from the fourth argument of StrReplace and RegExReplace.
struct TReplaceMode {
    bool All = false;
    bool IgnoreCase = false;
};

// Case does not matter: "a" replaces all, "i" ignores case, "ia" or "ai" does both, and any other
// text, including an empty one, means first match only and case-sensitive. For example "IA" lowers
// to "ia" and sets both flags.
TReplaceMode ReadMode(const QString& text) {
    const QString m = text.toLower();
    TReplaceMode r;
    if (m == QLatin1String("a"))
        r.All = true;
    else if (m == QLatin1String("i"))
        r.IgnoreCase = true;
    else if (m == QLatin1String("ia") || m == QLatin1String("ai"))
        r.All = r.IgnoreCase = true;
    return r;
}

}  // namespace

// Each argument that reads as an integer adds one character made from its low 8 bits, and
// unreadable arguments are skipped. For example 321 & 0xFF = 65 gives "A".
VEL_BUILTIN(VelChar) {
    for (int i = 1; i <= m.ArgCount(); ++i) {
        int32_t c;
        if (m.GetArgToInt(i, c)) r += QChar(static_cast<char16_t>(c & 0xFF));
    }
}

// Counts UTF-16 code units; with no argument the length is 0.
VEL_BUILTIN(VelStrLen) { r = QString::number(m.ArgCount() < 1 ? 0 : m.GetArg(1).size()); }

// Compares code unit by code unit and gives the difference of the first pair that differs,
// otherwise the difference in length. For example "abc" against "abd" gives -1, and "ab" against
// "abc" also gives -1. With fewer than two arguments the result is 0.
VEL_BUILTIN(VelStrCmp) {
    if (m.ArgCount() < 2) {
        r = QStringLiteral("0");
        return;
    }
    const QString a = m.GetArg(1), b = m.GetArg(2);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) {
            r = QString::number(static_cast<int>(a[i].unicode()) - static_cast<int>(b[i].unicode()));
            return;
        }
    r = QString::number(a.size() - b.size());
}

VEL_BUILTIN(VelStrUpper) {
    r = m.GetArg(1);
    for (QChar& c : r)
        if (AsciiLower(c.unicode())) c = QChar(static_cast<char16_t>(c.unicode() - 32));
}

VEL_BUILTIN(VelStrLower) {
    r = m.GetArg(1);
    for (QChar& c : r)
        if (AsciiUpper(c.unicode())) c = QChar(static_cast<char16_t>(c.unicode() + 32));
}

// StrPos(sub, s, start) gives a 1-based position, or 0 when nothing is found, because indexOf's -1
// plus 1 is 0. A missing or below-1 start means 1. An empty sub or a start past the end gives 0.
// For example StrPos("lo", "hello") finds index 3 and gives 4.
VEL_BUILTIN(VelStrPos) {
    if (m.ArgCount() < 2) {
        r = QStringLiteral("0");
        return;
    }
    const QString sub = m.GetArg(1), s = m.GetArg(2);
    int32_t start = 1;
    if (!m.GetArgToInt(3, start) || start < 1) start = 1;
    r = QString::number(sub.isEmpty() || start > s.size() ? 0 : s.indexOf(sub, start - 1) + 1);
}

// StrMid(s, start, count) is 1-based. A negative start counts from the end, and a missing count
// takes the rest of the text.
VEL_BUILTIN(VelStrMid) {
    if (m.ArgCount() < 2) return;
    const QString s = m.GetArg(1);
    const qint64 len = s.size();
    int32_t st;
    qint64 start = m.GetArgToInt(2, st) ? st : 1;
    // With length 5, a start of -1 becomes 5 and -2 becomes 4; anything still at or below 0
    // becomes 1 on the next line.
    if (start < 0) start += len + 1;
    if (start <= 0) start = 1;
    int32_t c;
    qint64 count = len;
    if (m.GetArgToInt(3, c)) {
        count = c;
        if (count < 0) {
            // |count| characters ending just before start.
            const qint64 from = std::max<qint64>(1, start + count);
            // For example start 5 and count -2 give from 3, count 2, which is characters 3 and 4.
            // Start 2 and count -5 clamp to from 1, count 1.
            count = start - from;
            start = from;
        }
    }
    // A start past the end gives the empty text. A count running past the end is clipped to what
    // is left.
    if (start > len) return;
    r = s.mid(start - 1, std::min(count, len - start + 1));
}

namespace {
// Strips code units up to 32, meaning the space and the control characters, from the chosen ends.
// A text made only of these becomes empty.
QString TrimLow(const QString& s, bool left, bool right) {
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && s[b].unicode() <= 32) ++b;
    if (right)
        while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}
}  // namespace

VEL_BUILTIN(VelStrLTrim) { r = TrimLow(m.GetArg(1), true, false); }
VEL_BUILTIN(VelStrRTrim) { r = TrimLow(m.GetArg(1), false, true); }
VEL_BUILTIN(VelStrTrim) { r = TrimLow(m.GetArg(1), true, true); }

// Searches for the literal text. Without the "a" mode only the first match is replaced. An empty
// search text returns s unchanged.
VEL_BUILTIN(VelStrReplace) {
    if (m.ArgCount() < 3) return;
    const QString s = m.GetArg(1), from = m.GetArg(2), to = m.GetArg(3);
    const TReplaceMode mode = ReadMode(m.GetArg(4));
    if (from.isEmpty()) {
        r = s;
        return;
    }
    const Qt::CaseSensitivity cs = mode.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The search resumes after each match, so inserted text is never searched again. For example
    // "aaa" with "a"→"aa" in mode "a" gives "aaaaaa".
    qsizetype last = 0;
    for (;;) {
        const qsizetype at = s.indexOf(from, last, cs);
        if (at < 0) break;
        r += QStringView(s).mid(last, at - last);
        r += to;
        // Checked as the result grows, so a replacement that would pass MaxTextLength raises
        // before the whole text is built.
        m.Script().CheckTextLength(r.size());
        last = at + from.size();
        if (!mode.All) break;
    }
    r += QStringView(s).mid(last);
}

namespace {
// Compiles with the roDotAll and roDollarEndOnly options, adding roCaseless when asked. A pattern
// that does not compile raises a runtime error naming the pattern and the library's error text.
void CompileOrRaise(TRegExpr& re, const QString& pattern, bool ignoreCase) {
    uint32_t o = TRegExpr::roDotAll | TRegExpr::roDollarEndOnly;
    if (ignoreCase) o |= TRegExpr::roCaseless;
    if (!re.SetExpression(pattern, o))
        throw EVelRuntimeError(QStringLiteral("정규식 [") + pattern + QStringLiteral("] 오류: ") + re.ErrorText());
}
}  // namespace

// RegEx(s, pattern, ignoreCase, list) gives True or False. On a match, a fourth argument that
// names a list replaces that list's lines with group 0 (the whole match) followed by each
// sub-expression. A handle that yields no list, or a failed match, leaves the list alone.
VEL_BUILTIN(VelRegEx) {
    if (m.ArgCount() < 2) {
        r = BoolText(false);
        return;
    }
    TRegExpr re;
    CompileOrRaise(re, m.GetArg(2), m.GetArgToBool(3));
    const bool found = re.Exec(m.GetArg(1));
    if (found && m.ArgCount() >= 4) {
        if (TVelList* l = VelObjects::GetList(m.GetArg(4))) {
            l->Lines.clear();
            for (int g = 0; g <= re.SubExprCount(); ++g) l->Lines.append(re.Match(g));
        }
    }
    r = BoolText(found);
}

VEL_BUILTIN(VelRegExReplace) {
    if (m.ArgCount() < 3) return;
    const QString s = m.GetArg(1), repl = m.GetArg(3);
    const TReplaceMode mode = ReadMode(m.GetArg(4));
    TRegExpr re;
    CompileOrRaise(re, m.GetArg(2), mode.IgnoreCase);
    const qsizetype limit = m.Script().Options().MaxTextLength;
    if (limit > 0) {
        // Bound the result before building it: each match adds at most the replacement with every group
        // reference standing for the whole subject.
        qsizetype matches = 0;
        // Counts matches (only the first one unless the mode has "a"), stopping once the count
        // passes the subject length, so the bounding pass itself stays short.
        for (bool f = re.Exec(s); f && matches <= s.size(); f = mode.All && re.ExecNext()) ++matches;
        // For example a 10-character subject with replacement "<$1>" gives 4 + 1·10 = 14 per
        // match, so 3 matches check a length of 10 + 42 = 52.
        const qsizetype per = repl.size() + repl.count(QLatin1Char('$')) * s.size();
        m.Script().CheckTextLength(s.size() + matches * per);
    }
    r = re.Replace(s, repl, mode.All);
}

// Only the first character of the delimiter counts. The result is the number of delimiters plus
// one, so "a,b,,c" with "," gives 4 and an empty text gives 1. An empty delimiter gives -1.
VEL_BUILTIN(VelTokenCount) {
    const QString d = m.GetArg(2);
    r = QString::number(d.isEmpty() ? -1 : m.GetArg(1).count(d[0]) + 1);
}

// TokenGet(s, d, n) splits on the first character of d and returns the n-th token, counting from
// 1. An n outside the tokens returns s whole. A missing or unreadable n, or an empty d, gives the
// empty text. For example "a,b,c" with n = 2 gives "b", and with n = 5 gives "a,b,c".
VEL_BUILTIN(VelTokenGet) {
    int32_t n;
    const QString s = m.GetArg(1), d = m.GetArg(2);
    if (m.ArgCount() < 3 || d.isEmpty() || !m.GetArgToInt(3, n)) return;
    const QStringList tokens = s.split(d[0]);
    r = n < 1 || n > tokens.size() ? s : tokens[n - 1];
}

// Splits on the whole separator text, which is one space when it is missing or empty, and returns
// the handle of a new list. Empty pieces between separators are kept, but nothing is added after a
// final separator: "a,,b," gives "a", "", "b", and an empty text gives an empty list.
VEL_BUILTIN(VelStrSplit) {
    auto list = std::make_unique<TVelList>();
    if (m.ArgCount() >= 1) {
        const QString s = m.GetArg(1);
        const QString sep = m.ArgCount() >= 2 && !m.GetArg(2).isEmpty() ? m.GetArg(2) : QStringLiteral(" ");
        qsizetype last = 0;
        for (;;) {
            const qsizetype at = s.indexOf(sep, last);
            if (at < 0) break;
            list->Lines.append(s.mid(last, at - last));
            m.Script().CheckListCount(list->Lines.size());
            last = at + sep.size();
        }
        if (last < s.size()) list->Lines.append(s.mid(last));
    }
    r = VelObjects::ObjectCreate(QStringLiteral("$list"), std::move(list));
}

// ---------------------------------------------------------------------------------------------------------------
// StrFormat

namespace {

// -1 in Width or Prec means the spec did not give that value.
struct TSpec {
    bool Left = false;
    int Width = -1;
    int Prec = -1;
};

// Reads "%[-][width][.prec]", starting after the leading "%" and stopping at the first character
// that does not fit. A "." with no digits gives precision 0. A zero flag is read as a width digit,
// so "%05" gives width 5, and "%-8.3" gives left alignment, width 8, precision 3.
TSpec ParseSpec(const QString& spec) {
    TSpec s;
    qsizetype i = 1;
    if (i < spec.size() && spec[i] == QLatin1Char('-')) s.Left = true, ++i;
    auto number = [&](int& out) {
        bool any = false;
        qint64 v = 0;
        while (i < spec.size() && spec[i].isDigit()) {
            // The value saturates at every digit, so a long run of digits cannot overflow.
            v = std::min<qint64>(v * 10 + spec[i].digitValue(), kMaxFormatWidth);
            any = true;
            ++i;
        }
        if (any) out = static_cast<int>(v);
    };
    number(s.Width);
    if (i < spec.size() && spec[i] == QLatin1Char('.')) {
        ++i;
        s.Prec = 0;
        number(s.Prec);
    }
    return s;
}

QString Pad(const QString& t, const TSpec& s) {
    // A text already at or beyond the width is returned whole and is never cut.
    if (s.Width <= t.size()) return t;
    const QString fill(s.Width - t.size(), QLatin1Char(' '));
    return s.Left ? t + fill : fill + t;
}

// Adds a comma before every third digit to the left of the point, skipping a leading minus. For
// example "-1234567.50" becomes "-1234,567.50" and then "-1,234,567.50".
QString Thousands(const QString& fixed) {
    qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    if (dot < 0) dot = fixed.size();
    const qsizetype start = fixed.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString out = fixed;
    // Works from right to left, so each insertion leaves the positions still to be used unchanged.
    for (qsizetype p = dot - 3; p > start; p -= 3) out.insert(p, QLatin1Char(','));
    return out;
}

QString FixedText(long double v, int prec) {
    // The extra 5000 characters leave room for the integer digits of a very large value; the
    // precision itself is already capped by ParseSpec.
    std::vector<char> buf(static_cast<size_t>(prec) + 5000);
    std::snprintf(buf.data(), buf.size(), "%.*Lf", prec, v);
    return QString::fromLatin1(buf.data());
}

// The letter is read without regard to case. d, u and x read a 64-bit integer, s takes the text,
// and the other letters read a real. An unreadable value clears ok and gives the empty text.
QString FormatOne(QChar letter, const QString& spec, const QString& value, bool& ok) {
    const TSpec s = ParseSpec(spec);
    const char16_t l = letter.toLower().unicode();
    ok = true;
    QString t;
    if (l == 'd' || l == 'u' || l == 'x') {
        qint64 v;
        if (!VelReadInt64(value, v)) {
            ok = false;
            return QString();
        }
        // Only d shows a minus sign. With u and x a negative value prints as its unsigned 64-bit
        // pattern, so -1 with x gives FFFFFFFFFFFFFFFF.
        const bool neg = l == 'd' && v < 0;
        // Negating in unsigned arithmetic keeps the most negative 64-bit value from overflowing.
        const quint64 mag = neg ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
        t = l == 'x' ? QString::number(mag, 16).toUpper() : QString::number(mag);
        // For integers the precision is a minimum digit count, and the sign goes in front of the
        // zeros: -42 with "%.4d" gives "-0042".
        if (s.Prec > t.size()) t.prepend(QString(s.Prec - t.size(), QLatin1Char('0')));
        if (neg) t.prepend(QLatin1Char('-'));
    } else if (l == 's') {
        // For s the precision cuts the text to that many characters.
        t = s.Prec >= 0 ? value.left(s.Prec) : value;
    } else {
        long double v;
        if (!VelReadReal(value, v)) {
            ok = false;
            return QString();
        }
        if (l == 'f') {
            t = FixedText(v, s.Prec < 0 ? 2 : s.Prec);
        } else if (l == 'n') {
            t = Thousands(FixedText(v, s.Prec < 0 ? 2 : s.Prec));
        } else if (l == 'm') {
            // Currency formatting: the digits come from the absolute value with 0 decimals by
            // default, and the minus goes before the currency sign. For example -1234 gives
            // "-₩1,234".
            const QString n = Thousands(FixedText(std::fabs(v), s.Prec < 0 ? 0 : s.Prec));
            t = (v < 0 ? QStringLiteral("-₩") : QStringLiteral("₩")) + n;
        } else if (l == 'e') {
            // "-d.ddd...E+ddd": Precision digits in all, an exponent of at least three digits.
            const int digits = std::clamp(s.Prec < 0 ? 15 : s.Prec, 1, 18);
            char buf[128];
            // One digit before the point and digits-1 after it, so the precision is the total
            // count of significant digits.
            std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, v);
            QString e = QString::fromLatin1(buf);
            const qsizetype ep = e.indexOf(QLatin1Char('e'));
            // A text with no "e", such as an infinity, skips the exponent rewrite and is only
            // uppercased.
            if (ep >= 0) {
                const QString mant = e.left(ep);
                const QChar sign = e[ep + 1];
                QString ex = e.mid(ep + 2);
                while (ex.size() < 3) ex.prepend(QLatin1Char('0'));
                // For example 12345 with "%.3e" prints "1.23e+04", which becomes "1.23E+004".
                e = mant + QLatin1Char('E') + sign + ex;
            }
            t = e.toUpper();
        } else {  // g
            const int digits = std::clamp(s.Prec < 0 ? 15 : s.Prec, 1, 18);
            char buf[128];
            std::snprintf(buf, sizeof buf, "%.*Lg", digits, v);
            QString g = QString::fromLatin1(buf);
            const qsizetype ep = g.indexOf(QLatin1Char('e'));
            if (ep >= 0) {
                QString ex = g.mid(ep + 1);
                const bool negExp = ex.startsWith(QLatin1Char('-'));
                // Drops the sign character; a "+" is not written back, and a "-" is added again
                // below.
                ex.remove(0, 1);
                while (ex.size() > 1 && ex.startsWith(QLatin1Char('0'))) ex.remove(0, 1);
                // For example 1e-7 prints as "1e-07" and becomes "1E-7", and 1e20 prints as
                // "1e+20" and becomes "1E20".
                g = g.left(ep) + QLatin1Char('E') + (negExp ? QStringLiteral("-") : QString()) + ex;
            }
            t = g.toUpper();
        }
    }
    return Pad(t, s);
}

}  // namespace

// Copies the format text and fills each spec with the next argument, starting at the second one.
// When a "%" comes after the arguments have run out, the rest of the format is copied as it is. A
// spec still open at the end of the format is dropped.
VEL_BUILTIN(VelStrFormat) {
    if (m.ArgCount() < 1) return;
    const QString fmt = m.GetArg(1);
    int next = 2;
    bool inSpec = false;
    QString spec;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (!inSpec) {
            if (c != QLatin1Char('%')) {
                r += c;
                continue;
            }
            if (next > m.ArgCount()) {
                r += QStringView(fmt).mid(i);
                return;
            }
            inSpec = true;
            spec = QStringLiteral("%");
            continue;
        }
        const char16_t u = c.toLower().unicode();
        // A "%" inside a spec writes out the spec read so far and keeps a fresh spec open. So in
        // "%%d" the first "%" is written and "%d" formats the next argument.
        if (c == QLatin1Char('%')) {
            r += spec;
            spec = QStringLiteral("%");
        } else if (c == QLatin1Char('-') || c == QLatin1Char('.') || (u >= '0' && u <= '9')) {
            spec += c;
        } else if (u == 'd' || u == 'u' || u == 'x' || u == 'e' || u == 'f' || u == 'g' || u == 'm' || u == 'n' ||
                   u == 's') {
            bool ok;
            QString t = FormatOne(c, spec, m.GetArg(next), ok);
            if (!ok) {
                // A value that does not convert makes the whole result the 1-based position of its
                // letter in the format. For example "%d and %d" with 5 and "x" gives "9".
                r = QString::number(i + 1);
                return;
            }
            // A zero flag is a "0" right after the "%" or right after "%-". It turns spaces in the
            // piece into zeros for every letter except s.
            const bool zero =
                spec.size() > 1 && (spec[1] == QLatin1Char('0') ||
                                    (spec.size() > 2 && spec[1] == QLatin1Char('-') && spec[2] == QLatin1Char('0')));
            if (u != 's' && zero) t.replace(QLatin1Char(' '), QLatin1Char('0'));
            r += t;
            ++next;
            inSpec = false;
        } else {
            // An unknown letter copies the spec and the letter as they are, and no argument is
            // used.
            r += spec + c;
            inSpec = false;
        }
        // Checked only while a spec is being read, because plain characters skip this line through
        // continue.
        m.Script().CheckTextLength(r.size());
    }
}
