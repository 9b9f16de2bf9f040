// SPDX-License-Identifier: GPL-2.0-or-later
// Interrupt 10h: mode set, adapter identification, character tables, palette.
#include <cstring>

#include "platform/Pc.h"
#include "platform/bios/Bios.h"
#include "platform/bios/RomFonts.h"

namespace tamo {

void Bios::setVideoMode(uint8_t mode) {
    Vga& vga = pc_.vga();
    mode_ = mode;
    // A mode set reprograms the registers, reloads the palette and blanks display memory.
    vga.resetRegisters();
    vga.resetPalette();
    vga.clearPlanes();
    vga.setStartAddress(0);
    switch (mode) {
        case kModeVga640x480:
            setGraphicsFont(16);
            break;
        case kModeEga640x350:
            setGraphicsFont(14);
            break;
        default:
            // Text mode: the 8x16 character generator; int 43h keeps the 8x8 font for CGA modes.
            characterHeight_ = 16;
            pc_.interrupts().set(intvec::kGraphicsFont, InterruptVector{kFont8x8Address, {}});
            break;
    }
}

void Bios::setGraphicsFont(uint16_t height) {
    const FarPointer font = height >= 16   ? kFont8x16Address
                            : height >= 14 ? kFont8x14Address
                                           : kFont8x8Address;
    characterHeight_ = height >= 16 ? 16 : height >= 14 ? 14 : 8;
    pc_.interrupts().set(intvec::kGraphicsFont, InterruptVector{font, {}});
}

std::span<const uint8_t> Bios::memoryAt(FarPointer address, size_t length) const {
    struct Region {
        FarPointer start;
        const uint8_t* data;
        size_t size;
    };
    const Region regions[] = {
        {kFont8x8Address, romfonts::kFont8x8.data(), romfonts::kFont8x8.size()},
        {kFont8x14Address, romfonts::kFont8x14.data(), romfonts::kFont8x14.size()},
        {kFont8x16Address, romfonts::kFont8x16.data(), romfonts::kFont8x16.size()},
    };
    const uint32_t at = linear(address);
    for (const Region& r : regions) {
        const uint32_t start = linear(r.start);
        if (at < start || at >= start + r.size) continue;
        const size_t from = at - start;
        const size_t n = std::min(length, r.size - from);
        return {r.data + from, n};
    }
    return {};
}

void Bios::displayCombination(Registers& regs) {
    // AX=1A00h exists on VGA and MCGA BIOSes only; others leave AL alone.
    switch (profile_) {
        case AdapterProfile::Vga:
            regs.setAl(0x1A);
            regs.bx = 0x0008;  // active: VGA with analog colour display, no second display
            break;
        case AdapterProfile::VgaHercules:
            regs.setAl(0x1A);
            regs.bx = 0x0108;  // active VGA colour, inactive monochrome (MDA/Hercules)
            break;
        case AdapterProfile::Mcga:
            regs.setAl(0x1A);
            regs.bx = 0x000B;  // MCGA with analog monochrome display
            break;
        case AdapterProfile::Ega:
        case AdapterProfile::None:
            break;
    }
}

void Bios::egaConfiguration(Registers& regs) {
    if ((regs.bx & 0xFF) != 0x10) return;
    // AH=12h BL=10h answers on EGA and VGA BIOSes; elsewhere BL comes back as 10h.
    switch (profile_) {
        case AdapterProfile::Vga:
        case AdapterProfile::VgaHercules:
        case AdapterProfile::Ega:
            regs.bx = 0x0003;  // BH = 0 colour mode, BL = 3 (256 KiB)
            regs.cx = 0x0009;  // CH = no feature bits, CL = switches 1001b: enhanced colour display
            break;
        case AdapterProfile::Mcga:
        case AdapterProfile::None:
            break;
    }
}

FarPointer Bios::characterTable(uint8_t bh) {
    switch (bh) {
        case 0:
            return pc_.interrupts().get(intvec::kUpperCharacters).address;
        case 1:
            return pc_.interrupts().get(intvec::kGraphicsFont).address;
        case 2:
            return kFont8x14Address;
        case 3:
            return kFont8x8Address;
        case 4:
            return FarPointer{kFont8x8Address.segment,
                              static_cast<uint16_t>(kFont8x8Address.offset + 0x400)};
        case 6:
            return kFont8x16Address;
        default:
            return FarPointer{};  // the 9-dot alternates are not fitted
    }
}

void Bios::setPaletteRegister(uint8_t index, uint8_t value) {
    pc_.vga().setPaletteRegister(index, value);
}

uint8_t Bios::paletteRegister(uint8_t index) const {
    return pc_.vga().paletteRegister(index);
}

void Bios::setColourRegister(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    pc_.vga().setDac(index, Rgb6{r, g, b});
}

void Bios::colourRegister(uint8_t index, uint8_t& r, uint8_t& g, uint8_t& b) const {
    const Rgb6 c = pc_.vga().dac(index);
    r = c.r;
    g = c.g;
    b = c.b;
}

}  // namespace tamo
