// TSpellLanguages, TSpellScanner and the document-wide check: which words of SAMI text are checked, in
// which language.
#include <QStringView>
#include <limits>

#include "document/SAMIFile.h"
#include "document/SpellCheck.h"

namespace {

// A state: where the position is (head, body, after the body), whether inside a comment or a tag (and a quoted
// attribute value of it), and in the high half the class of the paragraph in force (0: none).
constexpr uint32_t kRegionMask = 3, kHead = 0, kBody = 1, kTail = 2;
// The flags sit above the two region bits; the quote flags and kParagraphTag only mean something
// while kTag is set, for a tag left open at the end of a scanned piece.
constexpr uint32_t kComment = 1u << 2, kTag = 1u << 3, kQuoteDouble = 1u << 4, kQuoteSingle = 1u << 5;
// The tag going on is a paragraph's: its class may stand on a later line.
constexpr uint32_t kParagraphTag = 1u << 6;
// The class number takes the high 16 bits of a state and the region and flags the low 16, so a
// state stays one uint32_t.
constexpr int kClassShift = 16;
// The largest class number that fits the high half; ClassIndex gives 0 (no class) for any class
// past it.
constexpr int kMaxClasses = 0xFFFF;

uint32_t Region(TSpellState s) { return s & kRegionMask; }
TSpellState WithRegion(TSpellState s, uint32_t r) { return (s & ~kRegionMask) | r; }
int ClassOf(TSpellState s) { return static_cast<int>(s >> kClassShift); }
// Clears the high half and puts C there, keeping region and flags: WithClass(kBody | kTag, 3) =
// 0x30009.
TSpellState WithClass(TSpellState s, int c) {
    return (s & ((1u << kClassShift) - 1)) | (static_cast<uint32_t>(c) << kClassShift);
}

bool IsHangulJamo(char32_t c) { return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F); }

// The code point at I and its length in UTF-16 units.
char32_t CodeAt(const QString& text, qsizetype i, qsizetype to, int& units) {
    // A high surrogate is joined with the next unit only when a low surrogate follows inside the
    // range; a lone surrogate counts as one unit.
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < to && text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    units = 1;
    return c.unicode();
}

