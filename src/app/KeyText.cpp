// Key names of short cuts and the mapping between virtual keys and Qt keys.
#include "app/KeyText.h"

#include <QStringList>

namespace {

// One row of the key table: a virtual key code, the name shown for it, its Qt key and whether that
// Qt key must carry the keypad flag to match. Several rows may share one code (110 has three) so
// that more than one Qt key maps back to it; lookups by code stop at the first such row.
struct TKeyName {
    uint8_t Vk;
    const char* Text;
    Qt::Key Key;
    bool Keypad;
};

// Named keys other than letters, digits and F1..F24. The first row of a virtual key is the one
// used when turning a code into a Qt key.
constexpr TKeyName kKeys[] = {
    {vkBack, "BkSp", Qt::Key_Backspace, false},
    {vkTab, "Tab", Qt::Key_Tab, false},
    {vkReturn, "Enter", Qt::Key_Return, false},
    {vkShift, "Shift", Qt::Key_Shift, false},
    {vkControl, "Ctrl", Qt::Key_Control, false},
    {vkMenu, "Alt", Qt::Key_Alt, false},
    {19, "Pause", Qt::Key_Pause, false},
    {20, "Caps Lock", Qt::Key_CapsLock, false},
    {vkEscape, "Esc", Qt::Key_Escape, false},
    {32, "Space", Qt::Key_Space, false},
    {33, "PgUp", Qt::Key_PageUp, false},
    {34, "PgDn", Qt::Key_PageDown, false},
    {35, "End", Qt::Key_End, false},
    {36, "Home", Qt::Key_Home, false},
    {37, "Left", Qt::Key_Left, false},
    {38, "Up", Qt::Key_Up, false},
    {39, "Right", Qt::Key_Right, false},
    {40, "Down", Qt::Key_Down, false},
    {44, "Print Screen", Qt::Key_Print, false},
    {45, "Ins", Qt::Key_Insert, false},
    {46, "Del", Qt::Key_Delete, false},
    {106, "Num *", Qt::Key_Asterisk, true},
    {107, "Num +", Qt::Key_Plus, true},
    {109, "Num -", Qt::Key_Minus, true},
    {110, "Num Del", Qt::Key_Period, true},
    {110, "Num Del", Qt::Key_Delete, true},  // the same key with Num Lock off
    {110, "Num Del", Qt::Key_Comma, true},   // layouts with a decimal comma
    {vkDivide, "Num /", Qt::Key_Slash, true},
    {144, "Num Lock", Qt::Key_NumLock, false},
    {145, "Scroll Lock", Qt::Key_ScrollLock, false},
    {0xBA, ";", Qt::Key_Semicolon, false},
    {0xBB, "=", Qt::Key_Equal, false},
    {0xBC, ",", Qt::Key_Comma, false},
    {0xBD, "-", Qt::Key_Minus, false},
    {0xBE, ".", Qt::Key_Period, false},
    {0xBF, "/", Qt::Key_Slash, false},
    {0xC0, "`", Qt::Key_QuoteLeft, false},
    {0xDB, "[", Qt::Key_BracketLeft, false},
    {0xDC, "\\", Qt::Key_Backslash, false},
    {0xDD, "]", Qt::Key_BracketRight, false},
    {0xDE, "'", Qt::Key_Apostrophe, false},
};

// What Qt reports for a key pressed together with Shift on a US layout: the unshifted key.
struct TShifted {
    Qt::Key Shifted;
    Qt::Key Base;
};
// Consulted only by QtKeyToVirtualKey, after the direct and keypad lookups miss: Shift+1 arrives
// as Key_Exclam and becomes Key_1, hence code '1'; Shift+Tab arrives as Key_Backtab and becomes
// Tab.
constexpr TShifted kShifted[] = {
    {Qt::Key_Exclam, Qt::Key_1},
    {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},
    {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},
    {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Underscore, Qt::Key_Minus},
    {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Backtab, Qt::Key_Tab},
};

// Digits and capital letters are their own code, so 0x41 gives "A". Codes vkF1 (0x70) to 0x87 give
// "F1".."F24", so 0x71 gives "F2"; 96..105 give "Num 0".."Num 9". Anything else takes the text of
// the first kKeys row with that code, and a code with no row, such as 0, gives the empty text.
QString KeyName(uint8_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return QString(QChar(vk));
    if (vk >= vkF1 && vk < vkF1 + 24) return QStringLiteral("F%1").arg(vk - vkF1 + 1);
    if (vk >= vkNumpad0 && vk <= vkNumpad0 + 9) return QStringLiteral("Num %1").arg(vk - vkNumpad0);
    for (const TKeyName& k : kKeys)
        if (k.Vk == vk) return QLatin1String(k.Text);
    return QString();
}

// A single character is upper-cased first, so "j" gives 0x4A. Any other name is compared with
// KeyName of every code from 1 to 255, so it accepts exactly the texts KeyName produces. The
// lowest matching code wins: "f2" gives 0x71 and ";" gives 0xBA. An empty or unknown name gives 0.
uint8_t KeyFromName(const QString& name) {
    if (name.size() == 1) {
        const char16_t c = QChar(name[0]).toUpper().unicode();
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) return static_cast<uint8_t>(c);
    }
    for (int vk = 1; vk < 256; ++vk) {
        const QString n = KeyName(static_cast<uint8_t>(vk));
        if (!n.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0) return static_cast<uint8_t>(vk);
    }
    return 0;
}

