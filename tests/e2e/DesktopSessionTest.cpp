// SPDX-License-Identifier: GPL-2.0-or-later
// tamo's window as a desktop session meets it: the window's class is the name
// of its menu entry, no session bus is started for it nor left behind, a
// display that cannot be reached is named, and F12 passes over a pictures
// folder it cannot write to, saying so. Tests wait for the window and for the
// files the program writes, never for a time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"
#include "support/WithoutWriteAccess.h"

namespace tamo::testing {
namespace {

constexpr const char* kClock = "fixed:1995-06-05T10:15:00";
const fs::path kBuildDir = kBinDir.parent_path();

// The desktop entry the build makes: its file, whose name is the app id.
fs::path desktopEntry() {
    for (const auto& entry : fs::directory_iterator(kBuildDir / "packaging"))
        if (entry.path().extension() == ".desktop") return entry.path();
    return {};
}

// The first file in `folder`, once there is one; empty at the safety limit. A
// hidden name is a writer's copy still to be renamed over its target.
fs::path waitForAFileIn(const fs::path& folder) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(VirtualDisplay::kLimitSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
                return entry.path();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

// The processes, other than zombies, whose environment holds `variable`:
// "PID COMMAND" each.
std::vector<std::string> processesWith(const std::string& variable) {
    std::vector<std::string> found;
    std::string wanted(1, '\0');
    wanted.append(variable).push_back('\0');
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string environment(1, '\0');
        environment.append(readFile(entry.path() / "environ"));
        if (environment.find(wanted) == std::string::npos) continue;
        std::string process = pid;
        for (char c : " " + readFile(entry.path() / "cmdline")) process.push_back(c ? c : ' ');
        found.push_back(process);
    }
    return found;
}

class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(kBinDir / "tamo.gsl", library.path() / "tamo.gsl");
        fs::create_directory(home.path() / "pictures");
    }

    // tamo in a window on `display`, as a desktop starts it: the session's
    // variables are the test's own, no session bus is named.
    pid_t start(const VirtualDisplay& display, const fs::path& pictures,
                const std::vector<std::string>& before = {}) {
        RunOptions options;
        options.cwd = library.path();
        options.env = {{"DISPLAY", display.name()},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"SDL_VIDEODRIVER", std::nullopt},
                       {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                       {"XDG_CONFIG_HOME", std::nullopt},
                       {"HOME", home.path().string()},
                       {"XDG_PICTURES_DIR", pictures.string()}};
        if (pipe(out_) != 0 || pipe(err_) != 0) return -1;
        std::vector<std::string> argv = before;
        for (const std::string& a :
             {(kBinDir / "tamo").string(), std::string("--state-dir"), state.path().string(),
              std::string("--clock"), std::string(kClock)})
            argv.push_back(a);
        const pid_t pid = startProcess(argv, options, out_[1], err_[1]);
        close(out_[1]);
        close(err_[1]);
        return pid;
    }
    // Leaves through Esc once `window` has taken the keys: how the run ended.
    RunResult leave(const VirtualDisplay& display, const std::string& window, pid_t pid) {
        display.run({"xdotool", "windowfocus", "--sync", window, "key", "Escape"});
        return finishProcess(pid, out_[0], err_[0], VirtualDisplay::kLimitSeconds);
    }
    // A screenshot asked for with F12: the file it wrote, once written.
    fs::path screenshot(const VirtualDisplay& display, const std::string& window,
                        const fs::path& expectedIn) {
        const RunResult r = display.run({"xdotool", "windowfocus", "--sync", window, "key", "F12"});
        EXPECT_EQ(r.status, 0) << r.err;
        return waitForAFileIn(expectedIn);
    }

    TempDir library, state, home;

private:
    int out_[2] = {-1, -1}, err_[2] = {-1, -1};
};

// Desktops pair a window with its menu entry by the window's class: it is the
// entry's name, which the entry says again as StartupWMClass.
TEST_F(DesktopSession, TheWindowsClassIsTheNameOfItsDesktopEntry) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "Xvfb, xdotool or the X11 probe is missing";
    const fs::path entry = desktopEntry();
    ASSERT_FALSE(entry.empty()) << "the build makes the desktop entry";
    const std::string appId = entry.stem().string();
    EXPECT_NE(readFile(entry).find("\nStartupWMClass=" + appId + "\n"), std::string::npos)
        << readFile(entry);

    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    const pid_t pid = start(display, home.path() / "pictures");
    const std::string window = display.waitForWindow("TAMO");
    ASSERT_FALSE(window.empty());
    const RunResult windowClass = display.probe({"class", window});
    EXPECT_EQ(windowClass.status, 0) << windowClass.err;
    EXPECT_EQ(windowClass.out, appId + " " + appId + "\n");
    const RunResult end = leave(display, window, pid);
    EXPECT_EQ(end.status, 0) << end.err;
}

