// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs a check in a forked child of the test, so that what it does to the
// process (a changed user, memory it grows by, limits it sets) stays there, and
// hands back what the check returned. The result travels through a pipe, so it
// must be a plain value.
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <type_traits>

namespace tamo::testing {

// `prepare` runs first in the child; when it returns false the child gives up.
// nullopt when the child could not be started or prepared, or did not end
// normally.
template <class Check, class Prepare>
auto runInChild(Check check, Prepare prepare) -> std::optional<decltype(check())> {
    using Result = decltype(check());
    static_assert(std::is_trivially_copyable_v<Result>);
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(channel[0]);
        if (!prepare()) ::_exit(3);
        const Result result = check();
        const bool sent = ::write(channel[1], &result, sizeof result) == sizeof result;
        ::_exit(sent ? 0 : 4);
    }
    ::close(channel[1]);
    Result result{};
    const bool received = ::read(channel[0], &result, sizeof result) == sizeof result;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return result;
}

template <class Check>
auto runInChild(Check check) -> std::optional<decltype(check())> {
    return runInChild(check, [] { return true; });
}

}  // namespace tamo::testing
