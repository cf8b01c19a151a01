// Reading the body of a SAMI text into nodes: a large body in parts on several threads.
#include "SAMIFile_Body.h"

#include "document/SAMICueBody.h"

#include <QMutex>
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "document/Errors.h"
#include "document/SAMITags.h"
#include "document/Simd.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

namespace {

inline bool StartsCi(QStringView s, QLatin1String prefix) { return s.startsWith(prefix, Qt::CaseInsensitive); }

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

    void Mark(TSAMINode* s, TSAMINode* p) { Mark(s, p, IsClearing(p->sText)); }
    // Clearing: what IsClearing says of the paragraph's text, for a caller that asked already.
    void Mark(TSAMINode* s, TSAMINode* p, bool clearing) {
        if (clearing) {
            if (p->sText.size() != 6 || p->sText != QLatin1String("&nbsp;")) p->sText = QStringLiteral("&nbsp;");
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
        // The usual case: the class of the paragraph before. The name is held, so its storage is not reused.
        if (fHaveLast && cls.constData() == fLastName.constData() && cls.size() == fLastName.size()) return fLastMask;
        fLastMask = FindMask(cls);
        fLastName = cls;
        fHaveLast = true;
        return fLastMask;
    }
    int32_t FindMask(const QString& cls) {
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
    QString fLastName;
    int32_t fLastMask = 0;
    bool fHaveLast = false;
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

// Reads one chunk: pieces of the text into sync, paragraph, comment and raw text nodes. A paragraph's text
// is kept as a view into the buffer while its pieces lie next to each other there (the usual case) and
// is copied into the node's own string when the node is added; pieces from elsewhere (a line feed made CR LF)
// are gathered in the node's own string.
class TBodyReader {
public:
    TBodyReader(const TSAMIFile& doc, const QString& buffer, TBodyChunk& chunk, bool markLater)
        : fChunk(chunk),
          fMarkLater(markLater),
          fReader(buffer),
          fMarks(doc),
          fBufBegin(buffer.constData()),
          fBufEnd(buffer.constData() + buffer.size()),
          fText(reinterpret_cast<const char16_t*>(buffer.constData())) {
        fReader.SetEnd(chunk.End);
        fReader.Restore({chunk.Begin, chunk.Lines});
    }

    void Run() {
        TSAMIReader& r = fReader;
        QStringView x;
        while (!r.Eof()) {
            if (fP && !fInString && fP->cType == TSMINodeType::TYPE_PARM) {
                PlainStretch();
                if (r.Eof()) break;
            }
            const int line = r.CurLineCount() + 1;
            const TTextType kind = r.ReadText(x);
            if (kind == TTextType::ttTag && x.size() >= 2) {
                if (StructureTag(x, line)) continue;
                if (fChunk.Closed || fChunk.Failed) break;
            }
            if (x.isEmpty()) continue;
            AddPiece(x, kind, line);
        }
        if (!fChunk.Closed && !fChunk.Failed) Flush();
        fChunk.Stop = r.Mark();
    }

private:
    // ---- Tags that shape the body ----

    // Only four kinds of tag shape the body; the rest (<br>, <font>, <b>...) are caption text. True when
    // the tag was taken; false when it is text, or when it closed the body or failed the reading.
    bool StructureTag(QStringView x, int line) {
        switch (x[1].unicode()) {
            case u'S':
            case u's':
            case 0x017F:  // caseless matching pairs the long s with S
                return SyncTag(x, line);
            case u'P':
            case u'p': return ParagraphTag(x, line);
            case u'/': ClosingTag(x); return false;
            case u'!': return Comment(x, line);
            default: return false;
        }
    }

    bool SyncTag(QStringView x, int line) {
        QStringView digits;
        if (!SyncTagValue(x, digits)) {
            fChunk.SyncLike = fChunk.SyncLike || LooksLikeSyncTag(x);
            return false;
        }
        Flush();
        int32_t v = 0;
        if (!SyncDigitsValue(digits, v)) {
            fChunk.Error = EConvertError(
                QStringLiteral("%1번째 줄의 싱크 값 %2은(는) 사용할 수 없는 값입니다 (허용 범위 %3 ~ %4).")
                    .arg(line)
                    .arg(digits.toString())
                    .arg(INT32_MIN)
                    .arg(INT32_MAX));
            fChunk.Failed = true;
            return false;
        }
        fS = NewNode(TSMINodeType::TYPE_SYNC, line);
        fS->iSync = v;
        fChunk.Items.push_back(fS);
        ++fChunk.Syncs;
        return true;
    }

    bool ParagraphTag(QStringView x, int line) {
        const TParagraphTag* tag = fMarks.ParagraphTag(x);
        if (!tag) return false;
        Flush();
        fP = NewNode(TSMINodeType::TYPE_PARM, line);
        StartText(QStringView(x.data() + x.size(), 0));
        fP->sClass = tag->Class;
        fP->sID = tag->ID;
        return true;
    }

    void ClosingTag(QStringView x) {
        if (StartsCi(x, QLatin1String("</SAMI"))) {
            Flush();
            fChunk.Closing = QStringLiteral("</BODY>\r\n") + x.toString();
            fChunk.Closed = true;
        } else if (StartsCi(x, QLatin1String("</BODY"))) {
            Flush();
            fChunk.Closing = x.toString();
            fChunk.Closed = true;
        }
    }

    bool Comment(QStringView x, int line) {
        if (!x.startsWith(QLatin1String("<!--"))) return false;
        Flush();
        fChunk.Items.push_back(NewNode(TSMINodeType::TYPE_COMMENT, line, x.toString()));
        // The line break right after a comment belongs to it.
        const TSAMIReader::TMark mark = fReader.Mark();
        QStringView next;
        if (!(fReader.ReadText(next) == TTextType::ttEndNL && next == QLatin1String("\r\n"))) fReader.Restore(mark);
        return true;
    }

    // ---- Text pieces ----

    void AddPiece(QStringView x, TTextType kind, int line) {
        if (!fP) {
            fP = NewNode(TSMINodeType::TYPE_RAWTEXT, line);
            StartText(x);
        } else if (fP->cType == TSMINodeType::TYPE_PARM) {
            AddToParagraph(x, kind);
        } else {
            AddToRawText(x, line);
        }
    }

    void AddToParagraph(QStringView x, TTextType kind) {
        if (kind == TTextType::ttEndNL && IsNbsp(x)) {
            AppendText(x);
            Flush();
            return;
        }
        const QStringView before = PendingText();
        // A runaway paragraph is closed; what follows becomes raw text.
        const bool runaway = before.size() + x.size() > 1000 && TextEndKind(before) == 2;
        AppendText(x);
        if (runaway) Flush();
    }

    // Free text outside paragraphs: one raw node per line, blank lines joined to the line before.
    void AddToRawText(QStringView x, int line) {
        const QStringView pt = PendingText();
        if ((!pt.isEmpty() && !pt.endsWith(QLatin1Char('\n'))) || TextEndKind(pt) == 1 || TextEndKind(x) == 0) {
            AppendText(x);
        } else {
            Flush();
            fP = NewNode(TSMINodeType::TYPE_RAWTEXT, line);
            StartText(x);
        }
    }

    // Caption text up to the next tag that may shape the body: plain text, inline tags (<br>, <font>...)
    // and CR LF line ends. Read piece by piece, every piece of such a stretch is added to the open
    // paragraph unchanged, so the stretch is added in one step; it stops short of anything the piece
    // rules treat otherwise ("&", a bare line feed, a paragraph that could run away, the text's end).
    void PlainStretch() {
        const char16_t* const text = fText;
        const qsizetype from = fReader.Pos(), end = fReader.End();
        const qsizetype room = 1000 - fView.size();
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
        fView = QStringView(fView.data(), fView.size() + (cut - from));
        fReader.Restore({cut, fReader.CurLineCount() + linesAtCut});
    }

    // ---- The pending node ----

    TSAMINode* NewNode(TSMINodeType type, int line, const QString& text = QString()) {
        return new (fNodes.Take()) TSAMINode(type, line, text);
    }
    bool InBuffer(QStringView x) const { return x.data() >= fBufBegin && x.data() + x.size() <= fBufEnd; }
    QStringView PendingText() const { return fInString ? QStringView(fP->sText) : fView; }
    void StartText(QStringView x) {
        if (InBuffer(x)) {
            fView = x;
            fInString = false;
        } else {
            fP->sText = x.toString();
            fInString = true;
        }
    }
    void AppendText(QStringView x) {
        if (!fInString && fView.data() + fView.size() == x.data() && InBuffer(x)) {
            fView = QStringView(fView.data(), fView.size() + x.size());
            return;
        }
        if (!fInString) {
            fP->sText.reserve(fView.size() + x.size() + 16);
            fP->sText = fView.toString();
            fInString = true;
        }
        fP->sText += x;
    }
    // Adds the pending node: a paragraph to the current sync, anything else to the chunk's nodes.
    void Flush() {
        if (!fP) return;
        const bool toSync = fS && fP->cType == TSMINodeType::TYPE_PARM;
        const bool marking = toSync && !fMarkLater;
        bool asked = false, clearing = false;
        if (!fInString) {
            // What NodeAdd does to the text, done on the view.
            QStringView v = fView;
            if (v.size() >= 2 && v.endsWith(QLatin1Char('\n'))) v.chop(2);
            if (marking) {
                clearing = TParagraphMarks::IsClearing(v);
                asked = true;
            }
            fP->sText = clearing ? QStringLiteral("&nbsp;") : v.toString();
        } else if (fP->sText.size() >= 2 && fP->sText.endsWith(QLatin1Char('\n'))) {
            fP->sText.chop(2);
        }
        if (toSync) {
            fS->AddSubNode(fP);
            if (marking) {
                if (asked)
                    fMarks.Mark(fS, fP, clearing);
                else
                    fMarks.Mark(fS, fP);
            }
        } else {
            fChunk.Items.push_back(fP);
        }
        fP = nullptr;
        fView = QStringView();
        fInString = false;
    }

    TBodyChunk& fChunk;
    const bool fMarkLater;
    TSAMIReader fReader;
    TParagraphMarks fMarks;
    TSAMINodeBatch fNodes;
    const QChar* const fBufBegin;
    const QChar* const fBufEnd;
    const char16_t* const fText;
    TSAMINode* fP = nullptr;  // the pending node
    TSAMINode* fS = nullptr;  // the current sync
    QStringView fView;        // the pending node's text while it lies in the buffer
    bool fInString = false;   // the pending node's text is gathered in its own string instead
};

qsizetype gPartChars = qsizetype(1) << 19;  // about 5,000 syncs of usual captions
int gMaxParts = 0;                          // 0: as many as the machine has cores, at most 4

inline qsizetype CountLineFeeds(const QString& buffer, qsizetype from, qsizetype to) {
    const char16_t* d = reinterpret_cast<const char16_t*>(buffer.constData());
    qsizetype n = 0, i = from;
#if CALVETTA_SSE2
    // Matches subtract 1 from 16-bit lanes (a match compares to -1); lanes are summed before they can wrap.
    const __m128i lf = _mm_set1_epi16('\n');
    while (simd::On() && i + 8 <= to) {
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

// Reads the chunks of a large body on several threads; a part after the first counts the line breaks in
// front of it first, so no thread waits for another.
void ReadChunks(const TSAMIFile& doc, const QString& buffer, std::vector<TBodyChunk>& chunks, bool markLater) {
    auto readPart = [&](std::size_t k) {
        TBodyChunk& c = chunks[k];
        try {
            if (k > 0) c.Lines += CountLineFeeds(buffer, chunks[0].Begin, c.Begin);
            TBodyReader(doc, buffer, c, markLater).Run();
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

}  // namespace

TBodyEnd ReadBody(TSAMIFile& doc, const QString& buffer, TSAMIReader::TMark start, bool markLater) {
    std::vector<TBodyChunk> chunks = SplitBody(buffer, start);
    if (chunks.size() == 1)
        TBodyReader(doc, buffer, chunks[0], markLater).Run();
    else
        ReadChunks(doc, buffer, chunks, markLater);
    // In order: the body ends at the first part that closed it or failed; later parts are dropped.
    TBodyEnd end;
    std::size_t used = 0;
    for (; used < chunks.size(); ++used) {
        TBodyChunk& c = chunks[used];
        doc.BODY.Append(c.Items, c.Syncs);
        c.Items.clear();
        end.SyncLike = end.SyncLike || c.SyncLike;
        if (c.Crash || c.Failed || c.Closed) break;
    }
    if (used == chunks.size()) used = chunks.size() - 1;
    TBodyChunk& last = chunks[used];
    for (std::size_t k = used + 1; k < chunks.size(); ++k)
        for (TSAMINode* n : chunks[k].Items) delete n;
    if (last.Crash) std::rethrow_exception(last.Crash);
    if (last.Failed) throw last.Error;
    end.Closed = last.Closed;
    end.Closing = last.Closing;
    end.Stop = last.Stop;
    return end;
}

void MarkParagraphs(TSAMIFile& doc) {
    TParagraphMarks marks(doc);
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        TSAMINode* s = doc.BODY[i];
        if (!s->IsSync()) continue;
        for (TSAMINode* p = s->SubNode; p; p = p->SubNode) marks.Mark(s, p);
    }
}

void SetLoadParts(qsizetype minChars, int maxParts) {
    gPartChars = minChars;
    gMaxParts = maxParts;
}

// ---- Bodies built from cues ----

// A paragraph's text while it is built: longer ones are left to the loader, which may cut them off.
struct TCueText {
    static constexpr qsizetype kMax = TCueBodyPart::kLongestLine - 1;
    static constexpr qsizetype kRoom = kMax + 16;
    char16_t Chars[kRoom];
    qsizetype Size = 0;
    // No line of it holds a "<br>" of its own and none is a closing "&nbsp;": each line then ends in exactly
    // one mark, so {loBR} finds no doubled mark, no blank line and no break without a mark, and only drops
    // the last "<br>".
    bool Plain = true;
    QStringView View() const { return QStringView(Chars, Size); }
    void Add(QStringView v) {
        std::memcpy(Chars + Size, v.utf16(), std::size_t(v.size()) * sizeof(char16_t));
        Size += v.size();
    }
};

// The first "<" at or after I, or N.
inline qsizetype NextLt(const char16_t* d, qsizetype i, qsizetype n) {
#if CALVETTA_SSE2
    const __m128i lt = _mm_set1_epi16('<');
    if (simd::On())
        for (; i + 8 <= n; i += 8) {
            const int m =
                _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), lt));
            if (m) return i + (__builtin_ctz(unsigned(m)) >> 1);
        }
#endif
    for (; i < n; ++i)
        if (d[i] == u'<') return i;
    return n;
}

struct TCueBodyPart::TImpl {
    TImpl(const TSAMIFile& doc, const QString& paragraphClass) : Marks(doc) {
        // The paragraph tag as the import text writes it, read by the loader's own rules.
        for (QChar c : paragraphClass)
            if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                Failed = true;
        const QString tag = QStringLiteral("<P Class=") + paragraphClass + QLatin1Char('>');
        Tag = Failed ? nullptr : Marks.ParagraphTag(tag);
        if (!Tag) Failed = true;
    }
    ~TImpl() {
        for (TSAMINode* n : Items) delete n;
        delete P;  // a paragraph not yet hung on its sync
    }

    // "<SYNC Start=ms><P Class=c>"; the paragraph before it is complete.
    void Open(int32_t ms) {
        if (ms < 0) Failed = true;  // "-" is not read by the usual sync tag form: leave it to the loader
        if (Failed) return;
        FlushPending();
        ReleaseHeld(true);
        S = new (Nodes.Take()) TSAMINode(TSMINodeType::TYPE_SYNC, Line, QString());
        S->iSync = ms;
        Items.push_back(S);
        ++Syncs;
        P = new (Nodes.Take()) TSAMINode(TSMINodeType::TYPE_PARM, Line, QString());
        P->sClass = Tag->Class;
        if (!Tag->ID.isNull()) P->sID = Tag->ID;
        Pending.Size = 0;
        Pending.Plain = true;
    }

    void AddLine(QStringView text) {
        if (Failed) return;
        // A longer paragraph may be cut off as a runaway by the loader.
        if (!P || Pending.Size + text.size() + 6 > TCueText::kMax) {
            Failed = true;
            return;
        }
        std::memcpy(Pending.Chars + Pending.Size, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
        TakeLine(text.size());
    }

    // The same for a line as UTF-8 bytes: decoded where it goes.
    void AddUtf8Line(const char* bytes, qsizetype size) {
        if (Failed) return;
        // A line has no more characters than bytes: mostly no need to count them first.
        if (!P || (Pending.Size + size + 6 > TCueText::kMax &&
                   Pending.Size + Utf16LengthOfUtf8(bytes, size) + 6 > TCueText::kMax)) {
            Failed = true;
            return;
        }
        const qsizetype n = DecodeWellFormedUtf8(bytes, size, Pending.Chars + Pending.Size);
        if (n < 0) {
            Failed = BadUtf8 = true;
            return;
        }
        TakeLine(n);
    }

    // The N characters just written after the open paragraph's text become a line of it.
    void TakeLine(qsizetype n) {
        if (!PlainLine(QStringView(Pending.Chars + Pending.Size, n))) {
            Failed = true;
            return;
        }
        Pending.Size += n;
        Pending.Add(u"<br>\r\n");
        ++Line;
    }

    // A whole "&nbsp;" line ends the open paragraph.
    void EndWithNbsp() {
        if (Failed) return;
        if (!P) {
            Failed = true;
            return;
        }
        Pending.Add(u"&nbsp;\r\n");
        Pending.Plain = false;
        FlushPending();
        ++Line;
    }

    // EndWithNbsp right after Open: the paragraph is nothing but "&nbsp;", a clearing one.
    void ClearAtOnce() {
        S->AddSubNode(P);
        Marks.Mark(S, P, true);
        P = nullptr;
        ++Line;
    }

    // A text line the loader reads as nothing but paragraph text: every tag in it complete on the line is
    // one that does not shape a body (a "<" without its ">" is cut short by the next tag and is text).
    bool PlainLine(QStringView t) {
        const char16_t* d = t.utf16();
        const qsizetype n = t.size();
        for (qsizetype i = NextLt(d, 0, n); i < n; i = NextLt(d, i + 1, n)) {
            if (FindBrMark(t.sliced(i, std::min<qsizetype>(4, n - i))) == 0) Pending.Plain = false;
            qsizetype j = i + 1;
            while (j < n && d[j] != u'<' && d[j] != u'>') ++j;
            if (j >= n || d[j] == u'<') continue;
            const QStringView x = t.sliced(i, j + 1 - i);
            QStringView digits;
            switch (x[1].unicode()) {
                case u'S':
                case u's':
                case 0x017F:
                    if (SyncTagValue(x, digits) || LooksLikeSyncTag(x)) return false;
                    break;
                case u'P':
                case u'p':
                    if (MatchParagraphTag(x)) return false;
                    break;
                case u'/':
                    if (StartsCi(x, QLatin1String("</SAMI")) || StartsCi(x, QLatin1String("</BODY"))) return false;
                    break;
                case u'!':
                    if (x.startsWith(QLatin1String("<!--"))) return false;
                    break;
                default: break;
            }
        }
        return true;
    }

    // What the loader does when the open paragraph ends: its last line break goes, and it is hung on its
    // sync and marked. A text paragraph is held until it is known whether {loBR} tidies it.
    void FlushPending() {
        if (!P) return;
        TCueText& t = Pending;
        if (t.Size >= 2 && t.Chars[t.Size - 1] == u'\n') t.Size -= 2;
        const bool clearing = TParagraphMarks::IsClearing(t.View());
        S->AddSubNode(P);
        if (clearing) {
            Marks.Mark(S, P, true);  // gives it "&nbsp;"
        } else {
            Marks.Mark(S, P, false);
            P->sText = t.View().toString();
            ReleaseHeld(true);
            HeldNode = P;
            HeldPlain = t.Plain;
        }
        P = nullptr;
    }

    // The "<br>" the text lines are written with, at the very end.
    static bool EndsWithOwnBreakMark(const QString& text) {
        const qsizetype n = text.size();
        const char16_t* d = reinterpret_cast<const char16_t*>(text.constData());
        return n >= 4 && d[n - 4] == u'<' && d[n - 3] == u'b' && d[n - 2] == u'r' && d[n - 1] == u'>';
    }

    // {loBR} tidies every text paragraph but the last one of the last sync.
    void ReleaseHeld(bool tidy) {
        if (!HeldNode) return;
        QString& text = HeldNode->sText;
        if (tidy) {
            if (HeldPlain && EndsWithOwnBreakMark(text))
                text.chop(4);  // the text's own storage, shorter
            else
                TidyBreakMarks(text);
        }
        HeldNode = nullptr;
    }

    TParagraphMarks Marks;
    TSAMINodeBatch Nodes;
    const TParagraphTag* Tag = nullptr;
    std::vector<TSAMINode*> Items;
    int Syncs = 0;
    int Line = 0;
    int FirstLine = 0;
    bool Failed = false;
    bool BadUtf8 = false;
    TSAMINode* S = nullptr;          // the current sync
    TSAMINode* P = nullptr;          // the open paragraph, not yet on its sync
    std::vector<QString> HeldTexts;  // texts the events' lines lie in
    TSAMINode* HeldNode = nullptr;   // the last text paragraph
    bool HeldPlain = false;
    TCueText Pending;  // the open paragraph's text so far
};

TCueBodyPart::TCueBodyPart(const TSAMIFile& doc, const QString& paragraphClass)
    : d(std::make_unique<TImpl>(doc, paragraphClass)) {}
TCueBodyPart::~TCueBodyPart() = default;

QStringView TCueBodyPart::Hold(QString text) {
    d->HeldTexts.push_back(std::move(text));
    return d->HeldTexts.back();
}

void TCueBodyPart::Build(int firstLine) {
    TImpl& p = *d;
    p.Line = p.FirstLine = firstLine;
    p.Items.reserve(fSyncEvents);
    for (const TEvent& e : fEvents) {
        if (p.Failed) break;
        switch (e.Kind) {
            case TEvent::Start:
                p.Open(e.Size);
                if (p.Failed) break;
                p.Pending.Add(u"\r\n");  // the line break after the tags opens the paragraph's text
                ++p.Line;
                break;
            case TEvent::Clear:
                p.Open(e.Size);
                if (!p.Failed) p.ClearAtOnce();
                break;
            case TEvent::Line: p.AddLine(QStringView(static_cast<const char16_t*>(e.Text), e.Size)); break;
            case TEvent::Utf8Line: p.AddUtf8Line(static_cast<const char*>(e.Text), e.Size); break;
            case TEvent::Nbsp: p.EndWithNbsp(); break;
        }
    }
    std::vector<TEvent>().swap(fEvents);
}

bool TCueBodyPart::Failed() const { return d->Failed; }
bool TCueBodyPart::BadUtf8() const { return d->BadUtf8; }

bool AppendCueBody(TSAMIFile& doc, std::span<TCueBodyPart* const> parts, int firstLine) {
    if (firstLine <= 0 || doc.BODY.Count() != 0) return false;
    std::size_t lastWithSyncs = parts.size();
    int line = firstLine;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const TCueBodyPart::TImpl& p = *parts[k]->d;
        if (p.Failed || p.FirstLine != line) return false;
        if (p.Syncs > 0) lastWithSyncs = k;
        line = p.Line;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        TCueBodyPart::TImpl& p = *parts[k]->d;
        // The loader ends the last paragraph at "</BODY>"; {loBR} leaves the last one of the last sync alone.
        p.FlushPending();
        p.ReleaseHeld(k != lastWithSyncs);
        doc.BODY.Append(p.Items, p.Syncs);
        p.Items.clear();
    }
    doc.fLineCount += line - firstLine;
    doc.BodyChanged();
    return true;
}
