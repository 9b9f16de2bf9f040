// SPDX-License-Identifier: GPL-2.0-or-later
// The BIOS: what detection sees for each adapter, mode sets, fonts, data area.
#include "host/shared/PosixDrive.h"
#include "platform/bios/Bios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "platform/bios/RomFonts.h"
#include "support/FakeHost.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::fixedClock;

// The adapter test the program runs at start-up, over this PC's answers.
int detectAdapter(Pc& pc) {
    int flags = 0;
    // Bit 7 is sampled once, then compared on up to 32768 further reads. Only a bit that changes
    // marks a Hercules card and adds 1, so a steady level, whether high or low, counts as no card.
    // That 1 is the difference between 32 for vga and 33 for vga+hercules.
    const uint8_t first = pc.vga().readMonochromeStatus() & 0x80;
    for (int i = 0; i < 32768; ++i)
        if ((pc.vga().readMonochromeStatus() & 0x80) != first) {
            flags += 1;
            break;
        }
    // Offset 0x63 holds the low byte of the CRT controller port, so 0xB4 stands for port 0x3B4 and
    // 0xD4 for 0x3D4.
    const bool monoPort = (pc.bios().peekData(0x63)) == 0xB4;
    Registers r;
    r.ax = 0x1A00;
    pc.bios().displayCombination(r);
    // AL comes back as 0x1A only where the BIOS knows the display combination call, so BL means
    // nothing without that check. Code 7 is a VGA with a monochrome display and 8 one with a
    // colour display.
    if (r.al() == 0x1A && (r.bx & 0xFF) == 7) return flags + (monoPort ? 16 : 512);
    if (r.al() == 0x1A && (r.bx & 0xFF) == 8) return flags + (monoPort ? 16 : 32);
    Registers e;
    e.ax = 0x1200;
    e.bx = 0x0010;
    pc.bios().egaConfiguration(e);
    // BL goes in as 0x10 and is left so when no EGA answers; a changed BL therefore means that BH
    // and CL hold valid answers.
    if ((e.bx & 0xFF) != 0x10) {
        const bool bothSwitches = (e.cx & 0x06) == 0x06;
        const bool colour = (e.bx >> 8) == 0;
        if (bothSwitches && colour) return flags + 256;
        // With both switch bits set and a monochrome answer, neither return is taken and control
        // goes on to the port test below.
        if (!bothSwitches) return flags + (colour ? 8 : 4);
    }
    if (monoPort) return flags;
    Registers again;
    again.ax = 0x1A00;
    pc.bios().displayCombination(again);
    if (again.al() != 0x1A) return flags + 2;
    // The mcga profile ends here: its code is neither 7 nor 8, the EGA call leaves BL at 0x10 and
    // the port is 0x3D4, so code 0x0B gives 64.
    return flags + ((again.bx & 0xFF) == 0x0B ? 64 : 128);
}