// With no session bus named, libdbus would start one for SDL (dbus-launch
// --autolaunch) that outlives the program and leaves ~/.dbus behind.
TEST_F(DesktopSession, NoSessionBusIsStartedForTheWindowNorLeftBehind) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "Xvfb, xdotool or the X11 probe is missing";
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    const pid_t pid = start(display, home.path() / "pictures");
    const std::string window = display.waitForWindow("TAMO");
    ASSERT_FALSE(window.empty());
    // Everything the window uses has been started once a screenshot is written.
    EXPECT_FALSE(screenshot(display, window, home.path() / "pictures").empty());
    const RunResult end = leave(display, window, pid);
    EXPECT_EQ(end.status, 0) << end.err;

    EXPECT_FALSE(fs::exists(home.path() / ".dbus"));
    const std::vector<std::string> left = processesWith("HOME=" + home.path().string());
    EXPECT_TRUE(left.empty()) << "still running after tamo: " << left.front();
    // What this run started goes with it, whatever the verdict.
    for (const std::string& process : left) kill(std::stoi(process), SIGKILL);
}

// The display named is not there: the message names it and says the
// connection failed, rather than what SDL fell back on.
TEST_F(DesktopSession, ADisplayThatCannotBeReachedIsNamed) {
    int number = 250;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string name = ":" + std::to_string(number);
    RunOptions options;
    options.cwd = library.path();
    options.env = {{"DISPLAY", name},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt},
                   {"HOME", home.path().string()}};
    const RunResult r = runProcess(
        {(kBinDir / "tamo").string(), "--state-dir", state.path().string(), "--clock", kClock},
        options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tamo: no display could be opened: the connection to the X display " + name +
                         " (DISPLAY) failed; use --headless to run without a window\n");
    EXPECT_NE(r.out.find("Moniteur incompatible"), std::string::npos) << r.out;
}

// A driver asked for by name that cannot open a window: the message says the
// driver was asked for and is the only one tried, though an X server answers.
TEST_F(DesktopSession, ADriverAskedForByNameIsTheOnlyOneTried) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "Xvfb, xdotool or the X11 probe is missing";
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    RunOptions options;
    options.cwd = library.path();
    options.env = {{"DISPLAY", display.name()},
                   {"WAYLAND_DISPLAY", "wayland-tamo-none"},
                   {"XDG_RUNTIME_DIR", home.path().string()},
                   {"SDL_VIDEODRIVER", "wayland"},
                   {"HOME", home.path().string()}};
    const RunResult r = runProcess(
        {(kBinDir / "tamo").string(), "--state-dir", state.path().string(), "--clock", kClock},
        options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("tamo: no display could be opened: SDL_VIDEODRIVER=wayland asks for "
                         "that driver alone ("),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Moniteur incompatible"), std::string::npos) << r.out;
}

// XDG_PICTURES_DIR names a folder this user cannot write to: as for one that
// cannot be made, the next candidate takes the screenshot, and both are said.
TEST_F(DesktopSession, AScreenshotPassesOverAPicturesFolderItCannotWriteTo) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "Xvfb, xdotool or the X11 probe is missing";
    const fs::path closed = home.path() / "pictures";
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    ASSERT_TRUE(letIn(home.path(), true) && letIn(state.path(), true) && letIn(library.path()));
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    // As a user other than root, which may write anywhere.
    const pid_t pid = start(display, closed, withoutWriteAccessCommand());
    const std::string window = display.waitForWindow("TAMO");
    ASSERT_FALSE(window.empty());
    const fs::path written = screenshot(display, window, home.path() / "Pictures");
    EXPECT_FALSE(written.empty());
    const RunResult end = leave(display, window, pid);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_NE(end.err.find("tamo: screenshot folder passed over: " + closed.string() +
                           " (XDG_PICTURES_DIR): cannot be written to: Permission denied\n"),
              std::string::npos)
        << end.err;
    EXPECT_NE(end.err.find("tamo: screenshot written to " + written.string() + "\n"),
              std::string::npos)
        << end.err;
}

}  // namespace
}  // namespace tamo::testing
