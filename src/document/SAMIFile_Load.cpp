// TSAMIFile loading: header phase, body pieces into nodes, tail, header parsing and the post-load check.
#include "SAMIFile.h"

#include <QMutex>
#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/SAMIEditor.h"
#include "document/SAMIReader.h"
#include "document/SAMIServices.h"
#include "document/SAMITags.h"
#include "document/uTimeCode.h"

namespace {

const QString kDefaultPRule = QStringLiteral(
    "margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;text-align:center; font-size:20pt; "
    "font-family:Arial, Sans-serif;font-weight:bold; color:white;");

inline bool StartsCi(QStringView s, QLatin1String prefix) { return s.startsWith(prefix, Qt::CaseInsensitive); }

bool IsBlankText(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0x20) return false;
    return true;
}

inline bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// "&nbsp;" in any case (as written almost always: compared exactly first).
inline bool IsNbspWord(QStringView w) {
    static constexpr char16_t kWord[] = u"&nbsp;";
    return (w.size() == 6 && std::equal(kWord, kWord + 6, reinterpret_cast<const char16_t*>(w.utf16()))) ||
           w.compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) == 0;
}

// "&nbsp;" once the blanks around it are gone, in any case.
bool IsNbsp(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    if (e - b < 6 || s[b] != QLatin1Char('&')) return false;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return e - b == 6 && IsNbspWord(s.mid(b, 6));
}

uint32_t ColorValue(const QString& dollarText) {
    bool ok = false;
    const uint32_t v = dollarText.mid(1).toUInt(&ok, 16);
    return ok ? v : 0;
}

// Paragraph texts as strings sharing the loaded text's storage: a large file's paragraphs cost no
// allocation or copy each. Like any shared string, a slice is copied when first changed. The slices'
// references are added in one step by Settle, which must run before any slice can be freed.
class TSlices {
public:
    explicit TSlices(const QString& buffer) : fData(const_cast<QString&>(buffer).data_ptr().d_ptr()) {}
    ~TSlices() { Settle(); }
    QString Of(QStringView v) {
        if (!fData || v.isEmpty()) return v.toString();
        ++fOwed;
        return QString(QString::DataPointer(fData, const_cast<char16_t*>(v.utf16()), v.size()));
    }
    void Settle() {
        if (fOwed) fData->ref_.fetchAndAddRelaxed(fOwed);
        fOwed = 0;
    }

private:
    QTypedArrayData<char16_t>* fData;
    int fOwed = 0;
};

// Class names, interned for the process: copying one into every paragraph then costs no reference
// counting. The table is small and bounded; names beyond it are ordinary strings.
QString InternClassName(QStringView v) {
    static QBasicMutex lock;
    static std::vector<std::unique_ptr<char16_t[]>> names;
    static std::vector<qsizetype> sizes;
    const std::lock_guard<QBasicMutex> guard(lock);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sizes[i] == v.size() && std::equal(v.begin(), v.end(), reinterpret_cast<const QChar*>(names[i].get())))
            return QString::fromRawData(reinterpret_cast<const QChar*>(names[i].get()), sizes[i]);
    if (names.size() >= 1024 || v.isEmpty()) return v.toString();
    auto copy = std::make_unique<char16_t[]>(v.size());
    std::copy(v.utf16(), v.utf16() + v.size(), copy.get());
    names.push_back(std::move(copy));
    sizes.push_back(v.size());
    return QString::fromRawData(reinterpret_cast<const QChar*>(names.back().get()), v.size());
}

// The sync tag's digits: the form every writer uses ("<SYNC Start=123>") is read directly, any other
// goes through the full matcher.
bool SyncTagValue(QStringView x, QStringView& digits) {
    static constexpr char16_t kUsual[] = u"<SYNC Start=";
    constexpr qsizetype kLen = 12;
    const qsizetype n = x.size();
    if (n > kLen + 1 && n <= kLen + 11 && x[n - 1] == QLatin1Char('>') &&
        std::equal(kUsual, kUsual + kLen, reinterpret_cast<const char16_t*>(x.utf16()))) {
        bool allDigits = true;
        for (qsizetype i = kLen; i < n - 1 && allDigits; ++i)
            allDigits = x[i] >= QLatin1Char('0') && x[i] <= QLatin1Char('9');
        if (allDigits) {
            digits = x.mid(kLen, n - 1 - kLen);
            return true;
        }
    }
    return MatchSyncTag(x, digits);
}

