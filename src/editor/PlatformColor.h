// Platform colour values (0x00BBGGRR, or a system colour) turned into the RGB the editing component and Qt take.
#pragma once

#include <QColor>
#include <cstdint>

// System colours are 0xFF000000 plus the index of the system colour; the settings and "style.ini" may name
// them ("WindowText", clHighlight ...). Here they follow the application palette.
constexpr int32_t clSystemColor = static_cast<int32_t>(0xFF000000);
constexpr int32_t clWindowText = clSystemColor | 8;
constexpr int32_t clWindow = clSystemColor | 5;
constexpr int32_t clBtnFace = clSystemColor | 15;
constexpr int32_t clHighlight = clSystemColor | 13;
constexpr int32_t clHighlightText = clSystemColor | 14;
constexpr int32_t clBlack = 0x000000;

// 0x00BBGGRR of a platform colour; system colours give their current palette colour.
uint32_t ColorToRGB(int32_t color);
QColor ColorToQColor(int32_t color);
// The platform colour (0x00BBGGRR) of a Qt colour.
int32_t QColorToColor(const QColor& color);
