// SPDX-License-Identifier: GPL-2.0-or-later
// The editor loop's own costs: one redraw without its two-tick wait (the clock
// fields and the calendar page) and one Poll pass with nothing to do.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/Tamo.h"
#include "host/native/OfflineHost.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace {

using tamo::OfflineHost;

// The program started up on the test library and standing at its first Poll.
struct Rig {
    Rig() {
        tamo::testing::writeTestLibrary(dir / tamo::layout::kLibraryName);
        std::string warnings;
        tamo::PcConfig config;
        pc = std::make_unique<tamo::Pc>(
            host,
            tamo::makeClockBackend(*tamo::parseClockOption("fixed:1995-01-31T10:15:00"), host,
                                   warnings),
            std::make_unique<tamo::PosixDrive>(dir.path()), config);
        program = std::make_unique<tamo::Tamo>(*pc);
        tamo::Step step = program->StartUp();
        while (step != tamo::Step::Poll && step != tamo::Step::Ended) step = program->RunStep(step);
    }
    tamo::testing::TempDir dir;
    OfflineHost host;
    std::unique_ptr<tamo::Pc> pc;
    std::unique_ptr<tamo::Tamo> program;
};

void BM_RedrawWithoutWait(benchmark::State& state) {
    Rig rig;
    tamo::EditorState& s = rig.program->state();
    for (auto _ : state) {
        rig.program->PrintClockFields();
        rig.program->DrawCalendar(s.month, s.day, s.year, s.newDate, s.dayCount, s.dayX, s.dayY);
    }
}
BENCHMARK(BM_RedrawWithoutWait)->Unit(benchmark::kMicrosecond);

void BM_PollPass(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.program->Poll());
}
BENCHMARK(BM_PollPass)->Unit(benchmark::kMicrosecond);

}  // namespace
