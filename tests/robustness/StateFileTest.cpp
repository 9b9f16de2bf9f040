// The virtual clock's state file as the built tamo keeps it: killed at any
// moment while it changes the clock, it leaves the old file or the new one,
// never a half-written one; a damaged or foreign file is said once on stderr
// and counts as no offset; a state folder that cannot be written is said once
// and the program runs on with the changed clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/ScreenPlaces.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

constexpr int64_t kHourMicros = 3600LL * 1000000LL;

// Hour and minute changes, each written to the clock file at once; no date
// change, so the offset stays within a day of the host's clock.
std::string clockChangingScript(int rounds) {
    std::string script;
    for (int i = 0; i < rounds; ++i) {
        script += i % 3 == 2 ? "key PgDn\n" : "key PgUp\n";
        script += clickOn(layout::area::kMinuteUp);
        script += clickOn(layout::area::kMinuteDown);
    }
    return script + "quit\n";
}

// The whole file as this program writes it, or nullopt.
std::optional<int64_t> offsetIn(const std::string& text) {
    static const std::regex kForm("offset-micros (-?[0-9]{1,19})\n");
    std::smatch m;
    if (!std::regex_match(text, m, kForm)) return std::nullopt;
    return std::stoll(m[1].str());
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class StateFile : public ::testing::Test {
protected:
    TempDir state, work, library;
    void SetUp() override {
        writeTestLibrary(library.path() / "tamo.gsl");
        std::ofstream(work.path() / "quit.script") << "quit\n";
    }
    std::vector<std::string> tamoArgs(const std::string& script, const fs::path& stateDir) const {
        return {(kBinDir / "tamo").string(),
                "--state-dir",
                stateDir.string(),
                "--headless",
                "--script",
                script,
                "-C",
                library.path().string()};
    }
    RunResult run(const std::string& script, const fs::path& stateDir) const {
        return runProcess(tamoArgs(script, stateDir), RunOptions{work.path(), {}, 120});
    }
};

TEST_F(StateFile, KilledAtAnyMomentOfAClockChangeTheFileIsOldOrNewNeverHalf) {
    std::ofstream(work.path() / "changes.script") << clockChangingScript(40);
    const fs::path clockFile = state.path() / "clock";

    // One whole run tells how long the changes take, so the kills spread over them.
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(run("changes.script", state.path()).status, 0);
    const auto wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - begin)
                              .count();
    ASSERT_TRUE(offsetIn(readFile(clockFile))) << readFile(clockFile);

    constexpr int kKills = 1000;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    int changed = 0;
    std::string last = readFile(clockFile);
    uint32_t seed = 12345;
    for (int i = 0; i < kKills; ++i) {
        seed = seed * 1103515245u + 12345u;
        const auto delay = std::chrono::microseconds(static_cast<int64_t>(seed >> 8) % wholeRun);
        RunOptions options{work.path(), {}, 120};
        const pid_t pid =
            startProcess(tamoArgs("changes.script", state.path()), options, devNull, devNull);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        const std::string text = readFile(clockFile);
        const auto offset = offsetIn(text);
        ASSERT_TRUE(offset) << "kill " << i << " left the clock file as '" << text << "'";
        // Hours and minutes only: a value beyond a year is no offset this script made.
        EXPECT_LE(std::abs(*offset), 366 * 24 * kHourMicros) << "kill " << i;
        if (text != last) ++changed;
        last = text;
        if (i % 100 == 99) {
            // What survived reads back without a word.
            const RunResult r = run("quit.script", state.path());
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err.find("clock"), std::string::npos) << r.err;
        }
    }
    ::close(devNull);
    // The kills fell while the clock was being changed, not only before or after.
    EXPECT_GT(changed, kKills / 20);
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(state.path()))
        leftovers += e.path().filename() != "clock";
    std::printf("%d of %d kills found a new clock file; %d temporary files were left behind\n",
                changed, kKills, leftovers);
    // The new file has a name only between its link into the folder and its
    // rename over the old one (a few kills in a thousand fall there); a copy
    // made under a name from the start was left by about a third of the kills.
    EXPECT_LE(leftovers, kKills / 50);
}

struct DamagedCase {
    const char* name;
    std::string bytes;
};

TEST_F(StateFile, ADamagedOrForeignFileIsSaidOnceAndCountsAsNoOffset) {
    const std::vector<DamagedCase> cases = {
        {"empty", ""},
        {"half written", "offset-mic"},
        {"no value", "offset-micros\n"},
        {"value cut", "offset-micros 36000000000000"},  // no line end: not a whole file
        {"junk after the value", "offset-micros 360000000000000 x\n"},
        {"letters in the value", "offset-micros 36e12\n"},
        {"beyond any offset", "offset-micros 99999999999999999999\n"},
        {"foreign text", "[clock]\noffset=360000000000000\n"},
        {"binary", std::string("\x00\xff\x13\x37offset-micros 1\n", 20)},
    };
    std::ofstream(work.path() / "hour.script") << "key PgUp\nquit\n";
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.path() / "clock", std::ios::binary) << c.bytes;
        const RunResult r = run("hour.script", dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(countOf(r.err, "\n"), 1u) << r.err;
        EXPECT_EQ(countOf(r.err, (dir.path() / "clock").string()), 1u) << r.err;
        // One hour on from the host's clock (or back 23, at 23 o'clock): no
        // part of the damaged file was taken as an offset.
        const auto offset = offsetIn(readFile(dir.path() / "clock"));
        ASSERT_TRUE(offset) << readFile(dir.path() / "clock");
        EXPECT_TRUE(std::abs(*offset - kHourMicros) < kHourMicros / 30 ||
                    std::abs(*offset + 23 * kHourMicros) < kHourMicros / 30)
            << *offset;
    }
}

TEST_F(StateFile, AStateFolderThatCannotBeWrittenIsSaidOnceAndTheProgramRunsOn) {
    // Under a plain file no folder can be made, whoever runs the test.
    std::ofstream(state.path() / "blocker") << "x";
    const fs::path stateDir = state.path() / "blocker" / "tamo";
    std::ofstream(work.path() / "hours.script")
        << "key PgUp\nkey PgUp\n"
        << clickOn(layout::area::kMinuteUp) << "key PgUp\n"
        << clickOn(layout::area::kMinuteDown) << "key PgUp\nkey Esc\n";
    const RunResult r = run("hours.script", stateDir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(countOf(r.err, "cannot keep the clock"), 1u) << r.err;
    // The changes held for the run: it printed the time on leaving.
    EXPECT_FALSE(r.out.empty());
    EXPECT_FALSE(fs::exists(stateDir));
}

}  // namespace
}  // namespace tamo::testing
