// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/clocks/ClockBackends.h"

namespace tamo {

// Maps the parsed clock choice to the one factory that builds it. Virtual leaves the switch and
// shares the final return, so a kind outside the cases also gets the virtual clock.
std::unique_ptr<HostClock> makeClockBackend(const ClockOptions& options, Host& host,
                                            std::string& warnings) {
    switch (options.kind) {
        case ClockOptions::Kind::Fixed:
            return makeFixedClock(host, options.fixedStart);
        case ClockOptions::Kind::System:
            return makeSystemClock(warnings);
        case ClockOptions::Kind::Virtual:
            break;
    }
    return makeVirtualClock(host, options.stateFile, warnings);
}

}  // namespace tamo
