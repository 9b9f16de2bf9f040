// SPDX-License-Identifier: GPL-2.0-or-later
// The window natively on Wayland: a weston compositor of the test's own (its
// X11 back end and pixman, in a virtual X server, which carries xdotool's keys
// and clicks to it and shows its pixels in its output window, in a larger
// screen), and tamo in a Wayland session there.
// The window shows what a headless run of the same inputs shows, at whole
// output pixels on outputs at scale 1, 2 and 3, keys and clicks act, and the
// compositor going away ends the run as a display going away does. A session
// whose compositor does not answer falls back to X11.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/RealWindow.h"
#include "support/Weston.h"

namespace tamo::testing {
namespace {

class Wayland : public RealWindow {
protected:
    void SetUp() override {
        if (!haveWeston()) GTEST_SKIP() << "weston, Xvfb, xdotool or the X11 probe is missing";
        RealWindow::SetUp();
    }

    pid_t start(const Weston& weston, const XServer& server) {
        RunOptions options;
        options.env = {{"DISPLAY", server.name()},
                       {"WAYLAND_DISPLAY", kWestonSocket},
                       {"XDG_RUNTIME_DIR", weston.runtime().string()},
                       {"SDL_VIDEODRIVER", std::nullopt},
                       {"XDG_PICTURES_DIR", pictures.path().string()},
                       {"TAMO_FRAME_LOG", frames_.file().string()}};
        options.cwd = library.path();
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return -1;
        const pid_t pid = startProcess({(kBinDir / "tamo").string(), "--state-dir",
                                        state.path().string(), "--clock", kClock, "--fullscreen"},
                                       options, out[1], err[1]);
        close(out[1]);
        close(err[1]);
        out_ = std::make_unique<PipeReader>(out[0]);
        err_ = std::make_unique<PipeReader>(err[0]);
        return pid;
    }
    // xdotool to the compositor's window, which hands it to the focused
    // client. The pointer rests over the seconds: the compositor draws it (the
    // driver's arrow, 16x16 frame pixels from its tip) into its output, and
    // the seconds run on with real time and are not compared.
    static std::string atFrame(const Weston& weston, int frameX) {
        return std::to_string(weston.frameScale() * frameX + weston.frameScale() / 2);
    }
    void pointAtSeconds(const Weston& weston) {
        weston.runX({"xdotool", "mousemove", "--window", weston.window(), atFrame(weston, 240),
                     atFrame(weston, 80)});
    }
    void give(const Weston& weston, const Input& input) {
        const std::string& w = weston.window();
        pointAtSeconds(weston);
        std::vector<std::string> args{"xdotool"};
        if (!input.keys.empty()) {
            args.push_back("key");
            args.insert(args.end(), input.keys.begin(), input.keys.end());
        } else {
            args.insert(args.end(),
                        {"mousemove", "--window", w, atFrame(weston, input.clickX),
                         atFrame(weston, input.clickY), "click", input.button, "mousemove",
                         "--window", w, atFrame(weston, 240), atFrame(weston, 80)});
        }
        const RunResult r = weston.runX(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // F12, once the program has taken what came before: the file it wrote.
    fs::path screenshot(const Weston& weston) {
        const size_t from = err_->sofar().size();
        give(weston, Input{"", {"F12"}});
        const std::string said = "tamo: screenshot written to ";
        const size_t at = err_->waitFor(said, from);
        if (at == std::string::npos) return {};
        const size_t end = err_->waitFor("\n", at);
        return err_->sofar().substr(at + said.size(), end - at - said.size());
    }
    // What the compositor shows once it has drawn the frame that equals
    // `expected` (it repaints on its own time after the program committed
    // it); the differences that remain at the limit otherwise.
    std::string shownDiffersFrom(const Weston& weston, const Rgb& expected) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
        std::string problem = "nothing grabbed";
        do {
            Rgb frame;
            problem = unscale(weston.grab(work.path() / "grab.ppm"), frame);
            if (problem.empty()) problem = differences(frame, expected);
        } while (!problem.empty() && std::chrono::steady_clock::now() < deadline);
        return problem;
    }

    std::unique_ptr<PipeReader> out_, err_;
    TempDir logFolder_;
    FrameLog frames_{logFolder_ / "frames"};
};

class WaylandAtScale : public Wayland, public ::testing::WithParamInterface<WestonOutput> {};

// Natively (no X window of its own), the picture, a key and a click as
// headless, each frame pixel a whole block of the output's pixels (16 colours
// at most, none smeared between them, at every output scale); then the
// compositor stops and the run ends with its exit line.
TEST_P(WaylandAtScale, TheWindowRunsNativelyAndEndsWithTheCompositor) {
    const WestonOutput output = GetParam();
    XServer server(std::to_string(output.width * output.scale + 320) + "x" +
                       std::to_string(output.height * output.scale + 240),
                   false);
    ASSERT_TRUE(server.ready());
    Weston weston(server, output);
    ASSERT_TRUE(weston.ready()) << weston.log();
    const pid_t pid = start(weston, server);
    ASSERT_GT(pid, 0);
    const std::vector<Input> inputs = {
        Input{"", {}},  // the start screen
        key("Right", "Right"),
        click(middleOf(layout::area::kMonthUp).x, middleOf(layout::area::kMonthUp).y),
    };
    const std::vector<Rgb> expected =
        headlessShots({}, inputs, kClock, library.path(), work.path());
    // Keys go to the window once the compositor shows it.
    pointAtSeconds(weston);
    ASSERT_EQ(shownDiffersFrom(weston, expected[0]), "") << err_->sofar() << weston.log();
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("after '" + inputs[i].script + "'");
        if (!inputs[i].script.empty()) give(weston, inputs[i]);
        const fs::path file = screenshot(weston);
        ASSERT_FALSE(file.empty()) << err_->sofar() << weston.log();
        EXPECT_EQ(differences(fromPng(file), expected[i]), "") << "F12's file";
        EXPECT_EQ(shownDiffersFrom(weston, expected[i]), "") << "what the compositor shows";
    }
    // The window's middle: the screen's colours, and no blend of them.
    const Rgb shown = weston.grab(work.path() / "middle.ppm");
    std::set<std::array<uint8_t, 3>> colours;
    for (int y = shown.height / 4; y < shown.height * 3 / 4; ++y)
        for (int x = shown.width / 4; x < shown.width * 3 / 4; ++x) colours.insert(shown.at(x, y));
    EXPECT_LE(colours.size(), 16u);
    // Native: nothing on the X server is ours.
    EXPECT_NE(weston.runX({"xdotool", "search", "--name", "^TAMO$"}).status, 0)
        << "a window through X11";

