// Small pieces the imports and exports share: line walking, number reading, sync lines, cue text.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <limits>
#include <vector>

#include "convert/SubtitleFormats.h"
#include "document/SAMIFile.h"
#include "document/Simd.h"

namespace convert {

// The first CR or LF at or after I, or N.
inline qsizetype NextLineBreak(const char16_t* d, qsizetype i, qsizetype n) {
#if CALVETTA_SSE2
    // Eight characters at a time: lines of large files are read here, and most are a few dozen long.
    if (simd::On()) {
        const __m128i cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n');
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
            if (m) return i + (__builtin_ctz(unsigned(m)) >> 1);
        }
    }
#endif
    for (; i < n; ++i)
        if (d[i] == u'\n' || d[i] == u'\r') return i;
    return n;
}

// The same in bytes, sixteen at a time.
inline qsizetype NextLineBreak(const char* d, qsizetype i, qsizetype n) {
#if CALVETTA_SSE2
    if (simd::On()) {
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
            if (m) return i + __builtin_ctz(unsigned(m));
        }
    }
#endif
    for (; i < n; ++i)
        if (d[i] == '\n' || d[i] == '\r') return i;
    return n;
}

// Calls Fn with every line of Text without its break; CR LF, CR and LF each end a line, and a break
// at the very end gives no extra empty line (as the subtitle text reader splits lines).
inline const char16_t* LineData(QStringView v) { return v.utf16(); }
inline const char* LineData(QByteArrayView v) { return v.data(); }
template <class View, class Fn>
void ForEachLineIn(View text, Fn&& fn) {
    const auto* d = LineData(text);
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = NextLineBreak(d, 0, n); i < n; i = NextLineBreak(d, i, n)) {
        fn(text.sliced(start, i - start));
        if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ++i;
        start = ++i;
    }
    if (start < n) fn(text.sliced(start));
}
template <class Fn>
void ForEachLine(QStringView text, Fn&& fn) {
    ForEachLineIn(text, fn);
}
// The same for UTF-8, whose lines break the same way.
template <class Fn>
void ForEachLine(QByteArrayView text, Fn&& fn) {
    ForEachLineIn(text, fn);
}

// Decimal digits to a number; false when the text is empty, holds a non-digit or exceeds 10^15
// (every time field beyond that is out of range anyway, and the products below stay exact).
bool ReadNumber(QStringView digits, int64_t& value);

// True when Ms is a time value (fits signed 32 bits).
inline bool IsTimeValue(int64_t ms) {
    return ms >= std::numeric_limits<int32_t>::min() && ms <= std::numeric_limits<int32_t>::max();
}

// Appends the decimal digits of Value (with "-" when negative).
void AppendNumber(QString& out, int64_t value);
void AppendNumber(TImportText& out, int64_t value);

// Appends MsToSrtTime(Ms) without making a string of its own.
void AppendSrtTime(QString& out, int64_t ms);

// Hours, minutes, seconds and milliseconds to milliseconds; INT64_MAX when far out of range.
int64_t ClockToMs(int64_t h, int64_t m, int64_t s, int64_t ms);

// Nothing but characters at or below U+0020.
bool IsBlankLine(QStringView line);
bool IsBlankLine(QByteArrayView line);  // UTF-8: other characters have no byte at or below 0x20
QStringView TrimLeadingBlanks(QStringView line);

// Whether a line of cue text holds a tag that would shape a SAMI body rather than stand in a paragraph:
// "<SYNC", "<P", "</BODY", "</SAMI" (in any case, not followed by a letter or digit) or "<!--". The UTF-8
// form may say yes for a line that has none, never the other way.
bool HasSamiStructure(QStringView line);
bool HasSamiStructure(QByteArrayView utf8Line);
// The line with the "<" of each such tag written "&lt;": a cue that types one keeps its words as text.
QString EscapeSamiStructure(QStringView line);

// Appends one line of the import line list (the line and CR LF).
inline void AddLine(TImportText& out, QStringView line) {
    out.Put(line);
    out.Put(u"\r\n");
}
// "<SYNC Start=ms><P Class=class>" as a whole line.
void AddSyncStart(TImportText& out, int64_t ms);
// "<SYNC Start=ms><P Class=class>&nbsp;" as a whole line.
void AddSyncClear(TImportText& out, int64_t ms);

