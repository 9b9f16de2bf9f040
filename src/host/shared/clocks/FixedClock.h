// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The clocks every host has, none of them stored: the fixed clock of
// `--clock fixed:` (and the page's `?clock=fixed:`), which starts at a given
// moment and runs on with the run's time, and the stopped clock, which stands
// still at a given moment, or at the one last set.
#include <memory>

#include "host/shared/clocks/HostClock.h"

namespace tamo {

class Host;

std::unique_ptr<HostClock> makeFixedClock(Host& host, const CivilTime& start);
std::unique_ptr<HostClock> makeStoppedClock(const CivilTime& at);

}  // namespace tamo
