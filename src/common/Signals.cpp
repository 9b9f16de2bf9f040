#include "common/Signals.h"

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

}  // namespace tamo
