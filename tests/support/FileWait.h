// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Waiting for a file another process makes, on the kernel's word: inotify on
// its folder, and a pidfd for the process that should make it, so the wait
// ends the moment either happens and never on a period of time. A wait that
// nothing ends is the test's own time limit's to end.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

namespace tamo::testing {

// Waits until `file` exists or, when `pid` is given, that process has ended;
// whether the file is there.
inline bool waitForFile(const std::filesystem::path& file, pid_t pid = -1) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0) ::inotify_add_watch(watch, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
    const int process = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    bool there = false;
    while (!(there = std::filesystem::exists(file))) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {process, POLLIN, 0}};
        if (::poll(fds, process >= 0 ? 2 : 1, -1) < 0) break;
        if (fds[1].revents != 0) {
            there = std::filesystem::exists(file);
            break;
        }
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
    if (process >= 0) ::close(process);
    if (watch >= 0) ::close(watch);
    return there;
}

}  // namespace tamo::testing
