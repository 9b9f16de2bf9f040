// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard and clock services: keys, time rounding, date and time setting.
#include "host/shared/PosixDrive.h"
#include "platform/runtime/Services.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/FatalError.h"
#include "support/FakeHost.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::fixedClock;

CivilTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int micros = 0) {
    CivilTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.micros = micros;
    return t;
}

// The clock starts at 10:00:00 on 31 January 2024, and a step of 0 keeps the fake time still, so
// tests can compare times exactly even after several reads.
class Services : public ::testing::Test {
protected:
    void SetUp() override { host.stepMicros = 0; }
    // Sends the key down and then up. A character of 0 marks a key that the services report as two
    // characters, a NUL followed by the scan code.
    void press(uint8_t character, uint8_t scanCode) {
        pc.keyboard().keyEvent(scanCode, true, KeyPair{character, scanCode});
        pc.keyboard().keyEvent(scanCode, false, KeyPair{character, scanCode});
    }
    FakeHost host;
    Pc pc{host, fixedClock(host, at(2024, 1, 31, 10, 0, 0)), std::make_unique<PosixDrive>("."),
          PcConfig{}};
};

TEST_F(Services, PollGivesOneOrTwoCharacters) {
    EXPECT_EQ(pc.keyboardService().pollKey(), "");
    press('a', 0x1E);
    press(0, scan::kRight);
    EXPECT_EQ(pc.keyboardService().pollKey(), "a");
    // The length is given because the NUL would otherwise end the string at once. The scan code of
    // the Right key reads as M.
    EXPECT_EQ(pc.keyboardService().pollKey(), std::string("\0M", 2));
    EXPECT_EQ(pc.keyboardService().pollKey(), "");
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::KeyPoll)], 4);
}

TEST_F(Services, WaitKeepsTheScanCodeOfATwoCharacterKey) {
    press(0, scan::kF1);
    press('x', 0x2D);
    EXPECT_EQ(pc.keyboardService().waitKey(), std::string(1, '\0'));
    // The poll sees the next key, not the kept scan code.
    EXPECT_EQ(pc.keyboardService().pollKey(), "x");
    // The next wait returns the scan code at once, without waiting.
    EXPECT_EQ(pc.keyboardService().waitKey(), ";");
    // Both waits had something to return, so the host was not asked to wait. With nothing to give,
    // the fake host would have closed the program, as in WaitEndsWhenTheHostCloses.
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::KeyWait)], 0);
    EXPECT_FALSE(pc.closeRequested());
}

// A host whose user presses Page Down while the program waits for a key.
class PressDuringWait : public FakeHost {
public:
    // The base class counts the read first. The key then enters the buffer from inside the wait,
    // which is what lets waitKey return.
    void service(Pc& pc, ReadPoint point) override {
        FakeHost::service(pc, point);
        if (point == ReadPoint::KeyWait)
            pc.keyboard().keyEvent(scan::kPageDown, true, KeyPair{0, scan::kPageDown});
    }
};

TEST(KeyWait, AKeyThatEndsAWaitLeavesItsScanCodeForTheNext) {
    PressDuringWait host;
    // The fake host closes at a key wait by default; that has to be off for the wait to end
    // through the key.
    host.closeOnKeyWait = false;
    Pc pc(host, fixedClock(host), std::make_unique<PosixDrive>("."), PcConfig{});
    EXPECT_EQ(pc.keyboardService().waitKey(), std::string(1, '\0'));
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::KeyWait)], 1);
    EXPECT_EQ(pc.keyboardService().pollKey(), "");  // the poll does not see the kept code
    EXPECT_EQ(pc.keyboardService().waitKey(), "Q");
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::KeyWait)], 1);  // no second wait
}

// A host whose user clicks while the program waits for a key, then presses
// Enter at the next look.
class ClickDuringWait : public FakeHost {
public:
    void service(Pc& pc, ReadPoint point) override {
        FakeHost::service(pc, point);
        if (point != ReadPoint::KeyWait) return;
        // A click is not a key, so waitKey has to look a second time before it gets Enter. The
        // counter tells the two looks apart.
        if (++waits == 1) {
            pc.mouse().hostButtons(mousebutton::kLeft);
            pc.mouse().hostButtons(0);
        } else {
            pc.keyboard().keyEvent(scan::kEnter, true, KeyPair{13, scan::kEnter});
        }
    }
    int waits = 0;
};

TEST(KeyWait, AClickMadeWhileWaitingForAKeyIsNotKeptForLater) {
    ClickDuringWait host;
    host.closeOnKeyWait = false;
    Pc pc(host, fixedClock(host), std::make_unique<PosixDrive>("."), PcConfig{});
    EXPECT_EQ(pc.keyboardService().waitKey(), "\r");
    EXPECT_EQ(host.waits, 2);
    // The click must leave neither a press to be reported later nor a button that still reads as
    // held down.
    EXPECT_EQ(pc.mouse().unseenPresses(), 0);
    uint16_t x = 0, y = 0, buttons = 0;
    pc.mouse().getState(x, y, buttons);
    EXPECT_EQ(buttons, 0) << "the click would act on whatever is under the pointer";
}

