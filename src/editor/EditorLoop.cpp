// SPDX-License-Identifier: GPL-2.0-or-later
// The editor loop: the date and time being edited, the clock digits, and the
// answer to every key and click.
#include <cstdlib>
#include <limits>

#include "editor/Tamo.h"
#include "platform/Pc.h"
#include "platform/hardware/Clock.h"

namespace tamo {

namespace {

constexpr int16_t kYearMax = std::numeric_limits<int16_t>::max();
constexpr int16_t kYearMin = std::numeric_limits<int16_t>::min();

// Pads to two digits and drops the sign: 7 gives "07", while 123 stays as it is.
std::string twoDigit(int value) {
    std::string digits = std::to_string(std::abs(value));
    return digits.size() == 1 ? "0" + digits : digits;
}

// BASIC's VAL over the digits the clock gives.
int16_t valueOf(std::string_view digits) {
    int16_t value = 0;
    // Stops at the first character that is no digit, so "05" gives 5 and an empty text gives 0.
    for (const char c : digits) {
        if (c < '0' || c > '9') break;
        value = static_cast<int16_t>(value * 10 + (c - '0'));
    }
    return value;
}

// A text field of the clock's digits, at its column of the digits' row.
void printDigits(Devices& devices, int16_t column, const std::string& text, int16_t colour) {
    devices.PrintAt(layout::digits::kRow, column, text, colour);
}

}  // namespace

// Keeps the date found at the start, so that Reset can put it back after edits.
Step Tamo::Start() {
    state_.originalDate = pc_.clockService().readDate();
    return Step::Reset;
}

namespace {

// The month, day and year of the clock's date (MM-DD-YYYY).
struct DateValues {
    int16_t month = 0, day = 0, year = 0;
};
DateValues valuesOf(std::string_view date) {
    return {valueOf(date.substr(0, 2)), valueOf(date.substr(3, 2)),
            valueOf(date.substr(date.size() >= 4 ? date.size() - 4 : 0))};
}

}  // namespace

Step Tamo::Reset() {
    // originalDate is the clock's own reading; a clock outside the years DOS
    // knows would refuse it back, so it is then left as it runs.
    if (ClockService::acceptsDate(state_.originalDate))
        pc_.clockService().setDate(state_.originalDate);
    TakeClockDate(pc_.clockService().readDate());
    state_.mode = EditMode::DateRead;
    return Step::Redraw;
}

void Tamo::TakeClockDate(const std::string& date) {
    state_.clockDate = date;
    const DateValues d = valuesOf(date);
    state_.month = d.month;
    state_.year = d.year;
    state_.day = d.day;
}

bool Tamo::DateUnedited() const {
    const DateValues d = valuesOf(state_.clockDate);
    return d.month == state_.month && d.day == state_.day && d.year == state_.year;
}

// Cuts the fields out of the clock's text at 0, 3 and 6, as in "14:05:09". Hour and minute are
// kept as numbers too, because HourChange and MinuteChange count from them.
void Tamo::PrintClockFields() {
    using namespace layout::digits;
    state_.hourText = pc_.clockService().readTime().substr(0, 2);
    printDigits(devices_, kHourColumn, state_.hourText, kHourColour);
    state_.minuteText = pc_.clockService().readTime().substr(3, 2);
    printDigits(devices_, kMinuteColumn, state_.minuteText, kMinuteColour);
    state_.secondText = pc_.clockService().readTime().substr(6, 2);
    printDigits(devices_, kSecondColumn, state_.secondText, kSecondColour);
    state_.hour = valueOf(state_.hourText);
    state_.minute = valueOf(state_.minuteText);
}

Step Tamo::Redraw() {
    PrintClockFields();
    devices_.WaitTicks(2);
    state_.newDate =
        twoDigit(state_.month) + "/" + twoDigit(state_.day) + "/" + std::to_string(state_.year);
    if (state_.mode == EditMode::Quit) {
        // Leaving with the date as the clock gave it writes the clock's date
        // as it is now: a day that turned meanwhile is not put back.
        if (DateUnedited()) {
            TakeClockDate(pc_.clockService().readDate());
            state_.newDate = twoDigit(state_.month) + "/" + twoDigit(state_.day) + "/" +
                             std::to_string(state_.year);
        }
        if (ClockService::acceptsDate(state_.newDate)) {
            pc_.clockService().setDate(state_.newDate);
            return Step::Exit;
        }
        // A date the clock refuses is not written, and the program stays.
        map_.ShowName("DATE REFUSEE");
        state_.mode = EditMode::DateEdited;
        return Step::Poll;
    }
    DrawCalendar(state_.month, state_.day, state_.year, state_.newDate, state_.dayCount,
                 state_.dayX, state_.dayY);
    devices_.MouseShow();
    devices_.MouseSetRatio(5);
    pc_.keyboardService().capsLockOn();
    return Step::Poll;
}

Step Tamo::Poll() {
    // A closed window leaves as the exit area does: the date is not written.
    if (pc_.closeRequested()) return Step::Exit;

    using namespace layout::digits;
    const std::string time = pc_.clockService().readTime();
    state_.minuteText = time.substr(3, 2);
    printDigits(devices_, kMinuteColumn, state_.minuteText, kMinuteColour);
    // The face shows the clock's time: an hour that turned is printed too,
    // and the time being edited is the one shown.
    if (time.substr(0, 2) != state_.hourText) {
        state_.hourText = time.substr(0, 2);
        printDigits(devices_, kHourColumn, state_.hourText, kHourColour);
    }
    state_.hour = valueOf(state_.hourText);
    state_.minute = valueOf(state_.minuteText);
    state_.secondText = pc_.clockService().readTime().substr(6, 2);
    printDigits(devices_, kSecondColumn, state_.secondText, kSecondColour);
    // A date that turned (midnight, or the clock set across it): the page
    // follows it through a redraw when it showed the clock's date; a date
    // being edited stays as it is.
    if (const std::string date = pc_.clockService().readDate(); date != state_.clockDate) {
        const bool follow = DateUnedited();
        if (state_.originalDate == state_.clockDate) state_.originalDate = date;
        if (!follow) {
            state_.clockDate = date;
        } else {
            TakeClockDate(date);
            state_.mode = EditMode::DateRead;
            return Step::Redraw;
        }
    }

    state_.keyCode = 0;
    state_.key = pc_.keyboardService().pollKey();
    const std::string& key = state_.key;
    if (key.empty()) return MouseTests();
    if (key == "*") return Step::Reset;
    if (key == "+") return MinuteChange(+1);
    if (key == "-") return MinuteChange(-1);
    if (key == "\r" || key == "\x1b") {
        state_.mode = EditMode::Quit;
        return Step::Redraw;
    }
    // "?" shows its picture and the tests go on: the mouse is still read.
    if (key == "?") map_.ShowGreetingPicture();
    if (key.size() == 2) {
        state_.keyCode = static_cast<uint8_t>(key[1]);
        return KeyDispatch();
    }
    return MouseTests();
}

// The right button leaves as Enter does, writing the date. With the left button down the areas are
// tried in order and the first that holds the point wins, so moving a test can change the answer
// where areas overlap.
Step Tamo::MouseTests() {
    devices_.MouseGetState(state_.mouseX, state_.mouseY, state_.buttons);
    const int16_t x = state_.mouseX, y = state_.mouseY;
    if (state_.buttons & mousebutton::kRight) {
        state_.mode = EditMode::Quit;
        return Step::Redraw;
    }
    if (!(state_.buttons & mousebutton::kLeft)) {
        state_.keyCode = 0;
        return KeyDispatch();
    }
    using namespace layout::area;
    if (kExit.holds(x, y)) return Step::Exit;
    if (kMonthDown.holds(x, y)) return MonthDown();
    if (kMonthUp.holds(x, y)) return MonthUp();
    if (kYearDown.holds(x, y)) return YearChange(-1);
    if (kYearUp.holds(x, y)) return YearChange(+1);
    if (kReset.holds(x, y)) return Step::Reset;
    // dayX and dayY are filled by DrawCalendar and counted from 1, entry 0 being unused. A click
    // that hits no day goes on to the tests below.
    if (x >= layout::calendar::kDayPickMinX) {
        // Each day's box is placed by the day number's own corner.
        for (int16_t i = 1; i <= state_.dayCount; ++i) {
            // With a day's corner at (300, 200), a click at (310, 205) is tested as (10, 5).
            if (layout::calendar::kDayPick.holds(x - state_.dayX[i], y - state_.dayY[i]))
                return DayPick(i);
        }
    }
    if (kHourUp.holds(x, y)) return HourChange(+1);
    if (kMinuteUp.holds(x, y)) return MinuteChange(+1);
    if (kHourDown.holds(x, y)) return HourChange(-1);
    if (kMinuteDown.holds(x, y)) return MinuteChange(-1);
    if (kNoteHelp.holds(x, y)) return Step::Help;
    if (kShowFlag.holds(x, y)) {
        map_.ShowFlagPicture();
        return Step::Poll;
    }
    if (kBannerHelp.holds(x, y)) return Step::Help;
    if (kHebrewHelp.holds(x, y)) return Step::Help;
    if (kEnglishHelp.holds(x, y)) return Step::Help;
    // The map gets only the clicks that no area above has taken.
    map_.HandleMapClick(x, y);
    state_.keyCode = 0;
    return KeyDispatch();
}

// Arrows change month and year, the page keys the hour; minutes have "+" and "-" in Poll. A
// keyCode of 0 means no key and leads back to Poll.
Step Tamo::KeyDispatch() {
    switch (state_.keyCode) {
        case scan::kF1:
            return Step::Help;
        case scan::kLeft:
            return MonthDown();
        case scan::kRight:
            return MonthUp();
        case scan::kUp:
            return YearChange(+1);
        case scan::kDown:
            return YearChange(-1);
        case scan::kPageUp:
            return HourChange(+1);
        case scan::kPageDown:
            return HourChange(-1);
        default:
            return Step::Poll;
    }
}

namespace {

// Called before the month is wrapped, so it can see 0 or 13. Both pass unchanged, which suits the
// December and January they become, with 31 days each.
void clampDay(int16_t month, int16_t& day) {
    if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31) day = 30;
    if (month == 2 && day > 28) day = 28;
}

}  // namespace

