// SPDX-License-Identifier: GPL-2.0-or-later
// The SUBFONT members, each one font group, one style and one frame, and
// the drawing that all of them share.
#include "subfont/Subfont.h"

#include <array>
#include <span>

#include "common/Word16.h"
#include "platform/Pc.h"
#include "platform/bios/Bios.h"
#include "subfont/Styles.h"

namespace tamo {

using namespace subfont;

namespace {

// Draws strings character by character from bitmap fonts in the PC's memory. Each public member,
// generated by macro, bundles a font group, a style, a frame and its colours for drawMember. That
// function reads a glyph, paints the frame, has a Painter render the glyph as patterned lines,
// repeated shapes or a joined lattice, and then steps the position. The caller's x and y are moved
// in place, so they carry the position from one character to the next and back out. Glyphs come
// from the tables set at construction; GetRomFontTables keeps a separate 8x14 address.
struct Member {
    const FontGroup& group;
    const Style& style;
    Shape frame{};  // drawn before each character
};

// The colours and the lattice step a member was given.
struct Pen {
    // A field the member has no argument for stays 0, so a style that asks for Colour2 under a
    // one-colour pen draws in colour 0.
    int16_t colour = 0, colour2 = 0, colour3 = 0;
    int16_t sx = 0, sy = 0;
};

// KeyFace and KeyEdge ignore the pen. An ink without a case of its own falls back to the first
// colour.
int16_t inkColour(const Pen& pen, Ink ink) {
    switch (ink) {
        case Ink::Colour2:
            return pen.colour2;
        case Ink::Colour3:
            return pen.colour3;
        case Ink::KeyFace:
            return 7;
        case Ink::KeyEdge:
            return 15;
        case Ink::Colour:
        default:
            return pen.colour;
    }
}

// Column 0 is bit 7, so 0x81 has columns 0 and 7 set. The column must be 0 to 7.
bool columnSet(uint8_t row, int column) {
    return ((row >> (7 - column)) & 1) != 0;
}

// Holds references to the screen and the pen, so both must outlive it; drawMember makes one for
// each string.
class Painter {
public:
    Painter(Screen& screen, const Pen& pen) : screen_(screen), pen_(pen) {}

    void dab(const Dab& d, int x, int y) {
        const int colour = inkColour(pen_, d.ink);
        switch (d.kind) {
            case Dab::Kind::Pixel:
                screen_.pixel(x + d.x1, y + d.y1, colour);
                break;
            case Dab::Kind::Line:
                screen_.line(x + d.x1, y + d.y1, x + d.x2, y + d.y2, colour);
                break;
            case Dab::Kind::Box:
                screen_.box(x + d.x1, y + d.y1, x + d.x2, y + d.y2, colour);
                break;
            case Dab::Kind::FilledBox:
                screen_.fillBox(x + d.x1, y + d.y1, x + d.x2, y + d.y2, colour);
                break;
            case Dab::Kind::Circle:
                // Here x2 goes in without x added: it is a size, not an end point, and y2 is not
                // used.
                screen_.circle(x + d.x1, y + d.y1, d.x2, colour);
                break;
        }
    }
    // Dabs are painted in list order, so a later one covers an earlier one where they overlap.
    void shape(Shape shape, int x, int y) {
        for (const Dab& d : shape) dab(d, x, y);
    }

    // Each glyph row as styled lines carrying the row's bits.
    void lines(const FontGroup& group, const Style& style, std::span<const uint8_t> glyph, int x,
               int y) {
        // The group's lastRow must stay below the glyph's height, since the rows are indexed
        // without a check.
        const int first = style.wide ? group.firstWideRow : group.firstRow;
        const int span = style.wide ? group.wideSpan : group.narrowSpan;
        for (int r = first; r <= group.lastRow; ++r) {
            const uint8_t bits = glyph[static_cast<size_t>(r)];
            if (bits == 0) continue;
            // Narrow: bit 15 stays clear, so a line's first pixel is never painted.
            const uint16_t pattern =
                style.wide ? Subfont::DoubleBits(bits) : static_cast<uint16_t>(bits << 7);
            // With pitch 2 and first 3, row 5 lies 10 pixels down, or 4 when fromFirstRow is set.
            const int place = style.pitch * (style.fromFirstRow ? r - first : r);
            const int left = x + style.originX - (style.slanted ? r : 0);
            // The row is drawn once for each stroke, shifted by dx and dy. Later strokes paint
            // over earlier ones, so their order in the style matters.
            for (const Stroke& s : style.strokes) {
                // With topHalfInColour2 the strokes' own inks are ignored: rows 0 to 7 take
                // colour2, the rest colour.
                const Ink ink =
                    style.topHalfInColour2 ? (r <= 7 ? Ink::Colour2 : Ink::Colour) : s.ink;
                const int colour = inkColour(pen_, ink);
                // Upright text swaps the axes: place moves across the screen instead of down, and
                // rise plays no part.
                if (style.upright) {
                    // From the bottom up: glyph column c lands span-2-c pixels below the top.
                    const int column = left + place + s.dx;
                    const int top = y + style.originY + s.dy;
                    screen_.line(column, top + span - 1, column, top, colour, pattern);
                } else {
                    // The pattern starts at the left end, which lies rise pixels below the right
                    // end; a rise of 0 gives a level line.
                    const int lineY = y + style.originY + place + s.dy;
                    screen_.line(left + s.dx, lineY + style.rise, left + s.dx + span - 1, lineY,
                                 colour, pattern);
                }
            }
        }
    }