TEST_F(Services, KeyboardPendingUntilTheKeptScanCodeIsTaken) {
    // Keys unread where the program reads at each read point, as a host asks.
    auto unreadAt = [&] {
        // One digit per read point, in the order of the list: poll, wait, mouse, timer, clock.
        // "01000" therefore means that just a key wait has something to read.
        std::string points;
        for (ReadPoint point : {ReadPoint::KeyPoll, ReadPoint::KeyWait, ReadPoint::Mouse,
                                ReadPoint::Timer, ReadPoint::Clock})
            points += pc.keysUnreadAt(point) ? '1' : '0';
        return points;
    };
    EXPECT_FALSE(pc.keyboardPending());
    EXPECT_EQ(unreadAt(), "00000");
    press(0, scan::kUp);
    EXPECT_TRUE(pc.keyboardPending());
    EXPECT_EQ(unreadAt(), "11111");
    EXPECT_EQ(pc.keyboardService().waitKey(), std::string(1, '\0'));
    // The buffer is empty, but the next wait still has the scan code to give;
    // only a key wait reads it.
    EXPECT_EQ(pc.keyboard().bufferedCount(), 0u);
    EXPECT_TRUE(pc.keyboardPending());
    EXPECT_EQ(unreadAt(), "01000");
    EXPECT_EQ(pc.keyboardService().waitKey(), "H");
    EXPECT_FALSE(pc.keyboardPending());
    EXPECT_EQ(unreadAt(), "00000");
    press('q', 0x10);
    EXPECT_TRUE(pc.keyboardPending());
    EXPECT_EQ(pc.keyboardService().pollKey(), "q");
    EXPECT_FALSE(pc.keyboardPending());
}

TEST_F(Services, WaitEndsWhenTheHostCloses) {
    // No key is buffered, so the wait reaches the host, which closes. The empty string is how a
    // caller tells this from a key.
    EXPECT_EQ(pc.keyboardService().waitKey(), "");
    EXPECT_TRUE(pc.closeRequested());
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::KeyWait)], 1);
}

TEST_F(Services, CapsLockSetsBit6Only) {
    pc.bios().setKeyboardFlags(0x03);
    pc.keyboardService().capsLockOn();
    // 0x03 | 0x40 = 0x43: the flags that were already set stay.
    EXPECT_EQ(pc.bios().peekData(0x17), 0x43);
}

TEST(ClockServiceTime, RoundsToTheNearestSecond) {
    struct {
        CivilTime now;
        const char* expected;
    } cases[] = {
        {at(2024, 5, 1, 10, 15, 59, 500000), "10:16:00"},
        {at(2024, 5, 1, 10, 15, 59, 499999), "10:15:59"},
        {at(2024, 5, 1, 10, 59, 59, 500000), "11:00:00"},
        {at(2024, 5, 1, 9, 5, 3, 0), "09:05:03"},
        {at(2024, 5, 1, 0, 0, 0, 990000), "00:00:01"},
        // The last half second of the day stays on the day: 23:59:59, never 24:00:00.
        {at(2024, 5, 1, 23, 59, 59, 500000), "23:59:59"},
        {at(2024, 5, 1, 23, 59, 59, 999999), "23:59:59"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        // Time must stand still before the clock is read: one microsecond more would push the
        // 499999 case into the next second.
        host.stepMicros = 0;
        Pc pc(host, fixedClock(host, c.now), std::make_unique<PosixDrive>("."), PcConfig{});
        EXPECT_EQ(pc.clockService().readTime(), c.expected) << c.expected;
        EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::Clock)], 1);
    }
}

