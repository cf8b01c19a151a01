// Foreign subtitle formats: recognising a file's format, importing it into a SAMI document and
// exporting one language of a document as SRT or STL.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <span>

class TSAMIFile;
class TCueBodyPart;
namespace convert {
struct TCueCounts;
}

// Import format codes; scripts compare these numbers, so they are fixed.
enum TImportFormat : int {
    ifNone = 0,
    ifSAMI = 1,
    ifSrt = 2,
    ifSub = 3,     // MicroDVD, frame numbers in braces
    ifSubRip = 4,  // SubRip text: centisecond times, "[br]" breaks
    ifSTL = 5,
    ifRT = 6,
    ifASS = 7,
    ifVTT = 8,  // WebVTT
};

// The format code of a file (0 to 8), of any size. Never raises: unreadable or unrecognised files give
// ifNone. Only the first 4,096 bytes and 200 lines are looked at, except that a file starting as an SSA/ASS
// script ("[Script Info]") is read on for its events section.
int DetectSubtitleFormat(const QString& fileName);
// A file read once for detection and import alike: its format code and, when it has one, all its bytes. Only a
// regular file is read (a pipe or a device is code 0); unreadable or unrecognised files give ifNone; Error tells why a recognised file could not be read to its end (Bytes are empty then). Never raises.
struct TSubtitleFile {
    int Format = 0;
    QByteArray Bytes;
    QString Error;
};
TSubtitleFile ReadSubtitleFile(const QString& fileName);
// The same decision over text already decoded. WholeFile tells that the text is the whole file, not
// only its beginning (a short SSA/ASS script is then recognised by its events section).
int DetectSubtitleFormatText(const QString& text, bool wholeFile);

// What the caller chooses for an import.
struct TImportOptions {
    // Header template lines (TMyEnv::LoadHeader for the chosen class); empty: the built-in header
    // with Title.
    QStringList Header;
    QString Title;               // the imported file's name without folder
    bool SpecialChange = false;  // SRT: U+00B4 becomes an apostrophe
    // MicroDVD and STL, frames per second. MicroDVD: 0 takes the rate the file declares in its first cue
    // ("{1}{1}23.976"), 23.976 when it declares none; a declaring cue is never a caption.
    double FrameRate = 23.976;
};

// What an import did. Cues whose times do not read, lie below zero or do not fit a 32-bit millisecond
// value are left out and counted in OutOfRange (the import also logs the count).
struct TImportResult {
    bool Imported = false;  // false: missing or empty file, the document untouched
    int Cues = 0;
    int OutOfRange = 0;
    double FrameRate = 0;  // MicroDVD: the rate the frames were read with
    bool Direct = false;  // the body was built from the cues, without the SAMI text
};

// The SAMI text an import loads, before loading: header, body lines, closing tags.
struct TImportText {
    QString Sami;        // every line ended by CR LF; complete after Finish
    QStringList Header;  // the header template lines, for a format that writes the header itself
    QString ParagraphClass;
    int Cues = 0;
    int OutOfRange = 0;
    double FrameRate = 0;  // MicroDVD: the rate used

    // Appends to Sami. A large import puts millions of small pieces; each is a copy into free room.
    void Put(QStringView v) {
        if (v.size() > fFree) Grow(v.size());
        std::copy(v.utf16(), v.utf16() + v.size(), fEnd);
        fEnd += v.size();
        fFree -= v.size();
    }
    void Reserve(qsizetype chars);
    void Finish();  // Sami becomes exactly what was put

private:
    void Grow(qsizetype more);
    char16_t* fEnd = nullptr;
    qsizetype fFree = 0;
};

// One import format: its code, a name for logs and tests, how it turns file text into SAMI text,
// whether back-to-back cues are joined after the load (clearing syncs at the next start go), and, for
// a format read cue by cue, how it gives the same document's nodes without the text (null: none).
struct TImportFormatDef {
    int Code;
    const char* Name;
    void (*Body)(const QString& text, const TImportOptions& options, TImportText& out);
    bool DelClearAfter;
    // The nodes of the cues straight from a file's UTF-8 bytes (false: a line is not UTF-8), where a format
    // has such a reader; the import loads Body's text otherwise.
    bool (*Utf8Cues)(QByteArrayView bytes, const TImportOptions& options, TCueBodyPart& part,
                     convert::TCueCounts& counts);
};

// Every import format, one entry per code from ifSrt to ifVTT.
std::span<const TImportFormatDef> ImportFormats();
const TImportFormatDef* FindImportFormat(int code);  // nullptr for ifNone, ifSAMI and unknown codes

// The paragraph class for generated paragraphs: the first class rule of the header, else "ENCC".
QString ImportParagraphClass(const QStringList& header);

