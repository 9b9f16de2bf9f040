// SPDX-License-Identifier: GPL-2.0-or-later
// The attribute controller's 16 palette registers and the DAC behind them.
#include "platform/hardware/Vga.h"

namespace tamo {

namespace {

// The 64 colours of the EGA-compatible DAC table that 16-colour modes load:
// bits 2,1,0 add 2/3 of red, green, blue; bits 5,4,3 add 1/3 of each.
Rgb6 egaColour(int index) {
    auto level = [index](int primary, int secondary) {
        return static_cast<uint8_t>(((index >> primary) & 1) * 42 +
                                    ((index >> secondary) & 1) * 21);
    };
    return Rgb6{level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace

void Vga::setPaletteRegister(uint8_t index, uint8_t value) {
    // Palette registers hold 6 bits: the DAC index of a colour number.
    value &= 0x3F;
    uint8_t& reg = palette_[index & 15];
    if (reg == value) return;
    reg = value;
    ++generation_;
}

void Vga::setDac(uint8_t index, Rgb6 colour) {
    // DAC levels are 6 bits wide; the upper two bits of each byte are dropped.
    colour.r &= 0x3F;
    colour.g &= 0x3F;
    colour.b &= 0x3F;
    if (dac_[index] == colour) return;
    dac_[index] = colour;
    ++generation_;
}

void Vga::resetPalette() {
    static constexpr uint8_t kDefault[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) setPaletteRegister(static_cast<uint8_t>(i), kDefault[i]);
    // The 64-colour table repeats through the upper DAC entries, which 16-colour modes never show.
    for (int i = 0; i < 256; ++i) setDac(static_cast<uint8_t>(i), egaColour(i & 63));
}

std::array<uint8_t, 3> Vga::shownColour(uint8_t index) const {
    const Rgb6 c = dac_[palette_[index & 15]];
    auto to8 = [](uint8_t v) { return static_cast<uint8_t>(v * 255 / 63); };
    return {to8(c.r), to8(c.g), to8(c.b)};
}

}  // namespace tamo
