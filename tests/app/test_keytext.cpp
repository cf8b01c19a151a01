// Key texts of short cuts and their Qt key combinations.
#include <gtest/gtest.h>

#include "app/KeyText.h"

namespace {

// Parsing ignores case and surrounding spaces and accepts modifiers in either order. A missing or
// unknown key, an unknown modifier, or F25 past the last function key yields 0.
TEST(KeyText, TextsToCodes) {
    struct Case {
        const char* text;
        uint16_t code;
    };
    // Keypad digits run from Num 0 = 96 to Num 9 = 105. A modifier only adds its bit: Ctrl+Num 5
    // is 0x4000 | 101 = 0x4065, and Ctrl+Shift with no other key is 0x4000 | 16.
    const Case cases[] = {
        {"F1", 0x70},
        {"F2", 0x71},
        {"f12", 0x7B},
        {"F24", 0x87},
        {"Ctrl+Z", 0x405A},
        {"ctrl+z", 0x405A},
        {"Shift+Ctrl+J", 0x604A},
        {"Ctrl+Shift+J", 0x604A},
        {"Alt+F4", 0x8073},
        {"Shift+Ctrl+Alt+Del", 0xE02E},
        {"Num 0", 96},
        {"num 5", 101},
        {"NUM 9", 105},
        {"Num *", 106},
        {"Num +", 107},
        {"Num -", 109},
        {"Num Del", 110},
        {"Num /", 111},
        {"Ctrl+Num 5", 0x4065},
        {"Ctrl+Num +", 0x406B},
        {"Shift", 16},
        {"Ctrl", 17},
        {"Alt", 18},
        {"Ctrl+Shift", 0x4010},
        {"A", 0x41},
        {"z", 0x5A},
        {"0", 0x30},
        {"Space", 32},
        {"Enter", 13},
        {"Esc", 27},
        {"BkSp", 8},
        {"PgDn", 34},
        {";", 0xBA},
        {"Ctrl+[", 0x40DB},
        {" F3 ", 0x72},
        {"", 0},
        {"없음", 0},
        {"Ctrl+", 0},
        {"Ctrl+Bogus", 0},
        {"F25", 0},
        {"Hyper+A", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyTextToShortCut(QString::fromUtf8(c.text)), c.code) << c.text;
}

// Formatting uses one fixed modifier order, Shift, Ctrl, Alt. A code whose low byte has no name,
// such as 0x4007, gives an empty text even with a modifier.
TEST(KeyText, CodesToTexts) {
    struct Case {
        uint16_t code;
        const char* text;
    };
    const Case cases[] = {
        {0x71, "F2"},   {0x405A, "Ctrl+Z"},     {0x604A, "Shift+Ctrl+J"}, {0xE02E, "Shift+Ctrl+Alt+Del"},
        {101, "Num 5"}, {0x4065, "Ctrl+Num 5"}, {110, "Num Del"},         {16, "Shift"},
        {0, ""},        {0x4007, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortCutToKeyText(c.code), QString::fromUtf8(c.text)) << c.code;
}

// Every key code 1 to 255 is tried with five modifier sets. Codes without a name are skipped, and
// each named one must survive both the text round trip and the Qt-combination round trip.
TEST(KeyText, EveryNamedKeyRoundTripsWithEveryModifierSet) {
    int named = 0;
    for (int vk = 1; vk < 256; ++vk)
        for (uint16_t mods : {uint16_t(0), scShift, scCtrl, scAlt, uint16_t(scShift | scCtrl | scAlt)}) {
            const uint16_t code = static_cast<uint16_t>(vk | mods);
            const QString text = ShortCutToKeyText(code);
            if (text.isEmpty()) continue;
            ++named;
            EXPECT_EQ(KeyTextToShortCut(text), code) << text.toStdString();
            EXPECT_EQ(KeyCombinationToShortCut(ShortCutToKeyCombination(code)), code) << text.toStdString();
        }
    // The lower bound means more than 90 named keys per modifier set on average, so the test
    // cannot pass with an empty or shrunken name table.
    EXPECT_GT(named, 5 * 90);
}

TEST(KeyText, QtKeyCombinations) {
    struct Case {
        QKeyCombination key;
        uint16_t code;
    };
    // Keypad Enter and keypad Home lose the keypad flag and map to plain 13 and 36, while keypad
    // digits and operators keep their own codes. Shifted symbols map to their base key, so Shift+!
    // is Shift plus '1' (0x31), and Shift+Backtab is Shift plus Tab. Meta is dropped, and Hangul
    // has no code.
    const Case cases[] = {
        {QKeyCombination(Qt::Key_F2), 0x71},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), 0x405A},
        {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_J), 0x604A},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_5), 101},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk), 106},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Delete), 110},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), 13},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Home), 36},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Exclam), 0x2031},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Colon), 0x20BA},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), 0x2009},
        {QKeyCombination(Qt::Key_5), 0x35},
        {QKeyCombination(Qt::Key_Hangul), 0},
        {QKeyCombination(Qt::MetaModifier, Qt::Key_A), 0x41},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCombinationToShortCut(c.key), c.code) << c.code;
    EXPECT_EQ(ShortCutToKeyCombination(101), QKeyCombination(Qt::KeypadModifier, Qt::Key_5));
    EXPECT_EQ(ShortCutToKeyCombination(0x604A), QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_J));
    EXPECT_EQ(ShortCutToKeyCombination(0), QKeyCombination());
}

}  // namespace
