// What every import shares: format detection, the format list, the header and paragraph class,
// loading the built text into the document, and the shared helpers of ConvertUtil.h.
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/Env.h"
#include "convert/ConvertUtil.h"
#include "convert/SubtitleFormats.h"
#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/SAMICueBody.h"
#include "document/SAMIFile.h"
#include "document/SAMITags.h"
#include "document/TextFile.h"

namespace convert {

bool ReadNumber(QStringView digits, int64_t& value) {
    if (digits.isEmpty()) return false;
    int64_t v = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c.unicode() - u'0');
        if (v > 1000000000000000LL) return false;
    }
    value = v;
    return true;
}

namespace {
QStringView NumberText(int64_t value, char16_t (&buf)[24]) {
    char16_t* end = buf + 24;
    char16_t* p = end;
    const bool negative = value < 0;
    uint64_t v = negative ? 0 - uint64_t(value) : uint64_t(value);
    do {
        *--p = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) *--p = u'-';
    return QStringView(p, end - p);
}
}  // namespace

void AppendNumber(QString& out, int64_t value) {
    char16_t buf[24];
    out.append(NumberText(value, buf));
}

void AppendNumber(TImportText& out, int64_t value) {
    char16_t buf[24];
    out.Put(NumberText(value, buf));
}

bool IsBlankLine(QStringView line) {
    for (QChar c : line)
        if (c.unicode() > 0x20) return false;
    return true;
}

bool IsBlankLine(QByteArrayView line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

QStringView TrimLeadingBlanks(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && line[i].unicode() <= 0x20) ++i;
    return line.sliced(i);
}

namespace {

// Whether the "<" at I of D (N units) opens a tag that shapes a SAMI body. Units are UTF-16 or UTF-8; the
// loader takes U+017F (long s) for an "S", in UTF-8 the bytes C5 BF.
template <class Unit>
bool StructureTagAt(const Unit* d, qsizetype i, qsizetype n) {
    auto unit = [&](qsizetype k) {
        return k < n ? static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(d[k])) : 0;
    };
    qsizetype k = i + 1;
    if (unit(k) == '!') return unit(k + 1) == '-' && unit(k + 2) == '-';
    // Opening sync and paragraph tags, and the body's and document's ends; other closing tags (a "</P>" that
    // converted files often carry) the loader reads as text of the paragraph anyway.
    const bool closing = unit(k) == '/';
    if (closing) ++k;
    static const char* const kOpening[] = {"SYNC", "P"};
    static const char* const kClosing[] = {"BODY", "SAMI"};
    for (const char* name : closing ? kClosing : kOpening) {
        qsizetype at = k;
        bool same = true;
        for (const char* c = name; *c && same; ++c) {
            const char32_t u = unit(at);
            if (u == char32_t(*c) || u == char32_t(*c + 32)) {
                ++at;
            } else if (*c == 'S' && sizeof(Unit) == 2 && u == 0x017F) {
                ++at;
            } else if (*c == 'S' && sizeof(Unit) == 1 && u == 0xC5 && unit(at + 1) == 0xBF) {
                at += 2;
            } else {
                same = false;
            }
        }
        if (!same) continue;
        const char32_t after = unit(at);
        if (!((after >= '0' && after <= '9') || (after >= 'A' && after <= 'Z') || (after >= 'a' && after <= 'z')))
            return true;
    }
    return false;
}

template <class Unit>
bool HasStructure(const Unit* d, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (d[i] == Unit('<') && StructureTagAt(d, i, n)) return true;
    return false;
}

void SyncTag(TImportText& out, int64_t ms) {
    out.Put(u"<SYNC Start=");
    AppendNumber(out, ms);
    out.Put(u"><P Class=");
    out.Put(out.ParagraphClass);
    out.Put(u">");
}

}  // namespace

bool HasSamiStructure(QStringView line) { return HasStructure(line.utf16(), line.size()); }

bool HasSamiStructure(QByteArrayView line) {
    // Most lines have no "<" at all.
    return std::memchr(line.data(), '<', std::size_t(line.size())) && HasStructure(line.data(), line.size());
}

