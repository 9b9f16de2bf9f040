#pragma once
// SUBFONT: strings drawn from the BIOS character bitmaps through the styled
// lines and shapes of the screen service, transparent background. Every member
// takes (text, x, y, dx, dy, colour), some further colours or a lattice step
// after them; it draws one character after another and hands x and y back
// advanced by n*dx and n*dy (the upright and dotted members subtract dy).
#include <cstdint>
#include <string>

#include "platform/FarPointer.h"

namespace tamo {

class Pc;

// Where the members find their glyphs: one byte a row, top row first, bit 7
// the leftmost pixel; code k at offset + height*k of the segment.
struct FontTables {
    FarPointer rows8;   // 8 bytes a glyph
    FarPointer rows14;  // 14 bytes a glyph
    FarPointer rows16;  // 16 bytes a glyph
};

class Subfont {
public:
    // The BIOS's tables: the 8x8 one at F000:FA6E, the 8x14 and 8x16 ones
    // where the video BIOS says (1130h, BH = 2 and BH = 6).
    explicit Subfont(Pc& pc);
    // Tables of the caller's own, in the PC's memory.
    Subfont(Pc& pc, const FontTables& tables) : pc_(pc), tables_(tables) {}
    const FontTables& tables() const { return tables_; }

    // Plain.
    void DrawFontText(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                      int16_t colour);
    void DrawFont14Text(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);
    void DrawFont16Text(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);

    // Double height.
    void DrawFont8Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);
    void DrawFont14Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                         int16_t colour);
    void DrawFont16Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                         int16_t colour);

    // Double height, slanted.
    void DrawFont8Tall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour);
    void DrawFont14Tall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour);
    void DrawFont16Tall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour);

    // Double height, thick.
    void DrawFont8Tall2Bold(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                            int16_t colour);

    // Double height, two colours.
    void DrawFont14Tall2Duo(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                            int16_t colour, int16_t colour2);

    // Double height, sloping.
    void DrawFont16Tall2Slope(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour, int16_t colour2);

    // Double height, framed.
    void DrawFont16Tall2Framed(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour, int16_t colour2);

    // Triple height.
    void DrawFont8Tall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);
    void DrawFont14Tall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                         int16_t colour);
    void DrawFont16Tall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                         int16_t colour);

    // Upwards.
    void DrawFont8Up(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                     int16_t colour);
    void DrawFont14Up(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                      int16_t colour);
    void DrawFont16Up(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                      int16_t colour);

    // Upwards, double.
    void DrawFont8UpWide2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour);
    void DrawFont14UpWide2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour);
    void DrawFont16UpWide2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour);

    // Upwards, triple.
    void DrawFont14UpWide3(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour);
    void DrawFont16UpWide3(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour);

    // Wide.
    void DrawFont8Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                       int16_t colour);
    void DrawFont14Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);
    void DrawFont16Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour);

    // Wide, double height.
    void DrawFont8WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                            int16_t colour);
    void DrawFont14WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour);
    void DrawFont16WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour);

    // Wide, double height, two colours.
    void DrawFont14WideTall2Duo(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2);
    void DrawFont16WideTall2Duo(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2);

    // Wide, double height, slanted.
    void DrawFont14WideTall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                   int16_t dy, int16_t colour);
    void DrawFont16WideTall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                   int16_t dy, int16_t colour);

    // Wide, triple height.
    void DrawFont8WideTall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                            int16_t colour);
    void DrawFont14WideTall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour);
    void DrawFont16WideTall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour);

    // Wide, triple height, slanted.
    void DrawFont8WideTall3Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour);
    void DrawFont14WideTall3Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                   int16_t dy, int16_t colour);
    void DrawFont16WideTall3Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                   int16_t dy, int16_t colour);

    // Wide, triple height, sloping.
    void DrawFont14WideTall3Slope(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour);
    void DrawFont16WideTall3Slope(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour);

    // Wide, triple height, three colours.
    void DrawFont16WideTall3Trio(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                 int16_t dy, int16_t colour, int16_t colour2, int16_t colour3);

    // Wide, triple height, bold.
    void DrawFont8WideTall3Bold(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2);

    // Key cap, wide.
    void DrawFont8WideKey(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour);
    void DrawFont14WideKey(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour, int16_t colour2, int16_t colour3);
    void DrawFont16WideKey(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour);

    // Dots.
    void DrawFont8Dots(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                       int16_t colour, int16_t colour2, int16_t colour3);
    void DrawFont14Dots(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour, int16_t colour2, int16_t colour3);
    void DrawFont16Dots(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                        int16_t colour, int16_t colour2, int16_t colour3);

    // Blocks with shadow.
    void DrawFont14Blocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour, int16_t colour2);
    void DrawFont16Blocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour, int16_t colour2);

    // Key cap, blocks.
    void DrawFont14KeyBlocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour);
    void DrawFont16KeyBlocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour);

    // Key cap, tall blocks.
    void DrawFont8KeyBlocksTall(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour);
    void DrawFont14KeyBlocksTall(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                 int16_t dy, int16_t colour);
    void DrawFont16KeyBlocksTall(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                 int16_t dy, int16_t colour);

    // Bubbles.
    void DrawFont14Bubbles(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour, int16_t colour2);
    void DrawFont16Bubbles(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour, int16_t colour2);

    // Outline strokes.
    void DrawFont14Outline(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour, int16_t colour2, int16_t sx, int16_t sy);
    void DrawFont16Outline(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour, int16_t colour2, int16_t sx, int16_t sy);

    // Filled strokes.
    void DrawFont14Filled(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour, int16_t sx, int16_t sy);
    void DrawFont16Filled(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour, int16_t sx, int16_t sy);

    // The wide pattern of a glyph byte: each of its low 8 bits doubled.
    static uint16_t DoubleBits(int16_t byte);
    // Video BIOS 1130h: BH=2 (8x14 table) and BH=1 (the current graphics font).
    void GetRomFontTables(uint16_t& table14Segment, uint16_t& table14Offset,
                          uint16_t& graphicsSegment, uint16_t& graphicsOffset);
    // The 8x14 table as GetRomFontTables last found it (0:0 before), for the
    // direct 8x14 text routines.
    FarPointer table14Address() const { return {table14Segment_, table14Offset_}; }

private:
    Pc& pc_;
    FontTables tables_;
    uint16_t table14Segment_ = 0, table14Offset_ = 0;
};

}  // namespace tamo
