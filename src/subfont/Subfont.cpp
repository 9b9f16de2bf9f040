// The SUBFONT members, each one font group, one style and one frame, and
// the drawing that all of them share.
#include "subfont/Subfont.h"

#include <array>
#include <span>

#include "platform/Bios.h"
#include "platform/Pc.h"
#include "subfont/Styles.h"
#include "subfont/Wrap16.h"

namespace tamo {

using namespace subfont;

namespace {

struct Member {
    const FontGroup& group;
    const Style& style;
    Shape frame{};  // drawn before each character
};

// The colours and the lattice step a member was given.
struct Pen {
    int16_t colour = 0, colour2 = 0, colour3 = 0;
    int16_t sx = 0, sy = 0;
};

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

struct Glyphs {
    FarPointer table;
    int height;
};

Glyphs glyphsOf(const FontTables& tables, Table table) {
    switch (table) {
        case Table::Rows8:
            return {tables.rows8, 8};
        case Table::Rows14:
            return {tables.rows14, 14};
        case Table::Rows16:
        default:
            return {tables.rows16, 16};
    }
}

bool columnSet(uint8_t row, int column) {
    return ((row >> (7 - column)) & 1) != 0;
}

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
                screen_.circle(x + d.x1, y + d.y1, d.x2, colour);
                break;
        }
    }
    void shape(Shape shape, int x, int y) {
        for (const Dab& d : shape) dab(d, x, y);
    }

    // Each glyph row as styled lines carrying the row's bits.
    void lines(const FontGroup& group, const Style& style, std::span<const uint8_t> glyph, int x,
               int y) {
        const int first = style.wide ? group.firstWideRow : group.firstRow;
        const int span = style.wide ? group.wideSpan : group.narrowSpan;
        for (int r = first; r <= group.lastRow; ++r) {
            const uint8_t bits = glyph[static_cast<size_t>(r)];
            if (bits == 0) continue;
            // Narrow: bit 15 stays clear, so a line's first pixel is never painted.
            const uint16_t pattern =
                style.wide ? Subfont::DoubleBits(bits) : static_cast<uint16_t>(bits << 7);
            const int place = style.pitch * (style.fromFirstRow ? r - first : r);
            const int left = x + style.originX - (style.slanted ? r : 0);
            for (const Stroke& s : style.strokes) {
                const Ink ink =
                    style.topHalfInColour2 ? (r <= 7 ? Ink::Colour2 : Ink::Colour) : s.ink;
                const int colour = inkColour(pen_, ink);
                if (style.upright) {
                    // From the bottom up: glyph column c lands span-2-c pixels below the top.
                    const int column = left + place + s.dx;
                    const int top = y + style.originY + s.dy;
                    screen_.line(column, top + span - 1, column, top, colour, pattern);
                } else {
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
        for (int r = group.firstRow; r <= group.lastRow; ++r)
            for (int c = 0; c < 8; ++c)
                grid[static_cast<size_t>(r + 1)][static_cast<size_t>(c + 1)] =
                    columnSet(glyph[static_cast<size_t>(r)], c);
        const int sx = pen_.sx, sy = pen_.sy;
        for (int r = group.firstRow; r <= group.lastRow; ++r) {
            const auto& row = grid[static_cast<size_t>(r + 1)];
            const auto& above = grid[static_cast<size_t>(r)];
            for (size_t c = 0; c < 8; ++c) {
                if (!row[c + 1]) continue;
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
    void outlineStrokes(const Style& style, int px, int y0, int y1, bool left, bool up, bool upLeft,
                        bool upRight) {
        const int sx = pen_.sx;
        if (style.marksCentre) screen_.pixel(px, y1, pen_.colour);
        if (left) screen_.line(px, y1, px - sx, y1, pen_.colour);
        if (up) screen_.line(px, y1, px, y0, pen_.colour);
        if (upLeft) screen_.line(px, y1, px - sx, y0, pen_.colour2);
        if (upRight) screen_.line(px, y1, px + sx, y0, pen_.colour2);
    }

    void filledStrokes(int px, int y0, int y1, bool left, bool up, bool upLeft, bool upRight) {
        const int sx = pen_.sx;
        if (up) screen_.fillBox(px - sx, y0, px, y1, pen_.colour);
        // A band of sx + 1 parallel lines (none for a negative step).
        if (upLeft)
            for (int k = 0; k <= sx; ++k) screen_.line(px - k, y1, px - sx - k, y0, pen_.colour);
        if (upRight)
            for (int k = 0; k <= sx; ++k) screen_.line(px - k, y1, px + sx - k, y0, pen_.colour);
        if (left) screen_.line(px, y1, px - 2 * sx, y1, pen_.colour);
    }

    Screen& screen_;
    const Pen& pen_;
};

void drawMember(Pc& pc, const FontTables& tables, const Member& member, const std::string& text,
                int16_t& x, int16_t& y, int16_t dx, int16_t dy, const Pen& pen) {
    Painter painter(pc.screen(), pen);
    const Glyphs glyphs = glyphsOf(tables, member.group.table);
    std::array<uint8_t, 16> glyph{};
    const std::span<uint8_t> rows(glyph.data(), static_cast<size_t>(glyphs.height));
    for (const char ch : text) {
        const auto code = static_cast<uint8_t>(ch);
        // Row r of code k at table + height*k + r, inside the table's segment.
        const FarPointer at{glyphs.table.segment,
                            static_cast<uint16_t>(glyphs.table.offset + glyphs.height * code)};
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
        x = add16(x, dx);
        y = member.style.climbs ? sub16(y, dy) : add16(y, dy);
    }
}

}  // namespace

Subfont::Subfont(Pc& pc)
    : pc_(pc), tables_{kFont8x8Address, pc.bios().characterTable(2), pc.bios().characterTable(6)} {}

// Plain.
void Subfont::DrawFontText(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kPlain}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14Text(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kPlain}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16Text(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kPlain}, text, x, y, dx, dy, {colour});
}

// Double height.
void Subfont::DrawFont8Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kTall2}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kTall2}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16Tall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kTall2}, text, x, y, dx, dy, {colour});
}