QString EscapeSamiStructure(QStringView line) {
    QString out;
    out.reserve(line.size() + 12);
    const char16_t* d = line.utf16();
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (d[i] == u'<' && StructureTagAt(d, i, line.size()))
            out += QStringView(u"&lt;");
        else
            out += QChar(d[i]);
    }
    return out;
}

void AddSyncStart(TImportText& out, int64_t ms) {
    SyncTag(out, ms);
    out.Put(u"\r\n");
}

void AddSyncClear(TImportText& out, int64_t ms) {
    SyncTag(out, ms);
    out.Put(u"&nbsp;\r\n");
}

int64_t ClockToMs(int64_t h, int64_t m, int64_t s, int64_t ms) {
    // Fields are at most 10^15 (ReadNumber); anything this large is out of range, and the sum below
    // cannot overflow once each field is below its bound.
    if (h > 1000000000 || m > 1000000000000 || s > 1000000000000) return INT64_MAX;
    return h * 3600000 + m * 60000 + s * 1000 + ms;
}

void CheckFrameRate(double frameRate) {
    if (!(std::isfinite(frameRate) && frameRate > 0))
        throw EConvertError(QStringLiteral("프레임 속도가 올바르지 않습니다: %1").arg(frameRate));
}

}  // namespace convert

using namespace convert;

void TImportText::Reserve(qsizetype chars) {
    if (chars > fFree) Grow(chars);
}

void TImportText::Grow(qsizetype more) {
    const qsizetype used = fEnd ? fEnd - reinterpret_cast<char16_t*>(Sami.data()) : 0;
    const qsizetype size = std::max(used + more + 1024, Sami.size() * 2);
    Sami.resize(size);
    fEnd = reinterpret_cast<char16_t*>(Sami.data()) + used;
    fFree = size - used;
}

void TImportText::Finish() {
    if (fEnd) Sami.truncate(fEnd - reinterpret_cast<char16_t*>(Sami.data()));
    fEnd = nullptr;
    fFree = 0;
}

