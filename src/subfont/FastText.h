#pragma once
// The direct text routines: glyphs of the BIOS tables, or of a table the
// caller passes by segment and offset, written straight into the planar
// display memory a byte at a time through the VGA's set/reset and bit mask.
// Only the glyph's set pixels change; x and y come back advanced by n*dx and
// n*dy. Nothing is clipped: display offsets are 16-bit and wrap inside the
// planes, so a glyph past the right edge goes on at the left of the next scan
// lines and one past the bottom lands in the memory after the visible screen
// (and, further still, at the top of it).
#include <cstdint>
#include <string>

namespace tamo {

class Pc;
class Subfont;

class FastText {
public:
    // The 8x8 routines read the 8-row table `subfont` reads; the 8x14 routines
    // the table its GetRomFontTables last found.
    FastText(Pc& pc, const Subfont& subfont) : pc_(pc), subfont_(subfont) {}

    void FastText8(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                   int16_t colour);
    void FastText8Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);
    void FastText8WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                            int16_t colour);
    void FastText14(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                    int16_t colour);
    void FastText14Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                         int16_t colour);
    void FastText14Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);
    void FastText14WideLined2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour);
    void FastText14WideLined3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour);

    // An 8x16 table of the caller's: code k at tableOffset + 16k of tableSegment.
    void FastText16(uint16_t tableSegment, uint16_t tableOffset, const std::string& text,
                    int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour);
    void FastText16Tall2(uint16_t tableSegment, uint16_t tableOffset, const std::string& text,
                         int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour);
    void FastText16Wide(uint16_t tableSegment, uint16_t tableOffset, const std::string& text,
                        int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour);
    void FastText16WideLined2(uint16_t tableSegment, uint16_t tableOffset, const std::string& text,
                              int16_t& x, int16_t& y, int16_t dx, int16_t dy, int16_t colour);

    // A 16x24 table of the caller's at offset 0 of tableSegment: 48 bytes a
    // glyph, each row a little-endian word whose bit 15 is its leftmost pixel.
    // The second argument is not used.
    void FastText24(uint16_t tableSegment, uint16_t unused, const std::string& text, int16_t& x,
                    int16_t& y, int16_t dx, int16_t dy, int16_t colour);

private:
    Pc& pc_;
    const Subfont& subfont_;
};

}  // namespace tamo
