// SPDX-License-Identifier: GPL-2.0-or-later
// The editor loop in process: its key and click tables, the date rules, the
// clock writes, the help round trip and the mended faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "platform/runtime/FatalError.h"
#include "support/ProgramRig.h"
#include "support/ScreenPlaces.h"

namespace tamo::testing {
namespace {

// Where the tests click: the middle of the areas the layout gives.
constexpr layout::Point monthUp = middleOf(layout::area::kMonthUp);
// A left click here ends the program without writing an edited date, unlike Enter, Esc or the
// right button.
constexpr layout::Point exitArea = middleOf(layout::area::kExit);

// ---- keys -------------------------------------------------------------------

struct KeyCase {
    // It also becomes the test's name, so it must be unique and made of letters and digits.
    const char* what;
    // Zero marks a key that has only a scan code and is sent through scanKey().
    char character;
    uint8_t scan;
    // What Poll() returns for the pass. The table does not run that step.
    Step next;
    int16_t month, day, year;
    const char* time;  // the clock's time afterwards
    EditMode mode;
};

// Parameters print as their names, in test listings too.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.what;
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// A single pass is run on a new program for each row, so no row depends on the one before. Leaving
// the returned step unrun separates what the key does from what the redraw does.
TEST_P(KeyTable, ActsAsItsRowSays) {
    const KeyCase& c = GetParam();
    ProgramRig rig;  // 31 January 1995, 10:15:00
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    if (c.character) {
        rig.key(c.character, c.scan);
    } else {
        rig.scanKey(c.scan);
    }
    // Enter and Esc only set the Quit mode here and ask for a redraw; the date is written when
    // that redraw runs.
    EXPECT_EQ(rig.tamo->Poll(), c.next);
    EXPECT_EQ(rig.state().month, c.month);
    EXPECT_EQ(rig.state().day, c.day);
    EXPECT_EQ(rig.state().year, c.year);
    EXPECT_EQ(rig.state().mode, c.mode);
    // Time edits are in the clock as soon as Poll() returns: "+" at 10:15 already reads 10:16:00
    // without a redraw.
    EXPECT_EQ(rig.time(), c.time);
    EXPECT_EQ(rig.date(), "01-31-1995");  // no key writes the date by itself
}

constexpr EditMode R = EditMode::DateRead, E = EditMode::DateEdited, T = EditMode::TimeEdited,
                   Q = EditMode::Quit;

// From 31 January, Left borrows a year (31 December 1994) and Right shortens the day to 28
// February. The last six rows are keys the loop does not act on: the date, the time and the mode
// stay, and the next step is Poll.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(KeyCase{"Star", '*', 0, Step::Reset, 1, 31, 1995, "10:15:00", R},
                      KeyCase{"Plus", '+', 0, Step::Redraw, 1, 31, 1995, "10:16:00", T},
                      KeyCase{"Minus", '-', 0, Step::Redraw, 1, 31, 1995, "10:14:00", T},
                      KeyCase{"Enter", '\r', 0x1C, Step::Redraw, 1, 31, 1995, "10:15:00", Q},
                      KeyCase{"Esc", '\x1b', 0x01, Step::Redraw, 1, 31, 1995, "10:15:00", Q},
                      KeyCase{"F1", 0, 59, Step::Help, 1, 31, 1995, "10:15:00", R},
                      KeyCase{"Left", 0, 75, Step::Redraw, 12, 31, 1994, "10:15:00", E},
                      KeyCase{"Right", 0, 77, Step::Redraw, 2, 28, 1995, "10:15:00", E},
                      KeyCase{"Up", 0, 72, Step::Redraw, 1, 31, 1996, "10:15:00", E},
                      KeyCase{"Down", 0, 80, Step::Redraw, 1, 31, 1994, "10:15:00", E},
                      KeyCase{"PageUp", 0, 73, Step::Redraw, 1, 31, 1995, "11:15:00", T},
                      KeyCase{"PageDown", 0, 81, Step::Redraw, 1, 31, 1995, "09:15:00", T},
                      KeyCase{"F2", 0, 60, Step::Poll, 1, 31, 1995, "10:15:00", R},
                      KeyCase{"Home", 0, 71, Step::Poll, 1, 31, 1995, "10:15:00", R},
                      KeyCase{"Insert", 0, 82, Step::Poll, 1, 31, 1995, "10:15:00", R},
                      KeyCase{"LetterA", 'a', 0x1E, Step::Poll, 1, 31, 1995, "10:15:00", R},
                      KeyCase{"Space", ' ', 0x39, Step::Poll, 1, 31, 1995, "10:15:00", R},
                      KeyCase{"Question", '?', 0x35, Step::Poll, 1, 31, 1995, "10:15:00", R}),
    [](const auto& info) { return std::string(info.param.what); });

// What a held left button does depends on the key read in the same pass.
TEST(KeyThenMouse, OnlyOneCharacterKeysReachTheMouseTests) {
    // The button is held on "month up" in each case, so month 2 means the mouse was read in that
    // pass and month 1 that it was not.
    struct Case {
        char character;
        uint8_t scan;
        Step next;
        int16_t month;
    } cases[] = {
        {'a', 0x1E, Step::Redraw, 2},  // any other one-character key: the mouse is read
        {'?', 0x35, Step::Redraw, 2},  // "?" shows its picture and goes on to the mouse
        {0, 60, Step::Poll, 1},        // a two-character key skips the mouse tests
        {'+', 0x4E, Step::Redraw, 1},  // a listed key acts alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.scan));
        ProgramRig rig;
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        // The button is set before the key so that one Poll() finds both.
        rig.mouse(monthUp.x, monthUp.y, mousebutton::kLeft);  // held on "month up"
        if (c.character)
            rig.key(c.character, c.scan);
        else
            rig.scanKey(c.scan);
        EXPECT_EQ(rig.tamo->Poll(), c.next);
        // The returned step cannot tell the "+" case from a click, as both ask for a redraw. The
        // month can: it stays 1 when the key acted alone.
        EXPECT_EQ(rig.state().month, c.month);
        // The greeting is drawn only for "?".
        EXPECT_EQ(rig.colourAt(30, 80) == 10, c.character == '?');
    }
}

// ---- click areas --------------------------------------------------------------

// What one pass does from 31 January 1995, 10:15:00.
struct Effect {
    Step next;
    int16_t month, day, year;
    // Time edits reach the clock within the pass. The clock's date has no field here because no
    // click changes it in a single pass; ClickTable compares it with a constant.
    const char* time;
    EditMode mode;
};

