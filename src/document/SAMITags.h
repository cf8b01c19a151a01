// The loader's shared patterns, and exact hand-written matchers for the three tag patterns the loader
// tries on every tag (a regular-expression call per tag would dominate the load time of large files).
#pragma once

#include <QString>
#include <QStringView>

namespace SAMIPatterns {
extern const QString ClassRulePattern;
extern const QString SyncTagPattern;
extern const QString ParagraphClassPattern;
extern const QString ParagraphTagPattern;
extern const QString TagsOnlyPattern;
extern const QString NbspOnlyPattern;
extern const QString TrailingBrPattern;
extern const QString SyncWithTextPattern;
extern const QString BrWithTextPattern;
extern const QString LeadingBlankPattern;
extern const QString IndentedWordPattern;
extern const QString PRulePattern;
// Compiles every shared pattern once for the process (later calls find them compiled).
void CompileAll();
}  // namespace SAMIPatterns

// Same answers as SyncTagPattern; Digits is group 1 (the optionally signed number).
bool MatchSyncTag(QStringView x, QStringView& digits);
// Same answers as ParagraphTagPattern.
bool MatchParagraphTag(QStringView x);
// Same answers as ParagraphClassPattern; Cls is group 1 and Id group 3 (empty when unmatched).
bool MatchParagraphClass(QStringView x, QStringView& cls, QStringView& id);

// The first "<br>" in any case at or after From, or -1: the same answer as a caseless search, found
// with the vectorised search for "<".
qsizetype FindBrMark(QStringView text, qsizetype from = 0);

// TrailingBrPattern applied once: when it matches, the text becomes group 1 + group 3 (the last "<br>" at
// the very end goes, the line breaks after it stay). Linear; returns whether it matched.
bool RemoveTrailingBr(QString& text);
// BrWithTextPattern applied until it no longer matches (text after a "<BR>" on the same line moves to a
// line of its own), done in one linear pass instead of one pattern run per mark.
void BreakAfterBrMarks(QString& text);
