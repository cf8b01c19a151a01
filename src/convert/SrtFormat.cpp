// SubRip: the SRT import and export, and the SubRip text import (centisecond times, "[br]" breaks),
// which reads cues with the same line-by-line state machine.
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

#include "convert/ConvertUtil.h"
#include "convert/SubtitleFormats.h"
#include "document/RegExpr.h"
#include "document/SAMICueBody.h"
#include "document/SAMIFile.h"
#include "document/TextFile.h"
#include "document/uTimeCode.h"

namespace convert {

namespace {

// Cue times of one time line; false when the line is not a cue start.
using TTimeLine = bool (*)(QStringView line, int64_t& start, int64_t& end);

// One code unit of a line of characters or of UTF-8 bytes (only ASCII takes part in a time line).
inline char16_t UnitAt(QStringView s, qsizetype i) { return s[i].unicode(); }
inline char16_t UnitAt(QByteArrayView s, qsizetype i) { return static_cast<unsigned char>(s[i]); }

// Digits from Pos: at least Min and at most Max of them (Max 0: no limit); false otherwise.
template <class View>
bool Digits(View s, qsizetype& pos, int min, int max, int64_t& value) {
    const qsizetype from = pos;
    // Read while scanning, with ReadNumber's bound: beyond 10^15 the value is out of range anyway.
    int64_t v = 0;
    bool big = false;
    for (char16_t c; pos < s.size() && (c = UnitAt(s, pos)) >= u'0' && c <= u'9' && (max == 0 || pos - from < max);) {
        if (!big) {
            v = v * 10 + (c - u'0');
            big = v > 1000000000000000LL;
        }
        ++pos;
    }
    if (pos - from < min) return false;
    value = big ? INT64_MAX / 2 : v;
    return true;
}

template <class View>
bool Expect(View s, qsizetype& pos, char16_t what) {
    if (pos >= s.size() || UnitAt(s, pos) != what) return false;
    ++pos;
    return true;
}

template <class View>
void SkipBlanks(View s, qsizetype& pos) {
    while (pos < s.size() && (UnitAt(s, pos) == u' ' || UnitAt(s, pos) == u'\t')) ++pos;
}

// "h:m:s,f" as the common readers take it: at least one hour digit, one or two minute and second digits,
// "," or "." before the fraction, and the fraction's digits as a number of milliseconds whatever their
// count ("01,5" is 1,005 ms). A "-" before the hours gives a time outside the range of cue times.
template <class View>
bool SrtClock(View s, qsizetype& pos, int64_t& ms) {
    const bool negative = pos < s.size() && UnitAt(s, pos) == u'-';
    if (negative) ++pos;
    int64_t h, m, sec, f;
    if (!Digits(s, pos, 1, 0, h) || !Expect(s, pos, u':') || !Digits(s, pos, 1, 2, m) || !Expect(s, pos, u':') ||
        !Digits(s, pos, 1, 2, sec) || pos >= s.size() || (UnitAt(s, pos) != u',' && UnitAt(s, pos) != u'.'))
        return false;
    ++pos;
    if (!Digits(s, pos, 1, 0, f)) return false;
    ms = ClockToMs(h, m, sec, std::min<int64_t>(f, 1000000000000LL));
    if (negative) ms = INT64_MIN;
    return true;
}

// The general form of a time line: blanks, a time, "-->" with any blanks (or none) around it, a time;
// whatever follows (such as position coordinates) is ignored.
template <class View>
bool GeneralSrtTimeLine(View line, qsizetype pos, int64_t& start, int64_t& end) {
    if (!SrtClock(line, pos, start)) return false;
    SkipBlanks(line, pos);
    if (!Expect(line, pos, u'-') || !Expect(line, pos, u'-') || !Expect(line, pos, u'>')) return false;
    SkipBlanks(line, pos);
    return SrtClock(line, pos, end);
}

#if CALVETTA_SSE2
// "hh:mm:ss,mmm --> hh:mm:ss,mmm" at P (29 characters there), the form nearly every file writes, checked
// sixteen characters at a time; the times as SrtClock reads them.
// A and B: characters 0 to 15 and 13 to 28 as bytes.
inline bool VectorSrtTimes(__m128i a, __m128i b, int64_t& start, int64_t& end) {
    // Per place: the lowest and highest character it takes (a digit place takes "0" to "9").
    alignas(16) static const char kLowA[17] = "00:00:00,000 -->", kHighA[17] = "99:99:99,999 -->";
    alignas(16) static const char kLowB[17] = "--> 00:00:00,000", kHighB[17] = "--> 99:99:99,999";
    auto fits = [](__m128i v, const char* low, const char* high) {
        const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(low));
        const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(high));
        return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, lo), v), _mm_cmpeq_epi8(_mm_min_epu8(v, hi), v));
    };
    if (_mm_movemask_epi8(_mm_and_si128(fits(a, kLowA, kHighA), fits(b, kLowB, kHighB))) != 0xFFFF) return false;
    // "hh:mm:ss,mmm" at the start of V as digits: pairs of places weighted and summed into 32-bit lanes, hours,
    // tens of minutes, minutes, seconds from the first eight places, the milliseconds from the next four.
    auto ms = [](__m128i v) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));  // separators weigh 0 whatever they become
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(d, zero), _mm_setr_epi16(10, 1, 0, 10, 1, 0, 10, 1));
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(d, zero), _mm_setr_epi16(0, 100, 10, 1, 0, 0, 0, 0));
        alignas(16) int32_t l[4], h[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(h), hi);
        return l[0] * int64_t(3600000) + (l[1] + l[2]) * 60000 + l[3] * 1000 + h[0] + h[1];
    };
    start = ms(a);
    end = ms(_mm_srli_si128(b, 4));
    return true;
}