// Letters, marks and digits make words; Hangul jamo on their own ("ㅋㅋ") are not words.
bool WordCode(char32_t c) {
    // ASCII: only letters and digits make words, so spaces and punctuation end them.
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    // Precomposed Hangul syllables are always word codes.
    if (c >= 0xAC00 && c <= 0xD7A3) return true;
    if (IsHangulJamo(c)) return false;
    // Marks count so combining accents stay inside the word they modify.
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Joiners stay inside a word only between two word codes (WordEnd): "don't" and "well-known" are
// one word, a trailing hyphen is not.
bool Joiner(QChar c) { return c == u'\'' || c == u'\u2019' || c == u'-'; }

bool LatinLetter(QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; }

bool StartsWithCI(const QString& text, qsizetype i, qsizetype to, QLatin1StringView what) {
    // Too few units left before To: no match, and mid never reads past To.
    if (to - i < what.size()) return false;
    return QStringView(text).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// The tag name ("P", "SYNC", "/BODY") of the tag text after "<"; compared without regard to case.
QStringView TagName(QStringView tag) {
    // Skips leading spaces, then stops at a space, '>' or '=': "P Class=KRCC" gives "P", "/BODY>"
    // gives "/BODY".
    qsizetype i = 0;
    while (i < tag.size() && tag[i].isSpace()) ++i;
    const qsizetype b = i;
    while (i < tag.size() && !tag[i].isSpace() && tag[i] != u'>' && tag[i] != u'=') ++i;
    return tag.mid(b, i - b);
}

bool Named(QStringView name, QLatin1StringView what) { return name.compare(what, Qt::CaseInsensitive) == 0; }

// The value of a tag's Class attribute ("" without one).
QStringView ClassAttr(QStringView tag) {
    qsizetype i = 0;
    while (true) {
        // "class" counts only at the tag's start or after a space and followed by '=', so
        // "subclass=" or the word in other text is passed over and the search goes on.
        i = tag.indexOf(QLatin1StringView("class"), i, Qt::CaseInsensitive);
        if (i < 0) return QStringView();
        const bool before = i == 0 || tag[i - 1].isSpace();
        qsizetype j = i + 5;
        while (j < tag.size() && tag[j].isSpace()) ++j;
        if (!before || j >= tag.size() || tag[j] != u'=') {
            i += 5;
            continue;
        }
        ++j;
        while (j < tag.size() && tag[j].isSpace()) ++j;
        // "P Class = 'KRCC'" gives "KRCC"; an unclosed quote takes the rest of the tag, trimmed.
        if (j < tag.size() && (tag[j] == u'"' || tag[j] == u'\'')) {
            const QChar q = tag[j];
            const qsizetype e = tag.indexOf(q, j + 1);
            return tag.mid(j + 1, (e < 0 ? tag.size() : e) - j - 1).trimmed();
        }
        // An unquoted value ends at a space, '>' or '/'.
        qsizetype e = j;
        while (e < tag.size() && !tag[e].isSpace() && tag[e] != u'>' && tag[e] != u'/') ++e;
        return tag.mid(j, e - j);
    }
}

// An empty sheet, so a class the document's sheet does not declare is placed only by the user's
// choice and its name.
const TSAMIStyle& EmptyStyle() {
    static const TSAMIStyle style;
    return style;
}

// 42 gives "00042"; numbers of more than five digits are not cut.
QString Pad5(int v) { return QString::number(v).rightJustified(5, QLatin1Char('0')); }

}  // namespace

bool TSpellCheck::WrittenInLatin(const QString& lang) {
    // Language prefixes written in other scripts; any other prefix, an unknown or empty one too,
    // counts as Latin.
    static const QSet<QString> kOther = {
        QStringLiteral("ko"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("ru"), QStringLiteral("uk"),
        QStringLiteral("be"), QStringLiteral("bg"), QStringLiteral("mk"), QStringLiteral("sr"), QStringLiteral("el"),
        QStringLiteral("he"), QStringLiteral("ar"), QStringLiteral("fa"), QStringLiteral("th"), QStringLiteral("hi"),
        QStringLiteral("ka"), QStringLiteral("hy"), QStringLiteral("mn"), QStringLiteral("kk"), QStringLiteral("ne"),
    };
    // "ko-KR" becomes "ko_KR", then the part before '_' is looked up: "ko".
    return !kOther.contains(NormalLanguage(lang).section(QLatin1Char('_'), 0, 0));
}

// ---- TSpellLanguages ----

TSpellLanguages TSpellLanguages::FromStyle(const TSAMIStyle& style, const QStringList& classes) {
    TSpellLanguages l;
    const TSpellCheck& engine = TSpellCheck::Instance();
    for (const QString& c : classes) {
        const QString upper = c.toUpper();
        // Classes are kept once, by their capitals; the first spelling wins, and its language is
        // asked with the name as written.
        if (l.fLang.contains(upper)) continue;
        l.fClasses << upper;
        l.fLang.insert(upper, engine.ClassLanguage(style, c));
    }
    // The first class's language serves paragraphs without class; with no classes it stays empty
    // and such paragraphs go unchecked.
    if (!l.fClasses.isEmpty()) l.fDefault = l.fLang.value(l.fClasses.first());
    return l;
}

TSpellLanguages TSpellLanguages::FromDocument(const TSAMIFile& doc) {
    QStringList classes;
    for (int i = 0; i < doc.LangKind.Count(); ++i) classes << doc.LangKind[i];
    return FromStyle(doc.Style(), classes);
}

TSpellLanguages TSpellLanguages::FromText(const QString& samiText) {
    // The head ends at the first "<BODY" or "<SYNC", whichever comes first, case aside; with
    // neither, the whole text is the head.
    qsizetype end = samiText.size();
    for (QLatin1StringView mark : {QLatin1StringView("<BODY"), QLatin1StringView("<SYNC")}) {
        const qsizetype at = samiText.indexOf(mark, 0, Qt::CaseInsensitive);
        if (at >= 0 && at < end) end = at;
    }
    TSAMIStyle style;
    style.SetStyleFind(samiText.left(end));
    QStringList classes;
    for (int i = 0; i < style.Count(); ++i) {
        const QString sel = style.Selector(i).trimmed();
        // Only class selectors ("." and a name) become classes; a bare "." and other selectors are
        // skipped.
        if (sel.size() > 1 && sel.startsWith(QLatin1Char('.'))) classes << sel.mid(1);
    }
    return FromStyle(style, classes);
}

QString TSpellLanguages::OfClass(const QString& className) const {
    const QString c = className.trimmed();
    if (c.isEmpty()) return fDefault;
    const auto it = fLang.constFind(c.toUpper());
    if (it != fLang.constEnd()) return it.value();
    // A class outside the sheet is asked of the engine each time, not stored.
    return TSpellCheck::Instance().ClassLanguage(EmptyStyle(), c);
}

QStringList TSpellLanguages::ClassesWithoutDictionary() const {
    QStringList none;
    for (const QString& c : fClasses) {
        const QString lang = fLang.value(c);
        // A class with no language at all counts as one without dictionary.
        if (lang.isEmpty() || !TSpellCheck::Instance().HasDictionary(lang)) none << c;
    }
    return none;
}

// ---- TSpellScanner ----

TSpellScanner::TLang TSpellScanner::LangInfo(const QString& lang) {
    TLang l;
    l.Lang = lang;
    // No language: Checked stays false, so CheckWord passes over every word of such paragraphs.
    if (lang.isEmpty()) return l;
    TSpellCheck& engine = TSpellCheck::Instance();
    l.Checked = engine.HasDictionary(lang);
    l.Latin = TSpellCheck::WrittenInLatin(lang);
    // Known for every language, but CheckWord uses it only for Latin runs inside a non-Latin
    // language.
    l.English = engine.HasDictionary(QStringLiteral("en_US"));
    return l;
}

TSpellScanner::TSpellScanner(TSpellLanguages languages) : fLanguages(std::move(languages)) {
    // Entry 0 is the paragraph without class, pushed first so class number N (fClassNames[N - 1])
    // finds its language at fClassLangs[N].
    fClassLangs.push_back(LangInfo(fLanguages.Default()));
    // The sheet's classes are registered first and so get the numbers 1..n in sheet order.
    for (const QString& c : fLanguages.Classes()) ClassIndex(c);
}

int TSpellScanner::ClassIndex(QStringView className) {
    const QStringView c = className.trimmed();
    if (c.isEmpty()) return 0;
    // The lock guards both tables, which grow here while another thread may read them through
    // LangOfIndex or ClassOfState.
    std::lock_guard<std::mutex> g(fMutex);
    for (qsizetype i = 0; i < fClassNames.size(); ++i)
        if (QStringView(fClassNames[i]).compare(c, Qt::CaseInsensitive) == 0) return static_cast<int>(i) + 1;
    // The table is full: the paragraph is treated as one without class.
    if (fClassNames.size() >= kMaxClasses) return 0;
    fClassNames << c.toString();
    fClassLangs.push_back(LangInfo(fLanguages.OfClass(fClassNames.last())));
    return static_cast<int>(fClassNames.size());
}

TSpellScanner::TLang TSpellScanner::LangOfIndex(int index) {
    std::lock_guard<std::mutex> g(fMutex);
    // An unknown number gives an empty TLang (Checked false): nothing of it is checked.
    return index >= 0 && size_t(index) < fClassLangs.size() ? fClassLangs[size_t(index)] : TLang();
}

QString TSpellScanner::ClassOfState(TSpellState state) const {
    const int index = ClassOf(state);
    std::lock_guard<std::mutex> g(fMutex);
    // 0, or a number this scanner never gave, yields "".
    return index > 0 && index <= fClassNames.size() ? fClassNames[index - 1] : QString();
}

// In the body, inside a paragraph of the class, no tag, quote or comment open.
TSpellState TSpellScanner::ParagraphState(const QString& className) { return WithClass(kBody, ClassIndex(className)); }

void TSpellScanner::CheckWord(const QString& text, qsizetype start, qsizetype end, const TLang& lang,
                              std::vector<TSpellMiss>* out) {
    if (!lang.Checked) return;
    bool latin = true, someLatin = false;
    // Any digit drops the word; someLatin notes a Latin letter, latin turns false at any other
    // letter or surrogate: "TV를" has both.
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = text[i];
        if (c.isDigit()) return;  // "3시에", "mp3": numbers, codes
        if (LatinLetter(c))
            someLatin = true;
        else if (c.isSurrogate() || c.isLetter())
            latin = false;
    }
    TSpellCheck& engine = TSpellCheck::Instance();
    if (!lang.Latin && someLatin) {
        // A Latin word in a Korean caption, alone or with a particle ("TV를"): a name or an English word, which
        // the English dictionary judges; the Korean one says yes to any Latin letters.
        bool marked = false;
        // Each run of Latin letters (joined by an apostrophe or hyphen between Latin letters) is
        // judged alone: in "TV를" the run is "TV" at offset 0, length 2.
        for (qsizetype k = start; k < end;) {
            if (!LatinLetter(text[k])) {
                ++k;
                continue;
            }
            qsizetype r = k + 1;
            while (r < end && (LatinLetter(text[r]) || (Joiner(text[r]) && r + 1 < end && LatinLetter(text[r + 1]))))
                ++r;
            const QString part = text.mid(k, r - k);
            // The caption's language is asked first so the user's and ignored words pass; a run
            // both refuse is reported under "en_US".
            if (lang.English && !engine.IsCorrect(part, lang.Lang) &&
                !engine.IsCorrect(part, QStringLiteral("en_US"))) {
                out->push_back({k, r - k, part, QStringLiteral("en_US")});
                marked = true;
            }
            k = r;
        }
        // A word of Latin letters only, or one with a marked run, ends here; a mixed word whose
        // runs passed goes on to be checked whole in the caption's language.
        if (latin || marked) return;
    }
    // Offsets of a miss are those of the text given to Scan.
    const QString word = text.mid(start, end - start);
    if (engine.IsCorrect(word, lang.Lang)) return;
    out->push_back({start, end - start, word, lang.Lang});
}

namespace {

// The '>' closing the tag whose '<' is at i, or to when the piece ends first; quote is the quote still open then.
// Quotes count only as an attribute's value, so an apostrophe in a stray "<" line does not swallow the text.
qsizetype TagEnd(const QString& text, qsizetype i, qsizetype to, QChar& quote) {
    // Scans to the first '>' outside quotes, or to To, leaving Quote set when the piece ends
    // inside a value.
    qsizetype j = i + 1;
    bool afterEquals = false;
    quote = QChar();
    while (j < to) {
        const QChar t = text[j];
        if (!quote.isNull()) {
            if (t == quote) quote = QChar();
        } else if (t == u'>') {
            break;
        } else if (afterEquals && (t == u'"' || t == u'\'')) {
            quote = t;
        }
        if (t == u'=')
            afterEquals = true;
        else if (!t.isSpace())
            afterEquals = false;
        ++j;
    }
    return j;
}

// After a character reference ("&nbsp;", "&#39;", "&#x2019;") at i, which is no part of a word; i + 1 for a lone '&'.
qsizetype ReferenceEnd(const QString& text, qsizetype i, qsizetype to) {
    // At most 12 letters, digits or '#' after '&', then ';' with at least one between: "&nbsp;"
    // skips six units, "& " only the '&'.
    qsizetype j = i + 1;
    while (j < to && j - i <= 12 && (text[j].isLetterOrNumber() || text[j] == u'#')) ++j;
    return (j < to && text[j] == u';' && j > i + 1) ? j + 1 : i + 1;
}

// The end of the word whose first code (units long) is at i: letters, joined by an apostrophe or hyphen.
qsizetype WordEnd(const QString& text, qsizetype i, int units, qsizetype to) {
    // Units is reused for each code read; a joiner is taken together with the word code after it.
    qsizetype k = i + units;
    while (k < to) {
        if (WordCode(CodeAt(text, k, to, units))) {
            k += units;
        } else if (Joiner(text[k]) && k + 1 < to && WordCode(CodeAt(text, k + 1, to, units))) {
            k += 1 + units;
        } else {
            break;
        }
    }
    return k;
}

}  // namespace

qsizetype TSpellScanner::FinishOpenTag(const QString& text, qsizetype i, qsizetype to, TSpellState& state) {
    qsizetype j = i;
    // Quote flags from the earlier piece are honoured, so a '>' inside a value does not end the
    // tag.
    while (j < to) {
        const QChar c = text[j];
        if (state & kQuoteDouble) {
            if (c == u'"') state &= ~kQuoteDouble;
        } else if (state & kQuoteSingle) {
            if (c == u'\'') state &= ~kQuoteSingle;
        } else if (c == u'>') {
            break;
        }
        ++j;
    }
    // Only this piece's part of the tag is searched for Class, so a paragraph's class written on a
    // later line still sets the state.
    if (state & kParagraphTag) {
        const QStringView cls = ClassAttr(QStringView(text).mid(i, j - i));
        if (!cls.isEmpty()) state = WithClass(state, ClassIndex(cls));
    }
    // No '>' yet: kTag stays and the next piece goes on with the tag.
    if (j >= to) return to;
    state &= ~(kTag | kParagraphTag);
    return j + 1;
}

qsizetype TSpellScanner::ReadTag(const QString& text, qsizetype i, qsizetype to, TSpellState& state) {
    // The comment's closing mark is sought by Scan, which clears kComment.
    if (StartsWithCI(text, i, to, QLatin1StringView("<!--"))) {
        state |= kComment;
        return i + 4;
    }
    // The region before this tag: a P tag in the head is no paragraph.
    const uint32_t region = Region(state);
    // The tag's end on this piece; its name and class are read from what the piece holds.
    QChar quote;
    const qsizetype j = TagEnd(text, i, to, quote);
    const QStringView tag = QStringView(text).mid(i + 1, j - i - 1);
    const QStringView name = TagName(tag);
    if (Named(name, QLatin1StringView("SYNC"))) {
        // A sync enters the body even without BODY and ends the paragraph in force (class 0).
        state = WithClass(WithRegion(state, kBody), 0);
    } else if (region == kHead) {
        // In the head only BODY and SYNC change the state; P there is ignored.
        if (Named(name, QLatin1StringView("BODY"))) state = WithRegion(state, kBody);
    } else if (Named(name, QLatin1StringView("P"))) {
        // A P without Class gives 0, the language of the first class.
        state = WithClass(state, ClassIndex(ClassAttr(tag)));
    } else if (Named(name, QLatin1StringView("/BODY"))) {
        // Past the body nothing is scanned: Scan stops at the tail.
        state = WithRegion(state, kTail);
    }
    // The tag did not close on this piece: its name and class were already applied, and the flags
    // tell the next piece how to go on.
    if (j < to) return j + 1;
    state |= kTag;
    if (Named(name, QLatin1StringView("P")) && region != kHead) state |= kParagraphTag;
    if (quote == u'"') state |= kQuoteDouble;
    if (quote == u'\'') state |= kQuoteSingle;
    return to;
}

TSpellState TSpellScanner::Scan(const QString& text, qsizetype from, qsizetype to, TSpellState state,
                                std::vector<TSpellMiss>* out) {
    // Clamps the range to the text so StateAt and line ranges can overshoot.
    to = qMin(to, text.size());
    qsizetype i = qMax<qsizetype>(from, 0);
    TLang lang;
    // -1 forces the first lookup; the class's TLang is then fetched again only when the class
    // changes.
    int langClass = -1;
    while (i < to) {
        if (state & kComment) {
            // The search runs through the whole text, but the comment ends here only when the
            // closing mark lies wholly before To.
            const qsizetype e = text.indexOf(QLatin1StringView("-->"), i);
            // A "--" at the end of the range may be the start of the closing mark on the next piece.
            if (e < 0 || e + 3 > to) break;
            state &= ~kComment;
            i = e + 3;
            continue;
        }
        if (state & kTag) {
            i = FinishOpenTag(text, i, to, state);
            continue;
        }
        const uint32_t region = Region(state);
        // The rest of the text after </BODY> is skipped, and the state is returned as it stands.
        if (region == kTail) break;
        const QChar c = text[i];
        if (c == u'<') {
            i = ReadTag(text, i, to, state);
            continue;
        }
        // Head text, and any text when only the state is wanted, is skipped to the next '<'.
        if (region == kHead || !out) {
            // Only tags and comments change the state: the words between them need no look.
            const qsizetype next = text.indexOf(u'<', i);
            i = next < 0 || next > to ? to : next;
            continue;
        }
        // References are skipped whole, so "&nbsp;" never becomes the word "nbsp".
        if (c == u'&') {
            i = ReferenceEnd(text, i, to);
            continue;
        }
        int units = 1;
        // Non-word codes are stepped over by code point, so a surrogate pair is never split.
        if (!WordCode(CodeAt(text, i, to, units))) {
            i += units;
            continue;
        }
        const qsizetype k = WordEnd(text, i, units, to);
        const int cls = ClassOf(state);
        if (cls != langClass) {
            lang = LangOfIndex(cls);
            langClass = cls;
        }
        CheckWord(text, i, k, lang, out);
        i = k;
    }
    return state;
}

std::vector<TSpellMiss> TSpellScanner::CheckText(const QString& text) {
    std::vector<TSpellMiss> out;
    Scan(text, 0, text.size(), 0, &out);
    return out;
}

std::vector<TSpellMiss> TSpellScanner::CheckParagraph(const QString& paraText, const QString& className) {
    std::vector<TSpellMiss> out;
    Scan(paraText, 0, paraText.size(), ParagraphState(className), &out);
    return out;
}

// ---- The whole document ----

std::vector<TSpellFinding> SpellCheckDocument(const TSAMIFile& doc) {
    std::vector<TSpellFinding> found;
    // One scanner for the whole document, so each class gets its number and language once.
    TSpellScanner scanner(TSpellLanguages::FromDocument(doc));
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* s = doc.BODY[i];
        // Only syncs carry paragraphs, chained through SubNode; paragraphs marked bIsnbsp hold no
        // caption words and are skipped.
        if (!s->IsSync()) continue;
        for (const TSAMINode* p = s->SubNode; p; p = p->SubNode) {
            if (p->bIsnbsp) continue;
            const std::vector<TSpellMiss> misses = scanner.CheckParagraph(p->sText, p->sClass);
            // Line breaks that tidying inserted could carry a word past the paragraph's last line, onto the next
            // node's; it stays on the paragraph's.
            const int next = p->SubNode                 ? p->SubNode->itLine
                             : i + 1 < doc.BODY.Count() ? doc.BODY[i + 1]->itLine
                                                        : std::numeric_limits<int>::max();
            qsizetype counted = 0;
            int line = p->itLine;
            // Newlines are counted only between one miss and the next, so each paragraph's text is
            // walked once.
            for (const TSpellMiss& m : misses) {
                line += static_cast<int>(QStringView(p->sText).mid(counted, m.Start - counted).count(u'\n'));
                counted = m.Start;
                // With itLine 10, text "a\nb\nxyz" and a miss at offset 4, line is 12; when the
                // next node is on 12 the finding shows 11.
                const int shown = line > p->itLine && line >= next ? qMax(p->itLine, next - 1) : line;
                found.push_back({shown, m.Word, m.Lang, p->sClass});
            }
        }
    }
    return found;
}