// Builds the SAMI text for file text in the given format. Raises EConvertError for a frame rate that
// is not a positive finite number (MicroDVD, STL).
TImportText BuildImportText(int code, const QString& text, const TImportOptions& options);

// Loads file text into the document: builds the SAMI text, loads it with {loBR} and joins
// back-to-back cues where the format asks. Empty text: Imported false, the document untouched. Only a file's
// UTF-8 bytes take a shorter way (ImportBytes).
TImportResult ImportText(TSAMIFile& doc, int code, const QString& text, const TImportOptions& options);
// A file of at least 2 x MinChars bytes is read in up to MaxParts parts (0: four for each thread),
// on a thread per core, at most four. Tests lower the sizes to check that parts read apart give what one
// reading gives.
void SetImportParts(qsizetype minChars, int maxParts);

// The whole import of a file: a missing file gives Imported false and leaves the document untouched;
// the file is read once, whole (only a regular file: anything else raises EFileError, as file errors do), and
// imported as ImportBytes does.
TImportResult ImportFile(TSAMIFile& doc, int code, const QString& fileName, const TImportOptions& options);

// ImportFile once the file is read: the document ImportText gives for the bytes decoded as ReadTextFile
// decodes them. A format read cue by cue (SRT, WebVTT) builds its nodes straight from UTF-8 bytes, a large
// file in parts on threads; every other case loads the text.
TImportResult ImportBytes(TSAMIFile& doc, int code, const QByteArray& bytes, const TImportOptions& options);

// The frame rate a MicroDVD text declares in its first cue ("{1}{1}23.976"), 0 when it declares none; the
// same from the bytes of a file.
double SubDeclaredFrameRate(const QString& text);
double SubBytesFrameRate(const QByteArray& bytes);

// The named imports, as the commands and scripts call them.
TImportResult ImportSrt(TSAMIFile& doc, const QString& fileName, bool specialChange, const QStringList& header);
TImportResult ImportSub(TSAMIFile& doc, const QString& fileName, double frameRate, const QStringList& header);
TImportResult ImportSubRip(TSAMIFile& doc, const QString& fileName, const QStringList& header);
TImportResult ImportRT(TSAMIFile& doc, const QString& fileName, const QStringList& header);
TImportResult ImportSTL(TSAMIFile& doc, const QString& fileName, double frameRate, const QStringList& header);
TImportResult ImportASS(TSAMIFile& doc, const QString& fileName, const QStringList& header);
TImportResult ImportVtt(TSAMIFile& doc, const QString& fileName, bool specialChange, const QStringList& header);

// ---- Exports ----

// One language of the document as SRT text (CR LF line ends, no byte-order mark); empty when the
// document is not filled. LangKind is a language mask (TSAMIFile::GetLangKind).
QString SrtText(const TSAMIFile& doc, int32_t langKind);
// SrtText as the bytes of the file: UTF-8 with its mark (a lone surrogate becomes "?", as in saves).
QByteArray SrtFileBytes(const TSAMIFile& doc, int32_t langKind);
// Writes SrtFileBytes atomically. False (no file) when the document is not
// filled. Raises EFileError.
bool Write2SRT(const TSAMIFile& doc, const QString& fileName, int32_t langKind);

// One language of the document as WebVTT text (CR LF line ends): "WEBVTT", then one cue per text sync
// with the SRT export's times. Font colours that WebVTT names become its colour classes, other font tags
// are dropped. Empty when the document is not filled.
QString VttText(const TSAMIFile& doc, int32_t langKind);
// VttText as the bytes of the file: UTF-8 without a mark (a lone surrogate becomes "?").
QByteArray VttFileBytes(const TSAMIFile& doc, int32_t langKind);
// Writes VttFileBytes atomically. False (no file) when the document is not filled. Raises EFileError.
bool Write2VTT(const TSAMIFile& doc, const QString& fileName, int32_t langKind);

// One language of the document as STL text. Raises EConvertError for a frame rate that is not a
// positive finite number. Empty when the document is not filled.
QString StlText(const TSAMIFile& doc, double frameRate, int32_t langKind);
// Writes StlText in code page 949, atomically. False (no file) when the document is not filled.
// Raises EEncodingError (nothing written) for a character code page 949 cannot hold, EConvertError
// for a bad frame rate, EFileError.
bool Write2STL(const TSAMIFile& doc, const QString& fileName, double frameRate, int32_t langKind);

// STL timecodes. Frame rate 29.97 uses drop-frame counting.
int64_t StlTimecodeToMs(int h, int m, int s, int f, double frameRate);
QString MsToStlTimecode(int64_t ms, double frameRate);  // negative times are written as 0