struct ClickCase {
    // Owned text, because the corner cases join an area's name and a corner's.
    std::string name;
    int x, y;
    // A bit mask: 1 is the left button, 2 the right, 3 both and 0 none.
    uint16_t buttons;
    Effect effect;
};

// The state right after the start. The flag's row uses it too, since drawing the flag changes
// neither the date, the time, the mode nor the next step; a test of its own looks at the pixels.
constexpr Effect kNothing{Step::Poll, 1, 31, 1995, "10:15:00", EditMode::DateRead};
// Poll() only asks for the help page. Showing it is a separate step, so the date and the mode are
// still untouched.
constexpr Effect kHelp{Step::Help, 1, 31, 1995, "10:15:00", EditMode::DateRead};

// What each of the editor's click areas does, in their order of testing; the
// areas themselves are the layout's.
struct AreaRow {
    const char* name;
    // Both corners belong to the area: x1, y1 is its top left pixel and x2, y2 its bottom right
    // one.
    layout::ClickArea area;
    Effect effect;
};

// Areas that do the same thing still get a row each, so a failing test names the area. A new click
// area needs a row here to have its corners tested.
const AreaRow kAreaRows[] = {
    {"Exit", layout::area::kExit, {Step::Exit, 1, 31, 1995, "10:15:00", EditMode::DateRead}},
    {"MonthDown",
     layout::area::kMonthDown,
     {Step::Redraw, 12, 31, 1994, "10:15:00", EditMode::DateEdited}},
    {"MonthUp",
     layout::area::kMonthUp,
     {Step::Redraw, 2, 28, 1995, "10:15:00", EditMode::DateEdited}},
    {"YearDown",
     layout::area::kYearDown,
     {Step::Redraw, 1, 31, 1994, "10:15:00", EditMode::DateEdited}},
    {"YearUp",
     layout::area::kYearUp,
     {Step::Redraw, 1, 31, 1996, "10:15:00", EditMode::DateEdited}},
    {"Reset", layout::area::kReset, {Step::Reset, 1, 31, 1995, "10:15:00", EditMode::DateRead}},
    {"HourUp",
     layout::area::kHourUp,
     {Step::Redraw, 1, 31, 1995, "11:15:00", EditMode::TimeEdited}},
    {"MinuteUp",
     layout::area::kMinuteUp,
     {Step::Redraw, 1, 31, 1995, "10:16:00", EditMode::TimeEdited}},
    {"HourDown",
     layout::area::kHourDown,
     {Step::Redraw, 1, 31, 1995, "09:15:00", EditMode::TimeEdited}},
    {"MinuteDown",
     layout::area::kMinuteDown,
     {Step::Redraw, 1, 31, 1995, "10:14:00", EditMode::TimeEdited}},
    {"NoteHelp", layout::area::kNoteHelp, kHelp},
    {"Flag", layout::area::kShowFlag, kNothing},
    {"BannerHelp", layout::area::kBannerHelp, kHelp},
    {"HebrewHelp", layout::area::kHebrewHelp, kHelp},
    {"EnglishHelp", layout::area::kEnglishHelp, kHelp},
};

// Joins 60 corner cases, four for each of the 15 areas, with the hand-written points for day
// picking, near misses and buttons. The names must stay unique, as they become test names.
std::vector<ClickCase> clickCases() {
    std::vector<ClickCase> cases;
    // Every area acts at each of its four corners.
    for (const AreaRow& a : kAreaRows) {
        // An area one pixel too small on any side fails at two of its corners.
        const layout::ClickArea& r = a.area;
        const std::pair<const char*, std::pair<int, int>> corners[] = {
            {"TopLeft", {r.x1, r.y1}},
            {"TopRight", {r.x2, r.y1}},
            {"BottomLeft", {r.x1, r.y2}},
            {"BottomRight", {r.x2, r.y2}},
        };
        for (const auto& [corner, at] : corners)
            cases.push_back({std::string(a.name) + corner, at.first, at.second, 1, a.effect});
    }
    // The right button leads to Redraw with the mode Quit, not to Exit: it leaves the way Enter
    // does, so that the redraw writes the edited date.
    const Effect rightButton{Step::Redraw, 1, 31, 1995, "10:15:00", EditMode::Quit};
    using namespace layout::area;
    // The near misses stand one pixel outside the box of day 18, which covers x 156 to 187 and y
    // 277 to 289. They hit no neighbour either: by the same margins the box of day 17 ends at x
    // 140, that of day 11 at y 273, and that of day 25 begins at y 293.
    const std::vector<ClickCase> more = {
        // Day 18 of January 1995 is a Wednesday in the fourth row: (159, 283); its
        // box runs 3 left and 28 right of it, 6 above and below.
        {"DayPickTopLeft",
         156,
         277,
         1,
         {Step::Redraw, 1, 18, 1995, "10:15:00", EditMode::DateEdited}},
        {"DayPickBottomRight",
         187,
         289,
         1,
         {Step::Redraw, 1, 18, 1995, "10:15:00", EditMode::DateEdited}},
        {"DayPickFirstOfMonth",
         347,
         234,
         1,
         {Step::Redraw, 1, 1, 1995, "10:15:00", EditMode::DateEdited}},
        {"LeftOfDay", 155, 283, 1, kNothing},
        {"RightOfDay", 188, 283, 1, kNothing},
        {"AboveDay", 159, 276, 1, kNothing},
        {"BelowDay", 159, 290, 1, kNothing},
        {"BelowDays", 200, 330, 1, kNothing},
        // One pixel outside an area is nothing's here.
        {"LeftOfExit", kExit.x1 - 1, exitArea.y, 1, kNothing},
        {"RightOfExit", kExit.x2 + 1, exitArea.y, 1, kNothing},
        {"AboveMonthDown", middleOf(kMonthDown).x, kMonthDown.y1 - 1, 1, kNothing},
        {"BelowMonthUp", monthUp.x, kMonthUp.y2 + 1, 1, kNothing},
        {"LeftOfYearDown", kYearDown.x1 - 1, middleOf(kYearDown).y, 1, kNothing},
        {"BetweenYearDownAndUp", middleOf(kYearDown).x, (kYearDown.y2 + kYearUp.y1) / 2, 1,
         kNothing},
        {"RightOfReset", kReset.x2 + 1, middleOf(kReset).y, 1, kNothing},
        {"LeftOfHourUp", kHourUp.x1 - 1, middleOf(kHourUp).y, 1, kNothing},
        {"BelowMinuteDown", middleOf(kMinuteDown).x, kMinuteDown.y2 + 1, 1, kNothing},
        {"RightOfBanner", kBannerHelp.x2 + 1, middleOf(kBannerHelp).y, 1, kNothing},
        {"Map", 600, 400, 1, kNothing},
        {"RightButton", 600, 400, 2, rightButton},
        // The right button is tested before any area, even the exit.
        {"BothButtonsOnExit", exitArea.x, exitArea.y, 3, rightButton},
        {"NoButtonOnMonthUp", monthUp.x, monthUp.y, 0, kNothing},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickTable : public ::testing::TestWithParam<ClickCase> {};

// One pass on a new program per row. The buttons are set as a state and not as a click, so running
// a second pass here would apply the effect twice.
TEST_P(ClickTable, ActsAsItsRowSays) {
    const ClickCase& c = GetParam();
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.mouse(c.x, c.y, c.buttons);
    EXPECT_EQ(rig.tamo->Poll(), c.effect.next);
    EXPECT_EQ(rig.state().month, c.effect.month);
    EXPECT_EQ(rig.state().day, c.effect.day);
    EXPECT_EQ(rig.state().year, c.effect.year);
    EXPECT_EQ(rig.state().mode, c.effect.mode);
    EXPECT_EQ(rig.time(), c.effect.time);
    // Holds for the right button as well, because the redraw that would write the date has not
    // run.
    EXPECT_EQ(rig.date(), "01-31-1995");
}

INSTANTIATE_TEST_SUITE_P(Areas, ClickTable, ::testing::ValuesIn(clickCases()),
                         [](const auto& info) { return info.param.name; });

// The flag leaves the date, time and mode alone, so a pixel has to prove that the click acted. The
// right button at the same point then gives Quit, which shows it goes before the area.
TEST(ClickAreas, FlagAndRightButtonShowTheirEffect) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.mouse(500, 10, mousebutton::kLeft);
    EXPECT_EQ(rig.tamo->Poll(), Step::Poll);
    EXPECT_EQ(rig.colourAt(376, 416), 1);  // the flag at (375, 415)
    rig.mouse(500, 10, mousebutton::kRight);
    EXPECT_EQ(rig.tamo->Poll(), Step::Redraw);
    EXPECT_EQ(rig.state().mode, EditMode::Quit);
}

TEST(ClickAreas, HeldButtonRepeatsOncePerPass) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.mouse(monthUp.x, monthUp.y, mousebutton::kLeft);  // held
    // Each settled pass moves one month, so three passes with the button held go through February,
    // March and April.
    for (int16_t expected = 2; expected <= 4; ++expected) {
        EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
        EXPECT_EQ(rig.state().month, expected);
    }
    // The shortened day is not remembered: 31 becomes 28 in February and stays 28 in March and
    // April.
    EXPECT_EQ(rig.state().day, 28);  // February clamped it
}

