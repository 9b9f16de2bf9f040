// The toolkit routines the editor loop runs at every pass: the clock digits
// through PrintAt, and the adapter detection of the start-up.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Pc.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace {

// A host that does nothing: the cost measured is the routine's own.
class QuietHost : public tamo::Host {
public:
    void service(tamo::Pc&, tamo::ReadPoint) override { now_ += 1000; }
    int64_t monotonicMicros() override { return now_; }
    int64_t localWallMicros() override { return now_; }
    bool hasDisplay() const override { return true; }
    void modeChanged(tamo::Pc&, tamo::ScreenMode) override {}
    void textOutput(std::string_view, int, int) override {}
    void textLineBreak() override {}
    void finish(tamo::Pc&) override {}

private:
    int64_t now_ = 0;
};

class StillClock : public tamo::ClockBackend {
public:
    int64_t nowMicros() override { return 0; }
    bool setMicros(int64_t) override { return true; }
};

struct Rig {
    explicit Rig(tamo::AdapterProfile profile)
        : pc(host, std::make_unique<StillClock>(), config(profile)), files(pc), devices(pc, files) {
        pc.bios().setVideoMode(tamo::kModeVga640x480);
    }
    static tamo::PcConfig config(tamo::AdapterProfile profile) {
        tamo::PcConfig c;
        c.adapter = profile;
        return c;
    }
    QuietHost host;
    tamo::Pc pc;
    tamo::DosFiles files;
    tamo::Devices devices;
};

void BM_PrintAtClockDigits(benchmark::State& state) {
    Rig rig(tamo::AdapterProfile::Vga);
    for (auto _ : state) {
        rig.devices.PrintAt(6, 23, "12", 14);
        rig.devices.PrintAt(6, 27, "34", 15);
        rig.devices.PrintAt(6, 31, "56", 12);
    }
}
BENCHMARK(BM_PrintAtClockDigits);

void BM_VideoAdapterTypeFirstCall(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>(tamo::AdapterProfile::Vga);
        state.ResumeTiming();
        benchmark::DoNotOptimize(rig->devices.VideoAdapterType());
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VideoAdapterTypeFirstCall);

}  // namespace
