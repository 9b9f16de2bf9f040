// SPDX-License-Identifier: GPL-2.0-or-later
// The page's clock: its parameter, the offset kept in the browser, and the
// fixed and stopped clocks of demonstrations and tests.
#include "host/web/PageClock.h"

#include <gtest/gtest.h>

#include "support/FakeHost.h"

namespace tamo {
namespace {

using Kind = PageClockOptions::Kind;

// An empty optional from parsePageClock means the text was refused. Fixed and stopped need a date
// with a time, so a date alone, nothing after the colon and month 13 are refused, and the prefix
// must match from the start of the text.
TEST(PageClock, ParameterNamesTheClock) {
    const CivilTime moment{2024, 3, 15, 10, 20, 30, 0};
    struct Case {
        const char* text;
        std::optional<Kind> kind;
    };
    const Case cases[] = {
        {"", Kind::Stored},
        {"virtual", Kind::Stored},
        {"fixed:2024-03-15T10:20:30", Kind::Fixed},
        {"stopped:2024-03-15T10:20:30", Kind::Stopped},
        {"stopped:2024-03-15", std::nullopt},
        {"stopped:", std::nullopt},
        {"fixed:2024-13-15T10:20:30", std::nullopt},
        {"system", std::nullopt},  // a page cannot set the computer's clock
        {"tomorrow", std::nullopt},
        {"stoppedfixed:2024-03-15T10:20:30", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<PageClockOptions> options = parsePageClock(c.text);
        // Agreement on has_value here is what lets the lines below dereference both optionals.
        ASSERT_EQ(options.has_value(), c.kind.has_value());
        if (!options) continue;
        EXPECT_EQ(options->kind, *c.kind);
        if (options->kind != Kind::Stored) {
            EXPECT_EQ(options->start, moment);
        }
    }
}

// The browser's storage, as a test holds it.
struct MemoryStore : ClockStore {
    std::optional<std::string> text;
    bool refuses = false;
    // Counts attempts, refused ones included, so 0 proves that no save was even tried.
    int saves = 0;
    std::optional<std::string> load() override { return text; }
    bool save(const std::string& t) override {
        ++saves;
        if (refuses) return false;
        text = t;
        return true;
    }
};

constexpr int64_t kDay = 86400LL * 1000000LL;

TEST(PageClock, DateSetInThePageIsThereWhenThePageOpensAgain) {
    testing::FakeHost host;
    host.wallStart = 20000 * kDay;
    MemoryStore store;
    std::string warnings;
    auto clock = makePageClock({}, host, store, warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(clock->nowMicros(), host.localWallMicros());  // nothing stored: the browser's time

    // This is 400 days and 12345 microseconds past wallStart; the odd microseconds would show
    // rounding to whole seconds or milliseconds in what is stored.
    const int64_t wanted = 20400 * kDay + 12345;
    EXPECT_TRUE(clock->setMicros(wanted));
    EXPECT_EQ(clock->nowMicros(), wanted);
    EXPECT_EQ(store.saves, 1);
    EXPECT_EQ(clock->takeWarnings(), "");

    // Later, the page opens again: the offset holds while the browser's clock ran on.
    host.now += 3 * kDay;
    // The new clock shares only the host, the store and the warnings string with the first, so the
    // date set there can reach it only through the saved text.
    auto reopened = makePageClock({}, host, store, warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(reopened->nowMicros(), wanted + 3 * kDay);
}

TEST(PageClock, StorageThatFailsIsSaidAndTheClockStillMoves) {
    testing::FakeHost host;
    MemoryStore store;
    store.text = "offset-micros twelve";
    std::string warnings;
    auto clock = makePageClock({}, host, store, warnings);
    EXPECT_NE(warnings.find("could not be read"), std::string::npos) << warnings;
    EXPECT_EQ(clock->nowMicros(), host.localWallMicros());

    store.refuses = true;
    // True says that the clock moved, not that the store kept the change.
    EXPECT_TRUE(clock->setMicros(5 * kDay));
    EXPECT_EQ(clock->nowMicros(), 5 * kDay);
    // The date and then the hour set: each refused, the refusal said once.
    EXPECT_TRUE(clock->setMicros(6 * kDay));
    EXPECT_EQ(clock->nowMicros(), 6 * kDay);
    const std::string said = clock->takeWarnings();
    EXPECT_NE(said.find("does not keep the clock"), std::string::npos) << said;
    // Equal first and last positions mean a single occurrence. The check before this one is
    // needed, as both searches would also agree on npos if the words were absent.
    EXPECT_EQ(said.find("does not keep the clock"), said.rfind("does not keep the clock")) << said;
    // Taking the warnings does not rearm them: a further refusal stays silent.
    EXPECT_TRUE(clock->setMicros(7 * kDay));
    EXPECT_EQ(clock->takeWarnings(), "");
}

// Both clocks share one host, so each advance reaches both: after 90 seconds the fixed one reads
// 10:21:30 and the stopped one still 10:20:00. Setting a clock moves it without changing its kind,
// so one second after the set only the fixed one has run on.
TEST(PageClock, FixedRunsOnStoppedStandsStillAndNeitherIsKept) {
    testing::FakeHost host;
    MemoryStore store;
    std::string warnings;
    const CivilTime start{2024, 3, 15, 10, 20, 0, 0};
    auto fixed = makePageClock({Kind::Fixed, start}, host, store, warnings);
    auto stopped = makePageClock({Kind::Stopped, start}, host, store, warnings);
    host.now += 90 * 1000000LL;
    EXPECT_EQ(civilFromMicros(fixed->nowMicros()), (CivilTime{2024, 3, 15, 10, 21, 30, 0}));
    EXPECT_EQ(civilFromMicros(stopped->nowMicros()), start);

    const CivilTime set{2025, 1, 2, 3, 4, 0, 0};
    EXPECT_TRUE(stopped->setMicros(microsFromCivil(set)));
    EXPECT_TRUE(fixed->setMicros(microsFromCivil(set)));
    host.now += 1000000;
    EXPECT_EQ(civilFromMicros(stopped->nowMicros()), set);
    EXPECT_EQ(civilFromMicros(fixed->nowMicros()), (CivilTime{2025, 1, 2, 3, 4, 1, 0}));
    EXPECT_EQ(store.saves, 0);
    EXPECT_EQ(warnings, "");
}

}  // namespace
}  // namespace tamo