// ---- month, year and day rules --------------------------------------------------

struct DateRuleCase {
    // The starting date is put straight into the editor's state, which allows years the clock
    // would refuse.
    int16_t month, day, year;
    uint8_t scan;  // 77 month up, 75 month down, 72 year up, 80 year down
    // Poll means the edit was turned down at the end of the year range; Redraw means it was made.
    Step next;
    int16_t toMonth, toDay, toYear;
};

// Builds names such as MonthUpFrom3_31_1995. A minus sign is not allowed in a test name, so a
// negative year is spelled with "Minus".
std::string dateRuleName(const DateRuleCase& c) {
    const char* what = c.scan == 77   ? "MonthUp"
                       : c.scan == 75 ? "MonthDown"
                       : c.scan == 72 ? "YearUp"
                                      : "YearDown";
    // The negation is done in int, so -32768 gives 32768 without overflowing 16 bits.
    const std::string year =
        c.year < 0 ? "Minus" + std::to_string(-c.year) : std::to_string(c.year);
    return std::string(what) + "From" + std::to_string(c.month) + "_" + std::to_string(c.day) +
           "_" + year;
}

void PrintTo(const DateRuleCase& c, std::ostream* os) {
    *os << dateRuleName(c);
}

class DateRules : public ::testing::TestWithParam<DateRuleCase> {};

TEST_P(DateRules, MoveTheEditedDate) {
    const DateRuleCase& c = GetParam();
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    // Set after startToPoll(), because the start reads the date from the clock and would replace
    // these values.
    rig.state().month = c.month;
    rig.state().day = c.day;
    rig.state().year = c.year;
    rig.scanKey(c.scan);
    // Only the edit runs. The step is left alone, so dates such as 29 February 1997 are checked
    // without being drawn.
    EXPECT_EQ(rig.tamo->Poll(), c.next);
    EXPECT_EQ(rig.state().month, c.toMonth);
    EXPECT_EQ(rig.state().day, c.toDay);
    EXPECT_EQ(rig.state().year, c.toYear);
}

// Changing the month shortens the day to fit; changing the year leaves it, so 29 February 1996
// becomes 29 February 1997. An edit that would pass the year range is dropped whole: December
// 32767 stays December and does not become January. Year 0 is not skipped, as January 0 goes back
// to December -1.
INSTANTIATE_TEST_SUITE_P(
    Edges, DateRules,
    ::testing::Values(DateRuleCase{3, 31, 1995, 77, Step::Redraw, 4, 30, 1995},
                      DateRuleCase{3, 15, 1995, 77, Step::Redraw, 4, 15, 1995},
                      DateRuleCase{1, 30, 1995, 77, Step::Redraw, 2, 28, 1995},
                      DateRuleCase{1, 31, 1996, 77, Step::Redraw, 2, 28, 1996},
                      DateRuleCase{12, 31, 1995, 77, Step::Redraw, 1, 31, 1996},
                      DateRuleCase{1, 1, 1995, 75, Step::Redraw, 12, 1, 1994},
                      DateRuleCase{3, 31, 1995, 75, Step::Redraw, 2, 28, 1995},
                      DateRuleCase{7, 31, 1995, 75, Step::Redraw, 6, 30, 1995},
                      DateRuleCase{5, 31, 1995, 77, Step::Redraw, 6, 30, 1995},
                      DateRuleCase{8, 31, 1995, 77, Step::Redraw, 9, 30, 1995},
                      DateRuleCase{10, 31, 1995, 77, Step::Redraw, 11, 30, 1995},
                      DateRuleCase{12, 31, 1995, 75, Step::Redraw, 11, 30, 1995},
                      DateRuleCase{10, 31, 1995, 75, Step::Redraw, 9, 30, 1995},
                      // More than 28 becomes 28 in February, leap year or not.
                      DateRuleCase{1, 29, 1995, 77, Step::Redraw, 2, 28, 1995},
                      DateRuleCase{1, 29, 1996, 77, Step::Redraw, 2, 28, 1996},
                      DateRuleCase{3, 29, 1996, 75, Step::Redraw, 2, 28, 1996},
                      DateRuleCase{2, 29, 1996, 72, Step::Redraw, 2, 29, 1997},
                      DateRuleCase{2, 29, 1996, 80, Step::Redraw, 2, 29, 1995},
                      // The year stays a signed 16-bit number.
                      DateRuleCase{6, 10, 32767, 72, Step::Poll, 6, 10, 32767},
                      DateRuleCase{12, 10, 32767, 77, Step::Poll, 12, 10, 32767},
                      DateRuleCase{11, 10, 32767, 77, Step::Redraw, 12, 10, 32767},
                      DateRuleCase{6, 10, -32768, 80, Step::Poll, 6, 10, -32768},
                      DateRuleCase{1, 10, -32768, 75, Step::Poll, 1, 10, -32768},
                      DateRuleCase{12, 10, -32768, 77, Step::Redraw, 1, 10, -32767},
                      DateRuleCase{1, 10, 32767, 75, Step::Redraw, 12, 10, 32766},
                      DateRuleCase{1, 10, 0, 75, Step::Redraw, 12, 10, -1}),
    [](const auto& info) { return dateRuleName(info.param); });