    weston.stop();
    RunResult r = finishProcess(pid, out_->release(), err_->release(), kLimitSeconds);
    r.err = err_->sofar() + r.err;
    ASSERT_FALSE(r.killed) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("tamo: the connection to the display was lost"), std::string::npos)
        << r.err;
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    // Left as when the window is closed: the edits are not written.
    EXPECT_TRUE(lines.back().starts_with("06-05-1995")) << "'" << lines.back() << "'";
    EXPECT_TRUE(std::regex_match(lines.back(), kExitLine)) << "'" << lines.back() << "'";
}

INSTANTIATE_TEST_SUITE_P(Outputs, WaylandAtScale,
                         ::testing::Values(WestonOutput{1280, 960, 1}, WestonOutput{1280, 960, 2},
                                           WestonOutput{640, 480, 3}),
                         [](const auto& info) {
                             return "Scale" + std::to_string(info.param.scale);
                         });

// The moments the compositor can go at, each found by what the run has shown:
// the first picture drawn, a key taken, Esc on its way. Not as the host
// starts: a compositor gone before the first round trip is one that does not
// answer, and the window then opens on X11 (the test below).
enum class Moment { Presented, KeyTaken, EscapeSent };
struct CompositorEnd {
    const char* name;
    Moment moment;
};
void PrintTo(const CompositorEnd& c, std::ostream* os) {
    *os << c.name;
}

class CompositorGoing : public Wayland, public ::testing::WithParamInterface<CompositorEnd> {};

// Wherever the compositor goes, the run ends and says why: left in order with
// its exit line, or, while the window is being opened, at once with status 1.
// A run that had left already on Esc says nothing.
TEST_P(CompositorGoing, EndsTheRunAndIsSaid) {
    const Moment moment = GetParam().moment;
    XServer server("1600x1200", false);
    ASSERT_TRUE(server.ready());
    Weston weston(server);
    ASSERT_TRUE(weston.ready()) << weston.log();
    const pid_t pid = start(weston, server);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(frames_.waitUntil([&] { return frames_.count("frame") > 0; })) << err_->sofar();
    if (moment == Moment::KeyTaken) {
        give(weston, key("Right", "Right"));
        ASSERT_FALSE(screenshot(weston).empty()) << err_->sofar();
    } else if (moment == Moment::EscapeSent) {
        give(weston, key("Esc", "Escape"));
    }
    weston.stop();
    RunResult r = finishProcess(pid, out_->release(), err_->release(), kLimitSeconds);
    r.err = err_->sofar() + r.err;
    ASSERT_FALSE(r.killed) << "tamo did not end; stderr: " << r.err;
    if (r.status == 1) {
        EXPECT_TRUE(r.err.ends_with("tamo: the connection to the display was lost\n")) << r.err;
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_TRUE(std::regex_match(lines.back(), kExitLine)) << "'" << lines.back() << "'";
    const bool told =
        r.err.find(
            "tamo: the connection to the display was lost; leaving without writing the "
            "date\n") != std::string::npos ||
        r.err.find("tamo: no display could be opened") != std::string::npos;
    if (moment != Moment::EscapeSent) {
        EXPECT_TRUE(told) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, CompositorGoing,
                         ::testing::Values(CompositorEnd{"Presented", Moment::Presented},
                                           CompositorEnd{"KeyTaken", Moment::KeyTaken},
                                           CompositorEnd{"EscapeSent", Moment::EscapeSent}),
                         [](const auto& info) { return std::string(info.param.name); });

// Esc leaves the native window as on X11: the exit line, status 0, and
// nothing said on the way out.
TEST_F(Wayland, EscLeavesWithTheExitLine) {
    XServer server("1600x1200", false);
    ASSERT_TRUE(server.ready());
    Weston weston(server);
    ASSERT_TRUE(weston.ready()) << weston.log();
    const pid_t pid = start(weston, server);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(frames_.waitUntil([&] { return frames_.count("frame") > 0; })) << err_->sofar();
    give(weston, key("Esc", "Escape"));
    RunResult r = finishProcess(pid, out_->release(), err_->release(), kLimitSeconds);
    r.err = err_->sofar() + r.err;
    ASSERT_FALSE(r.killed) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_TRUE(std::regex_match(lines.back(), kExitLine)) << "'" << lines.back() << "'";
}

// A Wayland session whose compositor does not answer: the window opens on X11.
TEST_F(Wayland, NoCompositorAnsweringFallsBackToX11) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    TempDir runtime;
    WindowRun run(
        server, {"--scale", "1"}, library.path(), state.path(), pictures.path(),
        {{"WAYLAND_DISPLAY", "wayland-nobody"}, {"XDG_RUNTIME_DIR", runtime.path().string()}});
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    expectSameAsHeadless(run, {key("Right", "Right")}, "on X11");
    run.give(key("Esc", "Escape"));
    expectCleanEnd(run);
}

}  // namespace
}  // namespace tamo::testing
