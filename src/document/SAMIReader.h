// TSAMIReader: hands out a text in memory line by line or in the pieces the SAMI loader needs.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// Kind of piece ReadText returns.
enum class TTextType { ttNone = 0, ttRawText = 1, ttEndNL = 2, ttTag = 3, ttTagCut = 4 };

// Walks a text held once (shared, never copied); every read copies only the characters it returns.
// Positions are 1-based in the interface. One reader belongs to one thread.
class TSAMIReader {
public:
    explicit TSAMIReader(const QString& buff);

    void Rewind();
    // Reading stops at End as if the text ended there (a part of a text read on its own).
    void SetEnd(qsizetype end) {
        fSize = qBound<qsizetype>(0, end, fBuffer.size());
        fBlockBase = -128;
    }
    bool Eof() const { return fPos >= fSize; }
    bool EndOfStream() const { return Eof(); }

    // The next line without its break (CR LF, CR or LF).
    void ReadLine(QString& result);
    // The next piece: plain text up to a "<", text up to and including a line break (always handed out
    // as CR LF), a whole tag (may span lines), or a "<..." cut short by a second "<". At the end: empty ttRawText.
    TTextType ReadText(QString& result);
    // The same piece as a view, without copying: into the text itself, or into a scratch buffer of the
    // reader when a line feed had to become CR LF. Valid until the next read.
    TTextType ReadText(QStringView& result);
    // Puts back text just read: moves back by its length and uncounts its line feeds.
    void UnRead(const QString& str);

    // A saved position; Restore goes back to it exactly (used to put back a line whose break is not known).
    struct TMark {
        qsizetype Pos;
        int Lines;
    };
    TMark Mark() const { return {fPos, fLineCount}; }
    void Restore(const TMark& m);

    int CurLineCount() const { return fLineCount; }
    qsizetype Pos() const { return fPos; }  // 0-based position of the next character
    qsizetype End() const { return fSize; }
    int Size() const { return static_cast<int>(fSize); }
    qsizetype BufStart() const { return fPos + 1; }  // 1-based position of the next character

private:
    QString fBuffer;
    const char16_t* fData;
    qsizetype fSize;
    qsizetype fPos = 0;  // 0-based
    int fLineCount = 0;
    QString fScratch;
    // Positions of line feeds and "<" (fLfLt) and of ">" (fGt) in the 64 characters from fBlockBase,
    // one bit each: a piece is found with a few bit operations instead of a scan per character.
    qsizetype fBlockBase = -128;  // no block loaded
    uint64_t fLfLt = 0, fGt = 0;
    void LoadBlock(qsizetype base);
    qsizetype NextSpecial(qsizetype i, bool withGt) {
        while (i < fSize) {
            if (i < fBlockBase || i >= fBlockBase + 64) LoadBlock(i);
            const uint64_t m = (fLfLt | (withGt ? fGt : 0)) & (~uint64_t(0) << (i - fBlockBase));
            if (m) return fBlockBase + __builtin_ctzll(m);
            i = fBlockBase + 64;
        }
        return fSize;
    }
    QStringView Normalise(qsizetype start, qsizetype stop);
};

// Inline: the loader calls this once per piece, hundreds of thousands of times per file.
inline TTextType TSAMIReader::ReadText(QStringView& result) {
    const char16_t* d = fData;
    const qsizetype start = fPos;
    bool bareLF = false;
    int depth = 0;
    TTextType kind = TTextType::ttRawText;
    qsizetype stop = fSize;
    qsizetype i = fPos;
    if (i < fSize && d[i] == u'<') {  // most pieces are tags: start inside one
        depth = 1;
        ++i;
    }
    while (true) {
        // Outside a tag only line feeds and "<" matter; a ">" there is an ordinary character.
        i = NextSpecial(i, depth > 0);
        if (i >= fSize) break;  // ran off the end: whatever was gathered is raw text
        const char16_t c = d[i];
        if (c == u'\n') {
            ++fLineCount;
            if (!(i > start && d[i - 1] == u'\r')) bareLF = true;
            if (depth > 0) {  // a tag that runs over lines
                ++i;
                continue;
            }
            kind = TTextType::ttEndNL;
            stop = i + 1;
            break;
        }
        if (c == u'<') {
            if (depth == 0) {
                if (i > start) {
                    stop = i;
                    break;
                }
                depth = 1;
                ++i;
                continue;
            }
            kind = TTextType::ttTagCut;
            stop = i;
            break;
        }
        kind = TTextType::ttTag;  // ">" closing the tag
        stop = i + 1;
        break;
    }
    fPos = stop;
    if (!bareLF) {
        result = QStringView(d + start, stop - start);
        return kind;
    }
    result = Normalise(start, stop);
    return kind;
}
