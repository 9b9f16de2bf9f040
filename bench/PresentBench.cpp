// SPDX-License-Identifier: GPL-2.0-or-later
// What the window pays to show a frame, without the display: the shown bytes
// taken and compared, the changed rectangles found, decoded and scaled into a
// window-sized buffer, at scale 1, 2 and 4 (a 2560x1920 fullscreen). Once for
// a whole frame, once for the clock's seconds changing, as every second.
#include <benchmark/benchmark.h>

#include <memory>

#include "host/native/HeadlessHost.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/PosixDrive.h"
#include "host/shared/Present.h"
#include "platform/Pc.h"

namespace tamo {
namespace {

struct PresentRig {
    PresentRig() : host({}, HeadlessOptions{}) {
        std::string warnings;
        pc = std::make_unique<Pc>(
            host, makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), host, warnings),
            std::make_unique<PosixDrive>("."), PcConfig{});
        pc->screen().setMode(ScreenMode::Graphics640x480);
        for (int band = 0; band < 16; ++band)
            pc->screen().fillBox(band * 40, 0, band * 40 + 39, 479, static_cast<uint8_t>(band));
    }
    // One present: look, find what changed, convert it into the window buffer.
    size_t present(int scale, std::vector<uint8_t>& shown, std::vector<uint8_t>& window) {
        takeShownBytes(pc->vga(), 480, look);
        if (look == shown) return 0;
        const Frame frame = frameFromShownBytes(look, 480);
        uint32_t colours[16];
        for (int i = 0; i < 16; ++i)
            colours[i] = 0xFF000000u | uint32_t(frame.palette[i][0]) << 16 |
                         uint32_t(frame.palette[i][1]) << 8 | frame.palette[i][2];
        const int pitch = 640 * scale * 4;
        size_t pixels = 0;
        for (const PixelRect& r : changedRects(shown, look, 480)) {
            scaleRectInto(frame, r, colours, scale,
                          window.data() + size_t(r.y) * size_t(scale) * size_t(pitch) +
                              size_t(r.x) * size_t(scale) * 4,
                          pitch);
            pixels += size_t(r.w) * size_t(r.h);
        }
        shown = look;
        return pixels;
    }
    HeadlessHost host;
    std::unique_ptr<Pc> pc;
    std::vector<uint8_t> look;
};

void BM_PresentWholeFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    PresentRig rig;
    std::vector<uint8_t> window(size_t(640 * scale) * size_t(480 * scale) * 4);
    for (auto _ : state) {
        std::vector<uint8_t> shown;  // nothing on the window yet
        benchmark::DoNotOptimize(rig.present(scale, shown, window));
    }
}
BENCHMARK(BM_PresentWholeFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_PresentSecondsDigits(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    PresentRig rig;
    std::vector<uint8_t> window(size_t(640 * scale) * size_t(480 * scale) * 4);
    std::vector<uint8_t> shown;
    rig.present(scale, shown, window);
    uint8_t colour = 0;
    for (auto _ : state) {
        // The two seconds digits (16x16 pixels at row 6, column 31) change.
        state.PauseTiming();
        colour = static_cast<uint8_t>((colour + 1) & 15);
        rig.pc->screen().fillBox(240, 80, 255, 95, colour);
        state.ResumeTiming();
        benchmark::DoNotOptimize(rig.present(scale, shown, window));
    }
}
BENCHMARK(BM_PresentSecondsDigits)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tamo
