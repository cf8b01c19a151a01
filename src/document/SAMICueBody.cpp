// A body built straight from timed cues (SAMICueBody.h), by the loader's own rules (SAMIFile_Body.h).
#include "document/SAMICueBody.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "SAMIFile_Body.h"
#include "document/SAMIFile.h"
#include "document/SAMITags.h"
#include "document/Simd.h"
#include "document/TextFile.h"

using namespace body;

// A paragraph's text while it is built: longer ones are left to the loader, which may cut them off.
struct TCueText {
    static constexpr qsizetype kMax = kRunawayLength;
    static_assert(TCueBodyPart::kLongestLine == kMax + 1);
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
            Failed = true;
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
            switch (BodyTagKind(x)) {
                case TBodyTag::Sync:
                    if (SyncTagValue(x, digits) || LooksLikeSyncTag(x)) return false;
                    break;
                case TBodyTag::Paragraph:
                    if (MatchParagraphTag(x)) return false;
                    break;
                case TBodyTag::End:
                case TBodyTag::Comment: return false;
                case TBodyTag::Text: break;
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
