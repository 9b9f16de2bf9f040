#pragma once
// The keys a Wayland compositor reports, by the Linux input codes it sends
// (evdev's, the keyboard's own positions whatever its layout), named as the
// PC's keys are (host/shared/Keys.h).
#include <cstdint>
#include <string_view>

namespace tamo {

// The PC key's name of an input code; empty for a key the PC has none of.
std::string_view evdevKeyName(uint32_t code);
// The keypad's digits and point: its cursor keys while Num Lock is off.
bool evdevKeypadNumber(uint32_t code);

}  // namespace tamo
