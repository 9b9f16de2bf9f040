// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The VGA adapter as the program programs it: four 64 KiB planes behind the
// sequencer and graphics controller, the attribute palette and the DAC, and the
// monochrome status port 3BAh of a Hercules-type card when one is fitted.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tamo {

struct Rgb6 {
    uint8_t r = 0, g = 0, b = 0;  // 6-bit DAC levels, 0..63
    friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// Graphics controller register indices (port 3CEh).
enum class GcIndex : uint8_t {
    SetReset = 0,
    EnableSetReset = 1,
    ColourCompare = 2,
    DataRotate = 3,  // bits 0-2 rotate count, bits 3-4 function (0 replace, 1 AND, 2 OR, 3 XOR)
    ReadMapSelect = 4,
    Mode = 5,  // bits 0-1 write mode, bit 3 read mode
    Miscellaneous = 6,
    ColourDontCare = 7,
    BitMask = 8,
};

// Sequencer register indices (port 3C4h).
enum class SeqIndex : uint8_t {
    Reset = 0,
    ClockingMode = 1,
    MapMask = 2,
    CharacterMap = 3,
    MemoryMode = 4
};

class Vga {
public:
    static constexpr uint32_t kPlaneSize = 65536;
    static constexpr int kBytesPerLine = 80;

    Vga();

    // Sequencer and graphics controller, written as index/data pairs.
    void writeSequencer(SeqIndex index, uint8_t value);
    uint8_t sequencer(SeqIndex index) const;
    // The bit mask changes for nearly every byte a routine writes; the other
    // registers change seldom, and each write of one works out the byte paths anew.
    void writeGraphics(GcIndex index, uint8_t value) {
        if (index == GcIndex::BitMask) {
            gc_[static_cast<size_t>(GcIndex::BitMask)] = value;
            return;
        }
        writeGraphicsRegister(index, value);
    }
    uint8_t graphics(GcIndex index) const;
    // Power-on values of both register files (what a mode set leaves).
    void resetRegisters();

    // Display memory at A000:offset, through the registers: reads load the four
    // latches and answer by the read mode; writes obey write modes 0-3, rotate,
    // function, set/reset, bit mask and map mask. Offsets wrap at 64 KiB.
    // Both are inline: the text routines and the picture decoders call them for
    // every byte they touch.
    uint8_t readByte(uint16_t offset);
    void writeByte(uint16_t offset, uint8_t value);
    uint8_t latch(int plane) const { return static_cast<uint8_t>(latches_ >> (8 * (plane & 3))); }

    // Fast path for the drawing services: straight into the planes.
    uint8_t planeByte(int plane, uint16_t offset) const { return planes_[plane & 3][offset]; }
    // A whole plane, read-only (hosts compare what is shown between frames).
    const std::array<uint8_t, kPlaneSize>& plane(int plane) const { return planes_[plane & 3]; }
    void setPlaneByte(int plane, uint16_t offset, uint8_t value) {
        uint8_t& cell = planes_[plane & 3][offset];
        generation_ += cell != value;  // no branch: decoders write bytes at random
        cell = value;
    }
    // Pixel of the 80-byte-a-line layout at display offset `base` (a page start).
    uint8_t pixel(int x, int y, uint16_t base = 0) const;
    void setPixel(int x, int y, uint8_t colour, uint16_t base = 0);
    void clearPlanes();

    // Attribute controller palette registers 0-15 (6-bit values) and the DAC.
    void setPaletteRegister(uint8_t index, uint8_t value);
    uint8_t paletteRegister(uint8_t index) const { return palette_[index & 15]; }
    void setDac(uint8_t index, Rgb6 colour);
    Rgb6 dac(uint8_t index) const { return dac_[index]; }
    // Palette registers 0-15 = 0,1,2,3,4,5,20,7,56..63 and the default DAC.
    void resetPalette();
    // What colour number `index` shows: palette register, then DAC, as 8-bit RGB.
    std::array<uint8_t, 3> shownColour(uint8_t index) const;

    // CRTC start address: the first byte shown (pages of the 640x350 mode).
    void setStartAddress(uint16_t offset);
    uint16_t startAddress() const { return startAddress_; }

    // Port 3BAh. Bit 7 toggles (vertical retrace of a Hercules-type card) only
    // when such a card is fitted beside the VGA; otherwise the port floats at FFh.
    void setHerculesPresent(bool present) { hercules_ = present; }
    uint8_t readMonochromeStatus();

