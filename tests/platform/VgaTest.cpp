// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA's registers between the CPU and the planes, against hand-worked bytes.
#include "platform/hardware/Vga.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/hardware/DefaultColours.h"

namespace tamo {
namespace {

// Offset 0 holds planes F0, 0F, AA, 55 (read into the latches); offset 1 starts empty.
class VgaWrite : public ::testing::Test {
protected:
    void SetUp() override {
        const uint8_t seed[4] = {0xF0, 0x0F, 0xAA, 0x55};
        for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, 0, seed[p]);
        vga.readByte(0);
    }
    std::array<uint8_t, 4> planesAt(uint16_t offset) const {
        return {vga.planeByte(0, offset), vga.planeByte(1, offset), vga.planeByte(2, offset),
                vga.planeByte(3, offset)};
    }
    Vga vga;
};

struct WriteCase {
    const char* what;
    uint8_t mode, rotate, setReset, enable, bitMask, mapMask, value;
    std::array<uint8_t, 4> expected;
};

TEST_F(VgaWrite, WriteModesAgainstHandWorkedBytes) {
    // One case a line, so that the hand-worked bytes read as a table.
    // clang-format off
    const WriteCase cases[] = {
        {"mode 0 replace", 0, 0x00, 0, 0, 0xFF, 0x0F, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
        {"mode 0 rotate 2", 0, 0x02, 0, 0, 0xFF, 0x0F, 0x81, {0x60, 0x60, 0x60, 0x60}},
        {"mode 0 set/reset on planes 0-1", 0, 0x00, 0x05, 0x03, 0xFF, 0x0F, 0x3C, {0xFF, 0x00, 0x3C, 0x3C}},
        {"mode 0 AND latches", 0, 0x08, 0, 0, 0xFF, 0x0F, 0x3C, {0x30, 0x0C, 0x28, 0x14}},
        {"mode 0 OR through bit mask 0F", 0, 0x10, 0, 0, 0x0F, 0x0F, 0x3C, {0xFC, 0x0F, 0xAE, 0x5D}},
        {"mode 0 XOR", 0, 0x18, 0, 0, 0xFF, 0x0F, 0xFF, {0x0F, 0xF0, 0x55, 0xAA}},
        {"mode 0 map mask 0101", 0, 0x00, 0, 0, 0xFF, 0x05, 0x3C, {0x3C, 0x00, 0x3C, 0x00}},
        {"mode 1 copies the latches", 1, 0x00, 0, 0, 0x00, 0x0F, 0x12, {0xF0, 0x0F, 0xAA, 0x55}},
        {"mode 2 colour 6 through bit mask 81", 2, 0x00, 0, 0, 0x81, 0x0F, 0x06, {0x70, 0x8F, 0xAB, 0x54}},
        {"mode 2 ignores the rotate count", 2, 0x03, 0, 0, 0xFF, 0x0F, 0x09, {0xFF, 0x00, 0x00, 0xFF}},
        {"mode 3 rotated value masks set/reset", 3, 0x04, 0x09, 0x00, 0x3C, 0x0F, 0xF0, {0xFC, 0x03, 0xA2, 0x5D}},
        {"mode 0 set/reset on all planes through bit mask 18", 0, 0x00, 0x0C, 0x0F, 0x18, 0x0F, 0xFF, {0xE0, 0x07, 0xBA, 0x5D}},
        {"mode 2 colour 5 XOR latches", 2, 0x18, 0, 0, 0xFF, 0x0F, 0x05, {0x0F, 0x0F, 0x55, 0x55}},
        {"mode 3 OR, value CC under bit mask F0", 3, 0x10, 0x06, 0x00, 0xF0, 0x0F, 0xCC, {0xF0, 0xCF, 0xEA, 0x55}},
        {"mode 1 under map mask 0110", 1, 0x00, 0, 0, 0xFF, 0x06, 0x12, {0x00, 0x0F, 0xAA, 0x00}},
        {"mode 3 set/reset F under map mask 1010", 3, 0x00, 0x0F, 0x00, 0x0F, 0x0A, 0xFF, {0x00, 0x0F, 0x00, 0x5F}},
    };
    // clang-format on
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int p = 0; p < 4; ++p) vga.setPlaneByte(p, 1, 0);
        vga.writeGraphics(GcIndex::Mode, c.mode);
        vga.writeGraphics(GcIndex::DataRotate, c.rotate);
        vga.writeGraphics(GcIndex::SetReset, c.setReset);
        vga.writeGraphics(GcIndex::EnableSetReset, c.enable);
        vga.writeGraphics(GcIndex::BitMask, c.bitMask);
        vga.writeSequencer(SeqIndex::MapMask, c.mapMask);
        vga.writeByte(1, c.value);
        EXPECT_EQ(planesAt(1), c.expected);
    }
}

TEST_F(VgaWrite, ReadingLoadsTheLatchesThatMode1WritesBack) {
    // A read-then-write in mode 1 copies a byte of all four planes elsewhere.
    vga.writeGraphics(GcIndex::Mode, 1);
    vga.writeByte(0x1234, 0x00);
    EXPECT_EQ(planesAt(0x1234), planesAt(0));
}

