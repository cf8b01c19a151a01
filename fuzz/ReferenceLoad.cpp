// The body loader as it was before its rewrite for speed, kept as the oracle the fuzzer compares the
// document loader against: both must build the same document from any text.
#include "ReferenceLoad.h"

#include <vector>

#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/SAMIReader.h"
#include "document/SAMITags.h"
#include "document/uTimeCode.h"

namespace {

inline bool StartsCi(QStringView s, QLatin1String prefix) { return s.startsWith(prefix, Qt::CaseInsensitive); }

// True when every character is at or below 0x20 (space or a control character), so an empty view
// also counts as blank.
bool IsBlankText(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0x20) return false;
    return true;
}

// Trims characters at or below 0x20 from both ends, then compares what is left with "&nbsp;"
// ignoring case. For example, "  &NBSP;\r\n" gives true and "&nbsp;x" gives false.
bool IsNbsp(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b).compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) == 0;
}

// Interns paragraph class names so that repeated classes share one stored QString. Only the first
// 16 distinct names are kept; any name after that is returned as a fresh copy on every call.
class TClassNames {
public:
    QString Get(QStringView v) {
        for (const QString& s : fNames)
            if (s == v) return s;
        QString s = v.toString();
        if (fNames.size() < 16) fNames.append(s);
        return s;
    }

private:
    QList<QString> fNames;
};

// The line tidying of the two load options as it was before its fast paths.

inline bool IsLineEndBlank(char16_t c) { return c == u'\t' || c == u'\r' || c == u' '; }

// Returns how many lines were dropped, and replaces s only when that count is above zero. The text
// before the first line feed and a final piece with no line feed are always kept, even when blank.
// For example, "a\n\n \t\nb" becomes "a\nb" and the result is 2.
int RefRemoveBlankLines(QString& s) {
    int removed = 0;
    const qsizetype first = s.indexOf(QLatin1Char('\n'));
    if (first >= 0) {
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
            // The last piece has no line feed after it, so it is copied as it stands and is never
            // counted as blank.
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
        if (removed > 0) s = out;
    }
    return removed;
}

// Whether the line break at Lf (original text) gets a "<br>" in front of it.
bool NeedsBreakMark(const QString& t, qsizetype lf, qsizetype lastVisible, const std::vector<bool>& inTag) {
    // Tabs, CRs and spaces just before the line feed are skipped first. If the line then ends in a
    // tag whose first character after '<' is B, F or P in either case (such as "<br>", "<font
    // ...>" or "<P>"), no mark is added. "</P>" has '/' in that place, so it does not count here.
    qsizetype j = lf - 1;
    while (j >= 0 && (t[j] == QLatin1Char('\t') || t[j] == QLatin1Char('\r') || t[j] == QLatin1Char(' '))) --j;
    if (j < 0 || t[j] == QLatin1Char('\n')) return false;  // a blank line
    if (t[j] == QLatin1Char('>')) {
        const qsizetype lt = t.lastIndexOf(QLatin1Char('<'), j);
        if (lt >= 0 && lt + 1 < j) {
            const char16_t c = t[lt + 1].unicode() & ~0x20;
            if (c == u'B' || c == u'F' || c == u'P') return false;
        }
    }
    // The text after the break must hold something besides blanks and complete tags.
    return !inTag[lf] && lastVisible > lf;
}

