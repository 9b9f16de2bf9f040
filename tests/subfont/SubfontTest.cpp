// SPDX-License-Identifier: GPL-2.0-or-later
// DrawFontText through the styled lines, DoubleBits, GetRomFontTables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "platform/bios/RomFonts.h"
#include "subfont/Subfont.h"
#include "support/FakeHost.h"

namespace tamo::testing {
namespace {

// Draws text with the Subfont routines on an emulated PC in 640x480 graphics and reads the screen
// back pixel by pixel, against the ROM font tables or pictures worked by hand. The rig fills the
// screen with colour 8, and a pixel still holding 8 counts as unpainted, so the tests draw in 0,
// 14 or 15. The routines take the position by reference and leave it advanced, so x and y are set
// afresh before each call. A test that draws more than once clears the screen in between unless it
// wants the overlap.
constexpr int kBackground = 8;

class SubfontRig : public ::testing::Test {
protected:
    SubfontRig() {
        pc = std::make_unique<Pc>(host, fixedClock(host, testMoment()),
                                  std::make_unique<PosixDrive>("."), PcConfig{});
        // The mode has to be set before the fill, whose corners are the last pixels of 640x480.
        pc->screen().setMode(ScreenMode::Graphics640x480);
        clear();
        font = std::make_unique<Subfont>(*pc);
    }
    void clear() { pc->screen().fillBox(0, 0, 639, 479, kBackground); }
    int at(int x, int y) const { return pc->screen().pointColour(x, y); }