std::vector<TSpellFinding> SpellCheckSamiText(const QString& text) {
    std::vector<TSpellFinding> found;
    TSpellScanner scanner(TSpellLanguages::FromText(text));
    TSpellState state = 0;
    int line = 1;
    std::vector<TSpellMiss> misses;
    // Each piece ends after its '\n', so the newline belongs to the line it ends; the line count
    // starts at 1.
    for (qsizetype at = 0; at < text.size(); ++line) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        end = end < 0 ? text.size() : end + 1;
        misses.clear();
        const TSpellState lineStart = state;
        state = scanner.Scan(text, at, end, state, &misses);
        for (const TSpellMiss& m : misses)
            found.push_back(
                {line, m.Word, m.Lang, scanner.ClassOfState(scanner.StateAt(text, m.Start, at, lineStart))});
        at = end;
    }
    return found;
}

void AppendSpellReport(const TSAMIFile& doc, QStringList& report) {
    // Without a library or dictionary no check runs; the other form still writes the heading and a
    // note that nothing was checked.
    AppendSpellReport(doc, TSpellCheck::Instance().Available() ? SpellCheckDocument(doc) : std::vector<TSpellFinding>(),
                      report);
}

void AppendSpellReport(const TSAMIFile& doc, const std::vector<TSpellFinding>& found, QStringList& report) {
    QStringList section;
    section << QStringLiteral("8. 맞춤법 검사 - 사전에 없는 낱말 (언어별 사전)") << QString();
    TSpellCheck& engine = TSpellCheck::Instance();
    if (!engine.Available()) {
        section << QStringLiteral("   ☞ 맞춤법 사전이 없어 검사하지 않음") << QString();
    } else {
        const TSpellLanguages languages = TSpellLanguages::FromDocument(doc);
        const QStringList classes = languages.Classes();
        const QStringList unchecked = languages.ClassesWithoutDictionary();
        auto line = [](const TSpellFinding& f) {
            return QStringLiteral("   (LINE:") + Pad5(f.Line) + QStringLiteral(") ") + f.Word;
        };
        // With one class or none, the findings stay one flat list, and only the first class
        // without dictionary is named.
        if (classes.size() <= 1) {
            for (const TSpellFinding& f : found) section << line(f);
            if (!unchecked.isEmpty())
                section << QStringLiteral("   ☞ ") + unchecked.first() +
                               QStringLiteral(" 언어: 사전이 없어 검사하지 않음");
            section << QString() << QStringLiteral("   --> 확인 사항 %1 개 발견").arg(found.size()) << QString();
        } else {
            // Per class of the sheet; paragraphs of other classes (or none) after them, as one group.
            QStringList groups = classes;
            // The empty name is the last group: paragraphs whose class the sheet does not declare,
            // or without class.
            groups << QString();
            for (const QString& g : groups) {
                QStringList lines;
                for (const TSpellFinding& f : found) {
                    const QString c = f.Class.trimmed().toUpper();
                    // Classes are compared in capitals, as the sheet's were stored.
                    const bool inGroup = g.isEmpty() ? !classes.contains(c) : c == g;
                    if (inGroup) lines << line(f);
                }
                // Every sheet class gets its part, with a zero count when clean; the last group
                // appears only when it has findings.
                if (g.isEmpty() && lines.isEmpty()) continue;
                section << QStringLiteral("   ☞ ") + (g.isEmpty() ? QStringLiteral("그 밖의") : g) +
                               (unchecked.contains(g) ? QStringLiteral(" 언어: 사전이 없어 검사하지 않음")
                                                      : QStringLiteral(" 언어 체크"));
                section << lines << QString() << QStringLiteral("   --> 확인 사항 %1 개 발견").arg(lines.size())
                        << QString();
            }
        }
    }
    // Before the end line, the report's last.
    qsizetype at = report.size();
    // A last line with " END " in it is the report's end line, and the section goes before it.
    if (at > 0 && report.last().contains(QLatin1String(" END "))) --at;
    // A blank line separates the section from a non-empty line before it.
    if (at > 0 && !report[at - 1].isEmpty()) section.prepend(QString());
    for (qsizetype i = 0; i < section.size(); ++i) report.insert(at + i, section[i]);
    // The report never holds two empty lines in a row.
    for (qsizetype i = report.size() - 1; i > 0; --i)
        if (report[i].isEmpty() && report[i - 1].isEmpty()) report.removeAt(i);
}
