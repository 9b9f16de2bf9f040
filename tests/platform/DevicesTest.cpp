// Keyboard, mouse driver and the captured frame.
#include <gtest/gtest.h>

#include "platform/Frame.h"
#include "platform/RomFonts.h"
#include "support/FakeHost.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::fixedClock;

// Every test starts with a fresh PC, its mouse driver present and its screen in text mode. The PC
// is built from the host, so the host must stay declared before it.
class Devices : public ::testing::Test {
protected:
    FakeHost host;
    Pc pc{host, fixedClock(host), PcConfig{}};
};

TEST_F(Devices, KeyboardInterruptBuffersPressesThroughTheVector) {
    Keyboard& kb = pc.keyboard();
    EXPECT_EQ(pc.interrupts().get(0x09).address, (FarPointer{0xF000, 0xE987}));
    kb.keyEvent(0x1E, true, KeyPair{'a', 0x1E});
    EXPECT_EQ(kb.port60(), 0x1E);
    kb.keyEvent(0x1E, false, KeyPair{'a', 0x1E});
    // A release sends the press code with bit 7 set, 1Eh becoming 9Eh. It reaches port 60h but
    // adds no key to the buffer, so one take empties it.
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
    // The first hook saw the press of 30h. The second saw a press and its release, B0h, which
    // makes three entries.
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x30, 0x30, 0xB0}));
}

TEST_F(Devices, KeyboardBufferHoldsFifteenKeys) {
    for (int i = 0; i < 20; ++i)
        pc.keyboard().keyEvent(0x10, true, KeyPair{static_cast<uint8_t>('a' + i), 0x10});
    std::string got;
    while (auto k = pc.keyboard().take()) got += static_cast<char>(k->character);
    // Of the keys 'a' to 't' the first fifteen stay, up to 'o'. A full buffer drops the new key
    // and does not overwrite the oldest.
    EXPECT_EQ(got, "abcdefghijklmno");
}

TEST_F(Devices, MouseDriverResetShowHideAndState) {
    MouseDriver& m = pc.mouse();
    // A nonzero segment in vector 33h is how a program can tell that a driver is loaded; the test
    // without a mouse expects 0.
    EXPECT_NE(pc.interrupts().segmentWord(0x33), 0);
    EXPECT_FALSE(m.cursorVisible());
    // In text mode the driver counts 8 units a cell and answers a cell's corner.
    struct {
        ScreenMode mode;
        // For 80 by 25 cells the last corner is 79 * 8 = 632 and 24 * 8 = 192. The middle row,
        // 100, is rounded down to its cell's corner at 96.
        uint16_t centreX, centreY, maxX, maxY;
    } cases[] = {{ScreenMode::Text, 320, 96, 632, 192},
                 {ScreenMode::Graphics640x480, 320, 240, 639, 479},
                 {ScreenMode::Graphics640x350, 320, 175, 639, 349}};
    for (const auto& c : cases) {
        pc.screen().setMode(c.mode);
        uint16_t buttons = 0;
        EXPECT_EQ(m.reset(buttons), 0xFFFF);
        EXPECT_EQ(buttons, 2);
        // The cursor is visible at count 0 and hidden below it. A reset sets -1, so one show is
        // enough.
        EXPECT_EQ(m.showCount(), -1);
        uint16_t x = 0, y = 0, b = 9;
        m.getState(x, y, b);
        EXPECT_EQ(x, c.centreX);
        EXPECT_EQ(y, c.centreY);
        EXPECT_EQ(b, 0);
        // A position far outside is held at the mode's largest coordinates, which shows that the
        // reset took over the new screen mode.
        m.hostMove(5000, 5000);
        m.getState(x, y, b);
        EXPECT_EQ(x, c.maxX);
        EXPECT_EQ(y, c.maxY);
    }
    m.show();
    EXPECT_TRUE(m.cursorVisible());
    m.show();
    EXPECT_EQ(m.showCount(), 0);  // shows do not pile up
    // Hides do pile up: the count goes from 0 to -2, the first show brings it to -1, still hidden,
    // and the second to 0.
    m.hide();
    m.hide();
    m.show();
    EXPECT_FALSE(m.cursorVisible());
    m.show();
    EXPECT_TRUE(m.cursorVisible());
    // Through interrupt 33h: function 3 and function 0Fh.
    m.hostMove(100, 200);
    m.hostButtons(0x0B);
    Registers r;
    r.ax = 3;
    const uint64_t reads = m.stateReads();
    pc.interrupts().raise(0x33, r);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 200);
    // The host reports buttons 0, 1 and 3; the driver has two, so bit 3 is dropped and 3 is left.
    EXPECT_EQ(r.bx, 3);
    EXPECT_EQ(m.stateReads(), reads + 1);
    r.ax = 0x0F, r.cx = 5, r.dx = 5;
    pc.interrupts().raise(0x33, r);
    EXPECT_EQ(m.ratio(), (std::array<uint16_t, 2>{5, 5}));
}

TEST(MouseDriverAbsent, VectorEmptyAndAnswersZero) {
    FakeHost host;
    PcConfig config;
    config.mouse = false;
    Pc pc(host, fixedClock(host), config);
    EXPECT_EQ(pc.interrupts().segmentWord(0x33), 0);
    uint16_t buttons = 7;
    EXPECT_EQ(pc.mouse().reset(buttons), 0);
    pc.mouse().hostMove(10, 10);
    pc.mouse().show();
    uint16_t x = 1, y = 1, b = 1;
    pc.mouse().getState(x, y, b);
    // The values are unsigned, so the sum is 0 only if each one was overwritten with 0.
    EXPECT_EQ(x + y + b, 0);
    EXPECT_FALSE(pc.mouse().cursorVisible());
}

TEST_F(Devices, FrameOfATextScreen) {
    pc.screen().setTextColours(14, 1);
    pc.screen().locate(2, 3);
    pc.screen().print("A", false);
    const Frame f = captureFrame(pc);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 400);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool on = romfonts::kFont8x16['A' * 16 + r] & (0x80 >> c);
            // Row 2 and column 3 count from 1, so the cell starts at pixel row 16 and pixel column
            // 16. The leftmost pixel of a glyph row is bit 7.
            EXPECT_EQ(f.pixels[(16 + r) * 640 + 16 + c], on ? 14 : 1) << r << "," << c;
        }
    EXPECT_EQ(f.pixels[0], 0);
    // Colour 6 is the default brown, not a dark yellow: its green is half its red.
    EXPECT_EQ(f.palette[6], (std::array<uint8_t, 3>{170, 85, 0}));
    EXPECT_EQ(f.palette[15], (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST_F(Devices, FrameOfTheShownGraphicsPage) {
    pc.screen().setMode(ScreenMode::Graphics640x350);
    pc.screen().pixel(3, 2, 9);
    // Page 1 becomes both the page drawn on and the page shown, so the first capture finds 4 where
    // page 0 holds 9.
    pc.screen().setPage(1);
    pc.screen().pixel(3, 2, 4);
    pc.vga().setPaletteRegister(4, 63);
    Frame f = captureFrame(pc);
    ASSERT_EQ(f.height, 350);
    EXPECT_EQ(f.pixels[2 * 640 + 3], 4);
    EXPECT_EQ(f.palette[4], (std::array<uint8_t, 3>{255, 255, 255}));
    // Moving the start address alone brings page 0 back into the frame, its pixel untouched by the
    // drawing on page 1.
    pc.vga().setStartAddress(0);
    f = captureFrame(pc);
    EXPECT_EQ(f.pixels[2 * 640 + 3], 9);
}

}  // namespace
}  // namespace tamo
