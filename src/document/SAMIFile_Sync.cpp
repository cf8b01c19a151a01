// TSAMIFile sync operations: shifting and re-timing, clearing-sync removal, line tidying, caption lookup.
#include "SAMIFile.h"

#include <QVarLengthArray>
#include <algorithm>

#include <cmath>

#include "document/RegExpr.h"
#include "document/SAMIFile_Body.h"
#include "document/SAMIServices.h"
#include "document/SAMITags.h"
#include "document/uTimeCode.h"

namespace {

// Results that do not fit into 32 bits wrap when stored.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Non-finite input (NaN or an infinity) gives 0. Any other value goes through RoundHalfEven and is
// then cut to 32 bits by Wrap32.
int32_t RoundToTime(long double v) {
    if (!std::isfinite(static_cast<double>(v))) return 0;
    return Wrap32(RoundHalfEven(static_cast<double>(v)));
}

// An endSync of 0 or less, or one below startSync, leaves the range open at the top. For example,
// start 1000 with end 0 matches every sync from 1000 on, while start 1000 with end 5000 matches
// 1000 through 5000 inclusive.
bool InRange(int32_t value, int64_t startSync, int64_t endSync) {
    const bool openEnd = endSync <= 0 || endSync < startSync;
    return value >= startSync && (openEnd || value <= endSync);
}

// Text of a line with its tags removed, trimmed.
QString StripTags(const QString& s) {
    // Each complete tag is skipped. An unclosed '<' copies the rest of the line as it is. For
    // example, "<b>Hi</b> " gives "Hi".
    QString out;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == QLatin1Char('<')) {
            const qsizetype gt = s.indexOf(QLatin1Char('>'), i + 1);
            if (gt < 0) {
                out += QStringView(s).mid(i);
                break;
            }
            i = gt + 1;
        } else {
            out += s[i++];
        }
    }
    return out.trimmed();
}

}  // namespace

// With no language classes, the mask is LANG_ALL, so the language tests in the walks below let
// every node through.
int32_t TSAMIFile::LangMaskOfClass(int index) const { return LangKind.IsEmpty() ? LANG_ALL : GetLangKind(index); }

// Shifts each sync in the range by adjust. The sum is taken in 64 bits and then cut to 32, so 1500
// with an adjust of -500 gives 1000. An unfilled document is refused with false and left
// untouched.
bool TSAMIFile::SyncAdjust(int64_t startSync, int64_t endSync, int32_t adjust) {
    if (!fFilled) return false;
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* n = BODY[i];
        if (n->IsSync() && InRange(n->iSync, startSync, endSync)) n->iSync = Wrap32(int64_t(n->iSync) + adjust);
    }
    BodyChanged();
    return true;
}

// Maps [startSync, endSync] linearly onto [startSync2, endSync2]. With 0..1000 mapped onto
// 0..2000, a sync at 250 becomes 0 + nearbyint(250 / 1000 * 2000) = 500. With bTotalProcessing,
// syncs outside the source range are moved along the same line too.
bool TSAMIFile::SyncAdjust(int64_t startSync, int64_t startSync2, int64_t endSync, int64_t endSync2,
                           bool bTotalProcessing) {
    if (!fFilled) return false;
    long double d = static_cast<long double>(endSync - startSync);
    // A zero-width source range would divide by zero. With d set to 1, each sync moves by (iSync -
    // startSync) times the width of the target range.
    if (d == 0) d = 1;
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* n = BODY[i];
        if (!n->IsSync()) continue;
        if (!bTotalProcessing && !(n->iSync >= startSync && n->iSync <= endSync)) continue;
        const long double v = static_cast<long double>(startSync2) +
                              std::nearbyint(static_cast<double>((n->iSync - startSync) / d * (endSync2 - startSync2)));
        n->iSync = RoundToTime(v);
    }
    BodyChanged();
    return true;
}

