#pragma once
// The real machine's time, for the hosts that run on it.
#include <cstdint>

namespace tamo {

// Microseconds of a steady clock (never set back).
int64_t hostSteadyMicros();
// The wall clock as local civil time, microseconds since 1970-01-01 00:00 local.
int64_t hostLocalWallMicros();
// Sleeps about `micros` (nothing for 0 or less).
void hostSleepMicros(int64_t micros);

}  // namespace tamo
