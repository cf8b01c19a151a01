#include "tools/TextSearch.h"

#include <algorithm>

#include "document/RegExpr.h"
#include "editor/SciEdit.h"

TTextSearch::TTextSearch(TSciEdit* edit, const QString& text, int32_t flags) : fEdit(edit), fFind(text), fFlags(flags) {
    if (!IsRegExp()) return;
    uint32_t options = TRegExpr::roMultiLine;
    if (!(flags & kFindMatchCase)) options |= TRegExpr::roCaseless;
    fRegExpr = std::make_unique<TRegExpr>();
    // Line ends of every kind a subtitle file brings end a line for "^", "$" and ".".
    if (!fRegExpr->SetExpression(QStringLiteral("(*ANYCRLF)") + text, options)) fRegExpr.reset();
}

TTextSearch::~TTextSearch() = default;

bool TTextSearch::IsValid() const { return !IsRegExp() || fRegExpr != nullptr; }

void TTextSearch::LoadText() {
    const int32_t length = fEdit->GetLength();
    if (length == fTextLength) return;
    fTextLength = length;
    const QByteArray bytes = fEdit->GetTextRange(0, length);
    fText = QString::fromUtf8(bytes);
    fByteAt.assign(size_t(fText.size()) + 1, 0);
    int32_t byte = 0;
    for (qsizetype i = 0; i < fText.size(); ++i) {
        fByteAt[size_t(i)] = byte;
        const char16_t c = fText.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < fText.size() && fText.at(i + 1).isLowSurrogate()) {
            fByteAt[size_t(i) + 1] = byte;  // inside the pair: the pair's start
            byte += 4;
            ++i;
        } else {
            byte += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    fByteAt[size_t(fText.size())] = byte;
}

int32_t TTextSearch::ByteOf(qsizetype unit) const {
    return fByteAt[size_t(std::clamp<qsizetype>(unit, 0, fText.size()))];
}

qsizetype TTextSearch::UnitOf(int32_t byte) const {
    // The first unit at or after the byte: a position inside a character moves to the character's end.
    const auto it = std::lower_bound(fByteAt.begin(), fByteAt.end(), byte);
    return it == fByteAt.end() ? fText.size() : qsizetype(it - fByteAt.begin());
}

bool TTextSearch::IsWordChar(qsizetype unit) const {
    if (unit < 0 || unit >= fText.size()) return false;
    const QChar c = fText.at(unit);
    // As the component counts word characters: letters, digits, "_" and everything outside ASCII.
    return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_';
}

bool TTextSearch::Find(int32_t from, int32_t to, int32_t& start, int32_t& end, int32_t skipEmptyAt) {
    if (fFind.isEmpty() || !IsValid()) return false;
    return IsRegExp() ? FindPattern(from, to, start, end, skipEmptyAt) : FindPlain(from, to, start, end);
}

bool TTextSearch::FindPlain(int32_t from, int32_t to, int32_t& start, int32_t& end) {
    fGroups.clear();
    fEdit->SetSearchFlags(fFlags & (kFindWholeWord | kFindMatchCase));
    fEdit->SetTargetStart(from);
    fEdit->SetTargetEnd(to);
    if (fEdit->SearchInTarget(fFind) < 0) return false;
    start = fEdit->GetTargetStart();
    end = fEdit->GetTargetEnd();
    return true;
}

// The next match from unit From on that passes the whole-word test and is not the empty match at skipEmptyAt.
bool TTextSearch::NextPatternMatch(qsizetype from, qsizetype& ms, qsizetype& me, int32_t skipEmptyAt) {
    const qsizetype skipUnit = skipEmptyAt >= 0 ? UnitOf(skipEmptyAt) : -1;
    while (from <= fText.size()) {
        bool found = false;
        try {
            found = fRegExpr->Exec(fText, from);
        } catch (...) {
            return false;  // a search cut short by the matcher's limits finds nothing
        }
        if (!found) return false;
        ms = fRegExpr->MatchPos(0);
        me = ms + fRegExpr->MatchLen(0);
        const bool skipEmpty = ms == me && ms == skipUnit;
        const bool notWord = (fFlags & kFindWholeWord) && (IsWordChar(ms - 1) || IsWordChar(me));
        if (!skipEmpty && !notWord) {
            fGroups.clear();
            for (int g = 0; g <= std::min(9, fRegExpr->SubExprCount()); ++g) fGroups.append(fRegExpr->Match(g));
            return true;
        }
        // On by one character (a surrogate pair is one character).
        from = ms + 1;
        if (from < fText.size() && fText.at(from).isLowSurrogate()) ++from;
    }
    return false;
}

bool TTextSearch::FindPattern(int32_t from, int32_t to, int32_t& start, int32_t& end, int32_t skipEmptyAt) {
    LoadText();
    qsizetype ms = 0, me = 0;
    if (from <= to) {
        const qsizetype limit = UnitOf(to);
        if (!NextPatternMatch(UnitOf(from), ms, me, skipEmptyAt) || me > limit) return false;
    } else {
        // Upward: the last match that ends at or before From.
        const qsizetype limit = UnitOf(from);
        qsizetype pos = UnitOf(to), bs = -1, be = -1;
        QStringList groups;
        while (NextPatternMatch(pos, ms, me, skipEmptyAt) && me <= limit) {
            bs = ms;
            be = me;
            groups = fGroups;
            pos = me > ms ? me : ms + 1;
        }
        if (bs < 0) return false;
        ms = bs;
        me = be;
        fGroups = groups;
    }
    start = ByteOf(ms);
    end = ByteOf(me);
    return true;
}

QString TTextSearch::Expand(const QString& replacement) const {
    if (!IsRegExp() || !replacement.contains(u'\\')) return replacement;
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c != u'\\' || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        const QChar n = replacement.at(++i);
        if (n.isDigit() && n.unicode() < 0x80) {
            out += fGroups.value(n.unicode() - u'0');
        } else {
            switch (n.unicode()) {
                case u'\\': out += u'\\'; break;
                case u'n': out += u'\n'; break;
                case u'r': out += u'\r'; break;
                case u't': out += u'\t'; break;
                default: out += c; out += n;
            }
        }
    }
    return out;
}