bool VectorSrtTimes(const char16_t* p, int64_t& start, int64_t& end) {
    auto load = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
    // Characters beyond Latin-1 saturate to 0 or 255, which no place of the form takes.
    return VectorSrtTimes(_mm_packus_epi16(load(0), load(8)), _mm_packus_epi16(load(13), load(21)), start, end);
}

// UTF-8: bytes of other characters are 0x80 and above, which no place of the form takes.
bool VectorSrtTimes(const char* p, int64_t& start, int64_t& end) {
    return VectorSrtTimes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 13)), start, end);
}
#endif

// "hh:mm:ss,mmm" with two-digit hours, as nearly every file writes it: what SrtClock reads from it,
// without its general steps.
template <class Char>
bool FixedSrtClock(const Char* p, int64_t& ms) {
    auto digit = [](Char c) { return unsigned(c) - u'0' <= 9; };
    if (!(digit(p[0]) && digit(p[1]) && p[2] == u':' && digit(p[3]) && digit(p[4]) && p[5] == u':' && digit(p[6]) &&
          digit(p[7]) && p[8] == u',' && digit(p[9]) && digit(p[10]) && digit(p[11])))
        return false;
    auto two = [p](int i) { return int64_t(p[i] - u'0') * 10 + (p[i + 1] - u'0'); };
    ms = two(0) * 3600000 + two(3) * 60000 + two(6) * 1000 + two(9) * 10 + (p[11] - u'0');
    return true;
}

template <class Char>
bool PlainSrtTimes(const Char* p, int64_t& start, int64_t& end) {
    return FixedSrtClock(p, start) && p[12] == u' ' && p[13] == u'-' && p[14] == u'-' && p[15] == u'>' &&
           p[16] == u' ' && FixedSrtClock(p + 17, end);
}

// The usual form at P, 29 characters there, whichever way the machine reads it.
template <class Char>
bool FixedSrtTimes(const Char* p, int64_t& start, int64_t& end) {
#if CALVETTA_SSE2
    if (simd::On()) return VectorSrtTimes(p, start, end);
#endif
    return PlainSrtTimes(p, start, end);
}

// Read by hand: this runs on every line of large files. The usual form goes the quick way; a line that
// does not start like a time (most cue text) is refused at its first character.
bool SrtTimeLine(QStringView line, int64_t& start, int64_t& end) {
    qsizetype pos = 0;
    SkipBlanks(line, pos);
    if (line.size() - pos < 17) return false;  // shorter than "0:0:0,0-->0:0:0,0"
    const char16_t* p = line.utf16() + pos;
    if ((p[0] < u'0' || p[0] > u'9') && p[0] != u'-') return false;
    // A digit right after the usual form makes the end's fraction longer.
    if (line.size() - pos >= 29 && FixedSrtTimes(p, start, end) &&
        (line.size() - pos == 29 || p[29] < u'0' || p[29] > u'9'))
        return true;
    return GeneralSrtTimeLine(line, pos, start, end);
}

