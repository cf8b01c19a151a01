// Colouring of ".vel" script text: the editing component has no lexer for the language, so the text view styles
// each line itself. Strings and comments end at their line, so every line is styled on its own.
#pragma once

#include <QByteArray>
#include <QSet>

// The style numbers of the [VEL] section of "style.ini".
enum TVelStyle : char {
    vsDefault = 0,
    vsComment = 1,   // "#" outside quotes to the end of the line
    vsNumber = 3,    // decimal digits (with a fraction)
    vsKeyword = 4,   // a word of the keyword list, any case
    vsString = 5,    // "..."
    vsChar = 6,      // '...'
    vsOperator = 7,  // ( ) + - * / % < > = ! & | , ;
    vsIdentity = 8,  // "$" + a name or digits ($Calvetta, the arguments $1 to $9)
    vsFunction = 9,  // a word followed by "("
    vsIdentifier = 11,
};

// The upper-cased words of a keyword list ("set inc dec ...").
QSet<QByteArray> VelKeywordSet(const QByteArray& words);
// One style byte per byte of a line of UTF-8 text (without its line end).
QByteArray VelLineStyles(const QByteArray& line, const QSet<QByteArray>& keywords);
