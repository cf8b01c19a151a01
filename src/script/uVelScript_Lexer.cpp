// Script lexer: statements of a source, words of a statement, tokens of an expression, value typing.
#include <charconv>
#include <cmath>
#include <cstring>

#include "script/uVelScript.h"

// ---------------------------------------------------------------------------------------------------------------
// Names

QString TokenKindName(TTokenKind k) {
    // Indexed by the enum's value, so each table must list its names in the enum's declaration
    // order.
    static const char* const names[] = {"tkLPAREN", "tkRPAREN", "tkDOT", "tkFUNC",    "tkNOT",  "tkPOS",   "tkNEG",
                                        "tkIntDIV", "tkMUL",    "tkDIV", "tkMOD",     "tkPLUS", "tkMINUS", "tkGT",
                                        "tkGE",     "tkLT",     "tkLE",  "tkEQ",      "tkNE",   "tkAND",   "tkOR",
                                        "tkCOMMA",  "tkEOS",    "tkERR", "tkOPERAND", "tkEOP"};
    return QLatin1String(names[static_cast<int>(k)]);
}

QString OperandTypeName(TOperandType t) {
    static const char* const names[] = {"otError", "otBool", "otInt", "otReal", "otString", "otIdentity"};
    return QLatin1String(names[static_cast<int>(t)]);
}

QString TokenSymbol(TTokenKind k) {
    // "P+" and "N-" tell the unary signs from the binary ones in messages; kinds without a symbol
    // map to an empty string.
    static const char* const symbols[] = {"(", ")",  ".", "",   "!",  "P+", "N-", "div", "*", "/", "%", "+", "-",
                                          ">", ">=", "<", "<=", "==", "!=", "&&", "||",  "",  "",  "",  "",  ""};
    return QLatin1String(symbols[static_cast<int>(k)]);
}

QString StatementCmdName(TStatementCmd c) {
    static const char* const names[] = {"scSet",      "scInc",    "scDec",     "scLblGoto",
                                        "scAddrGoto", "scIfTrue", "scIfFalse", "scReturn"};
    return QLatin1String(names[static_cast<int>(c)]);
}

// The texts "True" and "False" read back as booleans through IsTrue and FixTypeOf, which ignore
// case.
QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// "1" and "true" are true, and "", "0" and "false" are false, the words in any case. Any other
// text is true when it holds a character other than whitespace, "." and "0". So "0.00" and " 0 "
// are false, while "-0" and "abc" are true.
bool IsTrue(const QString& t) {
    if (t == QLatin1String("1")) return true;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.isEmpty() || t == QLatin1String("0")) return false;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u != '\t' && u != '\n' && u != '\r' && u != ' ' && u != '.' && u != '0') return true;
    }
    return false;
}

// A digit first, or a sign followed by at least one more character, starts a number. It is integer
// while only digits follow, real once a "." appears, and string at any other character. So "12" is
// int, "-3.5" real and "1e5" string. "true" and "false" in any case are bool.
TOperandType FixTypeOf(const QString& s) {
    const qsizetype n = s.size();
    if (n == 0) return TOperandType::otString;
    const char16_t c0 = s[0].unicode();
    const bool digit0 = c0 >= '0' && c0 <= '9';
    if (digit0 || (n >= 2 && (c0 == '+' || c0 == '-'))) {
        TOperandType t = TOperandType::otInt;
        for (qsizetype i = 1; i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (c == '.') {
                // Only the first dot changes the type; later dots leave it real.
                if (t == TOperandType::otInt) t = TOperandType::otReal;
            } else if (c < '0' || c > '9') {
                return TOperandType::otString;
            }
        }
        return t;
    }
    if ((n == 4 || n == 5) && (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                               s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0))
        return TOperandType::otBool;
    return TOperandType::otString;
}

// ---------------------------------------------------------------------------------------------------------------
// Numbers

