// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application icon the window shows, drawn at build time from our
// pictures (tools/icongen).
#include <cstdint>

namespace tamo {

struct IconImage {
    int size = 0;                    // pixels a side
    const uint32_t* argb = nullptr;  // size * size pixels, 0xAARRGGBB, row-major
};
IconImage windowIcon();

}  // namespace tamo
