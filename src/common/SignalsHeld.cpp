// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/SignalsHeld.h"

#include <pthread.h>

#include <initializer_list>

namespace tamo {

sigset_t endingSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                        SIGPROF, SIGPIPE, SIGIO})
        ::sigaddset(&set, s);
    // Real-time signals end a process too; those the C library keeps for itself
    // lie below SIGRTMIN.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ::sigaddset(&set, s);
    return set;
}

SignalsHeld::SignalsHeld() : held_(endingSignals()) {
    ::pthread_sigmask(SIG_BLOCK, &held_, &before_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

bool SignalsHeld::pending() const {
    sigset_t waiting;
    if (::sigpending(&waiting) != 0) return false;
    for (int s = 1; s < NSIG; ++s) {
        if (::sigismember(&held_, s) != 1 || ::sigismember(&waiting, s) != 1) continue;
        // Held before this object, or ignored: it ends nothing when let go.
        if (::sigismember(&before_, s) == 1) continue;
        struct sigaction action {};
        if (::sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        return true;
    }
    return false;
}

}  // namespace tamo
