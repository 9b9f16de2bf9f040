// The editor loop in process: its key and click tables, the date rules, the
// clock writes, the help round trip and the mended faults.
#include <gtest/gtest.h>

#include "editor/ProgramRig.h"
#include "platform/FatalError.h"

namespace tamo::testing {
namespace {

// ---- keys -------------------------------------------------------------------

struct KeyCase {
    // Doubles as the test name's suffix through the lambda at the end of the suite, so it must be
    // unique within the table and made of letters and digits.
    const char* what;
    // Zero marks a key that has no character: the test then sends the scan code alone through
    // scanKey.
    char character;
    uint8_t scan;
    // What a single Poll returns, before any later step has run.
    Step next;
    int16_t month, day, year;
    const char* time;  // the clock's time afterwards
    EditMode mode;
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// Calls Poll once and checks the result without settling, so the edits seen here are made by Poll
// itself and do not depend on the redraw that follows.
TEST_P(KeyTable, ActsAsItsRowSays) {
    const KeyCase& c = GetParam();
    ProgramRig rig;  // 31 January 1995, 10:15:00
    // Asserted, not expected: a key sent before the loop has reached Poll would test some other
    // step.
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    if (c.character) {
        rig.key(c.character, c.scan);
    } else {
        rig.scanKey(c.scan);
    }
    EXPECT_EQ(rig.tamo->Poll(), c.next);
    EXPECT_EQ(rig.state().month, c.month);
    EXPECT_EQ(rig.state().day, c.day);
    EXPECT_EQ(rig.state().year, c.year);
    EXPECT_EQ(rig.state().mode, c.mode);
    EXPECT_EQ(rig.time(), c.time);
    EXPECT_EQ(rig.date(), "01-31-1995");  // no key writes the date by itself
}

// Short aliases for the last column of the key table. Rows that edit nothing keep R, the mode a
// fresh start leaves.
constexpr EditMode R = EditMode::DateRead, E = EditMode::DateEdited, T = EditMode::TimeEdited,
                   Q = EditMode::Quit;

// All rows start from 31 January 1995, 10:15. Right gives 28 February because the day is cut to
// the new month's length; Left crosses the year to 31 December 1994. Enter and Esc still return
// Redraw with mode Quit, since leaving is carried out by the redraw and not by Poll. Time keys
// change the clock at once, date keys change the state alone.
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
                      KeyCase{"LetterA", 'a', 0x1E, Step::Poll, 1, 31, 1995, "10:15:00", R}),
    [](const auto& info) { return std::string(info.param.what); });

// What a held left button does depends on the key read in the same pass.
TEST(KeyThenMouse, OnlyOneCharacterKeysReachTheMouseTests) {
    struct Case {
        char character;
        uint8_t scan;
        Step next;
        // The mouse is held on "month up" in every case, so 2 means the mouse was acted on in this
        // pass and 1 means it was not. This is what tells the '+' row apart, as it too returns
        // Redraw.
        int16_t month;
    } cases[] = {
        {'a', 0x1E, Step::Redraw, 2},  // any other one-character key: the mouse is read
        {'?', 0x35, Step::Redraw, 2},  // "?" shows its picture and goes on to the mouse
        {0, 60, Step::Poll, 1},        // a two-character key skips the mouse tests
        {'+', 0x4E, Step::Redraw, 1},  // a listed key acts alone
    };
    for (const Case& c : cases) {
        // The cast matters: an uint8_t would be printed as a character instead of a number.
        SCOPED_TRACE(static_cast<int>(c.scan));
        // A new rig for each case brings the month back to 1 and removes the greeting an earlier
        // "?" has drawn.
        ProgramRig rig;
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        rig.mouse(375, 170, 1);  // held on "month up"
        if (c.character) rig.key(c.character, c.scan); else rig.scanKey(c.scan);
        EXPECT_EQ(rig.tamo->Poll(), c.next);
        EXPECT_EQ(rig.state().month, c.month);
        // The greeting is drawn only for "?".
        EXPECT_EQ(rig.colourAt(30, 80) == 10, c.character == '?');
    }
}

// ---- click areas --------------------------------------------------------------

struct ClickCase {
    const char* what;
    int x, y;
    // 1 is the left button, 2 the right, 0 none.
    uint16_t buttons;
    Step next;
    int16_t month, day, year;
    const char* time;
};

class ClickTable : public ::testing::TestWithParam<ClickCase> {};

// Works as the key table does, with one Poll per row. The mode is not compared here, so a row
// shows a right click by its Redraw step alone.
TEST_P(ClickTable, ActsAsItsRowSays) {
    const ClickCase& c = GetParam();
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.mouse(c.x, c.y, c.buttons);
    EXPECT_EQ(rig.tamo->Poll(), c.next);
    EXPECT_EQ(rig.state().month, c.month);
    EXPECT_EQ(rig.state().day, c.day);
    EXPECT_EQ(rig.state().year, c.year);
    EXPECT_EQ(rig.time(), c.time);
    EXPECT_EQ(rig.date(), "01-31-1995");
}

// "Map" and "RightButton" use the same point, so their different steps come from the button.
// "NoButton" rests on "month up" and must do nothing, as a position without a press is no click.
// For the day picks, with weeks that begin on Monday, Sunday 1 January stands alone in the first
// row, 2 to 8 fill the second, 9 to 15 the third and 16 to 22 the fourth, which holds day 18.
INSTANTIATE_TEST_SUITE_P(
    Areas, ClickTable,
    ::testing::Values(
        ClickCase{"Exit", 239, 176, 1, Step::Exit, 1, 31, 1995, "10:15:00"},
        ClickCase{"MonthDown", 303, 160, 1, Step::Redraw, 12, 31, 1994, "10:15:00"},
        ClickCase{"MonthUp", 362, 176, 1, Step::Redraw, 2, 28, 1995, "10:15:00"},
        ClickCase{"YearDown", 380, 248, 1, Step::Redraw, 1, 31, 1994, "10:15:00"},
        ClickCase{"YearUp", 398, 270, 1, Step::Redraw, 1, 31, 1996, "10:15:00"},
        ClickCase{"Reset", 390, 326, 1, Step::Reset, 1, 31, 1995, "10:15:00"},
        // Day 18 of January 1995 is a Wednesday in the fourth row: (159, 283).
        ClickCase{"DayPickLeftEdge", 156, 277, 1, Step::Redraw, 1, 18, 1995, "10:15:00"},
        ClickCase{"DayPickRightEdge", 187, 289, 1, Step::Redraw, 1, 18, 1995, "10:15:00"},
        ClickCase{"HourUp", 179, 51, 1, Step::Redraw, 1, 31, 1995, "11:15:00"},
        ClickCase{"MinuteUp", 222, 59, 1, Step::Redraw, 1, 31, 1995, "10:16:00"},
        ClickCase{"HourDown", 190, 112, 1, Step::Redraw, 1, 31, 1995, "09:15:00"},
        ClickCase{"MinuteDown", 209, 120, 1, Step::Redraw, 1, 31, 1995, "10:14:00"},
        ClickCase{"NoteHelp", 445, 372, 1, Step::Help, 1, 31, 1995, "10:15:00"},
        ClickCase{"Flag", 476, 4, 1, Step::Poll, 1, 31, 1995, "10:15:00"},
        ClickCase{"BannerHelp", 204, 18, 1, Step::Help, 1, 31, 1995, "10:15:00"},
        ClickCase{"HebrewHelp", 433, 283, 1, Step::Help, 1, 31, 1995, "10:15:00"},
        ClickCase{"EnglishHelp", 462, 335, 1, Step::Help, 1, 31, 1995, "10:15:00"},
        ClickCase{"Map", 600, 400, 1, Step::Poll, 1, 31, 1995, "10:15:00"},
        ClickCase{"RightButton", 600, 400, 2, Step::Redraw, 1, 31, 1995, "10:15:00"},
        ClickCase{"NoButton", 375, 170, 0, Step::Poll, 1, 31, 1995, "10:15:00"},
        // One pixel outside an area's bounds is the next area's, or nothing's.
        ClickCase{"BesideExit", 268, 170, 1, Step::Poll, 1, 31, 1995, "10:15:00"},
        ClickCase{"BelowDays", 200, 330, 1, Step::Poll, 1, 31, 1995, "10:15:00"}),
    [](const auto& info) { return std::string(info.param.what); });

// Covers what the table cannot see: the flag click returns Poll like a click on nothing, so a
// drawn pixel has to prove it, and the right button's Redraw stands for leaving, which the mode
// proves.
TEST(ClickAreas, FlagAndRightButtonShowTheirEffect) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.mouse(500, 10, 1);
    EXPECT_EQ(rig.tamo->Poll(), Step::Poll);
    EXPECT_EQ(rig.colourAt(376, 416), 1);  // the flag at (375, 415)
    rig.mouse(500, 10, 2);
    EXPECT_EQ(rig.tamo->Poll(), Step::Redraw);
    EXPECT_EQ(rig.state().mode, EditMode::Quit);
}

