// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one process runner of the tests: runs a program as a user would, in a
// folder, with a changed environment, stdin from /dev/null, stdout and stderr
// captured. A run that does not end is killed after a generous limit so a
// broken build cannot hang the suite (the limit is a safety net, not something
// tested). No shell comes between: arguments travel as they are.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tamo::testing {

namespace fs = std::filesystem;

// Where the build puts tamo, tamo-gsl and the packed tamo.gsl.
inline const fs::path kBinDir = TAMO_BIN_DIR;

struct RunResult {
    int status = -1;  // exit status, or -1 when killed or ended by a signal
    int signal = 0;   // the signal that ended it, when one did (not the limit's kill)
    bool killed = false;
    std::string out, err;
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) result.push_back(line);
        return result;
    }
};

// Where the program's standard output goes: captured, a device that takes
// nothing (/dev/full), or a closed descriptor.
enum class Output { Captured, Full, Closed };

struct RunOptions {
    fs::path cwd = ".";
    std::map<std::string, std::optional<std::string>> env;  // nullopt: unset
    int limitSeconds = 60;
    Output output = Output::Captured;
};

// `argv` as it is started: in a cross build a program of the machine the
// tests are built for (one built here, or an installed copy) runs under the
// emulator the tests run under (its command line, its parts apart by '|').
inline std::vector<std::string> withEmulator(const std::vector<std::string>& argv) {
#ifdef TAMO_TEST_EMULATOR
    // An ELF file's class, byte order and machine, as this test program's own.
    auto machineOf = [](const std::string& path) {
        char header[20] = {};
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return std::string();
        const bool read20 = read(fd, header, sizeof header) == ssize_t(sizeof header);
        close(fd);
        if (!read20 || std::string(header, 4) !=
                           "\x7f"
                           "ELF")
            return std::string();
        return std::string(header + 4, 2) + std::string(header + 18, 2);
    };
    if (!argv.empty() && argv[0].find('/') != std::string::npos &&
        machineOf(argv[0]) == machineOf("/proc/self/exe")) {
        std::vector<std::string> command;
        std::istringstream parts(TAMO_TEST_EMULATOR);
        for (std::string part; std::getline(parts, part, '|');) command.push_back(part);
        command.insert(command.end(), argv.begin(), argv.end());
        return command;
    }
#endif
    return argv;
}

// Starts argv[0] (a path or a name looked up on PATH) without waiting.
inline pid_t startProcess(const std::vector<std::string>& argv, const RunOptions& options,
                          int outFd, int errFd) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: its own process group, so a stuck run can be ended as one.
    setpgid(0, 0);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    if (outFd >= 0) dup2(outFd, 1);
    if (errFd >= 0) dup2(errFd, 2);
    if (options.output == Output::Full) {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, 1) < 0) _exit(126);
    } else if (options.output == Output::Closed) {
        close(1);
    }
    for (const auto& [name, value] : options.env) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<std::string> command = withEmulator(argv);
    std::vector<char*> args;
    args.reserve(command.size() + 1);
    for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Collects the output of a started process until it ends (or is killed).
inline RunResult finishProcess(pid_t pid, int outRead, int errRead, int limitSeconds) {
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        int ready = poll(fds, 2, 200);
        if (ready < 0 && errno != EINTR) break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(p.fd);
                p.fd = -1;
                --open;
            } else {
                (&p == &fds[0] ? result.out : result.err).append(buffer, size_t(n));
            }
        }
        if (std::chrono::steady_clock::now() > deadline && !result.killed) {
            kill(-pid, SIGKILL);
            result.killed = true;
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && !result.killed) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && !result.killed) result.signal = WTERMSIG(status);
    return result;
}

inline RunResult runProcess(const std::vector<std::string>& argv, const RunOptions& options = {}) {
    int out[2], err[2];
    if (pipe(out) != 0) return {};
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    pid_t pid = startProcess(argv, options, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    return finishProcess(pid, out[0], err[0], options.limitSeconds);
}

// tamo from the build, in `cwd`, with every run's clock file kept in `stateDir`.
inline RunResult runTamo(std::vector<std::string> args, const fs::path& cwd,
                         const fs::path& stateDir, RunOptions options = {}) {
    std::vector<std::string> argv{(kBinDir / "tamo").string(), "--state-dir", stateDir.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    options.cwd = cwd;
    return runProcess(argv, options);
}

// tamo-gsl from the build, in `cwd`.
inline RunResult runTamoGsl(const fs::path& cwd, const std::vector<std::string>& args) {
    std::vector<std::string> argv{(kBinDir / "tamo-gsl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = cwd;
    return runProcess(argv, options);
}

// Whether a program of that name is on PATH, as execvp would find it.
inline bool commandExists(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return true;
    }
    return false;
}

}  // namespace tamo::testing
