// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The first megabyte as a program addresses it by segment and offset: its own
// RAM, where a caller keeps tables it hands to the text routines, and the ROM
// fonts where the BIOS keeps them.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/hardware/FarPointer.h"

namespace tamo {

class Bios;

class Memory {
public:
    // RAM a program may use: from 0060:0000 (above the vector table and the BIOS
    // data area, which are devices of their own here) up to the display memory.
    static constexpr uint32_t kRamStart = 0x00600;
    static constexpr uint32_t kRamEnd = 0xA0000;

    explicit Memory(const Bios& bios) : bios_(bios), ram_(kRamEnd - kRamStart, 0) {}

    // Bytes from `at` on, the offset wrapping inside its segment as the CPU's does
    // and the address inside the megabyte. Bytes neither in RAM nor in a ROM font
    // read as 0; writes outside RAM are lost, as writes to ROM are.
    void read(FarPointer at, std::span<uint8_t> out) const;
    void write(FarPointer at, std::span<const uint8_t> bytes);
    uint8_t readByte(FarPointer at) const;
    void writeByte(FarPointer at, uint8_t value);

private:
    const Bios& bios_;
    std::vector<uint8_t> ram_;
};

}  // namespace tamo