// Month up from December of year -1 has to carry into January of year 0, and the page's date text
// must follow. The year is written without padding, hence "01/31/0".
TEST(DateRules, PageShowsTheRolledYearAfterAYearOutOfRange) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.state().year = -1;
    rig.state().month = 12;
    rig.scanKey(scan::kRight);
    // settle() is needed here, since newDate is compared after the page has been drawn again.
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    EXPECT_EQ(rig.state().year, 0);
    EXPECT_EQ(rig.state().newDate, "01/31/0");
}

// ---- time rules -------------------------------------------------------------------

TEST(TimeRules, WrapWithoutCarrying) {
    // A row uses either the scan code or the character; the other is 0.
    struct Case {
        const char* clock;
        uint8_t scan;
        char character;
        const char* time;
    } cases[] = {
        {"fixed:1995-01-31T23:40:30", 73, 0, "00:40:00"},  // hour 23 up: 00, date not advanced
        {"fixed:1995-01-31T00:40:30", 81, 0, "23:40:00"},
        {"fixed:1995-01-31T10:59:30", 0, '+', "10:00:00"},  // minute 59 up: same hour
        {"fixed:1995-01-31T10:00:30", 0, '-', "10:59:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        ProgramRig rig(c.clock);
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        if (c.character)
            rig.key(c.character);
        else
            rig.scanKey(c.scan);
        EXPECT_EQ(rig.tamo->Poll(), Step::Redraw);
        // The clocks start at 30 seconds and end at 00: an edit of the hour or the minute also
        // sets the seconds to zero.
        EXPECT_EQ(rig.time(), c.time);
        // Taking the hour from 23 to 00 must not move the date to 1 February.
        EXPECT_EQ(rig.date(), "01-31-1995");
    }
}

// ---- when the clock is written -------------------------------------------------------

struct WriteCase {
    const char* what;
    std::vector<std::pair<char, uint8_t>> keys;  // (character, scan); character 0: a scan key
    // After the keys, a click on the exit area ends the program. When false, the last key has to
    // end it.
    bool leaveByExitArea;
    const char* date;  // the clock's date at the end
    // Searched for in the text the host received, which includes the line printed on leaving.
    const char* exitLineDate;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.what;
}

class ClockWrites : public ::testing::TestWithParam<WriteCase> {};

// Plays the row's keys, settling after each, and then looks at what is left behind: the clock's
// date, the exit line and the text mode.
TEST_P(ClockWrites, DateWrittenOnlyWhenLeavingByKeyOrRightButton) {
    const WriteCase& c = GetParam();
    ProgramRig rig;
    Step step = rig.startToPoll();
    for (const auto& [character, scan] : c.keys) {
        if (character)
            rig.key(character, scan);
        else
            rig.scanKey(scan);
        step = rig.settle(rig.tamo->Poll());
        // A program that has ended must not be given further keys or passes.
        if (step == Step::Ended) break;
    }
    if (c.leaveByExitArea) {
        rig.mouse(exitArea.x, exitArea.y, mousebutton::kLeft);
        step = rig.settle(rig.tamo->Poll());
    }
    EXPECT_EQ(step, Step::Ended);
    EXPECT_EQ(rig.date(), c.date);
    EXPECT_NE(rig.host.text.find(c.exitLineDate), std::string::npos) << rig.host.text;
    EXPECT_EQ(rig.pc->screen().mode(), ScreenMode::Text);
}

// In the first row, month up turns 31 January into 28 February and Enter writes it. The exit area
// drops the same edit. In the last row "*" discards two months of edits, so the Enter that follows
// writes 31 January.
INSTANTIATE_TEST_SUITE_P(
    Events, ClockWrites,
    ::testing::Values(
        WriteCase{"EnterAfterMonthUp", {{0, 77}, {'\r', 0x1C}}, false, "02-28-1995", "02-28-1995"},
        WriteCase{"EscAfterYearDown", {{0, 80}, {'\x1b', 1}}, false, "01-31-1994", "01-31-1994"},
        WriteCase{"ExitAreaAfterMonthUp", {{0, 77}}, true, "01-31-1995", "01-31-1995"},
        WriteCase{"StarThenEnter",
                  {{0, 77}, {0, 77}, {'*', 0}, {'\r', 0x1C}},
                  false,
                  "01-31-1995",
                  "01-31-1995"}),
    [](const auto& info) { return std::string(info.param.what); });

// The third way to leave with the edit kept, beside Enter and Esc: 31 January 1995, one year up,
// is in the clock as 1996 afterwards.
TEST(ClockWrites, RightButtonWritesTheEditedDate) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(scan::kUp);
    ASSERT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    rig.mouse(10, 470, mousebutton::kRight);
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Ended);
    EXPECT_EQ(rig.date(), "01-31-1996");
}

