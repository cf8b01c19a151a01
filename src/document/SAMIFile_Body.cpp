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

using namespace body;

// Class names, interned for the process: copying one into every paragraph then costs no reference
// counting. The table is small and bounded; names beyond it are ordinary strings.
QString body::InternClassName(QStringView v) {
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

namespace {

// "&nbsp;" once the blanks around it are gone, in any case.
bool IsNbsp(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    if (e - b < 6 || s[b] != QLatin1Char('&')) return false;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return e - b == 6 && IsNbspWord(s.mid(b, 6));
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
        switch (BodyTagKind(x)) {
            case TBodyTag::Sync: return SyncTag(x, line);
            case TBodyTag::Paragraph: return ParagraphTag(x, line);
            case TBodyTag::End: ClosingTag(x); return false;
            case TBodyTag::Comment: return Comment(x, line);
            case TBodyTag::Text: return false;
        }
        return false;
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
        const bool runaway = before.size() + x.size() > kRunawayLength && TextEndKind(before) == 2;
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
        const qsizetype room = kRunawayLength - fView.size();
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
