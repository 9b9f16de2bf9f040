#pragma once
// The hosts and clocks of benchmarks, fuzzing and library tests: the tools'
// offline host, under the names the tests use.

#include "host/OfflineHost.h"

namespace tamo::testing {

using QuietHost = tamo::OfflineHost;
using ReadOnlyClock = tamo::ReadOnlyClock;

}  // namespace tamo::testing