bool TSAMIFile::SyncAdjust(int64_t startSync, int64_t endSync, double srcFrameRate, double destFrameRate) {
    if (!fFilled) return false;
    // A rate of 0 (or a negative or non-finite one) has no meaning and would divide by zero.
    if (!(std::isfinite(srcFrameRate) && std::isfinite(destFrameRate) && srcFrameRate > 0 && destFrameRate > 0))
        return false;
    // Times are scaled about zero, not about startSync. Going from 25 to 30 frames gives a ratio
    // of 25/30, so 6000 becomes 5000.
    const double ratio = srcFrameRate / destFrameRate;
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* n = BODY[i];
        if (n->IsSync() && InRange(n->iSync, startSync, endSync)) n->iSync = RoundToTime(double(n->iSync) * ratio);
    }
    BodyChanged();
    return true;
}

// Works per language. When a clearing sync is followed within shortInterval by the next sync of
// the same language, the clearing paragraphs of that language are deleted. For example, a clear at
// 1000 and the next sync at 1100 with shortInterval 200 gives 100 <= 200, so the clear goes.
// Returns the number of paragraphs deleted.
int TSAMIFile::DelClear(int32_t shortInterval) {
    int removed = 0;
    // One pass for each class. Without classes there is a single pass, whose mask matches
    // everything.
    const int passes = LangKind.IsEmpty() ? 1 : LangKind.Count();
    for (int lang = 0; lang < passes; ++lang) {
        const int32_t m = LangMaskOfClass(lang);
        TSAMINode* prev = nullptr;
        for (int i = 0; i < BODY.Count(); ++i) {
            TSAMINode* n = BODY[i];
            if (!n->IsSync() || (n->iHasLang & m) == 0) continue;
            // prev is the nearest earlier sync of this language. The gap is taken in 64 bits so
            // that widely spread times cannot overflow.
            if (prev && prev->bIsnbsp && int64_t(n->iSync) - prev->iSync <= shortInterval) {
                // The next link is read before the delete, because deleting p can unlink it from
                // the chain.
                for (TSAMINode* p = prev->SubNode; p;) {
                    TSAMINode* next = p->SubNode;
                    if ((p->iHasLang & m) > 0 && p->bIsnbsp && prev->DeleteSubNode(p)) ++removed;
                    p = next;
                }
            }
            prev = n;
        }
        // Emptied syncs go in one pass, so long documents are not shifted once per deletion.
        BODY.DeleteWhere([](const TSAMINode* n) { return n->IsSync() && n->SubNode == nullptr && n->bIsnbsp; });
    }
    BodyChanged();
    return removed;
}

// Within one language, a clearing paragraph in a sync that directly follows another clearing sync
// of that language adds nothing, so it is deleted. In a run of clear, clear, clear, the second and
// third lose theirs. Only the first matching clearing paragraph of each sync is looked at.
int TSAMIFile::DeleteDupClear() {
    int removed = 0;
    const int passes = LangKind.IsEmpty() ? 1 : LangKind.Count();
    for (int lang = 0; lang < passes; ++lang) {
        const int32_t m = LangMaskOfClass(lang);
        bool lastClear = false;
        for (int i = 0; i < BODY.Count(); ++i) {
            TSAMINode* n = BODY[i];
            if (!n->IsSync() || (n->iHasLang & m) == 0) continue;
            TSAMINode* clear = nullptr;
            for (TSAMINode* p = n->SubNode; p && !clear; p = p->SubNode)
                if ((p->iHasLang & m) > 0 && p->bIsnbsp) clear = p;
            if (!clear) {
                // Any sync of the language without a clearing paragraph ends the run.
                lastClear = false;
            } else if (lastClear) {
                if (n->DeleteSubNode(clear)) ++removed;
            } else {
                lastClear = true;
            }
        }
        // Syncs marked as clearing that this pass left without paragraphs are removed before the
        // next language is processed.
        BODY.DeleteWhere([](const TSAMINode* n) { return n->IsSync() && n->SubNode == nullptr && n->bIsnbsp; });
    }
    BodyChanged();
    return removed;
}

