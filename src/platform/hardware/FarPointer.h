// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <compare>
#include <cstdint>

namespace tamo {

// A real-mode segment:offset address.
struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
    // Ordered by segment, then offset: two pointers to one byte stay two.
    friend auto operator<=>(const FarPointer&, const FarPointer&) = default;
};

// The byte a pointer addresses: segment * 16 + offset, inside the megabyte
// (the address line above it is off, so FFFF:0010 is 0000:0000).
constexpr uint32_t linear(FarPointer p) {
    return ((static_cast<uint32_t>(p.segment) << 4) + p.offset) & 0xFFFFF;
}

// Registers handed to and from an emulated interrupt handler.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, es = 0;
    bool carry = false;
    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    void setAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
};

}  // namespace tamo
