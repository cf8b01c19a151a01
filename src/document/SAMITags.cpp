// The loader's shared patterns and the exact tag matchers.
#include "SAMITags.h"

#include <algorithm>

#include "document/RegExpr.h"

namespace SAMIPatterns {
const QString ClassRulePattern = QStringLiteral("^[ \\t]*\\x2E([a-zA-Z0-9_-]+)([\\s\\x7B].*)?$");
// Values may stand in double or single quotes, as other editors write them; "(?|" numbers the groups of
// each alternative alike, so the value keeps its group number however it is written.
const QString SyncTagPattern = QStringLiteral(
    "^<SYNC[ \\t]+START[ \\t]*=[ \\t]*(?|\"([-+]?[0-9]+)(ms)?\"|'([-+]?[0-9]+)(ms)?'|([-+]?[0-9]+)(ms)?)[ \\t]*>$");
const QString ParagraphClassPattern = QStringLiteral(
    "^<P[ \\t]+CLASS[ \\t]*=[ \\t]*(?|\"([A-Za-z0-9_]+)\"|'([A-Za-z0-9_]+)'|([A-Za-z0-9_]+))([ \\t]+ID[ \\t]*=[ \\t]*)?"
    "(?|\"([A-Za-z0-9_-]+)\"|'([A-Za-z0-9_-]+)'|([A-Za-z0-9_-]+))?[ \\t]*>$");
const QString ParagraphTagPattern = QStringLiteral("^<P([ \\t]*|[ \\t][^>]*)>$");
const QString TagsOnlyPattern = QStringLiteral("\\A(\\s*<[^>]*>\\s*)*\\Z");
const QString NbspOnlyPattern = QStringLiteral("\\A\\s*&nbsp;\\s*(<[^>]*>\\s*)*\\Z");
const QString TrailingBrPattern = QStringLiteral("^(.*)([ \\t\\r\\n]*<br>[ \\t]*)+([\\r\\n]*)[ \\t]*$");
const QString SyncWithTextPattern = QStringLiteral("^(<SYNC[^>]*>).+$");
const QString BrWithTextPattern = QStringLiteral("^(.*<BR>)[ \\t]*([^\\r\\n].*)$");
const QString LeadingBlankPattern = QStringLiteral("^[ \\t]*([^\\s].*)$");
const QString IndentedWordPattern = QStringLiteral("^[ \\t]+([^\\s]+)\\s*$");
const QString PRulePattern = QStringLiteral("^[ \\t]*P[ \\t]*\\x7B");

void CompileAll() {
    static const bool done = [] {
        for (const QString* p : {&ClassRulePattern, &SyncTagPattern, &ParagraphClassPattern, &ParagraphTagPattern,
                                 &TagsOnlyPattern, &NbspOnlyPattern, &TrailingBrPattern, &SyncWithTextPattern,
                                 &BrWithTextPattern, &LeadingBlankPattern, &IndentedWordPattern, &PRulePattern})
            TRegExpr re(*p);
        return true;
    }();
    (void)done;
}
}  // namespace SAMIPatterns

