// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The terminal as the text-mode keyboard: one key read in raw mode, the
// terminal's own settings put back right after.
#include <optional>
#include <string_view>

#include "host/shared/Keys.h"

namespace tamo {

// What a key the terminal sent means: Enter, Esc, Backspace, Tab, printable
// characters, and the usual escape sequences of arrows, PgUp/PgDn, Home/End,
// Ins/Del and F1-F4. nullopt for Ctrl-C, Ctrl-D and anything unknown.
struct TerminalKey {
    std::optional<KeyStroke> stroke;
    bool interrupt = false;  // Ctrl-C or Ctrl-D: the user wants out
};
TerminalKey decodeTerminalKey(std::string_view bytes);

// Reads one key from `fd`, a terminal, in raw mode, restoring its settings
// afterwards, also when a signal ends the program meanwhile (it then takes its
// course once they are back). nullopt at end of input or on Ctrl-C / Ctrl-D.
std::optional<KeyStroke> readTerminalKey(int fd);

}  // namespace tamo
