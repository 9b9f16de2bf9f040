// SPDX-License-Identifier: GPL-2.0-or-later
// The whole program through long script waits: the run that jumps over the
// idle passes of a wait gives the same screenshots and output, byte for byte,
// as the run that goes through every pass. The clock starts half a minute
// before a new year, so the waits cross seconds, minutes, hours, the date and
// the year, in the editor's loop, its redraws (a timer wait), the help page
// and the text-mode screen.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "editor/RunTamo.h"
#include "host/native/HeadlessHost.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

struct WaitCase {
    const char* name;
    AdapterProfile adapter;
    const char* script;
};
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

struct Outcome {
    std::string text;
    std::vector<std::string> shots;  // the screenshots' bytes, in order
    size_t commands = 0;
    int64_t endMicros = 0;  // when the program left
};

Outcome runProgram(const WaitCase& c, bool skipIdlePasses) {
    TempDir dir;
    writeTestLibrary(dir.path() / "tamo.gsl", TestPictures::Varied);
    HeadlessOptions options;
    options.captureText = true;
    options.skipIdlePasses = skipIdlePasses;
    HeadlessHost host(parseScript(c.script, "wait.script", dir.path()), options);
    std::string warnings;
    auto clock = makeClockBackend(*parseClockOption("fixed:1995-12-31T23:59:30"), host, warnings);
    PcConfig config;
    config.adapter = c.adapter;
    Pc pc(host, std::move(clock), std::make_unique<PosixDrive>(dir.path()), config);
    RunTamo(pc);
    host.finish(pc);
    Outcome outcome{host.capturedText(), {}, host.commandsRun(), host.monotonicMicros()};
    for (const std::string& shot : host.screenshots()) outcome.shots.push_back(readFile(shot));
    return outcome;
}

class LongWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(LongWaits, GiveWhatEveryPassWouldHaveGiven) {
    const Outcome stepped = runProgram(GetParam(), false);
    const Outcome skipped = runProgram(GetParam(), true);
    ASSERT_FALSE(stepped.shots.empty());
    EXPECT_EQ(skipped.commands, stepped.commands);
    EXPECT_EQ(skipped.endMicros, stepped.endMicros);
    EXPECT_EQ(skipped.text, stepped.text);
    ASSERT_EQ(skipped.shots.size(), stepped.shots.size());
    for (size_t i = 0; i < stepped.shots.size(); ++i) {
        EXPECT_FALSE(stepped.shots[i].empty()) << i;
        EXPECT_TRUE(skipped.shots[i] == stepped.shots[i]) << "screenshot " << i << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LongWaits,
    ::testing::Values(
        WaitCase{"EditorAcrossTheYear", AdapterProfile::Vga,
                 "screenshot 1.png\nwait 29.5s\nscreenshot 2.png\nwait 1.25s\nscreenshot "
                 "3.png\nkey Right\nwait 2.5s\nscreenshot 4.png\nkey PgUp\nwait 61s\n"
                 "screenshot 5.png\n"},
        WaitCase{"RedrawsInTheWait", AdapterProfile::Vga,
                 "wait 1ms\nkey Right\nkey Right\nwait 7s\nscreenshot 1.png\nkey +\nwait 1ms\n"
                 "screenshot 2.png\nwait 3.3s\nscreenshot 3.png\n"},
        WaitCase{"HelpPage", AdapterProfile::Vga,
                 "key F1\nwait 45s\nscreenshot 1.png\nkey Esc\nwait 2s\nscreenshot 2.png\n"},
        WaitCase{"TextMode", AdapterProfile::None,
                 "wait 40s\nscreenshot 1.png\nkey Space\nwait 5s\nscreenshot 2.png\n"
                 "key Enter\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamo::testing