    // The order of these three matters: pc is built from host and font from *pc, and members are
    // destroyed in reverse, so each goes before what it was built from.
    FakeHost host;
    std::unique_ptr<Pc> pc;
    std::unique_ptr<Subfont> font;
};

TEST_F(SubfontRig, ABAtTenTwenty) {
    int16_t x = 10, y = 20;
    font->DrawFontText("AB", x, y, 8, 0, 15);
    EXPECT_EQ(x, 26);
    EXPECT_EQ(y, 20);
    // Without this flag a routine that drew nothing at all would pass the loop below.
    bool painted = false;
    for (int py = 0; py < 480; ++py) {
        for (int px = 0; px < 640; ++px) {
            if (at(px, py) == kBackground) continue;
            painted = true;
            // The first cell starts at 10 and its seven columns land on 11 to 17; the second
            // starts at 18 and lands on 19 to 25. Pixel 18 between them must stay background.
            const bool inFirst = px >= 11 && px <= 17, inSecond = px >= 19 && px <= 25;
            EXPECT_TRUE((inFirst || inSecond) && py >= 20 && py <= 27) << px << "," << py;
        }
    }
    EXPECT_TRUE(painted);
}

// Every code of the 8x8 table: column c of row r lands on (x+1+c, y+r) for
// c = 0..6; the cell's first pixel and glyph column 7 are never drawn.
TEST_F(SubfontRig, EveryGlyphLandsOnePixelRight) {
    const int16_t x0 = 100, y0 = 50;
    for (int code = 0; code < 128; ++code) {
        clear();
        int16_t x = x0, y = y0;
        // The counted string constructor makes code 0 a string of one character, where a C string
        // would end at it.
        font->DrawFontText(std::string(1, static_cast<char>(code)), x, y, 9, 0, 14);
        for (int r = 0; r < 8; ++r) {
            const uint8_t bits = romfonts::kFont8x8[static_cast<size_t>(code * 8 + r)];
            EXPECT_EQ(at(x0, y0 + r), kBackground) << code;
            for (int c = 0; c < 8; ++c) {
                // Bit 7 is the leftmost column. For 'A' (65) row 3 is byte 65 * 8 + 3 = 523, which
                // is 0xFE: columns 0 to 6 are set and x = 101 to 107 must be painted.
                const bool set = c < 7 && ((bits >> (7 - c)) & 1);
                ASSERT_EQ(at(x0 + 1 + c, y0 + r), set ? 14 : kBackground)
                    << "code " << code << " row " << r << " column " << c;
            }
        }
    }
}

// The 8x14 and 8x16 members read the tables the video BIOS names: every code,
// rows 1-12 (1-15), columns 0-6 (all eight with the 8x16 table's longer line).
TEST_F(SubfontRig, EveryGlyphOfTheTallerTables) {
    struct Group {
        const char* name;
        const uint8_t* table;
        int height, firstRow, lastRow, columns;
        // A pointer to member, so that one loop body can check both routines against their own
        // table and limits.
        void (Subfont::*member)(const std::string&, int16_t&, int16_t&, int16_t, int16_t, int16_t);
    } groups[] = {
        {"8x14", romfonts::kFont8x14.data(), 14, 1, 12, 7, &Subfont::DrawFont14Text},
        {"8x16", romfonts::kFont8x16.data(), 16, 1, 15, 8, &Subfont::DrawFont16Text},
    };
    const int16_t x0 = 100, y0 = 50;
    for (const Group& g : groups) {
        // These tables hold 256 glyphs, not 128. Where char is signed, codes from 128 arrive as
        // negative characters, and the routine must still find glyph `code`.
        for (int code = 0; code < 256; ++code) {
            clear();
            int16_t x = x0, y = y0;
            ((*font).*g.member)(std::string(1, static_cast<char>(code)), x, y, 9, 0, 14);
            for (int r = 0; r < g.height; ++r) {
                const uint8_t bits = g.table[code * g.height + r];
                // Rows outside the range are expected blank even where the table has bits set in
                // them.
                const bool drawn = r >= g.firstRow && r <= g.lastRow;
                ASSERT_EQ(at(x0, y0 + r), kBackground) << g.name << " code " << code;
                for (int c = 0; c < 8; ++c) {
                    const bool set = drawn && c < g.columns && ((bits >> (7 - c)) & 1);
                    ASSERT_EQ(at(x0 + 1 + c, y0 + r), set ? 14 : kBackground)
                        << g.name << " code " << code << " row " << r << " column " << c;
                }
            }
        }
    }
}

// Hand-worked pictures, '#' painted and '.' left alone, from x = 100 at
// y = 40. Code 8 is 0xFF 0xFF 0xE7 0xC3 0xC3 0xE7 0xFF 0xFF: every row sets
// glyph columns 0 and 7, so its first pixel column and the dropped column 7
// both show; at step 1 the second copy overdraws the first one pixel right.
TEST_F(SubfontRig, HandWorkedGlyphsAtTwoSteps) {
    // The step dx decides whether the two copies overlap: at 1 they do, at 12 five pixels lie
    // between them. Row 2 at step 1, 0xE7, paints 101-103 and 106-107, then 102-104 and 107-108,
    // giving ".####.###.": the second copy's 0 bits do not erase pixel 106.
    struct Case {
        const char* name;
        std::string text;
        int16_t dx;
        std::vector<std::string> picture;
    };
    // clang-format off
    const Case cases[] = {
        {"InverseBulletStepOne", "\x08\x08", 1, {
          ".########.",
          ".########.",
          ".####.###.",
          ".###...##.",
          ".###...##.",
          ".####.###.",
          ".########.",
          ".########."}},
        {"InverseBulletStepTwelve", "\x08\x08", 12, {
          ".#######.....#######....",
          ".#######.....#######....",
          ".###..##.....###..##....",
          ".##....#.....##....#....",
          ".##....#.....##....#....",
          ".###..##.....###..##....",
          ".#######.....#######....",
          ".#######.....#######...."}},
        {"LetterAStepTwelve", "AA", 12, {
          "...###.........###......",
          "..##.##.......##.##.....",
          ".##...##.....##...##....",
          ".#######.....#######....",
          ".##...##.....##...##....",
          ".##...##.....##...##....",
          ".##...##.....##...##....",
          "........................"}},
    };
    // clang-format on
    const int x0 = 100, y0 = 40;
    // Pins the glyph bytes the pictures were worked from, so a changed font table stops the test
    // here instead of showing up as scattered wrong pixels.
    ASSERT_EQ((std::vector<uint8_t>(&romfonts::kFont8x8[8 * 8], &romfonts::kFont8x8[9 * 8])),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF}));
    ASSERT_EQ((std::vector<uint8_t>(&romfonts::kFont8x8[65 * 8], &romfonts::kFont8x8[66 * 8])),
              (std::vector<uint8_t>{0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        int16_t x = x0, y = y0;
        font->DrawFontText(c.text, x, y, c.dx, 0, 15);
        // Each text has two characters, hence two steps.
        EXPECT_EQ(x, x0 + 2 * c.dx);
        EXPECT_EQ(y, y0);
        // The picture and a margin of four pixels round it.
        const int width = static_cast<int>(c.picture[0].size());
        for (int py = y0 - 4; py < y0 + 12; ++py) {
            for (int px = x0 - 4; px < x0 + width + 4; ++px) {
                const int r = py - y0, col = px - x0;
                // Must come before the lookup below: && stops there for the margin, where a
                // negative row or column cast to size_t would index far outside the picture.
                const bool inside = r >= 0 && r < 8 && col >= 0 && col < width;
                const bool painted =
                    inside && c.picture[static_cast<size_t>(r)][static_cast<size_t>(col)] == '#';
                EXPECT_EQ(at(px, py), painted ? 15 : kBackground)
                    << "at (" << px << ", " << py << ")";
            }
        }
    }
}

TEST_F(SubfontRig, AdvanceAndTransparency) {
    // The end position is the start (200, 100) plus one (dx, dy) for each character: "abc" at -12
    // ends at 200 - 36 = 164, and three spaces at (10, 3) end at (230, 109).
    struct Case {
        std::string text;
        int16_t dx, dy, toX, toY;
    } cases[] = {
        {"", 8, 3, 200, 100},      // nothing drawn, nothing moved
        {"   ", 10, 3, 230, 109},  // spaces paint nothing but advance
        {"abc", -12, 0, 164, 100},
        {"x", 0, -5, 200, 95},
    };
    for (const Case& c : cases) {
        clear();
        int16_t x = 200, y = 100;
        font->DrawFontText(c.text, x, y, c.dx, c.dy, 15);
        EXPECT_EQ(x, c.toX) << c.text;
        EXPECT_EQ(y, c.toY) << c.text;
        // True for the empty text and for spaces alone; the other texts are checked for their
        // advance only.
        if (c.text.find_first_not_of(' ') == std::string::npos) {
            for (int py = 90; py < 130; ++py)
                for (int px = 150; px < 260; ++px) ASSERT_EQ(at(px, py), kBackground);
        }
    }
    // The background under 0 bits keeps its colour: a shadowed text.
    clear();
    int16_t x = 300, y = 200;
    font->DrawFontText("H", x, y, 8, 0, 0);
    // The first call left x at 308, so both are set again, one pixel right and one up from the
    // black copy.
    x = 301;
    y = 199;
    font->DrawFontText("H", x, y, 8, 0, 15);
    int black = 0, white = 0, grey = 0;
    // This box holds both copies whole: their columns span 301 to 308 and their rows 199 to 207.
    for (int py = 198; py <= 208; ++py)
        for (int px = 299; px <= 310; ++px) {
            const int c = at(px, py);
            black += c == 0;
            white += c == 15;
            grey += c == kBackground;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_GT(grey, 0);
}

// The first step gives 32768, which wraps to -32768, and the second adds 8 to that. Only the
// returned position is checked, not the pixels.
TEST_F(SubfontRig, XWrapsAsASixteenBitNumber) {
    int16_t x = 32760, y = 10;
    font->DrawFontText("AB", x, y, 8, 0, 15);
    EXPECT_EQ(x, -32760);  // 32760 + 16 past 32767
}

// Of the glyph only columns 637 to 639 and rows 476 to 479 are on the screen. Clipping must not
// shorten the advance: x still moves the full 8, past the edge.
TEST_F(SubfontRig, ClippedAtTheScreenEdge) {
    int16_t x = 636, y = 476;
    font->DrawFontText("M", x, y, 8, 0, 15);
    EXPECT_EQ(at(637, 476), 15);  // "M" row 0 is 0xC6: columns 0 and 1
    EXPECT_EQ(x, 644);
}

// The 8x8 table ends at code 127, so 0xDB and 0x80 have no glyph in it, yet each still moves x by
// 8.
TEST_F(SubfontRig, HighCodesDrawNothing) {
    int16_t x = 100, y = 100;
    font->DrawFontText("\xDB\x80", x, y, 8, 0, 15);
    for (int py = 100; py < 108; ++py)
        for (int px = 100; px < 117; ++px) ASSERT_EQ(at(px, py), kBackground);
    EXPECT_EQ(x, 116);
}

TEST(DoubleBits, EachBitDoubled) {
    // Bit n becomes bits 2n and 2n + 1, so 0xA5 (10100101) gives 1100110000110011, or 0xCC33. The
    // last three inputs show that bits above the low byte are ignored: 0x100 gives 0 and -1 counts
    // as 0xFF.
    const std::pair<int16_t, uint16_t> cases[] = {
        {0x00, 0x0000}, {0x80, 0xC000}, {0x40, 0x3000},  {0x20, 0x0C00},  {0x10, 0x0300},
        {0x08, 0x00C0}, {0x04, 0x0030}, {0x02, 0x000C},  {0x01, 0x0003},  {0xFF, 0xFFFF},
        {0xA5, 0xCC33}, {0x3C, 0x0FF0}, {0x1FF, 0xFFFF}, {0x100, 0x0000}, {-1, 0xFFFF},
    };
    for (const auto& [byte, word] : cases) EXPECT_EQ(Subfont::DoubleBits(byte), word) << byte;
}

// The first pair is always the 8x14 table; the second follows the graphics
// font the BIOS has in force (the int 43h vector), whatever it is.
TEST_F(SubfontRig, RomFontTablesFromTheVideoBios) {
    struct Case {
        const char* name;
        ScreenMode mode;
        uint16_t graphicsFontHeight;  // 0: as the mode set it
        FarPointer graphics;
    } cases[] = {
        {"Mode640x480", ScreenMode::Graphics640x480, 0, kFont8x16Address},
        {"Mode640x350", ScreenMode::Graphics640x350, 0, kFont8x14Address},
        {"EightRowFontChosen", ScreenMode::Graphics640x480, 8, kFont8x8Address},
    };
    // Has to stand before the loop: the address is null until GetRomFontTables first runs, and the
    // cases below leave it filled.
    EXPECT_EQ(font->table14Address(), FarPointer{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going through text mode gives every case a real mode change, also those whose mode the
        // rig already has in force.
        pc->screen().setMode(ScreenMode::Text);
        pc->screen().setMode(c.mode);
        // Comes after setMode, which picks a graphics font of its own and would replace an earlier
        // choice.
        if (c.graphicsFontHeight != 0) pc->bios().setGraphicsFont(c.graphicsFontHeight);
        // Starting from 1 keeps an output that was never written from passing as a zero result.
        uint16_t s14 = 1, o14 = 1, sg = 1, og = 1;
        font->GetRomFontTables(s14, o14, sg, og);
        EXPECT_EQ((FarPointer{s14, o14}), kFont8x14Address);
        EXPECT_EQ((FarPointer{sg, og}), c.graphics);
        EXPECT_EQ(font->table14Address(), kFont8x14Address);
    }
}

}  // namespace
}  // namespace tamo::testing
