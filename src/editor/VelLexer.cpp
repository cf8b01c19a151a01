// Styling ".vel" script lines.
#include "editor/VelLexer.h"

#include <algorithm>

namespace {

// Bytes from 0x80 up count as word characters, so every byte of a multi-byte UTF-8 character stays
// inside the same word and gets that word's style.
bool IsWordStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsOperator(unsigned char c) {
    switch (c) {
        case '(':
        case ')':
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
        case '<':
        case '>':
        case '=':
        case '!':
        case '&':
        case '|':
        case ',':
        case ';': return true;
        default: return false;
    }
}

}  // namespace

// simplified() turns runs of spaces, tabs and line ends into single spaces, so split(' ') yields
// the words. Upper-casing here and at lookup makes the match case-blind: "Set" in a line matches
// "set" in the list.
QSet<QByteArray> VelKeywordSet(const QByteArray& words) {
    QSet<QByteArray> set;
    for (const QByteArray& w : words.simplified().split(' '))
        if (!w.isEmpty()) set.insert(w.toUpper());
    return set;
}

// Scans left to right. Each branch finds the end j of one token and fills its bytes. A byte that
// starts no token (a blank, or punctuation outside the operator set) keeps vsDefault and moves the
// scan on by one.
QByteArray VelLineStyles(const QByteArray& line, const QSet<QByteArray>& keywords) {
    const qsizetype n = line.size();
    QByteArray styles(n, vsDefault);
    auto fill = [&styles](qsizetype from, qsizetype to, char style) {
        for (qsizetype k = from; k < to; ++k) styles[k] = style;
    };
    qsizetype i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(line[i]);
        qsizetype j = i + 1;
        // A "#" reached here is outside any quote, because quoted runs are skipped whole, so it
        // starts a comment that takes the rest of the line.
        if (c == '#') {
            fill(i, n, vsComment);
            break;
        }
        if (c == '"' || c == '\'') {
            while (j < n && line[j] != static_cast<char>(c)) ++j;
            j = std::min(n, j + 1);  // an unclosed quote runs to the end of the line
            fill(i, j, c == '"' ? vsString : vsChar);
        } else if (c == '$') {
            while (j < n && IsWordChar(static_cast<unsigned char>(line[j]))) ++j;
            fill(i, j, vsIdentity);
        } else if (IsDigit(c)) {
            while (j < n && (IsDigit(static_cast<unsigned char>(line[j])) || line[j] == '.')) ++j;
            fill(i, j, vsNumber);
        } else if (IsWordStart(c)) {
            while (j < n && IsWordChar(static_cast<unsigned char>(line[j]))) ++j;
            // Looks past blanks after the word: in "foo (x)" k stops at "(", so foo becomes
            // vsFunction. A keyword wins over that: "if (" stays vsKeyword when "IF" is in the
            // set.
            qsizetype k = j;
            while (k < n && (line[k] == ' ' || line[k] == '\t')) ++k;
            const char style = keywords.contains(line.mid(i, j - i).toUpper()) ? vsKeyword
                               : (k < n && line[k] == '(')                     ? vsFunction
                                                                               : vsIdentifier;
            fill(i, j, style);
        } else if (IsOperator(c)) {
            fill(i, j, vsOperator);
        }
        i = j;
    }
    return styles;
}
