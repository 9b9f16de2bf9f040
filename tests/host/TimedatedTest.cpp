// SPDX-License-Identifier: GPL-2.0-or-later
// The system clock's way through timedated, against python3-dbusmock's
// timedated on a private bus: what is asked, and every refusal in plain words.
// Nothing here reaches the machine's own bus or clock.
#include "host/native/clocks/Timedated.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/native/clocks/ClockBackends.h"
#include "host/shared/HostTime.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

using testing::PrivateBus;
using testing::TempDir;

class TimedatedOnAPrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() keeps the test body from running, so the tests use the bus without
        // checking for it themselves.
        if (!bus.available()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is missing";
    }
    // Starts the mock with automatic synchronization on or off, then connects to it at the private
    // bus's address. A failed connection is recorded but still returned as null, so callers assert
    // on the result before using it.
    std::unique_ptr<Timedated> connect(bool ntp,
                                       int64_t answerWithin = kTimedatedAnswerWithinMicros) {
        bus.startTimedated(ntp);
        std::string why;
        auto timedated = Timedated::connect(why, bus.address(), answerWithin);
        EXPECT_TRUE(timedated) << why;
        return timedated;
    }
    // Declared before the bus, which is built from its path: members are destroyed in reverse
    // order, so the folder outlasts the bus.
    TempDir dir;
    PrivateBus bus{dir.path()};
};

