#pragma once
// Runs the built programs as a user would: in a folder, with a changed
// environment, stdin from /dev/null, stdout and stderr captured. A run that
// does not end is killed after a generous limit so a broken build cannot hang
// the test suite (the limit is a safety net, not something tested).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "libfile/GslFormat.h"

namespace tamo::e2e {

namespace fs = std::filesystem;

inline const fs::path kBinDir = TAMO_BIN_DIR;

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/tamo-e2e-XXXXXX";
        char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

struct RunResult {
    int status = -1;  // exit status, or -1 when killed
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

struct RunOptions {
    fs::path cwd = ".";
    std::map<std::string, std::optional<std::string>> env;  // nullopt: unset
    int limitSeconds = 60;
};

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
    for (const auto& [name, value] : options.env) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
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
    return result;
}

inline RunResult runProcess(const std::vector<std::string>& argv, const RunOptions& options = {}) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = startProcess(argv, options, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    return finishProcess(pid, out[0], err[0], options.limitSeconds);
}

// tamo from the build, with every run's clock file kept in `stateDir`.
inline RunResult runTamo(std::vector<std::string> args, const fs::path& cwd,
                         const fs::path& stateDir, RunOptions options = {}) {
    std::vector<std::string> argv{(kBinDir / "tamo").string(), "--state-dir", stateDir.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    options.cwd = cwd;
    return runProcess(argv, options);
}

inline bool commandExists(const std::string& name) {
    return runProcess({"sh", "-c", "command -v " + name + " >/dev/null"}).status == 0;
}

// A small library of our own: enough pictures for start-up to draw something
// in several colours.
inline void writeTestLibrary(const fs::path& file) {
    auto picture = [](int w, int h, uint8_t base) {
        gsl::Pixels p;
        p.width = w;
        p.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.colours.push_back(uint8_t((base + x / 4 + y / 3) & 15));
        return gsl::encodePicture(p);
    };
    std::vector<gsl::Entry> entries = {
        {"israel1.gmp", picture(169, 480, 1)}, {"ville.gmp", picture(9, 8, 12)},
        {"marque.gmp", picture(9, 8, 14)},     {"copyrght.gmp", picture(205, 19, 3)},
        {"montre.gmp", picture(130, 78, 0)},   {"calenduk.gmp", picture(362, 186, 7)},
    };
    std::vector<uint8_t> bytes = gsl::buildLibrary(entries);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The PNG header: width, height, bit depth and colour type of IHDR.
struct PngHeader {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
};
inline std::optional<PngHeader> readPngHeader(const fs::path& file) {
    std::string bytes = readFile(file);
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    return PngHeader{be32(16), be32(20), uint8_t(bytes[24]), uint8_t(bytes[25])};
}

}  // namespace tamo::e2e
