#pragma once
// The signals that end a process when someone asks it to (not those of a fault
// in it, nor a limit it ran into, SIGXCPU and SIGXFSZ): what a program holds
// back while it has something to put right first.
#include <signal.h>

namespace tamo {

sigset_t endingSignals();

}  // namespace tamo