// The same for a line of UTF-8: only ASCII characters take part in a time line.
bool SrtTimeLine(QByteArrayView line, int64_t& start, int64_t& end) {
    qsizetype pos = 0;
    SkipBlanks(line, pos);
    if (line.size() - pos < 17) return false;
    const char c = line[pos];
    if ((c < '0' || c > '9') && c != '-') return false;
    if (line.size() - pos >= 29 && FixedSrtTimes(line.data() + pos, start, end) &&
        (line.size() - pos == 29 || line[pos + 29] < '0' || line[pos + 29] > '9'))
        return true;
    return GeneralSrtTimeLine(line, pos, start, end);
}

// The fraction after the period as milliseconds: tenths, hundredths or milliseconds by its number of
// digits, further digits ignored (as clock times are read everywhere in the program).
int64_t FractionMs(QStringView digits) {
    int64_t ms = 0;
    for (int i = 0; i < 3; ++i) ms = ms * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return ms;
}

bool SubRipTimeLine(QStringView line, int64_t& start, int64_t& end) {
    const QStringView t = TrimLeadingBlanks(line);
    if (t.isEmpty() || t[0] < u'0' || t[0] > u'9' || !t.contains(u',')) return false;
    thread_local TRegExpr re(
        QStringLiteral("^[ \\t]*(\\d+):(\\d+):(\\d+)\\.(\\d+),(\\d+):(\\d+):(\\d+)\\.(\\d+)[ \\t]*"));
    if (!re.Exec(line.toString())) return false;
    int64_t v[8];
    bool ok = true;
    for (int i : {0, 1, 2, 4, 5, 6}) ok = ReadNumber(re.Match(i + 1), v[i]) && ok;
    if (!ok) {
        start = end = INT64_MAX;
        return true;
    }
    start = ClockToMs(v[0], v[1], v[2], FractionMs(re.Match(4)));
    end = ClockToMs(v[4], v[5], v[6], FractionMs(re.Match(8)));
    return true;
}

// Between cues; after a time line; after a time line and blank lines (a cue whose text starts after a blank
// line, or one without text); after a text line; in a cue left out because its times do not fit.
enum class TCueState { Between, First, AfterBlank, Further, Skipping };

// A line of nothing but a cue number.
template <class View>
bool IsNumberLine(View line) {
    qsizetype i = 0;
    SkipBlanks(line, i);
    const qsizetype from = i;
    while (i < line.size() && UnitAt(line, i) >= u'0' && UnitAt(line, i) <= u'9') ++i;
    if (i == from) return false;
    SkipBlanks(line, i);
    return i == line.size();
}

// Between cues, a line with an arrow that is no time line is a cue that does not read.
inline bool HasArrow(QStringView line) { return line.contains(u"-->"); }
inline bool HasArrow(QByteArrayView line) { return line.contains("-->"); }