namespace {

// What the line before the break at Lf says: false for a blank line and for one that ends in a <br>, <font>
// or <p> tag (such a break needs no mark whatever follows).
bool BreakMayNeedMark(const QString& t, qsizetype lf) {
    // Steps back over tabs, carriage returns and spaces to the last real character before the
    // break.
    qsizetype j = lf - 1;
    while (j >= 0 && (t[j] == QLatin1Char('\t') || t[j] == QLatin1Char('\r') || t[j] == QLatin1Char(' '))) --j;
    if (j < 0 || t[j] == QLatin1Char('\n')) return false;  // a blank line
    if (t[j] == QLatin1Char('>')) {
        const qsizetype lt = t.lastIndexOf(QLatin1Char('<'), j);
        if (lt >= 0 && lt + 1 < j) {
            // Clearing bit 0x20 folds case. Any tag whose name starts with B, F or P counts, for
            // example <b> and <big> as well as <br>. A closing tag starts with '/', so it does not
            // count.
            const char16_t c = t[lt + 1].unicode() & ~0x20;
            if (c == u'B' || c == u'F' || c == u'P') return false;
        }
    }
    return true;
}

// Whether the line break at Lf (original text) gets a "<br>" in front of it.
template <class InTag>
bool NeedsBreakMark(const QString& t, qsizetype lf, qsizetype lastVisible, const InTag& inTag) {
    // The text after the break must hold something besides blanks and complete tags.
    return BreakMayNeedMark(t, lf) && !inTag[lf] && lastVisible > lf;
}

// Puts "<br>" before the line breaks that need one; returns whether there was any.
bool MarkLineBreaks(QString& text) {
    const QString& t = text;  // reads must not copy a shared text
    const qsizetype n = t.size();
    // Most texts (every import's) have a mark or nothing before each break: nothing to work out then.
    bool candidate = false;
    // A cheap scan that stops at the first break that might need a mark. Texts without one skip
    // the tag map entirely.
    for (qsizetype lf = t.indexOf(QLatin1Char('\n')); lf >= 0 && !candidate; lf = t.indexOf(QLatin1Char('\n'), lf + 1))
        candidate = BreakMayNeedMark(t, lf);
    if (!candidate) return false;
    // One forward pass: which characters lie inside complete tags, and where the last visible one is.
    QVarLengthArray<bool, 512> inTag(n);
    std::fill(inTag.begin(), inTag.end(), false);
    qsizetype lastVisible = -1;
    for (qsizetype i = 0; i < n;) {
        const QChar c = t[i];
        if (c == QLatin1Char('<')) {
            const qsizetype gt = t.indexOf(QLatin1Char('>'), i + 1);
            if (gt >= 0) {
                for (qsizetype k = i; k <= gt; ++k) inTag[k] = true;
                i = gt + 1;
                continue;
            }
            // An unclosed '<' counts as visible text, and the scan goes on from the character
            // after it.
            lastVisible = i;
        } else if (!(c == QLatin1Char(' ') || (c.unicode() >= u'\t' && c.unicode() <= u'\r'))) {
            lastVisible = i;
        }
        ++i;
    }
    // The first break that needs a mark is found before anything is built, so the copy below
    // starts its checks there and texts without such a break are never copied.
    qsizetype first = -1;
    for (qsizetype i = 0; i < n && first < 0; ++i)
        if (t[i] == QLatin1Char('\n') && NeedsBreakMark(t, i, lastVisible, inTag)) first = i;
    if (first < 0) return false;
    QString out;
    out.reserve(n + 16);
    for (qsizetype i = 0; i < n; ++i) {
        if (i >= first && t[i] == QLatin1Char('\n') && NeedsBreakMark(t, i, lastVisible, inTag)) {
            // When the break is the end of a "\r\n", the mark goes before the '\r' so the pair
            // stays together: "a\r\nb" becomes "a<br>\r\nb". Breaks after the last visible
            // character fail the lastVisible test and get no mark.
            if (out.endsWith(QLatin1Char('\r')))
                out.insert(out.size() - 1, QLatin1String("<br>"));
            else
                out += QLatin1String("<br>");
        }
        out += t[i];
    }
    text = out;
    return true;
}

// "<br><br>" in any case.
bool HasDoubleBrMark(QStringView t) {
    // Checks each mark found for a second one starting right after its four characters.
    for (qsizetype i = FindBrMark(t); i >= 0; i = FindBrMark(t, i + 4))
        if (FindBrMark(t.mid(i + 4, 4)) == 0) return true;
    return false;
}

// LeadingBlankPattern ("^[ \t]*([^\s].*)$", the whole text) without a pattern run: the text from the
// first character that is not a blank, when that one is not white space. Texts holding surrogates
// (which may be unpaired, and then match nothing) are left to the pattern.
bool LeadingBlankTail(const QString& t, TRegExpr& pattern, QString& tail) {
    // A surrogate anywhere in the text sends the whole text through the pattern instead.
    for (QChar c : t)
        if (c.isSurrogate()) {
            if (!pattern.Exec(t)) return false;
            tail = pattern.Match(1);
            return true;
        }
    qsizetype i = 0;
    while (i < t.size() && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t'))) ++i;
    // A text made only of spaces and tabs has no tail.
    if (i == t.size()) return false;
    const char16_t c = t[i].unicode();
    // For example, "  \r\nx" stops at '\r', which the pattern's [^\s] rejects, so false. "  abc"
    // gives the tail "abc".
    if (c == u' ' || (c >= u'\t' && c <= u'\r')) return false;  // the pattern's \s
    tail = t.mid(i);
    return true;
}

}  // namespace

// Replacing non-overlapping pairs only halves a run, so the loop repeats: "<br><br><br>" becomes
// "<br><br>" and then "<br>". The other steps run in a fixed order afterwards: blank lines, then
// line-break marks, then trailing marks.
void TidyBreakMarks(QString& t) {
    while (HasDoubleBrMark(t)) t.replace(QLatin1String("<br><br>"), QLatin1String("<br>"), Qt::CaseInsensitive);
    RemoveBlankLines(t, false);
    MarkLineBreaks(t);
    RemoveTrailingBr(t);  // TrailingBrPattern, without its quadratic worst case
}

// Finds the last sync first. Its final paragraph is left as it is, and clearing paragraphs are
// never tidied.
void TSAMIFile::CheckBR() {
    int lastSync = -1;
    for (int i = 0; i < BODY.Count(); ++i)
        if (BODY[i]->IsSync()) lastSync = i;
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* s = BODY[i];
        if (!s->IsSync()) continue;
        for (TSAMINode* p = s->SubNode; p; p = p->SubNode) {
            if (p->bIsnbsp || (i == lastSync && p->SubNode == nullptr)) continue;
            TidyBreakMarks(p->sText);
        }
    }
    BodyChanged();
}

