// SPDX-License-Identifier: GPL-2.0-or-later
// The real SDL window under a virtual X server, driven with xdotool, with and
// without a window manager (openbox): what the window shows equals, in
// 640x480, a headless run of the same inputs; the ways out print the exit
// line; a window or a connection that goes away, Ctrl+C on a terminal, a
// scale too large, fullscreen and odd sizes are handled. Tests wait for the
// program (its stderr, its frame log, the X server's answers), never for a
// time, and hold at any speed.
#include <gtest/gtest.h>
#include <pty.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>

#include "common/IndexedPng.h"
#include "host/shared/Present.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/RealWindow.h"
#include "support/ScreenPlaces.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"
#include "support/VirtualDisplay.h"

namespace tamo::testing {
namespace {

class RealWindowAtScale : public RealWindow, public ::testing::WithParamInterface<int> {};

// Every key and click of the README's table, and F1 with a key to close the
// help (a click on the help page does nothing, then or later).
TEST_P(RealWindowAtScale, EveryKeyAndClickShowsWhatAHeadlessRunShows) {
    XServer server("1920x1200", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", std::to_string(GetParam())}, library.path(), state.path(),
                  pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    const auto g = run.geometry();
    EXPECT_EQ(g[2], 640 * GetParam());
    EXPECT_EQ(g[3], 480 * GetParam());
    const std::vector<Input> inputs = {
        key("Right", "Right"),
        key("Left", "Left"),
        key("Up", "Up"),
        key("Down", "Down"),
        key("PgUp", "Prior"),
        key("PgDn", "Next"),
        key("+", "plus"),
        key("-", "minus"),
        key("Right", "Right"),
        key("*", "asterisk"),
        click(layout::area::kMonthUp),
        click(layout::area::kMonthDown),
        click(layout::kRegions[0]),
        click(city("JERUSALEM")),
        key("?", "question"),
        key("F1", "F1"),
        click(layout::area::kMonthUp),  // on the help page: not acted on later
        key("Enter", "Return"),
        click(layout::area::kYearDown),
    };
    expectSameAsHeadless(run, inputs, "keys and clicks");
    // Esc leaves writing the edited date: July 1995 after the clicks above.
    run.give(key("Esc", "Escape"));
    RunResult r = run.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_TRUE(std::regex_match(lines.back(), kExitLine)) << "'" << lines.back() << "'";
}

// Alt+Enter and back: the picture is laid out from the size the window really
// has, with a window manager (it fills the screen) and without one (it keeps
// its size); a click lands where the picture shows its button.
TEST_P(RealWindowAtScale, FullscreenAndBackShowTheWholePicture) {
    for (bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "openbox" : "no window manager");
        XServer server("1920x1200", windowManager);
        ASSERT_TRUE(server.ready());
        WindowRun run(server, {"--scale", std::to_string(GetParam())}, library.path(), state.path(),
                      pictures.path());
        ASSERT_FALSE(run.window().empty()) << run.err().sofar();
        const auto before = run.geometry();
        run.xdotool({"windowfocus", "--sync", run.window(), "key", "alt+Return"});
        // Wait until the window covers the screen (made so by the window
        // manager, or without one by the program itself, which moves it then
        // sizes it: a click in between would land elsewhere).
        RunResult grown = run.probe({"wait-geometry", run.window(), "0", "0", "1920", "1200"});
        EXPECT_EQ(grown.status, 0) << grown.err;
        expectSameAsHeadless(run, {click(layout::area::kMonthUp), key("Left", "Left")},
                             "fullscreen");
        const auto full = run.geometry();
        EXPECT_EQ(full[0], 0);
        EXPECT_EQ(full[1], 0);
        run.xdotool({"windowfocus", "--sync", run.window(), "key", "alt+Return"});
        RunResult back = run.probe({"wait-geometry", run.window(), std::to_string(before[0]),
                                    std::to_string(before[1]), std::to_string(before[2]),
                                    std::to_string(before[3])});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(run.geometry(), before);
        expectSameAsHeadless(run, {click(layout::area::kMonthUp), key("Up", "Up")},
                             "back from fullscreen");
        run.give(key("Esc", "Escape"));
        expectCleanEnd(run);
    }
}

// Made an odd size by hand, the window centres the largest whole scale that fits
// and maps clicks through it.
TEST_P(RealWindowAtScale, AnOddSizeThenAClickLandsOnTheButton) {
    XServer server("1920x1200", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", std::to_string(GetParam())}, library.path(), state.path(),
                  pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    const int w = 640 * GetParam() + 161, h = 480 * GetParam() + 97;
    RunResult sized =
        run.xdotool({"windowsize", "--sync", run.window(), std::to_string(w), std::to_string(h)});
    ASSERT_EQ(sized.status, 0) << sized.err;
    expectSameAsHeadless(run, {click(layout::area::kMonthUp), click(layout::area::kYearUp)},
                         "odd size");
    // Closed as a window manager's close button does: the exit line, without
    // the date edited above.
    RunResult closed = run.probe({"close", run.window()});
    EXPECT_EQ(closed.status, 0) << closed.err;
    RunResult r = run.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_TRUE(lines.back().starts_with("06-05-1995")) << "'" << lines.back() << "'";
    EXPECT_TRUE(std::regex_match(lines.back(), kExitLine)) << "'" << lines.back() << "'";
}

// Without --scale the window takes the largest whole scale the screen holds
// with room for a frame (its title bar and its edges: 1280 pixels wide and a
// window manager's border do not fit a 1280x1024 screen); too large a scale
// is brought down and said.
TEST_F(RealWindow, TheScreenDecidesTheScaleAndLimitsIt) {
    struct Case {
        const char* screen;
        std::vector<std::string> args;
        int width, height;
        const char* said;  // on stderr, or empty
    };
    const Case cases[] = {
        {"1920x1200", {}, 1280, 960, ""},
        {"1280x1024", {}, 640, 480, ""},
        {"1360x1024", {}, 1280, 960, ""},
        {"1024x768", {}, 640, 480, ""},
        {"1920x1200", {"--scale", "3"}, 1280, 960, "--scale 3 does not fit the screen"},
    };
    for (bool windowManager : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.screen) + (windowManager ? " openbox" : ""));
            XServer server(c.screen, windowManager);
            ASSERT_TRUE(server.ready());
            WindowRun run(server, c.args, library.path(), state.path(), pictures.path());
            ASSERT_FALSE(run.window().empty()) << run.err().sofar();
            const auto g = run.geometry();
            EXPECT_EQ(g[2], c.width);
            EXPECT_EQ(g[3], c.height);
            EXPECT_GE(g[1], 0) << "the window starts above the screen";
            EXPECT_GE(g[0], 0) << "the window starts left of the screen";
            EXPECT_LE(g[0] + g[2], std::stoi(c.screen)) << "the window ends right of the screen";
            EXPECT_EQ(g[4], 640) << "smallest width";
            EXPECT_EQ(g[5], 480) << "smallest height";
            run.give(key("Esc", "Escape"));
            RunResult r = run.finish();
            EXPECT_EQ(r.status, 0) << r.err;
            if (*c.said) {
                EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            } else {
                EXPECT_EQ(r.err, "");
            }
        }
    }
}

