// SPDX-License-Identifier: GPL-2.0-or-later
// --clock system as a user meets it, always without the right to set the clock
// (CAP_SYS_TIME dropped with setpriv, or inside a user namespace) and with the
// system bus pointed at a private one: through timedated when it answers (the
// mock of python3-dbusmock), its refusals said plainly, and a clear stop before
// any screen when nothing can set the clock. No test here can set the
// machine's clock.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <sstream>

#include "host/native/clocks/ClockBackends.h"
#include "support/FileWait.h"
#include "support/PrivateBus.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"
#include "support/VirtualDisplay.h"

namespace tamo::testing {
namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What runs a command without the right to set the clock: setpriv takes
// CAP_SYS_TIME away from a test that holds it (as root does).
std::vector<std::string> withoutClockRight(std::vector<std::string> command) {
    std::vector<std::string> argv;
    if (!clockSetRightProblem(readText("/proc/self/status"), readText("/proc/self/uid_map")))
        argv = {"setpriv", "--inh-caps=-sys_time", "--bounding-set=-sys_time"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

class SystemClockRun : public ::testing::Test {
protected:
    TempDir state, work, library, busFolder;
    void SetUp() override {
        writeTestLibrary(library.path() / "tamo.gsl");
        // The safety net: what runs tamo below must really lack the right.
        const RunResult status = runProcess(withoutClockRight({"cat", "/proc/self/status"}));
        const RunResult uidMap = runProcess(withoutClockRight({"cat", "/proc/self/uid_map"}));
        ASSERT_EQ(status.status, 0) << status.err;
        ASSERT_TRUE(clockSetRightProblem(status.out, uidMap.out).has_value())
            << "the run would hold CAP_SYS_TIME:\n"
            << status.out;
    }
    RunResult tamo(const std::string& script, const std::string& systemBus,
                   const std::optional<std::string>& waitMillis = std::nullopt) {
        return tamoWhile(script, systemBus, waitMillis, [](pid_t) {});
    }
    // tamo as above, `meanwhile(its pid)` run while it runs. With `display`,
    // in a window there and no script.
    template <class Meanwhile>
    RunResult tamoWhile(const std::string& script, const std::string& systemBus,
                        const std::optional<std::string>& waitMillis, Meanwhile meanwhile,
                        const std::optional<std::string>& display = std::nullopt) {
        std::ofstream(work.path() / "run.script") << script;
        RunOptions options{work.path(), {}, 120};
        options.env["DBUS_SYSTEM_BUS_ADDRESS"] = systemBus;
        options.env["TAMO_TIMEDATED_WAIT_MS"] = waitMillis;
        options.env["TZ"] = "UTC";
        std::vector<std::string> argv{(kBinDir / "tamo").string(),
                                      "--state-dir",
                                      state.path().string(),
                                      "--clock",
                                      "system",
                                      "-C",
                                      library.path().string()};
        if (display) {
            options.env["DISPLAY"] = display;
            options.env["WAYLAND_DISPLAY"] = std::nullopt;
            options.env["SDL_VIDEODRIVER"] = std::nullopt;
        } else {
            argv.insert(argv.end(), {"--script", "run.script"});
        }
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
        const pid_t pid = startProcess(withoutClockRight(argv), options, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        meanwhile(pid);
        return finishProcess(pid, out[0], err[0], options.limitSeconds);
    }
    std::string nowhere() const { return "unix:path=" + (busFolder.path() / "none").string(); }
};

TEST_F(SystemClockRun, WithNothingToSetItSaysSoBeforeAnyScreenAndExitsTwo) {
    const RunResult r = tamo("screenshot start.png\n", nowhere());
    EXPECT_EQ(r.status, 2) << r.err;
    for (const char* said : {"cannot set the system clock", "CAP_SYS_TIME", "timedated",
                             "setcap cap_sys_time+ep", "--clock virtual"})
        EXPECT_NE(r.err.find(said), std::string::npos) << said << " in " << r.err;
    EXPECT_TRUE(r.out.empty()) << "the program must not start: " << r.out;
    EXPECT_FALSE(fs::exists(work.path() / "start.png"));

    // A window run stops there too, before it looks for a display.
    RunOptions options{work.path(), {}, 60};
    options.env["DBUS_SYSTEM_BUS_ADDRESS"] = nowhere();
    options.env["DISPLAY"] = std::nullopt;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    const RunResult w = runProcess(
        withoutClockRight({(kBinDir / "tamo").string(), "--state-dir", state.path().string(),
                           "--clock", "system", "-C", library.path().string()}),
        options);
    EXPECT_EQ(w.status, 2) << w.err;
    EXPECT_NE(w.err.find("cannot set the system clock"), std::string::npos) << w.err;
    EXPECT_EQ(w.err.find("display"), std::string::npos) << w.err;
}

TEST_F(SystemClockRun, InsideAUserNamespaceTheCapabilityDoesNotCount) {
    if (runProcess({"unshare", "--user", "--map-root-user", "true"}).status != 0)
        GTEST_SKIP() << "user namespaces are not permitted here";
    RunOptions options{work.path(), {}, 60};
    options.env["DBUS_SYSTEM_BUS_ADDRESS"] = nowhere();
    const RunResult r = runProcess(
        {"unshare", "--user", "--map-root-user", (kBinDir / "tamo").string(), "--headless",
         "--clock", "system", "--state-dir", state.path().string(), "-C", library.path().string()},
        options);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("user namespace"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << "the program must not start: " << r.out;
}

class SystemClockThroughTimedated : public SystemClockRun {
protected:
    void SetUp() override {
        SystemClockRun::SetUp();
        if (HasFatalFailure()) return;
        if (!bus.available()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is missing";
    }
    PrivateBus bus{busFolder.path()};
};

int hourOf(int64_t utcMicros) {
    return civilFromMicros(utcMicros).hour;
}

TEST_F(SystemClockThroughTimedated, AnHourChangeAndTheDateOnLeavingAreAskedOfTimedated) {
    bus.startTimedated(false);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const int hourBefore = hourOf(int64_t(ts.tv_sec) * 1000000);
    const int monthBefore = civilFromMicros(int64_t(ts.tv_sec) * 1000000).month;
    const RunResult r = tamo("key PgUp\nkey Right\nkey Esc\n", bus.address());
    clock_gettime(CLOCK_REALTIME, &ts);
    const int hourAfter = hourOf(int64_t(ts.tv_sec) * 1000000);
    const int monthAfter = civilFromMicros(int64_t(ts.tv_sec) * 1000000).month;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("automatic time synchronization"), std::string::npos) << r.err;
    const auto calls = bus.setTimeCalls();
    // The hour, written at once with seconds 00, then the next month's date on
    // leaving; writing back the date the clock already has (at start) asks nothing.
    ASSERT_EQ(calls.size(), 2u) << r.err;
    const int monthAsked = civilFromMicros(calls[1].usecUtc).month;
    EXPECT_TRUE(monthAsked == monthBefore % 12 + 1 || monthAsked == monthAfter % 12 + 1)
        << monthAsked << " after " << monthBefore;
    const CivilTime asked = civilFromMicros(calls[0].usecUtc);
    EXPECT_EQ(asked.second, 0);
    EXPECT_EQ(asked.micros, 0);
    EXPECT_TRUE(asked.hour == (hourBefore + 1) % 24 || asked.hour == (hourAfter + 1) % 24)
        << asked.hour << " after " << hourBefore;
    for (const auto& call : calls) {
        EXPECT_FALSE(call.relative);
        EXPECT_TRUE(call.interactive);
    }
}

TEST_F(SystemClockThroughTimedated, ARefusalIsSaidPlainlyAndEndsAsTheClockRefusing) {
    struct Case {
        bool ntp;
        const char* error;
        const char* said;
    };
    const Case cases[] = {
        {true, "org.freedesktop.timedate1.AutomaticTimeSyncEnabled",
         "automatic time synchronization is enabled"},
        {false, "org.freedesktop.DBus.Error.AccessDenied",
         "not authorized to set the system clock"},
    };
    for (const Case& c : cases) {
        bus.startTimedated(c.ntp);
        bus.refuseSetTime(c.error, "refused by the mock");
        const RunResult r = tamo("key PgUp\nkey Esc\n", bus.address());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("the clock refuses the time"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Automatic synchronization is also said at start-up, before any refusal.
        EXPECT_EQ(r.err.find("so timedated will refuse") != std::string::npos, c.ntp) << r.err;
        EXPECT_EQ(bus.setTimeCalls().size(), 1u) << "the program stops at the first refusal";
        bus.stopTimedated();
    }
}

// timedated holds the call past the program's wait: that is no refusal, the
// program says it does not know, and the change is made after it has gone.
TEST_F(SystemClockThroughTimedated, NoAnswerInTimeIsSaidAsNotKnownAndTheChangeMayStillHappen) {
    bus.startTimedated(false);
    bus.holdSetTime(busFolder.path());
    const RunResult r = tamo("key PgUp\nkey Esc\n", bus.address(), "500");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("not known whether the clock was set to the time "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("timedated did not answer within 0.5 s; the change may still happen"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("refuse"), std::string::npos) << r.err;
    std::ofstream release(busFolder.path() / "release");
    release.close();
    PrivateBus::waitForMark(busFolder.path() / "done");
    EXPECT_EQ(bus.setTimeCalls().size(), 1u);
}

// A signal that ends the program comes while timedated holds the call: the
// program says it does not know whether the clock was set and why, then ends
// by that signal, its status the signal's own; the change is made after.
TEST_F(SystemClockThroughTimedated, AnEndingSignalDuringTheWaitIsSaidAndEndsTheProgramByIt) {
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},    {"SIGQUIT", SIGQUIT},
                          {"SIGTERM", SIGTERM}, {"SIGUSR1", SIGUSR1},  {"SIGALRM", SIGALRM},
                          {"SIGPIPE", SIGPIPE}, {"SIGRTMIN", SIGRTMIN}};
    bus.startTimedated(false);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path marks = busFolder.path() / std::to_string(++round);
        fs::create_directory(marks);
        bus.holdSetTime(marks);
        bool asked = false;
        const RunResult r =
            tamoWhile("key PgUp\nkey Esc\n", bus.address(), std::nullopt, [&](pid_t pid) {
                // The mock's mark, made once the call is in.
                asked = waitForFile(marks / "asked", pid);
                if (asked) ::kill(pid, c.signal);
            });
        ASSERT_TRUE(asked) << "the program ended before it asked: " << r.err;
        EXPECT_EQ(r.signal, c.signal) << "status " << r.status << ": " << r.err;
        EXPECT_NE(r.err.find("not known whether the clock was set to the time "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(std::string(c.name) +
                             " came before timedated answered; the change may still happen"),
                  std::string::npos)
            << r.err;
        std::ofstream(marks / "release").close();
        PrivateBus::waitForMark(marks / "done");
    }
    EXPECT_EQ(bus.setTimeCalls().size(), std::size(cases));
}

// The same in the window, where SDL handles SIGINT and SIGTERM and SIGHUP
// comes when the terminal it was started from closes: PgUp typed into the
// window, the signal once the mock has the call.
TEST_F(SystemClockThroughTimedated, InTheWindowAnEndingSignalDuringTheWaitIsSaidAndEndsItByIt) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "Xvfb, xdotool or the X11 probe is missing";
    VirtualDisplay server("1024x768");
    ASSERT_TRUE(server.ready());
    bus.startTimedated(false);
    struct Case {
        const char* name;
        int signal;
    };
    int round = 0;
    for (const Case c :
         {Case{"SIGHUP", SIGHUP}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
        SCOPED_TRACE(c.name);
        const fs::path marks = busFolder.path() / std::to_string(++round);
        fs::create_directory(marks);
        bus.holdSetTime(marks);
        bool asked = false;
        const RunResult r = tamoWhile(
            "", bus.address(), std::nullopt,
            [&](pid_t pid) {
                const std::string window = server.waitForWindow("TAMO");
                if (window.empty()) return;
                const RunResult typed =
                    server.run({"xdotool", "windowfocus", "--sync", window, "key", "Prior"});
                EXPECT_EQ(typed.status, 0) << typed.err;
                asked = waitForFile(marks / "asked", pid);
                if (asked) ::kill(pid, c.signal);
            },
            server.name());
        ASSERT_TRUE(asked) << "the program ended before it asked: " << r.err;
        EXPECT_EQ(r.signal, c.signal) << "status " << r.status << ": " << r.err;
        EXPECT_NE(r.err.find("not known whether the clock was set to the time "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(std::string(c.name) + " came before timedated answered"),
                  std::string::npos)
            << r.err;
        std::ofstream(marks / "release").close();
        PrivateBus::waitForMark(marks / "done");
    }
}

}  // namespace
}  // namespace tamo::testing
