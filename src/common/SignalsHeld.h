// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The signals that end a process when asked to (not those of a fault), held
// back in this thread for the object's life: one that arrives meanwhile ends
// the process when the object goes, after the work it guards is whole. The
// atomic writer holds them while its new file has a name of its own, tamo-gsl
// extract while its outputs move into place, the terminal while it is raw, the
// system clock while timedated's answer is awaited.
#include <signal.h>

#include <string>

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

    // The held signals that would end the process when let go: neither held
    // before this object nor ignored. A wait that must end on one polls a
    // signalfd of these.
    sigset_t ending() const;
    // Whether one of them has arrived and waits: a long run looks between its
    // steps, undoes what it made and lets it end the process.
    bool pending() const;
    // Takes one that waits out of waiting, so that letting go no longer ends
    // the process: its number, 0 when none waits. The caller answers for it
    // (endBySignal once things are put back).
    int take();

private:
    sigset_t held_;
    sigset_t before_;
};

// "SIGTERM", "SIGRTMIN+2": a signal's name as kill -l gives it.
std::string signalName(int signal);

// Ends the process as `signal` does with its default action, so that its
// parent sees the signal's own status: for one taken out of waiting, once
// what it interrupted has been put back and said.
[[noreturn]] void endBySignal(int signal);

}  // namespace tamo
