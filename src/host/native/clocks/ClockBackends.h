// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The clocks of the native program, built from the `--clock` choice:
// - virtual: the host's clock plus an offset kept in a state file (the default);
// - fixed:   starts at a given moment and runs on with the run's time, never stored;
// - system:  the real system clock, set directly with CAP_SYS_TIME or else
//            through systemd's timedated on the system bus.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/native/clocks/Timedated.h"
#include "host/shared/clocks/ClockOptions.h"
#include "host/shared/clocks/FixedClock.h"
#include "host/shared/clocks/HostClock.h"

namespace tamo {

class Host;

// The system clock cannot be set by this process: the message says why and
// how to allow it.
class ClockUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the clock `options` names. Warnings (an unreadable state file,
// automatic time synchronization that will refuse every set) go to `warnings`,
// one a line. The system clock is checked at once: ClockUnavailable when it
// cannot be set.
std::unique_ptr<HostClock> makeClockBackend(const ClockOptions& options, Host& host,
                                            std::string& warnings);

std::unique_ptr<HostClock> makeVirtualClock(Host& host, const std::filesystem::path& stateFile,
                                            std::string& warnings);
// The system clock, set directly when this process may (see clockSetRightProblem),
// else through timedated when it answers; ClockUnavailable otherwise.
std::unique_ptr<HostClock> makeSystemClock(std::string& warnings);
// The system clock set through `timedated` only.
std::unique_ptr<HostClock> makeTimedatedClock(std::unique_ptr<Timedated> timedated);

// Whether this process may set the system clock itself, from the texts of
// /proc/self/status and /proc/self/uid_map: CAP_SYS_TIME in the effective set,
// and the initial user namespace (inside another one the capability does not
// reach the real clock). nullopt when it may; else what is missing, in words.
std::optional<std::string> clockSetRightProblem(std::string_view procStatus,
                                                std::string_view uidMap);

}  // namespace tamo
