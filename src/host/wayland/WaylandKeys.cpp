/*
 * Turns the Linux input code of a key into the name the PC keyboard knows it by, and picks out the
 * keypad keys that Num Lock switches between digits and cursor keys. One constant table pairs
 * codes with names and a lookup walks it in order; a separate test lists the keypad codes. Neither
 * keeps any state, so calls may come in any order.
 */
#include "host/wayland/WaylandKeys.h"

#include <linux/input-event-codes.h>

namespace tamo {

namespace {

// A code has one row, but a name may have several: KEY_HOME and KEY_KP7 both give "Home", so a
// name cannot be turned back into one code.
struct EvdevKeyName {
    uint32_t code;
    std::string_view name;
};

// One key a row reads as the table it is.
// clang-format off
constexpr EvdevKeyName kEvdevKeys[] = {
    {KEY_ESC, "Esc"}, {KEY_BACKSPACE, "Backspace"}, {KEY_TAB, "Tab"},
    {KEY_ENTER, "Enter"}, {KEY_SPACE, "Space"},
    {KEY_1, "1"}, {KEY_2, "2"}, {KEY_3, "3"}, {KEY_4, "4"}, {KEY_5, "5"},
    {KEY_6, "6"}, {KEY_7, "7"}, {KEY_8, "8"}, {KEY_9, "9"}, {KEY_0, "0"},
    {KEY_Q, "q"}, {KEY_W, "w"}, {KEY_E, "e"}, {KEY_R, "r"}, {KEY_T, "t"}, {KEY_Y, "y"},
    {KEY_U, "u"}, {KEY_I, "i"}, {KEY_O, "o"}, {KEY_P, "p"},
    {KEY_A, "a"}, {KEY_S, "s"}, {KEY_D, "d"}, {KEY_F, "f"}, {KEY_G, "g"}, {KEY_H, "h"},
    {KEY_J, "j"}, {KEY_K, "k"}, {KEY_L, "l"},
    {KEY_Z, "z"}, {KEY_X, "x"}, {KEY_C, "c"}, {KEY_V, "v"}, {KEY_B, "b"}, {KEY_N, "n"},
    {KEY_M, "m"},
    {KEY_MINUS, "-"}, {KEY_EQUAL, "="}, {KEY_LEFTBRACE, "["}, {KEY_RIGHTBRACE, "]"},
    {KEY_BACKSLASH, "\\"}, {KEY_SEMICOLON, ";"}, {KEY_APOSTROPHE, "'"}, {KEY_GRAVE, "`"},
    {KEY_COMMA, ","}, {KEY_DOT, "."}, {KEY_SLASH, "/"}, {KEY_102ND, "Intl"},
    {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"},
    {KEY_F6, "F6"}, {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"},
    {KEY_F11, "F11"}, {KEY_F12, "F12"},
    {KEY_INSERT, "Ins"}, {KEY_HOME, "Home"}, {KEY_PAGEUP, "PgUp"},
    {KEY_DELETE, "Del"}, {KEY_END, "End"}, {KEY_PAGEDOWN, "PgDn"},
    {KEY_RIGHT, "Right"}, {KEY_LEFT, "Left"}, {KEY_DOWN, "Down"}, {KEY_UP, "Up"},
    {KEY_KPSLASH, "/"}, {KEY_KPASTERISK, "Pad*"}, {KEY_KPMINUS, "Pad-"}, {KEY_KPPLUS, "Pad+"},
    {KEY_KPENTER, "Enter"},
    {KEY_KP7, "Home"}, {KEY_KP8, "Up"}, {KEY_KP9, "PgUp"},
    {KEY_KP4, "Left"}, {KEY_KP5, "Pad5"}, {KEY_KP6, "Right"},
    {KEY_KP1, "End"}, {KEY_KP2, "Down"}, {KEY_KP3, "PgDn"},
    {KEY_KP0, "Ins"}, {KEY_KPDOT, "Del"},
    {KEY_LEFTSHIFT, "LeftShift"}, {KEY_RIGHTSHIFT, "RightShift"},
    {KEY_LEFTCTRL, "Ctrl"}, {KEY_LEFTALT, "Alt"},
};
// clang-format on

}  // namespace

// The view points at a string literal of the table, so it stays valid for the whole run.
std::string_view evdevKeyName(uint32_t code) {
    for (const EvdevKeyName& key : kEvdevKeys)
        if (key.code == code) return key.name;
    // Keys without a row, such as the right Ctrl and Alt, end here.
    return {};
}

bool evdevKeypadNumber(uint32_t code) {
    // The codes are listed singly as they are not one run: KEY_KPMINUS and KEY_KPPLUS lie between
    // the digits, and a range test would take them in.
    switch (code) {
        case KEY_KP0:
        case KEY_KP1:
        case KEY_KP2:
        case KEY_KP3:
        case KEY_KP4:
        case KEY_KP5:
        case KEY_KP6:
        case KEY_KP7:
        case KEY_KP8:
        case KEY_KP9:
        case KEY_KPDOT:
            return true;
        default:
            return false;
    }
}

}  // namespace tamo
