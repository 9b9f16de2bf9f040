#pragma once
// The VGA adapter as the program programs it: four 64 KiB planes behind the
// sequencer and graphics controller, the attribute palette and the DAC, and the
// monochrome status port 3BAh of a Hercules-type card when one is fitted.
#include <array>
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
    void writeGraphics(GcIndex index, uint8_t value);
    uint8_t graphics(GcIndex index) const;
    // Power-on values of both register files (what a mode set leaves).
    void resetRegisters();

    // Display memory at A000:offset, through the registers: reads load the four
    // latches and answer by the read mode; writes obey write modes 0-3, rotate,
    // function, set/reset, bit mask and map mask. Offsets wrap at 64 KiB.
    uint8_t readByte(uint16_t offset);
    void writeByte(uint16_t offset, uint8_t value);
    uint8_t latch(int plane) const { return latches_[plane & 3]; }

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
    std::array<std::array<uint8_t, kPlaneSize>, 4> planes_{};
    std::array<uint8_t, 4> latches_{};
    std::array<uint8_t, 5> seq_{};
    std::array<uint8_t, 9> gc_{};
    std::array<uint8_t, 16> palette_{};
    std::array<Rgb6, 256> dac_{};
    uint16_t startAddress_ = 0;
    bool hercules_ = false;
    uint16_t retraceCounter_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace tamo