struct TModifierText {
    uint16_t Bit;
    const char* Text;
};
// The order here is the order ShortCutToKeyText writes the prefixes in.
constexpr TModifierText kModifiers[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

}  // namespace

// Example: 0x604A holds scShift (0x2000), scCtrl (0x4000) and the key 'J' (0x4A), so it gives
// "Shift+Ctrl+J". Bits between 0x100 and 0x1FFF are not read.
QString ShortCutToKeyText(uint16_t shortCut) {
    const QString name = KeyName(static_cast<uint8_t>(shortCut & 0xFF));
    // An unnamed key gives the empty text even when modifier bits are set.
    if (name.isEmpty()) return QString();
    QString text;
    for (const TModifierText& m : kModifiers)
        if (shortCut & m.Bit) text += QLatin1String(m.Text);
    return text + name;
}

// Prefixes are peeled off pass by pass until a pass finds none. Example "ctrl+shift+j": the first
// pass strips "ctrl+", the second strips "shift+", leaving "j", so the result is 0x604A. A
// repeated prefix only sets its bit again.
uint16_t KeyTextToShortCut(const QString& text) {
    QString rest = text.trimmed();
    uint16_t mods = 0;
    for (bool found = true; found;) {
        found = false;
        for (const TModifierText& m : kModifiers) {
            const QLatin1String prefix(m.Text);
            // At least one character must remain after a prefix, so "Ctrl+" alone is not stripped;
            // it then reaches KeyFromName whole and gives 0. "Shift" alone names the Shift key
            // itself (16).
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                mods |= m.Bit;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    const uint8_t vk = KeyFromName(rest);
    // When the key cannot be read, the whole result is 0, whatever modifiers were found.
    return vk ? static_cast<uint16_t>(mods | vk) : 0;
}

// Qt codes for 0-9 and A-Z equal the virtual codes. Keypad digits move to the numeric pad range,
// so keypad Key_5 gives 96 + 5 = 101. Key_Enter gives vkReturn with or without the keypad flag.
// Rows then match only when their Keypad flag equals the given one, so keypad Key_Comma gives 110,
// while plain Key_Comma gives 0xBC.
uint8_t QtKeyToVirtualKey(Qt::Key key, bool keypad) {
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint8_t>(vkNumpad0 + (key - Qt::Key_0));
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<uint8_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint8_t>(vkF1 + (key - Qt::Key_F1));
    if (key == Qt::Key_Enter) return vkReturn;
    for (const TKeyName& k : kKeys)
        if (k.Key == key && k.Keypad == keypad) return k.Vk;
    // The second call passes false, so this recursion goes only one level deep; for example keypad
    // Key_Left gives 37.
    if (keypad) return QtKeyToVirtualKey(key, false);  // keypad arrows, Home, End... are the same keys
    // Reached only without the keypad flag. Plain Key_Asterisk has no non-keypad row, so it is
    // read as Shift+8 and gives '8'.
    for (const TShifted& s : kShifted)
        if (s.Shifted == key) return QtKeyToVirtualKey(s.Base, false);
    return 0;
}

// The reverse of KeyCombinationToShortCut. For a code with several rows, the first row decides, so
// 110 becomes Key_Period with the keypad flag. Numeric pad digits gain Qt::KeypadModifier here as
// well, so the round trip gives back the same code.
QKeyCombination ShortCutToKeyCombination(uint16_t shortCut) {
    const uint8_t vk = static_cast<uint8_t>(shortCut & 0xFF);
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift) mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl) mods |= Qt::ControlModifier;
    if (shortCut & scAlt) mods |= Qt::AltModifier;
    Qt::Key key = Qt::Key_unknown;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        key = static_cast<Qt::Key>(vk);
    else if (vk >= vkF1 && vk < vkF1 + 24)
        key = static_cast<Qt::Key>(Qt::Key_F1 + (vk - vkF1));
    else if (vk >= vkNumpad0 && vk <= vkNumpad0 + 9) {
        key = static_cast<Qt::Key>(Qt::Key_0 + (vk - vkNumpad0));
        mods |= Qt::KeypadModifier;
    } else {
        for (const TKeyName& k : kKeys)
            if (k.Vk == vk) {
                key = k.Key;
                if (k.Keypad) mods |= Qt::KeypadModifier;
                break;
            }
    }
    // A code with no mapping gives the default-built combination rather than one with Key_unknown.
    if (key == Qt::Key_unknown) return QKeyCombination();
    return QKeyCombination(mods, key);
}

uint16_t KeyCombinationToShortCut(QKeyCombination key) {
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    // The keypad flag chooses between keypad and ordinary rows. Modifiers other than Shift, Ctrl
    // and Alt are dropped. Example: Ctrl with keypad 5 gives 101 | 0x4000 = 0x4065.
    const uint8_t vk = QtKeyToVirtualKey(key.key(), mods.testFlag(Qt::KeypadModifier));
    if (!vk) return 0;
    uint16_t code = vk;
    if (mods & Qt::ShiftModifier) code |= scShift;
    if (mods & Qt::ControlModifier) code |= scCtrl;
    if (mods & Qt::AltModifier) code |= scAlt;
    return code;
}