// Double height, slanted.
void Subfont::DrawFont8Tall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                   int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kTall2Italic}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14Tall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                    int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kTall2Italic}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16Tall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                    int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kTall2Italic}, text, x, y, dx, dy, {colour});
}

// Double height, thick.
void Subfont::DrawFont8Tall2Bold(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                 int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kTall2Bold}, text, x, y, dx, dy, {colour});
}

// Double height, two colours.
void Subfont::DrawFont14Tall2Duo(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                 int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows14, kTall2Duo}, text, x, y, dx, dy, {colour, colour2});
}

// Double height, sloping.
void Subfont::DrawFont16Tall2Slope(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                   int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows16, kTall2Slope}, text, x, y, dx, dy, {colour, colour2});
}

// Double height, framed.
void Subfont::DrawFont16Tall2Framed(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                    int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows16, kTall2, kFrame16Tall2}, text, x, y, dx, dy,
               {colour, colour2});
}

// Triple height.
void Subfont::DrawFont8Tall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kTall3}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14Tall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kTall3}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16Tall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                              int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kTall3}, text, x, y, dx, dy, {colour});
}

// Upwards.
void Subfont::DrawFont8Up(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                          int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kUp}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14Up(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kUp}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16Up(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                           int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kUp}, text, x, y, dx, dy, {colour});
}

// Upwards, double.
void Subfont::DrawFont8UpWide2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kUpWide2}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14UpWide2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kUpWide2}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16UpWide2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kUpWide2}, text, x, y, dx, dy, {colour});
}

// Upwards, triple.
void Subfont::DrawFont14UpWide3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kUpWide3}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16UpWide3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kUpWide3}, text, x, y, dx, dy, {colour});
}

// Wide.
void Subfont::DrawFont8Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                            int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kWide}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kWide}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16Wide(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kWide}, text, x, y, dx, dy, {colour});
}

// Wide, double height.
void Subfont::DrawFont8WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                 int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kWideTall2}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kWideTall2}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16WideTall2(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kWideTall2}, text, x, y, dx, dy, {colour});
}

// Wide, double height, two colours.
void Subfont::DrawFont14WideTall2Duo(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                     int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows14, kWideTall2Duo}, text, x, y, dx, dy, {colour, colour2});
}

void Subfont::DrawFont16WideTall2Duo(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                     int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows16, kWideTall2Duo}, text, x, y, dx, dy, {colour, colour2});
}

// Wide, double height, slanted.
void Subfont::DrawFont14WideTall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                        int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kWideTall2Italic}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16WideTall2Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                        int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kWideTall2Italic}, text, x, y, dx, dy, {colour});
}

// Wide, triple height.
void Subfont::DrawFont8WideTall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                 int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kWideTall3}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14WideTall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kWideTall3}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16WideTall3(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kWideTall3}, text, x, y, dx, dy, {colour});
}

// Wide, triple height, slanted.
void Subfont::DrawFont8WideTall3Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                       int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kWideTall3Italic}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14WideTall3Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                        int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kWideTall3Italic}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16WideTall3Italic(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                        int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kWideTall3Italic}, text, x, y, dx, dy, {colour});
}

// Wide, triple height, sloping.
void Subfont::DrawFont14WideTall3Slope(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                       int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kWideTall3Slope}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16WideTall3Slope(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                       int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kWideTall3Slope}, text, x, y, dx, dy, {colour});
}