namespace {

// Caseless matching in UTF mode also pairs the long s (U+017F) with S and the Kelvin sign (U+212A) with K.
inline char16_t Up(char16_t c) {
    if (c >= u'a' && c <= u'z') return char16_t(c - 32);
    if (c == 0x017F) return u'S';
    if (c == 0x212A) return u'K';
    return c;
}
inline bool IsSpTab(char16_t c) { return c == u' ' || c == u'\t'; }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsWord(char16_t c) {
    return IsDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == 0x017F ||
           c == 0x212A;
}

inline bool IsIdChar(char16_t c) { return IsWord(c) || c == u'-'; }

struct Cursor {
    const char16_t* p;
    qsizetype n;
    qsizetype i = 0;
    bool Lit(const char* s) {  // caseless ASCII literal
        qsizetype k = i;
        for (; *s; ++s, ++k)
            if (k >= n || Up(p[k]) != static_cast<char16_t>(*s)) return false;
        i = k;
        return true;
    }
    qsizetype Blanks() {
        const qsizetype s = i;
        while (i < n && IsSpTab(p[i])) ++i;
        return i - s;
    }
    bool At(char16_t c) const { return i < n && p[i] == c; }
    bool EndsWithGt() {  // ">" and then the end of the subject
        if (i + 1 == n && p[i] == u'>') {
            ++i;
            return true;
        }
        return false;
    }
    // The opening quote of a quoted value (taken), or 0 when the value is bare.
    char16_t OpenQuote() {
        if (!At(u'"') && !At(u'\'')) return 0;
        return p[i++];
    }
};

// A run of at least one character In accepts, or false.
bool Run(Cursor& c, bool (*in)(char16_t)) {
    const qsizetype s = c.i;
    while (c.i < c.n && in(c.p[c.i])) ++c.i;
    return c.i > s;
}

// A value as the patterns' "(?|\"(v)\"|'(v)'|(v))" read it, V being a run of characters In accepts.
// After an opening quote the value must close with the same quote (backtracking into the value never
// helps: the character after a shorter value is one of its own, never a quote), and the bare form cannot
// start with a quote. [V0, V1) is the value without its quotes; on failure the cursor stays where it was.
bool QuotedOrBare(Cursor& c, bool (*in)(char16_t), qsizetype& v0, qsizetype& v1) {
    const qsizetype s = c.i;
    const char16_t q = c.OpenQuote();
    v0 = c.i;
    if (!Run(c, in) || (q && !c.At(q))) {
        c.i = s;
        return false;
    }
    v1 = c.i;
    if (q) ++c.i;
    return true;
}

}  // namespace

bool MatchSyncTag(QStringView x, QStringView& digits) {
    Cursor c{reinterpret_cast<const char16_t*>(x.utf16()), x.size()};
    if (!c.Lit("<SYNC") || c.Blanks() == 0 || !c.Lit("START")) return false;
    c.Blanks();
    if (!c.At(u'=')) return false;
    ++c.i;
    c.Blanks();
    const char16_t quote = c.OpenQuote();
    const qsizetype start = c.i;
    if (c.At(u'-') || c.At(u'+')) ++c.i;
    const qsizetype d0 = c.i;
    while (c.i < c.n && IsDigit(c.p[c.i])) ++c.i;
    if (c.i == d0) return false;
    const qsizetype end = c.i;
    c.Lit("MS");
    if (quote) {
        if (!c.At(quote)) return false;
        ++c.i;
    }
    c.Blanks();
    if (!c.EndsWithGt()) return false;
    digits = x.mid(start, end - start);
    return true;
}

bool MatchParagraphTag(QStringView x) {
    const qsizetype n = x.size();
    if (n < 3 || x[0] != QLatin1Char('<') || Up(x[1].unicode()) != u'P' || x[n - 1] != QLatin1Char('>')) return false;
    // "<P" then either only blanks or a blank and anything without ">" before the final ">".
    if (n == 3) return true;
    if (!IsSpTab(x[2].unicode())) return false;
    for (qsizetype k = 3; k < n - 1; ++k)
        if (x[k] == QLatin1Char('>')) return false;
    return true;
}

bool MatchParagraphClass(QStringView x, QStringView& cls, QStringView& id) {
    Cursor c{reinterpret_cast<const char16_t*>(x.utf16()), x.size()};
    if (!c.Lit("<P") || c.Blanks() == 0 || !c.Lit("CLASS")) return false;
    c.Blanks();
    if (!c.At(u'=')) return false;
    ++c.i;
    c.Blanks();
    qsizetype c0 = 0, c1 = 0;
    if (!QuotedOrBare(c, IsWord, c0, c1)) return false;
    const QStringView clsView = x.mid(c0, c1 - c0);
    // Optional " ID =" (backtracks to before it when it is not complete).
    const qsizetype save = c.i;
    if (c.Blanks() == 0 || !c.Lit("ID")) {
        c.i = save;
    } else {
        c.Blanks();
        if (!c.At(u'=')) {
            c.i = save;
        } else {
            ++c.i;
            c.Blanks();
        }
    }
    // Group 3 is optional; a bare one continues the class characters with "-", and a shorter class never
    // changes where it ends.
    qsizetype i0 = c.i, i1 = c.i;
    if (!QuotedOrBare(c, IsIdChar, i0, i1)) i0 = i1 = c.i;  // no value; an unclosed quote fails the tail too
    const QStringView idView = x.mid(i0, i1 - i0);
    c.Blanks();
    if (!c.EndsWithGt()) {
        // With the ID part taken, a failure could still succeed without it only if the subject after the
        // class were a valid tail on its own, which it is not: that tail starts with a blank followed by "ID".
        return false;
    }
    cls = clsView;
    id = idView;
    return true;
}