// The button is set once and not released, so each Poll finds it still down and moves one month
// further: 2, 3, 4.
TEST(ClickAreas, HeldButtonRepeatsOncePerPass) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.mouse(375, 170, 1);  // month up, held
    for (int16_t expected = 2; expected <= 4; ++expected) {
        // Settling runs the redraw and comes back to Poll, which makes one full pass of the loop
        // per month.
        EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
        EXPECT_EQ(rig.state().month, expected);
    }
    // The original 31 is not remembered: once February has cut the day to 28, March and April keep
    // 28.
    EXPECT_EQ(rig.state().day, 28);  // February clamped it
}

// ---- month, year and day rules --------------------------------------------------

struct DateRuleCase {
    int16_t month, day, year;
    uint8_t scan;  // 77 month up, 75 month down, 72 year up, 80 year down
    // Poll here means that the move was refused and nothing needs drawing again; Redraw means that
    // the date moved.
    Step next;
    int16_t toMonth, toDay, toYear;
};

class DateRules : public ::testing::TestWithParam<DateRuleCase> {};

TEST_P(DateRules, MoveTheEditedDate) {
    const DateRuleCase& c = GetParam();
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    // The three fields are set after the start, because starting fills them from the clock. The
    // clock itself stays at 31 January 1995.
    rig.state().month = c.month;
    rig.state().day = c.day;
    rig.state().year = c.year;
    rig.scanKey(c.scan);
    EXPECT_EQ(rig.tamo->Poll(), c.next);
    EXPECT_EQ(rig.state().month, c.toMonth);
    EXPECT_EQ(rig.state().day, c.toDay);
    EXPECT_EQ(rig.state().year, c.toYear);
}

