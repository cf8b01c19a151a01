// WebVTT: the import (cues read like SRT's, with the WebVTT cue text reduced to what a SAMI paragraph
// says) and the export of one language.
#include <QVarLengthArray>
#include <cstring>

#include "convert/ConvertUtil.h"
#include "convert/SubtitleFormats.h"
#include "document/SAMICueBody.h"
#include "document/SAMIFile.h"
#include "document/TextFile.h"

namespace convert {

namespace {

// ---- Times ----

// A run of digits from Pos; Count tells how many. Values past 10^15 stay there (out of range anyway).
template <class Ch>
int64_t DigitRun(const Ch* s, qsizetype n, qsizetype& pos, int& count) {
    int64_t v = 0;
    count = 0;
    while (pos < n && unsigned(s[pos]) - '0' <= 9) {
        if (v <= 1000000000000000LL) v = v * 10 + (s[pos] - '0');
        ++pos;
        ++count;
    }
    return v;
}

// "hh:mm:ss.ttt" (hours of any number of digits) or "mm:ss.ttt".
template <class Ch>
bool VttClock(const Ch* s, qsizetype n, qsizetype& pos, int64_t& ms) {
    int c1, c2, c3 = 0, c4;
    const int64_t a = DigitRun(s, n, pos, c1);
    if (c1 == 0 || pos >= n || s[pos] != ':') return false;
    ++pos;
    const int64_t b = DigitRun(s, n, pos, c2);
    if (c2 != 2 || pos >= n) return false;
    int64_t h = 0, m = a, sec = b;
    if (s[pos] == ':') {
        ++pos;
        h = a;
        m = b;
        sec = DigitRun(s, n, pos, c3);
        if (c3 != 2) return false;
    } else if (c1 != 2) {
        return false;
    }
    if (pos >= n || s[pos] != '.') return false;
    ++pos;
    const int64_t f = DigitRun(s, n, pos, c4);
    if (c4 != 3) return false;
    ms = ClockToMs(h, m, sec, f);
    return true;
}

template <class Ch>
bool IsSpaceOrTab(Ch c) {
    return c == Ch(' ') || c == Ch('\t');
}

// "start --> end", settings after the end time allowed (and not read: a SAMI paragraph has no place for
// them).
template <class View>
bool VttTimeLine(View line, int64_t& start, int64_t& end) {
    const auto* s = LineData(line);
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n && IsSpaceOrTab(s[pos])) ++pos;
    if (!VttClock(s, n, pos, start)) return false;
    while (pos < n && IsSpaceOrTab(s[pos])) ++pos;
    if (n - pos < 3 || s[pos] != '-' || s[pos + 1] != '-' || s[pos + 2] != '>') return false;
    pos += 3;
    while (pos < n && IsSpaceOrTab(s[pos])) ++pos;
    if (!VttClock(s, n, pos, end)) return false;
    return pos == n || IsSpaceOrTab(s[pos]);
}

// A line holding "-->": a cue's text ends before it.
template <class View>
bool HasArrow(View line) {
    const auto* s = LineData(line);
    for (qsizetype i = 0; i + 2 < line.size(); ++i)
        if (s[i] == '-' && s[i + 1] == '-' && s[i + 2] == '>') return true;
    return false;
}

// The first line of a block that is no cue: a comment, a style sheet or a region definition.
template <class View>
bool IsOtherBlock(View line) {
    const auto* s = LineData(line);
    const qsizetype n = line.size();
    auto word = [&](const char* w) {
        const qsizetype k = qsizetype(std::strlen(w));
        if (n < k) return false;
        for (qsizetype i = 0; i < k; ++i)
            if (s[i] != w[i]) return false;
        return n == k || IsSpaceOrTab(s[k]);
    };
    return word("NOTE") || word("STYLE") || word("REGION");
}

// ---- Cue text ----

// The ">" that ends the tag opened at I; -1 when another "<" or the end comes first (the "<" is then text).
qsizetype TagEnd(QStringView t, qsizetype i) {
    for (qsizetype k = i + 1; k < t.size(); ++k) {
        if (t[k] == u'>') return k;
        if (t[k] == u'<') return -1;
    }
    return -1;
}

bool SameLetters(QStringView a, const char* lower) {
    const qsizetype n = qsizetype(std::strlen(lower));
    if (a.size() != n) return false;
    for (qsizetype i = 0; i < n; ++i)
        if (a[i].toLower() != QLatin1Char(lower[i])) return false;
    return true;
}

// One line of WebVTT cue text as SAMI paragraph text. <i>, <b> and <u> stay (without their classes), <br>
// and <font> are SAMI's own; voice, class, language and ruby spans and time tags give their text alone.
// Any other tag is text, written escaped, so that a "<SYNC ...>" or "<P ...>" typed in a cue keeps its words
// instead of cutting the body. "&lrm;" and "&rlm;" become their characters; the other references SAMI
// reads as WebVTT does and keeps.
void AppendVttCueText(QString& out, QStringView line, bool specialChange) {
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain words up to the next character that may need work, in one piece.
        qsizetype plain = i;
        while (plain < n && line[plain] != u'<' && line[plain] != u'&' && line[plain].unicode() != 0x00B4) ++plain;
        if (plain > i) {
            out += line.sliced(i, plain - i);
            i = plain;
            continue;
        }
        const QChar c = line[i];
        if (c == u'<') {
            const qsizetype close = TagEnd(line, i);
            if (close < 0) {
                out += QLatin1String("&lt;");
                ++i;
                continue;
            }
            const QStringView tag = line.sliced(i + 1, close - i - 1);
            const bool closing = tag.startsWith(u'/');
            qsizetype e = closing ? 1 : 0;
            while (e < tag.size() && tag[e] != u'.' && tag[e] != u' ' && tag[e] != u'\t' && tag[e] != u'/') ++e;
            const QStringView name = tag.sliced(closing ? 1 : 0, e - (closing ? 1 : 0));
            if (!closing && !name.isEmpty() && name[0].isDigit()) {
                // A time tag inside the cue (karaoke): no place for it in a paragraph.
            } else if (SameLetters(name, "i") || SameLetters(name, "b") || SameLetters(name, "u")) {
                out += closing ? QLatin1String("</") : QLatin1String("<");
                out += name[0].toLower();
                out += u'>';
            } else if (SameLetters(name, "c") || SameLetters(name, "v") || SameLetters(name, "lang") ||
                       SameLetters(name, "ruby") || SameLetters(name, "rt")) {
                // Spans that only say who speaks or how the text looks in a style sheet.
            } else if ((SameLetters(name, "br") && !closing) || SameLetters(name, "font")) {
                out += line.sliced(i, close - i + 1);
            } else {
                out += QLatin1String("&lt;");
                out += tag;
                out += QLatin1String("&gt;");
            }
            i = close + 1;
            continue;
        }
        if (c == u'&') {
            if (line.sliced(i).startsWith(u"&lrm;")) {
                out += QChar(0x200E);
                i += 5;
                continue;
            }
            if (line.sliced(i).startsWith(u"&rlm;")) {
                out += QChar(0x200F);
                i += 5;
                continue;
            }
        }
        out += specialChange && c.unicode() == 0x00B4 ? QChar(u'\'') : c;
        ++i;
    }
}

