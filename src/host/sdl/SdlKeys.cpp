// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/SdlKeys.h"

namespace tamo {

namespace {

// Names the PC key behind an SDL scancode. Letters and digits are runs of consecutive scancodes,
// so their names are cut out of a string by offset; other keys are looked up row by row in a
// table. Scancodes may share a name, as both Enter keys do, so a name does not lead back to one
// key. A separate range test picks out the keypad keys that can also type a digit or the point.
struct SdlKeyName {
    SDL_Scancode code;
    std::string_view name;
};

// One key a row reads as the table it is.
// clang-format off
constexpr SdlKeyName kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, "Esc"}, {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_MINUS, "-"}, {SDL_SCANCODE_EQUALS, "="},
    {SDL_SCANCODE_LEFTBRACKET, "["}, {SDL_SCANCODE_RIGHTBRACKET, "]"},
    {SDL_SCANCODE_BACKSLASH, "\\"}, {SDL_SCANCODE_NONUSHASH, "\\"},
    {SDL_SCANCODE_SEMICOLON, ";"}, {SDL_SCANCODE_APOSTROPHE, "'"}, {SDL_SCANCODE_GRAVE, "`"},
    {SDL_SCANCODE_COMMA, ","}, {SDL_SCANCODE_PERIOD, "."}, {SDL_SCANCODE_SLASH, "/"},
    {SDL_SCANCODE_NONUSBACKSLASH, "Intl"},
    {SDL_SCANCODE_F1, "F1"}, {SDL_SCANCODE_F2, "F2"}, {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"}, {SDL_SCANCODE_F5, "F5"}, {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"}, {SDL_SCANCODE_F8, "F8"}, {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"}, {SDL_SCANCODE_F11, "F11"}, {SDL_SCANCODE_F12, "F12"},
    {SDL_SCANCODE_INSERT, "Ins"}, {SDL_SCANCODE_HOME, "Home"}, {SDL_SCANCODE_PAGEUP, "PgUp"},
    {SDL_SCANCODE_DELETE, "Del"}, {SDL_SCANCODE_END, "End"}, {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_RIGHT, "Right"}, {SDL_SCANCODE_LEFT, "Left"}, {SDL_SCANCODE_DOWN, "Down"},
    {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_KP_DIVIDE, "/"}, {SDL_SCANCODE_KP_MULTIPLY, "Pad*"},
    {SDL_SCANCODE_KP_MINUS, "Pad-"}, {SDL_SCANCODE_KP_PLUS, "Pad+"},
    {SDL_SCANCODE_KP_ENTER, "Enter"},
    {SDL_SCANCODE_KP_7, "Home"}, {SDL_SCANCODE_KP_8, "Up"}, {SDL_SCANCODE_KP_9, "PgUp"},
    {SDL_SCANCODE_KP_4, "Left"}, {SDL_SCANCODE_KP_5, "Pad5"}, {SDL_SCANCODE_KP_6, "Right"},
    {SDL_SCANCODE_KP_1, "End"}, {SDL_SCANCODE_KP_2, "Down"}, {SDL_SCANCODE_KP_3, "PgDn"},
    {SDL_SCANCODE_KP_0, "Ins"}, {SDL_SCANCODE_KP_PERIOD, "Del"},
    {SDL_SCANCODE_LSHIFT, "LeftShift"}, {SDL_SCANCODE_RSHIFT, "RightShift"},
    {SDL_SCANCODE_LCTRL, "Ctrl"}, {SDL_SCANCODE_LALT, "Alt"},
};
// clang-format on

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "1234567890";  // SDL's order, as on the keyboard

}  // namespace

// The views point into string literals, so they stay valid for as long as the program runs.
std::string_view sdlKeyName(SDL_Scancode code) {
    // SDL numbers A to Z without gaps: C lies 2 past A and gives "c".
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return kLetters.substr(static_cast<size_t>(code - SDL_SCANCODE_A), 1);
    // 0 follows 9 in SDL's numbering, so it is the upper bound, at offset 9.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
        return kDigits.substr(static_cast<size_t>(code - SDL_SCANCODE_1), 1);
    for (const SdlKeyName& key : kSdlKeys) {
        if (key.code == code) return key.name;
    }
    return {};
}

// Relies on SDL numbering keypad 1 to 9, 0 and the point in one run; the table's keypad operators
// and Enter lie below it.
bool sdlKeypadNumber(SDL_Scancode code) {
    return code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_PERIOD;
}

}  // namespace tamo
