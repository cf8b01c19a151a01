// The common look of a text view plus one of the environment's colouring descriptions, by name.
#pragma once

#include <QString>

class TSciEdit;
class TSciLexerStyle;

// The environment's three descriptions; none of them is owned here.
struct TEditStyleSet {
    const TSciLexerStyle* NULLStyle = nullptr;
    const TSciLexerStyle* SAMIStyle = nullptr;
    const TSciLexerStyle* VELStyle = nullptr;
};

// Margins, caret, selection colours and long-line marker, then by aname ("SAMI", "VEL", "null", any case)
// edge column, margins, tab and caret width and the description. With clearModified the save point is
// marked afterwards; without it the editor stays as modified as it was.
void ApplyEditStyle(TSciEdit* Editor, const QString& aname, bool clearModified, const TEditStyleSet& styles);