// The window is light: no OpenGL library in the process, our icon on it.
TEST_F(RealWindow, NoOpenGlIsLoadedAndTheWindowHasOurIcon) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", "1"}, library.path(), state.path(), pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    // A frame shown and a key taken: everything the window needs is loaded.
    ASSERT_FALSE(run.screenshot().empty());
    const std::string maps = readFile("/proc/" + std::to_string(run.pid()) + "/maps");
    ASSERT_NE(maps.find("libSDL2"), std::string::npos) << "not the window's process";
    for (const char* gl : {"libGL", "libEGL", "libGLX", "libLLVM", "_dri.so", "libvulkan"})
        EXPECT_EQ(maps.find(gl), std::string::npos) << gl << " is mapped";

    RunResult icon = run.probe({"icon", run.window(), (work.path() / "icon").string()});
    ASSERT_EQ(icon.status, 0) << icon.err;
    const std::string data = readFile(work.path() / "icon");
    std::istringstream header(data);
    int w = 0, h = 0;
    header >> w >> h;
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    const RgbaImage drawn = readPngRgba(fs::path(TAMO_ICON_DIR) / "tamo-64.png");
    const size_t start = data.find('\n') + 1;
    ASSERT_EQ(data.size(), start + 64 * 64 * 4);
    int opaque = 0;
    for (size_t i = 0; i < 64 * 64; ++i) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, data.data() + start + i * 4, 4);
        const uint8_t* p = &drawn.rgba[i * 4];
        const uint32_t expected =
            uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        ASSERT_EQ(pixel, expected) << "icon pixel " << i;
        opaque += p[3] == 255;
    }
    EXPECT_GT(opaque, 64 * 64 / 4) << "the icon shows something";
    run.give(key("Esc", "Escape"));
    expectCleanEnd(run);
}

