// SUBFONT's plain 8x8 member and the two toolkit helpers the family leans on.
#include "subfont/Subfont.h"

#include <span>

#include "common/Word16.h"
#include "platform/Bios.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

// The 8x8 ROM table holds codes 0-127 only; higher codes have no glyph here.
std::span<const uint8_t> glyph8x8(Bios& bios, uint8_t code) {
    if (code >= 128) return {};
    const FarPointer at{kFont8x8Address.segment,
                        static_cast<uint16_t>(kFont8x8Address.offset + 8 * code)};
    return bios.memoryAt(at, 8);
}

}  // namespace

void Subfont::DrawFontText(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour) {
    Screen& screen = pc_.screen();
    for (const char ch : text) {
        const auto glyph = glyph8x8(pc_.bios(), static_cast<uint8_t>(ch));
        for (size_t r = 0; r < glyph.size() && r < 8; ++r) {
            // Narrow pattern: bit 15 stays clear, so the line's first pixel is
            // never painted and glyph column 7 falls off its end.
            const auto pattern = static_cast<uint16_t>(glyph[r] * 128);
            if (pattern == 0) continue;
            const int row = y + static_cast<int>(r);
            screen.line(x + 7, row, x, row, colour, pattern);
        }
        x = add16(x, dx);
        y = add16(y, dy);
    }
}

uint16_t Subfont::DoubleBits(int16_t byte) {
    uint16_t result = 0;
    for (int k = 7; k >= 0; --k) {
        if ((static_cast<uint16_t>(byte) >> k) & 1) result |= static_cast<uint16_t>(3u << (2 * k));
    }
    return result;
}

void Subfont::GetRomFontTables(uint16_t& table14Segment, uint16_t& table14Offset,
                               uint16_t& graphicsSegment, uint16_t& graphicsOffset) {
    const FarPointer table14 = pc_.bios().characterTable(2);   // 1130h, BH=2
    const FarPointer graphics = pc_.bios().characterTable(1);  // 1130h, BH=1: int 43h
    table14Segment = table14.segment;
    table14Offset = table14.offset;
    graphicsSegment = graphics.segment;
    graphicsOffset = graphics.offset;
    table14Segment_ = table14.segment;
    table14Offset_ = table14.offset;
}

}  // namespace tamo