namespace {

const std::array<TImportFormatDef, 7> kFormats{{
    {ifSrt, "SRT", SrtBody, false, SrtUtf8Cues},
    {ifSub, "MicroDVD", SubBody, false, nullptr},
    {ifSubRip, "SubRip text", SubRipBody, false, nullptr},
    {ifSTL, "STL", StlBody, true, nullptr},
    {ifRT, "RT", RtBody, true, nullptr},
    {ifASS, "SSA/ASS", AssBody, true, nullptr},
    {ifVTT, "WebVTT", VttBody, false, VttUtf8Cues},
}};

constexpr qsizetype kDetectBytes = 4096;
constexpr int kDetectLines = 200;

// Bytes cut from a longer file: a multi-byte UTF-8 character (or a UTF-16 code unit) cut in two at
// the end is left out, so the decoded beginning does not end in a stray character.
QByteArray WholeCharacters(QByteArray bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const bool utf16 = n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
    if (utf16) {
        if (n % 2) bytes.chop(1);
        return bytes;
    }
    qsizetype lead = n;
    for (int back = 0; back < 4 && lead > 0; ++back) {
        --lead;
        if ((b[lead] & 0xC0) != 0x80) break;
    }
    if (lead < n && b[lead] >= 0xC0) {
        const int want = b[lead] >= 0xF0 ? 4 : b[lead] >= 0xE0 ? 3 : 2;
        if (n - lead < want) bytes.truncate(lead);
    }
    return bytes;
}

// A script's own beginning: its "[Script Info]" section heading.
bool IsScriptInfoLine(QStringView line) {
    return TrimLeadingBlanks(line).startsWith(u"[Script Info]", Qt::CaseInsensitive);
}

// An events section with its "Format:" line and a "Dialogue:" line after it, wherever in Text it stands.
bool HasSsaEvents(QStringView text) {
    enum { Outside, Events, Format } at = Outside;
    bool found = false;
    ForEachLine(text, [&](QStringView raw) {
        if (found) return;
        const QStringView t = TrimLeadingBlanks(raw);
        if (t.startsWith(u'['))
            at = t.startsWith(u"[Events]", Qt::CaseInsensitive) ? Events : Outside;
        else if (at == Events && t.startsWith(u"Format:", Qt::CaseInsensitive))
            at = Format;
        else if (at == Format && t.startsWith(u"Dialogue:", Qt::CaseInsensitive))
            found = true;
    });
    return found;
}

bool IsSsaMarker(QStringView line) {
    // Scripts are often indented; their readers skip leading white space.
    const QStringView t = TrimLeadingBlanks(line);
    return t.startsWith(u"[Script Info]", Qt::CaseInsensitive) ||
           t.startsWith(u"ScriptType: v4", Qt::CaseInsensitive) || t.startsWith(u"[Events]", Qt::CaseInsensitive) ||
           t.startsWith(u"Dialogue: ");
}

// RealText as tools write it: the <window> root or a <time begin=...> tag opening a line.
bool IsRealTextLine(QStringView line) {
    static const QString pattern = QStringLiteral("^[ \\t]*<(window([ \\t>]|$)|time[ \\t]+begin[ \\t]*=)");
    thread_local TRegExpr re(pattern);
    return re.Exec(line.toString());
}

void LogOutOfRange(const TImportFormatDef& def, int count) {
    if (count <= 0 || !MyEnv || MyEnv->FLogLevel == 0) return;
    try {
        MyEnv->WriteLog(QStringLiteral("%1 import: %2 cue(s) left out, their times unreadable or outside the range")
                            .arg(QLatin1String(def.Name))
                            .arg(count));
    } catch (const ECalvettaError&) {
        // A log that cannot be written must not undo an import that worked.
    }
}

qsizetype gImportPartChars = qsizetype(1) << 18;  // about 3,000 cues of two lines
int gImportMaxParts = 0;

// Where a part after From may start: just after the first blank line that begins at or after From and
// follows a line of text that starts with no digit (such a blank line leads every cue reader back to its
// state between cues; after a time line a cue's text may still follow). -1 when there is none. The same on
// UTF-8 bytes as on characters: line breaks and blanks are ASCII, and no byte of a longer character is.
template <class Ch>
qsizetype PartStart(const Ch* d, qsizetype n, qsizetype from) {
    auto afterBreak = [&](qsizetype i) { return d[i] == '\r' && i + 1 < n && d[i + 1] == '\n' ? i + 2 : i + 1; };
    auto isBreak = [](Ch c) { return c == Ch('\n') || c == Ch('\r'); };
    qsizetype i = from;
    while (i < n && !isBreak(d[i])) ++i;  // the rest of the line From falls in
    bool afterText = false;               // the line before is text that starts with no digit
    while (i < n) {
        i = afterBreak(i);
        char16_t first = 0;  // the line's first character above blanks
        for (; i < n && !isBreak(d[i]); ++i)
            if (!first && static_cast<unsigned>(d[i]) > 0x20) first = char16_t(static_cast<unsigned>(d[i]));
        if (i < n && !first && afterText) return afterBreak(i);
        afterText = first && !(first >= '0' && first <= '9');
    }
    return -1;
}

// Threads that read the parts of a large file: one per core, at most four.
std::size_t ImportThreads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4); }

// Cut points of a text of N units into parts of about the same size, at blank lines: four for each thread.
qsizetype PartCount(qsizetype n) {
    const qsizetype maxParts = gImportMaxParts > 0 ? gImportMaxParts : qsizetype(ImportThreads()) * 4;
    return qMin(maxParts, n / qMax<qsizetype>(1, gImportPartChars));
}

template <class Ch>
std::vector<qsizetype> PartCuts(const Ch* d, qsizetype n) {
    const qsizetype parts = PartCount(n);
    std::vector<qsizetype> cuts{0};
    for (qsizetype k = 1; k < parts; ++k) {
        const qsizetype at = PartStart(d, n, qMax(cuts.back(), n / parts * k));
        if (at < 0 || at >= n) break;
        cuts.push_back(at);
    }
    cuts.push_back(n);
    return cuts;
}

