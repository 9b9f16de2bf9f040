// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/Keys.h"

#include <array>

#include "common/Ascii.h"

namespace tamo {

namespace {

// A `bufferedScan` of 0 stands for the make code; `strokeOf` puts that in.
constexpr PcKey fixed(std::string_view name, uint8_t make, char character = 0,
                      uint8_t bufferedScan = 0) {
    return {name, make, KeyKind::Fixed, character, 0, bufferedScan};
}
// A character of 0 marks a key that types nothing in the US layout. Such a key can still be found
// by name, but `strokeOf` gives no stroke for it.
constexpr PcKey typing(std::string_view name, uint8_t make, char character, char shifted = 0) {
    return {name, make, KeyKind::Typing, character, shifted, 0};
}
constexpr PcKey modifier(std::string_view name, uint8_t make) {
    return {name, make, KeyKind::Modifier, 0, 0, 0};
}
// A key without a character that the program answers.
constexpr PcKey answered(PcKey key) {
    // `key` is a copy, so the mark can be wrapped around another builder's result within a table
    // row.
    key.answered = true;
    return key;
}

// The PC (set 1) keyboard, US layout. A key that types a character is named by
// that character, unshifted.
// One key a row reads as the table it is.
// clang-format off
constexpr auto kPcKeys = std::to_array<PcKey>({
    answered(fixed("Esc", scan::kEsc, 27)),
    typing("1", 0x02, '1', '!'), typing("2", 0x03, '2', '@'), typing("3", 0x04, '3', '#'),
    typing("4", 0x05, '4', '$'), typing("5", 0x06, '5', '%'), typing("6", 0x07, '6', '^'),
    typing("7", 0x08, '7', '&'), typing("8", 0x09, '8', '*'), typing("9", 0x0A, '9', '('),
    typing("0", 0x0B, '0', ')'), typing("-", 0x0C, '-', '_'), typing("=", 0x0D, '=', '+'),
    fixed("Backspace", scan::kBackspace, 8),
    fixed("Tab", scan::kTab, 9),
    typing("q", 0x10, 'q', 'Q'), typing("w", 0x11, 'w', 'W'), typing("e", 0x12, 'e', 'E'),
    typing("r", 0x13, 'r', 'R'), typing("t", 0x14, 't', 'T'), typing("y", 0x15, 'y', 'Y'),
    typing("u", 0x16, 'u', 'U'), typing("i", 0x17, 'i', 'I'), typing("o", 0x18, 'o', 'O'),
    typing("p", 0x19, 'p', 'P'), typing("[", 0x1A, '[', '{'), typing("]", 0x1B, ']', '}'),
    answered(fixed("Enter", scan::kEnter, 13)),
    modifier("Ctrl", scan::kControl),
    typing("a", 0x1E, 'a', 'A'), typing("s", 0x1F, 's', 'S'), typing("d", 0x20, 'd', 'D'),
    typing("f", 0x21, 'f', 'F'), typing("g", 0x22, 'g', 'G'), typing("h", 0x23, 'h', 'H'),
    typing("j", 0x24, 'j', 'J'), typing("k", 0x25, 'k', 'K'), typing("l", 0x26, 'l', 'L'),
    typing(";", 0x27, ';', ':'), typing("'", 0x28, '\'', '"'), typing("`", 0x29, '`', '~'),
    modifier("LeftShift", scan::kLeftShift),
    typing("\\", 0x2B, '\\', '|'),
    typing("z", 0x2C, 'z', 'Z'), typing("x", 0x2D, 'x', 'X'), typing("c", 0x2E, 'c', 'C'),
    typing("v", 0x2F, 'v', 'V'), typing("b", 0x30, 'b', 'B'), typing("n", 0x31, 'n', 'N'),
    typing("m", 0x32, 'm', 'M'), typing(",", 0x33, ',', '<'), typing(".", 0x34, '.', '>'),
    typing("/", 0x35, '/', '?'),
    modifier("RightShift", scan::kRightShift),
    modifier("Alt", scan::kAlt),
    typing("Space", scan::kSpace, ' '),
    answered(fixed("F1", scan::kF1)), fixed("F2", 60), fixed("F3", 61), fixed("F4", 62), fixed("F5", 63),
    fixed("F6", 64), fixed("F7", 65), fixed("F8", 66), fixed("F9", 67), fixed("F10", scan::kF10),
    fixed("F11", scan::kF11Make, 0, scan::kF11), fixed("F12", scan::kF12Make, 0, scan::kF12),
    // The cursor keys are the keypad's keys with Num Lock off.
    fixed("Home", scan::kHome), answered(fixed("Up", scan::kUp)),
    answered(fixed("PgUp", scan::kPageUp)),
    answered(fixed("Left", scan::kLeft)), answered(fixed("Right", scan::kRight)),
    fixed("End", scan::kEnd), answered(fixed("Down", scan::kDown)),
    answered(fixed("PgDn", scan::kPageDown)),
    fixed("Ins", scan::kInsert), fixed("Del", scan::kDelete),
    // The keypad's own keys; its 5 types nothing with Num Lock off.
    typing("Pad*", scan::kPadMultiply, '*'), typing("Pad-", scan::kPadMinus, '-'),
    typing("Pad+", scan::kPadPlus, '+'), typing("Pad5", scan::kPad5, 0),
    // The key beside the left Shift of international keyboards.
    typing("Intl", scan::kIntlBackslash, 0),
});
// clang-format on

struct Alias {
    std::string_view name;
    std::string_view key;
};
// Other names for keys in the table. `keyForName` alone knows them: `pcKey` and `pcMakeCode` find
// nothing for "Escape".
constexpr Alias kAliases[] = {{"Escape", "Esc"}, {"Return", "Enter"}};

// Turns a table row into what pressing that key, unshifted, gives: the pair for the buffer and the
// code for the port. Keys that buffer nothing of their own give nullopt.
std::optional<KeyStroke> strokeOf(const PcKey& key) {
    switch (key.kind) {
        case KeyKind::Fixed: {
            // For F11 the pair carries `scan::kF11` while the stroke's make code stays
            // `scan::kF11Make`. For Home, which sets no `bufferedScan`, both are `scan::kHome`.
            const uint8_t buffered = key.bufferedScan != 0 ? key.bufferedScan : key.makeCode;
            return KeyStroke{{static_cast<uint8_t>(key.character), buffered}, key.makeCode};
        }
        case KeyKind::Typing:
            // Pad5 and Intl end here, since there is no character to buffer for them.
            if (key.character == 0) return std::nullopt;
            return KeyStroke{{static_cast<uint8_t>(key.character), key.makeCode}, key.makeCode};
        case KeyKind::Modifier:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::span<const PcKey> pcKeys() {
    // The table is a constant that lives as long as the program, so the span, and the pointers
    // `pcKey` returns into it, stay valid.
    return kPcKeys;
}

const PcKey* pcKey(std::string_view name) {
    for (const PcKey& key : kPcKeys) {
        if (equalIgnoringCase(key.name, name)) return &key;
    }
    return nullptr;
}

uint8_t pcMakeCode(std::string_view name) {
    // 0 can mean "no such key" because no row of the table has it as its make code.
    const PcKey* key = pcKey(name);
    return key ? key->makeCode : 0;
}

std::optional<uint8_t> usScanCodeFor(char c) {
    // 0 marks a missing character in the table. Without this check it would match the Space key,
    // whose `shifted` is 0.
    if (c == 0) return std::nullopt;
    // The first match wins, so the table's order matters: '*' is found as the shifted 8 (0x09)
    // before the search gets to Pad*, and '-' in the main block before Pad-. Fixed keys are passed
    // over, so the character 13 does not find Enter.
    for (const PcKey& key : kPcKeys) {
        if (key.kind == KeyKind::Typing && (key.character == c || key.shifted == c))
            return key.makeCode;
    }
    return std::nullopt;
}

std::optional<KeyStroke> keyForName(std::string_view name) {
    // A single character is taken as typed, its case kept: "A" gives the character 65 with make
    // code 0x1E, and "a" gives 97 with the same code. The table's own one-letter names are
    // therefore not looked up by `pcKey` from here.
    if (name.size() == 1) {
        auto scanCode = usScanCodeFor(name[0]);
        if (!scanCode) return std::nullopt;
        return KeyStroke{{static_cast<uint8_t>(name[0]), *scanCode}, *scanCode};
    }
    for (const Alias& alias : kAliases) {
        // The replaced name is itself no alias, so letting the loop run on changes nothing more.
        if (equalIgnoringCase(alias.name, name)) name = alias.key;
    }
    const PcKey* key = pcKey(name);
    // A known name can still give nullopt: "Ctrl" is in the table, but a modifier has no stroke.
    return key ? strokeOf(*key) : std::nullopt;
}

std::optional<KeyStroke> typedKey(unsigned char typed, uint8_t makeCode, bool shift,
                                  bool pcCapsLock) {
    // Control characters, 127 and the bytes above it are refused; Enter, Tab and the like come
    // through `keyForName` instead.
    if (typed < 32 || typed > 126) return std::nullopt;
    // A letter's case as the host typed it is thrown away and built anew from Shift and the PC's
    // Caps Lock, so the host's own Caps Lock has no say. An 'a' without Shift while the PC's Caps
    // Lock is on becomes 'A'.
    const char c = applyCapsLock(static_cast<char>(typed), shift, pcCapsLock);
    // The key really pressed comes first: a 'z' typed with make code 0x15 keeps 0x15, though the
    // US layout has it at 0x2C. With 0 given, the US key is looked up.
    const uint8_t make = makeCode != 0 ? makeCode : usMakeCode(c);
    return KeyStroke{{static_cast<uint8_t>(c), make}, make};
}

char applyCapsLock(char c, bool shift, bool capsLock) {
    if (!isAsciiLetter(c)) return c;
    // The two cancel out: Shift or Caps Lock alone gives a capital, both together or neither a
    // small letter. Digits and signs have already been returned unchanged, so Caps Lock does not
    // touch them.
    return shift != capsLock ? upperAscii(c) : lowerAscii(c);
}

}  // namespace tamo