// Cues read and cues left out for times that do not fit.
struct TCueCounts {
    int Cues = 0;
    int OutOfRange = 0;
};

// Body builders of the formats (SAMI body lines appended to Out).
void SrtBody(const QString& text, const TImportOptions& options, TImportText& out);
void SubRipBody(const QString& text, const TImportOptions& options, TImportText& out);
void SubBody(const QString& text, const TImportOptions& options, TImportText& out);
void RtBody(const QString& text, const TImportOptions& options, TImportText& out);
void StlBody(const QString& text, const TImportOptions& options, TImportText& out);
void AssBody(const QString& text, const TImportOptions& options, TImportText& out);
void VttBody(const QString& text, const TImportOptions& options, TImportText& out);
// The same cues as SrtBody and VttBody give, as nodes, from the UTF-8 bytes of the text (Bytes may be a part
// of the file cut after a blank line); false when a line that is no cue text is not UTF-8 (the part fails
// when a text line is not).
bool SrtUtf8Cues(QByteArrayView bytes, const TImportOptions& options, TCueBodyPart& part, TCueCounts& counts);
bool VttUtf8Cues(QByteArrayView bytes, const TImportOptions& options, TCueBodyPart& part, TCueCounts& counts);
// The first line of a WebVTT file: "WEBVTT" alone or followed by a blank and more text.
bool IsVttHeaderLine(QStringView line);

// An SSA/ASS event text with its line-break escapes and basic override blocks as HTML.
QString AssTextToHtml(QStringView text);

// Refuses (EConvertError) a frame rate that is not a positive finite number.
void CheckFrameRate(double frameRate);

// One cue of an export: a text paragraph of the language and its times.
struct TExportCue {
    int64_t Start = 0;
    int64_t End = 0;
    const TSAMINode* Paragraph = nullptr;
};
// Walks the sync nodes of a language and calls Fn for each cue: the first paragraph of the language
// that is not clearing. The cue ends at the next sync of the language when that is not earlier than the
// start (two syncs at one time leave the first zero-length); in an unsorted document, where it is earlier,
// at the first later sync after it whose time lies past the start; when there is none, or the time found is
// negative, 5,000 ms after the start.
template <class Fn>
void ForEachExportCue(const TSAMIFile& doc, int32_t langKind, Fn&& fn) {
    const int count = doc.BODY.Count();
    std::vector<const TSAMINode*> syncs;
    for (int i = 0; i < count; ++i) {
        const TSAMINode* n = doc.BODY[i];
        if (n->IsSync() && (n->iHasLang & langKind) > 0) syncs.push_back(n);
    }
    // For each sync the first one after it with a later time, found for all at once from the end: a stack of
    // the syncs after, each later than the ones above it. No search from every cue of a reversed document.
    constexpr std::size_t kNone = std::size_t(-1);
    std::vector<std::size_t> later(syncs.size(), kNone);
    std::vector<std::size_t> stack;
    for (std::size_t k = syncs.size(); k-- > 0;) {
        while (!stack.empty() && syncs[stack.back()]->iSync <= syncs[k]->iSync) stack.pop_back();
        if (!stack.empty()) later[k] = stack.back();
        stack.push_back(k);
    }
    for (std::size_t k = 0; k < syncs.size(); ++k) {
        const TSAMINode* n = syncs[k];
        TSAMINode* p = nullptr;
        if (!n->GetSubNode(langKind, p, true)) continue;
        TExportCue cue;
        cue.Start = n->iSync;
        const TSAMINode* after = k + 1 < syncs.size() ? syncs[k + 1] : nullptr;
        if (after && after->iSync < n->iSync) after = later[k] != kNone ? syncs[later[k]] : nullptr;
        cue.End = after && after->iSync >= 0 ? int64_t(after->iSync) : cue.Start + 5000;
        cue.Paragraph = p;
        fn(cue);
    }
}
// Appends the text lines of an exported cue joined by Separator: the paragraph tag (and a SPANID/FONT
// tag right after the first plain text) dropped, a line ended at every "<br>" and line break, blank
// lines left out.
void AppendCueLines(QString& out, const QString& paragraphText, QStringView separator);

}  // namespace convert