// One part of the file: its UTF-8 bytes (they may turn out not to be the file's encoding, and the whole
// text is then loaded instead).
struct TCuePiece {
    QByteArrayView Utf8;
};

// Whether the first few kilobytes are UTF-8 (up to the last ASCII byte there, so no character is cut):
// text in another encoding shows there, before a whole part is read for nothing.
bool StartsAsUtf8(QByteArrayView bytes) {
    qsizetype n = std::min<qsizetype>(bytes.size(), 4096);
    if (n < bytes.size())
        while (n > 0 && static_cast<unsigned char>(bytes[n - 1]) >= 0x80) --n;
    return IsWellFormedUtf8(bytes.data(), n);
}

// Reads one part into its calls, not yet built into nodes. False when the part's bytes are not UTF-8 or its
// reader gives up on them.
bool ReadCuePart(TSAMIFile& doc, const TImportFormatDef& def, const TCuePiece& piece, bool firstPart,
                 const TImportOptions& options, const QString& cls, std::unique_ptr<TCueBodyPart>& built,
                 TCueCounts& counts) {
    // Only the cue texts are decoded, when the part is built. The whole text's decoding drops a mark at its very
    // start (after the file's own); a later one is a character.
    QByteArrayView bytes = piece.Utf8;
    if (firstPart && bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    if (!StartsAsUtf8(bytes)) return false;
    built = std::make_unique<TCueBodyPart>(doc, cls);
    built->Reserve(bytes.size() / 16);  // lines of usual captions are longer
    return def.Utf8Cues(bytes, options, *built, counts);
}

// Calls Read for parts 0 to N - 1 on up to ImportThreads() threads, this one among them. A few parts for each
// thread, taken in order by whichever thread is free: a thread slowed down by other work on the machine then
// holds up little, and a part waits only for parts taken before it.
void ReadInParts(std::size_t n, const std::function<void(std::size_t)>& read) {
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        for (std::size_t k; (k = next++) < n;) read(k);
    };
    std::vector<std::thread> workers;
    try {
        for (std::size_t t = 1; t < std::min(n, ImportThreads()); ++t) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads to be had: the parts are read by those there are.
    }
    work();
    for (std::thread& w : workers) w.join();
}

// The import with its body built from the cues straight away: no SAMI text to make and read, and a large
// file read in parts on several threads. False when the nodes could differ from what loading the text
// gives or a part's bytes are not UTF-8 (the caller then loads the text; the document is refilled by that).
bool ImportCues(TSAMIFile& doc, const TImportFormatDef& def, std::vector<TCuePiece>& pieces,
                const TImportOptions& options, TCueCounts& counts) {
    const QStringList header = options.Header.isEmpty() ? DefaultHeader(options.Title) : options.Header;
    QString headerText;
    for (const QString& l : header) headerText += l + QStringLiteral("\r\n");
    const int firstLine = LoadCueHeader(doc, headerText);
    if (firstLine <= 0) return false;
    const QString cls = ImportParagraphClass(header);

    // Each part is read into its calls on its own thread; it is built once the part before it has been read
    // as far, which tells the line it starts at.
    const std::size_t n = pieces.size();
    std::vector<std::unique_ptr<TCueBodyPart>> built(n);
    std::vector<TCueCounts> partCounts(n);
    std::vector<std::promise<int>> endLines(n);  // given whatever happens, so no thread waits for ever
    std::vector<std::exception_ptr> crash(n);
    // A part is not UTF-8; some part went wrong.
    std::atomic<bool> bad = false, stop = false;
    auto read = [&](std::size_t k) {
        int from = firstLine;
        try {
            if (!ReadCuePart(doc, def, pieces[k], k == 0, options, cls, built[k], partCounts[k])) bad = stop = true;
            if (k > 0) from = endLines[k - 1].get_future().get();
            endLines[k].set_value(from + (built[k] ? built[k]->Lines() : 0));
        } catch (...) {
            crash[k] = std::current_exception();
            stop = true;
            try {
                endLines[k].set_exception(std::current_exception());
            } catch (const std::future_error&) {
                // Already given.
            }
            return;
        }
        if (stop) return;
        try {
            built[k]->Build(from);
        } catch (...) {
            crash[k] = std::current_exception();
            stop = true;
        }
    };
    ReadInParts(n, read);
    for (const std::exception_ptr& e : crash)
        if (e) std::rethrow_exception(e);
    if (bad) return false;

    std::vector<TCueBodyPart*> list;
    for (const auto& p : built) list.push_back(p.get());
    if (!AppendCueBody(doc, list, firstLine)) return false;
    for (const TCueCounts& c : partCounts) {
        counts.Cues += c.Cues;
        counts.OutOfRange += c.OutOfRange;
    }
    return true;
}

