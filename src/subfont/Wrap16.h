#pragma once
// Signed 16-bit steps with the wrap-around of the original registers.
#include <cstdint>

namespace tamo::subfont {

inline int16_t add16(int16_t a, int16_t b) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}
inline int16_t sub16(int16_t a, int16_t b) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b)));
}

}  // namespace tamo::subfont