// "<SYNC" in any case followed by a blank or ">": what a reader takes for a sync tag.
bool LooksLikeSyncTag(QStringView x) {
    if (x.size() < 6 || !StartsCi(x, QLatin1String("<SYNC"))) return false;
    const QChar c = x[5];
    return c == QLatin1Char('>') || c.unicode() <= 0x20;
}

// An optionally signed run of digits as a 32-bit value; false when it does not fit.
bool SyncDigitsValue(QStringView digits, int32_t& value) {
    qsizetype i = 0;
    const bool negative = !digits.isEmpty() && digits[0] == QLatin1Char('-');
    if (!digits.isEmpty() && (digits[0] == QLatin1Char('-') || digits[0] == QLatin1Char('+'))) ++i;
    if (i == digits.size()) return false;
    int64_t v = 0;
    for (; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// What a paragraph tag gives its node; files repeat a handful of such tags on every line.
struct TParagraphTag {
    QString Tag;
    QString Class;
    QString ID;
};

// A single SUBTTL class and an indented header: such files get their line breaks tidied on load.
bool SubttlIndented(const TSAMIFile& f) {
    return f.LangKind.Count() == 1 && f.LangKind[0].compare(QLatin1String("SUBTTL"), Qt::CaseInsensitive) == 0 &&
           f.Head.Count() > 2 && f.Head[2].startsWith(QLatin1String("   <"));
}

void TrimTail(TSAMIFile& f) {
    while (!f.Tail.IsEmpty() && IsBlankText(f.Tail[f.Tail.Count() - 1])) f.Tail.Delete(f.Tail.Count() - 1);
}

// Shared class names and the marks every paragraph of a sync gets: clearing or not, language mask.
class TParagraphMarks {
public:
    explicit TParagraphMarks(const TSAMIFile& doc) : fDoc(doc) { fTags.reserve(8); }

    // The paragraph a tag opens (class and ID shared between equal tags), or null for no paragraph tag.
    const TParagraphTag* ParagraphTag(QStringView x) {
        for (const TParagraphTag& t : fTags)
            if (t.Tag.size() == x.size() && std::equal(x.begin(), x.end(), t.Tag.constBegin())) return &t;
        if (!MatchParagraphTag(x)) return nullptr;
        TParagraphTag t;
        t.Tag = x.toString();
        QStringView cls, id;
        if (MatchParagraphClass(x, cls, id)) {
            t.Class = ClassName(cls);
            if (!id.isEmpty()) t.ID = id.toString();
        }
        if (fTags.size() < 8) {
            fTags.push_back(std::move(t));
            return &fTags.back();
        }
        fSpare = std::move(t);
        return &fSpare;
    }

    // Only tags and white space (also nothing), or "&nbsp;" among them: a clearing paragraph.
    static bool IsClearing(QStringView t) {
        return t.size() == 6 ? IsNbspWord(t) || IsTagsOnly(t) : MayBeClearing(t) && (IsTagsOnly(t) || IsNbspOnly(t));
    }

    // The loader gives clearing paragraphs their "&nbsp;" before this, so a slice is never replaced here
    // (its reference may not be settled yet).
    void Mark(TSAMINode* s, TSAMINode* p) { Mark(s, p, IsClearing(p->sText)); }
    // Clearing: what IsClearing says of the paragraph's text, for a caller that asked already.
    void Mark(TSAMINode* s, TSAMINode* p, bool clearing) {
        if (clearing) {
            if (p->sText != QLatin1String("&nbsp;")) p->sText = QStringLiteral("&nbsp;");
            p->bIsnbsp = true;
            s->bIsnbsp = true;
        }
        p->iHasLang = MaskOf(p->sClass);
        s->iHasLang |= p->iHasLang;
    }

private:
    // A clearing text starts, after white space, with a tag or "&", or is nothing but white space.
    static bool MayBeClearing(QStringView t) {
        for (QChar c : t) {
            if (IsAsciiSpace(c.unicode())) continue;
            return c == QLatin1Char('<') || c == QLatin1Char('&');
        }
        return true;
    }
    int32_t MaskOf(const QString& cls) {
        for (const auto& [name, mask] : fMasks)
            if (name.constData() == cls.constData() && name.size() == cls.size()) return mask;
        const int32_t mask = fDoc.GetClassLangKind(cls);
        if (fMasks.size() < 16) fMasks.emplace_back(cls, mask);
        return mask;
    }

    // Class names repeat on every paragraph: one string per distinct name.
    QString ClassName(QStringView v) {
        for (const QString& s : fNames)
            if (s.size() == v.size() && std::equal(v.begin(), v.end(), s.constBegin())) return s;
        QString s = InternClassName(v);
        if (fNames.size() < 16) fNames.push_back(s);
        return s;
    }

    const TSAMIFile& fDoc;
    std::vector<QString> fNames;
    std::vector<TParagraphTag> fTags;  // reserved, so pointers into it stay valid
    TParagraphTag fSpare;
    std::vector<std::pair<QString, int32_t>> fMasks;
};

// One stretch of the body, read on its own: the whole body, or a part of a large one that begins at a
// sync tag (any "<" starts a piece of its own, and a sync tag resets every state of the reading, so
// the parts read apart give what one reading gives).
struct TBodyChunk {
    qsizetype Begin = 0, End = 0;
    int Lines = 0;  // line breaks before Begin
    std::vector<TSAMINode*> Items;
    int Syncs = 0;
    bool SyncLike = false;  // met a tag that begins like a sync tag but is none
    bool Closed = false;    // met </BODY> or </SAMI>; Closing holds that tag
    QString Closing;
    bool Failed = false;  // a sync value beyond 32 bits; Error says which
    EConvertError Error{QString()};
    std::exception_ptr Crash;       // anything else that went wrong
    TSAMIReader::TMark Stop{0, 0};  // where reading ended
};

void ParseBody(const TSAMIFile& doc, const QString& buffer, TBodyChunk& c, bool markLater) {
    TSAMIReader r(buffer);
    r.SetEnd(c.End);
    r.Restore({c.Begin, c.Lines});
    TSAMINode* P = nullptr;
    TSAMINode* S = nullptr;
    TParagraphMarks marks(doc);
    TSAMINodeBatch nodes;
    TSlices slices(buffer);
    auto newNode = [&](TSMINodeType type, int line, const QString& text) {
        return new (nodes.Take()) TSAMINode(type, line, text);
    };
    QStringView X;
    // The pending node's text is kept as a view into the buffer while its pieces lie next to each other
    // there (the usual case) and becomes a slice of the buffer when the node is added; pieces from
    // elsewhere (a line feed made CR LF) are gathered in the node's own string.
    const QChar* bufBegin = buffer.constData();
    const QChar* bufEnd = bufBegin + buffer.size();
    QStringView pView;
    bool pInString = false;
    auto inBuffer = [&](QStringView x) { return x.data() >= bufBegin && x.data() + x.size() <= bufEnd; };
    auto pText = [&]() -> QStringView { return pInString ? QStringView(P->sText) : pView; };
    auto startText = [&](QStringView x) {
        if (inBuffer(x)) {
            pView = x;
            pInString = false;
        } else {
            P->sText = x.toString();
            pInString = true;
        }
    };
    auto appendText = [&](QStringView x) {
        if (!pInString && pView.data() + pView.size() == x.data() && inBuffer(x)) {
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
    auto flush = [&] {
        if (!P) return;
        const bool toSync = S && P->cType == TSMINodeType::TYPE_PARM;
        const bool marking = toSync && !markLater;
        bool asked = false, clearing = false;
        if (!pInString) {
            // What NodeAdd does to the text, done on the view.
            QStringView v = pView;
            if (v.size() >= 2 && v.endsWith(QLatin1Char('\n'))) v.chop(2);
            if (marking) {
                clearing = TParagraphMarks::IsClearing(v);
                asked = true;
            }
            P->sText = clearing ? QStringLiteral("&nbsp;") : slices.Of(v);
        } else if (P->sText.size() >= 2 && P->sText.endsWith(QLatin1Char('\n'))) {
            P->sText.chop(2);
        }
        if (toSync) {
            S->AddSubNode(P);
            if (marking) {
                if (asked)
                    marks.Mark(S, P, clearing);
                else
                    marks.Mark(S, P);
            }
        } else {
            c.Items.push_back(P);
        }
        P = nullptr;
        pView = QStringView();
        pInString = false;
    };
    // Caption text up to the next tag that may shape the body: plain text, inline tags (<br>, <font>...)
    // and CR LF line ends. Read piece by piece, every piece of such a stretch is added to the open
    // paragraph unchanged, so the stretch is added in one step; it stops short of anything the piece
    // rules treat otherwise ("&", a bare line feed, a paragraph that could run away, the text's end).
    const char16_t* const text = reinterpret_cast<const char16_t*>(buffer.constData());
    auto plainStretch = [&] {
        const qsizetype from = r.Pos(), end = r.End();
        const qsizetype room = 1000 - pView.size();
        // Pieces end before "<", after the ">" closing a tag and after a line end outside a tag; the
        // stretch may only stop at such a place.
        qsizetype cut = from;
        int lines = 0, linesAtCut = 0;
        bool inTag = false;
        for (qsizetype j = from; j < end && j - from < room; ++j) {
            const char16_t ch = text[j];
            if (ch > u'>') continue;
            if (ch == u'&') break;
            if (ch == u'\n') {
                if (j == from || text[j - 1] != u'\r') break;
                ++lines;
                if (!inTag) {
                    cut = j + 1;
                    linesAtCut = lines;
                }
            } else if (ch == u'>') {
                if (inTag) {
                    inTag = false;
                    cut = j + 1;
                    linesAtCut = lines;
                }
            } else if (ch == u'<') {
                cut = j;
                linesAtCut = lines;
                if (j + 2 >= end) break;
                const char16_t c1 = text[j + 1];
                if (c1 == u'S' || c1 == u's' || c1 == 0x017F || c1 == u'P' || c1 == u'p' || c1 == u'!') break;
                if (c1 == u'/') {
                    const char16_t c2 = text[j + 2];
                    if (c2 == u'S' || c2 == u's' || c2 == 0x017F || c2 == u'B' || c2 == u'b') break;
                }
                inTag = true;
            }
        }
        if (cut == from) return;
        pView = QStringView(pView.data(), pView.size() + (cut - from));
        r.Restore({cut, r.CurLineCount() + linesAtCut});
    };
    while (!r.Eof()) {
        if (P && !pInString && P->cType == TSMINodeType::TYPE_PARM) {
            plainStretch();
            if (r.Eof()) break;
        }
        const int L = r.CurLineCount() + 1;
        const TTextType K = r.ReadText(X);
        if (K == TTextType::ttTag && X.size() >= 2) {
            // Only four kinds of tag shape the body; the rest (<br>, <font>, <b>...) are caption text.
            switch (X[1].unicode()) {
                case u'S':
                case u's':
                case 0x017F: {  // caseless matching pairs the long s with S
                    QStringView digits;
                    if (!SyncTagValue(X, digits)) {
                        c.SyncLike = c.SyncLike || LooksLikeSyncTag(X);
                        break;
                    }
                    flush();
                    int32_t v = 0;
                    if (!SyncDigitsValue(digits, v)) {
                        c.Error = EConvertError(
                            QStringLiteral("%1번째 줄의 싱크 값 %2은(는) 사용할 수 없는 값입니다 (허용 범위 %3 ~ %4).")
                                .arg(L)
                                .arg(digits.toString())
                                .arg(INT32_MIN)
                                .arg(INT32_MAX));
                        c.Failed = true;
                        break;
                    }
                    S = newNode(TSMINodeType::TYPE_SYNC, L, QString());
                    S->iSync = v;
                    c.Items.push_back(S);
                    ++c.Syncs;
                    continue;
                }
                case u'P':
                case u'p': {
                    const TParagraphTag* tag = marks.ParagraphTag(X);
                    if (!tag) break;
                    flush();
                    P = newNode(TSMINodeType::TYPE_PARM, L, QString());
                    startText(QStringView(X.data() + X.size(), 0));
                    P->sClass = tag->Class;
                    P->sID = tag->ID;
                    continue;
                }
                case u'/':
                    if (StartsCi(X, QLatin1String("</SAMI"))) {
                        flush();
                        c.Closing = QStringLiteral("</BODY>\r\n") + X.toString();
                        c.Closed = true;
                    } else if (StartsCi(X, QLatin1String("</BODY"))) {
                        flush();
                        c.Closing = X.toString();
                        c.Closed = true;
                    }
                    break;
                case u'!':
                    if (X.startsWith(QLatin1String("<!--"))) {
                        flush();
                        c.Items.push_back(newNode(TSMINodeType::TYPE_COMMENT, L, X.toString()));
                        // The line break right after a comment belongs to it.
                        const TSAMIReader::TMark mark = r.Mark();
                        QStringView next;
                        if (!(r.ReadText(next) == TTextType::ttEndNL && next == QLatin1String("\r\n"))) r.Restore(mark);
                        continue;
                    }
                    break;
                default: break;
            }
            if (c.Closed || c.Failed) break;
        }
        if (X.isEmpty()) continue;
        if (!P) {
            P = newNode(TSMINodeType::TYPE_RAWTEXT, L, QString());
            startText(X);
            continue;
        }
        if (P->cType == TSMINodeType::TYPE_PARM) {
            if (K == TTextType::ttEndNL && IsNbsp(X)) {
                appendText(X);
                flush();
                continue;
            }
            const QStringView before = pText();
            // A runaway paragraph is closed; what follows becomes raw text.
            const bool runaway = before.size() + X.size() > 1000 && TextEndKind(before) == 2;
            appendText(X);
            if (runaway) flush();
            continue;
        }
        const QStringView pt = pText();
        if ((!pt.isEmpty() && !pt.endsWith(QLatin1Char('\n'))) || TextEndKind(pt) == 1 || TextEndKind(X) == 0) {
            appendText(X);
        } else {
            flush();
            P = newNode(TSMINodeType::TYPE_RAWTEXT, L, QString());
            startText(X);
        }
    }
    if (!c.Closed && !c.Failed) flush();
    c.Stop = r.Mark();
}

qsizetype gPartChars = qsizetype(1) << 19;  // about 5,000 syncs of usual captions
int gMaxParts = 0;                          // 0: as many as the machine has cores, at most 4

inline qsizetype CountLineFeeds(const QString& buffer, qsizetype from, qsizetype to) {
    const char16_t* d = reinterpret_cast<const char16_t*>(buffer.constData());
    qsizetype n = 0, i = from;
#if defined(__SSE2__)
    // Matches subtract 1 from 16-bit lanes (a match compares to -1); lanes are summed before they can wrap.
    const __m128i lf = _mm_set1_epi16('\n');
    while (i + 8 <= to) {
        __m128i acc = _mm_setzero_si128();
        for (int k = 0; k < 32767 && i + 8 <= to; ++k, i += 8)
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), lf));
        const __m128i sum32 = _mm_madd_epi16(acc, _mm_set1_epi16(1));
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum32);
        n += qsizetype(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; i < to; ++i) n += d[i] == u'\n';
    return n;
}

// The first "<" at or after From that starts a sync tag, looked for up to a bounded distance; -1 if none.
qsizetype FindSyncPiece(const QString& buffer, qsizetype from, qsizetype limit) {
    TSAMIReader probe(buffer);
    for (qsizetype i = buffer.indexOf(QLatin1Char('<'), from); i >= 0 && i < limit;
         i = buffer.indexOf(QLatin1Char('<'), i + 1)) {
        probe.Restore({i, 0});
        QStringView x, digits;
        if (probe.ReadText(x) == TTextType::ttTag && SyncTagValue(x, digits)) return i;
    }
    return -1;
}

std::vector<TBodyChunk> SplitBody(const QString& buffer, TSAMIReader::TMark start) {
    std::vector<TBodyChunk> chunks(1);
    chunks[0].Begin = start.Pos;
    chunks[0].End = buffer.size();
    chunks[0].Lines = start.Lines;
    const qsizetype len = buffer.size() - start.Pos;
    const qsizetype maxParts =
        gMaxParts > 0 ? gMaxParts : qBound(qsizetype(1), qsizetype(std::thread::hardware_concurrency()), qsizetype(4));
    const qsizetype parts = qMin(maxParts, len / qMax<qsizetype>(1, gPartChars));
    for (qsizetype k = 1; k < parts; ++k) {
        const qsizetype from = qMax(start.Pos + len / parts * k, chunks.back().Begin + 1);
        const qsizetype q =
            FindSyncPiece(buffer, from, qMin(buffer.size(), from + qMax<qsizetype>(gPartChars / 2, 64)));
        if (q < 0) continue;
        chunks.back().End = q;
        TBodyChunk c;
        c.Begin = q;
        c.End = buffer.size();
        c.Lines = start.Lines;
        chunks.push_back(std::move(c));
    }
    return chunks;
}

}  // namespace

