// SPDX-License-Identifier: GPL-2.0-or-later
// Civil-date arithmetic: proleptic Gregorian, exact for every year.
#include "platform/hardware/Clock.h"

namespace tamo {

namespace {

// Converts between civil dates and day or microsecond counts from 1970-01-01, in integers and
// without shared state. Both directions start the year in March, which puts the leap day last, and
// group years into 400-year eras of 146097 days. They must use the same 719468-day shift, or a
// time would not survive the round trip.
constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // Division truncates toward zero, so negative inexact quotients step down: microsecond -1
    // belongs to day -1, not day 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

int64_t daysFromCivil(int32_t year, int month, int day) {
    // Days of 400-year eras from 1 March of year 0, shifted to 1970-01-01.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    // Days since 1 March: 1 January has mp 10, giving (1530 + 2) / 5 = 306.
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilTime civilFromMicros(int64_t micros) {
    const int64_t days = floorDiv(micros, kMicrosPerDay);
    int64_t inDay = micros - days * kMicrosPerDay;
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing. On an era's last day, 146096, this is 145999 / 365
    // = 399; without the final term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int32_t>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(inDay / 3600000000LL);
    inDay %= 3600000000LL;
    t.minute = static_cast<int>(inDay / 60000000LL);
    inDay %= 60000000LL;
    t.second = static_cast<int>(inDay / 1000000);
    t.micros = static_cast<int>(inDay % 1000000);
    return t;
}

int64_t microsFromCivil(const CivilTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * kMicrosPerDay +
           ((t.hour * 60LL + t.minute) * 60LL + t.second) * 1000000LL + t.micros;
}

int daysInMonth(int32_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month != 2) return kDays[month - 1];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

int weekdayOf(int32_t year, int month, int day) {
    // 1970-01-01 was a Thursday.
    const int64_t w = (daysFromCivil(year, month, day) + 4) % 7;
    // The remainder is negative for early dates: day -5 gives -1, which becomes 6, Saturday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

}  // namespace tamo
