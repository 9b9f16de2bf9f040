// SPDX-License-Identifier: GPL-2.0-or-later
// The toolkit routines the editor loop runs at every pass: the clock digits
// through PrintAt, and the adapter detection of the start-up.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace {

using tamo::OfflineHost;
using tamo::ReadOnlyClock;

struct Rig {
    explicit Rig(tamo::AdapterProfile profile)
        : pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<tamo::PosixDrive>("."),
             config(profile)),
          files(pc),
          devices(pc, files) {
        pc.bios().setVideoMode(tamo::kModeVga640x480);
    }
    // Static, because the constructor calls it while pc is still being initialised.
    static tamo::PcConfig config(tamo::AdapterProfile profile) {
        tamo::PcConfig c;
        c.adapter = profile;
        return c;
    }
    // The order matters: members are built from the top down, and each one below takes references
    // to those above it, which must also outlive it.
    OfflineHost host;
    tamo::Pc pc;
    tamo::DosFiles files;
    tamo::Devices devices;
};

// One pass is three PrintAt calls, at columns 23, 27 and 31 of row 6, so the reported time covers
// all three pairs of digits.
void BM_PrintAtClockDigits(benchmark::State& state) {
    Rig rig(tamo::AdapterProfile::Vga);
    for (auto _ : state) {
        rig.devices.PrintAt(6, 23, "12", 14);
        rig.devices.PrintAt(6, 27, "34", 15);
        rig.devices.PrintAt(6, 31, "56", 12);
    }
}
BENCHMARK(BM_PrintAtClockDigits);

// Each pass needs a new Rig so that the call is the first on its Devices; building it is kept off
// the clock.
void BM_VideoAdapterTypeFirstCall(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>(tamo::AdapterProfile::Vga);
        state.ResumeTiming();
        benchmark::DoNotOptimize(rig->devices.VideoAdapterType());
        state.PauseTiming();
        // Destroyed here while the timing is paused; left to the end of the scope, it would be
        // counted.
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VideoAdapterTypeFirstCall);

}  // namespace