TEST(BiosAdapter, DetectionSeesEachProfile) {
    struct {
        const char* name;
        uint16_t flags;
        uint16_t crtPort;
    } cases[] = {{"vga", 32, 0x3D4},
                 {"ega", 8, 0x3D4},
                 {"mcga", 64, 0x3D4},
                 {"vga+hercules", 33, 0x3D4},
                 {"none", 0, 0x3B4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        PcConfig config;
        config.adapter = *parseAdapterProfile(c.name);
        Pc pc(host, fixedClock(host), std::make_unique<PosixDrive>("."), config);
        EXPECT_EQ(detectAdapter(pc), c.flags);
        EXPECT_EQ(pc.bios().crtControllerPort(), c.crtPort);
        // The port is a word in the data area, low byte at 0x63 and high byte at 0x64, so both
        // profiles' ports give 0x03 here.
        EXPECT_EQ(pc.bios().peekData(0x64), c.crtPort >> 8);
    }
    // Profile names are matched exactly: an unknown name and a known one in capitals both give an
    // empty result.
    EXPECT_FALSE(parseAdapterProfile("cga"));
    EXPECT_FALSE(parseAdapterProfile("VGA"));
}

class BiosModes : public ::testing::Test {
protected:
    // The host is declared before the Pc because the Pc's initialiser uses it, and members are
    // built in the order of declaration.
    FakeHost host;
    Pc pc{host, fixedClock(host), std::make_unique<PosixDrive>("."), PcConfig{}};
};

TEST_F(BiosModes, ModeSetResetsRegistersPaletteAndPlanes) {
    struct {
        uint8_t mode;
        uint16_t height;
        FarPointer font;
    } cases[] = {{kModeVga640x480, 16, kFont8x16Address},
                 {kModeEga640x350, 14, kFont8x14Address},
                 {kModeText80x25, 16, kFont8x8Address}};
    for (const auto& c : cases) {
        Vga& vga = pc.vga();
        // Each register, palette entry and pixel is first given a value other than the one
        // expected after the mode set, so a mode set that forgot one of them would show.
        vga.writeSequencer(SeqIndex::MapMask, 0x03);
        vga.writeGraphics(GcIndex::BitMask, 0x0F);
        vga.writeGraphics(GcIndex::Mode, 0x0A);
        vga.setPaletteRegister(1, 9);
        vga.setDac(2, Rgb6{1, 2, 3});
        vga.setPixel(10, 10, 7);
        pc.bios().setVideoMode(c.mode);
        EXPECT_EQ(pc.bios().videoMode(), c.mode);
        EXPECT_EQ(vga.sequencer(SeqIndex::MapMask), 0x0F);
        EXPECT_EQ(vga.graphics(GcIndex::BitMask), 0xFF);
        EXPECT_EQ(vga.graphics(GcIndex::Mode), 0x00);
        EXPECT_EQ(vga.paletteRegister(1), 1);
        EXPECT_EQ(vga.dac(2), (Rgb6{0, 42, 0}));
        EXPECT_EQ(vga.pixel(10, 10), 0);
        EXPECT_EQ(pc.bios().characterHeight(), c.height);
        EXPECT_EQ(pc.bios().peekData(0x85), c.height);
        // Vector 43h points at the font in use, and table 1 must follow it in each mode. The text
        // mode shows that this is separate from the character height: height 16, yet the vector is
        // at the 8x8 font.
        EXPECT_EQ(pc.interrupts().get(0x43).address, c.font);
        EXPECT_EQ(pc.bios().characterTable(1), c.font);
    }
    // Tables 2 and 6 are fixed ROM fonts, so they are checked once, after the text mode has left
    // the vector at another font.
    EXPECT_EQ(pc.bios().characterTable(2), kFont8x14Address);
    EXPECT_EQ(pc.bios().characterTable(6), kFont8x16Address);
}

TEST_F(BiosModes, FontMemoryAtItsAddresses) {
    const auto a8 =
        pc.bios().memoryAt(FarPointer{0xF000, static_cast<uint16_t>(0xFA6E + 'A' * 8)}, 8);
    ASSERT_EQ(a8.size(), 8u);
    EXPECT_TRUE(std::equal(a8.begin(), a8.end(), romfonts::kFont8x8.begin() + 'A' * 8));
    // The same byte through another segment:offset pair.
    const auto alias = pc.bios().memoryAt(FarPointer{0xFFA6, 0x000E}, 1);
    // Segment times 16 plus offset gives the address: FFA6h:000Eh and F000h:FA6Eh are both FFA6Eh,
    // the first byte of the 8x8 table.
    ASSERT_EQ(alias.size(), 1u);
    EXPECT_EQ(alias[0], romfonts::kFont8x8[0]);
    // Codes 128 and up are not in the ROM's 8x8 table; a read stops at its end.
    EXPECT_TRUE(pc.bios().memoryAt(FarPointer{0xF000, 0xFA6E + 1024}, 8).empty());
    // The table holds 128 glyphs of 8 bytes, 1024 in all, so a read of 8 from offset 1020 gets the
    // last 4. Callers must go by the returned size, not by the size they asked for.
    EXPECT_EQ(pc.bios().memoryAt(FarPointer{0xF000, 0xFA6E + 1020}, 8).size(), 4u);
    const auto f16 = pc.bios().memoryAt(pc.bios().characterTable(6), 256 * 16);
    EXPECT_TRUE(std::equal(f16.begin(), f16.end(), romfonts::kFont8x16.begin()));
    EXPECT_EQ(pc.bios().memoryAt(kFont8x14Address, 4096).size(), 256u * 14);
    EXPECT_TRUE(pc.bios().memoryAt(FarPointer{0xB800, 0}, 16).empty());
}

// One glyph's rows.
std::vector<uint8_t> glyph(const uint8_t* table, int height, int code) {
    // Glyphs lie one after another, a byte per row: code C4h in the 14-row font is bytes 2744 to
    // 2757.
    return std::vector<uint8_t>(table + code * height, table + (code + 1) * height);
}

TEST(RomFonts, GlyphsAreInCodePage437Order) {
    struct {
        const uint8_t* table;
        int height;
    } fonts[] = {{romfonts::kFont8x14.data(), 14}, {romfonts::kFont8x16.data(), 16}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.height);
        // C4h is one horizontal line across the cell; DBh the full block.
        int lines = 0;
        for (uint8_t row : glyph(f.table, f.height, 0xC4)) {
            EXPECT_TRUE(row == 0 || row == 0xFF);
            lines += row == 0xFF;
        }
        EXPECT_EQ(lines, 1);
        for (uint8_t row : glyph(f.table, f.height, 0xDB)) EXPECT_EQ(row, 0xFF);
        // D9h: a stem from the top meets a line from the left edge; nothing below or right.
        const auto corner = glyph(f.table, f.height, 0xD9);
        // The widest row is taken as the horizontal arm, the first one if several are equally
        // wide. Bit 7 is the leftmost pixel, so the arm must have bit 7 set and bit 0 clear.
        const auto arm = std::max_element(corner.begin(), corner.end(), [](uint8_t x, uint8_t y) {
            return std::popcount(x) < std::popcount(y);
        });
        EXPECT_EQ(corner.front(), 0x18);
        EXPECT_EQ(corner.back(), 0x00);
        EXPECT_TRUE((*arm & 0x80) && !(*arm & 0x01));
        // 10h points right (filled from the left edge), 11h left.
        for (uint8_t row : glyph(f.table, f.height, 0x10)) EXPECT_TRUE(row == 0 || (row & 0x80));
        for (uint8_t row : glyph(f.table, f.height, 0x11)) EXPECT_TRUE(row == 0 || (row & 0x02));
        // 155 is the cent sign and 157 the yen sign: the cent's stem tops it, the
        // yen stands on its stem (not the o-slash and O-slash of code page 865).
        std::vector<uint8_t> rows;
        // Blank rows are dropped so that front and back are the first and last rows with ink,
        // wherever the glyph sits in its cell.
        for (uint8_t row : glyph(f.table, f.height, 155))
            if (row) rows.push_back(row);
        EXPECT_LE(std::popcount(rows.front()), 2);
        rows.clear();
        for (uint8_t row : glyph(f.table, f.height, 157))
            if (row) rows.push_back(row);
        EXPECT_LE(std::popcount(rows.back()), 2);
    }
    // 175 is the right guillemet in both sizes, row for row.
    std::vector<uint8_t> g14, g16;
    // The two cells differ in height, so only the inked rows can be compared.
    for (uint8_t row : glyph(romfonts::kFont8x14.data(), 14, 175))
        if (row) g14.push_back(row);
    for (uint8_t row : glyph(romfonts::kFont8x16.data(), 16, 175))
        if (row) g16.push_back(row);
    EXPECT_EQ(g14, g16);
    // The 8x8 table: a blank space and an 'A' wider at the bottom than at the top.
    for (uint8_t row : glyph(romfonts::kFont8x8.data(), 8, ' ')) EXPECT_EQ(row, 0);
    const auto a = glyph(romfonts::kFont8x8.data(), 8, 'A');
    // The | of two bytes yields an int, and std::popcount takes unsigned types only, hence the
    // cast.
    EXPECT_GT(std::popcount(static_cast<uint8_t>(a[4] | a[5])), std::popcount(a[0]));
}