// The first pass marks each '<' through its next '>' as inside a tag. A '<' with no later '>'
// counts as visible, like any character that is neither a space nor in the range \t..\r. The
// second pass copies t and puts "<br>" before each line feed that qualifies, placed ahead of a CR
// that directly precedes it. For example, "a\r\nb" becomes "a<br>\r\nb".
QString MarkLineBreaks(const QString& t) {
    const qsizetype n = t.size();
    // One forward pass: which characters lie inside complete tags, and where the last visible one is.
    std::vector<bool> inTag(static_cast<size_t>(n), false);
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
            lastVisible = i;
        } else if (!(c == QLatin1Char(' ') || (c.unicode() >= u'\t' && c.unicode() <= u'\r'))) {
            lastVisible = i;
        }
        ++i;
    }
    QString out;
    out.reserve(n + 16);
    for (qsizetype i = 0; i < n; ++i) {
        if (t[i] == QLatin1Char('\n') && NeedsBreakMark(t, i, lastVisible, inTag)) {
            if (out.endsWith(QLatin1Char('\r')))
                out.insert(out.size() - 1, QLatin1String("<br>"));
            else
                out += QLatin1String("<br>");
        }
        out += t[i];
    }
    return out;
}

// Works on every sync's chain of subnodes. It skips nbsp nodes and the last subnode of the final
// sync. Each remaining text goes through four steps in order: collapsing doubled breaks, dropping
// blank lines, marking line breaks, and removing trailing breaks.
void RefCheckBR(TSAMIFile& doc) {
    TSAMINodeList& BODY = doc.BODY;
    int lastSync = -1;
    for (int i = 0; i < BODY.Count(); ++i)
        if (BODY[i]->IsSync()) lastSync = i;
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* s = BODY[i];
        if (!s->IsSync()) continue;
        for (TSAMINode* p = s->SubNode; p; p = p->SubNode) {
            if (p->bIsnbsp || (i == lastSync && p->SubNode == nullptr)) continue;
            QString& t = p->sText;
            // The loop is needed because a single replace pass is not enough. One pass turns
            // "<br><br><br>" into "<br><br>", and the next pass then gives "<br>".
            while (t.contains(QLatin1String("<br><br>"), Qt::CaseInsensitive))
                t.replace(QLatin1String("<br><br>"), QLatin1String("<br>"), Qt::CaseInsensitive);
            RefRemoveBlankLines(t);
            const QString marked = MarkLineBreaks(t);
            // Marking only ever inserts text, so an unchanged size means nothing was marked and t
            // is left as it is.
            if (marked.size() != t.size()) t = marked;
            RemoveTrailingBr(t);  // TrailingBrPattern, without its quadratic worst case
        }
    }
    doc.BodyChanged();
}

// All three patterns are compiled once per call, outside the loop. A sync's own text is cut down
// to the first group of SyncWithTextPattern. In the same way, nbsp nodes keep the first group of
// IndentedWordPattern. Other subnodes that match LeadingBlankPattern get that group with a CR LF
// in front of it.
void RefInsertNL(TSAMIFile& doc) {
    TSAMINodeList& BODY = doc.BODY;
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
                if (indentedWord.Exec(t)) t = indentedWord.Match(1);
                continue;
            }
            if (leadingBlank.Exec(t)) t = QStringLiteral("\r\n") + leadingBlank.Match(1);
            BreakAfterBrMarks(t);  // BrWithTextPattern until it no longer matches, in one pass
        }
    }
    doc.BodyChanged();
}

}  // namespace