// A month move cuts the day to the new month's length, and February counts 28 days even in 1996. A
// year move leaves the day alone, so 29 February 1996 becomes 29 February 1997. At the 16-bit
// limits a move that needs another year changes nothing: month up from December 32767 is refused
// whole, while November 32767 may still go to December. The prefix makes this suite
// Edges/DateRules, apart from the plain test below with the same suite name.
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
                      DateRuleCase{2, 29, 1996, 72, Step::Redraw, 2, 29, 1997},
                      DateRuleCase{2, 29, 1996, 80, Step::Redraw, 2, 29, 1995},
                      // The year stays a signed 16-bit number.
                      DateRuleCase{6, 10, 32767, 72, Step::Poll, 6, 10, 32767},
                      DateRuleCase{12, 10, 32767, 77, Step::Poll, 12, 10, 32767},
                      DateRuleCase{11, 10, 32767, 77, Step::Redraw, 12, 10, 32767},
                      DateRuleCase{6, 10, -32768, 80, Step::Poll, 6, 10, -32768},
                      DateRuleCase{1, 10, -32768, 75, Step::Poll, 1, 10, -32768},
                      DateRuleCase{1, 10, 0, 75, Step::Redraw, 12, 10, -1}));

// December of year -1 moves up to January of year 0. The text is checked after settling, so that
// the redraw has run on the rolled year.
TEST(DateRules, PageShowsTheRolledYearAfterAYearOutOfRange) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.state().year = -1;
    rig.state().month = 12;
    rig.scanKey(77);
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    EXPECT_EQ(rig.state().year, 0);
    // Month and day are padded to two digits, the year is not padded at all.
    EXPECT_EQ(rig.state().newDate, "01/31/0");
}