Step Tamo::MonthUp() {
    // The year stays a 16-bit number: past its end nothing changes.
    if (state_.month >= 12 && state_.year == kYearMax) return Step::Poll;
    state_.month = static_cast<int16_t>(state_.month + 1);
    clampDay(state_.month, state_.day);
    // December 1995 counts to month 13 and becomes January 1996.
    if (state_.month > 12) {
        state_.month = 1;
        state_.year = static_cast<int16_t>(state_.year + 1);
    }
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

Step Tamo::MonthDown() {
    // The lower end, as in MonthUp: January of the smallest year has no month before it.
    if (state_.month <= 1 && state_.year == kYearMin) return Step::Poll;
    state_.month = static_cast<int16_t>(state_.month - 1);
    clampDay(state_.month, state_.day);
    // January 1996 counts to month 0 and becomes December 1995.
    if (state_.month < 1) {
        state_.month = 12;
        state_.year = static_cast<int16_t>(state_.year - 1);
    }
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

Step Tamo::YearChange(int delta) {
    // Worked out as an int, so that 32767 + 1 is seen as 32768 and refused instead of wrapping to
    // a negative year.
    const int year = state_.year + delta;
    if (year > kYearMax || year < kYearMin) return Step::Poll;
    state_.year = static_cast<int16_t>(year);
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

// Takes the day as it is: MouseTests passes only 1 to dayCount, the days of the month last drawn.
Step Tamo::DayPick(int16_t day) {
    state_.day = day;
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

Step Tamo::HourChange(int delta) {
    int hour = state_.hour + delta;
    // Callers step by one, so 24 and -1 are the only values past the ends: 23 + 1 becomes 0 and 0
    // - 1 becomes 23. The date does not follow.
    if (hour == 24) hour = 0;
    if (hour == -1) hour = 23;
    state_.hour = static_cast<int16_t>(hour);
    return WriteTime();
}

Step Tamo::MinuteChange(int delta) {
    // The hour never follows the minute round.
    int minute = state_.minute + delta;
    if (minute == 60) minute = 0;
    if (minute == -1) minute = 59;
    state_.minute = static_cast<int16_t>(minute);
    return WriteTime();
}

// Sets the clock at once, while an edited date waits for Redraw in Quit mode. The seconds start
// again at 00, and the Redraw that follows reads the fields back from the clock.
Step Tamo::WriteTime() {
    state_.hourText = twoDigit(state_.hour);
    state_.minuteText = twoDigit(state_.minute);
    pc_.clockService().setTime(state_.hourText + ":" + state_.minuteText + ":" + "00");
    state_.mode = EditMode::TimeEdited;
    return Step::Redraw;
}

}  // namespace tamo
