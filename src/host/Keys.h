#pragma once
// Keys as the PC keyboard and its BIOS deliver them: the (character, scan code)
// pair that interrupt 09h buffers, and the make code the key puts on port 60h.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/hardware/Keyboard.h"

namespace tamo {

struct KeyStroke {
    KeyPair pair;          // what the BIOS buffers
    uint8_t makeCode = 0;  // what port 60h shows (differs from the buffered scan for F11/F12)
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Make code of the US-keyboard key that types `c` (printable ASCII, 32-126).
std::optional<uint8_t> usScanCodeFor(char c);
// The same, 0 for a character no key of the US layout types.
inline uint8_t usMakeCode(char c) {
    return usScanCodeFor(c).value_or(0);
}

// One printable character, or a key name: Enter Esc Space Tab Backspace F1..F12
// Up Down Left Right PgUp PgDn Home End Ins Del (names in any letter case).
std::optional<KeyStroke> keyForName(std::string_view name);

// A letter as the BIOS gives it: Caps Lock inverts what Shift does.
char applyCapsLock(char c, bool shift, bool capsLock);

}  // namespace tamo