void SetLoadParts(qsizetype minChars, int maxParts) {
    gPartChars = minChars;
    gMaxParts = maxParts;
}

void TSAMIFile::SetSAMI(const TStrList& lines, TSMILoadOptions options) { LoadSAMI(lines.Text(), options); }

void TSAMIFile::SetSAMI(const QString& fileName, TSMILoadOptions options) { LoadSAMI(ReadTextFile(fileName), options); }

void TSAMIFile::SetSAMI(ISAMIEditor& edit, TSMILoadOptions options) {
    const bool modified = edit.Modified();
    const QString text = QString::fromUtf8(edit.SaveToStream());
    edit.SetModified(modified);
    LoadSAMI(text, options);
}

void TSAMIFile::LoadSAMI(const QString& buffer, TSMILoadOptions options) {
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
    if (inHeader && !bodyFound) {
        Head.Add(QStringLiteral("<BODY>"));
        Tail.Add(QStringLiteral("</BODY>"));
        Tail.Add(QStringLiteral("</SAMI>"));
        fFilled = true;
        fLineCount = r.CurLineCount() + 1;
        return;
    }
    ParseHeader();
    // Files with a single SUBTTL class and indented header lines are tidied before their clearing
    // paragraphs are marked; every other file has its paragraphs marked as they are read.
    const bool markLater = SubttlIndented(*this);

    std::vector<TBodyChunk> chunks = SplitBody(buffer, r.Mark());
    if (chunks.size() == 1) {
        ParseBody(*this, buffer, chunks[0], markLater);
    } else {
        // Large bodies are read in parts on several threads; a part after the first counts the line
        // breaks in front of it first, so no thread waits for another.
        auto readPart = [&](std::size_t k) {
            TBodyChunk& c = chunks[k];
            try {
                if (k > 0) c.Lines += CountLineFeeds(buffer, chunks[0].Begin, c.Begin);
                ParseBody(*this, buffer, c, markLater);
            } catch (...) {
                c.Crash = std::current_exception();
            }
        };
        std::vector<std::thread> workers;
        workers.reserve(chunks.size());
        std::size_t k = 1;
        try {
            for (; k < chunks.size(); ++k) workers.emplace_back(readPart, k);
        } catch (const std::system_error&) {
            // No thread to be had: the parts left are read here.
        }
        readPart(0);
        for (std::size_t rest = k; rest < chunks.size(); ++rest) readPart(rest);
        for (std::thread& w : workers) w.join();
    }
    // In order: the body ends at the first part that closed it or failed; later parts are dropped.
    bool bodyClosed = false;
    QString closing;
    std::size_t used = 0;
    for (; used < chunks.size(); ++used) {
        TBodyChunk& c = chunks[used];
        BODY.Append(c.Items, c.Syncs);
        c.Items.clear();
        fSyncLikeTags = fSyncLikeTags || c.SyncLike;
        if (c.Crash || c.Failed || c.Closed) break;
    }
    if (used == chunks.size()) used = chunks.size() - 1;
    TBodyChunk& last = chunks[used];
    for (std::size_t k = used + 1; k < chunks.size(); ++k)
        for (TSAMINode* n : chunks[k].Items) delete n;
    if (last.Crash) std::rethrow_exception(last.Crash);
    if (last.Failed) throw last.Error;
    bodyClosed = last.Closed;
    closing = last.Closing;
    r.Restore(last.Stop);

    if (bodyClosed) {
        // A header regenerated from scratch brought default closing lines; the file's own replace them.
        Tail.Clear();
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
        if (inHeader && Tail.IsEmpty()) {
            Tail.Add(QStringLiteral("</BODY>"));
            Tail.Add(QStringLiteral("</SAMI>"));
        }
    }

    if (markLater) {
        PostCheckFromBody();
    } else {
        BodyChanged();
        TrimTail(*this);
    }
    if (options & loBR) CheckBR();
    if (options & loNL) InsertNL();
    fFilled = true;
    fLineCount = r.CurLineCount() + 1;
}

