// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What every clock the host side gives the emulated PC is: the fixed and
// stopped clocks (FixedClock.h) and the offset clock (OffsetClock.h) of every
// host, the virtual and the system clock of the native program
// (ClockBackends.h), the page's (web/PageClock.h).
#include <cstdint>
#include <string>

#include "platform/hardware/Clock.h"

namespace tamo {

// Closer than one hundredth of a second, the finest a DOS time is set to: a
// set that lands so near the time the clock reads changes nothing (the program
// writes back the date it has just read, at start and on leaving).
inline constexpr int64_t kSameTimeMicros = 10000;

class HostClock : public ClockBackend {
public:
    // What went wrong since the last call without stopping the clock (its
    // state file could not be written); each fault is said once a run.
    virtual std::string takeWarnings() { return {}; }
    // The signal that ended the last set's wait for an answer (the set is then
    // not known to have happened), taken out of waiting: the program ends with
    // it once it has put things back and said so. 0 when none.
    virtual int endingSignal() const { return 0; }
};

}  // namespace tamo
