// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual clock's state file as the built tamo keeps it: killed at any
// moment while it changes the clock, it leaves the old file or the new one,
// never a half-written one, and a copy such a kill left goes with the next
// write; two runs changing it at once keep it whole, and neither undoes the
// other's change; a damaged or foreign file (an offset outside the years DOS
// keeps among them) is said once on stderr and counts as no offset; a state folder that cannot be
// written is said once and the program runs on with the changed clock; a
// folder its lock cannot be opened in is said once and written all the same;
// a lock another process holds is said after 2 s and given up after 10.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/ScreenPlaces.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"
#include "support/WithoutWriteAccess.h"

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

// The clock file's writes as its folder sees them: each ends in the rename (or
// the first link) of a new file to "clock". Given other `events`, those: a
// read's close (IN_CLOSE_NOWRITE).
class ClockWrites {
public:
    explicit ClockWrites(const fs::path& folder, uint32_t events = IN_MOVED_TO | IN_CREATE)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), events) < 0)
            throw std::runtime_error("cannot watch " + folder.string());
    }
    ~ClockWrites() { ::close(fd_); }
    ClockWrites(const ClockWrites&) = delete;
    ClockWrites& operator=(const ClockWrites&) = delete;

    // Waits until `n` writes were seen (true) or the process `pid` ended (false).
    bool waitFor(int n, pid_t pid) {
        while (seen_ < n) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0) {
                take();
                continue;
            }
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid) {
                take();
                return seen_ >= n;
            }
        }
        return true;
    }
    int seen() const { return seen_; }

private:
    void take() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (size_t at = 0; at < static_cast<size_t>(got);) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::strcmp(event->name, "clock") == 0) ++seen_;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    int fd_;
    int seen_ = 0;
};

TEST_F(StateFile, KilledAtAnyMomentOfAClockChangeTheFileIsOldOrNewNeverHalf) {
    std::ofstream(work.path() / "changes.script") << clockChangingScript(40);
    std::ofstream(work.path() / "hour.script") << "key PgUp\nquit\n";
    const fs::path clockFile = state.path() / "clock";
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    const RunOptions options{work.path(), {}, 120};

    // One whole run tells how many writes a run makes and how far apart, so
    // that each kill falls at a random moment around a random one of them.
    int writesInARun = 0;
    std::chrono::microseconds between{};
    {
        ClockWrites writes(state.path());
        const pid_t pid =
            startProcess(tamoArgs("changes.script", state.path()), options, devNull, devNull);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(writes.waitFor(1, pid));
        const auto first = std::chrono::steady_clock::now();
        writes.waitFor(std::numeric_limits<int>::max(), pid);
        writesInARun = writes.seen();
        between = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - first) /
                  std::max(writesInARun - 1, 1);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_GE(writesInARun, 100);
    ASSERT_TRUE(offsetIn(readFile(clockFile))) << readFile(clockFile);

    // Every kill comes after one of the first changes of its run, a random part of the time
    // between two writes later, so it falls while the clock is being changed;
    // every write goes the same way, later ones would only cost time. The bound
    // is only a net for a broken build.
    constexpr int kKills = 150, kMostKills = 2 * kKills, kFirstChanges = 4;
    int kills = 0, whileWriting = 0;
    uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    while (whileWriting < kKills && kills < kMostKills) {
        ++kills;
        const std::string before = readFile(clockFile);
        ClockWrites writes(state.path());
        const pid_t pid =
            startProcess(tamoArgs("changes.script", state.path()), options, devNull, devNull);
        ASSERT_GT(pid, 0);
        writes.waitFor(2 + static_cast<int>(next() % kFirstChanges), pid);
        std::this_thread::sleep_for(std::chrono::microseconds(
            next() % static_cast<uint32_t>(std::max<int64_t>(between.count(), 1))));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        const std::string text = readFile(clockFile);
        const auto offset = offsetIn(text);
        ASSERT_TRUE(offset) << "kill " << kills << " left the clock file as '" << text << "'";
        // Hours and minutes only: a value beyond a year is no offset this script made.
        EXPECT_LE(std::abs(*offset), 366 * 24 * kHourMicros) << "kill " << kills;
        whileWriting += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && text != before;
        if (kills % 25 == 0) {
            // What survived reads back without a word.
            const RunResult r = run("quit.script", state.path());
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err.find("clock"), std::string::npos) << r.err;
        }
    }
    ::close(devNull);
    EXPECT_EQ(whileWriting, kKills) << "of " << kills << " kills";
    // A copy a kill left between its link and its rename goes with the next write.
    const RunResult clean = run("hour.script", state.path());
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(state.names(), std::vector<std::string>{"clock"});
    std::printf("%d kills, %d of them while the clock was being changed\n", kills, whileWriting);
}