// Each sync's own text is cut down to the first group of SyncWithTextPattern. In text paragraphs,
// leading spaces and tabs give way to a line break: "  abc" becomes "\r\nabc".
void TSAMIFile::InsertNL() {
    TRegExpr syncWithText(SAMIPatterns::SyncWithTextPattern);
    TRegExpr leadingBlank(SAMIPatterns::LeadingBlankPattern);
    TRegExpr indentedWord(SAMIPatterns::IndentedWordPattern);
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* s = BODY[i];
        if (!s->IsSync()) continue;
        if (!s->sText.isEmpty() && syncWithText.Exec(s->sText)) s->sText = syncWithText.Match(1);
        for (TSAMINode* p = s->SubNode; p; p = p->SubNode) {
            QString& t = p->sText;
            if (p->bIsnbsp) {
                // The pattern starts with at least one blank.
                if (!t.isEmpty() && (t.at(0) == QLatin1Char(' ') || t.at(0) == QLatin1Char('\t')) &&
                    indentedWord.Exec(t))
                    t = indentedWord.Match(1);
                continue;
            }
            QString tail;
            if (LeadingBlankTail(t, leadingBlank, tail)) t = QStringLiteral("\r\n") + tail;
            BreakAfterBrMarks(t);  // BrWithTextPattern until it no longer matches, in one pass
        }
    }
    BodyChanged();
}

// Removes blank lines from every paragraph of every sync and adds up the counts. It then drops
// raw-text nodes whose characters are all at or below 0x20, empty ones included, and adds the
// number DeleteWhere returns.
int TSAMIFile::DeleteNL() {
    int removed = 0;
    for (int i = BODY.Count() - 1; i >= 0; --i) {
        TSAMINode* n = BODY[i];
        if (n->IsSync())
            for (TSAMINode* p = n->SubNode; p; p = p->SubNode) removed += RemoveBlankLines(p->sText, true);
    }
    removed += BODY.DeleteWhere([](const TSAMINode* n) {
        if (n->cType != TSMINodeType::TYPE_RAWTEXT) return false;
        for (QChar c : n->sText)
            if (c.unicode() > 0x20) return false;
        return true;
    });
    BodyChanged();
    return removed;
}