TEST_F(BiosModes, DataAreaBytes) {
    // With no step per reading, the time should stay at the value set below, which makes the tick
    // count exact.
    host.stepMicros = 0;
    pc.bios().pokeData(0x17, 0x40);
    EXPECT_EQ(pc.bios().keyboardFlags(), 0x40);
    host.now = 10'000'000;
    const int timerReads = host.reads[static_cast<int>(ReadPoint::Timer)];
    // Ten seconds at about 18.2 ticks a second are 182 ticks; that fits the low byte, so the byte
    // at 0x6D is 0.
    EXPECT_EQ(pc.bios().peekData(0x6C), 182);
    EXPECT_EQ(pc.bios().peekData(0x6D), 0);
    // Each of the two peeks above must ask the host for the time once, so the counter is neither
    // cached nor read twice.
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::Timer)], timerReads + 2);
    pc.screen().setMode(ScreenMode::Graphics640x480);
    EXPECT_EQ(pc.bios().peekData(0x85), 16);
    EXPECT_EQ(pc.bios().peekData(0x86), 0);
    EXPECT_EQ(pc.bios().peekData(0x49), kModeVga640x480);
}

TEST_F(BiosModes, PaletteServicesReachTheAdapter) {
    pc.bios().setPaletteRegister(3, 36);
    EXPECT_EQ(pc.bios().paletteRegister(3), 36);
    pc.bios().setColourRegister(36, 63, 0, 0);
    // Green and blue start at 9 so that the zeros expected below can only come from the call.
    uint8_t r = 0, g = 9, b = 9;
    pc.bios().colourRegister(36, r, g, b);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // The colour goes through two tables: palette register 3 selects DAC entry 36, whose 6-bit 63
    // is shown as 8-bit 255.
    EXPECT_EQ(pc.vga().shownColour(3), (std::array<uint8_t, 3>{255, 0, 0}));
}

}  // namespace
}  // namespace tamo
