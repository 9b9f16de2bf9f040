// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/DomKeys.h"

namespace tamo {

namespace {

// Pairs a browser's key string with a PC key's name. Letters and digits have no row, as domKeyName
// works them out from the string itself.
struct DomKeyName {
    std::string_view code;
    std::string_view name;
};

// One key a row reads as the table it is.
// clang-format off
constexpr DomKeyName kDomKeys[] = {
    {"Escape", "Esc"}, {"Backspace", "Backspace"}, {"Tab", "Tab"}, {"Enter", "Enter"},
    {"Space", "Space"},
    {"Minus", "-"}, {"Equal", "="}, {"BracketLeft", "["}, {"BracketRight", "]"},
    {"Backslash", "\\"}, {"Semicolon", ";"}, {"Quote", "'"}, {"Backquote", "`"},
    {"Comma", ","}, {"Period", "."}, {"Slash", "/"},
    {"IntlBackslash", "Intl"},
    {"F1", "F1"}, {"F2", "F2"}, {"F3", "F3"}, {"F4", "F4"}, {"F5", "F5"}, {"F6", "F6"},
    {"F7", "F7"}, {"F8", "F8"}, {"F9", "F9"}, {"F10", "F10"}, {"F11", "F11"}, {"F12", "F12"},
    {"Insert", "Ins"}, {"Home", "Home"}, {"PageUp", "PgUp"},
    {"Delete", "Del"}, {"End", "End"}, {"PageDown", "PgDn"},
    {"ArrowRight", "Right"}, {"ArrowLeft", "Left"}, {"ArrowDown", "Down"}, {"ArrowUp", "Up"},
    {"NumpadDivide", "/"}, {"NumpadMultiply", "Pad*"}, {"NumpadSubtract", "Pad-"},
    {"NumpadAdd", "Pad+"}, {"NumpadEnter", "Enter"}, {"NumpadDecimal", "Del"},
    {"Numpad7", "Home"}, {"Numpad8", "Up"}, {"Numpad9", "PgUp"},
    {"Numpad4", "Left"}, {"Numpad5", "Pad5"}, {"Numpad6", "Right"},
    {"Numpad1", "End"}, {"Numpad2", "Down"}, {"Numpad3", "PgDn"},
    {"Numpad0", "Ins"},
    {"ShiftLeft", "LeftShift"}, {"ShiftRight", "RightShift"},
    {"ControlLeft", "Ctrl"}, {"AltLeft", "Alt"},
};
// clang-format on

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
// The position is the value: '7' - '0' is 7, which picks "7". Reordering this or kLetters would
// name the wrong keys.
constexpr std::string_view kDigits = "0123456789";

}  // namespace

std::string_view domKeyName(std::string_view code) {
    // The length is tested first, so code[3] exists when it is read. "KeyQ" gives 'Q' - 'A' = 16
    // and so "q": letters are named in lower case.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return kLetters.substr(static_cast<size_t>(code[3] - 'A'), 1);
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return kDigits.substr(static_cast<size_t>(code[5] - '0'), 1);
    for (const DomKeyName& key : kDomKeys) {
        if (key.code == code) return key.name;
    }
    return {};
}

bool domKeyTaken(std::string_view key, bool ctrl, bool alt, bool meta) {
    // This comes first because Ctrl+C arrives with the plain `key` "c", which the next test would
    // take as a typed letter.
    if (hostShortcut(ctrl, alt, meta)) return false;
    // One byte is one ASCII character, the space included; a character outside ASCII is longer in
    // UTF-8 and goes on to the lookup by name.
    if (key.size() == 1) return key[0] >= 32 && key[0] <= 126;
    const PcKey* named = pcKey(domKeyName(key));
    return named && named->answered;
}

// Keys that share a name share a make code: "Numpad8" and "ArrowUp" both become "Up".
uint8_t domMakeCode(std::string_view code) {
    return pcMakeCode(domKeyName(code));
}

std::optional<KeyStroke> domKeyStroke(std::string_view code, std::string_view key, bool shift,
                                      bool pcCapsLock) {
    const uint8_t make = domMakeCode(code);
    // The character comes from `key` and the make code from `code`: on a layout with Y and Z
    // swapped, the key at "KeyY" types z with the make code of y.
    if (key.size() == 1)
        return typedKey(static_cast<unsigned char>(key[0]), make, shift, pcCapsLock);
    const std::string_view name = domKeyName(key);
    const PcKey* named = pcKey(name);
    // F12 stays the browser's (its developer tools), as it is the window's screenshot key.
    if (!named || named->kind != KeyKind::Fixed || name == "F12") return std::nullopt;
    // The name decides the pair. A `make` of 0 means the position is unknown, and the stroke then
    // keeps the make code keyForName gave it.
    std::optional<KeyStroke> stroke = keyForName(name);
    // The keypad's Enter and its arrows (Num Lock off) keep their own make codes.
    if (stroke && make != 0) stroke->makeCode = make;
    return stroke;
}

}  // namespace tamo
