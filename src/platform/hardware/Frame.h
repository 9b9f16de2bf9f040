// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the screen shows, as colour numbers: graphics modes at their size from
// the page being shown, text mode as 640x400 (8x16 cells). Hosts present it
// and write screenshots of it.
#include <array>
#include <cstdint>
#include <vector>

namespace tamo {

class Pc;

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;                       // colour numbers 0-15, row-major
    std::array<std::array<uint8_t, 3>, 16> palette{};  // what each number shows (8-bit RGB)
};

Frame captureFrame(Pc& pc);

}  // namespace tamo
