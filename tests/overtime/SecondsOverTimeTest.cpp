// SPDX-License-Identifier: GPL-2.0-or-later
// The clock on the real hosts over time, left alone: its seconds digits
// sampled five times a second for forty seconds, in the X11 window under a
// virtual X server and in weston's output, read against the digits a headless
// run draws. Every second shows, and none for longer than 1.4 s. (The page's
// watch is tests/web/web_seconds_test.py, judged by tools/SecondsJudge.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "support/RealWindow.h"
#include "support/SecondsWatch.h"
#include "support/Weston.h"

namespace tamo::testing {
namespace {

class SecondsOverTime : public RealWindow {
protected:
    void SetUp() override {
        RealWindow::SetUp();
        if (IsSkipped()) return;
        reader = SecondsReader::fromHeadless(library.path());
        ASSERT_TRUE(reader.ready()) << "the headless run's digits";
    }
    // The probe watches the seconds of `window` on `display`, the frame shown
    // at `scale` from window pixel (left, top); the verdict on its samples.
    SecondsVerdict watch(const VirtualDisplay& display, const std::string& window, int left,
                         int top, int scale) {
        const fs::path samples = work.path() / "samples";
        const RunResult r =
            display.probe({"watch", window, std::to_string(left + kSecondsX * scale),
                           std::to_string(top + kSecondsY * scale), std::to_string(scale),
                           std::to_string(kSamplePeriodMillis), std::to_string(watchSeconds()),
                           samples.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        SecondsVerdict verdict = judgeSeconds(readSecondsSamples(samples), reader);
        std::cout << verdict.summary() << "\n";
        return verdict;
    }

    SecondsReader reader;
};

TEST_F(SecondsOverTime, EverySecondShowsInTheX11Window) {
    XServer server("1280x1024", false);
    ASSERT_TRUE(server.ready());
    WindowRun run(server, {"--scale", "1"}, library.path(), state.path(), pictures.path());
    ASSERT_FALSE(run.window().empty()) << run.err().sofar();
    const auto g = run.geometry();
    const Letterbox box = fitLetterbox(g[2], g[3], 640, 480);
    const SecondsVerdict verdict = watch(server, run.window(), box.x, box.y, box.scale);
    EXPECT_TRUE(verdict.faults.empty()) << verdict.summary();
    run.give(key("Esc", "Escape"));
    expectCleanEnd(run);
}

TEST_F(SecondsOverTime, EverySecondShowsOnWeston) {
    if (!haveWeston()) GTEST_SKIP() << "weston is missing";
    XServer server("1600x1200", false);
    ASSERT_TRUE(server.ready());
    Weston weston(server);
    ASSERT_TRUE(weston.ready()) << weston.log();
    WestonRun run = startOnWeston(weston, server, library.path(), state.path(), pictures.path());
    ASSERT_GT(run.pid, 0);
    // The watch begins once the compositor shows the program's digits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        const Rgb grabbed = weston.grab(work.path() / "grab.ppm");
        std::string cells;
        for (int y = 0; y < kCellHeight && grabbed.width >= 1280; ++y)
            for (int x = 0; x < kSecondsWidth; ++x)
                for (const uint8_t c : grabbed.at(2 * (kSecondsX + x), 2 * (kSecondsY + y)))
                    cells.push_back(static_cast<char>(c));
        shown = reader.read(cells).has_value();
    }
    ASSERT_TRUE(shown) << run.err->sofar() << weston.log();
    const SecondsVerdict verdict = watch(server, weston.window(), 0, 0, 2);
    EXPECT_TRUE(verdict.faults.empty()) << verdict.summary();
    weston.stop();
    const RunResult r =
        finishProcess(run.pid, run.out->release(), run.err->release(), kLimitSeconds);
    EXPECT_FALSE(r.killed) << r.err;
}

}  // namespace
}  // namespace tamo::testing
