// SPDX-License-Identifier: GPL-2.0-or-later
// Input quicker than the program in the real window under a virtual X server:
// keys typed faster than the program takes them, and F12 pressed again before
// the last screenshot was written. Nothing is lost: every F12's file shows
// what a headless run of the same keys shows at that point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RealWindow.h"

namespace tamo::testing {
namespace {

// xdotool's key names between the screenshots, and the delay between keys.
struct QuickKeys {
    const char* name;
    int delayMillis;
    std::vector<std::vector<std::string>> beforeEachF12;
};
void PrintTo(const QuickKeys& c, std::ostream* os) {
    *os << c.name;
}

// The script's name of each key used here.
std::string scriptName(const std::string& xkey) {
    return xkey == "asterisk" ? "*" : xkey;
}

class QuickInput : public RealWindow, public ::testing::WithParamInterface<QuickKeys> {};

TEST_P(QuickInput, EveryKeyAndEveryF12ArrivesInOrder) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", "1"}, library.path(), state.path(), pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    std::vector<Input> groups;
    std::vector<std::string> typed{"windowfocus", "--sync",
                                   run.window(),  "key",
                                   "--delay",     std::to_string(GetParam().delayMillis)};
    for (const auto& keys : GetParam().beforeEachF12) {
        Input group;
        for (const std::string& k : keys)
            group.script += (group.script.empty() ? "key " : "\nkey ") + scriptName(k);
        groups.push_back(group);
        typed.insert(typed.end(), keys.begin(), keys.end());
        typed.push_back("F12");
    }
    const std::vector<Rgb> expected =
        headlessShots({}, groups, kClock, library.path(), work.path());
    size_t at = run.err().sofar().size();
    const RunResult sent = run.xdotool(typed);
    ASSERT_EQ(sent.status, 0) << sent.err;
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE("screenshot " + std::to_string(i + 1));
        const fs::path file = run.screenshotSaid(at);
        ASSERT_FALSE(file.empty()) << run.err().sofar();
        EXPECT_EQ(differences(fromPng(file), expected[i]), "");
    }
    EXPECT_EQ(differences(run.grab(work.path() / "grab.ppm"), expected.back()), "") << "the window";
    run.give(key("Esc", "Escape"));
    expectCleanEnd(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickInput,
                         ::testing::Values(
                             // More keys than the BIOS buffer holds, in an order that matters: the
                             // months counted from the clock's date again after the star.
                             QuickKeys{
                                 "TwentyKeys5msApart",
                                 5,
                                 {{"Right", "Right",    "Right", "Right", "Right", "Right", "Right",
                                   "Right", "asterisk", "Right", "Right", "Right", "Right", "Right",
                                   "Right", "Right",    "Right", "Right", "Right", "Right"}}},
                             // F12 again before the program has taken the arrow before it.
                             QuickKeys{"ThreeF12s25msApart", 25, {{}, {"Right"}, {"Right"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A flood of keys far quicker than the program: what waits is bounded, the
// keys beyond are dropped, and the way out typed after them still comes soon:
// Esc, kept over the bound, after the keys kept (all 2,000 arrows would take
// the program six minutes); the window's close at once, the date not written.
struct Flood {
    const char* name;
    bool escape;  // else the window manager's close button
};
void PrintTo(const Flood& c, std::ostream* os) {
    *os << c.name;
}

class FloodOfKeys : public RealWindow, public ::testing::WithParamInterface<Flood> {};

TEST_P(FloodOfKeys, IsBoundedAndTheWayOutStillComes) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", "1"}, library.path(), state.path(), pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    std::vector<std::string> typed{"windowfocus", "--sync", run.window(), "key", "--delay", "0"};
    constexpr int kFlood = 2000;
    typed.insert(typed.end(), kFlood, "Right");
    if (GetParam().escape) typed.push_back("Escape");
    const RunResult sent = run.xdotool(typed);
    ASSERT_EQ(sent.status, 0) << sent.err;
    if (!GetParam().escape) {
        const RunResult closed = run.probe({"close", run.window()});
        ASSERT_EQ(closed.status, 0) << closed.err;
    }
    const RunResult end = run.finish();
    ASSERT_EQ(end.status, 0) << end.err;
    ASSERT_FALSE(end.lines().empty());
    // The exit line's date: each arrow taken is a month on from June 1995.
    const std::string line = end.lines().back();
    ASSERT_GE(line.size(), 10u) << line;
    const int month = std::stoi(line.substr(0, 2)), year = std::stoi(line.substr(6, 4));
    const int taken = (year - 1995) * 12 + month - 6;
    if (GetParam().escape) {
        EXPECT_GT(taken, 15) << line << ": the program took the keys it could";
        EXPECT_LT(taken, kFlood / 4) << line << ": the keys beyond the bound were dropped";
    } else {
        EXPECT_EQ(taken, 0) << line << ": a closed window writes no date";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FloodOfKeys,
                         ::testing::Values(Flood{"ThenEsc", true},
                                           Flood{"ThenTheWindowsClose", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamo::testing