std::vector<TTextSearch::TMatchSpan> TTextSearch::Collect(const QString* replacement) {
    std::vector<TMatchSpan> spans;
    if (fFind.isEmpty() || !IsValid()) return spans;
    const int32_t length = fEdit->GetLength();
    int32_t pos = 0, skip = -1;
    int32_t start = 0, end = 0;
    while (pos <= length && Find(pos, length, start, end, skip)) {
        spans.push_back({start, end, replacement ? Expand(*replacement) : QString()});
        pos = end;
        // The next search may not find the same empty match again.
        skip = end;
        if (start == end && end >= length) break;
    }
    return spans;
}

int TTextSearch::CountAll() { return int(Collect(nullptr).size()); }

int TTextSearch::ReplaceAll(const QString& replacement) {
    const std::vector<TMatchSpan> spans = Collect(&replacement);
    if (spans.empty()) return 0;
    // One edit from the first match to the end of the last: the text between the matches goes back as it was.
    // Thousands of single replacements would each cost the component time that grows with the text.
    const int32_t first = spans.front().Start, last = spans.back().End;
    const QByteArray old = fEdit->GetTextRange(first, last);
    QByteArray text;
    text.reserve(old.size());
    int32_t pos = first;
    for (const TMatchSpan& m : spans) {
        text.append(old.constData() + (pos - first), m.Start - pos);
        text.append(m.Text.toUtf8());
        pos = m.End;
    }
    fEdit->DirectCall(QsciScintillaBase::SCI_BEGINUNDOACTION);
    fEdit->SetTargetStart(first);
    fEdit->SetTargetEnd(last);
    fEdit->ReplaceTarget(int32_t(text.size()), text.constData());
    fEdit->DirectCall(QsciScintillaBase::SCI_ENDUNDOACTION);
    fTextLength = -1;
    return int(spans.size());
}
