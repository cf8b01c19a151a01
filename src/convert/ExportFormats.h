// More ways out of a SAMI document: the Windows Media script file (one TEXT command per sync) and the
// plain text lines of a document.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class TSAMIFile;

// The command text of one paragraph in a Windows Media script: "&amp;nbsp;" for a clearing paragraph,
// otherwise the text (without a leading paragraph tag) trimmed, its CR LF removed and escaped for an
// XML attribute. Characters XML cannot carry at all (control characters other than tab and line
// breaks, U+FFFE, U+FFFF, lone surrogates) are left out.
QString AsfCommandText(const QString& paragraphText, bool clearing);

// One language of the document (LangKind is a language mask) as the script text, every line ended by
// CR LF; empty when the document is not filled.
QString AsfScriptText(const TSAMIFile& doc, int32_t langKind);
// Writes AsfScriptText as UTF-8 with its mark, atomically. False (no file) when the document is not
// filled. Raises EFileError.
bool Write2ASFScript(const TSAMIFile& doc, const QString& fileName, int32_t langKind);

// The document's text lines: one per non-clearing paragraph (trimmed, CR LF removed, tags kept) and
// one per raw-text node, in body order.
QStringList PlainTextLines(const TSAMIFile& doc);
// Turns the document into a text document: it is loaded from its own plain text lines with no load
// options, so they become raw text.
void MakePlainTextDocument(TSAMIFile& doc);
// FileName with its extension replaced by ".txt" (added when it has none).
QString PlainTextFileName(const QString& fileName);