QString VelIntText(qint64 v) {
    // Writes the digits backwards from the buffer's end; the magnitude is unsigned so the most
    // negative qint64 converts without overflow.
    char16_t buf[24];
    char16_t* end = buf + 24;
    char16_t* p = end;
    quint64 mag = v < 0 ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    do {
        *--p = static_cast<char16_t>(u'0' + mag % 10);
        mag /= 10;
    } while (mag);
    if (v < 0) *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

// Fills the text from the stored integer and clears fLazy, so the text is built once and only when
// first needed.
void TVelValue::Materialize() const {
    fText = VelIntText(fInt);
    fLazy = false;
    fHasInt = true;
}

namespace {

bool IsBlank(char16_t c) { return c == ' ' || c == '\t'; }

// Digits of an integer text into v; false on overflow or a stray character.
bool ReadIntText(const QString& s, qint64& v, qint64 lo, qint64 hi) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i].unicode())) ++i;
    bool neg = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        neg = s[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= n) return false;
    unsigned __int128 acc = 0;
    // Negated in 128 bits, so the magnitude of the lowest value, as in -INT64_MIN, is
    // representable.
    const unsigned __int128 limit = static_cast<unsigned __int128>(neg ? -static_cast<__int128>(lo) : hi);
    if (s[i] == QLatin1Char('$') ||
        (s[i] == QLatin1Char('0') && i + 1 < n && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X')))) {
        // Hexadecimal: the value is the bit pattern, so "$FFFFFFFF" reads as -1 in 32 bits.
        i += s[i] == QLatin1Char('$') ? 1 : 2;
        if (i >= n) return false;
        // The width follows from hi: INT32_MAX means a 32-bit read, anything else 64 bits.
        const int bits = hi == INT32_MAX ? 32 : 64;
        for (; i < n; ++i) {
            const char16_t c = s[i].unicode();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            acc = acc * 16 + d;
            // Fails as soon as a digit pushes the value past the width, so "$100000000" fails at
            // 32 bits.
            if (acc >> bits) return false;
        }
        // Taken as the signed value of the bit pattern; a leading "-" then negates it, so "-$1"
        // reads as -1.
        qint64 r = bits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(acc)) : static_cast<qint64>(acc);
        v = neg ? -r : r;
        return true;
    }
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < '0' || c > '9') return false;
        acc = acc * 10 + (c - '0');
        if (acc > limit) return false;
    }
    v = neg ? -static_cast<qint64>(acc) : static_cast<qint64>(acc);
    return true;
}

}  // namespace

// Only the 32-bit range is accepted, so the narrowing cast keeps the value.
bool VelReadInt32(const QString& s, int32_t& v) {
    qint64 r;
    if (!ReadIntText(s, r, INT32_MIN, INT32_MAX)) return false;
    v = static_cast<int32_t>(r);
    return true;
}

bool VelReadInt64(const QString& s, qint64& v) { return ReadIntText(s, v, INT64_MIN, INT64_MAX); }

// Copies a strict decimal form into an ASCII buffer for std::from_chars. The form is an optional
// sign, digits with an optional fraction and at least one digit in all, and an optional exponent
// that needs a digit. Blanks are trimmed at both ends, and anything else fails. ".5" and "5."
// read, while "1e" and "0x10" fail.
bool VelReadReal(const QString& s, long double& v) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && IsBlank(s[i].unicode())) ++i;
    qsizetype e = n;
    while (e > i && IsBlank(s[e - 1].unicode())) --e;
    // Every buffer character comes from one input character, so 400 input characters fit the
    // 404-byte buffer.
    if (i >= e || e - i > 400) return false;
    char buf[404];
    qsizetype k = 0, digits = 0;
    qsizetype j = i;
    auto at = [&](qsizetype p) -> char16_t { return p < e ? s[p].unicode() : 0; };
    if (at(j) == '+' || at(j) == '-') {
        // A "+" is not copied, since std::from_chars does not accept a leading plus.
        if (at(j) == '-') buf[k++] = '-';
        ++j;
    }
    while (at(j) >= '0' && at(j) <= '9') buf[k++] = static_cast<char>(s[j++].unicode()), ++digits;
    if (at(j) == '.') {
        buf[k++] = '.';
        ++j;
        while (at(j) >= '0' && at(j) <= '9') buf[k++] = static_cast<char>(s[j++].unicode()), ++digits;
    }
    if (digits == 0) return false;
    if (at(j) == 'e' || at(j) == 'E') {
        buf[k++] = 'e';
        ++j;
        if (at(j) == '+' || at(j) == '-') buf[k++] = static_cast<char>(s[j++].unicode());
        if (!(at(j) >= '0' && at(j) <= '9')) return false;
        while (at(j) >= '0' && at(j) <= '9') buf[k++] = static_cast<char>(s[j++].unicode());
    }
    if (j != e) return false;
    long double r = 0;
    const auto res = std::from_chars(buf, buf + k, r);
    if (res.ec == std::errc::result_out_of_range) {
        // Only the exponent can take a number out of range: a negative one underflows (reads as zero), a
        // positive one overflows (does not read).
        const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(k)));
        // Without a negative exponent the range error is an overflow, and the text does not read.
        if (!e || e[1] != '-') return false;
        r = 0;
    } else if (res.ec != std::errc() || res.ptr != buf + k) {
        return false;
    }
    v = r;
    return true;
}