TImportResult DirectResult(TSAMIFile& doc, const TImportFormatDef& def, const TCueCounts& counts) {
    if (def.DelClearAfter) doc.DelClear(0);
    TImportResult result;
    result.Imported = true;
    result.Direct = true;
    result.Cues = counts.Cues;
    result.OutOfRange = counts.OutOfRange;
    LogOutOfRange(def, counts.OutOfRange);
    return result;
}

}  // namespace

int DetectSubtitleFormatText(const QString& text, bool wholeFile) {
    thread_local TRegExpr srt(QStringLiteral(
        "^[ \\t]*-?(\\d+):(\\d{1,2}):(\\d{1,2})[,.](\\d+)[ \\t]*-->[ \\t]*-?(\\d+):(\\d{1,2}):(\\d{1,2})[,.](\\d+)"));
    thread_local TRegExpr sub(QStringLiteral("^[ \\t]*\\x7B[ \\t]*(\\d+)\\x7D\\s*\\x7B[ \\t]*(\\d+)\\x7D[ \\t]*(.*)$"));
    thread_local TRegExpr subRip(
        QStringLiteral("^[ \\t]*(\\d+):(\\d+):(\\d+)\\.(\\d+),(\\d+):(\\d+):(\\d+)\\.(\\d+)[ \\t]*"));
    thread_local TRegExpr stl(
        QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})[:;](\\d{2})[ \\t]*,[ \\t]*(\\d{2}):(\\d{2}):(\\d{2})"
                       "[:;](\\d{2})[ \\t]*,[ \\t]?(.*)$"));
    thread_local TRegExpr rt(
        QStringLiteral("^<clear/><time begin=\"(\\d{2}):(\\d{2}):(\\d{2}).(\\d{2})\" "
                       "end=\"(\\d{2}):(\\d{2}):(\\d{2}).(\\d{2})\"/>(.*)$"));
    int lines = 0, markers = 0, result = ifNone;
    bool events = false, dialogueAfterEvents = false, scriptInfo = false;
    ForEachLine(text, [&](QStringView view) {
        if (result != ifNone || lines >= kDetectLines) return;
        ++lines;
        // A WebVTT file says what it is on its first line.
        if (lines == 1 && IsVttHeaderLine(view)) {
            result = ifVTT;
            return;
        }
        if (IsScriptInfoLine(view)) scriptInfo = true;
        if (view.contains(u"<SAMI>", Qt::CaseInsensitive)) {
            result = ifSAMI;
            return;
        }
        const QString line = view.toString();
        if (srt.Exec(line))
            result = ifSrt;
        else if (sub.Exec(line))
            result = ifSub;
        else if (subRip.Exec(line))
            result = ifSubRip;
        else if (stl.Exec(line))
            result = ifSTL;
        else if (rt.Exec(line) || IsRealTextLine(view))
            result = ifRT;
        else if (IsSsaMarker(view)) {
            if (++markers >= 6) result = ifASS;
            const QStringView t = TrimLeadingBlanks(view);
            if (t.startsWith(u"[Events]", Qt::CaseInsensitive))
                events = true;
            else if (events && t.startsWith(u"Dialogue: "))
                dialogueAfterEvents = true;
        }
    });
    // A short script has fewer marker lines than a long one needs; when the whole file was seen, an
    // events section with dialogue in it is enough.
    if (result == ifNone && wholeFile && lines < kDetectLines && dialogueAfterEvents) result = ifASS;
    // A script with many styles, or fonts embedded before its events, has its events far from its start.
    if (result == ifNone && scriptInfo && HasSsaEvents(text)) result = ifASS;
    return result;
}

