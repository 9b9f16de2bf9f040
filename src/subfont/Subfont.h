#pragma once
// SUBFONT: strings drawn from the BIOS character bitmaps through the styled
// lines of the screen service, transparent background.
#include <cstdint>
#include <string>

#include "platform/FarPointer.h"

namespace tamo {

class Pc;

class Subfont {
public:
    explicit Subfont(Pc& pc) : pc_(pc) {}

    // Plain 8x8 glyphs; x and y advance by n*dx and n*dy.
    void DrawFontText(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                      int16_t colour);
    static uint16_t DoubleBits(int16_t byte);
    // Video BIOS 1130h: BH=2 (8x14 table) and BH=1 (the current graphics font).
    void GetRomFontTables(uint16_t& table14Segment, uint16_t& table14Offset,
                          uint16_t& graphicsSegment, uint16_t& graphicsOffset);
    // The 8x14 table as GetRomFontTables last found it (0:0 before), for the
    // direct 8x14 text routines.
    FarPointer table14Address() const { return {table14Segment_, table14Offset_}; }

private:
    Pc& pc_;
    uint16_t table14Segment_ = 0, table14Offset_ = 0;
};

}  // namespace tamo