// Whether a line's text needs AppendVttCueText at all: most lines are plain words.
bool NeedsCueWork(QStringView line, bool specialChange) {
    for (QChar c : line)
        if (c == u'<' || c == u'&' || (specialChange && c.unicode() == 0x00B4)) return true;
    return false;
}

bool NeedsCueWork(QByteArrayView line, bool specialChange) {
    for (char c : line)
        if (c == '<' || c == '&') return true;
    return specialChange && line.contains("\xC2\xB4");
}

// ---- Reading cues ----

enum class TVttState { Between, First, Further, Skipping };

// Cue blocks line by line into Sink (as SRT's are read): the timing line starts a cue, its text lines
// follow, a blank line or a line with an arrow ends it. Identifiers, the header and other blocks are
// skipped. A blank line always leads back to Between, so a text cut after a blank line reads in parts.
template <class View, class Sink>
void VttMachine(View text, Sink& sink, TCueCounts& counts) {
    TVttState state = TVttState::Between;
    int64_t start = 0, end = 0;
    auto between = [&](View line) {
        sink.Other(line);
        if (IsOtherBlock(line)) {
            state = TVttState::Skipping;
            return;
        }
        if (!VttTimeLine(line, start, end)) return;
        if (!IsTimeValue(start) || !IsTimeValue(end)) {
            ++counts.OutOfRange;
            state = TVttState::Skipping;
            return;
        }
        sink.Start(start);
        ++counts.Cues;
        state = TVttState::First;
    };
    ForEachLine(text, [&](View line) {
        switch (state) {
            case TVttState::Between: between(line); return;
            case TVttState::Skipping:
                sink.Other(line);
                if (IsBlankLine(line)) state = TVttState::Between;
                return;
            case TVttState::First:
            case TVttState::Further:
                if (IsBlankLine(line) || HasArrow(line)) {
                    // A cue without text clears the screen at its start.
                    if (state == TVttState::First)
                        sink.Nbsp();
                    else
                        sink.Clear(end);
                    state = TVttState::Between;
                    if (!IsBlankLine(line)) between(line);
                    return;
                }
                sink.Text(line);
                state = TVttState::Further;
                return;
        }
    });
    if (state == TVttState::First || state == TVttState::Further) sink.Clear(end);
}