namespace {

// The format code of a file from its first bytes (at least kDetectBytes of them when it has that many).
// A start that opens an SSA/ASS script reads the rest of the file into Bytes: its events may stand after
// any amount of styles and embedded fonts.
int DetectFromStart(QByteArray& bytes, TRegularFile& file) {
    const bool whole = file.Size() <= kDetectBytes;
    const QString start = DecodeText(whole ? bytes : WholeCharacters(bytes.left(kDetectBytes)));
    const int result = DetectSubtitleFormatText(start, whole);
    if (result != ifNone || whole) return result;
    bool script = false;
    int lines = 0;
    ForEachLine(QStringView(start), [&](QStringView line) {
        if (lines++ < kDetectLines && IsScriptInfoLine(line)) script = true;
    });
    if (!script) return ifNone;
    file.ReadRest(bytes);
    return HasSsaEvents(DecodeText(bytes)) ? ifASS : ifNone;
}

}  // namespace

int DetectSubtitleFormat(const QString& fileName) {
    try {
        TRegularFile file(fileName);
        QByteArray bytes;
        file.Read(bytes, kDetectBytes);
        return DetectFromStart(bytes, file);
    } catch (...) {
        return ifNone;
    }
}

TSubtitleFile ReadSubtitleFile(const QString& fileName) {
    TSubtitleFile out;
    try {
        TRegularFile file(fileName);
        file.Read(out.Bytes, kDetectBytes);
        out.Format = DetectFromStart(out.Bytes, file);
        if (out.Format == ifNone) {
            out.Bytes.clear();
            return out;
        }
        try {
            file.ReadRest(out.Bytes);
        } catch (const ECalvettaError& e) {
            out.Bytes.clear();
            out.Error = e.Message;
        }
    } catch (...) {
        out = TSubtitleFile();
    }
    return out;
}

double SubBytesFrameRate(const QByteArray& bytes) {
    return SubDeclaredFrameRate(DecodeText(WholeCharacters(bytes.left(kDetectBytes))));
}

std::span<const TImportFormatDef> ImportFormats() { return kFormats; }

const TImportFormatDef* FindImportFormat(int code) {
    for (const TImportFormatDef& f : kFormats)
        if (f.Code == code) return &f;
    return nullptr;
}

QString ImportParagraphClass(const QStringList& header) {
    TRegExpr classRule(SAMIPatterns::ClassRulePattern);
    for (const QString& line : header)
        if (classRule.Exec(line)) return classRule.Match(1);
    return QStringLiteral("ENCC");
}

TImportText BuildImportText(int code, const QString& text, const TImportOptions& options) {
    const TImportFormatDef* def = FindImportFormat(code);
    if (!def) throw EConvertError(QStringLiteral("Not an import format: %1").arg(code));
    TImportText out;
    const QStringList header = options.Header.isEmpty() ? DefaultHeader(options.Title) : options.Header;
    out.ParagraphClass = ImportParagraphClass(header);
    qsizetype headerSize = 0;
    for (const QString& l : header) headerSize += l.size() + 2;
    // The body is usually a little longer than the file text; one allocation for most files.
    out.Reserve(headerSize + text.size() * 2 + 64);
    // The SSA/ASS import adds the script's own lines to the header, so it writes the header itself.
    if (code == ifASS)
        out.Header = header;
    else
        for (const QString& l : header) AddLine(out, l);
    def->Body(text, options, out);
    AddLine(out, u"</BODY>");
    AddLine(out, u"</SAMI>");
    out.Finish();
    return out;
}

TImportResult ImportText(TSAMIFile& doc, int code, const QString& text, const TImportOptions& options) {
    TImportResult result;
    if (text.isEmpty()) return result;
    const TImportText built = BuildImportText(code, text, options);
    doc.LoadSAMI(built.Sami, loBR);
    const TImportFormatDef* def = FindImportFormat(code);
    if (def->DelClearAfter) doc.DelClear(0);
    result.Imported = true;
    result.Cues = built.Cues;
    result.OutOfRange = built.OutOfRange;
    result.FrameRate = built.FrameRate;
    LogOutOfRange(*def, built.OutOfRange);
    return result;
}

