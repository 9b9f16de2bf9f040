// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The interrupt vector table at 0000:0000: 256 far pointers. An emulated handler
// is a callable kept beside the address it was installed at, so that code which
// compares vector segments (the mouse test at 0000:00CE, the keyboard hook's
// removal at 0000:0026) sees real addresses.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/hardware/FarPointer.h"

namespace tamo {

using InterruptHandler = std::function<void(Registers&)>;

// The vectors this PC and its programs use, by number.
namespace intvec {
inline constexpr uint8_t kKeyboardHardware = 0x09;  // IRQ 1: a key went down or up
inline constexpr uint8_t kUpperCharacters = 0x1F;   // data: the font of characters 80h-FFh
inline constexpr uint8_t kCriticalError = 0x24;     // DOS asks "Abort, Retry, Fail?"
inline constexpr uint8_t kMouse = 0x33;             // the mouse driver
inline constexpr uint8_t kGraphicsFont = 0x43;      // data: the font of graphics modes
}  // namespace intvec

struct InterruptVector {
    FarPointer address;        // 0:0 means nothing is installed
    InterruptHandler handler;  // empty for data vectors such as 43h (the graphics font)
};

class InterruptTable {
public:
    const InterruptVector& get(uint8_t number) const { return vectors_[number]; }
    void set(uint8_t number, InterruptVector vector) { vectors_[number] = std::move(vector); }
    // Calls the handler installed at `number`; a vector without one does nothing.
    void raise(uint8_t number, Registers& regs) const {
        const auto& handler = vectors_[number].handler;
        if (handler) handler(regs);
    }
    // The word at 0000:(4n + 2), as code that peeks at low memory reads it.
    uint16_t segmentWord(uint8_t number) const { return vectors_[number].address.segment; }

private:
    std::array<InterruptVector, 256> vectors_{};
};

}  // namespace tamo
