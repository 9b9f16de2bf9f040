// The real SDL window under a virtual X server, driven with xdotool: a key,
// the right button, the exit area and the window's close button all leave and
// print the exit line, with the edited date written or not as each way says.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

// A virtual X server of the test's own. Xvfb picks a free display itself and
// writes its number once it accepts clients (-displayfd), so tests running side
// by side never share or race for one.
class XServer {
public:
    XServer() {
        int ready[2];
        if (pipe(ready) != 0) return;
        log_ = std::fopen("/dev/null", "w");
        pid_ = startProcess({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"},
                            RunOptions{}, fileno(log_), fileno(log_));
        close(ready[1]);
        std::string number;
        pollfd p{ready[0], POLLIN, 0};
        // The limit only keeps a broken Xvfb from hanging the suite.
        while (poll(&p, 1, 30000) > 0) {
            char c = 0;
            if (read(ready[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(ready[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (log_) std::fclose(log_);
    }
    bool ready() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
    std::FILE* log_ = nullptr;
};

struct WindowCase {
    const char* name;
    std::vector<std::string> xdotool;  // after "xdotool", with WID for the window
    const char* date;                  // the date the exit line prints
    bool closeAfter = false;           // then close the window as a window manager would
};
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class Window : public ::testing::TestWithParam<WindowCase> {
protected:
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
    writeTestLibrary(library.path() / "tamo.gsl", TestPictures::Varied);

    RunOptions options;
    options.env = {{"DISPLAY", server_->display()},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt}};
    options.cwd = library.path();
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t tamo = startProcess({(kBinDir / "tamo").string(), "--state-dir", state.path().string(),
                               "--clock", "fixed:1995-06-05T10:15:00", "--scale", "1"},
                              options, out[1], err[1]);
    close(out[1]);
    close(err[1]);

    // The window is mapped once start-up has set the graphics mode. Input from
    // then on waits for the program: keys in the BIOS buffer, a click held down
    // until the program has read the mouse.
    RunResult search =
        xdotool(server_->display(), {"search", "--sync", "--onlyvisible", "--name", "^TAMO$"}, 30);
    std::string window = search.out.substr(0, search.out.find('\n'));
    EXPECT_FALSE(window.empty()) << "no TAMO window: " << search.err;
    if (!window.empty()) {
        std::vector<std::string> args = GetParam().xdotool;
        for (std::string& a : args)
            if (a == "WID") a = window;
        RunResult act = xdotool(server_->display(), args, 30);
        EXPECT_EQ(act.status, 0) << act.err;
        if (GetParam().closeAfter) {
#ifdef TAMO_CLOSE_WINDOW
            RunOptions closeOptions;
            closeOptions.env = {{"DISPLAY", server_->display()}};
            closeOptions.limitSeconds = 30;
            RunResult closed = runProcess({TAMO_CLOSE_WINDOW, window}, closeOptions);
            EXPECT_EQ(closed.status, 0) << closed.err;
#else
            kill(tamo, SIGTERM);
            finishProcess(tamo, out[0], err[0], 30);
            GTEST_SKIP() << "built without X11: the window cannot be asked to close";
#endif
        }
    }
    RunResult r = finishProcess(tamo, out[0], err[0], 30);
    ASSERT_FALSE(r.killed) << "tamo did not leave; stderr: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    const std::regex exitLine(std::string("^") + GetParam().date + " {59}10:\\d\\d:\\d\\d$");
    EXPECT_TRUE(std::regex_match(lines.back(), exitLine)) << "'" << lines.back() << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Window,
    ::testing::Values(
        // Right arrow: the edited date is July; leaving by a key or the right
        // button writes it, the exit area does not.
        WindowCase{
            "EscapeKey", {"windowfocus", "--sync", "WID", "key", "Right", "Escape"}, "07-05-1995"},
        WindowCase{"EnterKey", {"windowfocus", "--sync", "WID", "key", "Return"}, "06-05-1995"},
        WindowCase{"RightButton",
                   {"windowfocus", "--sync", "WID", "key", "Right", "mousemove", "--window", "WID",
                    "300", "200", "click", "3"},
                   "07-05-1995"},
        // The exit door of the calendar page (x 239-267, y 160-176) at scale 1.
        WindowCase{"ExitArea",
                   {"windowfocus", "--sync", "WID", "key", "Right", "mousemove", "--window", "WID",
                    "253", "168", "click", "1"},
                   "06-05-1995"},
        // Closing the window leaves as the exit area does: the date is not written.
        // The pause lets the program take the key first, so there is an edit to drop.
        WindowCase{"CloseButton",
                   {"windowfocus", "--sync", "WID", "key", "Right", "sleep", "0.5"},
                   "06-05-1995",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamo::testing
