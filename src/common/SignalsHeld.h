// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The signals that end a process when asked to (not those of a fault), held
// back in this thread for the object's life: one that arrives meanwhile ends
// the process when the object goes, after the work it guards is whole. The
// atomic writer holds them while its new file has a name of its own, tamo-gsl
// extract while its outputs move into place.
#include <signal.h>

namespace tamo {

// The signals that end a process when someone asks it to (not those of a fault
// in it, nor a limit it ran into, SIGXCPU and SIGXFSZ): what a program holds
// back while it has something to put right first.
sigset_t endingSignals();

class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // Whether one of them has arrived and waits: a long run looks between its
    // steps, undoes what it made and lets it end the process.
    bool pending() const;

private:
    sigset_t held_;
    sigset_t before_;
};

}  // namespace tamo
