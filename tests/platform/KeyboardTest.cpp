// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard: port 60h, interrupt 09h and the BIOS buffer behind it.
#include <gtest/gtest.h>

#include "platform/Pc.h"
#include "support/PcFixture.h"

namespace tamo {
namespace {

class KeyboardTest : public testing::PcFixture {};

TEST_F(KeyboardTest, InterruptBuffersPressesThroughTheVector) {
    Keyboard& kb = pc.keyboard();
    EXPECT_EQ(pc.interrupts().get(0x09).address, (FarPointer{0xF000, 0xE987}));
    kb.keyEvent(0x1E, true, KeyPair{'a', 0x1E});
    EXPECT_EQ(kb.port60(), 0x1E);
    kb.keyEvent(0x1E, false, KeyPair{'a', 0x1E});
    EXPECT_EQ(kb.port60(), 0x9E);
    EXPECT_EQ(kb.take(), (KeyPair{'a', 0x1E}));
    EXPECT_FALSE(kb.take());

    // A hook that does not chain to the BIOS keeps the key from the buffer; one
    // that chains sees port 60h and lets the key through.
    const InterruptVector bios = pc.interrupts().get(0x09);
    std::vector<uint8_t> seen;
    pc.interrupts().set(
        0x09, InterruptVector{{0x1000, 0}, [&](Registers&) { seen.push_back(kb.port60()); }});
    kb.keyEvent(0x30, true, KeyPair{'b', 0x30});
    EXPECT_FALSE(kb.peek());
    pc.interrupts().set(0x09, InterruptVector{{0x1000, 0}, [&](Registers& r) {
                                                  seen.push_back(kb.port60());
                                                  bios.handler(r);
                                              }});
    kb.keyEvent(0x30, true, KeyPair{'b', 0x30});
    kb.keyEvent(0x30, false, KeyPair{'b', 0x30});
    EXPECT_EQ(kb.peek(), (KeyPair{'b', 0x30}));
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x30, 0x30, 0xB0}));
}

TEST_F(KeyboardTest, BufferHoldsFifteenKeys) {
    for (int i = 0; i < 20; ++i)
        pc.keyboard().keyEvent(0x10, true, KeyPair{static_cast<uint8_t>('a' + i), 0x10});
    std::string got;
    while (auto k = pc.keyboard().take()) got += static_cast<char>(k->character);
    EXPECT_EQ(got, "abcdefghijklmno");
}

}  // namespace
}  // namespace tamo