// ---- time rules -------------------------------------------------------------------

TEST(TimeRules, WrapWithoutCarrying) {
    struct Case {
        // Each clock starts at 30 seconds while the expected times end in 00: changing the hour or
        // minute also sets the seconds to zero.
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
        if (c.character) rig.key(c.character); else rig.scanKey(c.scan);
        EXPECT_EQ(rig.tamo->Poll(), Step::Redraw);
        EXPECT_EQ(rig.time(), c.time);
        // Hour 23 moved up to 00 must not carry into the date, nor 00 moved down to 23 borrow from
        // it.
        EXPECT_EQ(rig.date(), "01-31-1995");
    }
}

// ---- when the clock is written -------------------------------------------------------

struct WriteCase {
    const char* what;
    std::vector<std::pair<char, uint8_t>> keys;  // (character, scan); character 0: a scan key
    // When true, the test clicks the exit area after the keys, so the keys themselves must not end
    // the program.
    bool leaveByExitArea;
    const char* date;  // the clock's date at the end
    // Looked for anywhere in the text the host received, so other output around it does no harm.
    const char* exitLineDate;
};

class ClockWrites : public ::testing::TestWithParam<WriteCase> {};

// Sends the keys one at a time, settling after each, and keeps the last step. Both ways out must
// reach Ended and go back to text mode; they differ in the date left on the clock.
TEST_P(ClockWrites, DateWrittenOnlyWhenLeavingByKeyOrRightButton) {
    const WriteCase& c = GetParam();
    ProgramRig rig;
    Step step = rig.startToPoll();
    for (const auto& [character, scan] : c.keys) {
        if (character) rig.key(character, scan); else rig.scanKey(scan);
        step = rig.settle(rig.tamo->Poll());
        // Once the program has ended, no further key may be fed to it.
        if (step == Step::Ended) break;
    }
    if (c.leaveByExitArea) {
        rig.mouse(250, 170, 1);
        step = rig.settle(rig.tamo->Poll());
    }
    EXPECT_EQ(step, Step::Ended);
    EXPECT_EQ(rig.date(), c.date);
    EXPECT_NE(rig.host.text.find(c.exitLineDate), std::string::npos) << rig.host.text;
    EXPECT_EQ(rig.pc->screen().mode(), ScreenMode::Text);
}

// The first and third rows make the same edit, 31 January to 28 February. Enter writes it to the
// clock, the exit area drops it. In the last row two month moves lead to 28 March, then '*' loads
// 31 January again, so Enter leaves the clock's date as it was.
INSTANTIATE_TEST_SUITE_P(
    Events, ClockWrites,
    ::testing::Values(
        WriteCase{"EnterAfterMonthUp", {{0, 77}, {'\r', 0x1C}}, false, "02-28-1995", "02-28-1995"},
        WriteCase{"EscAfterYearDown", {{0, 80}, {'\x1b', 1}}, false, "01-31-1994", "01-31-1994"},
        WriteCase{"ExitAreaAfterMonthUp", {{0, 77}}, true, "01-31-1995", "01-31-1995"},
        WriteCase{"StarThenEnter", {{0, 77}, {0, 77}, {'*', 0}, {'\r', 0x1C}}, false,
                  "01-31-1995", "01-31-1995"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ClockWrites, RightButtonWritesTheEditedDate) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(72);
    ASSERT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    rig.mouse(10, 470, 2);
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Ended);
    EXPECT_EQ(rig.date(), "01-31-1996");
}

