// Each direct text routine is a glyph source and a way of laying its rows on
// scan lines; one loop writes them all.
#include "subfont/FastText.h"

#include <array>
#include <span>

#include "platform/Bios.h"
#include "platform/Pc.h"
#include "subfont/Subfont.h"
#include "subfont/Wrap16.h"

namespace tamo {

using subfont::add16;

namespace {

enum class Source : uint8_t {
    Rows8,     // the BIOS's 8x8 table, 8 bytes a glyph
    Rows14,    // the 8x14 table GetRomFontTables found, 14 bytes a glyph
    Caller16,  // the caller's 8x16 table, 16 bytes a glyph
    Caller24,  // the caller's 16x24 table, 24 little-endian words a glyph
};

struct Layout {
    Source source;
    bool doubled;   // each glyph bit two pixels wide
    int8_t pitch;   // glyph row r starts at scan line y + pitch*r
    int8_t copies;  // scan lines each row is written to, one under the other
};

constexpr Layout kOnce8{Source::Rows8, false, 1, 1};
constexpr Layout kTall8{Source::Rows8, false, 2, 2};
constexpr Layout kWideTall8{Source::Rows8, true, 2, 2};
constexpr Layout kOnce14{Source::Rows14, false, 1, 1};
constexpr Layout kTall14{Source::Rows14, false, 2, 2};
constexpr Layout kWide14{Source::Rows14, true, 1, 1};
// The lines between the rows keep what was there.
constexpr Layout kWideLined14Every2{Source::Rows14, true, 2, 1};
constexpr Layout kWideLined14Every3{Source::Rows14, true, 3, 1};
constexpr Layout kOnce16{Source::Caller16, false, 1, 1};
constexpr Layout kTall16{Source::Caller16, false, 2, 2};
constexpr Layout kWide16{Source::Caller16, true, 1, 1};
constexpr Layout kWideLined16Every2{Source::Caller16, true, 2, 1};
constexpr Layout kOnce24{Source::Caller24, false, 1, 1};

int glyphRows(Source source) {
    switch (source) {
        case Source::Rows8:
            return 8;
        case Source::Rows14:
            return 14;
        case Source::Caller16:
            return 16;
        case Source::Caller24:
        default:
            return 24;
    }
}

void writeText(Pc& pc, const Layout& layout, FarPointer table, const std::string& text, int16_t& x,
               int16_t& y, int16_t dx, int16_t dy, int16_t colour) {
    Vga& vga = pc.vga();
    // All four planes take the set/reset colour; the bit mask picks the pixels.
    vga.writeSequencer(SeqIndex::MapMask, 0x0F);
    vga.writeGraphics(GcIndex::EnableSetReset, 0x0F);
    vga.writeGraphics(GcIndex::SetReset, static_cast<uint8_t>(colour & 0x0F));

    const int rows = glyphRows(layout.source);
    const bool words = layout.source == Source::Caller24;
    const int glyphBytes = words ? 2 * rows : rows;
    // 8 pixels a row make two display bytes, 16 make three.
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
                    // A byte the row does not reach would be written back as it is.
                    if (mask == 0) continue;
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

void FastText::FastText8(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                         int16_t colour) {
    writeText(pc_, kOnce8, subfont_.tables().rows8, text, x, y, dx, dy, colour);
}
void FastText::FastText8Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour) {
    writeText(pc_, kTall8, subfont_.tables().rows8, text, x, y, dx, dy, colour);
}
void FastText::FastText8WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour) {
    writeText(pc_, kWideTall8, subfont_.tables().rows8, text, x, y, dx, dy, colour);
}
void FastText::FastText14(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour) {
    writeText(pc_, kOnce14, subfont_.table14Address(), text, x, y, dx, dy, colour);
}
void FastText::FastText14Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour) {
    writeText(pc_, kTall14, subfont_.table14Address(), text, x, y, dx, dy, colour);
}
void FastText::FastText14Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour) {
    writeText(pc_, kWide14, subfont_.table14Address(), text, x, y, dx, dy, colour);
}
void FastText::FastText14WideLined2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                    int16_t dy, int16_t colour) {
    writeText(pc_, kWideLined14Every2, subfont_.table14Address(), text, x, y, dx, dy, colour);
}
void FastText::FastText14WideLined3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                    int16_t dy, int16_t colour) {
    writeText(pc_, kWideLined14Every3, subfont_.table14Address(), text, x, y, dx, dy, colour);
}
void FastText::FastText16(uint16_t tableSegment, uint16_t tableOffset, const std::string& text,
                          int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour) {
    writeText(pc_, kOnce16, {tableSegment, tableOffset}, text, x, y, dx, dy, colour);
}
void FastText::FastText16Tall2(uint16_t tableSegment, uint16_t tableOffset, const std::string& text,
                               int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour) {
    writeText(pc_, kTall16, {tableSegment, tableOffset}, text, x, y, dx, dy, colour);
}
void FastText::FastText16Wide(uint16_t tableSegment, uint16_t tableOffset, const std::string& text,
                              int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour) {
    writeText(pc_, kWide16, {tableSegment, tableOffset}, text, x, y, dx, dy, colour);
}
void FastText::FastText16WideLined2(uint16_t tableSegment, uint16_t tableOffset,
                                    const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                    int16_t dy, int16_t colour) {
    writeText(pc_, kWideLined16Every2, {tableSegment, tableOffset}, text, x, y, dx, dy, colour);
}
void FastText::FastText24(uint16_t tableSegment, uint16_t, const std::string& text, int16_t& x,
                          int16_t& y, int16_t dx, int16_t dy, int16_t colour) {
    writeText(pc_, kOnce24, {tableSegment, 0}, text, x, y, dx, dy, colour);
}

}  // namespace tamo