    // One shape for each set glyph pixel, left to right along each row.
    void cells(const FontGroup& group, const Style& style, std::span<const uint8_t> glyph, int x,
               int y) {
        for (int r = group.firstRow; r <= group.lastRow; ++r) {
            const uint8_t bits = glyph[static_cast<size_t>(r)];
            const int place = style.pitch * (style.fromFirstRow ? r - group.firstRow : r);
            for (int c = 0; c < 8; ++c) {
                if (!columnSet(bits, c)) continue;
                // With cellWidth 4, column 3 starts 12 pixels right of the origin. A slanted style
                // also moves row r left by r pixels.
                shape(style.cell, x + style.originX + style.cellWidth * c - (style.slanted ? r : 0),
                      y + style.originY + place);
            }
        }
    }

    // Each set pixel joined to its set neighbours on the left and in the row
    // above, on a lattice sx across and sy down.
    void lattice(const FontGroup& group, const Style& style, std::span<const uint8_t> glyph, int x,
                 int y) {
        // The glyph with a border of zeros: grid[r + 1][c + 1] is row r, column c.
        std::array<std::array<bool, 10>, 18> grid{};
        // The border spares the neighbour lookups any edge tests: column 0 finds nothing on its
        // left and column 7 nothing at its upper right. Rows before firstRow stay clear as well,
        // so the first row does not join upwards.
        for (int r = group.firstRow; r <= group.lastRow; ++r)
            for (int c = 0; c < 8; ++c)
                grid[static_cast<size_t>(r + 1)][static_cast<size_t>(c + 1)] =
                    columnSet(glyph[static_cast<size_t>(r)], c);
        const int sx = pen_.sx, sy = pen_.sy;
        // Looking only left and up draws each joint once, from its lower or right-hand pixel.
        for (int r = group.firstRow; r <= group.lastRow; ++r) {
            const auto& row = grid[static_cast<size_t>(r + 1)];
            // The grid is shifted by one, so index r is the row above row r, and index c within a
            // row is the left neighbour of column c.
            const auto& above = grid[static_cast<size_t>(r)];
            for (size_t c = 0; c < 8; ++c) {
                if (!row[c + 1]) continue;
                // With x = 100, y = 50, sx = 3 and sy = 2, row 4, column 2 gives px = 106, y1 = 58
                // and y0 = 56.
                const int px = x + sx * static_cast<int>(c), y1 = y + sy * r, y0 = y1 - sy;
                if (style.filled) {
                    filledStrokes(px, y0, y1, row[c], above[c + 1], above[c], above[c + 2]);
                } else {
                    outlineStrokes(style, px, y0, y1, row[c], above[c + 1], above[c], above[c + 2]);
                }
            }
        }
    }

private:
    // Straight joints take colour, diagonals colour2. The diagonals come last, so colour2 wins at
    // the shared point (px, y1).
    void outlineStrokes(const Style& style, int px, int y0, int y1, bool left, bool up, bool upLeft,
                        bool upRight) {
        const int sx = pen_.sx;
        // Without this dot a pixel with no set neighbours would leave no mark.
        if (style.marksCentre) screen_.pixel(px, y1, pen_.colour);
        if (left) screen_.line(px, y1, px - sx, y1, pen_.colour);
        if (up) screen_.line(px, y1, px, y0, pen_.colour);
        if (upLeft) screen_.line(px, y1, px - sx, y0, pen_.colour2);
        if (upRight) screen_.line(px, y1, px + sx, y0, pen_.colour2);
    }

    // Upward strokes are thickened to the left by sx, so px is their right edge.
    void filledStrokes(int px, int y0, int y1, bool left, bool up, bool upLeft, bool upRight) {
        const int sx = pen_.sx;
        if (up) screen_.fillBox(px - sx, y0, px, y1, pen_.colour);
        // A band of sx + 1 parallel lines (none for a negative step).
        if (upLeft)
            for (int k = 0; k <= sx; ++k) screen_.line(px - k, y1, px - sx - k, y0, pen_.colour);
        // Its upper end covers px to px + sx, the same width that the pixel at the upper right
        // uses for its own strokes.
        if (upRight)
            for (int k = 0; k <= sx; ++k) screen_.line(px - k, y1, px + sx - k, y0, pen_.colour);
        // Twice sx, because the left neighbour's strokes reach sx further left: px = 106 and sx =
        // 3 give a line from 106 to 100.
        if (left) screen_.line(px, y1, px - 2 * sx, y1, pen_.colour);
    }

