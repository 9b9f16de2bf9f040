// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A PC in the 640x480 mode with the text routines on it, a font of test
// glyphs of our own in its memory, and a picture of what a case expects.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Pc.h"
#include "platform/bios/RomFonts.h"
#include "subfont/Catalogue.h"
#include "subfont/FastText.h"
#include "subfont/Subfont.h"
#include "support/PcFixture.h"

namespace tamo::testing {

inline constexpr int kPaper = 8;  // neither a key cap's grey or white nor a test colour
inline constexpr int16_t kA = 14, kB = 12, kC = 9;  // the colours the cases draw in

// The test font: three tables at 1000:0000, 1000:0800 and 1000:1800, every
// glyph blank but these (all rows not named are 0):
//   'F' row 5 = FF    'B' row 5 = 01 (bit 0 only)   'W' row 5 = 81
//   'I' row 5 = 10 (an isolated pixel, column 3)    'P' row 5 = 18 (two side by side)
//   'V' rows 4 and 5 = 10 (one above the other)
//   'L' row 4 = 20, row 5 = 10 (the upper one left)  'R' row 4 = 08, row 5 = 10 (right)
//   'E' rows 0, 13 and 15 = FF (the rows some groups skip)
//   'K' row 7 = FF    'G' row 8 = FF
inline constexpr uint16_t kTable16x24Segment = 0x3000;
inline constexpr FontTables kTestTables{{0x1000, 0x0000}, {0x1000, 0x0800}, {0x1000, 0x1800}};

class Expected;

class TextRig : public PcFixture {
public:
    TextRig() {
        pc.screen().setMode(ScreenMode::Graphics640x480);
        clear();
        font = std::make_unique<Subfont>(pc, kTestTables);
        rom = std::make_unique<Subfont>(pc);
        fast = std::make_unique<FastText>(pc, *font);
        romFast = std::make_unique<FastText>(pc, *rom);
        // As a caller of the direct 8x14 routines must, first.
        uint16_t segment = 0, offset = 0, graphicsSegment = 0, graphicsOffset = 0;
        font->GetRomFontTables(segment, offset, graphicsSegment, graphicsOffset);
        rom->GetRomFontTables(segment, offset, graphicsSegment, graphicsOffset);
        const struct {
            uint8_t code;
            int row;
            uint8_t bits;
        } rows[] = {{'F', 5, 0xFF},  {'B', 5, 0x01},  {'W', 5, 0x81}, {'I', 5, 0x10},
                    {'P', 5, 0x18},  {'V', 4, 0x10},  {'V', 5, 0x10}, {'L', 4, 0x20},
                    {'L', 5, 0x10},  {'R', 4, 0x08},  {'R', 5, 0x10}, {'E', 0, 0xFF},
                    {'E', 13, 0xFF}, {'E', 15, 0xFF}, {'K', 7, 0xFF}, {'G', 8, 0xFF}};
        for (const auto& r : rows) setRow(r.code, r.row, r.bits);
        // A 16x24 table at 3000:0000 to have something to draw: each row two
        // copies side by side of a row of the ROM's 8x16 glyph.
        for (int code = 0; code < 256; ++code)
            for (int r = 0; r < 24; ++r) {
                const uint8_t bits = romfonts::kFont8x16[static_cast<size_t>(code * 16 + r % 16)];
                const auto at = static_cast<uint16_t>(48 * code + 2 * r);
                pc.memory().writeByte({kTable16x24Segment, at}, bits);
                pc.memory().writeByte({kTable16x24Segment, static_cast<uint16_t>(at + 1)}, bits);
            }
    }

    // Row `row` of glyph `code` in each test table tall enough to have it.
    void setRow(uint8_t code, int row, uint8_t bits) {
        const FarPointer tables[] = {kTestTables.rows8, kTestTables.rows14, kTestTables.rows16};
        const int heights[] = {8, 14, 16};
        for (int t = 0; t < 3; ++t) {
            if (row >= heights[t]) continue;
            pc.memory().writeByte(
                {tables[t].segment,
                 static_cast<uint16_t>(tables[t].offset + heights[t] * code + row)},
                bits);
        }
    }

