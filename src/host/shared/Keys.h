// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The PC keyboard's keys, each named once: the make code a key puts on port 60h
// and the (character, scan code) pair that interrupt 09h buffers for it. The
// hosts name their own keys by these names; a script's key names are these.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/hardware/Keyboard.h"

namespace tamo {

struct KeyStroke {
    KeyPair pair;          // what the BIOS buffers
    uint8_t makeCode = 0;  // what port 60h shows (differs from the buffered scan for F11/F12)
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

enum class KeyKind : uint8_t {
    Fixed,     // buffers the same pair whatever the layout: controls, F-keys, cursor keys
    Typing,    // buffers the character the layout types, under the key's make code
    Modifier,  // Shift, Ctrl, Alt: buffer nothing
};

struct PcKey {
    std::string_view name;
    uint8_t makeCode = 0;
    KeyKind kind = KeyKind::Fixed;
    // Fixed: the character it buffers (0 for none). Typing: the US layout's
    // character, unshifted (0 for a key the US layout has none on).
    char character = 0;
    char shifted = 0;          // Typing: the US layout's character with Shift
    uint8_t bufferedScan = 0;  // 0: the make code; F11 and F12 are buffered as 85h/86h
    // Fixed: the program answers it (its keys without a character: Enter,
    // Esc, F1, the arrows, PgUp, PgDn); a host that shares its keys with
    // others (the page) takes only these and the characters.
    bool answered = false;
};

// Every key, each once; the main block's keys before the keypad's, so that a
// character the keypad also types belongs to its main key.
std::span<const PcKey> pcKeys();

// The key of that name (any letter case), nullptr for none.
const PcKey* pcKey(std::string_view name);
// Its make code, 0 for no key of that name.
uint8_t pcMakeCode(std::string_view name);

// Make code of the US-keyboard key that types `c` (printable ASCII, 32-126).
std::optional<uint8_t> usScanCodeFor(char c);
// The same, 0 for a character no key of the US layout types.
inline uint8_t usMakeCode(char c) {
    return usScanCodeFor(c).value_or(0);
}

// One printable character, or a key name: Enter Esc Space Tab Backspace F1..F12
// Up Down Left Right PgUp PgDn Home End Ins Del Pad* Pad- Pad+ (names in any
// letter case; Escape and Return too).
std::optional<KeyStroke> keyForName(std::string_view name);

// A character a host's layout typed, as the BIOS buffers it: printable ASCII
// only, with the PC's Caps Lock inverting what Shift does to letters, under the
// make code of the key pressed (0: the US key of that character).
std::optional<KeyStroke> typedKey(unsigned char typed, uint8_t makeCode, bool shift,
                                  bool pcCapsLock);

// A letter as the BIOS gives it: Caps Lock inverts what Shift does.
char applyCapsLock(char c, bool shift, bool capsLock);

// Keys pressed with Ctrl, Alt or the system key are the host's shortcuts (the
// window's, the browser's), never the program's: the PC's BIOS would give
// other codes for them than the ones the program answers.
inline bool hostShortcut(bool ctrl, bool alt, bool meta) {
    return ctrl || alt || meta;
}

}  // namespace tamo