// The month edit exists only in the editor's state, so the reset loses it. The hour was written to
// the clock at once, so reading the clock again brings back 11 and not 10.
TEST(ClockWrites, StarKeepsTimeChangesAndRestoresTheDate) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(scan::kRight);
    rig.settle(rig.tamo->Poll());
    rig.scanKey(scan::kPageUp);
    rig.settle(rig.tamo->Poll());
    rig.key('*');
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    EXPECT_EQ(rig.state().month, 1);
    EXPECT_EQ(rig.state().day, 31);
    EXPECT_EQ(rig.time().substr(0, 2), "11");
}

// ---- without a mouse driver --------------------------------------------------------

TEST(NoMouse, KeysAloneDriveTheLoop) {
    // The date and time are the usual ones; the last argument leaves out the mouse driver.
    ProgramRig rig("fixed:1995-01-31T10:15:00", AdapterProfile::Vga, true, false);
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.mouse(monthUp.x, monthUp.y,
              mousebutton::kLeft | mousebutton::kRight);  // a host's buttons reach no driver
    EXPECT_EQ(rig.tamo->Poll(), Step::Poll);
    // Position and buttons stay 0 even though the host holds both buttons on "month up", so
    // neither the area nor the right button may act.
    EXPECT_EQ(rig.state().mouseX, 0);
    EXPECT_EQ(rig.state().mouseY, 0);
    EXPECT_EQ(rig.state().buttons, 0);
    EXPECT_EQ(rig.state().month, 1);
    // Editing, redrawing and leaving with the date written must work by keys alone.
    rig.scanKey(scan::kRight);
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    rig.key('\r', scan::kEnter);
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Ended);
    EXPECT_EQ(rig.date(), "02-28-1995");
}

// ---- help round trip ------------------------------------------------------------------

// Looks at the screen while the help page waits and answers with the given key.
class HelpHost : public FakeHost {
public:
    // The key that closes the page. A test may replace it before opening help, for instance by one
    // with no character.
    KeyPair answer{'x', 0x2D};
    // Stays false if the program never waited for a key, so a page that was not shown fails the
    // test too.
    bool sawHelpPage = false;
    // Called at the program's read points, and it acts only when a key is awaited: that is when
    // the help page is complete on the screen. The base class runs first and keeps its own
    // bookkeeping, such as the read counts.
    void service(Pc& pc, ReadPoint point) override {
        FakeHost::service(pc, point);
        if (point != ReadPoint::KeyWait) return;
        const Screen& s = pc.screen();
        // Samples opposite corners of the white outline, the black inside, the emblem and some
        // yellow text, enough to tell the page from the editor's screen.
        sawHelpPage = s.pointColour(6, 23) == 15 && s.pointColour(464, 406) == 15 &&
                      s.pointColour(8, 400) == 0 && s.pointColour(422, 26) == 13 &&
                      hasColour(s, 14, 8, 40, 460, 56);
        // Put in the buffer after the look at the screen; this is the key that ends the wait.
        pc.keyboard().biosBufferKey(answer);
    }
    // Both corners are included. It is static so that tests without this host can call it on a
    // screen as well.
    static bool hasColour(const Screen& s, int colour, int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (s.pointColour(x, y) == colour) return true;
        return false;
    }
};

// Help leads back to Start and not to Poll, so the editor is set up again from the clock. The
// month edit was only in memory and is lost; the hour edit was already in the clock and remains.
TEST(HelpPage, RoundTripDropsDateEditsKeepsTimeEdits) {
    BasicProgramRig<HelpHost> rig;
    // Left on, this would close the machine at the first key wait, and the page would end by that
    // instead of by the key.
    rig.host.closeOnKeyWait = false;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(scan::kRight);  // month up: not written
    rig.settle(rig.tamo->Poll());
    rig.scanKey(scan::kPageUp);  // hour up: written at once
    rig.settle(rig.tamo->Poll());
    rig.scanKey(scan::kF1);
    ASSERT_EQ(rig.tamo->Poll(), Step::Help);
    // The step is called directly, so its result can be checked before settle() carries on from
    // Start.
    EXPECT_EQ(rig.tamo->ShowHelp(), Step::Start);
    EXPECT_TRUE(rig.host.sawHelpPage);
    EXPECT_EQ(rig.settle(Step::Start), Step::Poll);
    EXPECT_EQ(rig.state().month, 1);
    EXPECT_EQ(rig.state().day, 31);
    EXPECT_EQ(rig.time().substr(0, 2), "11");
    // The left panel is composed again: the banner and the clock face are back.
    EXPECT_EQ(rig.colourAt(100, 10), 9);
    EXPECT_EQ(rig.colourAt(200, 60), 0);
    EXPECT_EQ(rig.colourAt(10, 200), 8);
    // The map stays; only the frame's right edge is drawn again over its first column.
    EXPECT_EQ(rig.colourAt(471, 300), 15);
    EXPECT_EQ(rig.colourAt(472, 300), 2);
}

// Keeps the screen as it is while the help page waits, and answers a key.
class SnapshotHost : public FakeHost {
public:
    // Colours row by row, 640 to a row. Empty until the program has waited for a key.
    std::vector<int> shot;
    // Copies the whole screen at a key wait and then supplies a key. A second wait replaces the
    // first picture, so a test should look at it before opening another page.
    void service(Pc& pc, ReadPoint point) override {
        FakeHost::service(pc, point);
        if (point != ReadPoint::KeyWait) return;
        shot.assign(640 * 480, 0);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                shot[static_cast<size_t>(y * 640 + x)] = pc.screen().pointColour(x, y);
        pc.keyboard().biosBufferKey({'x', 0x2D});
    }
    // Row first: (463, 405) is entry 405 * 640 + 463 = 259663. There is no range check, so the
    // picture's size has to be tested before the first call.
    int at(int x, int y) const { return shot[static_cast<size_t>(y * 640 + x)]; }
};

// The help page teaches the arrows as the loop reads them: the line naming a
// pair by its glyphs says which field the pair changes.
TEST(HelpPage, NamesTheFieldEachPairOfArrowsChanges) {
    struct Pair {
        const char* glyphs;
        uint8_t scan;  // one key of the pair
    };
    // Right and Up are the keys to try from January 1995. Left would go to December 1994 and
    // change both fields, and the test needs a key that changes exactly one.
    for (const Pair& pair : {Pair{"\x11\xC4 and \xC4\x10", 77}, Pair{"\x18 and \x19", 72}}) {
        SCOPED_TRACE(static_cast<int>(pair.scan));
        ProgramRig rig;  // 31 January 1995
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        rig.scanKey(pair.scan);
        rig.tamo->Poll();
        // The field is taken from what the loop did, not from a table. If the keys were given
        // other fields, the help text would have to follow for the test to pass.
        const bool month = rig.state().month != 1, year = rig.state().year != 1995;
        ASSERT_NE(month, year) << "the key changes one field, the month or the year";
        // Takes the first line holding the glyphs, so the text that names the field must be on
        // that same line.
        const auto line = std::find_if(kHelpLines.begin(), kHelpLines.end(), [&](auto l) {
            return l.find(pair.glyphs) != std::string_view::npos;
        });
        ASSERT_NE(line, kHelpLines.end());
        EXPECT_NE(line->find(month ? "to change month" : "to change year"), std::string_view::npos)
            << *line;
    }
}

