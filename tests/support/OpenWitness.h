// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether anyone opens a file: inotify's IN_OPEN events on it, counted
// without waiting. A look through O_PATH is no open; a device's or a FIFO's
// open is one, whoever makes it. A node of the test's own (a FIFO, a device
// made with mknod) is opened by nobody else.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

namespace tamo::testing {

// The IN_OPEN events waiting on one watch, read without waiting.
class OpenWitness {
public:
    explicit OpenWitness(const std::filesystem::path& node)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watch_ = ::inotify_add_watch(fd_, node.c_str(), IN_OPEN);
    }
    ~OpenWitness() { ::close(fd_); }
    OpenWitness(const OpenWitness&) = delete;
    OpenWitness& operator=(const OpenWitness&) = delete;
    bool watching() const { return fd_ >= 0 && watch_ >= 0; }
    int opens() const {
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return count;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->mask & IN_OPEN) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_;
    int watch_ = -1;
};

}  // namespace tamo::testing