    Screen& screen() { return pc.screen(); }
    void clear(int colour = kPaper) { pc.screen().fillBox(0, 0, 639, 479, colour); }
    int at(int x, int y) { return pc.screen().pointColour(x, y); }

    // Runs a routine of the catalogue on the test font (the direct 8x14 ones
    // on the ROM's, the 8x16 and 16x24 ones on the tables given).
    TextCall run(std::string_view name, const std::string& text, int16_t x, int16_t y,
                 std::vector<int16_t> further, int16_t dx = 0, int16_t dy = 0,
                 FarPointer table8x16 = {}, uint16_t table16x24 = 0) {
        const TextRoutine* routine = findTextRoutine(name);
        EXPECT_NE(routine, nullptr) << name;
        TextCall call{text, x, y, dx, dy, std::move(further)};
        if (!routine) return call;
        TextRoutines on{*font, *fast, table8x16, table16x24};
        routine->run(on, call);
        return call;
    }

    // Every pixel of the screen, row by row, straight from the planes.
    std::vector<uint8_t> snapshot() {
        const Vga& vga = pc.vga();
        const uint8_t* planes[4] = {vga.plane(0).data(), vga.plane(1).data(), vga.plane(2).data(),
                                    vga.plane(3).data()};
        std::vector<uint8_t> pixels(640 * 480);
        uint8_t* out = pixels.data();
        for (size_t offset = 0; offset < 80 * 480; ++offset)
            for (int bit = 7; bit >= 0; --bit)
                *out++ = static_cast<uint8_t>(
                    ((planes[0][offset] >> bit) & 1) | ((planes[1][offset] >> bit) & 1) << 1 |
                    ((planes[2][offset] >> bit) & 1) << 2 | ((planes[3][offset] >> bit) & 1) << 3);
        return pixels;
    }
    // The first pixels where the screen and the expectation part, "" when none.
    std::string differences(const Expected& expected);

    std::unique_ptr<Subfont> font, rom;
    std::unique_ptr<FastText> fast, romFast;
};

// What a case expects the whole screen to hold: paper (or a screen taken
// before) with rectangles, pixels and small pictures painted over it.
class Expected {
public:
    Expected() : pixels_(640 * 480, kPaper) {}
    explicit Expected(std::vector<uint8_t> before) : pixels_(std::move(before)) {}

    // Both corners included.
    Expected& rect(int x1, int y1, int x2, int y2, int colour) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) pixel(x, y, colour);
        return *this;
    }
    Expected& pixel(int x, int y, int colour) {
        if (x >= 0 && y >= 0 && x < 640 && y < 480)
            pixels_[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(colour);
        return *this;
    }
    // Rows of 'A', 'B', 'C' (the three test colours), 'g' (grey 7), 'w'
    // (white 15); anything else is left as it is.
    Expected& picture(int x, int y, const std::vector<std::string>& rows) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const int colour = colourOf(rows[r][c]);
                if (colour >= 0) pixel(x + static_cast<int>(c), y + static_cast<int>(r), colour);
            }
        return *this;
    }
    int at(int x, int y) const { return pixels_[static_cast<size_t>(y * 640 + x)]; }

private:
    static int colourOf(char ch) {
        switch (ch) {
            case 'A':
                return kA;
            case 'B':
                return kB;
            case 'C':
                return kC;
            case 'g':
                return 7;
            case 'w':
                return 15;
            default:
                return -1;
        }
    }
    std::vector<uint8_t> pixels_;
};

inline std::string TextRig::differences(const Expected& expected) {
    const std::vector<uint8_t> screen = snapshot();
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int got = screen[static_cast<size_t>(y * 640 + x)], want = expected.at(x, y);
            if (got == want) continue;
            if (count < 12)
                out << " (" << x << "," << y << ") is " << got << ", expected " << want << ";";
            ++count;
        }
    if (count > 12) out << " and " << count - 12 << " more";
    return out.str();
}

}  // namespace tamo::testing
