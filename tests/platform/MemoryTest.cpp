// SPDX-License-Identifier: GPL-2.0-or-later
// The program's RAM and the ROM fonts behind segment:offset addresses.
#include <gtest/gtest.h>

#include <array>

#include "platform/Pc.h"
#include "platform/bios/RomFonts.h"
#include "support/PcFixture.h"

namespace tamo::testing {
namespace {

// Writes through one segment:offset address and reads back through the same or another, to pin
// down how addresses map to bytes. An address becomes segment * 16 + offset, cut to 20 bits, and
// then decides what answers: RAM, a read-only font, or nothing, which reads as zero. Each test
// relies on fresh memory from the fixture.
class MemoryTest : public PcFixture {};

TEST_F(MemoryTest, RamKeepsWhatIsWrittenUnderEveryAlias) {
    Memory& memory = pc.memory();
    EXPECT_EQ(memory.readByte({0x2000, 0x0010}), 0);  // fresh RAM is zero
    memory.writeByte({0x2000, 0x0010}, 0xA5);
    // 2000:0010, 2001:0000 and 1FFF:0020 are one byte.
    EXPECT_EQ(memory.readByte({0x2001, 0x0000}), 0xA5);
    // 1FFF0h + 20h and 20000h + 10h both give 20010h.
    EXPECT_EQ(memory.readByte({0x1FFF, 0x0020}), 0xA5);
    const std::array<uint8_t, 3> bytes{1, 2, 3};
    memory.write({0x9000, 0x0100}, bytes);
    std::array<uint8_t, 3> back{};
    memory.read({0x9000, 0x0100}, back);
    EXPECT_EQ(back, bytes);
}

// The address line above the megabyte is off: FFFF:0610 is 0000:0600.
TEST_F(MemoryTest, AddressesPastTheMegabyteWrapToItsStart) {
    Memory& memory = pc.memory();
    memory.writeByte({0xFFFF, 0x0610}, 0x5A);
    // FFFF0h + 610h is 100600h; without its top bit it is 600h, which is also 0060:0000.
    EXPECT_EQ(memory.readByte({0x0060, 0x0000}), 0x5A);
    EXPECT_EQ(linear({0xFFFF, 0x0010}), 0u);
    EXPECT_EQ(linear({0xF000, 0xFA6E}), 0xFFA6Eu);
}

TEST_F(MemoryTest, OffsetsWrapInsideTheirSegment) {
    Memory& memory = pc.memory();
    memory.writeByte({0x3000, 0xFFFF}, 0x11);
    memory.writeByte({0x3000, 0x0000}, 0x22);
    memory.writeByte({0x4000, 0x0000}, 0x33);  // the byte after 3000:FFFF in linear terms
    std::array<uint8_t, 2> two{};
    // The second byte comes from 3000:0000, as the 16-bit offset goes from FFFF to 0; a linear
    // step would reach 40000h and read 0x33.
    memory.read({0x3000, 0xFFFF}, two);
    EXPECT_EQ(two, (std::array<uint8_t, 2>{0x11, 0x22}));
    const std::array<uint8_t, 2> written{0x44, 0x55};
    memory.write({0x3000, 0xFFFF}, written);
    EXPECT_EQ(memory.readByte({0x3000, 0x0000}), 0x55);
    EXPECT_EQ(memory.readByte({0x4000, 0x0000}), 0x33);
}

TEST_F(MemoryTest, RomFontsReadableAndNotWritable) {
    Memory& memory = pc.memory();
    std::array<uint8_t, 16> glyph{};
    memory.read(
        {kFont8x16Address.segment, static_cast<uint16_t>(kFont8x16Address.offset + 16 * 'A')},
        glyph);
    EXPECT_TRUE(std::equal(glyph.begin(), glyph.end(), romfonts::kFont8x16.begin() + 16 * 'A'));
    const uint8_t first = romfonts::kFont8x8[0];
    // The complement differs from the stored byte in every bit, so a write that got through would
    // show.
    memory.writeByte(kFont8x8Address, static_cast<uint8_t>(~first));
    EXPECT_EQ(memory.readByte(kFont8x8Address), first);
}

TEST_F(MemoryTest, NeitherRamNorRomReadsZero) {
    Memory& memory = pc.memory();
    struct Case {
        const char* name;
        FarPointer at;
    } cases[] = {
        {"VectorTable", {0x0000, 0x0000}},
        {"BiosDataArea", {0x0040, 0x0017}},
        {"DisplayMemory", {0xA000, 0x0000}},
        {"PastTheEightByEightTable", {0xF000, 0xFA6E + 1024}},
    };
    // The last case starts 1024 bytes into the 8x8 font, just after 128 glyphs of 8 bytes.
    for (const Case& c : cases) {
        memory.writeByte(c.at, 0x77);  // lost
        EXPECT_EQ(memory.readByte(c.at), 0) << c.name;
    }
    // The last byte of RAM and the first after it.
    memory.writeByte({0x9FFF, 0x000F}, 0x66);
    // 9FFF:000F is linear 9FFFFh, one below the display memory at A0000h.
    EXPECT_EQ(memory.readByte({0x9FFF, 0x000F}), 0x66);
    // Fresh RAM reads zero as well, so only the write that follows tells this byte from an
    // unmapped one.
    EXPECT_EQ(memory.readByte({0x0060, 0x0000}), 0);
    memory.writeByte({0x0060, 0x0000}, 0x12);
    EXPECT_EQ(memory.readByte({0x0060, 0x0000}), 0x12);
}

}  // namespace
}  // namespace tamo::testing
