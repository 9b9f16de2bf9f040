// SPDX-License-Identifier: GPL-2.0-or-later
// The clock's turns in whole headless runs: left alone across an hour,
// midnight or the year, the screen shows what a run started after the turn
// shows (the hour, the date line, the page and its marked day); leaving
// after midnight without an edit writes the date the clock has.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "host/shared/HostTime.h"
#include "host/shared/clocks/StateFile.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

struct TurnCase {
    const char* name;
    const char* start;  // the clock, 20 s before
    const char* after;  // the clock after the 20 s
};
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

class ClockTurn : public ::testing::TestWithParam<TurnCase> {
protected:
    TempDir state, work, library;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl", TestPictures::Varied); }

    RunResult run(const std::string& clock, const std::string& script) {
        std::ofstream(work.path() / "run.script") << script;
        RunResult r = runTamo({"--headless", "--script", "run.script", "--clock", "fixed:" + clock,
                               "-C", library.path().string()},
                              work.path(), state.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
};

TEST_P(ClockTurn, LeftAloneTheScreenShowsWhatARunStartedAfterTheTurnShows) {
    run(GetParam().start, "screenshot before.png\nwait 20s\nscreenshot left.png\n");
    run(GetParam().after, "screenshot started.png\n");
    const std::string before = readFile(work.path() / "before.png");
    const std::string left = readFile(work.path() / "left.png");
    const std::string started = readFile(work.path() / "started.png");
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(started.empty());
    EXPECT_NE(before, left) << "the screen changed";
    EXPECT_TRUE(left == started) << "the screen left alone is not the one started after the turn";
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ClockTurn,
    ::testing::Values(TurnCase{"AcrossAnHour", "1995-06-05T10:59:50", "1995-06-05T11:00:10"},
                      TurnCase{"AcrossMidnight", "1995-06-05T23:59:50", "1995-06-06T00:00:10"},
                      TurnCase{"AcrossTheYear", "1995-12-31T23:59:50", "1996-01-01T00:00:10"}),
    [](const auto& info) { return std::string(info.param.name); });

// Esc after midnight with no edit: the exit line and the clock keep the new day.
TEST_F(ClockTurn, EscAfterMidnightWritesTheDayTheClockHas) {
    const RunResult fixed = run("1995-06-05T23:59:50", "wait 20s\nkey Esc\n");
    ASSERT_FALSE(fixed.lines().empty());
    EXPECT_EQ(fixed.lines().back().substr(0, 10), "06-06-1995") << fixed.out;
    EXPECT_EQ(fixed.lines().back().substr(69, 8), "00:00:10") << fixed.out;

    // The program's own clock, kept in the state folder: set to 23:59:45
    // today, its offset is the same after the run.
    const int64_t now = hostLocalWallMicros();
    const int64_t dayMicros = int64_t(86400) * 1000000;
    const int64_t target = now - now % dayMicros + dayMicros - 15 * int64_t(1000000);
    const int64_t offset = target - now;
    const fs::path file = state.path() / "clock";
    std::ofstream(file) << clockOffsetText(offset);
    std::ofstream(work.path() / "esc.script") << "wait 20s\nkey Esc\n";
    const RunResult kept =
        runTamo({"--headless", "--script", "esc.script", "-C", library.path().string()},
                work.path(), state.path());
    ASSERT_EQ(kept.status, 0) << kept.err;
    ASSERT_FALSE(kept.lines().empty());
    EXPECT_EQ(kept.lines().back().substr(69, 5), "00:00") << kept.out;
    const std::optional<int64_t> after = parseClockOffsetText(readFile(file));
    ASSERT_TRUE(after.has_value()) << readFile(file);
    EXPECT_LT(std::llabs(*after - offset), int64_t(1000000)) << "the clock moved";
}

}  // namespace
}  // namespace tamo::testing
