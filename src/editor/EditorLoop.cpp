// The editor loop: the date and time being edited, the clock digits, and the
// answer to every key and click.
#include <cstdlib>
#include <limits>

#include "editor/Program.h"
#include "platform/Clock.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

constexpr int16_t kYearMax = std::numeric_limits<int16_t>::max();
constexpr int16_t kYearMin = std::numeric_limits<int16_t>::min();

std::string twoDigit(int value) {
    std::string digits = std::to_string(std::abs(value));
    return digits.size() == 1 ? "0" + digits : digits;
}

// BASIC's VAL over the digits the clock gives.
int16_t valueOf(std::string_view digits) {
    int16_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') break;
        value = static_cast<int16_t>(value * 10 + (c - '0'));
    }
    return value;
}

struct Area {
    int16_t x1, x2, y1, y2;
    bool holds(int16_t x, int16_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

constexpr Area kExitArea{239, 267, 160, 176};
constexpr Area kMonthDownArea{278, 303, 160, 176};
constexpr Area kMonthUpArea{362, 389, 160, 176};
constexpr Area kYearDownArea{380, 398, 231, 248};
constexpr Area kYearUpArea{380, 398, 270, 289};
constexpr Area kResetArea{380, 398, 308, 326};
constexpr Area kHourUpArea{179, 192, 51, 59};
constexpr Area kMinuteUpArea{209, 222, 51, 59};
constexpr Area kHourDownArea{176, 190, 112, 120};
constexpr Area kMinuteDownArea{209, 222, 112, 120};
constexpr Area kNoteHelpArea{387, 445, 357, 372};
constexpr Area kFlagArea{476, 552, 4, 22};
constexpr Area kBannerHelpArea{0, 204, 0, 18};
constexpr Area kHebrewHelpArea{433, 454, 283, 296};
constexpr Area kEnglishHelpArea{421, 462, 322, 335};
constexpr int16_t kDayPickMinX = 58;

}  // namespace

Step Tamo::Start() {
    state_.originalDate = pc_.time().readDate();
    return Step::Reset;
}

Step Tamo::Reset() {
    // originalDate is the clock's own reading; a clock outside the years DOS
    // knows would refuse it back, so it is then left as it runs.
    if (ClockAcceptsDate(state_.originalDate)) pc_.time().setDate(state_.originalDate);
    const std::string date = pc_.time().readDate();
    state_.month = valueOf(std::string_view(date).substr(0, 2));
    state_.year = valueOf(std::string_view(date).substr(date.size() >= 4 ? date.size() - 4 : 0));
    state_.day = valueOf(std::string_view(date).substr(3, 2));
    state_.mode = EditMode::DateRead;
    return Step::Redraw;
}

void Tamo::PrintClockFields() {
    state_.hourText = pc_.time().readTime().substr(0, 2);
    devices_.PrintAt(6, 23, state_.hourText, 14);
    state_.minuteText = pc_.time().readTime().substr(3, 2);
    devices_.PrintAt(6, 27, state_.minuteText, 15);
    state_.secondText = pc_.time().readTime().substr(6, 2);
    devices_.PrintAt(6, 31, state_.secondText, 12);
    state_.hour = valueOf(state_.hourText);
    state_.minute = valueOf(state_.minuteText);
}

Step Tamo::Redraw() {
    PrintClockFields();
    devices_.WaitTicks(2);
    state_.newDate =
        twoDigit(state_.month) + "/" + twoDigit(state_.day) + "/" + std::to_string(state_.year);
    if (state_.mode == EditMode::Quit) {
        if (ClockAcceptsDate(state_.newDate)) {
            pc_.time().setDate(state_.newDate);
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
    pc_.keys().capsLockOn();
    return Step::Poll;
}

Step Tamo::Poll() {
    // A closed window leaves as the exit area does: the date is not written.
    if (pc_.closeRequested()) return Step::Exit;

    state_.minuteText = pc_.time().readTime().substr(3, 2);
    devices_.PrintAt(6, 27, state_.minuteText, 15);
    state_.secondText = pc_.time().readTime().substr(6, 2);
    devices_.PrintAt(6, 31, state_.secondText, 12);

    state_.keyCode = 0;
    state_.key = pc_.keys().pollKey();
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

Step Tamo::MouseTests() {
    devices_.MouseGetState(state_.mouseX, state_.mouseY, state_.buttons);
    const int16_t x = state_.mouseX, y = state_.mouseY;
    if (state_.buttons & 2) {
        state_.mode = EditMode::Quit;
        return Step::Redraw;
    }
    if (!(state_.buttons & 1)) {
        state_.keyCode = 0;
        return KeyDispatch();
    }
    if (kExitArea.holds(x, y)) return Step::Exit;
    if (kMonthDownArea.holds(x, y)) return MonthDown();
    if (kMonthUpArea.holds(x, y)) return MonthUp();
    if (kYearDownArea.holds(x, y)) return YearChange(-1);
    if (kYearUpArea.holds(x, y)) return YearChange(+1);
    if (kResetArea.holds(x, y)) return Step::Reset;
    if (x >= kDayPickMinX) {
        for (int16_t i = 1; i <= state_.dayCount; ++i) {
            const int dx = state_.dayX[i], dy = state_.dayY[i];
            if (dx - 3 <= x && x <= dx + 28 && dy - 6 <= y && y <= dy + 6) return DayPick(i);
        }
    }
    if (kHourUpArea.holds(x, y)) return HourChange(+1);
    if (kMinuteUpArea.holds(x, y)) return MinuteChange(+1);
    if (kHourDownArea.holds(x, y)) return HourChange(-1);
    if (kMinuteDownArea.holds(x, y)) return MinuteChange(-1);
    if (kNoteHelpArea.holds(x, y)) return Step::Help;
    if (kFlagArea.holds(x, y)) {
        map_.ShowFlagPicture();
        return Step::Poll;
    }
    if (kBannerHelpArea.holds(x, y)) return Step::Help;
    if (kHebrewHelpArea.holds(x, y)) return Step::Help;
    if (kEnglishHelpArea.holds(x, y)) return Step::Help;
    map_.HandleMapClick(x, y);
    state_.keyCode = 0;
    return KeyDispatch();
}

Step Tamo::KeyDispatch() {
    switch (state_.keyCode) {
        case 59:
            return Step::Help;  // F1
        case 75:
            return MonthDown();  // Left arrow
        case 77:
            return MonthUp();  // Right arrow
        case 72:
            return YearChange(+1);  // Up arrow
        case 80:
            return YearChange(-1);  // Down arrow
        case 73:
            return HourChange(+1);  // Page Up
        case 81:
            return HourChange(-1);  // Page Down
        default:
            return Step::Poll;
    }
}

namespace {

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
    if (state_.month > 12) {
        state_.month = 1;
        state_.year = static_cast<int16_t>(state_.year + 1);
    }
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

Step Tamo::MonthDown() {
    if (state_.month <= 1 && state_.year == kYearMin) return Step::Poll;
    state_.month = static_cast<int16_t>(state_.month - 1);
    clampDay(state_.month, state_.day);
    if (state_.month < 1) {
        state_.month = 12;
        state_.year = static_cast<int16_t>(state_.year - 1);
    }
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

Step Tamo::YearChange(int delta) {
    const int year = state_.year + delta;
    if (year > kYearMax || year < kYearMin) return Step::Poll;
    state_.year = static_cast<int16_t>(year);
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

Step Tamo::DayPick(int16_t day) {
    state_.day = day;
    state_.mode = EditMode::DateEdited;
    return Step::Redraw;
}

Step Tamo::HourChange(int delta) {
    int hour = state_.hour + delta;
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

Step Tamo::WriteTime() {
    state_.hourText = twoDigit(state_.hour);
    state_.minuteText = twoDigit(state_.minute);
    pc_.time().setTime(state_.hourText + ":" + state_.minuteText + ":" + "00");
    state_.mode = EditMode::TimeEdited;
    return Step::Redraw;
}

bool Tamo::ClockAcceptsDate(std::string_view date) {
    // Three fields of digits with "/" or "-" between them.
    int fields[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    size_t at = 0;
    for (int f = 0; f < 3; ++f) {
        if (f > 0) {
            if (at >= date.size() || (date[at] != '/' && date[at] != '-')) return false;
            ++at;
        }
        while (at < date.size() && date[at] >= '0' && date[at] <= '9') {
            if (++digits[f] > 4) return false;
            fields[f] = fields[f] * 10 + (date[at] - '0');
            ++at;
        }
        if (digits[f] == 0) return false;
    }
    if (at != date.size() || digits[0] > 2 || digits[1] > 2) return false;
    const int month = fields[0], day = fields[1];
    const int year = digits[2] <= 2 ? 1900 + fields[2] : fields[2];
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    return day <= daysInMonth(year, month);
}

}  // namespace tamo
