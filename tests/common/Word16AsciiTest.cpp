// SPDX-License-Identifier: GPL-2.0-or-later
// The shared 16-bit words and ASCII case: wrap-around at both ends of the
// signed range, little-endian byte order, and only a-z / A-Z changing case.
#include <gtest/gtest.h>

#include <clocale>

#include "common/Ascii.h"
#include "common/Word16.h"

namespace tamo {
namespace {

TEST(Word16, AddsAndWrapsAsTheRegistersDo) {
    struct Case {
        int16_t a;
        int64_t b;
        int16_t sum;
    };
    const Case cases[] = {{1, 2, 3},         {32767, 1, -32768}, {-32768, -1, 32767},
                          {100, -300, -200}, {0, 65536, 0},      {32000, 70000, -29072},
                          {-1, 65537, 0}};
    for (const Case& c : cases) EXPECT_EQ(add16(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(wrap16(0x12345678), 0x5678);
    EXPECT_EQ(wrap16(-65536 - 2), -2);
}

TEST(Word16, ReadsAndWritesLittleEndian) {
    const uint8_t bytes[] = {0x34, 0x12, 0xFF, 0x80, 0x01, 0x02};
    EXPECT_EQ(readLe16(bytes), 0x1234);
    EXPECT_EQ(readLe16(std::span<const uint8_t>(bytes), 2), 0x80FF);
    EXPECT_EQ(readLe32(bytes + 2), 0x020180FFu);
    std::vector<uint8_t> out;
    appendLe16(out, 0xBEEF);
    appendLe32(out, 0x11223344);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xEF, 0xBE, 0x44, 0x33, 0x22, 0x11}));
    uint8_t word[2] = {0, 0};
    storeLe16(word, 0xA55A);
    EXPECT_EQ(readLe16(word), 0xA55A);
}

TEST(Ascii, ChangesOnlyTheLettersAToZWhateverTheLocale) {
    // In a Latin-1 locale toupper would turn 0xE9 into 0xC9; DOS names do not change so.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string mixed = "tamo.Gsl \xE9\x82[`{@~ 09";
    EXPECT_EQ(upperAscii(mixed), "TAMO.GSL \xE9\x82[`{@~ 09");
    EXPECT_EQ(lowerAscii(mixed), "tamo.gsl \xE9\x82[`{@~ 09");
    EXPECT_TRUE(equalIgnoringCase("Tamo.GSL", "tamo.gsl"));
    EXPECT_FALSE(equalIgnoringCase("tamo.gsl", "tamo.gs"));
    EXPECT_FALSE(equalIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    EXPECT_TRUE(isAsciiLetter('q'));
    EXPECT_FALSE(isAsciiLetter('\xE9'));
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace tamo
