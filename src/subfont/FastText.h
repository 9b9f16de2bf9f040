// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The direct text routines: glyphs of the BIOS tables, or of a table the
// caller passes by segment and offset, written straight into the planar
// display memory a byte at a time through the VGA's set/reset and bit mask.
// Only the glyph's set pixels change; x and y come back advanced by n*dx and
// n*dy. Nothing is clipped: display offsets are 16-bit and wrap inside the
// planes, so a glyph past the right edge goes on at the left of the next scan
// lines and one past the bottom lands in the memory after the visible screen
// (and, further still, at the top of it).
#include <cstdint>
#include <string>

namespace tamo {

class Pc;
class Subfont;

// What the routines of each glyph source take.
// clang-format off
#define FAST_TEXT_ARGUMENTS_Rows8 \
    const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour
#define FAST_TEXT_ARGUMENTS_Rows14 FAST_TEXT_ARGUMENTS_Rows8
#define FAST_TEXT_ARGUMENTS_Caller16 \
    uint16_t tableSegment, uint16_t tableOffset, const std::string& text, int16_t& x, \
    int16_t& y, int16_t dx, int16_t dy, int16_t colour
#define FAST_TEXT_ARGUMENTS_Caller24 FAST_TEXT_ARGUMENTS_Caller16
// clang-format on

class FastText {
public:
    // The 8x8 routines read the 8-row table `subfont` reads; the 8x14 routines
    // the table its GetRomFontTables last found.
    FastText(Pc& pc, const Subfont& subfont) : pc_(pc), subfont_(subfont) {}

    // The routines (FastTexts.h). A caller's 8x16 table has code k at
    // tableOffset + 16k of tableSegment; a 16x24 table starts at offset 0 of
    // tableSegment, whatever tableOffset says, and gives each glyph 48 bytes,
    // each row a little-endian word whose bit 15 is its leftmost pixel.
#define FAST_TEXT(name, source, layout) void name(FAST_TEXT_ARGUMENTS_##source);
#include "subfont/FastTexts.h"
#undef FAST_TEXT

private:
    Pc& pc_;
    const Subfont& subfont_;
};

}  // namespace tamo
