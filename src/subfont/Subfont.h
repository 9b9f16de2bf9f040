// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SUBFONT: strings drawn from the BIOS character bitmaps through the styled
// lines and shapes of the screen service, transparent background. Every member
// takes (text, x, y, dx, dy, colour), some further colours or a lattice step
// after them; it draws one character after another and hands x and y back
// advanced by n*dx and n*dy (the upright and dotted members subtract dy).
#include <cstdint>
#include <string>

#include "platform/hardware/FarPointer.h"

namespace tamo {

class Pc;

// Where the members find their glyphs: one byte a row, top row first, bit 7
// the leftmost pixel; code k at offset + height*k of the segment.
struct FontTables {
    FarPointer rows8;   // 8 bytes a glyph
    FarPointer rows14;  // 14 bytes a glyph
    FarPointer rows16;  // 16 bytes a glyph
};

// What follows (text, x, y, dx, dy) in each kind of member.
#define SUBFONT_ARGUMENTS_Colour int16_t colour
#define SUBFONT_ARGUMENTS_Colours2 int16_t colour, int16_t colour2
#define SUBFONT_ARGUMENTS_Colours3 int16_t colour, int16_t colour2, int16_t colour3
#define SUBFONT_ARGUMENTS_Outline int16_t colour, int16_t colour2, int16_t sx, int16_t sy
#define SUBFONT_ARGUMENTS_Filled int16_t colour, int16_t sx, int16_t sy

class Subfont {
public:
    // The BIOS's tables: the 8x8 one at F000:FA6E, the 8x14 and 8x16 ones
    // where the video BIOS says (1130h, BH = 2 and BH = 6).
    explicit Subfont(Pc& pc);
    // Tables of the caller's own, in the PC's memory.
    Subfont(Pc& pc, const FontTables& tables) : pc_(pc), tables_(tables) {}
    const FontTables& tables() const { return tables_; }

    // The members (Members.h), each
    //   void Name(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
    //             <its arguments>);
    // DrawFontText (text, x, y, dx, dy, colour) is the plain 8x8 one.
#define SUBFONT_MEMBER(name, group, style, frame, arguments)                           \
    void name(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy, \
              SUBFONT_ARGUMENTS_##arguments);
#include "subfont/Members.h"
#undef SUBFONT_MEMBER

    // The wide pattern of a glyph byte: each of its low 8 bits doubled.
    static uint16_t DoubleBits(int16_t byte);
    // Video BIOS 1130h: BH=2 (8x14 table) and BH=1 (the current graphics font).
    void GetRomFontTables(uint16_t& table14Segment, uint16_t& table14Offset,
                          uint16_t& graphicsSegment, uint16_t& graphicsOffset);
    // The 8x14 table as GetRomFontTables last found it (0:0 before), for the
    // direct 8x14 text routines.
    FarPointer table14Address() const {
        return {table14Segment_, table14Offset_};
    }

private:
    Pc& pc_;
    FontTables tables_;
    uint16_t table14Segment_ = 0, table14Offset_ = 0;
};

}  // namespace tamo