// Works in three phases: header lines, then body pieces, then the closing lines. After that come
// PostCheckFromBody and the BR and NL options, in that order. fLineCount is set at each return.
void TReferenceDoc::Load(const QString& buffer, TSMILoadOptions options) {
    SAMIPatterns::CompileAll();
    Init();
    BodyChanged();
    fLineCount = 0;
    TSAMIReader r(buffer);

    // Header: blank lines and everything from <SAMI> up to and including <BODY>.
    bool inHeader = false, bodyFound = false;
    QString line;
    while (!r.Eof()) {
        const TSAMIReader::TMark mark = r.Mark();
        r.ReadLine(line);
        if (inHeader) {
            const qsizetype bodyEnd = BodyTagEnd(line);
            if (bodyEnd >= 0 && !IsBlankText(line.mid(bodyEnd))) {
                // "...</HEAD><BODY><SYNC ...": what follows the tag on its line is already body.
                Head.Add(line.left(bodyEnd));
                // The reader resumes just past the tag on the same line, keeping the line count.
                // For example, with "</HEAD><BODY><SYNC Start=0>", Head gets "</HEAD><BODY>" and
                // the body starts at "<SYNC".
                r.Restore({mark.Pos + bodyEnd, mark.Lines});
            } else {
                Head.Add(line);
            }
            if (bodyEnd >= 0) {
                bodyFound = true;
                break;
            }
        } else if (StartsTextAscii(QStringLiteral("<SAMI>"), line)) {
            Head.Add(line);
            inHeader = true;
        } else if (IsBlankText(line)) {
            Head.Add(line);
        } else {
            r.Restore(mark);  // no header: the body starts with this line
            break;
        }
    }
    // A header with no body tag gets the default closing lines and an empty body, and the load
    // returns without calling ParseHeader.
    if (inHeader && !bodyFound) {
        Head.Add(QStringLiteral("<BODY>"));
        Tail.Add(QStringLiteral("</BODY>"));
        Tail.Add(QStringLiteral("</SAMI>"));
        fFilled = true;
        fLineCount = r.CurLineCount() + 1;
        return;
    }
    ParseHeader();

    // P is the node whose text is still being gathered, S is the sync that later paragraphs attach
    // to, and X is the current piece from the reader.
    TSAMINode* P = nullptr;
    TSAMINode* S = nullptr;
    bool bodyClosed = false;
    QString closing;
    TClassNames classes;
    QStringView X;
    // The pending node's text is kept as a view into the buffer while its pieces lie next to each other
    // there (the usual case), and copied once, at its final size, when the node is added.
    const QChar* bufBegin = buffer.constData();
    const QChar* bufEnd = bufBegin + buffer.size();
    QStringView pView;
    bool pInString = false;
    auto pText = [&]() -> QStringView { return pInString ? QStringView(P->sText) : pView; };
    // A piece that does not lie inside the buffer cannot be kept as a view, so it is copied
    // straight into the node.
    auto startText = [&](QStringView x) {
        if (x.data() >= bufBegin && x.data() + x.size() <= bufEnd) {
            pView = x;
            pInString = false;
        } else {
            P->sText = x.toString();
            pInString = true;
        }
    };
    auto appendText = [&](QStringView x) {
        // The view grows only when the new piece starts exactly where the view ends inside the
        // buffer. Otherwise the text is copied once into the node and every later piece is
        // appended to that copy.
        if (!pInString && pView.data() + pView.size() == x.data() && x.data() >= bufBegin && x.data() <= bufEnd) {
            pView = QStringView(pView.data(), pView.size() + x.size());
            return;
        }
        if (!pInString) {
            P->sText.reserve(pView.size() + x.size() + 16);
            P->sText = pView.toString();
            pInString = true;
        }
        P->sText += x;
    };
    // Does nothing when no node is pending. When the text is still a view, a final line feed
    // removes two characters, so "Hello\r\n" is stored as "Hello". A paragraph is attached to the
    // current sync if there is one; anything else goes into BODY. The state is then reset for the
    // next node.
    auto flush = [&] {
        if (!P) return;
        if (!pInString) {
            // What NodeAdd does to the text, done on the view so the copy is made once.
            QStringView v = pView;
            if (v.size() >= 2 && v.endsWith(QLatin1Char('\n'))) v.chop(2);
            // Clearing paragraphs, a good part of most files, share one literal instead of a copy each.
            if (v == QLatin1String("&nbsp;"))
                P->sText = QStringLiteral("&nbsp;");
            else
                P->sText = v.toString();
            if (S && P->cType == TSMINodeType::TYPE_PARM)
                S->AddSubNode(P);
            else
                BODY.Add(P);
        } else {
            BODY.NodeAdd(P, S);
        }
        P = nullptr;
        pView = QStringView();
        pInString = false;
    };
    while (!r.Eof()) {
        const int L = r.CurLineCount() + 1;
        const TTextType K = r.ReadText(X);
        // Only tags of at least two characters whose second character is not B or F are tested as
        // sync, paragraph, closing or comment tags. "<BR>", "<B>" and "<FONT>" therefore fall
        // through and are handled as text.
        if (K == TTextType::ttTag && X.size() >= 2) {
            const char16_t c1 = X[1].unicode();
            if (c1 != u'B' && c1 != u'b' && c1 != u'F' && c1 != u'f') {
                QStringView digits, cls, id;
                if (MatchSyncTag(X, digits)) {
                    bool ok = false;
                    const qlonglong v = digits.toLongLong(&ok);
                    // Digits that do not parse as a 64-bit number, or that lie outside the 32-bit
                    // range (for example "2147483648"), first flush the pending node and then
                    // raise an error naming the line and the value.
                    if (!ok || v < INT32_MIN || v > INT32_MAX) {
                        flush();
                        throw EConvertError(
                            QStringLiteral("%1번째 줄의 싱크 값 %2은(는) 사용할 수 없는 값입니다 (허용 범위 %3 ~ %4).")
                                .arg(L)
                                .arg(digits.toString())
                                .arg(INT32_MIN)
                                .arg(INT32_MAX));
                    }
                    flush();
                    S = TSAMINode::NewSync(static_cast<int32_t>(v), L);
                    BODY.Add(S);
                    continue;
                }
                if (MatchParagraphTag(X)) {
                    flush();
                    // The paragraph's text starts as an empty view just after the tag, so a
                    // following piece that is next to it in the buffer extends it without a copy.
                    P = TSAMINode::NewParagraph(QString(), L, QString());
                    startText(QStringView(X.data() + X.size(), 0));
                    if (MatchParagraphClass(X, cls, id)) {
                        P->sClass = classes.Get(cls);
                        if (!id.isEmpty()) P->sID = id.toString();
                    }
                    continue;
                }
                // A closing "</SAMI" with no "</BODY" before it gets "</BODY>" and a CR LF added
                // in front of it.
                if (StartsCi(X, QLatin1String("</SAMI"))) {
                    flush();
                    closing = QStringLiteral("</BODY>\r\n") + X.toString();
                    bodyClosed = true;
                    break;
                }
                if (StartsCi(X, QLatin1String("</BODY"))) {
                    flush();
                    closing = X.toString();
                    bodyClosed = true;
                    break;
                }
                if (X.startsWith(QLatin1String("<!--"))) {
                    flush();
                    BODY.Add(new TSAMINode(TSMINodeType::TYPE_COMMENT, L, X.toString()));
                    // The line break right after a comment belongs to it.
                    const TSAMIReader::TMark mark = r.Mark();
                    QStringView next;
                    // The next piece is taken only when it is exactly a CR LF line end; otherwise
                    // the reader goes back to where it was.
                    if (!(r.ReadText(next) == TTextType::ttEndNL && next == QLatin1String("\r\n"))) r.Restore(mark);
                    continue;
                }
            }
        }
        if (X.isEmpty()) continue;
        // Text with no pending node, such as text right after a sync tag, starts a raw text node.
        if (!P) {
            P = new TSAMINode(TSMINodeType::TYPE_RAWTEXT, L, QString());
            startText(X);
            continue;
        }
        // A paragraph whose line holds only "&nbsp;" is closed at that line end, so whatever
        // follows starts a new node.
        if (K == TTextType::ttEndNL && P->cType == TSMINodeType::TYPE_PARM && IsNbsp(X)) {
            appendText(X);
            flush();
            continue;
        }
        const QStringView pt = pText();
        const int e1 = TextEndKind(pt);
        if (P->cType == TSMINodeType::TYPE_RAWTEXT) {
            // Raw text keeps growing while its text does not end in a line feed. After a line
            // feed, it grows only when TextEndKind gives 1 for the gathered text or 0 for the new
            // piece; otherwise a new raw text node starts at this piece.
            if ((!pt.isEmpty() && !pt.endsWith(QLatin1Char('\n'))) || e1 == 1 || TextEndKind(X) == 0) {
                appendText(X);
            } else {
                flush();
                P = new TSAMINode(TSMINodeType::TYPE_RAWTEXT, L, QString());
                startText(X);
            }
        } else {
            appendText(X);
            // A runaway paragraph is closed; what follows becomes raw text.
            if (e1 == 2 && pText().size() > 1000) flush();
        }
    }

    if (bodyClosed) {
        // A header regenerated from scratch brought default closing lines; the file's own replace them.
        Tail.Clear();
        // Trailing blanks are cut from the closing tag text, which is then split into lines for
        // Tail. Every later line of the file is added exactly as read. "</SAMI>" is appended only
        // if no closing line contained it, so a file that ends right after "</BODY>" gets the Tail
        // "</BODY>", "</SAMI>".
        bool sawSami = false;
        int e = static_cast<int>(closing.size());
        while (e > 0 && closing[e - 1].unicode() <= 0x20) --e;
        closing.truncate(e);
        if (!closing.isEmpty()) {
            TStrList parts;
            parts.SetText(closing);
            Tail.AddStrings(parts);
            sawSami = closing.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
        }
        r.ReadLine(line);  // the rest of the closing tag's line
        if (!IsBlankText(line)) {
            Tail.Add(line);
            sawSami = sawSami || line.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
        }
        while (!r.Eof()) {
            r.ReadLine(line);
            Tail.Add(line);
            sawSami = sawSami || line.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
        }
        if (!sawSami) Tail.Add(QStringLiteral("</SAMI>"));
    } else {
        flush();
        // Without a closing tag, default closing lines are added only when a header was read; a
        // body with no header gets no Tail.
        if (inHeader && Tail.IsEmpty()) {
            Tail.Add(QStringLiteral("</BODY>"));
            Tail.Add(QStringLiteral("</SAMI>"));
        }
    }

    PostCheckFromBody();
    if (options & loBR) RefCheckBR(*this);
    if (options & loNL) RefInsertNL(*this);
    fFilled = true;
    fLineCount = r.CurLineCount() + 1;
}

