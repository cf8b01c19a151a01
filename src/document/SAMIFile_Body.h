// The loader's body phase: the body of a SAMI text read into nodes, a large body in parts on several
// threads (SAMIFile_Body.cpp), and the paragraph tidying {loBR} does. Internal to the document folder.
#pragma once

#include <QString>

#include "document/SAMIFile.h"
#include "document/SAMIReader.h"

// Where and how the body ended.
struct TBodyEnd {
    bool Closed = false;  // met </BODY> or </SAMI>; Closing holds that tag ("</BODY>" in front of a lone "</SAMI>")
    QString Closing;
    bool SyncLike = false;          // met a tag that begins like a sync tag but is none
    TSAMIReader::TMark Stop{0, 0};  // where reading ended
};

// Reads the body from Start and appends its nodes to the document's body. With MarkLater the paragraphs
// are left unmarked for MarkParagraphs. A sync value beyond 32 bits raises EConvertError naming its
// line; the nodes before it stay in the body.
TBodyEnd ReadBody(TSAMIFile& doc, const QString& buffer, TSAMIReader::TMark start, bool markLater);

// Marks every paragraph of every sync: a clearing paragraph gets "&nbsp;", each its language mask, and
// each sync the union of its paragraphs' masks.
void MarkParagraphs(TSAMIFile& doc);

// What {loBR} does to the text of a paragraph that is not clearing: doubled "<br>" marks made one, blank
// lines dropped, a "<br>" before every break that needs one and none at the end.
void TidyBreakMarks(QString& text);
