// SPDX-License-Identifier: GPL-2.0-or-later
// Program RAM and the ROM fonts behind segment:offset addresses.
#include "platform/hardware/Memory.h"

#include <algorithm>

#include "platform/bios/Bios.h"

namespace tamo {

namespace {

// Routes segment:offset accesses to the RAM array or, for reads outside it, to the font bytes the
// BIOS object offers. The block read first tries a single copy from one source and otherwise goes
// byte by byte, as the block write does throughout. Stepping stays in the 16-bit offset, so the
// byte after 2000:FFFF is 2000:0000.
FarPointer advanced(FarPointer p, size_t by) {
    return {p.segment, static_cast<uint16_t>(p.offset + by)};
}

}  // namespace

uint8_t Memory::readByte(FarPointer at) const {
    const uint32_t a = linear(at);
    if (a >= kRamStart && a < kRamEnd) return ram_[a - kRamStart];
    const auto rom = bios_.memoryAt(at, 1);
    return rom.empty() ? 0 : rom[0];
}

void Memory::writeByte(FarPointer at, uint8_t value) {
    const uint32_t a = linear(at);
    if (a >= kRamStart && a < kRamEnd) ram_[a - kRamStart] = value;
}

void Memory::read(FarPointer at, std::span<uint8_t> out) const {
    const uint32_t a = linear(at);
    // Most reads are a glyph that lies wholly in one place.
    const bool noWrap = at.offset + out.size() <= 0x10000;
    if (noWrap && a >= kRamStart && a + out.size() <= kRamEnd) {
        std::copy_n(ram_.begin() + (a - kRamStart), out.size(), out.begin());
        return;
    }
    if (noWrap) {
        const auto rom = bios_.memoryAt(at, out.size());
        // A span of another size cannot fill the whole request, so the loop below settles each
        // byte by itself.
        if (rom.size() == out.size()) {
            std::copy(rom.begin(), rom.end(), out.begin());
            return;
        }
    }
    for (size_t i = 0; i < out.size(); ++i) out[i] = readByte(advanced(at, i));
}

void Memory::write(FarPointer at, std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) writeByte(advanced(at, i), bytes[i]);
}

}  // namespace tamo
