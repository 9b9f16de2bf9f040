// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The PC BIOS as the program meets it: the data area bytes it reads or writes,
// the ROM fonts at their far addresses, and the video services of interrupt 10h
// for the adapter profile this PC was built with.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/hardware/FarPointer.h"

namespace tamo {

class Pc;

// What detection sees: which adapter (and card beside it) is fitted.
enum class AdapterProfile { Vga, Ega, Mcga, VgaHercules, None };
std::optional<AdapterProfile> parseAdapterProfile(
    std::string_view name);  // vga|ega|mcga|vga+hercules|none

// BIOS video modes the services use.
inline constexpr uint8_t kModeText80x25 = 0x03;
inline constexpr uint8_t kModeEga640x350 = 0x10;
inline constexpr uint8_t kModeVga640x480 = 0x12;

// Where the ROM fonts live.
inline constexpr FarPointer kFont8x8Address{0xF000, 0xFA6E};
inline constexpr FarPointer kFont8x14Address{0xC000, 0x4000};
inline constexpr FarPointer kFont8x16Address{0xC000, 0x5000};

class Bios {
public:
    Bios(Pc& pc, AdapterProfile profile);

    AdapterProfile profile() const { return profile_; }

    // Data area, 0040:xxxx.
    static constexpr uint8_t kCapsLockFlag = 0x40;            // bit 6 of the keyboard flags
    uint8_t keyboardFlags() const { return keyboardFlags_; }  // 0040:0017
    void setKeyboardFlags(uint8_t flags) { keyboardFlags_ = flags; }
    bool capsLock() const { return (keyboardFlags_ & kCapsLockFlag) != 0; }
    uint16_t crtControllerPort() const;  // 0040:0063: 3D4h or 3B4h
    uint32_t timerTicks();               // 0040:006C, 18.2 a second; a timer read
    // The ticks counted since the run began at `micros` of the host's
    // monotonic time (before the wrap at midnight), and the moment of the next
    // one: what a host that sleeps through a timer wait wakes for.
    static uint64_t ticksAt(int64_t micros);
    static int64_t nextTickMicros(int64_t micros);
    uint16_t characterHeight() const { return characterHeight_; }  // 0040:0085
    // Byte-wise access, as code that peeks at 0040:offset does.
    uint8_t peekData(uint16_t offset);
    void pokeData(uint16_t offset, uint8_t value);

    // ROM and adapter memory holding the fonts; an address outside them is empty.
    std::span<const uint8_t> memoryAt(FarPointer address, size_t length) const;

    // Interrupt 10h.
    void setVideoMode(uint8_t mode);  // AH=00h: registers, palette, planes, font vector
    uint8_t videoMode() const { return mode_; }
    // AX=1123h/1124h: the graphics font of `height` (8, 14 or 16) becomes the
    // int 43h font and the character height.
    void setGraphicsFont(uint16_t height);
    void displayCombination(Registers& regs);  // AX=1A00h: AL=1Ah when supported, BL active code
    void egaConfiguration(Registers& regs);    // AH=12h BL=10h: BL unchanged when unsupported
    FarPointer characterTable(uint8_t bh);     // AX=1130h: 1 = int 43h vector, 2 = 8x14, 6 = 8x16
    void setPaletteRegister(uint8_t index, uint8_t value);                         // AX=1000h
    uint8_t paletteRegister(uint8_t index) const;                                  // AX=1007h
    void setColourRegister(uint8_t index, uint8_t r, uint8_t g, uint8_t b);        // AX=1010h
    void colourRegister(uint8_t index, uint8_t& r, uint8_t& g, uint8_t& b) const;  // AX=1015h

private:
    Pc& pc_;
    AdapterProfile profile_;
    uint8_t keyboardFlags_ = 0;
    uint16_t characterHeight_ = 16;
    uint8_t mode_ = kModeText80x25;
};

}  // namespace tamo