// Line k in yellow in text row k + 2 from column 2: a row holds yellow exactly
// where its line has a visible character, all of it inside the black box.
TEST(HelpPage, LinesFillTextRowsThreeToTwentyFiveFromColumnTwo) {
    // The picture is taken by the host during the wait, because the page is gone from view by the
    // time ShowHelp() has returned and the program goes on.
    BasicProgramRig<SnapshotHost> rig;
    rig.host.closeOnKeyWait = false;
    ASSERT_EQ(rig.tamo->StartUp(), Step::Start);
    ASSERT_EQ(rig.tamo->ShowHelp(), Step::Start);
    const SnapshotHost& host = rig.host;
    ASSERT_EQ(host.shot.size(), 640u * 480u);
    for (int k = 1; k <= 23; ++k) {
        SCOPED_TRACE("line " + std::to_string(k));
        const std::string_view line = kHelpLines[static_cast<size_t>(k - 1)];
        const int top = (k + 1) * 16;  // text row k + 2, 16 pixels a row
        // Start values outside the screen: if no yellow is found, maxX stays -1, which is what a
        // blank line expects.
        int minX = 640, maxX = -1;
        for (int y = top; y < top + 16; ++y)
            for (int x = 0; x < 640; ++x)
                if (host.at(x, y) == 14) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos) {
            EXPECT_EQ(maxX, -1);
            continue;
        }
        const size_t last = line.find_last_not_of(' ');
        // The character at index i fills x 8 * (i + 1) to 8 * (i + 1) + 7. The leftmost yellow
        // pixel must fall in the cell of the first visible character, and the rightmost in that of
        // the last, so a shift by one column fails.
        EXPECT_GE(minX, 8 * static_cast<int>(first + 1));
        EXPECT_LT(minX, 8 * static_cast<int>(first + 2));
        EXPECT_GE(maxX, 8 * static_cast<int>(last + 1));
        EXPECT_LT(maxX, 8 * static_cast<int>(last + 2));
        // Keeps the text above the bottom of the black box; the last line's 399 is the closest.
        EXPECT_LT(top + 15, 405);
    }
    // The box: black inside, white outline, the emblem at (421, 25).
    EXPECT_EQ(host.at(7, 24), 0);
    EXPECT_EQ(host.at(463, 405), 0);
    for (const auto& [x, y] :
         {std::pair{6, 23}, {464, 23}, {6, 406}, {464, 406}, {200, 23}, {6, 300}})
        EXPECT_EQ(host.at(x, y), 15) << x << "," << y;
    // One pixel left of the outline the panel's own colour must still be there.
    EXPECT_EQ(host.at(5, 300), 8);
    EXPECT_EQ(host.at(421, 25), 13);
    EXPECT_EQ(host.at(460, 62), 13);
}

// A key without a character is delivered as two characters, 0 and then the scan code. The first
// page takes the 0, and the code stays behind for whoever reads next.
TEST(HelpPage, SecondCharacterOfATwoCharacterKeyClosesTheNextPageAtOnce) {
    BasicProgramRig<HelpHost> rig;
    rig.host.closeOnKeyWait = false;
    rig.host.answer = {0, 59};  // F1 closes the first page
    rig.tamo->StartUp();
    EXPECT_EQ(rig.tamo->ShowHelp(), Step::Start);
    // The host counts reads by kind, so a second wait would show as a higher number.
    const int waits = rig.host.reads[static_cast<int>(ReadPoint::KeyWait)];
    EXPECT_EQ(waits, 1);
    // The kept scan code answers the next page's wait: no new wait happens.
    EXPECT_EQ(rig.tamo->ShowHelp(), Step::Start);
    EXPECT_EQ(rig.host.reads[static_cast<int>(ReadPoint::KeyWait)], waits);
}

// ---- mended faults ---------------------------------------------------------------------

TEST(RefusedDate, LeavingWithADateTheClockRefusesKeepsTheProgramRunning) {
    // Three ways of leaving that write the date, each paired with a date the clock will not take:
    // a missing leap day, a year before 1980 and one after 2099.
    enum class Leave { Enter, Esc, RightButton };
    struct Case {
        const char* clock;
        uint8_t scan;  // the edit before leaving
        Leave leave;
    } cases[] = {
        {"fixed:1996-02-29T10:15:00", 72, Leave::Enter},        // 29 February 1997
        {"fixed:1980-01-15T10:15:00", 80, Leave::Esc},          // 1979
        {"fixed:2099-12-15T10:15:00", 77, Leave::RightButton},  // January 2100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        ProgramRig rig(c.clock);
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        const std::string before = rig.date();
        rig.scanKey(c.scan);
        // The edit itself is accepted and drawn. A date is turned down when it is written, not
        // while it is being edited.
        ASSERT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
        if (c.leave == Leave::Enter) rig.key('\r', scan::kEnter);
        if (c.leave == Leave::Esc) rig.key('\x1b', scan::kEsc);
        if (c.leave == Leave::RightButton) rig.mouse(300, 440, mousebutton::kRight);
        ASSERT_EQ(rig.tamo->Poll(), Step::Redraw);
        if (c.leave == Leave::RightButton) rig.mouse(300, 440, 0);
        Step step = Step::Poll;
        // Called directly, because this is the step that tries to write the date; an error
        // escaping from it would end the program.
        EXPECT_NO_THROW(step = rig.tamo->Redraw());
        EXPECT_EQ(step, Step::Poll);
        // The mode goes from Quit back to DateEdited. The program stays in its loop with the edit
        // kept, and the user can correct it and leave again.
        EXPECT_EQ(rig.state().mode, EditMode::DateEdited);
        EXPECT_EQ(rig.date(), before);
        // White inside the name box means the message is there; the next check finds the box's own
        // fill at its corner.
        EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 15, 291, 15, 441, 22));
        EXPECT_EQ(rig.colourAt(266, 11), 8);
        // The user can still leave through the exit area.
        rig.mouse(exitArea.x, exitArea.y, mousebutton::kLeft);
        // The exit area does not write the date, so it works even while the edited date is one the
        // clock refuses.
        EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Ended);
        EXPECT_EQ(rig.date(), before);
    }
}

