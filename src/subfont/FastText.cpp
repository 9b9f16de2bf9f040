// SPDX-License-Identifier: GPL-2.0-or-later
// Each direct text routine is a glyph source and a way of laying its rows on
// scan lines; one loop writes them all.
#include "subfont/FastText.h"

#include <array>
#include <span>

#include "common/Word16.h"
#include "platform/Pc.h"
#include "platform/bios/Bios.h"
#include "subfont/Subfont.h"

namespace tamo {

namespace {

// Where glyphs come from; the value is the number of rows a glyph has.
enum class Source : uint8_t {
    Rows8 = 8,      // the text family's 8x8 table, 8 bytes a glyph
    Rows14 = 14,    // the 8x14 table GetRomFontTables found, 14 bytes a glyph
    Caller16 = 16,  // the caller's 8x16 table, 16 bytes a glyph
    Caller24 = 24,  // the caller's 16x24 table, 24 little-endian words a glyph
};

struct Layout {
    bool doubled = false;  // each glyph bit two pixels wide
    int8_t pitch = 1;      // glyph row r starts at scan line y + pitch*r
    int8_t copies = 1;     // scan lines each row is written to, one under the other
};

constexpr Layout Once{false, 1, 1};
constexpr Layout Tall{false, 2, 2};
// The lines between the rows keep what was there.
constexpr Layout Lined2{false, 2, 1};
constexpr Layout Lined3{false, 3, 1};
struct Widened {};
constexpr Widened Wide;
constexpr Layout operator|(Widened, Layout layout) {
    layout.doubled = true;
    return layout;
}

void writeText(Pc& pc, Source source, const Layout& layout, FarPointer table,
               const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
               int16_t colour) {
    Vga& vga = pc.vga();
    // All four planes take the set/reset colour; the bit mask picks the pixels.
    vga.writeSequencer(SeqIndex::MapMask, 0x0F);
    vga.writeGraphics(GcIndex::EnableSetReset, 0x0F);
    vga.writeGraphics(GcIndex::SetReset, static_cast<uint8_t>(colour & 0x0F));

    const int rows = static_cast<int>(source);
    const bool words = source == Source::Caller24;
    const int glyphBytes = words ? 2 * rows : rows;
    // 8 pixels a row make two display bytes, 16 make three; every one of them is
    // read and written back, even one whose mask is empty (x a multiple of 8, a
    // blank row), so the latches end the call holding what they always did.
    const int rowBytes = (words || layout.doubled) ? 3 : 2;
    std::array<uint8_t, 48> glyph{};
    const std::span<uint8_t> bytes(glyph.data(), static_cast<size_t>(glyphBytes));
    int16_t cx = x, cy = y;
    for (const char ch : text) {
        const int code = static_cast<uint8_t>(ch);
        // The 16x24 table starts at offset 0 of its segment, whatever the offset says.
        const uint16_t start = words ? static_cast<uint16_t>(glyphBytes * code)
                                     : static_cast<uint16_t>(table.offset + glyphBytes * code);
        pc.memory().read({table.segment, start}, bytes);
        const int shift = cx & 7;
        const int column = cx >> 3;  // floor, so that column*8 + shift = x
        for (int r = 0; r < rows; ++r) {
            uint32_t bits = 0;  // left-aligned in 16 or 24 bits
            if (words) {
                bits = static_cast<uint32_t>(glyph[static_cast<size_t>(2 * r)] |
                                             glyph[static_cast<size_t>(2 * r + 1)] << 8)
                       << 8;
            } else if (layout.doubled) {
                bits = static_cast<uint32_t>(Subfont::DoubleBits(glyph[static_cast<size_t>(r)]))
                       << 8;
            } else {
                bits = static_cast<uint32_t>(glyph[static_cast<size_t>(r)]) << 8;
            }
            bits >>= shift;
            for (int copy = 0; copy < layout.copies; ++copy) {
                const int line = cy + layout.pitch * r + copy;
                for (int i = 0; i < rowBytes; ++i) {
                    const auto mask = static_cast<uint8_t>(bits >> (8 * (rowBytes - 1 - i)));
                    const auto offset =
                        static_cast<uint16_t>(line * Vga::kBytesPerLine + column + i);
                    vga.writeGraphics(GcIndex::BitMask, mask);
                    // The read loads the latches, so the write keeps the unmasked pixels.
                    vga.readByte(offset);
                    vga.writeByte(offset, 0xFF);
                }
            }
        }
        cx = add16(cx, dx);
        cy = add16(cy, dy);
    }

    vga.writeGraphics(GcIndex::EnableSetReset, 0x00);
    vga.writeGraphics(GcIndex::BitMask, 0xFF);
    x = cx;
    y = cy;
}

}  // namespace

#define FAST_TEXT_TABLE_Rows8 subfont_.tables().rows8
#define FAST_TEXT_TABLE_Rows14 subfont_.table14Address()
#define FAST_TEXT_TABLE_Caller16 (FarPointer{tableSegment, tableOffset})
#define FAST_TEXT_TABLE_Caller24 FAST_TEXT_TABLE_Caller16
#define FAST_TEXT(name, source, layout)                                                      \
    void FastText::name(FAST_TEXT_ARGUMENTS_##source) {                                      \
        pc_.host().textDrawn(text, x, y);                                                    \
        writeText(pc_, Source::source, layout, FAST_TEXT_TABLE_##source, text, x, y, dx, dy, \
                  colour);                                                                   \
    }
#include "subfont/FastTexts.h"
#undef FAST_TEXT

}  // namespace tamo
