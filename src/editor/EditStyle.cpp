// Applying the common look and a named colouring description to a text view.
#include "editor/EditStyle.h"

#include "editor/SciEdit.h"

namespace {

// Long-line marker colour: red 192, green 220, blue 192.
constexpr int32_t kEdgeColour = 12639424;

}  // namespace

// A null editor is left untouched. The common look is applied first; a name other than "SAMI",
// "VEL" or "null" stops there and leaves the previous edge column, margins, widths and description
// in place.
void ApplyEditStyle(TSciEdit* Editor, const QString& aname, bool clearModified, const TEditStyleSet& styles) {
    if (!Editor) return;
    // Read before any setting. It is true only when the modified state should survive, for example
    // clearModified false on an edited text.
    const bool keep = !clearModified && Editor->GetModified();
    Editor->SetMarginLeft(2);
    Editor->SetMarginRight(2);
    Editor->SetCaretFore(0x000000);
    Editor->SetCaretPeriod(500);
    Editor->SetSelFore(true, clEditHighlightText);
    Editor->SetSelBack(true, clEditHighlight);
    Editor->HideSelection(false);
    Editor->SetWrapMode(0);
    Editor->SetEdgeMode(1);
    Editor->SetEdgeColour(kEdgeColour);

    // The match ignores case, so "sami" or "Sami" select this branch as well.
    if (aname.compare(QLatin1String("SAMI"), Qt::CaseInsensitive) == 0) {
        Editor->SetEdgeColumn(82);
        Editor->SetMarginWidthN(0, 0);
        Editor->SetMarginWidthN(1, 22);
        Editor->SetTabWidth(4);
        Editor->SetCaretWidth(2);
        Editor->SetLexerStyle(styles.SAMIStyle);
    } else if (aname.compare(QLatin1String("VEL"), Qt::CaseInsensitive) == 0) {
        Editor->SetEdgeColumn(164);
        Editor->SetMarginWidthN(0, 0);
        Editor->SetMarginWidthN(1, 22);
        Editor->SetTabWidth(2);
        Editor->SetCaretWidth(2);
        Editor->SetLexerStyle(styles.VELStyle);
    } else if (aname.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        Editor->SetEdgeColumn(164);
        Editor->SetLexerStyle(styles.NULLStyle);
    }
    // SetModified(false) marks the save point. SetModified(true) only records the flag and leaves
    // the component's modified state as it is.
    Editor->SetModified(keep);
}
