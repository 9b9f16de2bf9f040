// SPDX-License-Identifier: GPL-2.0-or-later
// tamo's text-mode key wait on a real terminal (a pseudo-terminal the test
// holds): whatever signal ends the program while the terminal is raw, the
// terminal's own settings are back once it has gone.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

struct SignalCase {
    const char* name;
    int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr tcflag_t kCooked = ICANON | ECHO | ISIG;

class TerminalAfterSignal : public ::testing::TestWithParam<SignalCase> {
protected:
    TempDir state, library;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl"); }
};

TEST_P(TerminalAfterSignal, HasItsSettingsBack) {
    // The terminal's starting settings are read before the program exists: once
    // it runs, it may make the terminal raw at any moment.
    int master = -1, terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
    termios settings{};
    ASSERT_EQ(::tcgetattr(master, &settings), 0);
    ASSERT_EQ(settings.c_lflag & kCooked, kCooked) << "the terminal starts cooked";
    const std::string tamo = (kBinDir / "tamo").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        ::close(master);
        if (::login_tty(terminal) != 0) ::_exit(126);
        ::execl(tamo.c_str(), tamo.c_str(), "--state-dir", state.path().c_str(), "--adapter",
                "none", "--clock", "fixed:1995-06-05T10:15:00", "-C", library.path().c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(terminal);
    // Reads what the program prints, so that it never waits on a full terminal.
    std::string shown;
    auto drain = [&](int timeoutMillis) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, timeoutMillis) <= 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) shown.append(buffer, static_cast<size_t>(n));
        return n > 0;  // EIO once the program has closed the terminal
    };
    // The program's key wait makes the terminal raw; it waits there for ever.
    // (The deadline only keeps a broken build from hanging the suite.)
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool raw = false;
    int status = 0;
    while (!raw && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended before its key wait: " << shown;
        ASSERT_EQ(::tcgetattr(master, &settings), 0);
        raw = (settings.c_lflag & kCooked) == 0;
        if (!raw) drain(10);
    }
    ASSERT_TRUE(raw) << shown;
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    while (drain(1000) || ::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) ::kill(pid, SIGKILL);
    }
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(::tcgetattr(master, &settings), 0);
    ::close(master);
    EXPECT_EQ(settings.c_lflag & kCooked, kCooked) << "left raw by " << GetParam().name;
    EXPECT_NE(settings.c_iflag & ICRNL, 0u);
    // Ended by its signal, or (SDL answers SIGINT and SIGTERM) closed as a window is.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(
    EndingSignals, TerminalAfterSignal,
    ::testing::Values(SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGINT", SIGINT},
                      SignalCase{"SIGQUIT", SIGQUIT}, SignalCase{"SIGTERM", SIGTERM},
                      SignalCase{"SIGUSR1", SIGUSR1}, SignalCase{"SIGALRM", SIGALRM},
                      SignalCase{"SIGPIPE", SIGPIPE}, SignalCase{"SIGRTMIN", SIGRTMIN}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamo::testing