bool TSAMIFile::FindSyncStripText(int32_t currSync, int langIndex, QString& sText, int32_t& realSync) {
    // With no syncs, returns false and leaves sText and realSync as they were.
    if (BODY.SyncCount() == 0) return false;
    const int32_t m = GetLangKind(langIndex);
    TCaptionWalk& w = fWalk;
    // A forward-moving position resumes where the last walk stopped: every sync of the language before
    // that point was earlier than the last position, so it is earlier than this one too.
    if (w.Version != fBodyVersion || w.Mask != m || currSync < w.LastSync || w.Index > BODY.Count()) {
        w = TCaptionWalk();
        w.Version = fBodyVersion;
        w.Mask = m;
    }
    w.LastSync = currSync;
    TSAMINode* caption = nullptr;
    int i = w.Index;
    int syncPos = w.SyncPos, captions = w.Captions;
    bool stopped = false;
    for (; i < BODY.Count(); ++i) {
        TSAMINode* n = BODY[i];
        if (!n->IsSync()) continue;
        // pos numbers every sync of any language from 1. captions counts only the syncs of this
        // language for which HaveSubNode(m, true) holds.
        const int pos = syncPos + 1;
        if ((n->iHasLang & m) == 0) {
            syncPos = pos;
            continue;
        }
        const bool text = n->HaveSubNode(m, true);
        if (n->iSync == currSync) {
            caption = n;
            FCaptionNum = {captions + (text ? 1 : 0), pos};
            stopped = true;
            break;
        }
        // The first later sync ends the walk without being passed, so the next call resumes here.
        // For syncs at 1000, 2000 and 3000 with currSync 2500, the caption is the sync at 2000, at
        // sync position 2.
        if (n->iSync > currSync) {
            caption = w.PrevIndex >= 0 ? BODY[w.PrevIndex] : nullptr;
            FCaptionNum = {w.PrevIndex >= 0 ? w.PrevCaptions : 0, w.PrevIndex >= 0 ? w.PrevSyncPos : 0};
            stopped = true;
            break;
        }
        syncPos = pos;
        if (text) ++captions;
        w.PrevIndex = i;
        w.PrevSyncPos = pos;
        w.PrevCaptions = captions;
    }
    w.Index = i;
    w.SyncPos = syncPos;
    w.Captions = captions;
    // The walk reached the end, so the last sync of the language passed is the caption.
    if (!stopped && w.PrevIndex >= 0) {
        caption = BODY[w.PrevIndex];
        FCaptionNum = {w.PrevCaptions, w.PrevSyncPos};
    }

    // Before the first sync, true is returned only while currSync is below realSync. Setting
    // realSync to currSync makes repeated calls return false.
    if (!caption) {
        if (currSync < realSync) {
            FCaptionNum = {0, 0};
            realSync = currSync;
            sText.clear();
            return true;
        }
        return false;
    }
    // The same sync as last reported: false, and nothing is changed.
    if (caption->iSync == realSync) return false;
    realSync = caption->iSync;
    sText.clear();
    TSAMINode* first = nullptr;
    // At this point realSync has already moved and sText is empty.
    if (!caption->GetSubNode(m, first, false)) return false;
    if (first->bIsnbsp) {
        // A clearing paragraph first, but the language also has text in this sync: show the text.
        if (!caption->GetSubNode(m, first, true)) return true;
    }
    // Short captions are shown converted and whole. Longer ones are replaced by a fixed notice
    // line, followed in FFontColor by the first line that has text after StripTags and then " ..".
    if (VisibleTextLength(first->sText) <= 200) {
        sText = CaptionViewText(first->sText);
        return true;
    }
    QString firstLine;
    TStrList lines;
    lines.SetText(first->sText);
    for (const QString& l : lines.Items()) {
        firstLine = StripTags(l);
        if (!firstLine.isEmpty()) break;
    }
    sText = QStringLiteral("<c:$000000FF>[자막 문자수가 너무 많습니다]\r\n<c:") + FFontColor + QLatin1Char('>') +
            firstLine + QStringLiteral(" ..");
    return true;
}

