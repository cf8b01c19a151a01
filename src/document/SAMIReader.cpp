// TSAMIReader: line and piece reading over a text held in memory.
#include "SAMIReader.h"

#include "document/Simd.h"

namespace {

// The first position from i on holding a, b or c; n when none. Pieces are short and files long, so the
// search is vectorised where the machine allows.
qsizetype FindAny(const char16_t* d, qsizetype i, qsizetype n, char16_t a, char16_t b, char16_t c) {
#if CALVETTA_SSE2
    if (simd::On()) {
        const __m128i va = _mm_set1_epi16(static_cast<short>(a)), vb = _mm_set1_epi16(static_cast<short>(b)),
                      vc = _mm_set1_epi16(static_cast<short>(c));
        // Eight characters per step; a remainder of fewer than eight falls through to the scalar
        // loop below, which starts where this one stopped.
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i m =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)), _mm_cmpeq_epi16(v, vc));
            const int mask = _mm_movemask_epi8(m);
            // The byte mask has two bits per character, so halving the lowest set bit's index
            // gives the character: a match in lane 3 sets bits 6 and 7, ctz is 6, and 6 >> 1 is 3.
            if (mask) return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t x = d[i];
        if (x == a || x == b || x == c) return i;
    }
    return n;
}

}  // namespace

void TSAMIReader::LoadBlock(qsizetype base) {
    fBlockBase = base;
    const char16_t* d = fData + base;
    // At most 64 characters, so each gets one bit of a uint64_t; near the end fewer are loaded and
    // the higher bits stay zero.
    const qsizetype n = qMin<qsizetype>(64, fSize - base);
    uint64_t lflt = 0, gt = 0;
    qsizetype k = 0;
#if CALVETTA_SSE2
    if (simd::On()) {
        const __m128i lf = _mm_set1_epi16('\n'), lt = _mm_set1_epi16('<'), g = _mm_set1_epi16('>');
        for (; k + 16 <= n; k += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k + 8));
            const __m128i ma = _mm_or_si128(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(a, lt));
            const __m128i mb = _mm_or_si128(_mm_cmpeq_epi16(b, lf), _mm_cmpeq_epi16(b, lt));
            // Packing turns the two 8-lane masks (each lane 0 or -1, which saturation keeps as
            // they are) into 16 bytes, whose movemask is one bit per character, placed at bit k.
            lflt |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(ma, mb)))) << k;
            const __m128i ga = _mm_cmpeq_epi16(a, g), gb = _mm_cmpeq_epi16(b, g);
            gt |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(ga, gb)))) << k;
        }
    }
#endif
    for (; k < n; ++k) {
        const char16_t c = d[k];
        if (c == u'\n' || c == u'<') lflt |= uint64_t(1) << k;
        if (c == u'>') gt |= uint64_t(1) << k;
    }
    fLfLt = lflt;
    fGt = gt;
}

// fData points into fBuffer, which is declared before it and so is set first.
TSAMIReader::TSAMIReader(const QString& buff)
    : fBuffer(buff), fData(reinterpret_cast<const char16_t*>(fBuffer.constData())), fSize(fBuffer.size()) {}

void TSAMIReader::Rewind() {
    fPos = 0;
    fLineCount = 0;
}

void TSAMIReader::Restore(const TMark& m) {
    // Clamped so that a mark taken before SetEnd shortened the text cannot place the position past
    // the end.
    fPos = qBound<qsizetype>(0, m.Pos, fSize);
    fLineCount = m.Lines;
}

void TSAMIReader::ReadLine(QString& result) {
    result.resize(0);
    if (Eof()) return;
    const char16_t* d = fData;
    // The line feed is passed twice because only two break characters are sought.
    const qsizetype i = FindAny(d, fPos, fSize, u'\r', u'\n', u'\n');
    result.append(reinterpret_cast<const QChar*>(d + fPos), i - fPos);
    // A last line without a break is handed out but not counted.
    if (i >= fSize) {
        fPos = fSize;
        return;
    }
    ++fLineCount;
    fPos = i + 1;
    // CR LF is one break, so its LF is skipped too; a lone CR or LF ends the line by itself.
    if (d[i] == u'\r' && fPos < fSize && d[fPos] == u'\n') ++fPos;
}

TTextType TSAMIReader::ReadText(QString& result) {
    QStringView v;
    const TTextType t = ReadText(v);
    result.resize(0);
    result.append(v);
    return t;
}

QStringView TSAMIReader::Normalise(qsizetype start, qsizetype stop) {
    // Every line break that leaves the reader is CR LF.
    const char16_t* d = fData;
    fScratch.resize(0);
    qsizetype from = start;
    for (qsizetype k = start; k < stop; ++k) {
        // Only a line feed without a CR right before it inside the range is rewritten; one at
        // start is rewritten even when a CR precedes start.
        if (d[k] != u'\n' || (k > start && d[k - 1] == u'\r')) continue;
        fScratch.append(reinterpret_cast<const QChar*>(d + from), k - from);
        fScratch.append(QLatin1String("\r\n"));
        from = k + 1;
    }
    fScratch.append(reinterpret_cast<const QChar*>(d + from), stop - from);
    return fScratch;
}

void TSAMIReader::UnRead(const QString& str) {
    // Never moves before the text's start, and the line count never goes below zero.
    fPos = qMax<qsizetype>(0, fPos - str.size());
    fLineCount -= static_cast<int>(str.count(QLatin1Char('\n')));
    if (fLineCount < 0) fLineCount = 0;
}