// Reads cues line by line into Sink (import text or nodes, see TTextCues and TNodeCues). TextLine puts one
// line of the file into the sink as one or more text lines.
// As the common readers do, a time line (with or without a cue number on the line before it) starts a new
// cue even where no blank line ends the one before, and a cue's text may start after blank lines. A blank
// line after a text line, or after a line that is no cue text, leads back to Between, so a text cut there
// can be read in parts.
// Every line that is not cue text (a blank line aside) is shown to the sink's Other.
template <class View, class Sink, class TimeLine, class TextLine>
void CueMachine(View text, Sink& sink, TCueCounts& counts, TimeLine timeLine, TextLine&& addText) {
    TCueState state = TCueState::Between;
    int64_t start = 0, end = 0;
    // A cue number seen inside a cue: the next cue's, when a time line follows, else a line of text.
    View number;
    bool numberHeld = false;
    auto endCue = [&] {
        if (state == TCueState::Further)
            sink.Clear(end);
        else if (state == TCueState::AfterBlank)
            sink.Nbsp();  // a cue without text clears the screen at its start
        else if (state == TCueState::First)
            sink.Clear(end);
    };
    // A time line: the cue it starts, or one left out.
    auto startCue = [&] {
        if (!IsTimeValue(start) || !IsTimeValue(end)) {
            ++counts.OutOfRange;
            state = TCueState::Skipping;
            return;
        }
        sink.Start(start);
        ++counts.Cues;
        state = TCueState::First;
    };
    auto takeText = [&](View line) {
        addText(sink, line);
        state = TCueState::Further;
    };
    ForEachLine(text, [&](View line) {
        int64_t s, e;
        if (numberHeld) {
            numberHeld = false;
            if (timeLine(line, s, e)) {
                sink.Other(number);
                sink.Other(line);
                endCue();
                start = s;
                end = e;
                startCue();
                return;
            }
            takeText(number);
        }
        switch (state) {
            case TCueState::Between:
                sink.Other(line);
                if (timeLine(line, start, end))
                    startCue();
                else if (HasArrow(line))
                    ++counts.OutOfRange;
                return;
            case TCueState::Skipping:
                sink.Other(line);
                if (IsBlankLine(line))
                    state = TCueState::Between;
                else if (timeLine(line, start, end))
                    startCue();
                return;
            case TCueState::First:
            case TCueState::AfterBlank:
            case TCueState::Further:
                // Nearly every text line starts with a character that starts no blank, number or time line.
                if (const char16_t c = line.isEmpty() ? 0 : UnitAt(line, 0);
                    c > u' ' && c != u'-' && (c < u'0' || c > u'9')) {
                    takeText(line);
                } else if (IsBlankLine(line)) {
                    if (state == TCueState::Further) {
                        sink.Clear(end);
                        state = TCueState::Between;
                    } else {
                        state = TCueState::AfterBlank;
                    }
                } else if (IsNumberLine(line)) {
                    number = line;
                    numberHeld = true;
                } else if (timeLine(line, s, e)) {
                    sink.Other(line);
                    endCue();
                    start = s;
                    end = e;
                    startCue();
                } else {
                    takeText(line);
                }
                return;
        }
    });
    if (numberHeld) takeText(number);
    endCue();
}

// Cue lines as import text.
struct TTextCues {
    TImportText& Out;
    void Start(int64_t ms) { AddSyncStart(Out, ms); }
    void Clear(int64_t ms) { AddSyncClear(Out, ms); }
    void Line(QStringView text) {
        if (HasSamiStructure(text))
            Out.Put(EscapeSamiStructure(text));
        else
            Out.Put(text);
        Out.Put(u"<br>\r\n");
    }
    void Nbsp() { AddLine(Out, u"&nbsp;"); }
    void Other(QStringView) {}
    QStringView Hold(QString text) {
        Kept = std::move(text);
        return Kept;
    }
    QString Kept;
};

// Cue lines as nodes, from UTF-8: text lines are decoded when the part is built; other lines are only
// checked, since a file with a line that is not UTF-8 is decoded otherwise as a whole.
struct TUtf8NodeCues {
    TCueBodyPart& Part;
    bool SpecialChange;
    bool Ok = true;
    void Start(int64_t ms) { Part.Start(static_cast<int32_t>(ms)); }
    void Clear(int64_t ms) { Part.Clear(static_cast<int32_t>(ms)); }
    void Line(QByteArrayView text) {
        const bool accent = SpecialChange && text.contains("\xC2\xB4");
        if (accent || HasSamiStructure(text)) {
            // That line decoded here and changed: U+00B4 becomes an apostrophe, a tag of the body's shape text.
            QString changed(text.size(), Qt::Uninitialized);
            const qsizetype n =
                DecodeWellFormedUtf8(text.data(), text.size(), reinterpret_cast<char16_t*>(changed.data()));
            if (n < 0) {
                Ok = false;
                return;
            }
            changed.truncate(n);
            if (accent) changed.replace(QChar(0x00B4), QLatin1Char('\''));
            if (HasSamiStructure(changed)) changed = EscapeSamiStructure(changed);
            Part.Line(Part.Hold(std::move(changed)));
            return;
        }
        Part.Utf8Line(text.data(), text.size());
    }
    void Nbsp() { Part.Nbsp(); }
    void Other(QByteArrayView line) {
        // Nearly always short and ASCII (cue numbers and times): checked here eight bytes at a time.
        const char* d = line.data();
        const qsizetype n = line.size();
        uint64_t high = 0;
        qsizetype i = 0;
        auto word = [d](qsizetype at) {
            uint64_t w;
            std::memcpy(&w, d + at, 8);
            return w;
        };
        if (n >= 8) {
            for (; i + 8 <= n; i += 8) high |= word(i);
            high |= word(n - 8);  // the last few, again with some before them
        } else {
            for (; i < n; ++i) high |= static_cast<unsigned char>(d[i]);
        }
        if ((high & 0x8080808080808080u) != 0 && !IsWellFormedUtf8(d, n)) Ok = false;
    }
};