qsizetype FindBrMark(QStringView text, qsizetype from) {
    // Neither B nor R has a case partner outside ASCII, so folding bit 5 answers as Qt's caseless search.
    // A plain loop: the texts are a caption's few lines, where a library search costs more to start than to run.
    const qsizetype n = text.size();
    if (from < 0) from = std::max<qsizetype>(from + n, 0);
    const char16_t* t = text.utf16();
    for (qsizetype i = from; i + 4 <= n; ++i)
        if (t[i] == u'<' && (t[i + 1] | 0x20) == u'b' && (t[i + 2] | 0x20) == u'r' && t[i + 3] == u'>') return i;
    return -1;
}

bool RemoveTrailingBr(QString& text) {
    const QStringView t(text);  // reads must not copy a shared text
    // Only blanks and line breaks may follow the last mark.
    qsizetype end = text.size();
    while (end > 0 &&
           (IsSpTab(t[end - 1].unicode()) || t[end - 1] == QLatin1Char('\r') || t[end - 1] == QLatin1Char('\n')))
        --end;
    // So the last mark, if any, is the one the text's last visible characters make.
    if (end < 4 || FindBrMark(t.mid(end - 4, 4)) != 0) return false;
    const qsizetype pos = end - 4;
    // After the mark: blanks, then line breaks (group 3), then blanks, then the end.
    const qsizetype n = text.size();
    qsizetype i = pos + 4;
    while (i < n && IsSpTab(t[i].unicode())) ++i;
    const qsizetype g3 = i;
    while (i < n && (t[i] == QLatin1Char('\r') || t[i] == QLatin1Char('\n'))) ++i;
    const qsizetype g3End = i;
    while (i < n && IsSpTab(t[i].unicode())) ++i;
    if (i != n) return false;
    if (g3 == g3End) {
        text.truncate(pos);  // a text of its own keeps its storage
    } else {
        text = text.left(pos) + text.mid(g3, g3End - g3);
    }
    return true;
}

void BreakAfterBrMarks(QString& text) {
    const QStringView t(text);  // reads must not copy a shared text
    // Each round of the pattern takes the last "<BR>" followed by a character other than CR or LF, puts a
    // line break after it and drops the blanks there (all of them unless only blanks are left on the line,
    // then all but one). A mark's own condition looks only at the character after it, and the change after
    // one mark never touches another mark, so one pass from the start gives the same text.
    const qsizetype n = text.size();
    qsizetype from = 0, pos = FindBrMark(text);
    if (pos < 0) return;
    QString out;  // made at the first mark that needs a break: most texts are left as they are
    while (pos >= 0) {
        const qsizetype after = pos + 4;
        if (after < n && t[after] != QLatin1Char('\r') && t[after] != QLatin1Char('\n')) {
            qsizetype m = after;
            while (m < n && IsSpTab(t[m].unicode())) ++m;
            if (m >= n || t[m] == QLatin1Char('\r') || t[m] == QLatin1Char('\n')) --m;
            if (out.isNull()) out.reserve(n + 64);
            out += t.mid(from, after - from);
            out += QLatin1String("\r\n");
            from = m;
        }
        pos = FindBrMark(text, after);
    }
    if (out.isNull()) return;
    out += t.mid(from);
    text = out;
}