bool VelReadReal(const TVelValue& s, long double& v) {
    // An integer value converts directly without parsing its text.
    if (s.IsInt()) {
        v = static_cast<long double>(s.Int());
        return true;
    }
    return VelReadReal(s.Text(), v);
}

// Prints at most 15 significant digits in general format, with NAN, INF and -INF spelled out and
// zero as "0". The exponent is rewritten, so 1.5e20 prints as "1.5E20" and 1e-7 as "1E-7".
QString VelGeneralText(long double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString t = QString::fromLatin1(buf, res.ptr - buf);
    // Exponents are written "1.5E20", "1E-7": capital E, no plus sign, no leading zeros.
    const qsizetype ep = t.indexOf(QLatin1Char('e'));
    if (ep >= 0) {
        QString mant = t.left(ep), ex = t.mid(ep + 1);
        bool neg = ex.startsWith(QLatin1Char('-'));
        if (ex.startsWith(QLatin1Char('+')) || neg) ex.remove(0, 1);
        while (ex.size() > 1 && ex.startsWith(QLatin1Char('0'))) ex.remove(0, 1);
        t = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + ex;
    }
    return t;
}

QString VelNumText(long double v) {
    // Whole finite values below 9.2e18 print as integers, so 3.0 gives "3"; the bound keeps the
    // cast inside the qint64 range.
    if (std::isfinite(v) && v == std::nearbyint(v) && std::fabs(v) < 9.2e18L)
        return QString::number(static_cast<qint64>(v));
    return VelGeneralText(v);
}

// ---------------------------------------------------------------------------------------------------------------
// Sources and statements

QStringList SplitSourceLines(const QString& text) {
    // CR, LF and CRLF each end a line, and empty lines are kept. A terminator at the very end adds
    // no empty last line.
    QStringList out;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == '\r' || c == '\n') {
            out.append(text.mid(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            start = i + 1;
        }
    }
    if (start < n) out.append(text.mid(start));
    return out;
}

