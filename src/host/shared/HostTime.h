// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The real machine's time, for the hosts and clocks that run on it: the one
// place where local time meets UTC.
#include <cstdint>
#include <optional>

namespace tamo {

// Microseconds of a steady clock (never set back).
int64_t hostSteadyMicros();
// The wall clock as local civil time, microseconds since 1970-01-01 00:00 local.
int64_t hostLocalWallMicros();
// A UTC moment in seconds since 1970 as local civil time, microseconds since
// 1970-01-01 00:00 local, by the system's time zone rules.
int64_t localMicrosFromUtc(int64_t utcSeconds);
// The UTC moment of a local civil time given as microseconds since 1970-01-01
// 00:00 local, by the system's time zone rules; nullopt when it has none.
std::optional<int64_t> utcMicrosFromLocal(int64_t localMicros);
// Sleeps about `micros` (nothing for 0 or less).
void hostSleepMicros(int64_t micros);

}  // namespace tamo