namespace {
// Compares the value fields only; the SubNode and EndNode pointers are left to the caller.
bool SameNode(const TSAMINode* a, const TSAMINode* b) {
    return a->cType == b->cType && a->itLine == b->itLine && a->sText == b->sText && a->bIsnbsp == b->bIsnbsp &&
           a->iHasLang == b->iHasLang && a->sClass == b->sClass && a->sID == b->sID && a->iSync == b->iSync;
}
}  // namespace

// Header and tail text, the filled flag, the line count and the node and sync counts must all
// match. After that, each top-level node and its chain of subnodes are compared pair by pair, and
// the two chains must end together. Each node must also agree on whether its EndNode points to
// itself.
bool SameDocument(const TSAMIFile& a, const TSAMIFile& b) {
    if (a.Head.Text() != b.Head.Text() || a.Tail.Text() != b.Tail.Text() || a.fFilled != b.fFilled ||
        a.fLineCount != b.fLineCount || a.BODY.Count() != b.BODY.Count() || a.BODY.SyncCount() != b.BODY.SyncCount())
        return false;
    for (int i = 0; i < a.BODY.Count(); ++i) {
        const TSAMINode* x = a.BODY[i];
        const TSAMINode* y = b.BODY[i];
        if (!SameNode(x, y)) return false;
        const TSAMINode* p = x->SubNode;
        const TSAMINode* q = y->SubNode;
        for (; p && q; p = p->SubNode, q = q->SubNode)
            if (!SameNode(p, q)) return false;
        if (p || q) return false;
        if ((x->EndNode == x) != (y->EndNode == y)) return false;
    }
    return true;
}
