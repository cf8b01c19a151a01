// Colour-name table and the platform colour identifiers.
#include "document/ColorTable.h"

#include <array>

#include "document/Errors.h"
#include "document/uTimeCode.h"

namespace {

// CSS named colours as 0xRRGGBB, in table order.
struct TNamedColor {
    // Lowercase, so that Lookup, which lowers its input before searching, finds it.
    const char* Name;
    // Red in the high byte and blue in the low byte, the reverse of the values stored elsewhere in
    // this file.
    uint32_t Rgb;
};
// Each entry becomes, in the TColorTable constructor, a name mapped to "$00BBGGRR". For example,
// coral 0xFF7F50 turns into "$00507FFF". Aqua and cyan, and fuchsia and magenta, give the same
// text.
constexpr TNamedColor kCssColors[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// Swaps the low and high bytes and keeps the middle one, dropping any fourth byte. For example,
// 0x800000 becomes 0x000080. Applying it twice gives back the input, so it serves for both
// directions.
constexpr int32_t Bgr(uint32_t rgb) {
    return static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Platform colour identifiers with their values, in the order the platform searches them.
struct TColorIdent {
    // Compared case-insensitively by IdentToColor, and returned exactly as written by
    // ColorToIdent.
    const char* Ident;
    // Either a Bgr value with red in the low byte, a Sys value, or clDefault or clNone.
    int32_t Value;
};
// ColorToRGB recognises these values by all the bits of clSystemColor being set, and reads the
// index back from the low byte.
constexpr int32_t Sys(int index) { return clSystemColor | index; }
// ColorToIdent takes the first entry with an equal value, so the order here decides which name a
// shared value gets.
constexpr TColorIdent kColorIdents[] = {
    {"clBlack", Bgr(0x000000)},
    {"clMaroon", Bgr(0x800000)},
    {"clGreen", Bgr(0x008000)},
    {"clOlive", Bgr(0x808000)},
    {"clNavy", Bgr(0x000080)},
    {"clPurple", Bgr(0x800080)},
    {"clTeal", Bgr(0x008080)},
    {"clGray", Bgr(0x808080)},
    {"clSilver", Bgr(0xC0C0C0)},
    {"clRed", Bgr(0xFF0000)},
    {"clLime", Bgr(0x00FF00)},
    {"clYellow", Bgr(0xFFFF00)},
    {"clBlue", Bgr(0x0000FF)},
    {"clFuchsia", Bgr(0xFF00FF)},
    {"clAqua", Bgr(0x00FFFF)},
    {"clWhite", Bgr(0xFFFFFF)},
    {"clMoneyGreen", Bgr(0xC0DCC0)},
    {"clSkyBlue", Bgr(0xA6CAF0)},
    {"clCream", Bgr(0xFFFBF0)},
    {"clMedGray", Bgr(0xA0A0A4)},
    {"clActiveBorder", Sys(10)},
    {"clActiveCaption", Sys(2)},
    {"clAppWorkSpace", Sys(12)},
    {"clBackground", Sys(1)},
    {"clBtnFace", Sys(15)},
    {"clBtnHighlight", Sys(20)},
    {"clBtnShadow", Sys(16)},
    {"clBtnText", Sys(18)},
    {"clCaptionText", Sys(9)},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", Sys(27)},
    {"clGradientInactiveCaption", Sys(28)},
    {"clGrayText", Sys(17)},
    {"clHighlight", Sys(13)},
    {"clHighlightText", Sys(14)},
    {"clHotLight", Sys(26)},
    {"clInactiveBorder", Sys(11)},
    {"clInactiveCaption", Sys(3)},
    {"clInactiveCaptionText", Sys(19)},
    {"clInfoBk", Sys(24)},
    {"clInfoText", Sys(23)},
    {"clMenu", Sys(4)},
    {"clMenuBar", Sys(30)},
    {"clMenuHighlight", Sys(29)},
    {"clMenuText", Sys(7)},
    {"clNone", clNone},
    {"clScrollBar", Sys(0)},
    {"cl3DDkShadow", Sys(21)},
    {"cl3DLight", Sys(22)},
    {"clWindow", Sys(5)},
    {"clWindowFrame", Sys(6)},
    {"clWindowText", Sys(8)},
};

// A classic light scheme (0xRRGGBB by system colour index) for when no GUI palette is installed.
constexpr std::array<uint32_t, 31> kClassicScheme = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// A function-local static, so it is built on first use. It stays empty until
// SetSystemColorResolver is called, and ColorToRGB then uses kClassicScheme instead.
std::function<int32_t(int)>& Resolver() {
    static std::function<int32_t(int)> resolver;
    return resolver;
}

// True for an empty string. Lookup checks that the length is six before calling it.
bool IsHexDigits(const QString& s) {
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

// "$00" + BB + GG + RR from a text whose characters at from, from+2, from+4 hold RR, GG, BB.
QString SwapToBgr(const QString& s, int from) {
    // For example, "#FF8000" with from 1 yields "$000080FF". The letters are upper-cased like the
    // texts the constructor builds.
    return (QStringLiteral("$00") + s.mid(from + 4, 2) + s.mid(from + 2, 2) + s.mid(from, 2)).toUpper();
}

// Not owned. Whoever calls SetProcessColorTable keeps the table alive; null means
// ProcessColorTable hands out its built-in table.
const TColorTable* gProcessTable = nullptr;

}  // namespace

// A linear scan with exact comparison. On false, ident keeps whatever it held.
bool ColorToIdent(int32_t color, QString& ident) {
    for (const TColorIdent& c : kColorIdents)
        if (c.Value == color) {
            ident = QLatin1String(c.Ident);
            return true;
        }
    return false;
}

// "CLRED" finds clRed as well. On false, color is left unchanged.
bool IdentToColor(const QString& ident, int32_t& color) {
    for (const TColorIdent& c : kColorIdents)
        if (ident.compare(QLatin1String(c.Ident), Qt::CaseInsensitive) == 0) {
            color = c.Value;
            return true;
        }
    return false;
}

QString ColorToString(int32_t color) {
    QString ident;
    if (ColorToIdent(color, ident)) return ident;
    // When no identifier matches, the result is "$" plus the eight uppercase hex digits of the bit
    // pattern. For example, 0x00563412 gives "$00563412".
    return QStringLiteral("$%1").arg(static_cast<uint32_t>(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Identifiers are tried before numbers. A text that is neither throws EConvertError with the text
// quoted.
int32_t StringToColor(const QString& text) {
    int32_t color = 0;
    if (IdentToColor(text, color)) return color;
    if (!TryStrToInt(text, color))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return color;
}

int32_t ColorToRGB(int32_t color) {
    // The system colour case needs every bit of clSystemColor set. The low byte is the index into
    // the platform palette.
    if ((color & clSystemColor) == clSystemColor) {
        const int index = color & 0xFF;
        if (Resolver()) {
            const int32_t rgb = Resolver()(index);
            // A negative answer from the resolver means it has no colour for that index, so the
            // classic scheme is used.
            if (rgb >= 0) return rgb & 0xFFFFFF;
        }
        // Indexes past the 31 scheme entries give 0. Bgr puts the scheme's 0xRRGGBB into the same
        // byte order as plain colour values.
        return index < static_cast<int>(kClassicScheme.size()) ? Bgr(kClassicScheme[index]) : 0;
    }
    // A plain colour only loses its top byte.
    return color & 0xFFFFFF;
}

void SetSystemColorResolver(std::function<int32_t(int)> resolver) { Resolver() = std::move(resolver); }

// fNames keeps table order, and fTable maps each lowercase name to "$00BBGGRR". The default colour
// is not set here.
TColorTable::TColorTable() {
    fNames.reserve(std::size(kCssColors));
    fTable.reserve(std::size(kCssColors));
    for (const TNamedColor& c : kCssColors) {
        const QString name = QLatin1String(c.Name);
        fNames.append(name);
        fTable.insert(name,
                      QStringLiteral("$%1").arg(static_cast<uint32_t>(Bgr(c.Rgb)), 8, 16, QLatin1Char('0')).toUpper());
    }
}

// The checks run in this order: empty, then "#", then a name, then six bare hex digits, each
// falling back to the default. A "#" text needs more than six characters, and only characters 1 to
// 6 are read. For example, "#F80" gives the default, while "#FF8000" and "ff8000" both give
// "$000080FF".
QString TColorTable::Lookup(const QString& htmlCode) const {
    if (htmlCode.isEmpty()) return fDefaultColor;
    if (htmlCode.startsWith(QLatin1Char('#'))) return htmlCode.size() > 6 ? SwapToBgr(htmlCode, 1) : fDefaultColor;
    const auto it = fTable.constFind(htmlCode.toLower());
    if (it != fTable.constEnd()) return it.value();
    if (htmlCode.size() == 6 && IsHexDigits(htmlCode)) return SwapToBgr(htmlCode, 0);
    return fDefaultColor;
}

int32_t TColorTable::ToColor(const QString& htmlCode) const {
    const QString text = Lookup(htmlCode);
    // "#" texts are not tested for hexadecimal digits; one that has none still means the default colour.
    bool ok = false;
    // Skips the "$". For example, "$000080FF" becomes 0x80FF. If the default text cannot be parsed
    // either, the result is 0.
    const uint32_t v = text.mid(1).toUInt(&ok, 16);
    return ok ? static_cast<int32_t>(v) : static_cast<int32_t>(fDefaultColor.mid(1).toUInt(nullptr, 16));
}

// Drops "$00" and leaves the six digits BBGGRR.
QString TColorTable::ToPascal(const QString& htmlCode) const { return Lookup(htmlCode).mid(3); }

// Tries the identifier without "cl" first. For example, clRed gives "Red"; Lookup lowers it to
// "red", which yields "$000000FF", or 0xFF, equal to clRed's value, so "Red" is returned.
// Otherwise "$00BBGGRR" is reordered into "#RRGGBB".
QString TColorTable::ToHtml(int32_t color) const {
    QString text = ColorToString(color);
    if (text.startsWith(QLatin1String("cl")))
        text = text.mid(2);
    else
        text = QLatin1Char('#') + text.mid(7, 2) + text.mid(5, 2) + text.mid(3, 2);
    // The round trip fails for names that are not CSS colours (such as "BtnFace") and for values
    // with a nonzero top byte. These are written from ColorToRGB as lowercase "#rrggbb", with the
    // low byte first.
    if (ToColor(text) == color) return text;
    const int32_t rgb = ColorToRGB(color);
    return QStringLiteral("#%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// Kept in the same "$XXXXXXXX" form as the table values, so Lookup can return it as it is.
void TColorTable::SetDefaultColor(int32_t color) {
    fDefaultColor = QStringLiteral("$%1").arg(static_cast<uint32_t>(color), 8, 16, QLatin1Char('0')).toUpper();
}

// The installed table if there is one; otherwise a function-local static table built on the first
// call.
const TColorTable& ProcessColorTable() {
    if (gProcessTable) return *gProcessTable;
    static const TColorTable builtIn;
    return builtIn;
}

// The pointer is only stored, not owned. Passing nullptr brings back the built-in table.
void SetProcessColorTable(const TColorTable* table) { gProcessTable = table; }
