// The system clock's way through timedated, against python3-dbusmock's
// timedated on a private bus: what is asked, and every refusal in plain words.
// Nothing here reaches the machine's own bus or clock.
#include "host/clocks/Timedated.h"

#include <gtest/gtest.h>

#include "host/HostTime.h"
#include "host/clocks/HostClock.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

using testing::PrivateBus;
using testing::TempDir;

class TimedatedOnAPrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.available()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is missing";
    }
    std::unique_ptr<Timedated> connect(bool ntp) {
        bus.startTimedated(ntp);
        std::string why;
        auto timedated = Timedated::connect(why, bus.address());
        EXPECT_TRUE(timedated) << why;
        return timedated;
    }
    TempDir dir;
    PrivateBus bus{dir.path()};
};

TEST_F(TimedatedOnAPrivateBus, SetsAnAbsoluteTimeAllowingThePasswordPrompt) {
    auto timedated = connect(false);
    ASSERT_TRUE(timedated);
    EXPECT_FALSE(timedated->automaticSync());
    EXPECT_EQ(timedated->setTime(1'234'567'890'000'000), std::nullopt);
    const auto calls = bus.setTimeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].usecUtc, 1'234'567'890'000'000);
    EXPECT_FALSE(calls[0].relative);
    EXPECT_TRUE(calls[0].interactive);
}

TEST_F(TimedatedOnAPrivateBus, TheClockAsksForTheLocalTimeItWasGivenInUtc) {
    auto timedated = connect(true);
    ASSERT_TRUE(timedated);
    EXPECT_TRUE(timedated->automaticSync());
    auto clock = makeTimedatedClock(std::move(timedated));
    CivilTime t;
    t.year = 2031, t.month = 7, t.day = 14, t.hour = 9, t.minute = 26;
    const int64_t local = microsFromCivil(t);
    ASSERT_TRUE(clock->setMicros(local));
    EXPECT_EQ(clock->refusal(), "");
    const auto calls = bus.setTimeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].usecUtc, *utcMicrosFromLocal(local));
}

TEST_F(TimedatedOnAPrivateBus, RefusalsAreSaidPlainlyAndNothingIsReportedSet) {
    auto timedated = connect(true);
    ASSERT_TRUE(timedated);
    auto clock = makeTimedatedClock(std::move(timedated));
    struct Case {
        const char* name;
        const char* message;
        const char* said;
    };
    const Case cases[] = {
        {"org.freedesktop.timedate1.AutomaticTimeSyncEnabled",
         "Automatic time synchronization is enabled", "automatic time synchronization is enabled"},
        {"org.freedesktop.DBus.Error.AccessDenied", "Access denied",
         "not authorized to set the system clock"},
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", "Interactive auth needed",
         "not authorized to set the system clock"},
        {"org.example.Strange", "Something odd", "timedated refused: Something odd"},
    };
    for (const Case& c : cases) {
        bus.refuseSetTime(c.name, c.message);
        const int64_t before = clock->nowMicros();
        EXPECT_FALSE(clock->setMicros(before + 3'600'000'000)) << c.name;
        EXPECT_NE(clock->refusal().find(c.said), std::string::npos) << clock->refusal();
        // The clock reads the system's time, not the one asked for.
        EXPECT_LT(clock->nowMicros() - before, 3'000'000'000) << c.name;
    }
}

TEST_F(TimedatedOnAPrivateBus, NoTimedatedOrNoBusIsSaid) {
    std::string why;
    EXPECT_FALSE(Timedated::connect(why, bus.address())) << "no mock started yet";
    EXPECT_NE(why.find("timedated does not answer"), std::string::npos) << why;
    why.clear();
    EXPECT_FALSE(Timedated::connect(why, "unix:path=" + (dir.path() / "none").string()));
    EXPECT_NE(why.find("no system bus answers"), std::string::npos) << why;
}

TEST(TimedatedWords, ForEachKnownError) {
    EXPECT_EQ(timedatedRefusal("org.freedesktop.PolicyKit1.Error.NotAuthorized", "x"),
              "not authorized to set the system clock");
    EXPECT_EQ(timedatedRefusal("org.freedesktop.DBus.Error.NoReply", "x"),
              "timedated did not answer in time");
    EXPECT_EQ(timedatedRefusal("org.example.E", ""),
              "timedated refused: org.example.E (org.example.E)");
}

}  // namespace
}  // namespace tamo
