#include "host/web/DomKeys.h"

#include <array>

namespace tamo {

namespace {

struct CodeMake {
    std::string_view code;
    uint8_t make;
};

// One key a line reads as the table it is.
// clang-format off
constexpr std::array<CodeMake, 49> kCodes{{
    {"Escape", scan::kEsc}, {"Backspace", scan::kBackspace}, {"Tab", scan::kTab},
    {"Enter", scan::kEnter}, {"NumpadEnter", scan::kEnter}, {"Space", scan::kSpace},
    {"Minus", 0x0C}, {"Equal", 0x0D}, {"BracketLeft", 0x1A}, {"BracketRight", 0x1B},
    {"Backslash", 0x2B}, {"Semicolon", 0x27}, {"Quote", 0x28}, {"Backquote", 0x29},
    {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35}, {"IntlBackslash", 0x56},
    {"F11", 0x57}, {"F12", 0x58},
    {"Insert", scan::kInsert}, {"Home", scan::kHome}, {"PageUp", scan::kPageUp},
    {"Delete", scan::kDelete}, {"End", scan::kEnd}, {"PageDown", scan::kPageDown},
    {"ArrowRight", scan::kRight}, {"ArrowLeft", scan::kLeft}, {"ArrowDown", scan::kDown},
    {"ArrowUp", scan::kUp},
    {"NumpadDivide", 0x35}, {"NumpadMultiply", 0x37}, {"NumpadSubtract", 0x4A},
    {"NumpadAdd", 0x4E}, {"NumpadDecimal", 0x53},
    {"Numpad7", 0x47}, {"Numpad8", 0x48}, {"Numpad9", 0x49}, {"Numpad4", 0x4B},
    {"Numpad5", 0x4C}, {"Numpad6", 0x4D}, {"Numpad1", 0x4F}, {"Numpad2", 0x50},
    {"Numpad3", 0x51}, {"Numpad0", 0x52},
    {"ShiftLeft", 0x2A}, {"ShiftRight", 0x36}, {"ControlLeft", 0x1D}, {"AltLeft", 0x38},
}};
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

constexpr uint8_t kLetterMakes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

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

}  // namespace

uint8_t domMakeCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return kLetterMakes[code[3] - 'A'];
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return static_cast<uint8_t>(code[5] == '0' ? 0x0B : 0x02 + (code[5] - '1'));
    if (const int f = functionKeyNumber(code); f >= 1 && f <= 10)
        return static_cast<uint8_t>(scan::kF1 + (f - 1));
    for (const CodeMake& entry : kCodes)
        if (entry.code == code) return entry.make;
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
