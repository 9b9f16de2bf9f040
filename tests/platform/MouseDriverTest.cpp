// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver: reset, the show and hide count, the state, interrupt 33h, no
// driver at all, and the presses it keeps until the program reads them.
#include <gtest/gtest.h>

#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "support/PcFixture.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::fixedClock;

class MouseDriverTest : public testing::PcFixture {};

TEST_F(MouseDriverTest, ResetShowHideAndState) {
    MouseDriver& m = pc.mouse();
    EXPECT_NE(pc.interrupts().segmentWord(0x33), 0);
    EXPECT_FALSE(m.cursorVisible());
    // In text mode the driver counts 8 units a cell and answers a cell's corner.
    struct {
        ScreenMode mode;
        uint16_t centreX, centreY, maxX, maxY;
    } cases[] = {{ScreenMode::Text, 320, 96, 632, 192},
                 {ScreenMode::Graphics640x480, 320, 240, 639, 479},
                 {ScreenMode::Graphics640x350, 320, 175, 639, 349}};
    for (const auto& c : cases) {
        pc.screen().setMode(c.mode);
        uint16_t buttons = 0;
        EXPECT_EQ(m.reset(buttons), 0xFFFF);
        EXPECT_EQ(buttons, 2);
        EXPECT_EQ(m.showCount(), -1);
        uint16_t x = 0, y = 0, b = 9;
        m.getState(x, y, b);
        EXPECT_EQ(x, c.centreX);
        EXPECT_EQ(y, c.centreY);
        EXPECT_EQ(b, 0);
        m.hostMove(5000, 5000);
        m.getState(x, y, b);
        EXPECT_EQ(x, c.maxX);
        EXPECT_EQ(y, c.maxY);
    }
    m.show();
    EXPECT_TRUE(m.cursorVisible());
    m.show();
    EXPECT_EQ(m.showCount(), 0);  // shows do not pile up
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
    Pc pc(host, fixedClock(host), std::make_unique<PosixDrive>("."), config);
    EXPECT_EQ(pc.interrupts().segmentWord(0x33), 0);
    uint16_t buttons = 7;
    EXPECT_EQ(pc.mouse().reset(buttons), 0);
    pc.mouse().hostMove(10, 10);
    pc.mouse().show();
    uint16_t x = 1, y = 1, b = 1;
    pc.mouse().getState(x, y, b);
    EXPECT_EQ(x + y + b, 0);
    EXPECT_FALSE(pc.mouse().cursorVisible());
}

// A press the program has not read is kept: a click quicker than the
// program's pass is seen once, then the button reads as up.
class MouseLatch : public testing::PcFixture {
protected:
    void SetUp() override {
        uint16_t count = 0;
        ASSERT_EQ(pc.mouse().reset(count), 0xFFFF);
    }
    uint16_t read() {
        uint16_t x = 0, y = 0, buttons = 0;
        pc.mouse().getState(x, y, buttons);
        return buttons;
    }
};

TEST_F(MouseLatch, AClickBetweenTwoReadsIsSeenOnce) {
    MouseDriver& m = pc.mouse();
    m.hostButtons(1);
    m.hostButtons(0);
    EXPECT_EQ(m.unseenPresses(), 1);
    EXPECT_EQ(read(), 1) << "the quick click is seen";
    EXPECT_EQ(m.unseenPresses(), 0);
    EXPECT_EQ(read(), 0) << "and then released";
}

TEST_F(MouseLatch, AHeldButtonReadsDownUntilReleased) {
    MouseDriver& m = pc.mouse();
    m.hostButtons(2);
    EXPECT_EQ(read(), 2);
    EXPECT_EQ(read(), 2);
    m.hostButtons(0);
    EXPECT_EQ(read(), 0);
    // Two buttons, one clicked and one held; a second click of a held button is no press.
    m.hostButtons(3);
    m.hostButtons(2);
    EXPECT_EQ(read(), 3);
    EXPECT_EQ(read(), 2);
    m.hostButtons(2);
    EXPECT_EQ(m.unseenPresses(), 0);
}

TEST_F(MouseLatch, AForgottenPressIsNeverSeenAndResetForgetsAll) {
    MouseDriver& m = pc.mouse();
    m.hostButtons(5);
    m.hostButtons(0);
    m.forgetUnseenPresses();
    EXPECT_EQ(read(), 0) << "no press is left";
    m.hostButtons(1);
    m.hostButtons(0);
    uint16_t count = 0;
    m.reset(count);
    EXPECT_EQ(read(), 0);
}

}  // namespace
}  // namespace tamo
