// A body built straight from timed cues: the nodes that loading an import's SAMI lines with {loBR} gives,
// without making that text and reading it back. A large import spends most of its time there otherwise.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TSAMIFile;

// One stretch of cues, read on its own (a large file is read in parts on several threads). Each call
// stands for one line of the import text:
//   Start(ms)  "<SYNC Start=ms><P Class=c>"          Line(t)  "t<br>"
//   Clear(ms)  "<SYNC Start=ms><P Class=c>&nbsp;"     Nbsp()   "&nbsp;"
// The calls are kept (the texts given to Line must live until Build), so that a part knows its number of
// lines before the part before it is built; Build then makes the nodes. A stretch that the loader would
// read otherwise than as such lines (a text holding a tag that shapes a body, a paragraph long enough to
// be cut off as a runaway, a time that is negative, text before the first sync) gives up: Failed(), and
// the caller loads the text instead.
class TCueBodyPart {
public:
    // One call, kept until the part is built.
    struct TEvent {
        enum TKind : uint8_t { Start, Clear, Line, Utf8Line, Nbsp };
        const void* Text;  // Line: UTF-16, Utf8Line: UTF-8
        int32_t Size;      // Line, Utf8Line: the text's length in units; Start, Clear: the time
        TKind Kind;
    };
    // A paragraph of over 1,000 characters is left to the loader (it may cut it off): a line kept longer
    // than that is as good as the whole.
    static constexpr qsizetype kLongestLine = 1001;

    // Doc holds the header the text would have (LoadCueHeader); it must outlive the part.
    TCueBodyPart(const TSAMIFile& doc, const QString& paragraphClass);
    ~TCueBodyPart();  // frees the nodes not handed to a document
    TCueBodyPart(const TCueBodyPart&) = delete;
    TCueBodyPart& operator=(const TCueBodyPart&) = delete;

    // Inline: a large import makes a few hundred thousand of these calls.
    void Start(int32_t ms) {
        fEvents.push_back({nullptr, ms, TEvent::Start});
        ++fSyncEvents;
    }
    void Clear(int32_t ms) {
        fEvents.push_back({nullptr, ms, TEvent::Clear});
        ++fSyncEvents;
    }
    void Line(QStringView text) {
        fEvents.push_back(
            {text.utf16(), static_cast<int32_t>(std::min<qsizetype>(text.size(), kLongestLine)), TEvent::Line});
    }
    // The same line as UTF-8 bytes, decoded when the part is built (a part that reads a file's bytes then
    // decodes only its text lines). Bytes that are not well-formed UTF-8 make the part fail.
    void Utf8Line(const char* text, qsizetype size) {
        // Past this many bytes a line has more characters than any paragraph that is built here.
        fEvents.push_back({text, static_cast<int32_t>(std::min<qsizetype>(size, 4 * kLongestLine)), TEvent::Utf8Line});
    }
    void Nbsp() { fEvents.push_back({nullptr, 0, TEvent::Nbsp}); }
    void Reserve(qsizetype lines) {
        fEvents.reserve(std::size_t(std::max<qsizetype>(lines, 0)));
    }  // room for as many calls
    // Keeps a text for the part's lifetime (one the caller made, such as a changed copy of its input).
    QStringView Hold(QString text);

    int Lines() const { return static_cast<int>(fEvents.size()); }  // lines of import text the calls so far stand for
    // Makes the nodes, the first call standing for line FirstLine: the header's end, or where the part
    // before it ends.
    void Build(int firstLine);
    bool Failed() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> d;
    std::vector<TEvent> fEvents;
    std::size_t fSyncEvents = 0;  // of them: each makes one sync
    friend bool AppendCueBody(TSAMIFile&, std::span<TCueBodyPart* const>, int);
};

// Loads Header (whole lines, each ended by CR LF) as LoadSAMI loads it when body lines and "</BODY>",
// "</SAMI>" follow, with an empty body. Returns the line number the body would start at, or 0 when such a
// text's body would not be read as the cue lines alone (no body tag, text after it, a header whose
// paragraphs are tidied before they are marked); the caller then loads the text instead.
int LoadCueHeader(TSAMIFile& doc, const QString& header);

// Puts the parts' nodes, in order, into the body of Doc (the header-only document the parts were made
// for), their lines following the header from line FirstLine on. False, with the document left as it
// was, when a part failed, does not start where the one before it ends, or Doc is not such a document.
bool AppendCueBody(TSAMIFile& doc, std::span<TCueBodyPart* const> parts, int firstLine);
