// SPDX-License-Identifier: GPL-2.0-or-later
// The weekday of a date given as text, and its name.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "toolkit/Dates.h"

namespace tamo {
namespace {

struct DayCase {
    const char* date;
    int16_t day;
};

void PrintTo(const DayCase& c, std::ostream* out) {
    *out << '"' << c.date << "\" gives " << c.day;
}

class DayOfWeekCase : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayOfWeekCase, GivesTheWeekday) {
    EXPECT_EQ(DayOfWeek(GetParam().date), GetParam().day) << GetParam().date;
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DayOfWeekCase,
    ::testing::Values(DayCase{"02/29/1996", 5},  // a leap day, Thursday
                      DayCase{"02/29/1995", 0},  // not a leap year
                      DayCase{"02/29/2000", 3},  // a century that is a leap year
                      DayCase{"12/25/1995", 2}, DayCase{"12-25-1995", 2},
                      DayCase{"12/25/95", 2},      // a two-digit year is 19xx
                      DayCase{"12//25--1995", 2},  // runs of separators are skipped
                      DayCase{"122595", 2},        // and none are needed
                      DayCase{"12/31/2099", 5},
                      DayCase{"01/01/2100", 0},  // written past 2099: no day
                      DayCase{"07/04/2150", 0}, DayCase{"01/01/1980", 3}, DayCase{"12/31/1979", 0},
                      DayCase{"06/15/1900", 0}, DayCase{"01/01/80", 3},
                      DayCase{"05/10/1801", 5},  // any century but 19 is read as 20
                      DayCase{"04/31/1996", 0},  // April has 30 days
                      DayCase{"13/01/1996", 0}, DayCase{"00/10/1996", 0}, DayCase{"01/00/1996", 0},
                      // One-digit fields are not understood: "1/" is 1*10 + ('/'-48) = 9
                      // and "2/" is 19, so this reads as 09/19/1996, a Thursday.
                      DayCase{"1/2/96", 5},
                      DayCase{"AB/CD/1996", 0},  // non-digits give meaningless fields
                      DayCase{"12/25", 0},       // fewer than 6 characters
                      DayCase{"", 0}, DayCase{"12/25/", 0}, DayCase{"12/25/1", 0}),
    [](const auto& info) {
        std::string name = "d";
        for (const char c : std::string(info.param.date)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name + "_" + std::to_string(info.index);
    });

TEST(DayOfWeek, FieldsAreEightBitArithmetic) {
    // ':' is 58, one past '9': "1:" is (1)*10 + 10 = 20 and "0:" is 10.
    EXPECT_EQ(DayOfWeek("0:/1:/1996"), 1);  // Sunday 20 October 1996
    // 'J' is 74: (74-48)*10 = 260, which is 4 in 8 bits, so "J0" names April.
    EXPECT_EQ(DayOfWeek("J0/01/1996"), 2);  // Monday 1 April 1996
    // 'E' is 69: 210 is no month.
    EXPECT_EQ(DayOfWeek("E0/01/1996"), 0);
}

TEST(DayName, NamesOneToSeven) {
    const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int16_t n = 1; n <= 7; ++n) EXPECT_EQ(DayName(n), names[n - 1]) << n;
    for (const int16_t n : std::initializer_list<int16_t>{0, 8, 255, 256, -1, 32767})
        EXPECT_EQ(DayName(n), "") << n;
    EXPECT_EQ(DayName(DayOfWeek("02/29/1996")), "Thu");
    EXPECT_EQ(DayName(DayOfWeek("12/25/95")), "Mon");
}

}  // namespace
}  // namespace tamo