template <class Sink>
void SrtLines(QStringView text, bool specialChange, Sink& sink, TCueCounts& counts) {
    auto addText = [](Sink& s, QStringView line) { s.Line(line); };
    if (specialChange && text.contains(QChar(0x00B4))) {
        QString changed = text.toString();
        changed.replace(QChar(0x00B4), QLatin1Char('\''));
        CueMachine(sink.Hold(std::move(changed)), sink, counts, TTimeLine(SrtTimeLine), addText);
    } else {
        CueMachine(text, sink, counts, TTimeLine(SrtTimeLine), addText);
    }
}

// "[br]" in any case ends a line within the cue's line.
template <class Sink>
void SubRipLines(QStringView text, Sink& sink, TCueCounts& counts) {
    CueMachine(text, sink, counts, SubRipTimeLine, [](Sink& s, QStringView line) {
        qsizetype from = 0;
        for (qsizetype br; (br = line.indexOf(u"[br]", from, Qt::CaseInsensitive)) >= 0; from = br + 4)
            s.Line(line.sliced(from, br - from));
        s.Line(line.sliced(from));
    });
}

void AddCounts(TImportText& out, const TCueCounts& counts) {
    out.Cues += counts.Cues;
    out.OutOfRange += counts.OutOfRange;
}

}  // namespace

void SrtBody(const QString& text, const TImportOptions& options, TImportText& out) {
    TTextCues sink{out};
    TCueCounts counts;
    SrtLines(text, options.SpecialChange, sink, counts);
    AddCounts(out, counts);
}

void SubRipBody(const QString& text, const TImportOptions&, TImportText& out) {
    TTextCues sink{out};
    TCueCounts counts;
    SubRipLines(text, sink, counts);
    AddCounts(out, counts);
}

bool SrtUtf8Cues(QByteArrayView bytes, const TImportOptions& options, TCueBodyPart& part, TCueCounts& counts) {
    TUtf8NodeCues sink{part, options.SpecialChange};
    using TUtf8TimeLine = bool (*)(QByteArrayView, int64_t&, int64_t&);
    CueMachine(bytes, sink, counts, TUtf8TimeLine(SrtTimeLine),
               [](TUtf8NodeCues& s, QByteArrayView line) { s.Line(line); });
    return sink.Ok;
}

namespace {

// Cue lines into any sink with Put(QStringView): the QString of the text exports, or UTF-8 bytes.
template <class Sink>
void PutCueLines(Sink& out, const QString& paragraphText, QStringView separator) {
    QString matched;
    QStringView t = paragraphText;
    // Only a text that begins with a paragraph tag can match; most never reach the pattern.
    if (t.startsWith(u'<')) {
        thread_local TRegExpr re(QStringLiteral("^(<[ \\t]*P[^>]*>)([^<]*)(<SPANID[^>]*>|<FONT[^>]*>)?(.*?)$"));
        if (re.Exec(paragraphText)) {
            matched = re.Match(2) + re.Match(4);
            t = matched;
        }
    }
    while (!t.isEmpty() && t.front().unicode() <= 0x20) t = t.sliced(1);
    while (!t.isEmpty() && t.back().unicode() <= 0x20) t.chop(1);
    // Lines end at "<br>" (any case), CR LF, CR or LF. A blank line inside a cue would end the cue for
    // every reader of the file, so blank lines are left out.
    const qsizetype n = t.size();
    bool first = true;
    qsizetype from = 0;
    auto addLine = [&](qsizetype to) {
        const QStringView line = t.sliced(from, to - from);
        if (IsBlankLine(line)) return;
        if (!first) out.Put(separator);
        first = false;
        out.Put(line);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'\r' || c == u'\n') {
            addLine(i);
            from = i + 1;
        } else if (c == u'<' && i + 3 < n && (t[i + 1] == u'b' || t[i + 1] == u'B') &&
                   (t[i + 2] == u'r' || t[i + 2] == u'R') && t[i + 3] == u'>') {
            addLine(i);
            i += 3;
            from = i + 1;
        }
    }
    addLine(n);
}