// Wide, triple height, three colours.
void Subfont::DrawFont16WideTall3Trio(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                      int16_t dy, int16_t colour, int16_t colour2,
                                      int16_t colour3) {
    drawMember(pc_, tables_, {kRows16, kWideTall3Trio}, text, x, y, dx, dy,
               {colour, colour2, colour3});
}

// Wide, triple height, bold.
void Subfont::DrawFont8WideTall3Bold(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                     int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows8, kWideTall3Bold}, text, x, y, dx, dy, {colour, colour2});
}

// Key cap, wide.
void Subfont::DrawFont8WideKey(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kWideKey, kKeyCap8Wide}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont14WideKey(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2, int16_t colour3) {
    drawMember(pc_, tables_, {kRows14, kWideKey, kKeyCap14Wide}, text, x, y, dx, dy,
               {colour, colour2, colour3});
}

void Subfont::DrawFont16WideKey(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kWideKey, kKeyCap16Wide}, text, x, y, dx, dy, {colour});
}

// Dots.
void Subfont::DrawFont8Dots(const std::string& text, int16_t& x, int16_t& y, int16_t dx, int16_t dy,
                            int16_t colour, int16_t colour2, int16_t colour3) {
    drawMember(pc_, tables_, {kRows8, kDots}, text, x, y, dx, dy, {colour, colour2, colour3});
}

void Subfont::DrawFont14Dots(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour, int16_t colour2, int16_t colour3) {
    drawMember(pc_, tables_, {kRows14, kDots}, text, x, y, dx, dy, {colour, colour2, colour3});
}

void Subfont::DrawFont16Dots(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                             int16_t dy, int16_t colour, int16_t colour2, int16_t colour3) {
    drawMember(pc_, tables_, {kRows16, kDots}, text, x, y, dx, dy, {colour, colour2, colour3});
}

// Blocks with shadow.
void Subfont::DrawFont14Blocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows14, kBlocks}, text, x, y, dx, dy, {colour, colour2});
}

void Subfont::DrawFont16Blocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows16, kBlocks}, text, x, y, dx, dy, {colour, colour2});
}

// Key cap, blocks.
void Subfont::DrawFont14KeyBlocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kKeyBlocks, kKeyCap14Blocks}, text, x, y, dx, dy, {colour});
}

void Subfont::DrawFont16KeyBlocks(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                  int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kKeyBlocks, kKeyCap16Blocks}, text, x, y, dx, dy, {colour});
}

// Key cap, tall blocks.
void Subfont::DrawFont8KeyBlocksTall(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                     int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows8, kKeyBlocksTall, kKeyCap8BlocksTall}, text, x, y, dx, dy,
               {colour});
}

void Subfont::DrawFont14KeyBlocksTall(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                      int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows14, kKeyBlocksTall, kKeyCap14BlocksTall}, text, x, y, dx, dy,
               {colour});
}

void Subfont::DrawFont16KeyBlocksTall(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                      int16_t dy, int16_t colour) {
    drawMember(pc_, tables_, {kRows16, kKeyBlocksTall, kKeyCap16BlocksTall}, text, x, y, dx, dy,
               {colour});
}

// Bubbles.
void Subfont::DrawFont14Bubbles(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows14, kBubbles}, text, x, y, dx, dy, {colour, colour2});
}

void Subfont::DrawFont16Bubbles(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2) {
    drawMember(pc_, tables_, {kRows16, kBubbles}, text, x, y, dx, dy, {colour, colour2});
}

// Outline strokes.
void Subfont::DrawFont14Outline(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2, int16_t sx,
                                int16_t sy) {
    drawMember(pc_, tables_, {kRows14, kOutline}, text, x, y, dx, dy,
               {.colour = colour, .colour2 = colour2, .sx = sx, .sy = sy});
}

void Subfont::DrawFont16Outline(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                                int16_t dy, int16_t colour, int16_t colour2, int16_t sx,
                                int16_t sy) {
    drawMember(pc_, tables_, {kRows16, kOutlineMarked}, text, x, y, dx, dy,
               {.colour = colour, .colour2 = colour2, .sx = sx, .sy = sy});
}

// Filled strokes.
void Subfont::DrawFont14Filled(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour, int16_t sx, int16_t sy) {
    drawMember(pc_, tables_, {kRows14, kFilled}, text, x, y, dx, dy,
               {.colour = colour, .sx = sx, .sy = sy});
}

void Subfont::DrawFont16Filled(const std::string& text, int16_t& x, int16_t& y, int16_t dx,
                               int16_t dy, int16_t colour, int16_t sx, int16_t sy) {
    drawMember(pc_, tables_, {kRows16, kFilled}, text, x, y, dx, dy,
               {.colour = colour, .sx = sx, .sy = sy});
}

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
    table14Segment_ = table14.segment;
    table14Offset_ = table14.offset;
}

}  // namespace tamo