void SetImportParts(qsizetype minChars, int maxParts) {
    gImportPartChars = minChars;
    gImportMaxParts = maxParts;
}


TImportResult ImportFile(TSAMIFile& doc, int code, const QString& fileName, const TImportOptions& options) {
    if (!FileExists(fileName)) return {};
    TImportOptions o = options;
    if (o.Title.isEmpty()) o.Title = QFileInfo(fileName).fileName();
    return ImportBytes(doc, code, ReadRegularFileBytes(fileName), o);
}

// The one way from a file's bytes to a document besides loading its text: a format with a reader of UTF-8
// cues, and bytes that are UTF-8 (with or without the mark), build the nodes straight away, in parts on
// threads for a large file. Anything else (code page 949, UTF-16, a part the cues would not give alike)
// decodes the whole as a reading does and loads the import's text.
TImportResult ImportBytes(TSAMIFile& doc, int code, const QByteArray& bytes, const TImportOptions& o) {
    if (bytes.isEmpty()) return {};
    const TImportFormatDef* def = FindImportFormat(code);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const bool marked = bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    const bool utf16 = bytes.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
    const QByteArrayView body = QByteArrayView(bytes).sliced(marked ? 3 : 0);
    // No text (a mark alone) is left to the loader's way, which leaves the document alone.
    if (def && def->Utf8Cues && !utf16 && !body.isEmpty()) {
        // Unmarked text is UTF-8 when every part reads as UTF-8 (plain ASCII reads the same either way); a
        // part that does not makes it code page 949.
        const std::vector<qsizetype> cuts = PartCuts(body.data(), body.size());
        std::vector<TCuePiece> pieces(cuts.size() - 1);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) pieces[k].Utf8 = body.sliced(cuts[k], cuts[k + 1] - cuts[k]);
        TCueCounts counts;
        if (ImportCues(doc, *def, pieces, o, counts)) return DirectResult(doc, *def, counts);
    }
    return ImportText(doc, code, DecodeText(bytes), o);
}

namespace {
TImportOptions WithHeader(const QStringList& header) {
    TImportOptions o;
    o.Header = header;
    return o;
}
}  // namespace

TImportResult ImportSrt(TSAMIFile& doc, const QString& fileName, bool specialChange, const QStringList& header) {
    TImportOptions o = WithHeader(header);
    o.SpecialChange = specialChange;
    return ImportFile(doc, ifSrt, fileName, o);
}

TImportResult ImportSub(TSAMIFile& doc, const QString& fileName, double frameRate, const QStringList& header) {
    TImportOptions o = WithHeader(header);
    o.FrameRate = frameRate;
    return ImportFile(doc, ifSub, fileName, o);
}

TImportResult ImportSubRip(TSAMIFile& doc, const QString& fileName, const QStringList& header) {
    return ImportFile(doc, ifSubRip, fileName, WithHeader(header));
}

TImportResult ImportRT(TSAMIFile& doc, const QString& fileName, const QStringList& header) {
    return ImportFile(doc, ifRT, fileName, WithHeader(header));
}

TImportResult ImportSTL(TSAMIFile& doc, const QString& fileName, double frameRate, const QStringList& header) {
    TImportOptions o = WithHeader(header);
    o.FrameRate = frameRate;
    return ImportFile(doc, ifSTL, fileName, o);
}

TImportResult ImportASS(TSAMIFile& doc, const QString& fileName, const QStringList& header) {
    return ImportFile(doc, ifASS, fileName, WithHeader(header));
}

TImportResult ImportVtt(TSAMIFile& doc, const QString& fileName, bool specialChange, const QStringList& header) {
    TImportOptions o = WithHeader(header);
    o.SpecialChange = specialChange;
    return ImportFile(doc, ifVTT, fileName, o);
}