// The two ways the direct text routines paint a glyph row into one byte that
// already shows colour 6: the latches carry the pixels outside the glyph.
TEST(Vga, GlyphRowsPaintedThroughTheLatches) {
    struct Step {
        GcIndex index;
        uint8_t value;
        bool readWrite;  // then read the byte and write `write`
        uint8_t write;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* expected;  // the byte's eight pixels, left first
    } cases[] = {
        {"write mode 2: background, then foreground under the glyph",
         {{GcIndex::Mode, 2, false, 0},
          {GcIndex::BitMask, 0xFF, true, 1},
          {GcIndex::BitMask, 0x3C, true, 14}},
         "11EEEE11"},
        {"set/reset colour under the glyph bits only",
         {{GcIndex::SetReset, 12, false, 0},
          {GcIndex::EnableSetReset, 0x0F, false, 0},
          {GcIndex::BitMask, 0x81, true, 0x00}},
         "C666666C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vga vga;
        for (int x = 0; x < 8; ++x) vga.setPixel(x, 3, 6);
        const uint16_t offset = 3 * Vga::kBytesPerLine;
        for (const Step& s : c.steps) {
            vga.writeGraphics(s.index, s.value);
            if (s.readWrite) {
                vga.readByte(offset);
                vga.writeByte(offset, s.write);
            }
        }
        std::string shown;
        for (int x = 0; x < 8; ++x) shown += "0123456789ABCDEF"[vga.pixel(x, 3)];
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(vga.pixel(0, 2), 0);  // the line above is untouched
    }
}

TEST(Vga, ReadModes) {
    Vga vga;
    const uint8_t colours[8] = {0, 5, 5, 7, 13, 5, 0, 15};
    for (int x = 0; x < 8; ++x) vga.setPixel(x, 0, colours[x]);
    // Read mode 0: the plane named by read map select.
    vga.writeGraphics(GcIndex::ReadMapSelect, 2);
    EXPECT_EQ(vga.readByte(0), 0b01111101);
    // Only its two low bits select the plane.
    vga.writeGraphics(GcIndex::ReadMapSelect, 0xFD);
    EXPECT_EQ(vga.readByte(0), 0b00010001);
    // Read mode 1: colour compare, planes outside colour don't care ignored.
    vga.writeGraphics(GcIndex::Mode, 0x08);
    vga.writeGraphics(GcIndex::ColourCompare, 5);
    struct {
        uint8_t dontCare, expected;
    } cases[] = {{0x0F, 0b01100100}, {0x07, 0b01101100}, {0x00, 0xFF}, {0x01, 0b01111101}};
    for (const auto& c : cases) {
        vga.writeGraphics(GcIndex::ColourDontCare, c.dontCare);
        EXPECT_EQ(vga.readByte(0), c.expected) << "don't care " << int(c.dontCare);
    }
}

TEST(Vga, MapMaskHasFourBitsAndOffsetsWrap) {
    Vga vga;
    vga.writeSequencer(SeqIndex::MapMask, 0xF3);
    EXPECT_EQ(vga.sequencer(SeqIndex::MapMask), 0x03);
    // Byte 80y + x/8 from a page start wraps within the 64 KiB window.
    vga.setPixel(128, 0, 9, 0xFFF0);
    EXPECT_EQ(vga.pixel(0, 0), 9);
    vga.writeByte(0xFFFF, 0xFF);
    EXPECT_EQ(vga.planeByte(0, 0xFFFF), 0xFF);
}

TEST(Vga, GenerationMovesOnlyOnVisibleChange) {
    Vga vga;
    const uint64_t start = vga.generation();
    vga.writeByte(10, 0x00);  // planes already hold 0
    vga.setPaletteRegister(6, 20);
    vga.setDac(7, vga.dac(7));
    vga.setPixel(3, 3, 0);
    EXPECT_EQ(vga.generation(), start);
    vga.writeByte(10, 0x01);
    EXPECT_GT(vga.generation(), start);
    const uint64_t afterWrite = vga.generation();
    vga.setPaletteRegister(6, 6);
    EXPECT_GT(vga.generation(), afterWrite);
}

// The registers and the DAC a mode set loads show the 16 colours the rest of
// the system (pictures, the page's text) takes for the default palette.
TEST(Vga, DefaultPaletteShowsTheSixteenColours) {
    Vga vga;
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(vga.shownColour(i), kDefaultColours[i]) << int(i);
    // Colour 6 is brown, not the dark yellow of the DAC's entry 6.
    EXPECT_EQ(vga.shownColour(6), (std::array<uint8_t, 3>{170, 85, 0}));
    EXPECT_EQ(vga.dac(6), (Rgb6{42, 42, 0}));
    // A palette changed by hand comes back with the next reset.
    vga.setPaletteRegister(1, 63);
    EXPECT_EQ(vga.shownColour(1), kDefaultColours[15]);
    vga.resetPalette();
    EXPECT_EQ(vga.shownColour(1), kDefaultColours[1]);
}

TEST(Vga, MonochromeStatusTogglesOnlyWithHercules) {
    auto bit7Changes = [](Vga& vga) {
        const uint8_t first = vga.readMonochromeStatus() & 0x80;
        for (int i = 0; i < 32; ++i)
            if ((vga.readMonochromeStatus() & 0x80) != first) return true;
        return false;
    };
    Vga plain;
    EXPECT_FALSE(bit7Changes(plain));
    Vga withCard;
    withCard.setHerculesPresent(true);
    EXPECT_TRUE(bit7Changes(withCard));
}

}  // namespace
}  // namespace tamo