// Cue lines as import text.
struct TVttTextCues {
    TImportText& Out;
    bool SpecialChange;
    QString Work;
    void Start(int64_t ms) { AddSyncStart(Out, ms); }
    void Clear(int64_t ms) { AddSyncClear(Out, ms); }
    void Nbsp() { AddLine(Out, u"&nbsp;"); }
    void Other(QStringView) {}
    void Text(QStringView line) {
        if (NeedsCueWork(line, SpecialChange)) {
            Work.clear();
            AppendVttCueText(Work, line, SpecialChange);
            Out.Put(Work);
        } else {
            Out.Put(line);
        }
        Out.Put(u"<br>\r\n");
    }
};

// Cue lines made for a part, written one after another into large blocks the part keeps: one allocation for
// thousands of lines rather than one each. A block is never moved once lines point into it.
class TLineBlocks {
public:
    explicit TLineBlocks(TCueBodyPart& part) : fPart(part) {}
    ~TLineBlocks() {
        if (!fBlock.isEmpty()) fPart.Hold(std::move(fBlock));
    }
    TLineBlocks(const TLineBlocks&) = delete;
    TLineBlocks& operator=(const TLineBlocks&) = delete;
    // Line as AppendVttCueText makes it, given to the part.
    void Add(QStringView line, bool specialChange) {
        // A "<" becomes "&lt;" at most: four characters for one.
        const qsizetype need = 4 * line.size() + 16;
        if (fBlock.capacity() - fBlock.size() < need) {
            if (!fBlock.isEmpty()) fPart.Hold(std::move(fBlock));
            fBlock = QString();
            fBlock.reserve(std::max<qsizetype>(need, 32768));
        }
        const qsizetype from = fBlock.size();
        AppendVttCueText(fBlock, line, specialChange);
        fPart.Line(QStringView(fBlock).sliced(from));
    }

private:
    TCueBodyPart& fPart;
    QString fBlock;
};

// Cue lines as nodes from UTF-8: plain text lines are decoded when the part is built, the others here;
// lines that are no text are only checked, since a file with a line that is not UTF-8 is decoded as a whole
// otherwise.
struct TVttUtf8NodeCues {
    TCueBodyPart& Part;
    bool SpecialChange;
    bool Ok = true;
    TLineBlocks Blocks{Part};
    void Start(int64_t ms) { Part.Start(static_cast<int32_t>(ms)); }
    void Clear(int64_t ms) { Part.Clear(static_cast<int32_t>(ms)); }
    void Nbsp() { Part.Nbsp(); }
    void Other(QByteArrayView line) {
        for (char c : line)
            if (static_cast<unsigned char>(c) >= 0x80) {
                if (!IsWellFormedUtf8(line.data(), line.size())) Ok = false;
                return;
            }
    }
    void Text(QByteArrayView line) {
        if (!NeedsCueWork(line, SpecialChange)) {
            Part.Utf8Line(line.data(), line.size());
            return;
        }
        QVarLengthArray<char16_t, 256> wide(line.size());
        const qsizetype n = DecodeWellFormedUtf8(line.data(), line.size(), wide.data());
        if (n < 0) {
            Ok = false;
            return;
        }
        Blocks.Add(QStringView(wide.data(), n), SpecialChange);
    }
};

}  // namespace

void VttBody(const QString& text, const TImportOptions& options, TImportText& out) {
    TVttTextCues sink{out, options.SpecialChange, QString()};
    TCueCounts counts;
    VttMachine(QStringView(text), sink, counts);
    out.Cues += counts.Cues;
    out.OutOfRange += counts.OutOfRange;
}

bool VttUtf8Cues(QByteArrayView bytes, const TImportOptions& options, TCueBodyPart& part, TCueCounts& counts) {
    TVttUtf8NodeCues sink{part, options.SpecialChange};
    VttMachine(bytes, sink, counts);
    return sink.Ok;
}

bool IsVttHeaderLine(QStringView line) {
    if (line.startsWith(QChar(0xFEFF))) line = line.sliced(1);
    return line.startsWith(u"WEBVTT") && (line.size() == 6 || line[6] == u' ' || line[6] == u'\t');
}

// ---- Export ----

