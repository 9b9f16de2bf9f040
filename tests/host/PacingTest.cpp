// SPDX-License-Identifier: GPL-2.0-or-later
// When a host sleeps: only once the program has been polling for a while,
// and until the moment the PC's timer or clock next changes what it reads.
#include "host/shared/Pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"

namespace tamo {
namespace {

using testing::FakeHost;

class PacingTest : public ::testing::Test {
protected:
    PacingTest() { host.stepMicros = 0; }  // time moves only where a test moves it
    // The rest a program that keeps polling at `point` comes to.
    int64_t settledRest(ReadPoint point, bool buttonsHeld = false) {
        int64_t rest = 0;
        for (int i = 0; i < 100 && rest == 0; ++i)
            rest = pacing.restMicros(pc, point, false, buttonsHeld);
        return rest;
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

// A polling program sleeps until what the clock reads to it turns: the time
// is read rounded to the second, so at each half second, and at midnight.
TEST_F(PacingTest, APollingProgramWakesAsTheClocksReadingTurns) {
    for (int64_t step : {0, 1, 249999, 250000, 333333, 749999, 750000}) {
        host.now += step;
        const int64_t rest = settledRest(ReadPoint::KeyPoll);
        ASSERT_GT(rest, 0);
        const std::string before = pc.clockService().readTime();
        host.now += rest - 1;
        EXPECT_EQ(pc.clockService().readTime(), before) << "woken before the turn";
        host.now += 1;
        EXPECT_NE(pc.clockService().readTime(), before);
    }
}

TEST(ClockReading, TurnsAtEachHalfSecondAndAtMidnight) {
    struct Case {
        int hour, minute, second, micros;
        int64_t untilTurn;
    } cases[] = {
        {10, 15, 0, 0, 500000},       {10, 15, 0, 499999, 1},        {10, 15, 0, 500000, 1000000},
        {10, 15, 59, 750000, 750000}, {23, 59, 58, 600000, 1400000}, {23, 59, 59, 700000, 300000},
        {23, 59, 59, 0, 1000000},     {0, 0, 0, 0, 500000},
    };
    for (const Case& c : cases) {
        CivilTime t = testing::testMoment();
        t.hour = c.hour, t.minute = c.minute, t.second = c.second, t.micros = c.micros;
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                     std::to_string(c.second) + "." + std::to_string(c.micros));
        const int64_t until = ClockService::microsToNextReading(t);
        EXPECT_EQ(until, c.untilTurn);
        const CivilTime before = civilFromMicros(microsFromCivil(t) + until - 1);
        const CivilTime after = civilFromMicros(microsFromCivil(t) + until);
        EXPECT_EQ(ClockService::readingAt(before), ClockService::readingAt(t));
        EXPECT_NE(ClockService::readingAt(after), ClockService::readingAt(t));
    }
}

// The editor's pass, left alone for three minutes: it reads the time twice
// and the date, polls the keys and reads the mouse. The host rests only
// where the pass waits, and wakes once for each turn of the reading; after
// every rest the program takes the turned reading before it rests again, so
// each second it draws is the clock's, and none is left out.
TEST_F(PacingTest, AnIdlePassDrawsEverySecondAndRestsOncePerTurn) {
    const ReadPoint pass[] = {ReadPoint::Clock, ReadPoint::Clock, ReadPoint::Clock,
                              ReadPoint::KeyPoll, ReadPoint::Mouse};
    host.stepMicros = 0;
    const int64_t end = host.now + 180'000'000;
    std::vector<std::string> drawn;
    int rests = 0;
    while (host.now < end) {
        for (size_t i = 0; i < std::size(pass); ++i) {
            const int64_t rest = pacing.restMicros(pc, pass[i], false, false);
            if (rest > 0) {
                EXPECT_EQ(pass[i], ReadPoint::KeyPoll) << "a rest at read " << i;
                ++rests;
                // The face holds the reading of the clock as it is.
                if (!drawn.empty()) {
                    EXPECT_EQ(drawn.back(), pc.clockService().readTime());
                }
                host.now += rest;
            }
            if (i == 1) {
                const std::string time = pc.clockService().readTime();
                if (drawn.empty() || drawn.back() != time) drawn.push_back(time);
            }
            host.now += 3;  // the pass's own time
        }
    }
    EXPECT_EQ(drawn.size(), 181u) << drawn.front() << " to " << drawn.back();
    EXPECT_LE(rests, 182);
}

// A pass whose reads of the clock straddle a turn: the minutes read before
// it, the seconds after. The host does not rest on it; the next pass reads
// the clock as it is and rests.
TEST_F(PacingTest, APassThatReadTheClockAcrossATurnGoesRoundOnceMore) {
    host.stepMicros = 0;
    ASSERT_GT(settledRest(ReadPoint::KeyPoll), 0);
    host.now += ClockService::microsToNextReading(pc.clock().now()) - 2;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pacing.restMicros(pc, ReadPoint::Mouse, false, false), 0);
    EXPECT_EQ(pacing.restMicros(pc, ReadPoint::Clock, false, false), 0);
    host.now += 4;  // the turn, between the two reads
    EXPECT_EQ(pacing.restMicros(pc, ReadPoint::Clock, false, false), 0);
    EXPECT_EQ(pacing.restMicros(pc, ReadPoint::KeyPoll, false, false), 0)
        << "a pass of two readings";
    EXPECT_EQ(pacing.restMicros(pc, ReadPoint::Mouse, false, false), 0);
    EXPECT_EQ(pacing.restMicros(pc, ReadPoint::Clock, false, false), 0);
    EXPECT_EQ(pacing.restMicros(pc, ReadPoint::Clock, false, false), 0);
    EXPECT_GT(pacing.restMicros(pc, ReadPoint::KeyPoll, false, false), 0);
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
        for (int i = 0; i < 5; ++i) polling.restMicros(pc, ReadPoint::KeyPoll, false, false);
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
