// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// ROM font tables, converted at build time from Debian's console-data PC fonts
// (tools/fontgen). Glyphs are one byte a row, top row first, bit 7 leftmost.
#include <array>
#include <cstdint>

namespace tamo::romfonts {

extern const std::array<uint8_t, 128 * 8> kFont8x8;    // codes 0-127, as the PC BIOS has
extern const std::array<uint8_t, 256 * 14> kFont8x14;  // CP437
extern const std::array<uint8_t, 256 * 16> kFont8x16;  // CP437 (the VGA font)

}  // namespace tamo::romfonts