namespace {

// WebVTT's own colour classes, for the colours of SAMI font tags that match one of them.
QString ColourClass(QStringView fontTag) {
    static const struct {
        const char* Name;
        const char* Hex;
        const char* Alias;
        const char* Class;
    } kColours[] = {
        {"white", "#ffffff", nullptr, "white"},   {"lime", "#00ff00", nullptr, "lime"},
        {"cyan", "#00ffff", "aqua", "cyan"},      {"red", "#ff0000", nullptr, "red"},
        {"yellow", "#ffff00", nullptr, "yellow"}, {"magenta", "#ff00ff", "fuchsia", "magenta"},
        {"blue", "#0000ff", nullptr, "blue"},     {"black", "#000000", nullptr, "black"},
    };
    const QString tag = fontTag.toString().toLower();
    const qsizetype at = tag.indexOf(QLatin1String("color"));
    if (at < 0) return QString();
    qsizetype p = at + 5;
    while (p < tag.size() && (tag[p] == u' ' || tag[p] == u'\t')) ++p;
    if (p >= tag.size() || tag[p] != u'=') return QString();
    ++p;
    while (p < tag.size() && (tag[p] == u' ' || tag[p] == u'\t')) ++p;
    if (p < tag.size() && (tag[p] == u'"' || tag[p] == u'\'')) ++p;
    qsizetype e = p;
    while (e < tag.size() && (tag[e].isLetterOrNumber() || tag[e] == u'#')) ++e;
    QString value = tag.mid(p, e - p);
    if (value.size() == 6 && !value.startsWith(u'#')) {
        bool hex = false;
        value.toUInt(&hex, 16);
        if (hex) value.prepend(u'#');
    }
    for (const auto& c : kColours)
        if (value == QLatin1String(c.Name) || value == QLatin1String(c.Hex) ||
            (c.Alias && value == QLatin1String(c.Alias)))
            return QLatin1String(c.Class);
    return QString();
}

QStringView TrimBlanks(QStringView t) {
    while (!t.isEmpty() && t.front().unicode() <= 0x20) t = t.sliced(1);
    while (!t.isEmpty() && t.back().unicode() <= 0x20) t.chop(1);
    return t;
}

// A character reference of SAMI text at I ("&name;" or "&#n;"): its length, 0 when there is none.
qsizetype ReferenceLength(QStringView t, qsizetype i) {
    qsizetype e = i + 1;
    if (e < t.size() && t[e] == u'#') ++e;
    while (e < t.size() && e - i < 12 && t[e].isLetterOrNumber() && t[e].unicode() < 0x80) ++e;
    return e < t.size() && t[e] == u';' && e > i + 1 ? e - i + 1 : 0;
}

// A reference as WebVTT text: those WebVTT readers have always known stay, numbers and a few common names
// become their characters (escaped where WebVTT needs it), and anything else is the text it is.
void AppendReference(QString& out, QStringView ref) {
    static const char* const kKept[] = {"&amp;", "&lt;", "&gt;", "&nbsp;", "&lrm;", "&rlm;"};
    for (const char* k : kKept)
        if (ref.compare(QLatin1String(k), Qt::CaseSensitive) == 0) {
            out += ref;
            return;
        }
    char32_t u = 0;
    if (ref.size() > 3 && ref[1] == u'#') {
        bool ok = false;
        const QStringView digits = ref.sliced(2, ref.size() - 3);
        const uint v =
            digits.startsWith(u'x', Qt::CaseInsensitive) ? digits.sliced(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        if (ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) u = v;
    } else if (ref == u"&quot;") {
        u = u'"';
    } else if (ref == u"&apos;") {
        u = u'\'';
    } else if (ref == u"&copy;") {
        u = 0xA9;
    } else if (ref == u"&reg;") {
        u = 0xAE;
    }
    if (u == u'&')
        out += QLatin1String("&amp;");
    else if (u == u'<')
        out += QLatin1String("&lt;");
    else if (u == u'>')
        out += QLatin1String("&gt;");
    else if (u)
        out += QString::fromUcs4(&u, 1);
    else {
        out += QLatin1String("&amp;");
        out += ref.sliced(1);
    }
}

// A paragraph's text as the lines of a WebVTT cue joined by CR LF: the paragraph tag dropped, lines ended
// at "<br>" and line breaks, blank lines left out; <i>, <b>, <u> and ruby stay; a font colour WebVTT names
// becomes its class span, other font tags and all other tags go, their text staying; ">" is escaped, so
// no "-->" reaches the file.
void AppendVttLines(QString& out, const QString& paragraphText) {
    QStringView t = paragraphText;
    if (t.startsWith(u'<')) {
        qsizetype p = 1;
        while (p < t.size() && (t[p] == u' ' || t[p] == u'\t')) ++p;
        const qsizetype close = t.indexOf(u'>');
        if (close > 0 && p < t.size() && (t[p] == u'P' || t[p] == u'p') &&
            (p + 1 == close || !t[p + 1].isLetterOrNumber()))
            t = t.sliced(close + 1);
    }
    // Most paragraphs are one line of plain words.
    bool plain = true;
    for (QChar c : t)
        if (c == u'<' || c == u'&' || c == u'>' || c == u'\r' || c == u'\n') {
            plain = false;
            break;
        }
    if (plain) {
        const QStringView l = TrimBlanks(t);
        if (!IsBlankLine(l)) out += l;
        return;
    }
    // The line being made; lines that turn out blank are left out.
    thread_local QString made;
    made.clear();
    QString* line = &made;
    bool first = true;
    std::vector<bool> fonts;  // per open font tag: whether it became a class span
    const qsizetype n = t.size();
    auto newLine = [&] {
        const QStringView l = TrimBlanks(made);
        if (!l.isEmpty() && !IsBlankLine(l)) {
            if (!first) out += QLatin1String("\r\n");
            first = false;
            out += l;
        }
        made.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        if (c == u'\r' || c == u'\n') {
            newLine();
        } else if (c == u'<') {
            const qsizetype close = TagEnd(t, i);
            if (close < 0) {
                *line += QLatin1String("&lt;");
                continue;
            }
            const QStringView tag = t.sliced(i + 1, close - i - 1);
            const bool closing = tag.startsWith(u'/');
            qsizetype e = closing ? 1 : 0;
            while (e < tag.size() && tag[e].isLetterOrNumber()) ++e;
            const QStringView name = tag.sliced(closing ? 1 : 0, e - (closing ? 1 : 0));
            if (SameLetters(name, "br")) {
                newLine();
            } else if (SameLetters(name, "i") || SameLetters(name, "b") || SameLetters(name, "u") ||
                       SameLetters(name, "ruby") || SameLetters(name, "rt")) {
                *line += closing ? QLatin1String("</") : QLatin1String("<");
                *line += name.toString().toLower();
                *line += u'>';
            } else if (SameLetters(name, "font")) {
                if (!closing) {
                    const QString cls = ColourClass(tag);
                    fonts.push_back(!cls.isEmpty());
                    if (!cls.isEmpty()) *line += QLatin1String("<c.") + cls + u'>';
                } else if (!fonts.empty()) {
                    if (fonts.back()) *line += QLatin1String("</c>");
                    fonts.pop_back();
                }
            }
            i = close;
        } else if (c == u'&') {
            const qsizetype len = ReferenceLength(t, i);
            if (len > 0) {
                AppendReference(*line, t.sliced(i, len));
                i += len - 1;
            } else {
                *line += QLatin1String("&amp;");
            }
        } else if (c == u'>') {
            *line += QLatin1String("&gt;");
        } else {
            *line += c;
        }
    }
    newLine();
}

// "hh:mm:ss.ttt": the SRT time with a period before the milliseconds (hours grow past two digits when they
// need to; zero and negative times are 00:00:00.000).
void AppendVttTime(QString& out, int64_t ms) {
    AppendSrtTime(out, ms);
    out[out.size() - 4] = u'.';
}

}  // namespace

}  // namespace convert

using namespace convert;

QString VttText(const TSAMIFile& doc, int32_t langKind) {
    QString out;
    if (!doc.Filled()) return out;
    out.reserve(qsizetype(doc.BODY.Count()) * 48 + 16);
    out += QLatin1String("WEBVTT\r\n\r\n");
    ForEachExportCue(doc, langKind, [&](const TExportCue& cue) {
        AppendVttTime(out, cue.Start);
        out += QLatin1String(" --> ");
        AppendVttTime(out, cue.End);
        out += QLatin1String("\r\n");
        AppendVttLines(out, cue.Paragraph->sText);
        out += QLatin1String("\r\n\r\n");
    });
    return out;
}

QByteArray VttFileBytes(const TSAMIFile& doc, int32_t langKind) {
    if (!doc.Filled()) return QByteArray();
    QString text = VttText(doc, langKind);
    // A lone surrogate has no UTF-8 form: "?" as the document's own saves write it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            text[i] = u'?';
    }
    return text.toUtf8();
}

bool Write2VTT(const TSAMIFile& doc, const QString& fileName, int32_t langKind) {
    if (!doc.Filled()) return false;
    WriteFileAtomic(fileName, VttFileBytes(doc, langKind));
    return true;
}