// Month up lives in the state until the program is left, hour up goes to the clock at once. Reset
// reads the clock again, so the month returns to 1 and the hour stays 11.
TEST(ClockWrites, StarKeepsTimeChangesAndRestoresTheDate) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(77);
    rig.settle(rig.tamo->Poll());
    rig.scanKey(73);
    rig.settle(rig.tamo->Poll());
    rig.key('*');
    EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
    EXPECT_EQ(rig.state().month, 1);
    EXPECT_EQ(rig.state().day, 31);
    EXPECT_EQ(rig.time().substr(0, 2), "11");
}

// ---- help round trip ------------------------------------------------------------------

// Looks at the screen while the help page waits and answers with the given key.
class HelpHost : public FakeHost {
public:
    // By default a one-character key, which leaves no second half behind for a later wait. A test
    // may replace it before opening the page.
    KeyPair answer{'x', 0x2D};
    // Set anew at each key wait, so it tells what the latest wait saw.
    bool sawHelpPage = false;
    void service(Pc& pc, ReadPoint point) override {
        FakeHost::service(pc, point);
        // Answering at other read points would put the key into the main loop's own polling
        // instead of the help page.
        if (point != ReadPoint::KeyWait) return;
        const Screen& s = pc.screen();
        // A few sample points stand for the whole page, and one area must hold some pixel of
        // colour 14, whichever letter shape puts it there.
        sawHelpPage = s.pointColour(6, 23) == 15 && s.pointColour(464, 406) == 15 &&
                      s.pointColour(8, 400) == 0 && s.pointColour(422, 26) == 13 &&
                      hasColour(s, 14, 8, 40, 460, 56);
        // Buffered from inside the wait, so the page is complete when it is inspected and the wait
        // then finds a key to return with.
        pc.keyboard().biosBufferKey(answer);
    }
    // Both corners belong to the rectangle. It is static because tests that run on ProgramRig use
    // it too, without a HelpHost.
    static bool hasColour(const Screen& s, int colour, int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (s.pointColour(x, y) == colour) return true;
        return false;
    }
};

// Builds the machine by hand because it needs HelpHost. The order of the locals counts: they are
// destroyed in reverse, so tamo goes before pc, pc before host, and the folder last.
TEST(HelpPage, RoundTripDropsDateEditsKeepsTimeEdits) {
    testlib::TempDir dir;
    testlib::writeTestLibrary(dir.path());
    HelpHost host;
    // FakeHost otherwise closes the PC at the first key wait, and the help page could not return
    // to the program.
    host.closeOnKeyWait = false;
    std::string warnings;
    PcConfig config;
    config.workingDirectory = dir.path();
    Pc pc(host, makeClockBackend(*parseClockOption("fixed:1995-01-31T10:15:00"), host, warnings),
          config);
    Tamo tamo(pc);
    // Runs steps until the loop waits for input again or the program has ended.
    auto settle = [&](Step s) {
        while (s != Step::Poll && s != Step::Ended) s = tamo.RunStep(s);
        return s;
    };
    ASSERT_EQ(settle(tamo.StartUp()), Step::Poll);
    pc.keyboard().biosBufferKey({0, 77});  // month up: not written
    settle(tamo.Poll());
    pc.keyboard().biosBufferKey({0, 73});  // hour up: written at once
    settle(tamo.Poll());
    pc.keyboard().biosBufferKey({0, 59});
    // Poll merely names the help step. The page is then called directly, so that its own result
    // can be checked.
    ASSERT_EQ(tamo.Poll(), Step::Help);
    // Going back to Start makes the program read the clock again, which is why the unwritten month
    // is lost and the hour, already on the clock, survives.
    EXPECT_EQ(tamo.ShowHelp(), Step::Start);
    EXPECT_TRUE(host.sawHelpPage);
    EXPECT_EQ(settle(Step::Start), Step::Poll);
    EXPECT_EQ(tamo.state().month, 1);
    EXPECT_EQ(tamo.state().day, 31);
    EXPECT_EQ(pc.time().readTime().substr(0, 2), "11");
    // The left panel is composed again: the banner and the clock face are back.
    EXPECT_EQ(pc.screen().pointColour(100, 10), 9);
    EXPECT_EQ(pc.screen().pointColour(200, 60), 0);
    EXPECT_EQ(pc.screen().pointColour(10, 200), 8);
    // The map stays; only the frame's right edge is drawn again over its first column.
    EXPECT_EQ(pc.screen().pointColour(471, 300), 15);
    EXPECT_EQ(pc.screen().pointColour(472, 300), 2);
}

