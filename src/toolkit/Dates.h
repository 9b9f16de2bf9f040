// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The date routines the calendar page uses: the weekday of a date given as text,
// and its three-letter name.
#include <cstdint>
#include <string>
#include <string_view>

namespace tamo {

// 1 = Sunday ... 7 = Saturday; 0 for fewer than 6 characters or a date the
// operating system would refuse (before 1980, after 2099, a day the month lacks).
// Computed, never by setting the clock.
int16_t DayOfWeek(std::string_view date);
// "Sun" ... "Sat" for 1 to 7, else "".
std::string DayName(int16_t dayNumber);

}  // namespace tamo
