// SPDX-License-Identifier: GPL-2.0-or-later
// The host side's clocks: the option, the state file's place, the virtual
// clock's state file, the fixed clock, and the system clock's refusals (it is
// never set here).
#include "host/native/clocks/ClockBackends.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/shared/clocks/StateFile.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

using testing::FakeHost;

TEST(ClockStateFile, FollowsStateDirThenAnAbsoluteXdgThenHome) {
    using S = std::optional<std::string>;
    EXPECT_EQ(clockStateFile(std::filesystem::path("/d"), S("/x"), S("/h")), "/d/clock");
    EXPECT_EQ(clockStateFile(std::filesystem::path("rel"), S("/x"), S("/h")), "rel/clock");
    EXPECT_EQ(clockStateFile(std::nullopt, S("/x"), S("/h")), "/x/tamo/clock");
    // A relative or empty XDG_STATE_HOME is no base folder.
    EXPECT_EQ(clockStateFile(std::nullopt, S("relative"), S("/h")), "/h/.local/state/tamo/clock");
    EXPECT_EQ(clockStateFile(std::nullopt, S(""), S("/h")), "/h/.local/state/tamo/clock");
    EXPECT_EQ(clockStateFile(std::nullopt, std::nullopt, S("/h")), "/h/.local/state/tamo/clock");
    EXPECT_EQ(clockStateFile(std::nullopt, std::nullopt, S("")), ".local/state/tamo/clock");
    EXPECT_EQ(clockStateFile(std::nullopt, std::nullopt, std::nullopt), ".local/state/tamo/clock");
}

// The one form the state file and the web page keep an offset in.
TEST(ClockOffsetText, ReadsBackAndRefusesWhatTheClockDidNotWrite) {
    const int64_t tenThousandYears = kMaxClockOffsetMicros;
    for (const int64_t offset :
         {int64_t{0}, int64_t{-1}, int64_t{31622400000000}, -tenThousandYears, tenThousandYears}) {
        EXPECT_EQ(parseClockOffsetText(clockOffsetText(offset)), offset) << offset;
    }
    for (const char* text :
         {"", "offset-micros", "offset-micros ", "offset-micros 12x", "offset-micros  5",
          "offset-micros +5", "offset 5", "5", "offset-micros 999999999999999999999",
          "offset-micros 7890000000000000001", "offset-micros 5", "offset-micros 5\n\n",
          "offset-micros 5\r\n"}) {
        EXPECT_FALSE(parseClockOffsetText(text).has_value()) << text;
    }
    EXPECT_FALSE(parseClockOffsetText(clockOffsetText(tenThousandYears + 1)).has_value());
}

TEST(ClockOption, Parses) {
    struct {
        const char* text;
        bool ok;
        ClockOptions::Kind kind;
    } cases[] = {
        {"virtual", true, ClockOptions::Kind::Virtual},
        {"system", true, ClockOptions::Kind::System},
        {"fixed:2024-02-29T23:59:59", true, ClockOptions::Kind::Fixed},
        {"fixed:2023-02-29T00:00:00", false, {}},
        {"fixed:2024-1-01T00:00:00", false, {}},
        {"fixed:2024-01-01T24:00:00", false, {}},
        {"fixed:2024-01-01 00:00:00", false, {}},
        {"fixed:2024-01-01T00:00:00Z", false, {}},
        {"fixed:", false, {}},
        {"Virtual", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const auto o = parseClockOption(c.text);
        ASSERT_EQ(o.has_value(), c.ok) << c.text;
        if (o) {
            EXPECT_EQ(o->kind, c.kind) << c.text;
        }
    }
    const auto fixed = parseClockOption("fixed:2024-02-29T23:59:58");
    CivilTime expected;
    expected.year = 2024, expected.month = 2, expected.day = 29, expected.hour = 23,
    expected.minute = 59, expected.second = 58;
    EXPECT_EQ(fixed->fixedStart, expected);
}

class VirtualClockFile : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir / "state" / "tamo" / "clock";
        host.wallStart = 1'700'000'000'000'000;
        host.stepMicros = 0;
    }
    std::unique_ptr<HostClock> open(std::string& warnings) {
        ClockOptions o;
        o.kind = ClockOptions::Kind::Virtual;
        o.stateFile = file;
        return makeClockBackend(o, host, warnings);
    }
    void writeState(const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::string readState() const {
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    }
    testing::TempDir dir;
    std::filesystem::path file;
    FakeHost host;
};

// No file is a first start, no fault: nothing to say. A damaged or unreadable
// file is said (the tests below).
TEST_F(VirtualClockFile, MissingFileStartsAtTheHostClockWithoutAWord) {
    std::string warnings;
    auto clock = open(warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(clock->nowMicros(), host.localWallMicros());
}

TEST_F(VirtualClockFile, SetIsKeptAtomicallyAndReadBack) {
    std::string warnings;
    auto clock = open(warnings);
    ASSERT_TRUE(clock->setMicros(host.localWallMicros() + 5'000'000));
    EXPECT_EQ(clock->nowMicros(), host.localWallMicros() + 5'000'000);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "offset-micros 5000000\n");
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);

    // A second set replaces the file by a new one (written aside, then renamed)
    // and leaves nothing else in the folder.
    host.now += 1'000'000;
    ASSERT_TRUE(clock->setMicros(host.localWallMicros() - 2'000'000));
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"clock"});

    // The next run starts from the stored offset, without a warning.
    std::string again;
    auto next = open(again);
    EXPECT_EQ(again, "");
    host.now += 60'000'000;
    EXPECT_EQ(next->nowMicros(), host.localWallMicros() - 2'000'000);
}