namespace {
bool IsSpaceChar(char16_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
}  // namespace

// Cuts a line into statements at ";" and stops at a "#" comment. Quoted text is skipped whole, and
// an unclosed quote runs to the line's end. "$#" is not a comment. Example: "SET a = 1; INC a #
// note" adds "SET a = 1" and "INC a", both on lineNum.
void SplitStatements(const QString& line, int lineNum, TStatList& out) {
    const qsizetype n = line.size();
    qsizetype start = 0;
    while (start < n) {
        // The end of the piece: ";" or a "#" that is not the "$#" identity, quotes skipped whole.
        qsizetype p = start;
        while (p < n) {
            const char16_t c = line[p].unicode();
            if (c == '"' || c == '\'') {
                const qsizetype q = line.indexOf(line[p], p + 1);
                if (q < 0) {
                    p = n;
                    break;
                }
                p = q + 1;
                continue;
            }
            if (c == ';') break;
            if (c == '#' && !(p > 0 && line[p - 1] == QLatin1Char('$'))) break;
            ++p;
        }
        // The first visible character from here on decides: nothing left, or a comment, ends the line.
        qsizetype f = start;
        while (f < n && IsSpaceChar(line[f].unicode())) ++f;
        // When the last piece ended at a "#", the next pass starts on it and ends the line here.
        if (f >= n || line[f] == QLatin1Char('#')) break;
        out.Add(line.mid(start, p - start).trimmed(), lineNum);
        start = p;
        if (start < n && line[start] == QLatin1Char(';')) ++start;
    }
}

// Returns word n (from 0), or with rest the text from that word's start to the end. Words are
// quoted strings with their quotes, balanced "(...)" groups, a lone "=", or runs up to a blank,
// "(" or "=". Example "SET x=(a+b)": the words are "SET", "x", "=" and "(a+b)". Past the last word
// the result is an empty string.
QString ExtractWord(const QString& text, int n, bool rest) {
    const qsizetype len = text.size();
    qsizetype i = 0;
    int word = 0;
    while (i < len) {
        while (i < len && IsBlank(text[i].unicode())) ++i;
        if (i >= len) break;
        const qsizetype begin = i;
        const char16_t c = text[i].unicode();
        if (c == '"' || c == '\'') {
            const qsizetype q = text.indexOf(text[i], i + 1);
            i = q < 0 ? len : q + 1;
        } else if (c == '(') {
            int depth = 0;
            qsizetype j = i;
            for (; j < len; ++j) {
                if (text[j] == QLatin1Char('('))
                    ++depth;
                else if (text[j] == QLatin1Char(')') && --depth == 0)
                    break;
            }
            i = j < len ? j + 1 : len;
        } else if (c == '=') {
            i = i + 1;
        } else {
            while (i < len) {
                const char16_t d = text[i].unicode();
                if (IsBlank(d) || d == '(' || d == '=') break;
                ++i;
            }
        }
        if (word == n) return rest ? text.mid(begin).trimmed() : text.mid(begin, i - begin).trimmed();
        ++word;
    }
    return QString();
}

// While the text starts with "(", drops its first and last character, so "((a))" becomes "a".
QString StripParens(QString text) {
    while (text.startsWith(QLatin1Char('('))) text = text.mid(1, text.size() - 2);
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// Tokens

void TToken::IdentifyOperand(const QString& value, const TVelUserModule* owner) {
    FOperandValue = value;
    if (value.isEmpty()) {
        FOperandType = TOperandType::otString;
        return;
    }
    const char16_t c0 = value[0].unicode();
    if (c0 == '"' || c0 == '\'') {
        // Strips the first and last character, the quotes GetToken matched.
        SetOperandValue(value.mid(1, value.size() - 2));
        return;
    }
    const TOperandType t = FixTypeOf(value);
    if (t != TOperandType::otString) {
        FOperandType = t;
        return;
    }
    if (value.size() == 2 && c0 == '$') {
        const char16_t c1 = value[1].unicode();
        if (c1 == '#' || c1 == '?' || (c1 >= '0' && c1 <= '9')) {
            FOperandType = TOperandType::otIdentity;
            return;
        }
    }
    if (owner && owner->Variables().Exists(value)) {
        FOperandType = TOperandType::otIdentity;
        return;
    }
    if (owner && owner->ExistsModule(value)) {
        TokenKind = TTokenKind::tkFUNC;
        FOperandType = TOperandType::otIdentity;
        return;
    }
    FOperandType = TOperandType::otString;
}

QString TToken::Description() const {
    return TokenKindName(TokenKind) + QStringLiteral(" (") + OperandTypeName(FOperandType) + QStringLiteral(", ") +
           FOperandValue + QLatin1Char(')');
}

namespace {

bool IsOperatorChar(char16_t c) {
    switch (c) {
        case '"':
        case '\'':
        case '!':
        case '%':
        case '&':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case '-':
        case '/':
        case '<':
        case '=':
        case '>':
        case '|': return true;
        default: return false;
    }
}

// A sign is unary only at the start of the expression or right after "(" or ",", blanks ignored.
bool SignIsUnary(const QString& e, qsizetype pos) {
    qsizetype i = pos - 1;
    while (i >= 0 && IsBlank(e[i].unicode())) --i;
    return i < 0 || e[i] == QLatin1Char('(') || e[i] == QLatin1Char(',');
}

}  // namespace

// Skips blanks and returns the token at pos, moving pos past it. Operators of one or two
// characters come first, then quoted literals, then a word running to the next operator character
// or blank. "div" in any case becomes integer division. A quote with no closing match throws
// EVelScriptError itself, without going through RunError.
TToken GetToken(const TVelUserModule* module, const QString& e, qsizetype& pos) {
    const qsizetype n = e.size();
    while (pos < n && IsBlank(e[pos].unicode())) ++pos;
    TToken t;
    if (pos >= n) {
        t.TokenKind = TTokenKind::tkEOS;
        return t;
    }
    auto next = [&](qsizetype k) -> char16_t { return pos + k < n ? e[pos + k].unicode() : 0; };
    auto op = [&](TTokenKind k, qsizetype len) {
        t.TokenKind = k;
        t.FOperandValue = e.mid(pos, len);
        pos += len;
        return t;
    };
    const char16_t c = e[pos].unicode();
    switch (c) {
        case '!': return next(1) == '=' ? op(TTokenKind::tkNE, 2) : op(TTokenKind::tkNOT, 1);
        case '"':
        case '\'': {
            const qsizetype q = e.indexOf(e[pos], pos + 1);
            if (q < 0)
                throw EVelScriptError(c == '"' ? QStringLiteral("따옴표(\") 가 일치하지 않습니다")
                                               : QStringLiteral("따옴표(') 가 일치하지 않습니다"));
            t.TokenKind = TTokenKind::tkOPERAND;
            t.IdentifyOperand(e.mid(pos, q - pos + 1), module);
            pos = q + 1;
            return t;
        }
        case '%': return op(TTokenKind::tkMOD, 1);
        // A lone "&", "=" or "|" becomes tkERR, which ToPostfix reports as an error.
        case '&': return next(1) == '&' ? op(TTokenKind::tkAND, 2) : op(TTokenKind::tkERR, 1);
        case '(': return op(TTokenKind::tkLPAREN, 1);
        case ')': return op(TTokenKind::tkRPAREN, 1);
        case '*': return op(TTokenKind::tkMUL, 1);
        case '/': return op(TTokenKind::tkDIV, 1);
        case ',': return op(TTokenKind::tkCOMMA, 1);
        case '+': return op(SignIsUnary(e, pos) ? TTokenKind::tkPOS : TTokenKind::tkPLUS, 1);
        case '-': return op(SignIsUnary(e, pos) ? TTokenKind::tkNEG : TTokenKind::tkMINUS, 1);
        case '<': return next(1) == '=' ? op(TTokenKind::tkLE, 2) : op(TTokenKind::tkLT, 1);
        case '=': return next(1) == '=' ? op(TTokenKind::tkEQ, 2) : op(TTokenKind::tkERR, 1);
        case '>': return next(1) == '=' ? op(TTokenKind::tkGE, 2) : op(TTokenKind::tkGT, 1);
        case '|': return next(1) == '|' ? op(TTokenKind::tkOR, 2) : op(TTokenKind::tkERR, 1);
        default: break;
    }
    qsizetype end = pos;
    while (end < n && !IsOperatorChar(e[end].unicode()) && !IsBlank(e[end].unicode())) ++end;
    const QString word = e.mid(pos, end - pos);
    // One blank after a word is consumed here; further blanks are skipped by the next call.
    pos = end < n && IsBlank(e[end].unicode()) ? end + 1 : end;
    if (word.compare(QLatin1String("div"), Qt::CaseInsensitive) == 0) {
        t.TokenKind = TTokenKind::tkIntDIV;
        t.FOperandValue = word;
        return t;
    }
    t.TokenKind = TTokenKind::tkOPERAND;
    t.IdentifyOperand(word, module);
    return t;
}

// ---------------------------------------------------------------------------------------------------------------
// Names the compiler admits

bool IsIdentifier(const QString& name) {
    // An ASCII letter first, then ASCII letters, digits or "_"; the empty text is refused.
    if (name.isEmpty()) return false;
    auto letter = [](char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(name[0].unicode())) return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

bool IsKeyword(const QString& name) {
    static const QSet<QString> keywords = {
        QStringLiteral("SET"),    QStringLiteral("INC"),      QStringLiteral("DEC"),      QStringLiteral("DIV"),
        QStringLiteral("END"),    QStringLiteral("RETURN"),   QStringLiteral("IF"),       QStringLiteral("ELSE"),
        QStringLiteral("ELSEIF"), QStringLiteral("CONTINUE"), QStringLiteral("BREAK"),    QStringLiteral("WHILE"),
        QStringLiteral("FOR"),    QStringLiteral("TO"),       QStringLiteral("DOWNTO"),   QStringLiteral("FOREACH"),
        QStringLiteral("IN"),     QStringLiteral("GOTO"),     QStringLiteral("FUNCTION"), QStringLiteral("INCLUDE"),
        QStringLiteral("TRUE"),   QStringLiteral("FALSE")};
    // Compared in upper case, so keywords match in any case.
    return keywords.contains(name.toUpper());
}