TEST_F(TimedatedOnAPrivateBus, SetsAnAbsoluteTimeAllowingThePasswordPrompt) {
    auto timedated = connect(false);
    ASSERT_TRUE(timedated);
    EXPECT_FALSE(timedated->automaticSync());
    const SetTimeAnswer answer = timedated->setTime(1'234'567'890'000'000);
    EXPECT_EQ(answer.kind, SetTimeAnswer::Kind::Done) << answer.words;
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
    // The clock is given local time but timedated is asked in UTC, so the expected value below
    // goes through the same conversion and holds in whatever time zone the test runs.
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
    // One clock serves all the cases, so words left over from an earlier refusal would show up as
    // a mismatch wherever two neighbouring cases expect different ones.
    for (const Case& c : cases) {
        bus.refuseSetTime(c.name, c.message);
        const int64_t before = clock->nowMicros();
        // Asks for one hour ahead, 3,600 s. A clock that echoed the request would read at least
        // that far past the earlier reading, over the 3,000 s limit below, while the time the test
        // itself takes stays far under it.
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
    // Emptied so that the second check cannot be met by words from the first failure.
    why.clear();
    EXPECT_FALSE(Timedated::connect(why, "unix:path=" + (dir.path() / "none").string()));
    EXPECT_NE(why.find("no system bus answers"), std::string::npos) << why;
}

// Whether the main thread has a signal waiting: the kernel clears the bit as
// it runs the handler, which ends whatever wait the thread was in.
bool signalWaiting(pid_t thread, int signal) {
    // The thread's own status file is read because SigPnd counts signals sent to that one thread,
    // as pthread_kill() does.
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    // The mask is hexadecimal with signal n at bit n - 1: for a signal numbered 10, bit 9, a mask
    // of 200 means it is waiting.
    while (std::getline(status, line))
        if (line.starts_with("SigPnd:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    // A file that cannot be read counts as no signal waiting, so a loop polling this ends instead
    // of hanging.
    return false;
}

// A signal that does not end the program (a window resized) arrives while
// SetTime is pending: its handler interrupts the wait, which goes on, and the
// answer is the one timedated gives, not a refusal made of the interrupted wait.
TEST_F(TimedatedOnAPrivateBus, ASignalThatEndsNothingDoesNotEndTheWait) {
    auto timedated = connect(false);
    ASSERT_TRUE(timedated);
    bus.holdSetTime(dir.path());
    struct sigaction handled {
    }, before{};
    handled.sa_handler = [](int) {};  // no SA_RESTART: the wait is interrupted
    ASSERT_EQ(::sigaction(SIGWINCH, &handled, &before), 0);
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    const pthread_t main = ::pthread_self();
    std::thread signaller([&] {
        PrivateBus::waitForMark(dir.path() / "asked");
        ::pthread_kill(main, SIGWINCH);
        while (signalWaiting(self, SIGWINCH)) ::usleep(1000);
        std::ofstream release(dir.path() / "release");
        release.close();
    });
    const SetTimeAnswer answer = timedated->setTime(1'234'567'890'000'000);
    signaller.join();
    ::sigaction(SIGWINCH, &before, nullptr);
    EXPECT_EQ(answer.kind, SetTimeAnswer::Kind::Done) << answer.words;
    EXPECT_EQ(answer.signal, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "done"));
    EXPECT_EQ(bus.setTimeCalls().size(), 1u);
}

// A signal that would end the program arrives while SetTime is pending, with
// its default action or with a handler (as the window's for SIGINT and
// SIGTERM): it is held, ends the wait, and is handed back taken, for the
// program to say what is not known and end with it. Neither the default
// action nor the handler has run, and nothing is left held or waiting.
TEST_F(TimedatedOnAPrivateBus, AnEndingSignalEndsTheWaitAsNotKnownAndIsHandedBack) {
    struct Case {
        const char* name;
        int signal;
        bool handled;
    };
    const Case cases[] = {
        {"SIGHUP", SIGHUP, false},   {"SIGINT", SIGINT, true},    {"SIGQUIT", SIGQUIT, false},
        {"SIGTERM", SIGTERM, true},  {"SIGTERM", SIGTERM, false}, {"SIGUSR1", SIGUSR1, false},
        {"SIGALRM", SIGALRM, false}, {"SIGPIPE", SIGPIPE, false}, {"SIGRTMIN", SIGRTMIN, false},
    };
    auto timedated = connect(false);
    ASSERT_TRUE(timedated);
    const pthread_t main = ::pthread_self();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.handled ? " handled" : ""));
        const std::filesystem::path marks = dir.path() / std::to_string(++round);
        std::filesystem::create_directory(marks);
        bus.holdSetTime(marks);
        struct sigaction action {
        }, before{};
        // A handler that ran would leave the wait going on (until the
        // safety net below lets the mock answer) and the signal not handed back.
        action.sa_handler = c.handled ? [](int) {} : SIG_DFL;
        ASSERT_EQ(::sigaction(c.signal, &action, &before), 0);
        std::atomic<bool> answered{false};
        std::thread signaller([&] {
            PrivateBus::waitForMark(marks / "asked");
            ::pthread_kill(main, c.signal);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!answered && std::chrono::steady_clock::now() < deadline) ::usleep(1000);
            std::ofstream release(marks / "release");
        });
        const SetTimeAnswer answer = timedated->setTime(1'234'567'890'000'000);
        answered = true;
        signaller.join();
        sigset_t waiting, blocked;
        ::sigpending(&waiting);
        ::pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
        ::sigaction(c.signal, &before, nullptr);
        EXPECT_EQ(answer.kind, SetTimeAnswer::Kind::Unknown) << answer.words;
        EXPECT_EQ(answer.signal, c.signal);
        EXPECT_EQ(answer.words, std::string(c.name) +
                                    " came before timedated answered; the change may still happen");
        EXPECT_EQ(::sigismember(&waiting, c.signal), 0) << "the signal was taken";
        EXPECT_EQ(::sigismember(&blocked, c.signal), 0) << "the hold has ended";
        // The call was delivered and is carried out after the wait.
        PrivateBus::waitForMark(marks / "done");
        EXPECT_EQ(bus.setTimeCalls().size(), static_cast<size_t>(round));
    }
}

// No answer in time is no refusal: the call may still be carried out, and here is.
TEST_F(TimedatedOnAPrivateBus, NoAnswerInTimeIsSaidAsNotKnownAndTheChangeMayStillHappen) {
    // 300,000 microseconds is the 0.3 s named in the refusal below. The answer is held until after
    // setMicros() returns, so the limit always runs out first.
    auto timedated = connect(false, 300'000);
    ASSERT_TRUE(timedated);
    bus.holdSetTime(dir.path());
    auto clock = makeTimedatedClock(std::move(timedated));
    EXPECT_FALSE(clock->setMicros(clock->nowMicros() + 3'600'000'000));
    // setMicros() returns false for a refusal and for a missing answer alike; this is what tells
    // them apart.
    EXPECT_TRUE(clock->outcomeUnknown());
    EXPECT_EQ(clock->refusal(),
              "timedated did not answer within 0.3 s; the change may still happen");
    std::ofstream release(dir.path() / "release");
    release.close();
    // The mock finishes the held call after the caller has given up, which is why the outcome
    // could not be reported as a refusal.
    PrivateBus::waitForMark(dir.path() / "done");
    EXPECT_EQ(bus.setTimeCalls().size(), 1u);
}

// Calls the mapping from error to answer directly, so it needs no bus and runs even where the
// fixture's tests are skipped.
TEST(TimedatedWords, ForEachKnownError) {
    using Kind = SetTimeAnswer::Kind;
    struct Case {
        const char* name;
        const char* message;
        Kind kind;
        const char* words;
    };
    // The message "x" must not appear in the words for a known error. An unknown error with an
    // empty message shows its name where the message would stand.
    const Case cases[] = {
        {"org.freedesktop.PolicyKit1.Error.NotAuthorized", "x", Kind::Refused,
         "not authorized to set the system clock"},
        {"org.freedesktop.DBus.Error.NoReply", "x", Kind::Unknown,
         "timedated did not answer within 120 s; the change may still happen"},
        {"org.freedesktop.DBus.Error.Timeout", "x", Kind::Unknown,
         "timedated did not answer within 120 s; the change may still happen"},
        {"org.example.E", "", Kind::Refused, "timedated refused: org.example.E (org.example.E)"},
    };
    for (const Case& c : cases) {
        // The limit passed in is what the words quote, here as 120 s.
        const SetTimeAnswer answer =
            timedatedAnswer(c.name, c.message, kTimedatedAnswerWithinMicros);
        EXPECT_EQ(answer.kind, c.kind) << c.name;
        EXPECT_EQ(answer.words, c.words) << c.name;
    }
}

}  // namespace
}  // namespace tamo
