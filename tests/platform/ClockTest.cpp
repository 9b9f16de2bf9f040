// The clock: civil arithmetic, the option, the virtual clock's state file, the
// fixed clock, and the system clock's refusal (it is never set here).
#include "platform/Clock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

using testing::FakeHost;

TEST(CivilDates, KnownDaysAndWeekdays) {
    struct {
        int32_t y;
        int m, d;
        int64_t days;
        int weekday;
    } cases[] = {{1, 1, 1, -719162, 1},     {1600, 2, 29, -135081, 2}, {1900, 3, 1, -25508, 4},
                 {1969, 12, 31, -1, 3},     {1970, 1, 1, 0, 4},        {1980, 1, 1, 3652, 2},
                 {2000, 2, 29, 11016, 2},   {2038, 1, 19, 24855, 2},   {2099, 12, 31, 47481, 4},
                 {9999, 12, 31, 2932896, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(daysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(weekdayOf(c.y, c.m, c.d), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(CivilDates, ExactAtTheEndsOfTheYearRange) {
    // The calendar repeats every 400 years, 146097 days, down to the last int32 year.
    for (int32_t y : {std::numeric_limits<int32_t>::min() + 1, -1000000, -1, 0, 1, 2400,
                      std::numeric_limits<int32_t>::max() - 400}) {
        EXPECT_EQ(daysFromCivil(y + 400, 3, 1) - daysFromCivil(y, 3, 1), 146097) << y;
        EXPECT_EQ(daysFromCivil(y, 3, 1) - daysFromCivil(y, 2, 28), daysInMonth(y, 2) - 27) << y;
    }
}

TEST(CivilDates, MicrosRoundTripDayByDay) {
    // Every day from 1899 to 2101, and times within the day, survive the round trip.
    int64_t previous = daysFromCivil(1899, 1, 1) - 1;
    for (int32_t y = 1899; y <= 2101; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= daysInMonth(y, m); ++d) {
                const int64_t days = daysFromCivil(y, m, d);
                ASSERT_EQ(days, previous + 1) << y << "-" << m << "-" << d;
                previous = days;
                CivilTime t;
                t.year = y, t.month = m, t.day = d, t.hour = d % 24, t.minute = (d * 7) % 60;
                t.second = (d * 13) % 60, t.micros = d * 31337;
                ASSERT_EQ(civilFromMicros(microsFromCivil(t)), t);
            }
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    EXPECT_EQ(daysInMonth(2024, 4), 30);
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
    std::unique_ptr<ClockBackend> open(std::string& warnings) {
        ClockOptions o;
        o.kind = ClockOptions::Kind::Virtual;
        o.stateFile = file;
        return makeClockBackend(o, host, warnings);
    }
    void writeState(const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    testing::TempDir dir;
    std::filesystem::path file;
    FakeHost host;
};

TEST_F(VirtualClockFile, MissingFileStartsAtTheHostClockWithAWarning) {
    std::string warnings;
    auto clock = open(warnings);
    EXPECT_FALSE(warnings.empty());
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
    for (int64_t offset : {int64_t{-86'400'000'000}, int64_t{315'569'520'000'000'000}}) {
        writeState("offset-micros " + std::to_string(offset) + "\n");
        std::string warnings;
        EXPECT_EQ(open(warnings)->nowMicros(), host.localWallMicros() + offset) << offset;
        EXPECT_EQ(warnings, "") << offset;
    }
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
    EXPECT_NE(clock->takeWarnings().find(file.string()), std::string::npos);
    EXPECT_EQ(clock->takeWarnings(), "");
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
            EXPECT_NE(problem->find("--clock virtual"), std::string::npos);
        }
    }
    EXPECT_NE(clockSetRightProblem(noTime, identity)->find("CAP_SYS_TIME"), std::string::npos);
}

TEST(SystemClockRight, RefusedWithoutTheCapability) {
    // In a child that has given up root (and with it CAP_SYS_TIME), building the
    // system clock fails with the message; nothing here can set the clock.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
            FakeHost host;
            std::string warnings;
            try {
                makeClockBackend(*parseClockOption("system"), host, warnings);
            } catch (const std::runtime_error& e) {
                std::_Exit(std::strstr(e.what(), "CAP_SYS_TIME") ? 0 : 2);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tamo