// The pointer is the desktop's own: over the picture the mouse driver's arrow
// at the window's scale while the driver shows it, nothing while the driver
// hides it (the help page), and the desktop's ordinary pointer in the black
// borders.
TEST_F(RealWindow, ThePointerIsTheDriversArrowOverThePictureAndTheDesktopsInTheBorders) {
    XServer server("1920x1200", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", "2"}, library.path(), state.path(), pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    // Borders on every side: the picture at scale 2 from (60, 20).
    ASSERT_EQ(run.xdotool({"windowsize", "--sync", run.window(), "1400", "1000"}).status, 0);
    const auto g = run.geometry();
    const Letterbox box = fitLetterbox(g[2], g[3], 640, 480);
    ASSERT_EQ(box, (Letterbox{60, 20, 2}));
    auto shown = [&] { return run.pointer(work.path() / "pointer"); };
    // The pointer follows once the program has seen the move: wait for it.
    auto moveAndWait = [&](int x, int y, auto wanted) {
        RunResult moved = run.xdotool(
            {"mousemove", "--window", run.window(), std::to_string(x), std::to_string(y)});
        EXPECT_EQ(moved.status, 0) << moved.err;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
        Pointer p = shown();
        while (!wanted(p) && std::chrono::steady_clock::now() < deadline) p = shown();
        return p;
    };
    const Pointer arrow{32, 32, 0, 0, arrowCursorImage(2, 0x000000, 0xFFFFFF)};
    auto isArrow = [&](const Pointer& p) { return p == arrow; };
    auto isDesktops = [&](const Pointer& p) { return p.width > 0 && !(p == arrow) && !p.blank(); };
    auto isBlank = [&](const Pointer& p) { return p.width > 0 && p.blank(); };
    // The middle of the map, then each border.
    EXPECT_EQ(moveAndWait(box.x + 2 * 500, box.y + 2 * 300, isArrow), arrow);
    for (const auto& [x, y] :
         {std::pair{30, 500}, std::pair{700, 10}, std::pair{1370, 500}, std::pair{700, 990}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(isDesktops(moveAndWait(x, y, isDesktops))) << "not the desktop's pointer";
    }
    EXPECT_EQ(moveAndWait(box.x + 2 * 100, box.y + 2 * 400, isArrow), arrow);
    // The help page hides the driver's arrow until a key closes it.
    run.give(key("F1", "F1"));
    EXPECT_TRUE(isBlank(moveAndWait(box.x + 2 * 320, box.y + 2 * 240, isBlank)))
        << "the arrow shows on the help page";
    EXPECT_TRUE(isDesktops(moveAndWait(20, 20, isDesktops))) << "in the border";
    run.give(key("Enter", "Return"));
    EXPECT_EQ(moveAndWait(box.x + 2 * 320, box.y + 2 * 240, isArrow), arrow);
    run.give(key("Esc", "Escape"));
    expectCleanEnd(run);
}

// A held arrow stops acting when it is let go: while the program is busy its
// repeats are left out, so at most the key it is on is still to come.
TEST_P(RealWindowAtScale, AHeldArrowStopsWhenReleased) {
    XServer server("1920x1200", false, HeldKeys::Repeat);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", std::to_string(GetParam())}, library.path(), state.path(),
                  pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    FrameLog& log = run.frames();
    RunResult down = run.xdotool({"windowfocus", "--sync", run.window(), "keydown", "Right"});
    ASSERT_EQ(down.status, 0) << down.err;
    // Held until it has repeated and the program, two timer ticks over each
    // month, has been behind.
    const bool behind = log.waitUntil(
        [&] { return log.count("dropped") > 0 && log.count("repeat") + log.count("dropped") > 5; });
    RunResult up = run.xdotool({"keyup", "Right"});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_TRUE(behind) << log.count("repeat") << " repeats taken, " << log.count("dropped")
                        << " left out";
    ASSERT_FALSE(run.screenshot().empty());
    run.give(key("Esc", "Escape"));
    expectCleanEnd(run);
    long buffered = -1;
    for (const std::string& line : log.lines()) {
        std::istringstream words(line);
        std::string what;
        long when = 0;
        words >> what >> when;
        if (what == "up") {
            words >> buffered;
            break;
        }
    }
    EXPECT_GE(buffered, 0) << "no release in the log";
    EXPECT_LE(buffered, 1) << "keys left in the BIOS buffer when the arrow was let go";
}

INSTANTIATE_TEST_SUITE_P(Scales, RealWindowAtScale, ::testing::Values(1, 2),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

// Another program destroying the window, or the X server going away, is no
// crash: the program leaves as closing the window does, says why in one line,
// and prints its exit line.
TEST_F(RealWindow, AWindowOrDisplayThatGoesAwayEndsTheRunCleanly) {
    for (bool killServer : {false, true}) {
        SCOPED_TRACE(killServer ? "the server ends" : "the window is destroyed");
        XServer server("1280x1024", false);
        ASSERT_TRUE(server.ready());
        WindowRun run(server, {"--scale", "1"}, library.path(), state.path(), pictures.path());
        ASSERT_FALSE(run.window().empty()) << run.err().sofar();
        run.give(key("Right", "Right"));
        ASSERT_FALSE(run.screenshot().empty());
        if (killServer) {
            server.stop();
        } else {
            EXPECT_EQ(run.probe({"destroy", run.window()}).status, 0);
        }
        RunResult r = run.finish();
        ASSERT_FALSE(r.killed) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        const auto lines = r.lines();
        ASSERT_FALSE(lines.empty()) << r.err;
        // The edit is not written, as when the window is closed.
        EXPECT_TRUE(lines.back().starts_with("06-05-1995")) << "'" << lines.back() << "'";
        EXPECT_TRUE(std::regex_match(lines.back(), kExitLine)) << "'" << lines.back() << "'";
        const std::string said = r.err.substr(r.err.find('\n', r.err.find("screenshot")) + 1);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(
            said.find(killServer ? "connection to the display was lost" : "window was closed"),
            std::string::npos)
            << said;
    }
}

// The moments the display can go at, each found by what the run has shown:
// the host has started (it opens the display next), the window is on the
// screen, its first picture is drawn, a key has been taken, Esc is on its way.
enum class Moment { Started, Mapped, Presented, KeyTaken, EscapeSent };
struct DisplayEnd {
    const char* name;
    Moment moment;
};
void PrintTo(const DisplayEnd& c, std::ostream* os) {
    *os << c.name;
}

class DisplayGoing : public RealWindow, public ::testing::WithParamInterface<DisplayEnd> {};

// Wherever the X server goes, the run ends (Xlib never waits on in a loop for
// an event the dead connection cannot bring) and says why: left in order with
// its exit line, or, where Xlib could not be let go on (starting, mapping or
// unmapping the window), at once with status 1. A run that had left already
// on Esc says nothing.
TEST_P(DisplayGoing, EndsTheRunAndIsSaid) {
    const Moment moment = GetParam().moment;
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", "1"}, library.path(), state.path(), pictures.path(), {},
                  Output::Captured, WindowStart::Started);
    FrameLog& frames = run.frames();
    switch (moment) {
        case Moment::Started:
            ASSERT_TRUE(frames.waitUntil([&] { return frames.count("start") > 0; }));
            break;
        case Moment::Mapped:
            ASSERT_FALSE(server.waitForWindow("TAMO").empty()) << run.err().sofar();
            break;
        case Moment::Presented:
            ASSERT_TRUE(frames.waitUntil([&] { return frames.count("frame") > 0; }));
            break;
        case Moment::KeyTaken:
            ASSERT_TRUE(run.waitUntilShown()) << run.err().sofar();
            run.give(key("Right", "Right"));
            ASSERT_FALSE(run.screenshot().empty()) << run.err().sofar();
            break;
        case Moment::EscapeSent:
            ASSERT_TRUE(run.waitUntilShown()) << run.err().sofar();
            run.give(key("Esc", "Escape"));
            break;
    }
    server.stop();
    const RunResult r = run.finish();
    ASSERT_FALSE(r.killed) << "tamo did not end; stderr: " << r.err;
    const bool toldInOrder =
        r.err.find(
            "tamo: the connection to the display was lost; leaving without writing the "
            "date\n") != std::string::npos ||
        r.err.find("tamo: no display could be opened") != std::string::npos;
    const bool toldAtOnce = r.err.ends_with("tamo: the connection to the display was lost\n");
    if (r.status == 1) {
        EXPECT_TRUE(toldAtOnce) << r.err;
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_TRUE(std::regex_match(lines.back(), kExitLine)) << "'" << lines.back() << "'";
    if (moment != Moment::EscapeSent) {
        EXPECT_TRUE(toldInOrder) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayGoing,
                         ::testing::Values(DisplayEnd{"Started", Moment::Started},
                                           DisplayEnd{"Mapped", Moment::Mapped},
                                           DisplayEnd{"Presented", Moment::Presented},
                                           DisplayEnd{"KeyTaken", Moment::KeyTaken},
                                           DisplayEnd{"EscapeSent", Moment::EscapeSent}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output closed from the start (`tamo >&-`): the display's connection
// does not take its number (the exit line would go into it, and the run wait
// there for ever); the line's loss is said and the status is 1.
TEST_F(RealWindow, AStandardOutputClosedFromTheStartIsSaidOnLeaving) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", "1"}, library.path(), state.path(), pictures.path(), {},
                  Output::Closed);
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    run.give(key("Esc", "Escape"));
    const RunResult r = run.finish();
    ASSERT_FALSE(r.killed) << "tamo did not leave; stderr: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("tamo: cannot write to standard output\n")) << r.err;
}

// Ctrl+C on the terminal: the terminal shows ^C where its cursor is; the exit
// line then starts a line of its own.
TEST_F(RealWindow, CtrlCOnTheTerminalPrintsTheExitLineOnItsOwnLine) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Ctrl+C interrupts as on a user's terminal, whatever the test's runner ignores.
        signal(SIGINT, SIG_DFL);
        setenv("DISPLAY", server.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        if (chdir(library.path().c_str()) != 0) _exit(126);
        const std::string tamo = (kBinDir / "tamo").string();
        execl(tamo.c_str(), tamo.c_str(), "--state-dir", state.path().c_str(), "--clock", kClock,
              "--scale", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Ended with the test should it stop on the way.
    struct Child {
        pid_t pid;
        ~Child() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } child{pid};
    ASSERT_FALSE(server.waitForWindow("TAMO").empty()) << "no window came";
    // The terminal's interrupt key, as typed.
    ASSERT_EQ(write(master, "\x03", 1), 1);
    PipeReader terminal(master);
    const std::string& shown = terminal.all();
    ASSERT_TRUE(terminal.ended()) << "tamo did not leave: " << shown;
    int status = 0;
    waitpid(pid, &status, 0);
    child.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    ASSERT_NE(shown.find("^C"), std::string::npos) << shown;
    // The terminal gets the exit line in its colours; the text is what counts.
    const std::string text = std::regex_replace(shown, std::regex("\x1b\\[[0-9;]*m"), "");
    const std::regex exitLine("\\^C\r?\n\\d\\d-\\d\\d-\\d{4} {59}\\d\\d:\\d\\d:\\d\\d\r?\n");
    EXPECT_TRUE(std::regex_search(text, exitLine)) << text;
}

struct WayOut {
    const char* name;
    std::vector<std::string> xdotool;  // after "xdotool", with WID for the window;
                                       // none: closed as a window manager would
    const char* date;                  // the date the exit line prints
};
void PrintTo(const WayOut& c, std::ostream* os) {
    *os << c.name;
}

class Leaving : public RealWindow, public ::testing::WithParamInterface<WayOut> {};

TEST_P(Leaving, ThroughTheWindowPrintsTheExitLine) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    TempDir fresh;
    writeTestLibrary(fresh.path() / "tamo.gsl");
    WindowRun run(server, {"--scale", "1"}, fresh.path(), state.path(), pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    // The date edited to July, and taken by the program before the way out.
    run.give(key("Right", "Right"));
    ASSERT_FALSE(run.screenshot().empty());
    std::vector<std::string> args = GetParam().xdotool;
    for (std::string& a : args)
        if (a == "WID") a = run.window();
    RunResult act = args.empty() ? run.probe({"close", run.window()}) : run.xdotool(args);
    EXPECT_EQ(act.status, 0) << act.err;
    RunResult r = run.finish();
    ASSERT_FALSE(r.killed) << "tamo did not leave; stderr: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    const std::regex exitLine(std::string("^") + GetParam().date + " {59}10:\\d\\d:\\d\\d$");
    EXPECT_TRUE(std::regex_match(lines.back(), exitLine)) << "'" << lines.back() << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Leaving,
    ::testing::Values(
        // Leaving by a key or the right button writes the edited date; the exit
        // area and closing the window do not.
        WayOut{"EscapeKey", {"windowfocus", "--sync", "WID", "key", "Escape"}, "07-05-1995"},
        WayOut{"EnterKey", {"windowfocus", "--sync", "WID", "key", "Return"}, "07-05-1995"},
        WayOut{"RightButton",
               {"mousemove", "--window", "WID", "300", "200", "click", "3"},
               "07-05-1995"},
        // The exit door of the calendar page (x 239-267, y 160-176) at scale 1.
        WayOut{
            "ExitArea", {"mousemove", "--window", "WID", "253", "168", "click", "1"}, "06-05-1995"},
        WayOut{"CloseButton", {}, "06-05-1995"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamo::testing
