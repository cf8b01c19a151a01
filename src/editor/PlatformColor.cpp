// System colour indices mapped onto the application palette.
#include "editor/PlatformColor.h"

#include <QApplication>
#include <QPalette>

namespace {

QPalette::ColorRole RoleOfSystemColor(int index, QPalette::ColorGroup& group) {
    group = QPalette::Active;
    switch (index) {
        case 5:   // window
        case 4:   // menu
        case 30:  // menu bar
            return QPalette::Base;
        case 8:  // window text
        case 7:  // menu text
        case 9:  // caption text
            return QPalette::Text;
        case 13:  // highlight
        case 29:  // menu highlight
        case 2:   // active caption
        case 27: return QPalette::Highlight;
        case 14:  // highlight text
            return QPalette::HighlightedText;
        case 15:  // button face
        case 1:   // desktop
        case 12:  // application work space
        case 0:   // scroll bar
        case 10:
        case 11:
        case 3:
        case 28: return QPalette::Button;
        case 16:  // button shadow
            return QPalette::Mid;
        case 21:  // 3-D dark shadow
        case 6:   // window frame
            return QPalette::Shadow;
        case 17:  // grey text
        case 19: group = QPalette::Disabled; return QPalette::Text;
        case 18:  // button text
            return QPalette::ButtonText;
        case 20:  // button highlight
            return QPalette::Light;
        case 22:  // 3-D light
            return QPalette::Midlight;
        case 23:  // tool tip text
            return QPalette::ToolTipText;
        case 24:  // tool tip background
            return QPalette::ToolTipBase;
        case 26:  // hot light
            return QPalette::Link;
        default: return QPalette::Window;
    }
}

}  // namespace

QColor ColorToQColor(int32_t color) {
    if (color < 0) {
        QPalette::ColorGroup group;
        QPalette::ColorRole role = RoleOfSystemColor(color & 0xFF, group);
        return QApplication::palette().color(group, role);
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

uint32_t ColorToRGB(int32_t color) {
    if (color >= 0) return static_cast<uint32_t>(color) & 0xFFFFFF;
    return static_cast<uint32_t>(QColorToColor(ColorToQColor(color)));
}

int32_t QColorToColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }
