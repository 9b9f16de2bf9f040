// SPDX-License-Identifier: GPL-2.0-or-later
// The calendar page: the grid of day numbers, the title and labels, the day
// count of each month, the two unused frames, and the month and day names.
#include <gtest/gtest.h>

#include <map>

#include "support/ProgramRig.h"

namespace tamo::testing {
namespace {

// Drives DrawCalendar and judges it by the positions it hands back and the colours left on the
// screen. The fixture takes a program to its first poll. draw() then paints a month and fills
// count, xs and ys, which at() and coloursOfDay() read, so it has to be called before them. The
// pixel tests build their expected picture on a second program, from the blank page and separately
// drawn texts, and compare a region point by point. The tests outside the fixture cover the day
// number formula, the two frames and the names.
class CalendarTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test draws on a program that
    // did not reach its loop.
    void SetUp() override { ASSERT_EQ(rig.startToPoll(), Step::Poll); }
    // The date text is built with a plain %d for the year, so 31 January 1995 gives "01/31/1995"
    // and year -5 gives "03/01/-5".
    void draw(int16_t month, int16_t day, int16_t year) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%d", month, day, year);
        rig.tamo->DrawCalendar(month, day, year, text, count, xs, ys);
    }
    // Colours found in a day number's 8x8 cells (both characters, shadow too).
    std::map<int, int> coloursOfDay(int i) {
        // Reading a colour with [] adds it with count 0, so tests for an absent colour use count()
        // instead.
        std::map<int, int> seen;
        // The second character starts 10 pixels right and is 8 wide, and the upper copy lies one
        // right and one up. That gives columns 0 to 18 and rows -1 to 7 around the position.
        for (int y = ys[i] - 1; y <= ys[i] + 7; ++y)
            for (int x = xs[i]; x <= xs[i] + 18; ++x) ++seen[rig.colourAt(x, y)];
        return seen;
    }
    using Pos = std::pair<int, int>;
    // The index is the day number itself; slot 0 belongs to no day.
    Pos at(int i) const { return {xs[i], ys[i]}; }
    ProgramRig rig;
    int16_t count = 0;
    std::vector<int16_t> xs, ys;
};

// 1 January 1995 is a Sunday, the last of seven columns 47 pixels apart: 65 + 47 * 6 = 347. Day 2
// therefore opens the second row, and days 30 and 31 need a sixth.
TEST_F(CalendarTest, January1995) {
    draw(1, 31, 1995);
    ASSERT_EQ(count, 31);
    // Slots 0 to 31 for 31 days.
    ASSERT_EQ(xs.size(), 32u);
    EXPECT_EQ(at(1), (Pos{347, 234}));
    EXPECT_EQ(at(2), (Pos{65, 251}));
    EXPECT_EQ(at(9), (Pos{65, 267}));
    EXPECT_EQ(at(16), (Pos{65, 283}));
    EXPECT_EQ(at(23), (Pos{65, 299}));
    EXPECT_EQ(at(30), (Pos{65, 317}));
    EXPECT_EQ(at(31), (Pos{112, 317}));
    // The current day in colour 1 both times; others black with a white shadow.
    auto current = coloursOfDay(31);
    EXPECT_GT(current[1], 0);
    EXPECT_EQ(current.count(15), 0u);
    EXPECT_EQ(current.count(0), 0u);
    auto other = coloursOfDay(30);
    EXPECT_GT(other[0], 0);
    EXPECT_GT(other[15], 0);
    EXPECT_EQ(other.count(1), 0u);
}

// The grid pixel for pixel against day numbers drawn alone at the grid's
// columns and rows: black at the corner, white one right and one up, the
// current day in colour 1 both times.
TEST_F(CalendarTest, GridMatchesDayNumbersDrawnAtTheGridPositions) {
    struct Case {
        // Column 0 is Monday, so 1 February 1996, a Thursday, has firstColumn 3.
        int16_t month, day, year, firstColumn, dayCount;
    } cases[] = {
        {1, 31, 1995, 6, 31},  // six rows
        {2, 29, 1996, 3, 29},
        {3, 1, 2000, 2, 31},
        {2, 29, 1997, 5, 28},  // day beyond the month: none marked
    };
    // The rows are 16 to 18 pixels apart, so they are listed rather than computed.
    const int rows[6] = {234, 251, 267, 283, 299, 317};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
        // The same program draws one month after another, while the reference is new for each
        // case. A number left over from the previous month would show as a difference.
        draw(c.month, c.day, c.year);
        ASSERT_EQ(count, c.dayCount);
        ProgramRig alone;
        ASSERT_EQ(alone.tamo->StartUp(), Step::Start);
        alone.tamo->ShowPicture("calenduk.gmp", 40, 145);
        for (int i = 1; i <= c.dayCount; ++i) {
            // For 31 January 1995 the cell is 6 + 31 - 1 = 36: row 5, column 1, at (112, 317).
            const int cell = c.firstColumn + i - 1;
            const int16_t x = static_cast<int16_t>(65 + 47 * (cell % 7));
            const int16_t y = static_cast<int16_t>(rows[cell / 7]);
            EXPECT_EQ(at(i), (Pos{x, y})) << "day " << i;
            // The leading space puts a single digit in the right-hand character cell.
            const std::string t = (i < 10 ? " " : "") + std::to_string(i);
            // With day 29 in February 1997, i stops at 28 and the marking colour is never chosen.
            const int16_t below = i == c.day ? 1 : 0, above = i == c.day ? 1 : 15;
            int16_t px = x, py = y;
            alone.tamo->subfont().DrawFontText(t, px, py, 10, 0, below);
            px = static_cast<int16_t>(x + 1);
            py = static_cast<int16_t>(y - 1);
            // Drawn second, this copy covers the lower one where they overlap; swapping the two
            // calls would change the pixels.
            alone.tamo->subfont().DrawFontText(t, px, py, 10, 0, above);
        }
        // ASSERT ends the test at the first differing pixel instead of reporting up to 40182 of
        // them.
        for (int yy = 220; yy <= 330; ++yy)
            for (int xx = 40; xx <= 401; ++xx)
                ASSERT_EQ(rig.colourAt(xx, yy), alone.colourAt(xx, yy)) << xx << "," << yy;
    }
}

TEST_F(CalendarTest, FirstDayColumnsAndDayCounts) {
    struct Case {
        int16_t month, year, count, firstX;
    } cases[] = {
        {2, 1995, 28, 159},
        {2, 1996, 29, 206},
        {3, 2000, 31, 159},
        {2, 2000, 29, 112},
        {12, 1995, 31, 253},
        {1, 1996, 31, 65},
        // Gregorian outside 1901-2099 as well (the weekdays repeat every 400 years).
        {2, 1900, 28, 206},
        {2, 2100, 28, 65},
        {3, 1900, 31, 206},
        {1, 1, 31, 65},
        {9, 1752, 30, 253},
        {2, -32768, 29, 347},
        {12, 32767, 31, 253},
    };
    // Year -32768 is 82 * 400 years before 2032, so its February starts on a Sunday, x 347, and
    // has 29 days.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
        draw(c.month, 1, c.year);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(xs[1], c.firstX);
        EXPECT_EQ(ys[1], 234);
        // The last day's column follows from the first. December 1995: (253 - 65 + 47 * 30) % 329
        // = 282, which is column 6, a Sunday.
        EXPECT_EQ(xs[c.count] - 65, (c.firstX - 65 + 47 * (c.count - 1)) % (47 * 7));
    }
}

// Month 13 is included and must equal January of the next year: both give a = 14 with the same b.
TEST(CalendarDayNumber, EqualsTheOldFormulaFromMarch1900ToFebruary2100) {
    for (int32_t year = 1900; year <= 2100; ++year) {
        for (int32_t month = 1; month <= 13; ++month) {
            // 365.25 days a year counts a 29 February in 1900 and in 2100, which the Gregorian
            // calendar lacks. The two formulas part on the far side of those days.
            if ((year == 1900 && month <= 2) || (year == 2100 && month >= 3)) continue;
            // January and February count as months 13 and 14 of the year before, which puts the
            // leap day at the end of the counted year.
            const int32_t a = month > 2 ? month + 1 : month + 13;
            const int32_t b = month > 2 ? year : year - 1;
            const int32_t old = static_cast<int32_t>(365.25 * b) + (306 * a) / 10 - 693975;
            ASSERT_EQ(Tamo::CalendarDayNumber(month, year), old) << month << "/" << year;
        }
    }
}

TEST_F(CalendarTest, TitleAndLabelsMatchTheirTextsDrawnAlone) {
    // The title is centred on 0 to 440 at 10 pixels a character.
    struct Case {
        int16_t month, day, year;
        // Without a weekday the title still begins with the space that would follow it, and that
        // space counts in the centring.
        const char* title;
        // Half of what the text leaves free: 18 characters give (440 - 180) / 2 = 130.
        int16_t titleX;
        // A year from 0 up has a space where a negative one has its minus sign.
        const char* yearText;
    } cases[] = {
        {6, 5, 1995, "Monday 5 June 1995", 130, " 1995"},
        {9, 30, 1995, "Saturday 30 September 1995", 90, " 1995"},
        {9, 27, 1995, "Wednesday 27 September 1995", 85, " 1995"},  // 27 characters
        {2, 29, 1997, " 29 February 1997", 135, " 1997"},           // no weekday for a refused date
        {3, 1, -5, " 1 March -5", 165, "-5"},
        {12, 31, -32768, " 31 December -32768", 125, "-32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        draw(c.month, c.day, c.year);
        ProgramRig alone;
        ASSERT_EQ(alone.tamo->StartUp(), Step::Start);
        alone.tamo->ShowPicture("calenduk.gmp", 40, 145);
        // The title strip is cleared to the panel colour, since the comparison below covers it
        // too.
        alone.pc->screen().fillBox(20, 120, 430, 138, 8);
        const std::string title = c.title;
        int16_t x = c.titleX, y = 129;
        alone.tamo->subfont().DrawFontText(title, x, y, 10, 0, 11);
        x = 75;
        y = 165;
        alone.tamo->subfont().DrawFontText(std::string(kMonthNames[c.month - 1]), x, y, 10, 0, 15);
        x = 175;
        y = 165;
        alone.tamo->subfont().DrawFontText(c.yearText, x, y, 10, 0, 15);
        for (int yy = 120; yy <= 175; ++yy)
            for (int xx = 20; xx <= 430; ++xx)
                ASSERT_EQ(rig.colourAt(xx, yy), alone.colourAt(xx, yy)) << xx << "," << yy;
    }
}

TEST_F(CalendarTest, DayBeyondTheMonthMarksNoDay) {
    draw(2, 29, 1997);
    EXPECT_EQ(count, 28);
    for (int i = 1; i <= count; ++i) EXPECT_EQ(coloursOfDay(i).count(1), 0u) << i;
}

// The page's two frames, unused by the program: their rectangles and lines
// painted over what was there, in their order, clipped at the screen's edge.
TEST(CalendarFrames, DrawTheirLinesInOrder) {
    struct Segment {
        int x1, y1, x2, y2, colour;  // axis-aligned, corners included
    };
    const std::vector<Segment> edge = {
        {40, 10, 40, 45, 15}, {41, 10, 41, 45, 15}, {6, 45, 40, 45, 15}, {6, 44, 41, 44, 15}};
    // Order decides the shared corners: (42, 6) is first painted 15 by a horizontal line and then
    // 0 by the right-hand one.
    const std::vector<Segment> raised = {
        {3, 6, 40, 47, 8},  {2, 6, 42, 6, 15},  {2, 5, 42, 5, 15},
        {3, 6, 3, 47, 15},  {2, 6, 2, 48, 15},  {42, 5, 42, 48, 0},
        {43, 6, 43, 48, 0}, {3, 47, 42, 47, 0}, {2, 48, 43, 48, 0}};
    struct Case {
        const char* name;
        bool raisedBox;
        int16_t x, y;
    } cases[] = {
        {"edge on the panel", false, 100, 200},
        {"raised box on the panel", true, 100, 200},
        {"edge past the corner", false, 610, 450},
        {"raised box past the corner", true, 610, 450},
    };
    // At (610, 450) the raised box would span x 612 to 653 and y 455 to 498, so its columns from
    // 640 and rows from 480 must vanish without wrapping.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRig rig;
        ASSERT_EQ(rig.tamo->StartUp(), Step::Start);
        // Starting from the screen as it was makes the final comparison also catch pixels changed
        // outside the frame.
        std::vector<int> expected(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                expected[static_cast<size_t>(y * 640 + x)] = rig.colourAt(x, y);
        for (const Segment& s : c.raisedBox ? raised : edge)
            for (int y = c.y + s.y1; y <= c.y + s.y2; ++y)
                for (int x = c.x + s.x1; x <= c.x + s.x2; ++x)
                    if (x < 640 && y < 480) expected[static_cast<size_t>(y * 640 + x)] = s.colour;
        if (c.raisedBox)
            rig.tamo->DrawRaisedBox(c.x, c.y);
        else
            rig.tamo->DrawPageEdge(c.x, c.y);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(rig.colourAt(x, y), expected[static_cast<size_t>(y * 640 + x)])
                    << x << "," << y;
    }
}

TEST(CalendarNames, MonthNames) {
    const char* expected[12] = {"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};
    for (size_t m = 0; m < 12; ++m) EXPECT_EQ(kMonthNames[m], expected[m]);
}

TEST(CalendarNames, DayNamesInTheTitle) {
    // 2 to 8 January 1995 run Monday to Sunday.
    const char* names[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                            "Friday", "Saturday", "Sunday"};
    for (int16_t day = 2; day <= 8; ++day) {
        SCOPED_TRACE(day);
        ProgramRig rig;
        ASSERT_EQ(rig.tamo->StartUp(), Step::Start);
        char date[16];
        std::snprintf(date, sizeof date, "01/%02d/1995", day);
        int16_t n = 0;
        std::vector<int16_t> xs, ys;
        rig.tamo->DrawCalendar(1, day, 1995, date, n, xs, ys);
        ProgramRig alone;
        ASSERT_EQ(alone.tamo->StartUp(), Step::Start);
        alone.pc->screen().fillBox(20, 120, 430, 138, 8);
        const std::string title =
            std::string(names[day - 2]) + " " + std::to_string(day) + " January 1995";
        // "Wednesday 4 January 1995" has 24 characters, so it starts at (440 - 240) / 2 = 100.
        int16_t x = static_cast<int16_t>((440 - 10 * static_cast<int>(title.size())) / 2), y = 129;
        alone.tamo->subfont().DrawFontText(title, x, y, 10, 0, 11);
        for (int yy = 120; yy <= 138; ++yy)
            for (int xx = 20; xx <= 430; ++xx)
                ASSERT_EQ(rig.colourAt(xx, yy), alone.colourAt(xx, yy));
    }
}

}  // namespace
}  // namespace tamo::testing
