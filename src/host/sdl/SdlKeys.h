// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SDL's physical keys by the names of the PC keyboard's keys (host/Keys.h).
#include <SDL_scancode.h>

#include <string_view>

namespace tamo {

// The PC key a physical key is; empty when the PC has none. The keypad's digits
// and point are the cursor keys (Home, Up, ... Del) they are with Num Lock off.
std::string_view sdlKeyName(SDL_Scancode code);

// Whether the key types a digit or the point with the host's Num Lock on.
bool sdlKeypadNumber(SDL_Scancode code);

}  // namespace tamo
