// The colour box of the script editor.
#include "tools/ColorBox.h"

#include <QPainter>
#include <QPixmap>

#include "document/ColorTable.h"

namespace {

// The names offered: the standard colours, then the system colours.
const char* const kColorIdents[] = {"clBlack",
                                    "clMaroon",
                                    "clGreen",
                                    "clOlive",
                                    "clNavy",
                                    "clPurple",
                                    "clTeal",
                                    "clGray",
                                    "clSilver",
                                    "clRed",
                                    "clLime",
                                    "clYellow",
                                    "clBlue",
                                    "clFuchsia",
                                    "clAqua",
                                    "clWhite",
                                    "clMoneyGreen",
                                    "clSkyBlue",
                                    "clCream",
                                    "clMedGray",
                                    "clActiveBorder",
                                    "clActiveCaption",
                                    "clAppWorkSpace",
                                    "clBackground",
                                    "clBtnFace",
                                    "clBtnHighlight",
                                    "clBtnShadow",
                                    "clBtnText",
                                    "clCaptionText",
                                    "clGradientActiveCaption",
                                    "clGradientInactiveCaption",
                                    "clGrayText",
                                    "clHighlight",
                                    "clHighlightText",
                                    "clHotLight",
                                    "clInactiveBorder",
                                    "clInactiveCaption",
                                    "clInactiveCaptionText",
                                    "clInfoBk",
                                    "clInfoText",
                                    "clMenu",
                                    "clMenuBar",
                                    "clMenuHighlight",
                                    "clMenuText",
                                    "clScrollBar",
                                    "cl3DDkShadow",
                                    "cl3DLight",
                                    "clWindow",
                                    "clWindowFrame",
                                    "clWindowText"};

// ColorToRGB's result is read with red in the low byte and blue in bits 16 to 23, so 0x0000FF
// paints pure red; the outline uses width-1 and height-1 so it stays inside the 16x12 pixmap.
QIcon Swatch(int32_t color) {
    const int32_t bgr = ColorToRGB(color);
    QPixmap pm(16, 12);
    pm.fill(QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

}  // namespace

// Items follow kColorIdents in order, each carrying its full identifier as item data.
TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
    // Twenty rows show before the popup scrolls, out of the fifty names offered.
    setMaxVisibleItems(20);
    for (const char* ident : kColorIdents) {
        // Starts at 0 and keeps that value for the swatch if IdentToColor does not write it.
        int32_t color = 0;
        IdentToColor(QLatin1String(ident), color);
        // The name as users know it, without the "cl" of the identifier.
        addItem(Swatch(color), QLatin1String(ident + 2), QLatin1String(ident));
    }
}

// Compares against the item data, the full identifier with "cl", ignoring case: "CLBTNFACE"
// selects the BtnFace item, but the displayed "BtnFace" alone does not match. The first match
// wins.
bool TColorBox::SetColorIdent(const QString& ident) {
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toString().compare(ident, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return true;
        }
    return false;
}

// Empty when no item is current, since currentData() is then an invalid QVariant.
QString TColorBox::ColorIdent() const { return currentData().toString(); }

// clWhite is the result whenever IdentToColor leaves the value unwritten.
int32_t TColorBox::Color() const {
    int32_t color = clWhite;
    IdentToColor(ColorIdent(), color);
    return color;
}
