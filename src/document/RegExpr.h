// The program's one regular-expression class, over PCRE2 with 16-bit code units.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

struct TRegExprCode;  // compiled pattern, shared by every TRegExpr with the same pattern and options

// Perl-style matching with the program-wide defaults: letters match regardless of case, "." also
// matches line breaks, "^" and "$" anchor the whole subject and "$" does not match before a final
// line break. Each pattern is compiled once per process (JIT where available) and shared; the
// object itself holds only the match state, so use one object per thread.
class TRegExpr {
public:
    enum TOption : uint32_t {
        roCaseless = 1,
        roDotAll = 2,
        roDollarEndOnly = 4,
        roMultiLine = 8,
        roExtended = 16,
        roUngreedy = 32,
        roDefault = roCaseless | roDotAll | roDollarEndOnly,
    };

    TRegExpr() = default;
    explicit TRegExpr(const QString& pattern, uint32_t options = roDefault);
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    // Sets a new pattern; returns false (with ErrorText) when it does not compile.
    bool SetExpression(const QString& pattern, uint32_t options = roDefault);
    bool IsValid() const { return fCode != nullptr; }
    QString ErrorText() const { return fError; }
    QString Expression() const { return fPattern; }

    // Searches Subject from the 0-based code unit Offset. The subject is kept (shared, not copied).
    // A search that runs into the matcher's limits (a pattern that backtracks without end) raises
    // ERegExprLimit instead of answering: it found neither a match nor the absence of one.
    bool Exec(const QString& subject, qsizetype offset = 0);
    // The next match after the last one; an empty match never repeats at the same place. Raises as Exec.
    bool ExecNext();

    // Groups are numbered from 1 in the order of their opening parentheses; 0 is the whole match.
    int SubExprCount() const;
    QString Match(int group) const;       // the empty text for an unmatched or absent group
    qsizetype MatchPos(int group) const;  // 0-based; -1 when unmatched
    qsizetype MatchLen(int group) const;  // 0 when unmatched
    QStringList Groups() const;           // groups 1..n as texts

    // Replaces matches in Subject; in Replacement "$n" and "${n}" insert group n, "$$" a "$".
    // All matches when All is set, else only the first. Raises as Exec.
    QString Replace(const QString& subject, const QString& replacement, bool all = true);

    // One-shot helpers with the default options.
    static bool IsMatch(const QString& pattern, const QString& subject);

private:
    bool Run(qsizetype offset, uint32_t flags);

    std::shared_ptr<const TRegExprCode> fCode;
    QString fPattern;
    QString fError;
    QString fSubject;
    void* fMatchData = nullptr;  // pcre2_match_data_16*
    bool fMatched = false;
};
