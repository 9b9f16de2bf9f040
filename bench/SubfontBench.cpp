// SPDX-License-Identifier: GPL-2.0-or-later
// The text routines at the rate a full screen of text asks of them: 80 x 60
// characters of 8x8 text through the styled-line member and the direct one,
// and characters a second for a tall wide member, an outline member and the
// direct 8x16 routine.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "subfont/FastText.h"
#include "subfont/Subfont.h"

namespace {

using tamo::OfflineHost;
using tamo::ReadOnlyClock;

struct TextRig {
    TextRig()
        : pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<tamo::PosixDrive>("."),
             tamo::PcConfig{}),
          font(pc),
          fast(pc, font) {
        pc.screen().setMode(tamo::ScreenMode::Graphics640x480);
        uint16_t s14 = 0, o14 = 0;
        font.GetRomFontTables(s14, o14, table16.segment, table16.offset);
    }
    OfflineHost host;
    tamo::Pc pc;
    tamo::Subfont font;
    tamo::FastText fast;
    tamo::FarPointer table16;
};

// One line of 80 printable characters, different on every line.
std::string lineOfText(int line) {
    std::string text;
    for (int i = 0; i < 80; ++i) text += static_cast<char>(32 + (line * 7 + i) % 95);
    return text;
}

void BM_ScreenOf8x8TextDrawFontText(benchmark::State& state) {
    TextRig rig;
    for (auto _ : state) {
        for (int line = 0; line < 60; ++line) {
            int16_t x = 0, y = static_cast<int16_t>(8 * line);
            rig.font.DrawFontText(lineOfText(line), x, y, 8, 0,
                                  static_cast<int16_t>(1 + line % 15));
        }
    }
    state.SetItemsProcessed(state.iterations() * 80 * 60);
}
BENCHMARK(BM_ScreenOf8x8TextDrawFontText)->Unit(benchmark::kMillisecond);

void BM_ScreenOf8x8TextFastText8(benchmark::State& state) {
    TextRig rig;
    for (auto _ : state) {
        for (int line = 0; line < 60; ++line) {
            int16_t x = 0, y = static_cast<int16_t>(8 * line);
            rig.fast.FastText8(lineOfText(line), x, y, 8, 0, static_cast<int16_t>(1 + line % 15));
        }
    }
    state.SetItemsProcessed(state.iterations() * 80 * 60);
}
BENCHMARK(BM_ScreenOf8x8TextFastText8)->Unit(benchmark::kMillisecond);

// 40 characters a line, as many lines as fit: items are characters.
void BM_CharactersDrawFont16WideTall3(benchmark::State& state) {
    TextRig rig;
    const std::string text = lineOfText(3).substr(0, 40);
    for (auto _ : state) {
        int16_t x = 0, y = 0;
        rig.font.DrawFont16WideTall3(text, x, y, 16, 0, 14);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CharactersDrawFont16WideTall3);

void BM_CharactersDrawFont16Outline(benchmark::State& state) {
    TextRig rig;
    const std::string text = lineOfText(5).substr(0, 18);
    for (auto _ : state) {
        int16_t x = 0, y = 0;
        rig.font.DrawFont16Outline(text, x, y, 34, 0, 14, 12, 4, 3);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CharactersDrawFont16Outline);

void BM_CharactersFastText16(benchmark::State& state) {
    TextRig rig;
    const std::string text = lineOfText(7);
    for (auto _ : state) {
        int16_t x = 0, y = 0;
        rig.fast.FastText16(rig.table16.segment, rig.table16.offset, text, x, y, 8, 0, 15);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CharactersFastText16);

}  // namespace