TEST_F(StateFile, AClockChangeRemovesTheCopiesKilledWritersLeftAndNoOtherName) {
    const std::vector<std::string> copies = {".clock.k1ll3d", ".clock.0ld3r0"};
    const std::vector<std::string> others = {"clock.bak", ".clockwork", ".clock.ABCDEF",
                                             ".clock.abc"};
    std::ofstream(state.path() / "clock") << "offset-micros 0\n";
    for (const std::string& name : copies) std::ofstream(state.path() / name) << "offset-mic";
    for (const std::string& name : others) std::ofstream(state.path() / name) << "kept";
    fs::create_directory(state.path() / ".clock.f0lder");
    std::ofstream(work.path() / "hour.script") << "key PgUp\nquit\n";
    const RunResult r = run("hour.script", state.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> kept = others;
    kept.insert(kept.end(), {"clock", ".clock.f0lder"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(state.names(), kept);
    for (const std::string& name : others) EXPECT_EQ(readFile(state.path() / name), "kept");
}

// Two runs sharing one state folder, both changing the clock all the while: a
// reader finds the file whole whenever it looks, and no copy is left.
TEST_F(StateFile, TwoRunsChangingTheClockAtOnceKeepTheFileWholeAndLeaveNoCopy) {
    std::ofstream(work.path() / "changes.script") << clockChangingScript(40);
    std::ofstream(work.path() / "hour.script") << "key PgUp\nquit\n";
    ASSERT_EQ(run("hour.script", state.path()).status, 0);
    const fs::path clockFile = state.path() / "clock";
    const RunOptions options{work.path(), {}, 120};
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    pid_t pids[2];
    int errs[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path err = work.path() / ("err" + std::to_string(i));
        errs[i] = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(errs[i], 0);
        pids[i] = startProcess(tamoArgs("changes.script", state.path()), options, devNull, errs[i]);
        ASSERT_GT(pids[i], 0);
    }
    int reads = 0, statuses[2] = {0, 0};
    bool ended[2] = {false, false};
    while (!ended[0] || !ended[1]) {
        const std::string text = readFile(clockFile);
        ASSERT_TRUE(offsetIn(text)) << "read " << reads << " found '" << text << "'";
        ++reads;
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            if (!ended[i] && ::waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                ended[i] = true;
                statuses[i] = status;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::close(devNull);
    for (int i = 0; i < 2; ++i) {
        ::close(errs[i]);
        EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0) << statuses[i];
        EXPECT_EQ(readFile(work.path() / ("err" + std::to_string(i))), "") << "run " << i;
    }
    EXPECT_TRUE(offsetIn(readFile(clockFile))) << readFile(clockFile);
    EXPECT_EQ(state.names(), std::vector<std::string>{"clock"});
    std::printf("%d reads of the clock file while two runs changed it\n", reads);
}

// The two runs of one state folder the other would undo: B starts and reads
// the clock, A then runs wholly (three hours on) while B waits, and B leaves
// after it, changing nothing or an hour more. B is stopped from just after its
// read until A has ended, so the order never hangs on the machine's speed.
TEST_F(StateFile, TwoRunsSharingTheFolderKeepEachOthersChanges) {
    struct Case {
        const char* name;
        const char* script;
        bool movesTheHour;
    };
    const Case cases[] = {
        {"B changes nothing", "key Enter\n", false},
        {"B moves the hour on after A", "key PgUp\nkey Enter\n", true},
    };
    std::ofstream(work.path() / "a.script") << "key PgUp\nkey PgUp\nkey PgUp\nquit\n";
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path clockFile = dir.path() / "clock";
        std::optional<int64_t> afterA;
        // B's wait only has to outlast the moment between its read and its stop;
        // should a loaded machine let it pass, the arrangement is made again
        // with a longer one.
        for (int waitSeconds = 2; !afterA && waitSeconds <= 32; waitSeconds *= 4) {
            std::ofstream(clockFile) << "offset-micros 0\n";
            std::ofstream(work.path() / "b.script") << "wait " << waitSeconds << "s\n" << c.script;
            std::vector<std::string> b = tamoArgs("b.script", dir.path());
            b.push_back("--realtime");
            const fs::path err = work.path() / "b.err";
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(errFd, 0);
            ClockWrites reads(dir.path(), IN_CLOSE_NOWRITE);
            const pid_t pid = startProcess(b, RunOptions{work.path(), {}, 120}, devNull, errFd);
            ::close(errFd);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(reads.waitFor(1, pid)) << readFile(err);
            ::kill(pid, SIGSTOP);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
            if (!WIFSTOPPED(status)) continue;

            const RunResult a = run("a.script", dir.path());
            EXPECT_EQ(a.status, 0) << a.err;
            afterA = offsetIn(readFile(clockFile));
            ASSERT_TRUE(afterA) << readFile(clockFile);
            ::kill(pid, SIGCONT);
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(readFile(err), "");
        }
        ASSERT_TRUE(afterA) << "B never waited long enough to be stopped";
        const std::optional<int64_t> afterB = offsetIn(readFile(clockFile));
        ASSERT_TRUE(afterB) << readFile(clockFile);
        if (!c.movesTheHour) {
            EXPECT_EQ(*afterB, *afterA);
        } else {
            // An hour on with seconds 00, or back 23 hours at 23 o'clock.
            const int64_t change = *afterB - *afterA;
            const auto near = [&](int64_t hours) {
                return change <= hours * kHourMicros && change > hours * kHourMicros - 61'000'000;
            };
            EXPECT_TRUE(near(1) || near(-23)) << change;
        }
        EXPECT_EQ(dir.names(), std::vector<std::string>{"clock"});
    }
    ::close(devNull);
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
        // Whole as written, but the clock would be in the year 12026 or -7974,
        // where DOS cannot set it.
        {"ten thousand years on", "offset-micros 315569520000000000\n"},
        {"ten thousand years back", "offset-micros -315569520000000000\n"},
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

// A state folder this user may write in but not read (0300) cannot be opened
// to be locked. Root reads any folder, so under root the run is nobody's, in a
// folder of nobody's. The program says so once, however often it writes, and
// writes each change whole all the same.
TEST_F(StateFile, AFolderTheLockCannotBeOpenedInIsSaidOnceAndTheChangeStillWrittenWhole) {
    const fs::path stateDir = state.path() / "writeOnly";
    fs::create_directory(stateDir);
    // A clock kept before, so that its start says nothing.
    std::ofstream(stateDir / "clock") << "offset-micros 0\n";
    ASSERT_TRUE(letIn(state.path()) && letIn(work.path()) && letIn(library.path()));
    if (testsRunAsRoot()) {
        ASSERT_EQ(::chown(stateDir.c_str(), kNobodyUid, kNobodyGid), 0) << std::strerror(errno);
    }
    ASSERT_EQ(::chmod(stateDir.c_str(), 0300), 0);
    std::ofstream(work.path() / "hours.script") << "key PgUp\nkey PgUp\nquit\n";
    std::vector<std::string> argv = withoutWriteAccessCommand();
    const std::vector<std::string> tamo = tamoArgs("hours.script", stateDir);
    argv.insert(argv.end(), tamo.begin(), tamo.end());
    const RunResult r = runProcess(argv, RunOptions{work.path(), {}, 120});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(countOf(r.err, "cannot be opened to be locked (Permission denied)"), 1u) << r.err;
    EXPECT_EQ(countOf(r.err, "\n"), 1u) << r.err;
    // Both hours, in a whole file (or 22 back, late in the day).
    ASSERT_EQ(::chmod(stateDir.c_str(), 0700), 0);
    const auto offset = offsetIn(readFile(stateDir / "clock"));
    ASSERT_TRUE(offset) << readFile(stateDir / "clock");
    EXPECT_TRUE(std::abs(*offset - 2 * kHourMicros) < kHourMicros / 30 ||
                std::abs(*offset + 22 * kHourMicros) < kHourMicros / 30)
        << *offset;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(stateDir)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"clock"});
}

// Reads `fd` onto `text` until it holds `what` (true), or the pipe ends or a
// minute passes (false: the safety net of a run that never says it).
bool readUntil(int fd, std::string& text, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find(what) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (::poll(&ready, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Another process holds the folder's lock while the program changes the hour:
// after 2 s the program says it waits. Let go then, the change is written;
// held on, the wait ends (at 10 s) with the change not kept, and said.
TEST_F(StateFile, ALockHeldElsewhereIsSaidAsWaitedForAndTheWaitHasAnEnd) {
    struct Case {
        const char* name;
        bool letGo;
    };
    for (const Case c : {Case{"let go once said", true}, Case{"held on", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.path() / "clock") << "offset-micros 0\n";
        std::ofstream(work.path() / "hour.script") << "key PgUp\nquit\n";
        const int holder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        int out[2], err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        const pid_t pid = startProcess(tamoArgs("hour.script", dir.path()),
                                       RunOptions{work.path(), {}, 120}, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        std::string said;
        const bool waiting = readUntil(err[0], said, "waiting for another process to let go");
        if (c.letGo) ::close(holder);
        RunResult r = finishProcess(pid, out[0], err[0], 120);
        if (!c.letGo) ::close(holder);
        r.err = said + r.err;
        EXPECT_TRUE(waiting) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(countOf(r.err,
                          "waiting for another process to let go of the lock on the clock "
                          "folder " +
                              dir.path().string() + " (at most 10 s)"),
                  1u)
            << r.err;
        if (c.letGo) {
            EXPECT_EQ(countOf(r.err, "\n"), 1u) << r.err;
            EXPECT_NE(offsetIn(readFile(dir.path() / "clock")).value_or(0), 0)
                << "the change is kept";
        } else {
            EXPECT_EQ(countOf(r.err, "cannot keep the clock in " + (dir.path() / "clock").string() +
                                         ": another process held the lock on its folder for 10 s"),
                      1u)
                << r.err;
            EXPECT_EQ(readFile(dir.path() / "clock"), "offset-micros 0\n")
                << "nothing written unlocked";
        }
    }
}

}  // namespace
}  // namespace tamo::testing