TEST(HelpPage, SecondCharacterOfATwoCharacterKeyClosesTheNextPageAtOnce) {
    testlib::TempDir dir;
    testlib::writeTestLibrary(dir.path());
    HelpHost host;
    host.closeOnKeyWait = false;
    // F1 arrives as character 0 followed by scan code 59. The first page takes the 0 and leaves
    // the 59 to be read.
    host.answer = {0, 59};  // F1 closes the first page
    std::string warnings;
    PcConfig config;
    config.workingDirectory = dir.path();
    Pc pc(host, makeClockBackend(*parseClockOption("fixed:1995-01-31T10:15:00"), host, warnings),
          config);
    Tamo tamo(pc);
    tamo.StartUp();
    EXPECT_EQ(tamo.ShowHelp(), Step::Start);
    // Counts how often the program had to wait for a key. An equal count after the second page
    // proves that the kept half closed it.
    const int waits = host.reads[static_cast<int>(ReadPoint::KeyWait)];
    EXPECT_EQ(waits, 1);
    // The kept scan code answers the next page's wait: no new wait happens.
    EXPECT_EQ(tamo.ShowHelp(), Step::Start);
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::KeyWait)], waits);
}

// ---- mended faults ---------------------------------------------------------------------

TEST(RefusedDate, LeavingWithADateTheClockRefusesKeepsTheProgramRunning) {
    struct Case {
        const char* clock;
        uint8_t scan;  // the edit before Enter
    } cases[] = {
        {"fixed:1996-02-29T10:15:00", 72},  // 29 February 1997
        {"fixed:1980-01-15T10:15:00", 80},  // 1979
        {"fixed:2099-12-15T10:15:00", 77},  // January 2100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        ProgramRig rig(c.clock);
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        const std::string before = rig.date();
        rig.scanKey(c.scan);
        ASSERT_EQ(rig.settle(rig.tamo->Poll()), Step::Poll);
        rig.key('\r', 0x1C);
        // Enter sets the mode to Quit here and nothing more; the clock is asked to take the date
        // in the Redraw that follows.
        ASSERT_EQ(rig.tamo->Poll(), Step::Redraw);
        Step step = Step::Poll;
        // Redraw is called directly, not through settle, so that an exception from the refused
        // write is caught at this very call.
        EXPECT_NO_THROW(step = rig.tamo->Redraw());
        EXPECT_EQ(step, Step::Poll);
        // The mode falls back from Quit, so a later redraw does not try to leave again, and the
        // user's date still counts as edited.
        EXPECT_EQ(rig.state().mode, EditMode::DateEdited);
        EXPECT_EQ(rig.date(), before);
        EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 15, 291, 15, 441, 22));
        EXPECT_EQ(rig.colourAt(266, 11), 8);
        // The user can still leave through the exit area.
        rig.mouse(250, 170, 1);
        // Leaving this way writes no date, so the refused one cannot get in the way.
        EXPECT_EQ(rig.settle(rig.tamo->Poll()), Step::Ended);
        EXPECT_EQ(rig.date(), before);
    }
}

