// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A virtual X server of a test's own (Xvfb) and what a test asks of it: the
// window a program opened, and the x11 probe's answers about it. Xvfb picks a
// free display itself and writes its number once it accepts clients
// (-displayfd), so tests running side by side never share one.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Process.h"

namespace tamo::testing {

#ifdef TAMO_X11_PROBE
inline const std::string kX11Probe = TAMO_X11_PROBE;
#else
inline const std::string kX11Probe;
#endif

// Whether window tests can run here: Xvfb, xdotool and the probe.
inline bool haveVirtualDisplay() {
    return !kX11Probe.empty() && commandExists("Xvfb") && commandExists("xdotool");
}

// Only turns a hang into a failure, and says where, before the suite's own
// limit of two minutes a test ends it.
inline constexpr int kDisplayLimitSeconds = 100;

// Starts Xvfb at `size` with `extra` arguments, its output to `log`; its pid
// (-1 when it could not start) and, once it accepts clients, its display.
inline pid_t startXvfb(const std::string& size, const std::vector<std::string>& extra,
                       std::FILE* log, std::string& display) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(ready[1]),
                                  "-screen",   "0",          size + "x24",
                                  "-nolisten", "tcp"};
    argv.insert(argv.end(), extra.begin(), extra.end());
#ifdef TAMO_TEST_EMULATOR
    // Only under emulation can a program of the other byte order share memory
    // with the server, which reads it in its own order and nobody swaps: the
    // window's pixels go by requests instead, which Xlib swaps where needed.
    argv.insert(argv.end(), {"-extension", "MIT-SHM"});
#endif
    const pid_t pid = startProcess(argv, RunOptions{}, fileno(log), fileno(log));
    close(ready[1]);
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    while (poll(&p, 1, kDisplayLimitSeconds * 1000) > 0) {
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    if (!number.empty()) display = ":" + number;
    return pid;
}

class VirtualDisplay {
public:
    static constexpr int kLimitSeconds = kDisplayLimitSeconds;

    // `extra`: more of Xvfb's arguments.
    explicit VirtualDisplay(const std::string& size = "1280x1024",
                            const std::vector<std::string>& extra = {}) {
        log_ = std::fopen("/dev/null", "w");
        pid_ = startXvfb(size, extra, log_, display_);
    }
    ~VirtualDisplay() {
        stop();
        if (log_) std::fclose(log_);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Ends the server now: the display goes away under its clients.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    bool ready() const { return pid_ > 0 && !display_.empty(); }
    const std::string& name() const { return display_; }

    // A program run against this display (xdotool, the probe).
    RunResult run(const std::vector<std::string>& argv) const {
        RunOptions options;
        options.env = {{"DISPLAY", display_}};
        options.limitSeconds = kLimitSeconds;
        return runProcess(argv, options);
    }
    RunResult probe(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{kX11Probe};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    // The window titled `title` once it shows; empty when none came. The probe
    // waits for as long as it takes (xdotool's --sync search gives up on a busy
    // machine).
    std::string waitForWindow(const std::string& title) const {
        const RunResult found = probe({"wait-window", "0", title});
        if (found.status != 0) return "";
        return found.out.substr(0, found.out.find('\n'));
    }

protected:
    // Where the server's output goes, for the programs started beside it.
    int logFd() const { return log_ ? fileno(log_) : -1; }

private:
    std::string display_;
    pid_t pid_ = -1;
    std::FILE* log_ = nullptr;
};

}  // namespace tamo::testing
