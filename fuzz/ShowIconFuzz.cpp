// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as an icon file, drawn by ShowIcon at a corner taken from the
// input's first four bytes (x and y, signed 16-bit). The answer must be 0 or -1
// (no device faults here), no file may stay open, and a drawn icon must show
// exactly the colour image of the file, bottom row first, through the colour
// map, wherever its pixels fall on the screen; nothing is drawn otherwise.
#include <array>
#include <string>
#include <utility>

#include "FuzzSupport.h"
#include "showicon/Showicon.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

constexpr int kSide = 32;

// The screen under the icon's square, -1 off the screen.
std::array<int, kSide * kSide> square(Pc& pc, int x, int y) {
    std::array<int, kSide * kSide> colours{};
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            colours[static_cast<size_t>(r * kSide + c)] = pc.screen().pointColour(x + c, y + r);
    return colours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto x = static_cast<int16_t>(word(input, 0));
    const auto y = static_cast<int16_t>(word(input, 2));
    const std::span<const uint8_t> file = size > 4 ? input.subspan(4) : std::span<const uint8_t>();
    workspace().write("LOGO.ICO", file);

    Pc& pc = sharedPc();
    // The square and a one-pixel frame around it in colour 6, which no icon colour maps to.
    pc.screen().fillBox(x - 1, y - 1, x + kSide, y + kSide, 6);
    Showicon icons(pc);
    int16_t result = 99;
    // Without a dot the name gets ".ICO"; the file on disk is found whatever its case.
    icons.ShowIcon((size & 1) ? "logo" : "LOGO.ICO", x, y, result);
    require(result == 0 || result == -1, "ShowIcon answered outside 0 and -1");
    require(pc.dos().openHandleCount() == 0, "ShowIcon left the icon file open");
    require((result == 0) == (file.size() == static_cast<size_t>(kIconFileBytes)),
            "only a 766-byte file is drawn");

    const auto map = Showicon::IconColourMap();
    const auto shown = square(pc, x, y);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const int onScreen = shown[static_cast<size_t>(r * kSide + c)];
            if (onScreen < 0) continue;
            int expected = 6;
            if (result == 0) {
                const uint8_t b =
                    file[static_cast<size_t>(kIconImageOffset + (kSide - 1 - r) * 16 + c / 2)];
                expected = map[static_cast<size_t>(c % 2 == 0 ? b >> 4 : b & 15)];
            }
            require(onScreen == expected, "the screen does not show the icon's image");
        }
    }
    for (int k = -1; k <= kSide; ++k) {
        for (const auto& [fx, fy] : {std::pair{x - 1, y + k}, std::pair{x + kSide, y + k},
                                     std::pair{x + k, y - 1}, std::pair{x + k, y + kSide}}) {
            const int around = pc.screen().pointColour(fx, fy);
            require(around < 0 || around == 6, "ShowIcon drew outside its square");
        }
    }
    return 0;
}