    Screen& screen_;
    const Pen& pen_;
};

// The frame is painted before the glyph, so the glyph lies on top. Empty text draws nothing and
// leaves x and y as they were.
void drawMember(Pc& pc, const FontTables& tables, const Member& member, const std::string& text,
                int16_t& x, int16_t& y, int16_t dx, int16_t dy, const Pen& pen) {
    Painter painter(pc.screen(), pen);
    const FarPointer table = tables.*member.group.table;
    const int height = member.group.height;
    // The height must not exceed these 16 bytes, as rows is a view of this buffer and its length
    // sets how much is read.
    std::array<uint8_t, 16> glyph{};
    const std::span<uint8_t> rows(glyph.data(), static_cast<size_t>(height));
    for (const char ch : text) {
        // Without the cast, codes from 80h up could be negative and point before the table.
        const auto code = static_cast<uint8_t>(ch);
        // Row r of code k at table + height*k + r, inside the table's segment.
        const FarPointer at{table.segment, static_cast<uint16_t>(table.offset + height * code)};
        pc.memory().read(at, rows);
        painter.shape(member.frame, x, y);
        switch (member.style.look) {
            case Look::Lines:
                painter.lines(member.group, member.style, rows, x, y);
                break;
            case Look::Cells:
                painter.cells(member.group, member.style, rows, x, y);
                break;
            case Look::Lattice:
                painter.lattice(member.group, member.style, rows, x, y);
                break;
        }
        // The step wraps at 16 bits: 32760 + 10 becomes -32766.
        x = add16(x, dx);
        y = member.style.climbs ? sub16(y, dy) : add16(y, dy);
    }
}

}  // namespace

// The 8x14 and 8x16 addresses are asked for once, here; the members do not notice if the BIOS
// answers differently later.
Subfont::Subfont(Pc& pc)
    : pc_(pc), tables_{kFont8x8Address, pc.bios().characterTable(2), pc.bios().characterTable(6)} {}

// Each member draws with its group, its style and its frame.
#define SUBFONT_PEN_Colour \
    { .colour = colour }
#define SUBFONT_PEN_Colours2 \
    { .colour = colour, .colour2 = colour2 }
#define SUBFONT_PEN_Colours3 \
    { .colour = colour, .colour2 = colour2, .colour3 = colour3 }
#define SUBFONT_PEN_Outline \
    { .colour = colour, .colour2 = colour2, .sx = sx, .sy = sy }
#define SUBFONT_PEN_Filled \
    { .colour = colour, .sx = sx, .sy = sy }
// The last macro argument picks both the parameter list and the pen, so the two sets must use the
// same parameter names. textDrawn is called first because drawMember changes x and y.
#define SUBFONT_MEMBER(name, group, style, frame, arguments)                                    \
    void Subfont::name(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy, \
                       SUBFONT_ARGUMENTS_##arguments) {                                         \
        pc_.host().textDrawn(text, x, y);                                                       \
        drawMember(pc_, tables_, {group, style, frame}, text, x, y, dx, dy,                     \
                   SUBFONT_PEN_##arguments);                                                    \
    }
#include "subfont/Members.h"
#undef SUBFONT_MEMBER

// Bit k fills bits 2k and 2k + 1, so 0x81 becomes 0xC003. Anything above bit 7 of the argument is
// ignored.
uint16_t Subfont::DoubleBits(int16_t byte) {
    uint16_t result = 0;
    for (int k = 7; k >= 0; --k) {
        if ((static_cast<uint16_t>(byte) >> k) & 1) result |= static_cast<uint16_t>(3u << (2 * k));
    }
    return result;
}

void Subfont::GetRomFontTables(uint16_t& table14Segment, uint16_t& table14Offset,
                               uint16_t& graphicsSegment, uint16_t& graphicsOffset) {
    const FarPointer table14 = pc_.bios().characterTable(2);   // 1130h, BH=2
    const FarPointer graphics = pc_.bios().characterTable(1);  // 1130h, BH=1: int 43h
    table14Segment = table14.segment;
    table14Offset = table14.offset;
    graphicsSegment = graphics.segment;
    graphicsOffset = graphics.offset;
    // Only the 8x14 address is remembered, for table14Address; tables_ is left alone.
    table14Segment_ = table14.segment;
    table14Offset_ = table14.offset;
}

}  // namespace tamo
