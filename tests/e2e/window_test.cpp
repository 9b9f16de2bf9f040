// The real SDL window under a virtual X server, driven with xdotool: a key,
// the right button and the exit area all leave and print the exit line.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "app_process.h"

namespace tamo::e2e {
namespace {

// Owns one Xvfb process: the constructor starts it and waits up to 200 x 50 ms, about 10 seconds,
// for its socket, and the destructor stops it. A failed start throws nothing, so callers must
// check ready() before using display().
class XServer {
public:
    XServer() {
        // A socket or a lock file alone marks a number as taken: with X77 present and 78 free of
        // both, display_ becomes ":78". If 77 to 199 are all taken, display_ stays empty and pid_
        // stays -1, so ready() is false.
        for (int n = 77; n < 200; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = ":" + std::to_string(n);
            socket_ = "/tmp/.X11-unix/X" + std::to_string(n);
            break;
        }
        if (display_.empty()) return;
        log_ = std::fopen("/dev/null", "w");
        pid_ = startProcess({"Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                            RunOptions{}, fileno(log_), fileno(log_));
        // Ready when its socket exists (or it has given up).
        for (int i = 0; i < 200 && !fs::exists(socket_); ++i) {
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the server still runs. Getting the pid back
            // means it has exited and been reaped, so pid_ is reset to keep the destructor from
            // signalling a number the system may reuse.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (log_) std::fclose(log_);
    }
    bool ready() const { return pid_ > 0 && fs::exists(socket_); }
    const std::string& display() const { return display_; }

private:
    std::string display_, socket_;
    pid_t pid_ = -1;
    std::FILE* log_ = nullptr;
};

struct WindowCase {
    const char* name;
    std::vector<std::string> xdotool;  // after "xdotool", with WID for the window
};

class Window : public ::testing::TestWithParam<WindowCase> {
protected:
    // One server serves all the cases of the suite. server_ stays null if either tool is missing,
    // which the test turns into a skip.
    static void SetUpTestSuite() {
        if (commandExists("Xvfb") && commandExists("xdotool")) server_ = new XServer();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static XServer* server_;
};
XServer* Window::server_ = nullptr;

RunResult xdotool(const std::string& display, std::vector<std::string> args, int limitSeconds) {
    args.insert(args.begin(), "xdotool");
    RunOptions options;
    options.env = {{"DISPLAY", display}};
    options.limitSeconds = limitSeconds;
    return runProcess(args, options);
}

TEST_P(Window, LeavesThroughTheWindowAndPrintsTheExitLine) {
    if (!server_) GTEST_SKIP() << "Xvfb or xdotool is missing";
    ASSERT_TRUE(server_->ready()) << "Xvfb did not start";
    TempDir state, library;
    writeTestLibrary(library.path / "tamo.gsl");

    RunOptions options;
    // These variables can steer SDL to another video backend, but the window must open on this X
    // server, where xdotool searches.
    options.env = {{"DISPLAY", server_->display()}, {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt}};
    options.cwd = library.path;
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t tamo = startProcess({(kBinDir / "tamo").string(), "--state-dir", state.path.string(),
                               "--clock", "fixed:1995-06-05T10:15:00", "--scale", "1"},
                              options, out[1], err[1]);
    // A pipe reaches end of file only when every write end is closed, so the parent gives up its
    // copies before reading.
    close(out[1]);
    close(err[1]);

    // The window appears once start-up has set the graphics mode.
    RunResult search = xdotool(server_->display(), {"search", "--sync", "--name", "^TAMO$"}, 30);
    std::string window = search.out.substr(0, search.out.find('\n'));
    // This does not abort the test, so finishProcess below still deals with the running program
    // when no window was found.
    EXPECT_FALSE(window.empty()) << "no TAMO window: " << search.err;
    if (!window.empty()) {
        // Let the program reach its loop, then act as the user.
        xdotool(server_->display(), {"sleep", "1"}, 30);
        std::vector<std::string> args = GetParam().xdotool;
        for (std::string& a : args)
            if (a == "WID") a = window;
        RunResult act = xdotool(server_->display(), args, 30);
        EXPECT_EQ(act.status, 0) << act.err;
    }
    RunResult r = finishProcess(tamo, out[0], err[0], 30);
    ASSERT_FALSE(r.killed) << "tamo did not leave; stderr: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    // Date and hour must match the --clock value, written month first; minutes and seconds may be
    // any digits. The line is 10 + 59 + 8 = 77 characters long.
    static const std::regex exitLine("^06-05-1995 {59}10:\\d\\d:\\d\\d$");
    EXPECT_TRUE(std::regex_match(lines.back(), exitLine)) << "'" << lines.back() << "'";
}

// At scale 1 window coordinates equal screen pixels, so the exit click at 253, 168 hits the middle
// of its area: (239 + 267) / 2 and (160 + 176) / 2.
INSTANTIATE_TEST_SUITE_P(
    Ways, Window,
    ::testing::Values(
        WindowCase{"EscapeKey", {"windowfocus", "--sync", "WID", "key", "Escape"}},
        WindowCase{"EnterKey", {"windowfocus", "--sync", "WID", "key", "Return"}},
        WindowCase{"RightButton", {"mousemove", "--window", "WID", "300", "200", "click", "3"}},
        // The exit door of the calendar page (x 239-267, y 160-176) at scale 1.
        WindowCase{"ExitArea", {"mousemove", "--window", "WID", "253", "168", "click", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamo::e2e
