#include "host/web/DomKeys.h"

#include <array>

namespace tamo {

namespace {

struct CodeMake {
    std::string_view code;
    uint8_t make;
};

// Keys that type no character, by their make code.
// One key a line reads as the table it is.
// clang-format off
constexpr CodeMake kCodes[] = {
    {"Escape", scan::kEsc}, {"Backspace", scan::kBackspace}, {"Tab", scan::kTab},
    {"Enter", scan::kEnter}, {"NumpadEnter", scan::kEnter}, {"Space", scan::kSpace},
    {"IntlBackslash", scan::kIntlBackslash}, {"F11", scan::kF11Make}, {"F12", scan::kF12Make},
    {"Insert", scan::kInsert}, {"Home", scan::kHome}, {"PageUp", scan::kPageUp},
    {"Delete", scan::kDelete}, {"End", scan::kEnd}, {"PageDown", scan::kPageDown},
    {"ArrowRight", scan::kRight}, {"ArrowLeft", scan::kLeft}, {"ArrowDown", scan::kDown},
    {"ArrowUp", scan::kUp},
    {"NumpadMultiply", scan::kPadMultiply}, {"NumpadSubtract", scan::kPadMinus},
    {"NumpadAdd", scan::kPadPlus}, {"NumpadDecimal", scan::kDelete},
    // The keypad's digits are the cursor keys' own keys on the PC.
    {"Numpad7", scan::kHome}, {"Numpad8", scan::kUp}, {"Numpad9", scan::kPageUp},
    {"Numpad4", scan::kLeft}, {"Numpad5", scan::kPad5}, {"Numpad6", scan::kRight},
    {"Numpad1", scan::kEnd}, {"Numpad2", scan::kDown}, {"Numpad3", scan::kPageDown},
    {"Numpad0", scan::kInsert},
    {"ShiftLeft", scan::kLeftShift}, {"ShiftRight", scan::kRightShift},
    {"ControlLeft", scan::kControl}, {"AltLeft", scan::kAlt},
};

struct CodeCharacter {
    std::string_view code;
    char typed;  // on the US layout, unshifted: the key's make code is that character's
};
constexpr CodeCharacter kCharacterKeys[] = {
    {"Minus", '-'}, {"Equal", '='}, {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},
    {"Comma", ','}, {"Period", '.'}, {"Slash", '/'}, {"NumpadDivide", '/'},
};
// clang-format on

struct KeyName {
    std::string_view domKey;
    std::string_view pcName;  // as keyForName knows it
};

constexpr std::array<KeyName, 14> kNamedKeys{{
    {"Enter", "Enter"},
    {"Escape", "Esc"},
    {"Backspace", "Backspace"},
    {"Tab", "Tab"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Home", "Home"},
    {"End", "End"},
    {"Insert", "Ins"},
    {"Delete", "Del"},
}};

// "F1" to "F12" as 1 to 12; 0 for anything else.
int functionKeyNumber(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
    int number = 0;
    for (const char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 12 ? number : 0;
}

// The keys without a character that the program answers.
constexpr std::array<std::string_view, 9> kProgramKeys{
    "Enter",     "Escape",     "F1",     "ArrowUp",  "ArrowDown",
    "ArrowLeft", "ArrowRight", "PageUp", "PageDown",
};

}  // namespace

bool domKeyTaken(std::string_view key, bool ctrl, bool alt, bool meta) {
    if (ctrl || alt || meta) return false;
    for (const std::string_view named : kProgramKeys)
        if (named == key) return true;
    return key.size() == 1 && key[0] >= 32 && key[0] <= 126;
}

uint8_t domMakeCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return usMakeCode(static_cast<char>(code[3] - 'A' + 'a'));
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return usMakeCode(code[5]);
    if (const int f = functionKeyNumber(code); f >= 1 && f <= 10)
        return static_cast<uint8_t>(scan::kF1 + (f - 1));
    for (const CodeMake& entry : kCodes)
        if (entry.code == code) return entry.make;
    for (const CodeCharacter& entry : kCharacterKeys)
        if (entry.code == code) return usMakeCode(entry.typed);
    return 0;
}

std::optional<KeyStroke> domKeyStroke(std::string_view code, std::string_view key, bool shift,
                                      bool pcCapsLock) {
    for (const KeyName& named : kNamedKeys) {
        if (named.domKey != key) continue;
        std::optional<KeyStroke> stroke = keyForName(named.pcName);
        // The keypad's Enter and its arrows (Num Lock off) keep their own make codes.
        if (stroke && domMakeCode(code) != 0) stroke->makeCode = domMakeCode(code);
        return stroke;
    }
    // F12 stays the browser's (its developer tools), as it is the window's screenshot key.
    if (const int f = functionKeyNumber(key); f >= 1 && f <= 11) return keyForName(key);
    if (key.size() != 1) return std::nullopt;
    const unsigned char typed = static_cast<unsigned char>(key[0]);
    if (typed < 32 || typed > 126) return std::nullopt;
    const char c = applyCapsLock(static_cast<char>(typed), shift, pcCapsLock);
    uint8_t make = domMakeCode(code);
    if (make == 0) make = usScanCodeFor(c).value_or(0);
    return KeyStroke{{static_cast<uint8_t>(c), make}, make};
}

}  // namespace tamo
