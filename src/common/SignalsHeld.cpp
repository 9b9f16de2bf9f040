// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/SignalsHeld.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace tamo {

namespace {

struct Named {
    int signal;
    const char* name;
};
// The ending signals below the real-time ones, with their names.
constexpr Named kEnding[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"},
    {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"}, {SIGPIPE, "SIGPIPE"}, {SIGIO, "SIGIO"},
};

}  // namespace

sigset_t endingSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const Named& s : kEnding) ::sigaddset(&set, s.signal);
    // Real-time signals end a process too; those the C library keeps for itself
    // lie below SIGRTMIN.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ::sigaddset(&set, s);
    return set;
}

SignalsHeld::SignalsHeld() : held_(endingSignals()) {
    ::pthread_sigmask(SIG_BLOCK, &held_, &before_);
}

// Puts back the whole earlier mask rather than unblocking held_, so a signal blocked before this
// object stays blocked. Objects that nest must therefore go in reverse order, in the thread that
// made them.
SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

sigset_t SignalsHeld::ending() const {
    sigset_t set;
    ::sigemptyset(&set);
    for (int s = 1; s < NSIG; ++s) {
        if (::sigismember(&held_, s) != 1 || ::sigismember(&before_, s) == 1) continue;
        struct sigaction action {};
        // A null new action only asks for the current one. An ignored signal would not end the
        // process, so it is not counted.
        if (::sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        ::sigaddset(&set, s);
    }
    return set;
}

// Only looks: a signal found here goes on waiting, until take() or the destructor.
bool SignalsHeld::pending() const {
    sigset_t waiting;
    if (::sigpending(&waiting) != 0) return false;
    const sigset_t counted = ending();
    for (int s = 1; s < NSIG; ++s)
        if (::sigismember(&counted, s) == 1 && ::sigismember(&waiting, s) == 1) return true;
    return false;
}

int SignalsHeld::take() {
    const sigset_t counted = ending();
    const timespec now{};
    // The zero timeout makes this a poll: with nothing waiting it fails at once, and the caller
    // gets 0.
    const int s = ::sigtimedwait(&counted, nullptr, &now);
    return s > 0 ? s : 0;
}

std::string signalName(int signal) {
    // Tested apart from the table because SIGRTMIN is known only at run time; where it is 34,
    // signal 36 gives "SIGRTMIN+2".
    if (signal >= SIGRTMIN && signal <= SIGRTMAX)
        return signal == SIGRTMIN ? std::string("SIGRTMIN")
                                  : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
    for (const Named& s : kEnding)
        if (s.signal == signal) return s.name;
    return "signal " + std::to_string(signal);
}

// The default action is set before the raise, so no handler runs. If the signal is blocked in this
// thread, raise leaves it waiting and the unblocking after it delivers it.
void endBySignal(int signal) {
    // Death by a signal flushes no stdio buffers, so output still held would be lost.
    std::fflush(nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // A signal whose default is to go on (none of the ending ones) ends it all the same.
    ::_exit(128 + signal);
}

}  // namespace tamo
