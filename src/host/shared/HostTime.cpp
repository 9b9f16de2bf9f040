// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/HostTime.h"

#include <time.h>

#include "platform/hardware/Clock.h"

namespace tamo {

int64_t hostSteadyMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The zone's offset is applied to whole seconds, so the part below a second is added afterwards,
// cut down to microseconds.
int64_t hostLocalWallMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return localMicrosFromUtc(ts.tv_sec) + ts.tv_nsec / 1000;
}

// `tm_gmtoff` is the offset east of UTC in force at that very moment, summer time included: one
// hour east, 0 gives 3600000000.
int64_t localMicrosFromUtc(int64_t utcSeconds) {
    tm local{};
    const time_t seconds = static_cast<time_t>(utcSeconds);
    localtime_r(&seconds, &local);
    return (utcSeconds + local.tm_gmtoff) * 1000000;
}

std::optional<int64_t> utcMicrosFromLocal(int64_t localMicros) {
    const CivilTime t = civilFromMicros(localMicros);
    tm local{};
    // `tm` counts years from 1900 and months from 0.
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;  // whatever the rules say for that day
    const time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1)) return std::nullopt;
    return int64_t(seconds) * 1000000 + t.micros;
}

void hostSleepMicros(int64_t micros) {
    if (micros <= 0) return;
    // The two fields are split because `tv_nsec` has to stay below a second: 1500000 becomes 1 s
    // and 500000000 ns.
    timespec ts{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
    // A signal ends `nanosleep` early and leaves the time still to go in `ts`, so the next round
    // sleeps just the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace tamo
