// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA graphics controller (ports 3CEh/3CFh): its registers, worked out into
// the form the byte read and write (inline in Vga.h) use between the CPU and
// the four planes.
#include <cstddef>

#include "platform/hardware/Vga.h"

namespace tamo {

void Vga::resetRegisters() {
    // What a BIOS mode set leaves: all planes writable, set/reset off, replace
    // without rotation, write mode 0 / read mode 0, every bit through, compare all planes.
    seq_ = {0x03, 0x01, 0x0F, 0x00, 0x06};
    gc_ = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
    latches_ = 0;
    updatePaths();
}

void Vga::updatePaths() {
    const auto gc = [this](GcIndex index) { return gc_[static_cast<size_t>(index)]; };
    const uint8_t rotate = gc(GcIndex::DataRotate);
    write_.mode = gc(GcIndex::Mode) & 3;
    write_.function = (rotate >> 3) & 3;
    write_.rotate = rotate & 7;
    write_.setReset = lanes(gc(GcIndex::SetReset));
    write_.enable = lanes(gc(GcIndex::EnableSetReset));
    write_.mapMask = lanes(seq_[static_cast<size_t>(SeqIndex::MapMask)]);
    read_.compare = (gc(GcIndex::Mode) & 0x08) != 0;
    read_.shift = static_cast<uint8_t>(8 * (gc(GcIndex::ReadMapSelect) & 3));
    read_.colour = lanes(gc(GcIndex::ColourCompare));
    read_.care = lanes(gc(GcIndex::ColourDontCare));
}

void Vga::writeGraphicsRegister(GcIndex index, uint8_t value) {
    const auto i = static_cast<size_t>(index);
    if (i >= gc_.size()) return;  // indices above 8 are not decoded
    gc_[i] = value;
    updatePaths();
}

uint8_t Vga::graphics(GcIndex index) const {
    const auto i = static_cast<size_t>(index);
    return i < gc_.size() ? gc_[i] : 0xFF;
}

}  // namespace tamo
