// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What each SUBFONT member is: a font group (which character table, which of
// its rows, how long a line) and a style (what one glyph row becomes), plus
// the key cap or frame some members draw before each character. The members
// (Members.h) are each one group, one style and one frame from here.
#include <array>
#include <cstdint>
#include <span>

#include "subfont/Subfont.h"

namespace tamo::subfont {

// Where a colour comes from: one of the member's colour arguments, or the
// fixed grey face and white edges of most key caps.
enum class Ink : uint8_t { Colour, Colour2, Colour3, KeyFace, KeyEdge };

struct FontGroup {
    FarPointer FontTables::*table;  // which of the tables
    int height;                     // bytes a glyph
    int firstRow, lastRow;          // the glyph rows drawn
    int firstWideRow;               // the first row the wide-pattern styles draw
    int narrowSpan;                 // pixels of a line with the narrow pattern
    int wideSpan;                   // and with the wide one
};

// The 8x8 table draws all its rows; the 8x14 skips its first and last; the
// 8x16 skips its first except in the wide styles, and its narrow line is one
// pixel longer so that glyph column 7 shows.
inline constexpr FontGroup kRows8{&FontTables::rows8, 8, 0, 7, 0, 8, 15};
inline constexpr FontGroup kRows14{&FontTables::rows14, 14, 1, 12, 1, 8, 15};
inline constexpr FontGroup kRows16{&FontTables::rows16, 16, 1, 15, 0, 9, 16};

// One drawing primitive placed relative to an origin: a key cap's parts, a
// frame, or what one set glyph pixel becomes in the per-pixel styles.
struct Dab {
    enum class Kind : uint8_t { Pixel, Line, Box, FilledBox, Circle } kind;
    int8_t x1, y1;  // Circle: the centre
    int8_t x2, y2;  // Circle: x2 is the radius
    Ink ink;
};
using Shape = std::span<const Dab>;

constexpr Dab pixelAt(int8_t x, int8_t y, Ink ink) {
    return {Dab::Kind::Pixel, x, y, 0, 0, ink};
}
constexpr Dab lineFrom(int8_t x1, int8_t y1, int8_t x2, int8_t y2, Ink ink) {
    return {Dab::Kind::Line, x1, y1, x2, y2, ink};
}
constexpr Dab boxFrom(int8_t x1, int8_t y1, int8_t x2, int8_t y2, Ink ink) {
    return {Dab::Kind::Box, x1, y1, x2, y2, ink};
}
constexpr Dab filledBoxFrom(int8_t x1, int8_t y1, int8_t x2, int8_t y2, Ink ink) {
    return {Dab::Kind::FilledBox, x1, y1, x2, y2, ink};
}
constexpr Dab circleAt(int8_t x, int8_t y, int8_t radius, Ink ink) {
    return {Dab::Kind::Circle, x, y, radius, 0, ink};
}

// One styled line a glyph row draws, shifted from the row's place.
struct Stroke {
    int8_t dx, dy;
    Ink ink;
};

enum class Look : uint8_t {
    Lines,    // each glyph row is one or more lines with the row's bits as their pattern
    Cells,    // each set glyph pixel becomes a small shape of its own
    Lattice,  // set pixels joined to their set neighbours by strokes
};

struct Style {
    Look look = Look::Lines;

    // Lines: the wide pattern and span (else the narrow ones); upright lines
    // run from the bottom up, which turns the glyph a quarter turn anticlockwise;
    // a rising line's left end stands `rise` pixels below its right end.
    bool wide = false;
    bool upright = false;
    int8_t rise = 0;
    std::span<const Stroke> strokes{};
    // Rows 0-7 take colour2 and the rest colour, whatever the strokes say.
    bool topHalfInColour2 = false;

    // Lines and Cells: row r stands pitch*r below y (upright: right of x), each
    // row shifted r pixels to the left when slanted, everything moved by the origin.
    int8_t pitch = 1;
    bool slanted = false;
    int8_t originX = 0, originY = 0;
    // Rows counted from the group's first row drawn, so that every group's
    // first row lands in the same place.
    bool fromFirstRow = false;

    // Cells: glyph column c stands cellWidth*c right of x.
    int8_t cellWidth = 0;
    Shape cell{};

    // Lattice: filled strokes, else outline strokes; `marksCentre` paints each
    // set pixel's own lattice point first.
    bool filled = false;
    bool marksCentre = false;

