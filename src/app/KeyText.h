// Short-cut codes and their key texts ("F2", "Shift+Ctrl+J", "Num 5"), and their Qt key combinations.
#pragma once

#include <QString>
#include <Qt>
#include <cstdint>

// A short-cut code is 16 bits: the low byte is the virtual key code; these bits add modifiers.
// 0 means no short cut. This is the form stored in the settings file.
constexpr uint16_t scShift = 0x2000;
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

// Virtual key codes the program names.
constexpr uint8_t vkBack = 8, vkTab = 9, vkReturn = 13, vkShift = 16, vkControl = 17, vkMenu = 18, vkEscape = 27;
constexpr uint8_t vkNumpad0 = 96, vkDivide = 111, vkF1 = 0x70;

// "Shift+Ctrl+Alt+" in that order, then the key's name; the empty text for 0 or an unnamed key.
QString ShortCutToKeyText(uint16_t shortCut);
// Without regard to case, modifiers in any order; an unreadable text gives 0.
uint16_t KeyTextToShortCut(const QString& text);

// The one conversion between stored short cuts and Qt keys. Numeric pad keys carry
// Qt::KeypadModifier. An unmapped code gives an empty combination, an unmapped key 0.
QKeyCombination ShortCutToKeyCombination(uint16_t shortCut);
uint16_t KeyCombinationToShortCut(QKeyCombination key);
// The virtual key of a Qt key (keypad flag for the numeric pad); 0 when it has none.
uint8_t QtKeyToVirtualKey(Qt::Key key, bool keypad);