TEST(RefusedDate, MessageIsDrawnAsAMapNameIs) {
    ProgramRig refused("fixed:1996-02-29T10:15:00");
    ASSERT_EQ(refused.startToPoll(), Step::Poll);
    refused.scanKey(scan::kUp);
    refused.settle(refused.tamo->Poll());
    refused.key('\r', scan::kEnter);
    // settle() runs the redraw that fails to write and paints the message.
    refused.settle(refused.tamo->Poll());

    // The name box filled with colour 8, the message at (290, 15), step 12, colour 15.
    ProgramRig drawn;
    // This program stands at another date, which does not matter: the compared rows, 0 to 40, lie
    // above the clock's digits and the calendar page.
    ASSERT_EQ(drawn.startToPoll(), Step::Poll);
    // The fill comes before the text, as it would otherwise erase it.
    drawn.pc->screen().fillBox(265, 10, 450, 28, 8);
    int16_t x = 290, y = 15;
    drawn.tamo->subfont().DrawFontText("DATE REFUSEE", x, y, 12, 0, 15);
    for (int yy = 0; yy <= 40; ++yy)
        for (int xx = 0; xx <= 470; ++xx)
            ASSERT_EQ(refused.colourAt(xx, yy), drawn.colourAt(xx, yy)) << xx << "," << yy;
}

// A clock that already stands outside the years the operating system takes is
// left as it runs: writing its own date back would be refused.
TEST(RefusedDate, ResetLeavesAClockOutsideTheOperatingSystemsYears) {
    // One clock after 2099 and one before 1980, both with dates that exist.
    for (const char* clock : {"fixed:2100-03-01T10:15:00", "fixed:1979-06-15T10:15:00"}) {
        SCOPED_TRACE(clock);
        ProgramRig rig(clock);
        // Taken before the start, so that a change made during the start is noticed as well.
        const std::string before = rig.date();
        Step step = Step::Ended;
        EXPECT_NO_THROW(step = rig.startToPoll());
        EXPECT_EQ(step, Step::Poll);
        EXPECT_EQ(rig.date(), before);
        // The date reads MM-DD-YYYY, so the year begins at index 6: "03-01-2100" gives 2100.
        EXPECT_EQ(rig.state().year, std::stoi(before.substr(6)));
        // A reset goes through the same reading as the start, and it too must not fail on the
        // clock's own date.
        rig.key('*');
        EXPECT_NO_THROW(step = rig.settle(rig.tamo->Poll()));
        EXPECT_EQ(step, Step::Poll);
    }
}

// The rows stand on both sides of each limit: 1980 to 2099, 30 and 31 April, 29 February with and
// without a leap year. Either separator is accepted. Of the two-digit years 95 is taken and 79 is
// not.
TEST(ClockAcceptance, FollowsTheClockRules) {
    struct Case {
        const char* date;
        bool accepted;
    } cases[] = {
        {"02/29/1996", true},  {"02/29/1997", false}, {"01/01/1980", true},  {"12/31/1979", false},
        {"12/31/2099", true},  {"01/01/2100", false}, {"04/31/1995", false}, {"04/30/1995", true},
        {"01/31/95", true},    {"01/31/79", false},   {"01/31/-5", false},   {"01-31-1995", true},
        {"13/01/1995", false}, {"01/00/1995", false}, {"01/31/0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockService::acceptsDate(c.date), c.accepted) << c.date;
}

// The clock's face shows the clock's time: the hour as it turns, and the
// page the date as it turns at midnight. An edit after the turn starts from
// the time shown; leaving or going back without an edit writes the date the
// clock has, never the day before.
TEST(ClockTurns, TheFaceAndThePageFollowTheClock) {
    ProgramRig rig("fixed:1995-01-31T23:59:50");
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    // The host's time counts in microseconds, so this is five seconds: 23:59:55, still the same
    // day.
    rig.host.now += 5'000'000;
    ASSERT_EQ(rig.tamo->Poll(), Step::Poll) << "within the day, only the digits";
    EXPECT_EQ(rig.state().hourText, "23");
    rig.host.now += 10'000'000;  // into 1 February, 00:00:05
    EXPECT_EQ(rig.tamo->Poll(), Step::Redraw) << "the page is drawn for the new date";
    EXPECT_EQ(rig.state().hourText, "00");
    EXPECT_EQ(rig.state().minuteText, "00");
    EXPECT_EQ(rig.state().month, 2);
    EXPECT_EQ(rig.state().day, 1);
    // A date that turned by itself is not an edit. Marking it as one would freeze the page at the
    // next midnight.
    EXPECT_EQ(rig.state().mode, EditMode::DateRead);
    EXPECT_EQ(rig.state().originalDate, "02-01-1995");
    ASSERT_EQ(rig.settle(Step::Redraw), Step::Poll);
    // Compared after settle(), as this text belongs to the drawn page; originalDate has already
    // changed during the pass.
    EXPECT_EQ(rig.state().newDate, "02/01/1995");
    EXPECT_EQ(rig.tamo->Poll(), Step::Poll) << "one redraw for the turn";
}

// The program starts at 10:59 and the clock moves on to 11:00. Had the edit begun from the digits
// of the start, minute up would give 10:00; from the time shown it gives 11:01. Minute down wraps
// to 11:59 with the hour kept.
TEST(ClockTurns, AnEditAfterATurnStartsFromTheTimeShown) {
    struct Case {
        const char* what;
        char key;
        uint8_t scan;
        const char* time;  // the clock's time afterwards, to the minute
    } cases[] = {
        {"minute up", '+', 0, "11:01"},
        {"minute down", '-', 0, "11:59"},
        {"hour up", 0, scan::kPageUp, "12:00"},
        {"hour down", 0, scan::kPageDown, "10:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRig rig("fixed:1995-06-05T10:59:50");
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        rig.host.now += 20'000'000;  // 11:00:10, never redrawn
        // This pass takes over the new hour before the key arrives. Within a day it prints digits
        // and asks for no redraw.
        ASSERT_EQ(rig.tamo->Poll(), Step::Poll);
        EXPECT_EQ(rig.state().hourText, "11") << "the hour is printed as it turns";
        // Hour digits in yellow at text row 6, column 23 (x 176-191, y 80-95).
        EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 14, 176, 80, 191, 95));
        if (c.key)
            rig.key(c.key);
        else
            rig.scanKey(c.scan);
        ASSERT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
        EXPECT_EQ(rig.time().substr(0, 5), c.time);
        EXPECT_EQ(rig.date(), "06-05-1995");
    }
}

// Each way starts with no date edited and midnight already passed. Writing back the date read at
// the start would set the clock to 5 June again.
TEST(ClockTurns, NoEditLeavesTheDateTheClockHasAfterMidnight) {
    enum class Way { Esc, Enter, RightButton, Star, ResetArea };
    for (const Way way : {Way::Esc, Way::Enter, Way::RightButton, Way::Star, Way::ResetArea}) {
        SCOPED_TRACE(static_cast<int>(way));
        ProgramRig rig("fixed:1995-06-05T23:59:50");
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        // No pass runs between the turn and the key or button, so the same Poll() meets both.
        rig.host.now += 20'000'000;  // 00:00:10 on 6 June
        if (way == Way::Esc) rig.key('\x1b', scan::kEsc);
        if (way == Way::Enter) rig.key('\r', scan::kEnter);
        if (way == Way::RightButton) rig.mouse(300, 440, mousebutton::kRight);
        if (way == Way::Star) rig.key('*');
        const layout::Point reset = middleOf(layout::area::kReset);
        if (way == Way::ResetArea) rig.mouse(reset.x, reset.y, mousebutton::kLeft);
        Step step = rig.tamo->Poll();
        // The pass may first ask for a page for the new date and act on the key later, so steps
        // are settled and polled again until the program ends. The guard stops the loop for "*"
        // and the reset area, which do not end it.
        for (int guard = 0; step != Step::Ended && guard < 4; ++guard) {
            step = rig.settle(step);
            if (step == Step::Poll) step = rig.tamo->Poll();
        }
        EXPECT_EQ(rig.date(), "06-06-1995");
        EXPECT_EQ(rig.time().substr(0, 5), "00:00");
        // Leaving is checked by the end of the program and its exit line; resetting by the day the
        // editor holds afterwards.
        const bool leaves = way == Way::Esc || way == Way::Enter || way == Way::RightButton;
        if (leaves) {
            EXPECT_EQ(step, Step::Ended);
            EXPECT_NE(rig.host.text.find("06-06-1995"), std::string::npos) << rig.host.text;
        } else {
            EXPECT_EQ(rig.state().day, 6);
        }
    }
}

// A date being edited when midnight comes is the user's: it stays, and is
// the one written on leaving.
TEST(ClockTurns, ADateBeingEditedStaysAcrossMidnight) {
    ProgramRig rig("fixed:1995-06-05T23:59:50");
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(scan::kRight);  // July
    ASSERT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    rig.host.now += 20'000'000;
    // The day has turned, but in DateEdited mode the pass must neither replace the date nor ask
    // for a redraw.
    EXPECT_EQ(rig.tamo->Poll(), Step::Poll);
    EXPECT_EQ(rig.state().month, 7);
    EXPECT_EQ(rig.state().day, 5);
    rig.key('\x1b', scan::kEsc);
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Ended);
    // The edit started from 5 June and went one month up, so 5 July is written although the clock
    // had moved on to 6 June.
    EXPECT_EQ(rig.date(), "07-05-1995");
}

