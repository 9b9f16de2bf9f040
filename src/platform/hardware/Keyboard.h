// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keyboard: port 60h, the BIOS keyboard buffer of (character, scan code)
// pairs filled by the interrupt 09h handler, and interrupt 16h on top.
#include <cstdint>
#include <deque>
#include <optional>

namespace tamo {

class Pc;

struct KeyPair {
    uint8_t character = 0;  // 0 for keys without a character code (arrows, F-keys)
    uint8_t scanCode = 0;
    friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

// Scan codes of the keys the program tests, and a few more the hosts send.
namespace scan {
inline constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
inline constexpr uint8_t kF1 = 59, kF10 = 68, kF11 = 0x85, kF12 = 0x86;
inline constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
// The make codes on port 60h of keys the BIOS buffers under another code (F11,
// F12) or that type no character of their own (the keypad's middle and signs,
// the modifiers, the key beside the left Shift of international keyboards).
inline constexpr uint8_t kF11Make = 0x57, kF12Make = 0x58, kIntlBackslash = 0x56;
inline constexpr uint8_t kPadMultiply = 0x37, kPadMinus = 0x4A, kPad5 = 0x4C, kPadPlus = 0x4E;
inline constexpr uint8_t kLeftShift = 0x2A, kRightShift = 0x36, kControl = 0x1D, kAlt = 0x38;
}  // namespace scan

class Keyboard {
public:
    static constexpr size_t kBufferSize = 15;  // the BIOS ring holds 15 keys

    explicit Keyboard(Pc& pc);

    // The hardware: a key goes down or up. Sets port 60h (bit 7 on release)
    // and raises interrupt 09h, whose BIOS handler buffers `pair` on a press.
    void keyEvent(uint8_t scanCode, bool pressed, KeyPair pair);
    uint8_t port60() const { return port60_; }

    // Interrupt 16h: AH=01h peek (no wait), AH=00h take. Neither is a read point;
    // the program's key poll and key wait (KeyboardService) around them are.
    std::optional<KeyPair> peek() const;
    std::optional<KeyPair> take();
    void clear() { buffer_.clear(); }
    // What the BIOS interrupt 09h handler does with a pending press.
    void biosBufferKey(KeyPair pair);
    // The BIOS interrupt 09h handler itself (F000:E987): reads port 60h and
    // buffers the press the hardware is signalling, if any.
    void biosInterrupt09();
    size_t bufferedCount() const { return buffer_.size(); }

private:
    Pc& pc_;
    uint8_t port60_ = 0;
    std::optional<KeyPair> pendingPress_;
    std::deque<KeyPair> buffer_;
};

}  // namespace tamo