void TSAMIFile::UpdateStyle() { fStyle.SetStyleFind(Head.Text()); }

void TSAMIFile::ParseHeader() {
    UpdateStyle();
    LangKind.Clear();
    IDKind.Clear();
    fMargin = {2, 1, 2, 1};
    bool hasP = false;
    // A value the CSS conversions cannot read keeps that property's current value.
    auto length = [](const TSAMIStyleItem* item, const char* name, int& target, int (*conv)(const QString&)) {
        QString v;
        if (!item->Get(QString::fromLatin1(name), v)) return;
        try {
            target = conv(v);
        } catch (const EConvertError&) {
        }
    };
    for (int i = 0; i < fStyle.Count(); ++i) {
        const QString sel = fStyle.Selector(i);
        if (sel.startsWith(QLatin1Char('.'))) {
            LangKind.Add(CopyUpperAscii(sel, 2, static_cast<int>(sel.size()) - 1));
        } else if (sel.startsWith(QLatin1Char('#'))) {
            IDKind.Add(sel);
        } else if (sel.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0) {
            hasP = true;
            const TSAMIStyleItem* item = fStyle.Item(i);
            length(item, "margin-left", fMargin.Left, CssLengthToPixels);
            length(item, "margin-right", fMargin.Right, CssLengthToPixels);
            length(item, "margin-top", fMargin.Top, CssLengthToPixels);
            length(item, "margin-bottom", fMargin.Bottom, CssLengthToPixels);
            QString v;
            if (item->Get(QStringLiteral("color"), v)) {
                FFontColor = SAMIColorLookup(v);
                FFont.Color = ColorValue(FFontColor);
            }
            if (item->Get(QStringLiteral("text-align"), v)) {
                if (v.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0)
                    FAlignment = 0;
                else if (v.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
                    FAlignment = 1;
                else
                    FAlignment = 2;
            }
            length(item, "font-size", FFont.Size, CssLengthToPoints);
            TStrList families;
            if (item->GetValues(QStringLiteral("font-family"), families) > 0) FFont.Name = families[0];
            if (item->Get(QStringLiteral("font-weight"), v)) {
                bool ok = false;
                const int w = v.trimmed().toInt(&ok);
                FFont.Bold = v.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0 || (ok && w >= 700);
                FFont.Italic = FFont.Underline = FFont.StrikeOut = false;
            }
        }
    }
    if (!hasP) {
        fStyle.SetClass(QStringLiteral("P"), kDefaultPRule);
        FFont.Name = QStringLiteral("Arial");
        FFont.Size = 20;
        FFont.Bold = true;
        FFont.Italic = FFont.Underline = FFont.StrikeOut = false;
        FFont.Color = 0x00FFFFFF;
        FFontColor = QStringLiteral("$00FFFFFF");
        FAlignment = 2;
        RegenerateHeader();
    }
}

qsizetype BodyTagEnd(const QString& line) {
    // Files from other editors indent the tag, give it attributes or put it behind </HEAD> on one line;
    // taking such a file's body for header would lose every caption and write a second body on save.
    qsizetype at = 0;
    while ((at = line.indexOf(QLatin1String("<BODY"), at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype after = at + 5;
        if (after < line.size() &&
            (line[after] == QLatin1Char('>') || line[after] == QLatin1Char(' ') || line[after] == QLatin1Char('\t'))) {
            const qsizetype gt = line.indexOf(QLatin1Char('>'), after);
            if (gt >= 0) return gt + 1;
        }
        at = after;
    }
    return -1;
}

void TSAMIFile::RegenerateHeader() {
    const QString text = Head.Text();
    const qsizetype tag = text.indexOf(QLatin1String("<Style"), 0, Qt::CaseInsensitive);
    const qsizetype gt = tag < 0 ? -1 : text.indexOf(QLatin1Char('>'), tag);
    // The header's last "<BODY>" line, and where it starts in the header text.
    int body = Head.Count() - 1;
    while (body >= 0 && BodyTagEnd(Head[body]) < 0) --body;
    qsizetype bodyAt = 0;
    for (int i = 0; i < body; ++i) bodyAt += Head[i].size() + 2;
    if (gt >= 0 && body >= 0 && bodyAt <= gt) {
        // A "<Style" tag left open up to the body line: a complete style element goes in front of that
        // line, so the next parse finds the new sheet and the body line stays where it was.
        QString out = text.left(bodyAt) + QStringLiteral("<Style TYPE=\"text/css\">\r\n<!--\r\n") + fStyle.Text() +
                      QStringLiteral("\r\n-->\r\n</Style>\r\n") + QStringView(text).mid(bodyAt).toString();
        Head.SetText(out);
        return;
    }
    if (gt >= 0 && gt + 1 < text.size()) {
        QString out = text.left(gt + 1) + QStringLiteral("\r\n<!--\r\n") + fStyle.Text() + QStringLiteral("\r\n-->");
        const qsizetype close = text.indexOf(QLatin1String("</Style"), gt + 1, Qt::CaseInsensitive);
        if (close < 0) {
            // Without a closing tag the old block ran to the end of the header. Its "<BODY>" line must stay,
            // or the next load would take the body for header.
            if (body < 0) {
                out += text.right(1);
            } else {
                for (int i = body; i < Head.Count(); ++i) out += QStringLiteral("\r\n") + Head[i];
            }
        } else if (text[close - 1] == QLatin1Char('\n')) {
            out += QStringView(text).mid(close - 1);
        } else {
            // The old block ended on the closing tag's line: start that tag on a line of its own instead
            // of repeating the character before it.
            out += QStringLiteral("\r\n");
            out += QStringView(text).mid(close);
        }
        Head.SetText(out);
        return;
    }
    Head.Clear();
    for (const char* l : {"<SAMI>", "<HEAD>", "<Style TYPE=\"text/css\">", "<!--"}) Head.Add(QString::fromLatin1(l));
    TStrList sheet;
    sheet.SetText(fStyle.Text());
    Head.AddStrings(sheet);
    for (const char* l : {"-->", "</Style>", "</HEAD>", "<BODY>"}) Head.Add(QString::fromLatin1(l));
    Tail.Clear();
    Tail.Add(QStringLiteral("</BODY>"));
    Tail.Add(QStringLiteral("</SAMI>"));
}

void TSAMIFile::PostCheckFromBody() {
    BodyChanged();
    if (SubttlIndented(*this) && DeleteNL() > 0)
        for (int i = 0; i < Head.Count(); ++i) {
            QString& h = Head[i];
            qsizetype b = 0;
            while (b < h.size() && h[b].unicode() <= 0x20) ++b;
            h.remove(0, b);
        }
    TParagraphMarks marks(*this);
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* s = BODY[i];
        if (!s->IsSync()) continue;
        for (TSAMINode* p = s->SubNode; p; p = p->SubNode) marks.Mark(s, p);
    }
    TrimTail(*this);
}
