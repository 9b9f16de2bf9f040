// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA's display memory: four planes, the fast path of the drawing services,
// and the monochrome status port of a Hercules-type card fitted beside it.
#include "platform/hardware/Vga.h"

namespace tamo {

Vga::Vga() {
    resetRegisters();
    resetPalette();
}

uint8_t Vga::pixel(int x, int y, uint16_t base) const {
    // Pixel (x, y) is bit 7 - (x mod 8) of byte 80y + x div 8 in every plane.
    const uint16_t offset = static_cast<uint16_t>(base + y * kBytesPerLine + (x >> 3));
    const int bit = 7 - (x & 7);
    uint8_t colour = 0;
    for (int p = 0; p < 4; ++p)
        colour = static_cast<uint8_t>(colour | (((planes_[p][offset] >> bit) & 1) << p));
    return colour;
}

void Vga::clearPlanes() {
    bool changed = false;
    for (auto& plane : planes_)
        for (uint8_t& b : plane) {
            changed = changed || b != 0;
            b = 0;
        }
    if (changed) ++generation_;
}

void Vga::setStartAddress(uint16_t offset) {
    if (startAddress_ == offset) return;
    startAddress_ = offset;
    ++generation_;
}

uint8_t Vga::readMonochromeStatus() {
    // No card answers at 3BAh without a Hercules-type adapter: the bus floats high.
    if (!hercules_) return 0xFF;
    // Bit 7 is the card's vertical retrace: it flips every few reads.
    retraceCounter_ = static_cast<uint16_t>(retraceCounter_ + 1);
    return (retraceCounter_ & 4) ? 0xFF : 0x7F;
}

}  // namespace tamo