// One rig gets the message through a refused date, the other by calling ShowName directly; the
// message area must match pixel for pixel.
TEST(RefusedDate, MessageIsDrawnAsAMapNameIs) {
    ProgramRig refused("fixed:1996-02-29T10:15:00");
    ASSERT_EQ(refused.startToPoll(), Step::Poll);
    refused.scanKey(72);
    refused.settle(refused.tamo->Poll());
    refused.key('\r', 0x1C);
    refused.settle(refused.tamo->Poll());

    ProgramRig drawn;
    ASSERT_EQ(drawn.startToPoll(), Step::Poll);
    drawn.tamo->map().ShowName("DATE REFUSEE");
    // The screens belong to different dates, so just the message area is compared. ASSERT ends the
    // test at the first difference, where EXPECT could report up to 186 x 19 = 3534 pixels.
    for (int y = 10; y <= 28; ++y)
        for (int x = 265; x <= 450; ++x) ASSERT_EQ(refused.colourAt(x, y), drawn.colourAt(x, y));
}

// Calls the check on plain texts, with no PC behind it. The accepted years run from 1980 to 2099,
// and both '/' and '-' separate the parts. Of the two-digit years 95 passes and 79 fails, as 1995
// and 1979 would.
TEST(ClockAcceptance, FollowsTheClockRules) {
    struct Case {
        const char* date;
        bool accepted;
    } cases[] = {
        {"02/29/1996", true},  {"02/29/1997", false}, {"01/01/1980", true},
        {"12/31/1979", false}, {"12/31/2099", true},  {"01/01/2100", false},
        {"04/31/1995", false}, {"04/30/1995", true},  {"01/31/95", true},
        {"01/31/79", false},   {"01/31/-5", false},   {"01-31-1995", true},
        {"13/01/1995", false}, {"01/00/1995", false}, {"01/31/0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Tamo::ClockAcceptsDate(c.date), c.accepted) << c.date;
}

// The month is edited first, so the unchanged date at the end shows that closing drops an edit
// instead of writing it.
TEST(ClosedWindow, LeavesAsTheExitAreaDoes) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.scanKey(77);
    rig.settle(rig.tamo->Poll());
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
    rig.scanKey(59);
    Step step = rig.tamo->Poll();
    // The guard stops after 100 steps, so a program that never ends fails the next check instead
    // of hanging the test run.
    for (int guard = 0; step != Step::Ended && guard < 100; ++guard) step = rig.tamo->RunStep(step);
    EXPECT_EQ(step, Step::Ended);
    EXPECT_EQ(rig.date(), "01-31-1995");
}

// ---- redraw ---------------------------------------------------------------------------

TEST(Redraw, PrintsClockFieldsSwitchesCapsLockAndShowsTheMouse) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    // 0x40 is the Caps Lock bit in the BIOS keyboard flags.
    EXPECT_TRUE(rig.pc->bios().keyboardFlags() & 0x40);
    EXPECT_TRUE(rig.pc->mouse().cursorVisible());
    EXPECT_EQ(rig.pc->mouse().ratio()[0], 5);
    EXPECT_EQ(rig.state().hourText, "10");
    EXPECT_EQ(rig.state().minuteText, "15");
    EXPECT_EQ(rig.state().newDate, "01/31/1995");
    // Hour digits in yellow at text row 6, column 23 (x 176-191, y 80-95).
    EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 14, 176, 80, 191, 95));
    EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 15, 208, 80, 223, 95));
    EXPECT_TRUE(HelpHost::hasColour(rig.pc->screen(), 12, 240, 80, 255, 95));
    // Caps Lock switched off by the user stays off until the next redraw.
    rig.pc->bios().setKeyboardFlags(0);
    // A pass without input returns to Poll and draws nothing, so it must leave the flag as the
    // user set it.
    rig.tamo->Poll();
    EXPECT_FALSE(rig.pc->bios().keyboardFlags() & 0x40);
    // Any edit that asks for a redraw would do here; month up is one.
    rig.scanKey(77);
    rig.settle(rig.tamo->Poll());
    EXPECT_TRUE(rig.pc->bios().keyboardFlags() & 0x40);
}

}  // namespace
}  // namespace tamo::testing