    // The text climbs: y steps by -dy, so a positive dy runs it upwards.
    bool climbs = false;
};

// --- Lines ---------------------------------------------------------------------

inline constexpr Stroke kOneLine[] = {{0, 0, Ink::Colour}};
inline constexpr Stroke kTwoLines[] = {{0, 0, Ink::Colour}, {0, 1, Ink::Colour}};
inline constexpr Stroke kThreeLines[] = {
    {0, 0, Ink::Colour}, {0, 1, Ink::Colour}, {0, 2, Ink::Colour}};
inline constexpr Stroke kTwoLinesTwoColours[] = {{0, 0, Ink::Colour}, {0, 1, Ink::Colour2}};
inline constexpr Stroke kThreeLinesThreeColours[] = {
    {0, 0, Ink::Colour}, {0, 1, Ink::Colour2}, {0, 2, Ink::Colour3}};
// Two lines in colour, the second one pixel right, then two under them in colour2.
inline constexpr Stroke kBoldWithShadow[] = {
    {0, 0, Ink::Colour}, {1, 1, Ink::Colour}, {0, 2, Ink::Colour2}, {1, 2, Ink::Colour2}};
inline constexpr Stroke kTwoColumns[] = {{0, 0, Ink::Colour}, {1, 0, Ink::Colour}};
inline constexpr Stroke kThreeColumns[] = {
    {0, 0, Ink::Colour}, {1, 0, Ink::Colour}, {2, 0, Ink::Colour}};

inline constexpr Style kPlain{.strokes = kOneLine};
inline constexpr Style kTall2{.strokes = kTwoLines, .pitch = 2};
inline constexpr Style kTall2Italic{.strokes = kTwoLines, .pitch = 2, .slanted = true};
// A row's third line is the next row's first.
inline constexpr Style kTall2Bold{.strokes = kThreeLines, .pitch = 2};
inline constexpr Style kTall2Duo{.strokes = kTwoLinesTwoColours, .pitch = 2};
inline constexpr Style kTall2Slope{.rise = 6, .strokes = kTwoLinesTwoColours, .pitch = 2};
inline constexpr Style kTall3{.strokes = kThreeLines, .pitch = 3};

inline constexpr Style kUp{.upright = true, .strokes = kOneLine, .climbs = true};
inline constexpr Style kUpWide2{
    .upright = true, .strokes = kTwoColumns, .pitch = 2, .climbs = true};
inline constexpr Style kUpWide3{
    .upright = true, .strokes = kThreeColumns, .pitch = 3, .climbs = true};

inline constexpr Style kWide{.wide = true, .strokes = kOneLine};
inline constexpr Style kWideTall2{.wide = true, .strokes = kTwoLines, .pitch = 2};
inline constexpr Style kWideTall2Duo{
    .wide = true, .strokes = kTwoLines, .topHalfInColour2 = true, .pitch = 2};
inline constexpr Style kWideTall2Italic{
    .wide = true, .strokes = kTwoLines, .pitch = 2, .slanted = true};
inline constexpr Style kWideTall3{.wide = true, .strokes = kThreeLines, .pitch = 3};
inline constexpr Style kWideTall3Italic{
    .wide = true, .strokes = kThreeLines, .pitch = 3, .slanted = true};
inline constexpr Style kWideTall3Slope{
    .wide = true, .rise = 4, .strokes = kThreeLines, .pitch = 3, .slanted = true};
inline constexpr Style kWideTall3Trio{.wide = true, .strokes = kThreeLinesThreeColours, .pitch = 3};
inline constexpr Style kWideTall3Bold{.wide = true, .strokes = kBoldWithShadow, .pitch = 3};
// Inside its key cap, two pixels in from the cap's corner.
inline constexpr Style kWideKey{
    .wide = true, .strokes = kTwoLines, .pitch = 2, .originX = 2, .originY = 2};

// --- Cells: one shape for each set glyph pixel ----------------------------------

// A dot: two pixels in colour, two under the left one in colour2, three under
// the right one in colour3.
inline constexpr Dab kDot[] = {pixelAt(0, 0, Ink::Colour),  pixelAt(1, 0, Ink::Colour),
                               pixelAt(0, 1, Ink::Colour2), pixelAt(0, 2, Ink::Colour2),
                               pixelAt(1, 1, Ink::Colour3), pixelAt(1, 2, Ink::Colour3),
                               pixelAt(1, 3, Ink::Colour3)};
// A 3x3 block over a 3x2 shadow, which the next row's blocks cover again.
inline constexpr Dab kShadowedBlock[] = {filledBoxFrom(0, 0, 2, 2, Ink::Colour),
                                         filledBoxFrom(0, 3, 2, 4, Ink::Colour2)};
inline constexpr Dab kBlock[] = {filledBoxFrom(0, 0, 2, 2, Ink::Colour)};
// Two rings in colour2 one pixel apart, a ring in colour up and left of them.
inline constexpr Dab kBubble[] = {circleAt(1, 1, 3, Ink::Colour2), circleAt(2, 1, 3, Ink::Colour2),
                                  circleAt(0, 0, 3, Ink::Colour)};

inline constexpr Style kDots{
    .look = Look::Cells, .pitch = 3, .slanted = true, .cellWidth = 3, .cell = kDot, .climbs = true};
inline constexpr Style kBlocks{
    .look = Look::Cells, .pitch = 3, .cellWidth = 3, .cell = kShadowedBlock};
inline constexpr Style kKeyBlocks{
    .look = Look::Cells, .pitch = 2, .originX = 2, .cellWidth = 3, .cell = kBlock};
// The first row drawn stands three pixels into the cap in every group.
inline constexpr Style kKeyBlocksTall{.look = Look::Cells,
                                      .pitch = 3,
                                      .originX = 2,
                                      .originY = 3,
                                      .fromFirstRow = true,
                                      .cellWidth = 3,
                                      .cell = kBlock};
inline constexpr Style kBubbles{.look = Look::Cells, .pitch = 6, .cellWidth = 6, .cell = kBubble};

// --- Lattice: strokes between the lattice points of set pixels --------------------

inline constexpr Style kOutline{.look = Look::Lattice};
inline constexpr Style kOutlineMarked{.look = Look::Lattice, .marksCentre = true};
inline constexpr Style kFilled{.look = Look::Lattice, .filled = true};

// --- What some members draw before each character ---------------------------------

inline constexpr std::array<Dab, 0> kNone{};

// A key cap: its face, then its top edge, then its right edge, each a
// rectangle from (x1, y1) to (x2, y2); the face grey and the edges white
// unless the member takes their colours.
struct Corners {
    int8_t x1, y1, x2, y2;
};
constexpr std::array<Dab, 3> keyCap(Corners face, Corners top, Corners right,
                                    Ink faceInk = Ink::KeyFace, Ink edgeInk = Ink::KeyEdge) {
    return {filledBoxFrom(face.x1, face.y1, face.x2, face.y2, faceInk),
            lineFrom(top.x1, top.y1, top.x2, top.y2, edgeInk),
            lineFrom(right.x1, right.y1, right.x2, right.y2, edgeInk)};
}

// clang-format off
inline constexpr auto kCap8Wide        = keyCap({0, 0, 17, 19}, {1, -1, 17, -1}, {18, 0, 18, 18});
// The one key cap in the caller's colours: face colour2, edges colour3.
inline constexpr auto kCap14Wide       = keyCap({0, 1, 17, 28}, {1, 0, 18, 0},   {18, 0, 18, 27},
                                                Ink::Colour2, Ink::Colour3);
inline constexpr auto kCap16Wide       = keyCap({0, 1, 17, 32}, {1, 0, 18, 0},   {18, 0, 18, 31});
inline constexpr auto kCap8BlocksTall  = keyCap({0, 0, 25, 27}, {1, -1, 26, -1}, {26, 0, 26, 26});
inline constexpr auto kCap14Blocks     = keyCap({0, 1, 26, 27}, {1, 0, 27, 0},   {27, 0, 27, 26});
inline constexpr auto kCap14BlocksTall = keyCap({0, 1, 26, 41}, {1, 0, 27, 0},   {27, 0, 27, 40});
inline constexpr auto kCap16Blocks     = keyCap({0, 1, 26, 32}, {1, 0, 27, 0},   {27, 0, 27, 31});
inline constexpr auto kCap16BlocksTall = keyCap({0, 1, 26, 45}, {1, 0, 27, 0},   {27, 0, 27, 44});
// clang-format on

// A thin frame round a double-height 8x16 character.
inline constexpr std::array<Dab, 1> kFrame16Tall2{boxFrom(-2, 0, 10, 32, Ink::Colour2)};

}  // namespace tamo::subfont