// The same text as MsToSrtTime, made without a string of its own: an export writes two per cue.
QStringView SrtTimeText(int64_t ms, char16_t (&buf)[24]) {
    if (ms <= 0) return u"00:00:00,000";
    const int64_t sec = ms / 1000, f = ms - 1000 * sec;
    const uint32_t s = static_cast<uint32_t>(sec);
    const uint16_t h = static_cast<uint16_t>(s / 3600), r = static_cast<uint16_t>(s % 3600);
    int n = 0;
    auto put = [&](unsigned v, int width) {
        char16_t digits[8];
        int k = 0;
        do {
            digits[k++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v);
        for (int i = k; i < width; ++i) buf[n++] = u'0';
        while (k) buf[n++] = digits[--k];
    };
    put(h, 2);
    buf[n++] = u':';
    put(r / 60, 2);
    buf[n++] = u':';
    put(r % 60, 2);
    buf[n++] = u',';
    put(unsigned(f), 3);
    return QStringView(buf, n);
}

struct TStringSink {
    QString& s;
    void Put(QStringView v) { s.append(v); }
};

// UTF-8 straight from the document's texts: the file's bytes without a whole UTF-16 text first.
class TUtf8Sink {
public:
    explicit TUtf8Sink(qsizetype expected) {
        fBytes.resize(qMax<qsizetype>(expected, 1024));
        fEnd = fBytes.data();
        fFree = fBytes.size();
    }
    void Put(QStringView v) {
        if (v.size() * 3 > fFree) Grow(v.size() * 3);
        char* p = fEnd;
        const char16_t* s = v.utf16();
        const qsizetype n = v.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if (c < 0x80) {
                *p++ = char(c);
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                const char32_t u = QChar::surrogateToUcs4(c, s[++i]);
                *p++ = char(0xF0 | (u >> 18));
                *p++ = char(0x80 | ((u >> 12) & 0x3F));
                *p++ = char(0x80 | ((u >> 6) & 0x3F));
                *p++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(c)) {
                // A lone surrogate cannot be written as UTF-8; "?" as the document's own saves write it.
                *p++ = '?';
            } else {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            }
        }
        fFree -= p - fEnd;
        fEnd = p;
    }
    QByteArray Take() {
        fBytes.truncate(fEnd - fBytes.data());
        return std::move(fBytes);
    }

private:
    void Grow(qsizetype more) {
        const qsizetype used = fEnd - fBytes.data();
        fBytes.resize(qMax(used + more + 4096, fBytes.size() * 2));
        fEnd = fBytes.data() + used;
        fFree = fBytes.size() - used;
    }
    QByteArray fBytes;
    char* fEnd;
    qsizetype fFree;
};

template <class Sink>
void PutSrt(Sink& out, const TSAMIFile& doc, int32_t langKind) {
    int counter = 1;
    char16_t buf[24];
    ForEachExportCue(doc, langKind, [&](const TExportCue& cue) {
        char16_t num[24];
        int k = 0;
        for (unsigned v = unsigned(counter++); v; v /= 10) num[k++] = char16_t(u'0' + v % 10);
        std::reverse(num, num + k);
        out.Put(QStringView(num, k));
        out.Put(u"\r\n");
        out.Put(SrtTimeText(cue.Start, buf));
        out.Put(u" --> ");
        out.Put(SrtTimeText(cue.End, buf));
        out.Put(u"\r\n");
        PutCueLines(out, cue.Paragraph->sText, u"\r\n");
        out.Put(u"\r\n\r\n");
    });
}

}  // namespace

void AppendCueLines(QString& out, const QString& paragraphText, QStringView separator) {
    TStringSink sink{out};
    PutCueLines(sink, paragraphText, separator);
}

void AppendSrtTime(QString& out, int64_t ms) {
    char16_t buf[24];
    out.append(SrtTimeText(ms, buf));
}

}  // namespace convert

using namespace convert;

QString SrtText(const TSAMIFile& doc, int32_t langKind) {
    QString out;
    if (!doc.Filled()) return out;
    TStringSink sink{out};
    PutSrt(sink, doc, langKind);
    return out;
}

QByteArray SrtFileBytes(const TSAMIFile& doc, int32_t langKind) {
    if (!doc.Filled()) return QByteArray();
    TUtf8Sink sink(qsizetype(doc.BODY.Count()) * 48);
    sink.Put(u"\uFEFF");
    PutSrt(sink, doc, langKind);
    return sink.Take();
}

bool Write2SRT(const TSAMIFile& doc, const QString& fileName, int32_t langKind) {
    if (!doc.Filled()) return false;
    WriteFileAtomic(fileName, SrtFileBytes(doc, langKind));
    return true;
}
