// SPDX-License-Identifier: GPL-2.0-or-later
// When a host sleeps: only once the program has been polling for a while,
// and until the moment the PC's timer or clock next changes what it reads.
#include "host/Pacing.h"

#include <gtest/gtest.h>

#include "host/PosixDrive.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"

namespace tamo {
namespace {

using testing::FakeHost;

class PacingTest : public ::testing::Test {
protected:
    PacingTest() { host.stepMicros = 0; }  // time moves only where a test moves it
    // A program that has been polling at `point` long enough to rest.
    int64_t settledRest(ReadPoint point, bool buttonsHeld = false) {
        int64_t rest = 0;
        for (int i = 0; i < 100 && rest == 0; ++i)
            rest = pacing.restMicros(pc, point, false, false);
        return pacing.restMicros(pc, point, false, buttonsHeld);
    }

    FakeHost host;
    // 10:15:00.250 on the PC's clock.
    Pc pc{host,
          testing::fixedClock(host,
                              [] {
                                  CivilTime t = testing::testMoment();
                                  t.micros = 250000;
                                  return t;
                              }()),
          std::make_unique<PosixDrive>("."), PcConfig{}};
    Pacing pacing;
};

TEST_F(PacingTest, RestsOnlyAfterQuietReadsAndNeverRightAfterInput) {
    struct Case {
        ReadPoint point;
        int quietReads;  // the reads with nothing new it takes
    };
    const Case cases[] = {
        {ReadPoint::KeyPoll, 4},
        {ReadPoint::KeyWait, 4},
        {ReadPoint::Timer, 4},
        // A loop that reads neither keys nor the timer rests all the same.
        {ReadPoint::Mouse, 64},
        {ReadPoint::Clock, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.point));
        Pacing fresh;
        for (int i = 1; i < c.quietReads; ++i)
            EXPECT_EQ(fresh.restMicros(pc, c.point, false, false), 0);
        EXPECT_GT(fresh.restMicros(pc, c.point, false, false), 0);
        EXPECT_EQ(fresh.restMicros(pc, c.point, true, false), 0) << "input came";
        EXPECT_EQ(fresh.restMicros(pc, c.point, false, false), 0);
        fresh.wokenByInput();
        EXPECT_EQ(fresh.restMicros(pc, c.point, false, false), 0);
    }
}

// A polling program sleeps until the clock's seconds turn; the seconds have
// not turned a microsecond earlier.
TEST_F(PacingTest, APollingProgramWakesAsTheClocksSecondTurns) {
    for (int64_t step : {0, 1, 333333, 749999, 750000}) {
        host.now += step;
        const int64_t rest = settledRest(ReadPoint::KeyPoll);
        ASSERT_GT(rest, 0);
        const CivilTime before = pc.clock().now();
        host.now += rest - 1;
        EXPECT_EQ(pc.clock().now().second, before.second) << "woken before the second";
        host.now += 1;
        EXPECT_NE(pc.clock().now().second, before.second);
        EXPECT_EQ(pc.clock().now().micros, 0);
    }
}

// A timer wait sleeps until the BIOS count next changes, and no longer.
TEST_F(PacingTest, ATimerWaitWakesAtTheNextTick) {
    for (int64_t at : {int64_t(0), int64_t(1), int64_t(54924), int64_t(54925), int64_t(999999),
                       int64_t(86399000000), int64_t(3000000000123)}) {
        SCOPED_TRACE(at);
        host.now = at;
        const uint32_t ticks = pc.bios().timerTicks();
        const int64_t rest = settledRest(ReadPoint::Timer);
        ASSERT_GT(rest, 0);
        host.now = at + rest - 1;
        EXPECT_EQ(pc.bios().timerTicks(), ticks) << "woken before the tick";
        host.now = at + rest;
        EXPECT_NE(pc.bios().timerTicks(), ticks);
    }
}

// The program's two-tick pause, after it has been polling for a while: it
// ends at the second tick after it began, as on the PC. The first read of
// the count, which starts the wait, is not slept through.
TEST_F(PacingTest, ATwoTickPauseLastsTwoTicks) {
    for (int64_t start : {int64_t(1000000), int64_t(1054900), int64_t(1054945)}) {
        SCOPED_TRACE(start);
        host.now = start;
        Pacing polling;
        while (polling.restMicros(pc, ReadPoint::KeyPoll, false, false) == 0) {
        }
        auto readTicks = [&] {
            host.now += polling.restMicros(pc, ReadPoint::Timer, false, false) + 3;
            return Bios::ticksAt(host.now);
        };
        for (int i = 0; i < 2; ++i) {
            const uint64_t begun = readTicks();
            while (readTicks() == begun) {
            }
        }
        EXPECT_EQ(Bios::ticksAt(host.now), Bios::ticksAt(start) + 2);
    }
}

TEST_F(PacingTest, AKeyWaitSleepsUntilInput) {
    EXPECT_EQ(settledRest(ReadPoint::KeyWait), Pacing::kUntilInput);
}

// Input the program has still to read: none of it waits for the clock.
TEST_F(PacingTest, InputStillToBeReadShortensTheRest) {
    pc.keyboard().keyEvent(scan::kRight, true, KeyPair{0, scan::kRight});
    EXPECT_EQ(settledRest(ReadPoint::KeyPoll), 0) << "the poll takes the key";
    const int64_t tick = settledRest(ReadPoint::Timer);
    EXPECT_GT(tick, 0) << "a timer wait reads no key";
    pc.keyboard().clear();

    pc.mouse().hostButtons(mousebutton::kLeft);
    pc.mouse().hostButtons(0);
    EXPECT_EQ(settledRest(ReadPoint::Mouse), 0) << "the read takes the click";
    EXPECT_GT(settledRest(ReadPoint::KeyPoll), 0);
    EXPECT_LE(settledRest(ReadPoint::KeyPoll), kFrameMicros) << "a click is still to be seen";
    pc.mouse().forgetUnseenPresses();

    EXPECT_GT(settledRest(ReadPoint::KeyPoll), kFrameMicros);
    EXPECT_LE(settledRest(ReadPoint::KeyPoll, true), kFrameMicros) << "a button is held";
}

}  // namespace
}  // namespace tamo
