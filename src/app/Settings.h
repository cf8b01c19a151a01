// Every setting of the program, declared once: section, key, type and default.
#pragma once

#include <span>

enum class TSettingType {
    stInteger,     // decimal integer
    stBoolean,     // written 0/1; any integer other than 0 reads as true
    stText,        // free text
    stColor,       // colour text: a colour name, "#RRGGBB" or "RRGGBB"
    stColorIdent,  // platform colour identifier without its "cl" prefix ("Window", "BtnFace")
    stKeyText,     // short-cut key text ("F2", "Shift+Ctrl+J", "Num 5")
};

// One row of the settings table. Code reads and writes a setting through its row, never by a key
// string of its own; the settings window is built against the same rows.
struct TSetting {
    const char* Section;
    const char* Key;
    TSettingType Type;
    const char* Default;
};

namespace cfg {

using enum TSettingType;

// [Calvetta]
inline constexpr TSetting LOG_LEVEL{"Calvetta", "LOG_LEVEL", stInteger, "1"};        // 0 none, 1, 2, 5 full
inline constexpr TSetting LOG_KEEP_CNT{"Calvetta", "LOG_KEEP_CNT", stInteger, "7"};  // daily log files kept
inline constexpr TSetting AUTO_SAVE{"Calvetta", "AUTO_SAVE", stBoolean, "1"};  // on: a crash costs at most one interval
inline constexpr TSetting AUTO_SAVE_SECONDS{"Calvetta", "AUTO_SAVE_SECONDS", stInteger, "20"};
inline constexpr TSetting CHECKBR{"Calvetta", "CHECKBR", stBoolean, "1"};
inline constexpr TSetting INSERTNL{"Calvetta", "INSERTNL", stBoolean, "1"};
inline constexpr TSetting MIN{"Calvetta", "MIN", stInteger, "800"};   // ms
inline constexpr TSetting MAX{"Calvetta", "MAX", stInteger, "8000"};  // ms
inline constexpr TSetting MAX_CHAR_PER_LINE{"Calvetta", "MAX_CHAR_PER_LINE", stInteger, "50"};
inline constexpr TSetting DELAY{"Calvetta", "DELAY", stInteger, "-500"};          // ms
inline constexpr TSetting DELAY_END{"Calvetta", "DELAY_END", stInteger, "-500"};  // ms
inline constexpr TSetting ADD_DEL{"Calvetta", "ADD_DEL", stInteger, "200"};       // ms
inline constexpr TSetting DELCLEAR{"Calvetta", "DELCLEAR", stInteger, "0"};       // ms
inline constexpr TSetting TING{"Calvetta", "TING", stBoolean, "1"};
inline constexpr TSetting SetCurLineMiddleF2{"Calvetta", "SetCurLineMiddleF2", stBoolean, "0"};
inline constexpr TSetting SetCurLineMiddleF3{"Calvetta", "SetCurLineMiddleF3", stBoolean, "1"};
// Press-and-hold spotting: while on, its key (ONHOLDSPOT) stamps a caption's sync when pressed and its clearing
// sync when released, and takes the key from the macro slot that shares it.
inline constexpr TSetting HOLD_SPOT{"Calvetta", "HOLD_SPOT", stBoolean, "0"};
inline constexpr TSetting MOVE_INTERVAL{"Calvetta", "MOVE_INTERVAL", stInteger, "5000"};  // ms
// A jump (F4/F5) lands on the key frame nearest its target when that lies this close (ms), else on the exact frame;
// 0 always seeks the exact frame.
inline constexpr TSetting JUMP_KEY_TOLERANCE{"Calvetta", "JUMP_KEY_TOLERANCE", stInteger, "250"};
inline constexpr TSetting ASPECT_RATIO{"Calvetta", "ASPECT_RATIO", stInteger, "0"};
inline constexpr TSetting CAPTION_VIEW_POS{"Calvetta", "CAPTION_VIEW_POS", stBoolean, "0"};
inline constexpr TSetting USE_ALTER_WINDOW{"Calvetta", "USE_ALTER_WINDOW", stInteger, "0"};
inline constexpr TSetting ALTER_WINDOW_HEIGHT{"Calvetta", "ALTER_WINDOW_HEIGHT", stInteger, "90"};  // pixels
inline constexpr TSetting OUTLINE_COLOR{"Calvetta", "OUTLINE_COLOR", stColor, "#0F0F0F"};
// 1: the caption over the picture is laid out in the film's pixels and grows and shrinks with the picture;
// 0: it keeps the chosen size on the screen whatever the film's resolution and the picture's size.
inline constexpr TSetting CAPTION_SCALE{"Calvetta", "CAPTION_SCALE", stBoolean, "0"};
inline constexpr TSetting FONT_NAME{"Calvetta", "FONT_NAME", stText, "굴림"};
inline constexpr TSetting FONT_SIZE{"Calvetta", "FONT_SIZE", stInteger, "10"};  // points
inline constexpr TSetting FONT_CHARSET{"Calvetta", "FONT_CHARSET", stInteger, "129"};
inline constexpr TSetting FONT_COLOR{"Calvetta", "FONT_COLOR", stColorIdent, "WindowText"};
inline constexpr TSetting BACK_COLOR{"Calvetta", "BACK_COLOR", stColorIdent, "Window"};
inline constexpr TSetting SYNTAX_COLOR{"Calvetta", "SYNTAX_COLOR", stInteger, "1"};
inline constexpr TSetting SYNC_TIMER{"Calvetta", "SYNC_TIMER", stInteger, "50"};     // ms
inline constexpr TSetting SYNC_MARGIN{"Calvetta", "SYNC_MARGIN", stInteger, "120"};  // ms
inline constexpr TSetting VOLUME{"Calvetta", "VOLUME", stInteger, "100"};
inline constexpr TSetting DivXG400LOAD{"Calvetta", "DivXG400LOAD", stBoolean, "0"};
inline constexpr TSetting FFDSHOW_V_LOAD{"Calvetta", "FFDSHOW_V_LOAD", stBoolean, "0"};
inline constexpr TSetting FFDSHOW_A_LOAD{"Calvetta", "FFDSHOW_A_LOAD", stBoolean, "0"};
inline constexpr TSetting VELSWITCH_LOAD{"Calvetta", "VELSWITCH_LOAD", stBoolean, "1"};
inline constexpr TSetting FORCE_LOADING{"Calvetta", "FORCE_LOADING", stBoolean, "0"};
inline constexpr TSetting CHECK_UPDATE{"Calvetta", "CHECK_UPDATE", stBoolean, "1"};
// The server asked for the newest build at start (HTTP, "GET /calvetta/version"). No server is
// named until the project runs one: an empty host asks nobody.
inline constexpr TSetting UPDATE_HOST{"Calvetta", "UPDATE_HOST", stText, ""};
inline constexpr TSetting UPDATE_PORT{"Calvetta", "UPDATE_PORT", stInteger, "80"};
// "DEFAULT", "UNICODE" or "UTF-8"; any other text counts as "UTF-8".
inline constexpr TSetting ENCODING{"Calvetta", "ENCODING", stText, "UTF-8"};
inline constexpr TSetting MOVIE_FOLDER{"Calvetta", "MOVIE_FOLDER", stText, ""};
inline constexpr TSetting SAMI_FOLDER{"Calvetta", "SAMI_FOLDER", stText, ""};
inline constexpr TSetting W_LEFT{"Calvetta", "W_LEFT", stInteger, "0"};
inline constexpr TSetting W_TOP{"Calvetta", "W_TOP", stInteger, "0"};
inline constexpr TSetting W_WIDTH{"Calvetta", "W_WIDTH", stInteger, "858"};
inline constexpr TSetting W_HEIGHT{"Calvetta", "W_HEIGHT", stInteger, "650"};
inline constexpr TSetting W_STATE{"Calvetta", "W_STATE", stInteger, "0"};  // 2 when maximised
inline constexpr TSetting W_SPLIT1{"Calvetta", "W_SPLIT1", stInteger, "400"};
inline constexpr TSetting W_SPLIT2{"Calvetta", "W_SPLIT2", stInteger, "88"};
// The audio lane under the video: shown, its window in ms (Ctrl+wheel), stamps snapping to where speech starts.
inline constexpr TSetting WAVE_LANE{"Calvetta", "WAVE_LANE", stBoolean, "1"};
inline constexpr TSetting WAVE_SPAN{"Calvetta", "WAVE_SPAN", stInteger, "10000"};
inline constexpr TSetting WAVE_SNAP{"Calvetta", "WAVE_SNAP", stBoolean, "0"};
// Timing to the picture, counted in frames of the film: stamps and lane drags within SHOT_ZONE frames of a shot change
// snap to it (a start onto the cut, an end SHOT_END frames before it); the timing check wants MIN_GAP frames between
// a clear and the next caption and reads at most READ_SPEED_KO Korean syllables or READ_SPEED_EN other characters
// a second.
inline constexpr TSetting SHOT_SNAP{"Calvetta", "SHOT_SNAP", stBoolean, "0"};
inline constexpr TSetting SHOT_ZONE{"Calvetta", "SHOT_ZONE", stInteger, "12"};
inline constexpr TSetting SHOT_END{"Calvetta", "SHOT_END", stInteger, "2"};
inline constexpr TSetting MIN_GAP{"Calvetta", "MIN_GAP", stInteger, "2"};
inline constexpr TSetting READ_SPEED_KO{"Calvetta", "READ_SPEED_KO", stInteger, "12"};
inline constexpr TSetting READ_SPEED_EN{"Calvetta", "READ_SPEED_EN", stInteger, "17"};
// Shot changes on the lane: how readily a change of picture counts as a new shot, 1 (only the clearest) to 10.
inline constexpr TSetting SHOT_SENSITIVITY{"Calvetta", "SHOT_SENSITIVITY", stInteger, "5"};
// Misspelt caption words marked in both views, each paragraph in its class's language. On where a dictionary is
// installed: without one nothing is checked whatever it says.
inline constexpr TSetting SPELL_CHECK{"Calvetta", "SPELL_CHECK", stBoolean, "1"};

// [HOTKEY]: whether the configurable short cuts are in force, and the twelve short cuts in order.
inline constexpr TSetting REMAP_HOTKEY{"HOTKEY", "REMAP_HOTKEY", stBoolean, "0"};
inline constexpr TSetting ONHELP{"HOTKEY", "ONHELP", stKeyText, "F1"};
inline constexpr TSetting ONSYNC{"HOTKEY", "ONSYNC", stKeyText, "F2"};
inline constexpr TSetting ONCLEARSYNC{"HOTKEY", "ONCLEARSYNC", stKeyText, "F3"};
inline constexpr TSetting ONPRE{"HOTKEY", "ONPRE", stKeyText, "F4"};
inline constexpr TSetting ONAFTER{"HOTKEY", "ONAFTER", stKeyText, "F5"};
inline constexpr TSetting ONPAUSE{"HOTKEY", "ONPAUSE", stKeyText, "F6"};
inline constexpr TSetting ONLASTSYNC{"HOTKEY", "ONLASTSYNC", stKeyText, "F7"};
inline constexpr TSetting ONSETSAMI{"HOTKEY", "ONSETSAMI", stKeyText, "F8"};
inline constexpr TSetting ONHEADER{"HOTKEY", "ONHEADER", stKeyText, "F9"};
inline constexpr TSetting ONUNDO{"HOTKEY", "ONUNDO", stKeyText, "Ctrl+Z"};
inline constexpr TSetting ONMOVEMOVIE{"HOTKEY", "ONMOVEMOVIE", stKeyText, "Ctrl+J"};
inline constexpr TSetting ONMOVESAMI{"HOTKEY", "ONMOVESAMI", stKeyText, "Shift+Ctrl+J"};
inline constexpr TSetting ONHOLDSPOT{"HOTKEY", "ONHOLDSPOT", stKeyText, "Ctrl+F2"};  // only while HOLD_SPOT is on
// ShortCut1 .. ShortCut12 of the environment, in order.
inline constexpr const TSetting* ShortCutKeys[12] = {&ONHELP,   &ONSYNC,  &ONCLEARSYNC, &ONPRE,
                                                     &ONAFTER,  &ONPAUSE, &ONLASTSYNC,  &ONSETSAMI,
                                                     &ONHEADER, &ONUNDO,  &ONMOVEMOVIE, &ONMOVESAMI};

// [SHORTKEY]: the texts that these hot keys insert.
inline constexpr TSetting SHORTKEY_CTRL_8{"SHORTKEY", "CTRL+8", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_9{"SHORTKEY", "CTRL+9", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_0{"SHORTKEY", "CTRL+0", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F1{"SHORTKEY", "CTRL+F1", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F2{"SHORTKEY", "CTRL+F2", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F3{"SHORTKEY", "CTRL+F3", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F4{"SHORTKEY", "CTRL+F4", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F5{"SHORTKEY", "CTRL+F5", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F6{"SHORTKEY", "CTRL+F6", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F7{"SHORTKEY", "CTRL+F7", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F8{"SHORTKEY", "CTRL+F8", stText, ""};
inline constexpr TSetting SHORTKEY_CTRL_F9{"SHORTKEY", "CTRL+F9", stText, ""};
inline constexpr const TSetting* ShortKeys[12] = {
    &SHORTKEY_CTRL_8,  &SHORTKEY_CTRL_9,  &SHORTKEY_CTRL_0,  &SHORTKEY_CTRL_F1, &SHORTKEY_CTRL_F2, &SHORTKEY_CTRL_F3,
    &SHORTKEY_CTRL_F4, &SHORTKEY_CTRL_F5, &SHORTKEY_CTRL_F6, &SHORTKEY_CTRL_F7, &SHORTKEY_CTRL_F8, &SHORTKEY_CTRL_F9};

// [ScriptEditor]
inline constexpr TSetting SE_FONT_NAME{"ScriptEditor", "FONT_NAME", stText, "돋움체"};
inline constexpr TSetting SE_FONT_SIZE{"ScriptEditor", "FONT_SIZE", stInteger, "10"};  // points
inline constexpr TSetting SE_BACK_COLOR{"ScriptEditor", "BACK_COLOR", stColorIdent, "BtnFace"};
inline constexpr TSetting SE_W_LEFT{"ScriptEditor", "W_LEFT", stInteger, "0"};
inline constexpr TSetting SE_W_TOP{"ScriptEditor", "W_TOP", stInteger, "0"};
inline constexpr TSetting SE_W_WIDTH{"ScriptEditor", "W_WIDTH", stInteger, "800"};
inline constexpr TSetting SE_W_HEIGHT{"ScriptEditor", "W_HEIGHT", stInteger, "600"};
inline constexpr TSetting SE_W_SPLIT1{"ScriptEditor", "W_SPLIT1", stInteger, "180"};
inline constexpr TSetting SE_W_SPLIT2{"ScriptEditor", "W_SPLIT2", stInteger, "120"};

// [CustomColor]: the custom colours of the colour dialogs and the font colour list, "A" to "P".
inline constexpr TSetting CustomColorA{"CustomColor", "A", stColor, "white"};
inline constexpr TSetting CustomColorB{"CustomColor", "B", stColor, "white"};
inline constexpr TSetting CustomColorC{"CustomColor", "C", stColor, "white"};
inline constexpr TSetting CustomColorD{"CustomColor", "D", stColor, "white"};
inline constexpr TSetting CustomColorE{"CustomColor", "E", stColor, "white"};
inline constexpr TSetting CustomColorF{"CustomColor", "F", stColor, "white"};
inline constexpr TSetting CustomColorG{"CustomColor", "G", stColor, "white"};
inline constexpr TSetting CustomColorH{"CustomColor", "H", stColor, "white"};
inline constexpr TSetting CustomColorI{"CustomColor", "I", stColor, "white"};
inline constexpr TSetting CustomColorJ{"CustomColor", "J", stColor, "white"};
inline constexpr TSetting CustomColorK{"CustomColor", "K", stColor, "white"};
inline constexpr TSetting CustomColorL{"CustomColor", "L", stColor, "white"};
inline constexpr TSetting CustomColorM{"CustomColor", "M", stColor, "white"};
inline constexpr TSetting CustomColorN{"CustomColor", "N", stColor, "white"};
inline constexpr TSetting CustomColorO{"CustomColor", "O", stColor, "white"};
inline constexpr TSetting CustomColorP{"CustomColor", "P", stColor, "white"};
inline constexpr const TSetting* CustomColors[16] = {&CustomColorA, &CustomColorB, &CustomColorC, &CustomColorD,
                                                     &CustomColorE, &CustomColorF, &CustomColorG, &CustomColorH,
                                                     &CustomColorI, &CustomColorJ, &CustomColorK, &CustomColorL,
                                                     &CustomColorM, &CustomColorN, &CustomColorO, &CustomColorP};

}  // namespace cfg

// Every row above, in the order of the shipped settings file. A new setting is declared above and
// listed here; the tests check the shipped file against this list.
std::span<const TSetting* const> SettingsTable();
