// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Browser keyboard events as the PC keyboard sees them: the DOM `code` names
// the physical key (its make code on port 60h), the DOM `key` names what it
// types (the pair the BIOS buffers).
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/shared/Keys.h"

namespace tamo {

// The PC key (host/Keys.h) a DOM `code` names; empty when the PC has none. The
// keypad's digits and point are the cursor keys they are with Num Lock off.
// A DOM `key` of a key without a character is the `code` of its standard key
// ("ArrowUp", "Enter", "F1"), so the same names serve both.
std::string_view domKeyName(std::string_view code);

// Whether the page takes a key event from the browser: only the keys the
// program reads (its named keys and printable ASCII), never with Ctrl, Alt or
// Meta. Every other key (F5, F11, F12, Tab, ...) stays the browser's.
bool domKeyTaken(std::string_view key, bool ctrl, bool alt, bool meta);

// The PC (set 1) make code of the key a DOM `code` names; 0 when the PC has none.
uint8_t domMakeCode(std::string_view code);

// What a key press gives the PC: the keys without a character (arrows, PgUp,
// F1...) by their DOM `key` name, and printable ASCII as typed, with the PC's
// Caps Lock inverting what Shift does to letters. nullopt for keys the PC
// keyboard does not type (Shift alone, dead keys, letters outside ASCII).
std::optional<KeyStroke> domKeyStroke(std::string_view code, std::string_view key, bool shift,
                                      bool pcCapsLock);

}  // namespace tamo
