// The VGA graphics controller (ports 3CEh/3CFh): latches, read modes 0-1 and
// write modes 0-3 between the CPU and the four planes.
#include <cstddef>

#include "platform/Vga.h"

namespace tamo {

namespace {

uint8_t rotateRight(uint8_t value, int count) {
    count &= 7;
    if (count == 0) return value;
    return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

// The ALU: function 0 replaces, 1 ANDs, 2 ORs, 3 XORs the data with the latch.
uint8_t applyFunction(int function, uint8_t data, uint8_t latch) {
    switch (function & 3) {
        case 1:
            return data & latch;
        case 2:
            return data | latch;
        case 3:
            return data ^ latch;
        default:
            return data;
    }
}

}  // namespace

void Vga::resetRegisters() {
    // What a BIOS mode set leaves: all planes writable, set/reset off, replace
    // without rotation, write mode 0 / read mode 0, every bit through, compare all planes.
    seq_ = {0x03, 0x01, 0x0F, 0x00, 0x06};
    gc_ = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
    latches_ = {};
}

void Vga::writeGraphics(GcIndex index, uint8_t value) {
    const auto i = static_cast<size_t>(index);
    if (i >= gc_.size()) return;  // indices above 8 are not decoded
    gc_[i] = value;
}

uint8_t Vga::graphics(GcIndex index) const {
    const auto i = static_cast<size_t>(index);
    return i < gc_.size() ? gc_[i] : 0xFF;
}

uint8_t Vga::readByte(uint16_t offset) {
    // Every CPU read loads all four latches from the addressed byte.
    for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][offset];
    const uint8_t mode = gc_[static_cast<size_t>(GcIndex::Mode)];
    if ((mode & 0x08) == 0) {
        // Read mode 0: the byte of the plane named by read map select.
        return latches_[gc_[static_cast<size_t>(GcIndex::ReadMapSelect)] & 3];
    }
    // Read mode 1: a bit is 1 where every plane not masked by colour don't care
    // matches its colour compare bit.
    const uint8_t compare = gc_[static_cast<size_t>(GcIndex::ColourCompare)];
    const uint8_t care = gc_[static_cast<size_t>(GcIndex::ColourDontCare)];
    uint8_t differ = 0;
    for (int p = 0; p < 4; ++p) {
        if (((care >> p) & 1) == 0) continue;
        const uint8_t want = ((compare >> p) & 1) ? 0xFF : 0x00;
        differ = static_cast<uint8_t>(differ | (latches_[p] ^ want));
    }
    return static_cast<uint8_t>(~differ);
}

void Vga::writeByte(uint16_t offset, uint8_t value) {
    const uint8_t mode = gc_[static_cast<size_t>(GcIndex::Mode)] & 3;
    const uint8_t setReset = gc_[static_cast<size_t>(GcIndex::SetReset)];
    const uint8_t enable = gc_[static_cast<size_t>(GcIndex::EnableSetReset)];
    const uint8_t rotate = gc_[static_cast<size_t>(GcIndex::DataRotate)];
    const int function = (rotate >> 3) & 3;
    const uint8_t rotated = rotateRight(value, rotate & 7);
    uint8_t bitMask = gc_[static_cast<size_t>(GcIndex::BitMask)];
    const uint8_t mapMask = seq_[static_cast<size_t>(SeqIndex::MapMask)];

    // Write mode 3: the rotated byte ANDed with the bit mask is the mask.
    if (mode == 3) bitMask &= rotated;

    uint8_t changed = 0;  // the bits that changed in any plane
    for (int p = 0; p < 4; ++p) {
        if (((mapMask >> p) & 1) == 0) continue;  // the map mask keeps this plane
        const uint8_t latch = latches_[p];
        const uint8_t srBits = ((setReset >> p) & 1) ? 0xFF : 0x00;
        uint8_t data = 0;
        if (mode == 0) {
            // Write mode 0: set/reset replaces the rotated byte on enabled planes.
            data = ((enable >> p) & 1) ? srBits : rotated;
        } else if (mode == 2) {
            // Write mode 2: bit p of the value is the colour of every pixel of plane p.
            data = ((value >> p) & 1) ? 0xFF : 0x00;
        } else {
            // Write mode 3: set/reset is the colour, through the ALU.
            data = srBits;
        }
        // Write mode 1: the latches are written back unchanged.
        const uint8_t result =
            mode == 1 ? latch
                      : static_cast<uint8_t>((applyFunction(function, data, latch) & bitMask) |
                                             (latch & ~bitMask));
        uint8_t& cell = planes_[p][offset];
        changed |= static_cast<uint8_t>(cell ^ result);
        cell = result;
    }
    if (changed != 0) ++generation_;
}

}  // namespace tamo