TEST_F(Services, SetDateFormsAndRefusals) {
    // Parts are separated by - or /, even mixed, and month and day may have one digit or two. The
    // year needs two or four digits: 96 is read as 1996, and 79 is refused like 1979, because the
    // range runs from 1980 to 2099.
    struct {
        const char* text;
        const char* expected;  // nullptr: fatal, and the date stays
    } cases[] = {
        {"12-31-2099", "12-31-2099"},
        {"01-01-1980", "01-01-1980"},
        {"1/2/2000", "01-02-2000"},
        {"02-29-2000", "02-29-2000"},
        {"2-29-96", "02-29-1996"},
        {"03/04-2010", "03-04-2010"},
        {"7-4-5", nullptr},
        {"02-29-2001", nullptr},
        {"02-30-2024", nullptr},
        {"12-31-1979", nullptr},
        {"01-01-2100", nullptr},
        {"01-01-79", nullptr},
        {"13-01-2000", nullptr},
        {"00-10-2000", nullptr},
        {"10-00-2000", nullptr},
        {"1-2", nullptr},
        {"01-02-2000x", nullptr},
        {"01.02.2000", nullptr},
        {"001-02-2000", nullptr},
        {"01-02-200", nullptr},
        {"", nullptr},
        {" 1-02-2000", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from a known date, so a refusal that had changed even one part of it
        // would be seen.
        pc.clockService().setDate("06-15-2020");
        if (c.expected) {
            pc.clockService().setDate(c.text);
            EXPECT_EQ(pc.clockService().readDate(), c.expected);
        } else {
            EXPECT_THROW(pc.clockService().setDate(c.text), FatalError);
            EXPECT_EQ(pc.clockService().readDate(), "06-15-2020");
        }
    }
}

TEST_F(Services, SetDateKeepsTheTimeAndSetTimeKeepsTheDate) {
    pc.clockService().setDate("02-29-2024");
    EXPECT_EQ(pc.clockService().readTime(), "10:00:00");
    pc.clockService().setTime("23:45:00");
    EXPECT_EQ(pc.clockService().readDate(), "02-29-2024");
    EXPECT_EQ(pc.clockService().readTime(), "23:45:00");
    EXPECT_EQ(pc.dos().getTime().hundredths, 0);
    const DosDate d = pc.dos().getDate();
    // Weekdays count from Sunday as 0.
    EXPECT_EQ(d.weekday, 4);  // a Thursday
}

TEST_F(Services, OperatingSystemDateRangeAndDays) {
    // Unlike the clock service, this call reports a refusal by returning false instead of
    // throwing. The year must lie in 1980-2099 and the day must exist in its month: 29 February
    // passes in 2000 and fails in 2023.
    struct {
        uint16_t year;
        uint8_t month, day;
        bool accepted;
        uint8_t weekday;  // when accepted
    } cases[] = {
        {1980, 1, 1, true, 2},   {2099, 12, 31, true, 4},  {2000, 2, 29, true, 2},
        {2024, 4, 30, true, 2},  {1979, 12, 31, false, 0}, {2100, 1, 1, false, 0},
        {2023, 2, 29, false, 0}, {2024, 4, 31, false, 0},  {2024, 1, 0, false, 0},
        {2024, 0, 10, false, 0}, {2024, 13, 1, false, 0},  {2024, 1, 32, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.day));
        ASSERT_TRUE(pc.dos().setDate(2020, 6, 15));
        EXPECT_EQ(pc.dos().setDate(c.year, c.month, c.day), c.accepted);
        const DosDate d = pc.dos().getDate();
        if (c.accepted) {
            EXPECT_EQ(d.year, c.year);
            EXPECT_EQ(d.month, c.month);
            EXPECT_EQ(d.day, c.day);
            EXPECT_EQ(d.weekday, c.weekday);
        } else {
            // Refused: the clock is as it was.
            EXPECT_EQ(d.year, 2020);
            EXPECT_EQ(d.month, 6);
            EXPECT_EQ(d.day, 15);
        }
        EXPECT_EQ(pc.clockService().readTime(), "10:00:00");
    }
}

TEST_F(Services, SetTimeRefusals) {
    for (const char* text :
         {"24:00:00", "10:60:00", "10:00:60", "1000", "10:00:00:00", "aa:bb:cc", ""}) {
        EXPECT_THROW(pc.clockService().setTime(text), FatalError) << text;
        EXPECT_EQ(pc.clockService().readTime(), "10:00:00") << text;
    }
    // Single digits are accepted and read back with leading zeros, so short parts are not what the
    // texts above are refused for.
    pc.clockService().setTime("7:5:3");
    EXPECT_EQ(pc.clockService().readTime(), "07:05:03");
}

TEST_F(Services, TicksRun18Point2ASecond) {
    // A tick lasts a little over 54925 microseconds, so the first is complete at 54926. Ten
    // seconds give 182 ticks, and one hour gives 65543 = 0x10007, of which ticksLow returns the
    // low byte, 0x07.
    struct {
        int64_t micros;
        uint8_t low;
    } cases[] = {{0, 0}, {54925, 0}, {54926, 1}, {10'000'000, 182}, {3'600'000'000, 0x07}};
    for (const auto& c : cases) {
        host.now = c.micros;
        EXPECT_EQ(pc.clockService().ticksLow(), c.low) << c.micros;
    }
    // The time still stands at the last case, one hour, so this is the full count behind the low
    // byte 0x07.
    EXPECT_EQ(pc.bios().timerTicks(), 65543u);
    EXPECT_GT(host.reads[static_cast<int>(ReadPoint::Timer)], 0);
}

}  // namespace
}  // namespace tamo
