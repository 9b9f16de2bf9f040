// SPDX-License-Identifier: GPL-2.0-or-later
// The frame the hosts show: a text screen drawn from the ROM font, the shown graphics page.
#include <gtest/gtest.h>

#include "platform/bios/RomFonts.h"
#include "platform/hardware/Frame.h"
#include "support/PcFixture.h"

namespace tamo {
namespace {

// Draws through pc.screen(), then captureFrame turns the screen into one palette index per pixel,
// stored row by row, and the tests check chosen pixels and palette entries.
class FrameTest : public testing::PcFixture {};

TEST_F(FrameTest, FrameOfATextScreen) {
    pc.screen().setTextColours(14, 1);
    pc.screen().locate(2, 3);
    pc.screen().print("A", false);
    const Frame f = captureFrame(pc);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 400);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            // A glyph takes 16 bytes, one per row, with the top bit leftmost; 'A' is 65, so its
            // rows start at byte 1040.
            const bool on = romfonts::kFont8x16['A' * 16 + r] & (0x80 >> c);
            // Row 2, column 3 count from one, so the cell's corner is x 16, y 16.
            EXPECT_EQ(f.pixels[(16 + r) * 640 + 16 + c], on ? 14 : 1) << r << "," << c;
        }
    EXPECT_EQ(f.pixels[0], 0);
    EXPECT_EQ(f.palette[6], (std::array<uint8_t, 3>{170, 85, 0}));
    EXPECT_EQ(f.palette[15], (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST_F(FrameTest, FrameOfTheShownGraphicsPage) {
    pc.screen().setMode(ScreenMode::Graphics640x350);
    pc.screen().pixel(3, 2, 9);
    pc.screen().setPage(1);
    pc.screen().pixel(3, 2, 4);
    pc.vga().setPaletteRegister(4, 63);
    Frame f = captureFrame(pc);
    ASSERT_EQ(f.height, 350);
    EXPECT_EQ(f.pixels[2 * 640 + 3], 4);
    EXPECT_EQ(f.palette[4], (std::array<uint8_t, 3>{255, 255, 255}));
    // Start address 0 brings back the first page, whose 9 was left untouched by drawing on page 1.
    pc.vga().setStartAddress(0);
    f = captureFrame(pc);
    EXPECT_EQ(f.pixels[2 * 640 + 3], 9);
}

}  // namespace
}  // namespace tamo