// Turns SAMI markup into the viewer's: <br> becomes CRLF, P tags are dropped, a font color becomes
// <c:…>, </font> becomes </c>, and B/I/S/U tags are kept in upper case. Other tags are kept as
// written. A source line break becomes one space unless the output already ends in a break or a
// space.
QString TSAMIFile::CaptionViewText(const QString& text) const {
    QString out;
    out.reserve(text.size() + 16);
    QString buf;
    bool inTag = false;
    // Looks past trailing tags, so that in "a<c:x>" the character tested is 'a'.
    auto lastVisibleIsBreakOrSpace = [&]() {
        qsizetype e = out.size();
        // Look back past marks and tags written so far.
        while (e > 0 && out[e - 1] == QLatin1Char('>')) {
            const qsizetype lt = out.lastIndexOf(QLatin1Char('<'), e - 1);
            if (lt < 0) break;
            e = lt;
        }
        return e == 0 || out[e - 1] == QLatin1Char('\n') || out[e - 1] == QLatin1Char(' ');
    };
    for (QChar ch : text) {
        if (inTag) {
            if (ch != QLatin1Char('>')) {
                buf += ch;
                continue;
            }
            inTag = false;
            const QString up = buf.toUpper();
            // Matches only "P" alone or "P" followed by a space, so "PRE" falls through to the
            // last branch.
            if (!up.isEmpty() && up[0] == QLatin1Char('P') && (up.size() == 1 || up[1] == QLatin1Char(' '))) {
                // a paragraph tag: dropped
            } else if (up == QLatin1String("BR")) {
                out += QLatin1String("\r\n");
            } else if (up.startsWith(QLatin1String("FONT"))) {
                // COLOR= is searched for in the upper-cased copy, and the value is read from buf
                // at the same index so its case is kept. The value runs up to a blank, with its
                // quotes removed: <font color="red"> looks up red.
                const qsizetype k = up.indexOf(QLatin1String("COLOR="), 5);
                if (k >= 0) {
                    qsizetype e = k + 6;
                    while (e < buf.size() && buf[e] != QLatin1Char(' ') && buf[e] != QLatin1Char('\t')) ++e;
                    QString color = buf.mid(k + 6, e - k - 6);
                    color.remove(QLatin1Char('"'));
                    out += QLatin1String("<c:") + SAMIColorLookup(color) + QLatin1Char('>');
                }
            } else if (up == QLatin1String("/FONT")) {
                out += QLatin1String("</c>");
            } else if (up == QLatin1String("B") || up == QLatin1String("I") || up == QLatin1String("S") ||
                       up == QLatin1String("U") || up == QLatin1String("/B") || up == QLatin1String("/I") ||
                       up == QLatin1String("/S") || up == QLatin1String("/U")) {
                out += QLatin1Char('<') + up + QLatin1Char('>');
            } else {
                out += QLatin1Char('<') + buf + QLatin1Char('>');
            }
            continue;
        }
        if (ch == QLatin1Char('<')) {
            inTag = true;
            buf.clear();
        } else if (ch == QLatin1Char('\n')) {
            // Trailing blanks before the break are trimmed first, so at most one space takes the
            // break's place.
            TrimLineEnd(out);
            if (!lastVisibleIsBreakOrSpace()) out += QLatin1Char(' ');
        } else if (ch != QLatin1Char('\r')) {
            out += ch;
        }
    }
    // An unterminated tag at the end is written back as plain text.
    if (inTag) out += QLatin1Char('<') + buf;
    out.replace(QLatin1String("  "), QLatin1String(" "));
    // Done after the space collapse, so spaces made from &nbsp; are kept.
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
    // Texts without '&' skip the six entity scans.
    if (out.contains(QLatin1Char('&'))) {
        out.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
        out.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
        out.replace(QLatin1String("&copy;"), QStringLiteral("ⓒ"), Qt::CaseInsensitive);
        out.replace(QLatin1String("&reg;"), QStringLiteral("®"), Qt::CaseInsensitive);
        out.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
        out.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    }
    return out;
}