// Closing the window is not a confirmation: the month edit is dropped, the clock keeps 31 January,
// and the screen returns to text mode with the exit line printed.
TEST(ClosedWindow, LeavesAsTheExitAreaDoes) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(scan::kRight);
    rig.settle(rig.tamo->Poll());
    // The request is only noted here; the next pass turns it into the Exit step.
    rig.pc->requestClose();
    EXPECT_EQ(rig.tamo->Poll(), Step::Exit);
    EXPECT_EQ(rig.tamo->RunStep(Step::Exit), Step::Ended);
    EXPECT_EQ(rig.date(), "01-31-1995");
    EXPECT_EQ(rig.pc->screen().mode(), ScreenMode::Text);
    EXPECT_NE(rig.host.text.find("01-31-1995"), std::string::npos);
}

TEST(ClosedWindow, DuringTheHelpPageTheProgramStillEnds) {
    ProgramRig rig;  // FakeHost closes the PC at the first key wait
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(scan::kF1);
    Step step = rig.tamo->Poll();
    // The guard turns a program that goes round without ending into a failed check instead of an
    // endless test.
    for (int guard = 0; step != Step::Ended && guard < 100; ++guard) step = rig.tamo->RunStep(step);
    EXPECT_EQ(step, Step::Ended);
    EXPECT_EQ(rig.date(), "01-31-1995");
}

// ---- redraw ---------------------------------------------------------------------------

TEST(Redraw, PrintsClockFieldsSwitchesCapsLockAndShowsTheMouse) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    // Bit 0x40 is Caps Lock in the BIOS keyboard flags; drawing the editor switches it on.
    EXPECT_TRUE(rig.pc->bios().keyboardFlags() & 0x40);
    EXPECT_TRUE(rig.pc->mouse().cursorVisible());
    EXPECT_EQ(rig.pc->mouse().ratio()[0], 5);
    EXPECT_EQ(rig.pc->mouse().ratio()[1], 5);
    EXPECT_EQ(rig.state().hourText, "10");
    EXPECT_EQ(rig.state().minuteText, "15");
    EXPECT_EQ(rig.state().newDate, "01/31/1995");
    // Hour digits in yellow at text row 6, column 23 (x 176-191, y 80-95).
    EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 14, 176, 80, 191, 95));
    // The white and the colour 12 digits stand in text columns 27 and 31 of the same row, two
    // cells wide each.
    EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 15, 208, 80, 223, 95));
    EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 12, 240, 80, 255, 95));
    // Caps Lock switched off by the user stays off until the next redraw.
    rig.pc->bios().setKeyboardFlags(0);
    // A plain pass must leave the flags alone, or the user could not switch Caps Lock off.
    rig.tamo->Poll();
    EXPECT_FALSE(rig.pc->bios().keyboardFlags() & 0x40);
    // The redraw sets the Caps Lock bit alone: the shift and lock states stay.
    rig.pc->bios().setKeyboardFlags(0x23);
    // An arrow key is used because its edit asks for the redraw that sets the flag.
    rig.scanKey(scan::kRight);
    rig.settle(rig.tamo->Poll());
    // 0x23 with 0x40 added is 0x63; writing 0x40 by itself would clear the other states.
    EXPECT_EQ(rig.pc->bios().keyboardFlags(), 0x63);
}

}  // namespace
}  // namespace tamo::testing
