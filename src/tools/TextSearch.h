// Searching and replacing in a text view: whole word, match case and regular expressions, up or down.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TSciEdit;
class TRegExpr;

// The editing component's search flags, as the find window combines them.
constexpr int32_t kFindWholeWord = 0x2;
constexpr int32_t kFindMatchCase = 0x4;
constexpr int32_t kFindRegExp = 0x200000;

// One search text with its flags over one text view. Positions are the view's byte positions.
//
// Plain texts go through the component's own target search. Regular expressions go through the program's
// PCRE2 class over the UTF-16 text, because the component's regular expressions work on bytes and "가.다"
// would never find "가나다": "." matches one character (not a line end), "^" and "$" match at line starts
// and ends, and groups are written (...). A pattern that does not compile finds nothing.
class TTextSearch {
public:
    TTextSearch(TSciEdit* edit, const QString& text, int32_t flags);
    ~TTextSearch();

    bool IsRegExp() const { return (fFlags & kFindRegExp) != 0; }
    // False for a pattern that does not compile.
    bool IsValid() const;

    // Finds the first match in [from, to) when from <= to, else the last match in [to, from). An empty match
    // at skipEmptyAt is passed over (the search goes on one character further). The view is left alone.
    bool Find(int32_t from, int32_t to, int32_t& start, int32_t& end, int32_t skipEmptyAt = -1);
    // What replaces the last match found: with a regular expression and a backslash in the replacement,
    // \0..\9 insert the match and its groups and \\, \n, \r, \t their characters; else the text as it is.
    QString Expand(const QString& replacement) const;

    // Every match from the start of the text, each search from where the previous match ended; an empty match
    // moves the next search on by one character, so the loop always ends.
    int CountAll();
    // Replaces every match as one undo step; the number replaced.
    int ReplaceAll(const QString& replacement);

private:
    struct TMatchSpan {
        int32_t Start, End;
        QString Text;  // the replacement (ReplaceAll only)
    };
    void LoadText();
    int32_t ByteOf(qsizetype unit) const;
    qsizetype UnitOf(int32_t byte) const;
    bool IsWordChar(qsizetype unit) const;
    bool FindPlain(int32_t from, int32_t to, int32_t& start, int32_t& end);
    bool FindPattern(int32_t from, int32_t to, int32_t& start, int32_t& end, int32_t skipEmptyAt);
    bool NextPatternMatch(qsizetype from, qsizetype& ms, qsizetype& me, int32_t skipEmptyAt);
    std::vector<TMatchSpan> Collect(const QString* replacement);

    TSciEdit* fEdit;
    QString fFind;
    int32_t fFlags;
    std::unique_ptr<TRegExpr> fRegExpr;
    // The view's text and the byte position of every UTF-16 unit (one more at the end), read once per search
    // while the text does not change.
    QString fText;
    std::vector<int32_t> fByteAt;
    int32_t fTextLength = -1;
    QStringList fGroups;  // the last match and its groups (regular expressions)
};
