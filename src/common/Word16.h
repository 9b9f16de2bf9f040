// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// 16- and 32-bit words as the PC keeps them: little-endian in memory and in
// files, and signed 16-bit arithmetic that wraps as the registers do.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tamo {

// The low 16 bits of `value` as a signed word (32768 wraps to -32768).
constexpr int16_t wrap16(int64_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu));
}
// a + b in 16 bits, wrapping.
constexpr int16_t add16(int16_t a, int64_t b) {
    return wrap16(static_cast<int64_t>(a) + b);
}
// a - b in 16 bits, wrapping.
constexpr int16_t sub16(int16_t a, int64_t b) {
    return wrap16(static_cast<int64_t>(a) - b);
}

constexpr uint16_t readLe16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
constexpr uint32_t readLe32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
// The word at byte `at` of `bytes`; the caller has checked that it lies inside.
inline uint16_t readLe16(std::span<const uint8_t> bytes, size_t at) {
    return readLe16(bytes.data() + at);
}
inline uint32_t readLe32(std::span<const uint8_t> bytes, size_t at) {
    return readLe32(bytes.data() + at);
}

constexpr void storeLe16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}
inline void appendLe16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void appendLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace tamo