TEST_F(VirtualClockFile, CorruptFilesCountAsNoOffset) {
    // Offsets past int64 or beyond 10000 years would overflow the clock's arithmetic.
    for (const char* text :
         {"garbage\n", "offset-micros\n", "offset-micros 12 13\n", "offset-micros x\n", "",
          "offset-micros 99999999999999999999\n", "offset-micros 9223372036854775807\n",
          "offset-micros -9223372036854775808\n", "offset-micros 315569520000000001\n"}) {
        writeState(text);
        std::string warnings;
        auto clock = open(warnings);
        EXPECT_FALSE(warnings.empty()) << text;
        EXPECT_EQ(clock->nowMicros(), host.localWallMicros()) << text;
    }
}

// An offset that puts the clock where DOS cannot set it (before 1980, after
// 2099) is no offset the program made: the file is damaged.
TEST_F(VirtualClockFile, AnOffsetOutsideTheYearsDosKeepsIsDamaged) {
    const int64_t first = microsFromCivil(CivilTime{1980, 1, 1}) - host.localWallMicros();
    const int64_t end = microsFromCivil(CivilTime{2100, 1, 1}) - host.localWallMicros();
    struct Case {
        int64_t offset;
        bool taken;
    };
    const Case cases[] = {
        {-86'400'000'000, true},
        {first, true},
        {end - 1, true},
        {first - 1, false},
        {end, false},
        {kMaxClockOffsetMicros, false},
        {-kMaxClockOffsetMicros, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        writeState(clockOffsetText(c.offset));
        std::string warnings;
        auto clock = open(warnings);
        EXPECT_EQ(clock->nowMicros(), host.localWallMicros() + (c.taken ? c.offset : 0));
        if (c.taken) {
            EXPECT_EQ(warnings, "");
        } else {
            EXPECT_NE(warnings.find("unreadable clock state in " + file.string()),
                      std::string::npos)
                << warnings;
            EXPECT_NE(warnings.find("outside 1980 to 2099"), std::string::npos) << warnings;
        }
    }
    writeState(clockOffsetText(kMaxClockOffsetMicros));
    std::string warnings;
    open(warnings);
    EXPECT_NE(warnings.find("in the year 12023"), std::string::npos) << warnings;
}

// Two instances sharing the file: one that writes back the time it reads
// writes nothing, and a change is added to what the file holds at that moment.
TEST_F(VirtualClockFile, AnInstanceKeepsOnlyItsOwnChangeAddedToWhatTheFileHolds) {
    constexpr int64_t kHour = 3'600'000'000;
    std::string warnings;
    auto b = open(warnings);
    EXPECT_TRUE(b->setMicros(b->nowMicros()));  // what the program does at start
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing kept";

    auto a = open(warnings);
    ASSERT_TRUE(a->setMicros(a->nowMicros() + 3 * kHour));
    EXPECT_EQ(readState(), clockOffsetText(3 * kHour));
    EXPECT_TRUE(b->setMicros(b->nowMicros() + 5'000));  // within a hundredth: no change
    EXPECT_EQ(readState(), clockOffsetText(3 * kHour));

    // b moves its own clock an hour on: it reads that, and the file holds both changes.
    host.now += 1'000'000;
    ASSERT_TRUE(b->setMicros(b->nowMicros() + kHour));
    EXPECT_EQ(b->nowMicros(), host.localWallMicros() + kHour);
    EXPECT_EQ(readState(), clockOffsetText(4 * kHour));
    EXPECT_EQ(b->takeWarnings(), "");

    // Over a file that is damaged meanwhile, the change counts from the host's time.
    writeState("garbage\n");
    ASSERT_TRUE(a->setMicros(a->nowMicros() - 2 * kHour));
    EXPECT_EQ(readState(), clockOffsetText(-2 * kHour));
}

// The base directory rules: a folder the clock makes is the user's alone; one
// that is there stays as it is.
TEST_F(VirtualClockFile, TheFoldersItMakesAreTheUsersAlone) {
    std::filesystem::create_directory(dir / "state");
    ::chmod((dir / "state").c_str(), 0755);
    file = dir / "state" / "tamo" / "deeper" / "clock";
    std::string warnings;
    auto clock = open(warnings);
    ASSERT_TRUE(clock->setMicros(clock->nowMicros() + 60'000'000));
    ASSERT_EQ(clock->takeWarnings(), "");
    const auto modeOf = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(modeOf(dir / "state"), 0755u);
    EXPECT_EQ(modeOf(dir / "state" / "tamo"), 0700u);
    EXPECT_EQ(modeOf(dir / "state" / "tamo" / "deeper"), 0700u);
}

TEST_F(VirtualClockFile, AStateFileThatCannotBeWrittenIsReported) {
    // The state folder's place is taken by a plain file.
    std::filesystem::create_directories(file.parent_path().parent_path());
    std::ofstream(file.parent_path()) << "in the way";
    std::string warnings;
    auto clock = open(warnings);
    EXPECT_EQ(clock->takeWarnings(), "");
    EXPECT_TRUE(clock->setMicros(host.localWallMicros() + 1'000'000));
    EXPECT_EQ(clock->nowMicros(),
              host.localWallMicros() + 1'000'000);  // the run keeps the new time
    // Said once a run, however often the time is set.
    EXPECT_TRUE(clock->setMicros(host.localWallMicros() + 2'000'000));
    const std::string said = clock->takeWarnings();
    EXPECT_NE(said.find("cannot keep the clock in " + file.string()), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot keep"), said.rfind("cannot keep")) << said;
    EXPECT_TRUE(clock->setMicros(host.localWallMicros() + 3'000'000));
    EXPECT_EQ(clock->takeWarnings(), "");
}

TEST_F(VirtualClockFile, AStateFileThatIsNoRegularFileIsNeitherReadNorReplaced) {
    // A FIFO would block a reader for ever; it stays a FIFO.
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    std::string warnings;
    auto clock = open(warnings);
    EXPECT_NE(warnings.find("not a regular file"), std::string::npos) << warnings;
    EXPECT_EQ(clock->nowMicros(), host.localWallMicros());
    EXPECT_TRUE(clock->setMicros(host.localWallMicros() + 1'000'000));
    const std::string said = clock->takeWarnings();
    EXPECT_NE(said.find("a FIFO"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

TEST_F(VirtualClockFile, AStateFileThatIsALinkIsWrittenWhereItLeads) {
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_symlink(dir / "kept", file);
    std::string warnings;
    auto clock = open(warnings);
    ASSERT_TRUE(clock->setMicros(host.localWallMicros() + 7'000'000));
    EXPECT_EQ(clock->takeWarnings(), "");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    std::stringstream text;
    text << std::ifstream(dir / "kept").rdbuf();
    EXPECT_EQ(text.str(), "offset-micros 7000000\n");
    std::string again;
    EXPECT_EQ(open(again)->nowMicros(), host.localWallMicros() + 7'000'000);
}

TEST(FixedClock, RunsOnWithTheRunsTimeAndMovesWhenSet) {
    FakeHost host;
    host.now = 777;
    const auto o = parseClockOption("fixed:2000-01-01T00:00:00");
    std::string warnings;
    auto clock = makeClockBackend(*o, host, warnings);
    EXPECT_EQ(clock->nowMicros(), microsFromCivil(o->fixedStart));
    host.now += 1'500'000;
    EXPECT_EQ(civilFromMicros(clock->nowMicros()).second, 1);
    ASSERT_TRUE(clock->setMicros(0));
    host.now += 250;
    EXPECT_EQ(clock->nowMicros(), 250);
}

TEST(SystemClockRight, FromTheProcessTexts) {
    const std::string identity = "         0          0 4294967295\n";
    const std::string withCap =
        "Name:\ttamo\nCapPrm:\t000001ffffffffff\nCapEff:\t000001ffffffffff\n";
    const std::string onlyTime = "CapEff:\t0000000002000000\n";
    const std::string noTime = "CapEff:\t000001fffdffffff\n";
    struct {
        std::string status, uidMap;
        bool allowed;
    } cases[] = {
        {withCap, identity, true},
        {onlyTime, "0 0 4294967295", true},
        {noTime, identity, false},
        {"CapEff:\t0000000000000000\n", identity, false},
        {"Name:\ttamo\n", identity, false},
        {withCap, "         0       1000          1\n", false},  // inside unshare --user
        {withCap, "0 0 4294967295\n1 1 1\n", false},
        {withCap, "", false},
    };
    for (const auto& c : cases) {
        const auto problem = clockSetRightProblem(c.status, c.uidMap);
        EXPECT_EQ(!problem.has_value(), c.allowed) << c.status << c.uidMap;
        if (problem) {
            EXPECT_NE(problem->find("CAP_SYS_TIME"), std::string::npos) << *problem;
        }
    }
    EXPECT_NE(clockSetRightProblem(withCap, "0 1000 1\n")->find("user namespace"),
              std::string::npos);
}

TEST(SystemClockRight, RefusedWithoutTheCapability) {
    // In a child that has given up root (and with it CAP_SYS_TIME), building the
    // system clock fails with the message; nothing here can set the clock.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
            // No timedated to turn to either: a bus address that leads nowhere.
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tamo-test-bus", 1);
            FakeHost host;
            std::string warnings;
            try {
                makeClockBackend(*parseClockOption("system"), host, warnings);
            } catch (const ClockUnavailable& e) {
                const bool says = std::strstr(e.what(), "CAP_SYS_TIME") &&
                                  std::strstr(e.what(), "timedated") &&
                                  std::strstr(e.what(), "setcap cap_sys_time+ep");
                std::_Exit(says ? 0 : 2);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tamo
