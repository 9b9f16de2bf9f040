// SPDX-License-Identifier: GPL-2.0-or-later
// The clock's civil arithmetic: days, weekdays and microseconds, exact for
// every year.
#include "platform/hardware/Clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace tamo {
namespace {

TEST(CivilDates, KnownDaysAndWeekdays) {
    // Days count from 1970-01-01 and are negative before it; weekdays run from Monday as 1. For
    // 1980-01-01, ten years of 365 days plus the leap days of 1972 and 1976 make 3652, a Tuesday.
    struct {
        int32_t y;
        int m, d;
        int64_t days;
        int weekday;
    } cases[] = {{1, 1, 1, -719162, 1},     {1600, 2, 29, -135081, 2}, {1900, 3, 1, -25508, 4},
                 {1969, 12, 31, -1, 3},     {1970, 1, 1, 0, 4},        {1980, 1, 1, 3652, 2},
                 {2000, 2, 29, 11016, 2},   {2038, 1, 19, 24855, 2},   {2099, 12, 31, 47481, 4},
                 {9999, 12, 31, 2932896, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(daysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(weekdayOf(c.y, c.m, c.d), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(CivilDates, ExactAtTheEndsOfTheYearRange) {
    // The calendar repeats every 400 years, 146097 days, down to the last int32 year.
    for (int32_t y : {std::numeric_limits<int32_t>::min() + 1, -1000000, -1, 0, 1, 2400,
                      std::numeric_limits<int32_t>::max() - 400}) {
        // The last start year is the int32 maximum less 400, so that y + 400 still fits.
        EXPECT_EQ(daysFromCivil(y + 400, 3, 1) - daysFromCivil(y, 3, 1), 146097) << y;
        // From 28 February to 1 March is one day in a common year (28 - 27) and two in a leap year
        // (29 - 27).
        EXPECT_EQ(daysFromCivil(y, 3, 1) - daysFromCivil(y, 2, 28), daysInMonth(y, 2) - 27) << y;
    }
}

TEST(CivilDates, MicrosRoundTripDayByDay) {
    // Every day from 1899 to 2101, and times within the day, survive the round trip.
    int64_t previous = daysFromCivil(1899, 1, 1) - 1;
    for (int32_t y = 1899; y <= 2101; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= daysInMonth(y, m); ++d) {
                const int64_t days = daysFromCivil(y, m, d);
                ASSERT_EQ(days, previous + 1) << y << "-" << m << "-" << d;
                previous = days;
                CivilTime t;
                // The time fields vary with the day and stay in range: day 31 gives 07:37:43 and
                // 971447 microseconds. Dates before 1970 put negative totals through the
                // conversion as well.
                t.year = y, t.month = m, t.day = d, t.hour = d % 24, t.minute = (d * 7) % 60;
                t.second = (d * 13) % 60, t.micros = d * 31337;
                ASSERT_EQ(civilFromMicros(microsFromCivil(t)), t);
            }
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    EXPECT_EQ(daysInMonth(2024, 4), 30);
}

}  // namespace
}  // namespace tamo
