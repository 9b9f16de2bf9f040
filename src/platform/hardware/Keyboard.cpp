// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard: port 60h, interrupt 09h and the BIOS ring buffer behind int 16h.
#include "platform/hardware/Keyboard.h"

#include "platform/Pc.h"

namespace tamo {

Keyboard::Keyboard(Pc& pc) : pc_(pc) {}

void Keyboard::keyEvent(uint8_t scanCode, bool pressed, KeyPair pair) {
    // Port 60h holds the make code, with bit 7 set for a release (break code).
    port60_ = static_cast<uint8_t>((scanCode & 0x7F) | (pressed ? 0x00 : 0x80));
    if (pressed) pendingPress_ = pair;
    Registers regs;
    pc_.interrupts().raise(intvec::kKeyboardHardware, regs);
    pendingPress_.reset();
}

void Keyboard::biosInterrupt09() {
    if ((port60_ & 0x80) == 0 && pendingPress_) biosBufferKey(*pendingPress_);
}

void Keyboard::biosBufferKey(KeyPair pair) {
    // A full ring drops the key (the BIOS beeps).
    if (buffer_.size() >= kBufferSize) return;
    buffer_.push_back(pair);
}

std::optional<KeyPair> Keyboard::peek() const {
    if (buffer_.empty()) return std::nullopt;
    return buffer_.front();
}

std::optional<KeyPair> Keyboard::take() {
    if (buffer_.empty()) return std::nullopt;
    KeyPair k = buffer_.front();
    buffer_.pop_front();
    return k;
}

}  // namespace tamo
