// SPDX-License-Identifier: GPL-2.0-or-later
// What tamo and its tools do with output that cannot be written, with control
// bytes in the paths they are given, and with scripts that are not plain files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <thread>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

const char* kFixedClock = "fixed:1995-06-05T10:15:00";

// No byte of a message may drive the terminal: printable ASCII and line ends only.
bool onlyPrintable(const std::string& text) {
    for (const unsigned char c : text)
        if (c != '\n' && (c < 0x20 || c >= 0x7F)) return false;
    return true;
}

struct OutputCase {
    const char* name;
    Output output;
};
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class LostOutput : public ::testing::TestWithParam<OutputCase> {
protected:
    TempDir state, work, library;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl"); }
    RunResult run(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv{(kBinDir / program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        RunOptions options;
        options.cwd = work.path();
        options.output = GetParam().output;
        return runProcess(argv, options);
    }
};

// tamo's exit line, its help and version, and the tools' answers: each is
// the output asked for, and losing it is a failure said on stderr.
TEST_P(LostOutput, IsSaidAndEndsWithStatusOne) {
    struct Run {
        const char* program;
        std::vector<std::string> args;
    };
    const Run runs[] = {
        {"tamo",
         {"--headless", "--state-dir", state.path().string(), "--clock", kFixedClock, "-C",
          library.path().string()}},
        {"tamo", {"--help"}},
        {"tamo", {"--version"}},
        {"tamo-gsl", {"--version"}},
        {"tamo-gsl", {"list", (library.path() / "tamo.gsl").string()}},
        {"tamo-specimen", {"--version"}},
    };
    for (const Run& r : runs) {
        const RunResult result = run(r.program, r.args);
        SCOPED_TRACE(std::string(r.program) + " " + r.args[0]);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string(r.program) + ": cannot write to standard output\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, LostOutput,
                         ::testing::Values(OutputCase{"DevFull", Output::Full},
                                           OutputCase{"Closed", Output::Closed}),
                         [](const auto& info) { return std::string(info.param.name); });

class Messages : public ::testing::Test {
protected:
    TempDir state, work, library;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl"); }
    RunResult tamo(std::vector<std::string> args) {
        return runTamo(std::move(args), work.path(), state.path());
    }
};

TEST_F(Messages, EscapeControlBytesInThePathsTheyName) {
    const std::string odd = "a\x1b[31mb\x07";
    const std::string shown = "a\\x1B[31mb\\x07";
    std::ofstream(work.path() / "shot.script") << "screenshot " << odd << "/x.png\n";
    // A clock file that is a folder is said; a missing one is a first start.
    fs::create_directories(work.path() / (odd + "s") / "clock");
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"--headless", "--script", odd},
         "tamo: cannot read script " + shown + "; see tamo --help\n"},
        {{"--headless", "-C", odd}, "tamo: -C: no such folder '" + shown + "'; see tamo --help\n"},
        {{"--headless", "--script", "shot.script", "--clock", kFixedClock, "-C",
          library.path().string()},
         shown + "/x.png"},
        {{"--headless", "--state-dir", (work.path() / (odd + "s")).string(), "--clock", "virtual",
          "-C", library.path().string()},
         shown + "s/clock"},
        {{"--clock", odd}, "bad --clock value '" + shown + "'"},
        {{odd}, "tamo: unexpected argument '" + shown + "'; see tamo --help\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = tamo(c.args);
        SCOPED_TRACE(r.err);
        EXPECT_TRUE(onlyPrintable(r.err));
        EXPECT_NE(r.err.find(c.said), std::string::npos);
    }
}

TEST_F(Messages, QuoteAShortExcerptOfAHugeWord) {
    const std::string name(4000, 'K');
    std::ofstream(work.path() / "long.script") << "key " << name << "\x01\n";
    const RunResult r =
        tamo({"--headless", "--script", "long.script", "-C", library.path().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tamo: long.script:1: unknown key '" + std::string(40, 'K') +
                         "...'; see tamo --help\n");
}

// A script need not be a regular file: a pipe is read to its end, and what
// never ends stops at a line's or the whole script's limit.
TEST_F(Messages, ScriptsFromAPipeRunAndEndlessOnesAreRefused) {
    const fs::path fifo = work.path() / "script.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo) << "key Right\nscreenshot piped.png\n"; });
    RunResult r = tamo({"--headless", "--script", fifo.string(), "--clock", kFixedClock, "-C",
                        library.path().string()});
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(work.path() / "piped.png"));

    r = tamo({"--headless", "--script", "/dev/zero", "-C", library.path().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tamo: /dev/zero:1: line longer than 4096 bytes; see tamo --help\n");
    EXPECT_TRUE(r.out.empty());
}

}  // namespace
}  // namespace tamo::testing