    // Grows whenever a write changes a displayed byte or a colour; the hosts
    // present a frame only when it has moved.
    uint64_t generation() const { return generation_; }

private:
    // The byte paths work on the four planes at once, plane p in bits 8p-8p+7 of a
    // 32-bit word ("lanes"); these are the registers they need, in that form,
    // worked out whenever one of them is written.
    struct WritePath {
        uint8_t mode = 0;       // write mode 0-3
        uint8_t function = 0;   // 0 replace, 1 AND, 2 OR, 3 XOR
        uint8_t rotate = 0;     // rotate count 0-7
        uint32_t setReset = 0;  // set/reset: FF in the lane of each plane whose bit is 1
        uint32_t enable = 0;    // enable set/reset, as lanes
        uint32_t mapMask = 0;   // the planes written, as lanes
    };
    struct ReadPath {
        bool compare = false;  // read mode 1
        uint8_t shift = 0;     // read mode 0: 8 * read map select
        uint32_t colour = 0;   // colour compare, as lanes
        uint32_t care = 0;     // colour don't care, as lanes
    };
    // Bits 0-3 of `bits` as lanes: FF where the bit is 1, 00 where it is 0.
    static constexpr uint32_t lanes(uint8_t bits) {
        // Bit p moves to bit 8p (the four products never overlap), then fills its lane.
        return ((static_cast<uint32_t>(bits & 0x0F) * 0x00204081u) & 0x01010101u) * 0xFFu;
    }
    // One byte in all four lanes.
    static constexpr uint32_t everyLane(uint8_t byte) { return byte * 0x01010101u; }
    uint32_t planesAt(uint16_t offset) const {
        return static_cast<uint32_t>(planes_[0][offset]) |
               static_cast<uint32_t>(planes_[1][offset]) << 8 |
               static_cast<uint32_t>(planes_[2][offset]) << 16 |
               static_cast<uint32_t>(planes_[3][offset]) << 24;
    }
    void setPlanesAt(uint16_t offset, uint32_t value) {
        planes_[0][offset] = static_cast<uint8_t>(value);
        planes_[1][offset] = static_cast<uint8_t>(value >> 8);
        planes_[2][offset] = static_cast<uint8_t>(value >> 16);
        planes_[3][offset] = static_cast<uint8_t>(value >> 24);
    }
    void writeGraphicsRegister(GcIndex index, uint8_t value);
    void updatePaths();

    std::array<std::array<uint8_t, kPlaneSize>, 4> planes_{};
    uint32_t latches_ = 0;  // plane p's latch in lane p
    std::array<uint8_t, 5> seq_{};
    std::array<uint8_t, 9> gc_{};
    std::array<uint8_t, 16> palette_{};
    std::array<Rgb6, 256> dac_{};
    uint16_t startAddress_ = 0;
    bool hercules_ = false;
    uint16_t retraceCounter_ = 0;
    uint64_t generation_ = 0;
    WritePath write_;
    ReadPath read_;
};

inline uint8_t Vga::readByte(uint16_t offset) {
    // Every CPU read loads all four latches from the addressed byte.
    latches_ = planesAt(offset);
    // Read mode 0: the byte of the plane named by read map select.
    if (!read_.compare) return static_cast<uint8_t>(latches_ >> read_.shift);
    // Read mode 1: a bit is 1 where every plane not masked by colour don't care
    // matches its colour compare bit.
    uint32_t differ = (latches_ ^ read_.colour) & read_.care;
    differ |= differ >> 16;
    differ |= differ >> 8;
    return static_cast<uint8_t>(~differ);
}

inline void Vga::writeByte(uint16_t offset, uint8_t value) {
    const WritePath path = write_;
    const uint32_t latches = latches_;
    const auto rotated = static_cast<uint8_t>(
        path.rotate == 0 ? value : (value >> path.rotate) | (value << (8 - path.rotate)));
    uint8_t bitMask = gc_[static_cast<size_t>(GcIndex::BitMask)];
    uint32_t data = 0;
    switch (path.mode) {
        case 0:
            // Write mode 0: set/reset replaces the rotated byte on enabled planes.
            data = (everyLane(rotated) & ~path.enable) | (path.setReset & path.enable);
            break;
        case 1:
            // Write mode 1: the latches are written back unchanged (no bit of the
            // data gets through an empty mask).
            bitMask = 0;
            break;
        case 2:
            // Write mode 2: bit p of the value is the colour of every pixel of plane p.
            data = lanes(value);
            break;
        default:
            // Write mode 3: set/reset is the colour, through the ALU; the rotated
            // byte ANDed with the bit mask is the mask.
            data = path.setReset;
            bitMask &= rotated;
            break;
    }
    // The ALU: function 0 replaces, 1 ANDs, 2 ORs, 3 XORs the data with the latch.
    switch (path.function) {
        case 1:
            data &= latches;
            break;
        case 2:
            data |= latches;
            break;
        case 3:
            data ^= latches;
            break;
        default:
            break;
    }
    const uint32_t mask = everyLane(bitMask);
    const uint32_t result = (data & mask) | (latches & ~mask);
    // The map mask keeps the planes it does not name as they are.
    const uint32_t before = planesAt(offset);
    const uint32_t after = (result & path.mapMask) | (before & ~path.mapMask);
    generation_ += before != after;
    setPlanesAt(offset, after);
}

inline void Vga::setPixel(int x, int y, uint8_t colour, uint16_t base) {
    const auto offset = static_cast<uint16_t>(base + y * kBytesPerLine + (x >> 3));
    const int shift = 7 - (x & 7);
    const uint32_t bit = 0x01010101u << shift;
    const uint32_t before = planesAt(offset);
    const uint32_t after = (before & ~bit) | (lanes(colour) & bit);
    // The count moves once for every plane whose byte changed: only the pixel's
    // bit can have changed in a lane, so the lanes' sum of it is the count.
    generation_ += (((before ^ after) >> shift) * 0x01010101u) >> 24;
    setPlanesAt(offset, after);
}

}  // namespace tamo
