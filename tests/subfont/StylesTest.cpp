// SPDX-License-Identifier: GPL-2.0-or-later
// What each style draws of one glyph, worked out by hand: every member of the
// family with test glyphs of known rows, drawn at (100, 100), against the
// whole screen. Lines are counted from their left end (a vertical one from its
// first point), a narrow pattern is the glyph byte times 128, a wide one each
// bit doubled; sloping lines step as the screen's line drawing steps.
#include <functional>

#include "TextRig.h"

namespace tamo::testing {
namespace {

struct Case {
    const char* routine;
    const char* text;
    std::vector<int16_t> further;
    std::function<void(Expected&)> paint;  // what the screen holds afterwards
    int16_t dx = 0, dy = 0;
};
using Paint = Expected&;

void runCases(TextRig& rig, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " of '" + c.text + "'");
        rig.clear();
        rig.run(c.routine, c.text, 100, 100, c.further, c.dx, c.dy);
        Expected expected;
        c.paint(expected);
        EXPECT_EQ(rig.differences(expected), "");
    }
}

class Styles : public TextRig {};

// clang-format off

TEST_F(Styles, HorizontalNarrowLines) {
    // 'F' has row 5 = FF: seven pixels x+1..x+7 (eight, to x+8, in the 8x16 group).
    runCases(*this, {
        {"DrawFontText",          "F", {kA}, [](Paint e) { e.rect(101, 105, 107, 105, kA); }},
        {"DrawFont14Text",        "F", {kA}, [](Paint e) { e.rect(101, 105, 107, 105, kA); }},
        {"DrawFont16Text",        "F", {kA}, [](Paint e) { e.rect(101, 105, 108, 105, kA); }},
        {"DrawFont8Tall2",        "F", {kA}, [](Paint e) { e.rect(101, 110, 107, 111, kA); }},
        {"DrawFont14Tall2",       "F", {kA}, [](Paint e) { e.rect(101, 110, 107, 111, kA); }},
        {"DrawFont16Tall2",       "F", {kA}, [](Paint e) { e.rect(101, 110, 108, 111, kA); }},
        // Slanted: row 5 starts 5 pixels left.
        {"DrawFont8Tall2Italic",  "F", {kA}, [](Paint e) { e.rect(96, 110, 102, 111, kA); }},
        {"DrawFont14Tall2Italic", "F", {kA}, [](Paint e) { e.rect(96, 110, 102, 111, kA); }},
        {"DrawFont16Tall2Italic", "F", {kA}, [](Paint e) { e.rect(96, 110, 103, 111, kA); }},
        {"DrawFont8Tall2Bold",    "F", {kA}, [](Paint e) { e.rect(101, 110, 107, 112, kA); }},
        // Rows 4 and 5 of column 3: 108-110 and 110-112 meet in one stroke.
        {"DrawFont8Tall2Bold",    "V", {kA}, [](Paint e) { e.rect(104, 108, 104, 112, kA); }},
        {"DrawFont14Tall2Duo",    "F", {kA, kB},
         [](Paint e) { e.rect(101, 110, 107, 110, kA).rect(101, 111, 107, 111, kB); }},
        {"DrawFont8Tall3",        "F", {kA}, [](Paint e) { e.rect(101, 115, 107, 117, kA); }},
        {"DrawFont14Tall3",       "F", {kA}, [](Paint e) { e.rect(101, 115, 107, 117, kA); }},
        {"DrawFont16Tall3",       "F", {kA}, [](Paint e) { e.rect(101, 115, 108, 117, kA); }},
        // The box (98,100)-(110,132) in colour2, then the rows.
        {"DrawFont16Tall2Framed", "F", {kA, kB}, [](Paint e) {
             e.rect(98, 100, 110, 100, kB).rect(98, 132, 110, 132, kB);
             e.rect(98, 100, 98, 132, kB).rect(110, 100, 110, 132, kB);
             e.rect(101, 110, 108, 111, kA);
         }},
    });
}

TEST_F(Styles, SlopingLines) {
    runCases(*this, {
        // From (100,116) up to (108,110) and one line lower: the first pixel is never painted.
        {"DrawFont16Tall2Slope", "F", {kA, kB}, [](Paint e) {
             e.picture(101, 110, {".......A",
                                  "......AB",
                                  "....AAB.",
                                  "...ABB..",
                                  "..AB....",
                                  "AAB.....",
                                  "BB......"});
         }},
        // Three wide lines from (95, 119+j) up to (109, 115+j), a band three pixels deep.
        {"DrawFont14WideTall3Slope", "F", {kA}, [](Paint e) {
             e.rect(95, 119, 96, 121, kA).rect(97, 118, 100, 120, kA);
             e.rect(101, 117, 103, 119, kA).rect(104, 116, 107, 118, kA);
             e.rect(108, 115, 109, 117, kA);
         }},
        // The same to (110, 115+j): sixteen pixels.
        {"DrawFont16WideTall3Slope", "F", {kA}, [](Paint e) {
             e.rect(95, 119, 96, 121, kA).rect(97, 118, 100, 120, kA);
             e.rect(101, 117, 104, 119, kA).rect(105, 116, 108, 118, kA);
             e.rect(109, 115, 110, 117, kA);
         }},
    });
}

TEST_F(Styles, UprightLines) {
    // Row r becomes column x+r, drawn from y+7 (y+8) up; column c lands on
    // y+6-c (y+7-c), so the glyph turns a quarter turn anticlockwise.
    runCases(*this, {
        {"DrawFont8Up",       "F", {kA}, [](Paint e) { e.rect(105, 100, 105, 106, kA); }},
        {"DrawFont8Up",       "I", {kA}, [](Paint e) { e.pixel(105, 103, kA); }},
        {"DrawFont14Up",      "I", {kA}, [](Paint e) { e.pixel(105, 103, kA); }},
        {"DrawFont16Up",      "F", {kA}, [](Paint e) { e.rect(105, 100, 105, 107, kA); }},
        {"DrawFont16Up",      "I", {kA}, [](Paint e) { e.pixel(105, 104, kA); }},
        {"DrawFont8UpWide2",  "F", {kA}, [](Paint e) { e.rect(110, 100, 111, 106, kA); }},
        {"DrawFont14UpWide2", "F", {kA}, [](Paint e) { e.rect(110, 100, 111, 106, kA); }},
        {"DrawFont16UpWide2", "F", {kA}, [](Paint e) { e.rect(110, 100, 111, 107, kA); }},
        {"DrawFont14UpWide3", "F", {kA}, [](Paint e) { e.rect(115, 100, 117, 106, kA); }},
        {"DrawFont16UpWide3", "I", {kA}, [](Paint e) { e.rect(115, 104, 117, 104, kA); }},
    });
}

TEST_F(Styles, WideLines) {
    // Fifteen pixels x..x+14 (sixteen in the 8x16 group); bit 0 alone is x+14 (x+14, x+15).
    runCases(*this, {
        {"DrawFont8Wide",       "F", {kA}, [](Paint e) { e.rect(100, 105, 114, 105, kA); }},
        {"DrawFont14Wide",      "F", {kA}, [](Paint e) { e.rect(100, 105, 114, 105, kA); }},
        {"DrawFont16Wide",      "F", {kA}, [](Paint e) { e.rect(100, 105, 115, 105, kA); }},
        {"DrawFont8Wide",       "B", {kA}, [](Paint e) { e.pixel(114, 105, kA); }},
        {"DrawFont16Wide",      "B", {kA}, [](Paint e) { e.rect(114, 105, 115, 105, kA); }},
        {"DrawFont14Wide",      "P", {kA}, [](Paint e) { e.rect(106, 105, 109, 105, kA); }},
        {"DrawFont8WideTall2",  "F", {kA}, [](Paint e) { e.rect(100, 110, 114, 111, kA); }},
        {"DrawFont14WideTall2", "F", {kA}, [](Paint e) { e.rect(100, 110, 114, 111, kA); }},
        {"DrawFont14WideTall2", "B", {kA}, [](Paint e) { e.rect(114, 110, 114, 111, kA); }},
        {"DrawFont16WideTall2", "F", {kA}, [](Paint e) { e.rect(100, 110, 115, 111, kA); }},
        // Rows up to 7 in colour2, from 8 on in colour.
        {"DrawFont14WideTall2Duo", "F", {kA, kB}, [](Paint e) { e.rect(100, 110, 114, 111, kB); }},
        {"DrawFont14WideTall2Duo", "K", {kA, kB}, [](Paint e) { e.rect(100, 114, 114, 115, kB); }},
        {"DrawFont16WideTall2Duo", "G", {kA, kB}, [](Paint e) { e.rect(100, 116, 115, 117, kA); }},
        {"DrawFont14WideTall2Italic", "F", {kA}, [](Paint e) { e.rect(95, 110, 109, 111, kA); }},
        {"DrawFont16WideTall2Italic", "F", {kA}, [](Paint e) { e.rect(95, 110, 110, 111, kA); }},
        {"DrawFont8WideTall3",  "F", {kA}, [](Paint e) { e.rect(100, 115, 114, 117, kA); }},
        {"DrawFont14WideTall3", "F", {kA}, [](Paint e) { e.rect(100, 115, 114, 117, kA); }},
        // Columns 3 and 4: pixels x+6..x+9.
        {"DrawFont14WideTall3", "P", {kA}, [](Paint e) { e.rect(106, 115, 109, 117, kA); }},
        {"DrawFont16WideTall3", "F", {kA}, [](Paint e) { e.rect(100, 115, 115, 117, kA); }},
        {"DrawFont8WideTall3Italic",  "F", {kA}, [](Paint e) { e.rect(95, 115, 109, 117, kA); }},
        {"DrawFont14WideTall3Italic", "F", {kA}, [](Paint e) { e.rect(95, 115, 109, 117, kA); }},
        // Column 3 of row 4 (x+6-4) over column 3 of row 5 (x+6-5).
        {"DrawFont14WideTall3Italic", "V", {kA},
         [](Paint e) { e.rect(102, 112, 103, 114, kA).rect(101, 115, 102, 117, kA); }},
        {"DrawFont16WideTall3Italic", "F", {kA}, [](Paint e) { e.rect(95, 115, 110, 117, kA); }},
        {"DrawFont16WideTall3Trio", "F", {kA, kB, kC}, [](Paint e) {
             e.rect(100, 115, 115, 115, kA).rect(100, 116, 115, 116, kB);
             e.rect(100, 117, 115, 117, kC);
         }},
        // y+15 from x and y+16 from x+1 in colour; y+17 from x and from x+1 in colour2.
        {"DrawFont8WideTall3Bold", "F", {kA, kB}, [](Paint e) {
             e.rect(100, 115, 114, 115, kA).rect(101, 116, 115, 116, kA);
             e.rect(100, 117, 115, 117, kB);
         }},
    });
}

TEST_F(Styles, KeyCaps) {
    // The cap's face, its top edge and its right edge, then the glyph: two wide
    // lines a row from (x+2, y+2+2r) for 'F', or in the block members a 3x3
    // block for column 3 of row 5 of 'I' at (x+2+9, y+10), or y+15 in the tall
    // ones (y+18 in the 8x8 group, whose rows stand three pixels lower).
    struct Box {
        int x1, y1, x2, y2;
    };
    struct KeyCase {
        const char* routine;
        const char* text;
        std::vector<int16_t> further;
        int faceColour, edgeColour;
        Box face, top, right, glyph;
    } cases[] = {
        {"DrawFont8WideKey",  "F", {kA},         7,  15,
         {100, 100, 117, 119}, {101, 99, 117, 99},  {118, 100, 118, 118}, {102, 112, 116, 113}},
        {"DrawFont14WideKey", "F", {kA, kB, kC}, kB, kC,
         {100, 101, 117, 128}, {101, 100, 118, 100}, {118, 100, 118, 127}, {102, 112, 116, 113}},
        {"DrawFont16WideKey", "F", {kA},         7,  15,
         {100, 101, 117, 132}, {101, 100, 118, 100}, {118, 100, 118, 131}, {102, 112, 117, 113}},
        {"DrawFont14KeyBlocks",     "I", {kA},   7,  15,
         {100, 101, 126, 127}, {101, 100, 127, 100}, {127, 100, 127, 126}, {111, 110, 113, 112}},
        {"DrawFont16KeyBlocks",     "I", {kA},   7,  15,
         {100, 101, 126, 132}, {101, 100, 127, 100}, {127, 100, 127, 131}, {111, 110, 113, 112}},
        {"DrawFont8KeyBlocksTall",  "I", {kA},   7,  15,
         {100, 100, 125, 127}, {101, 99, 126, 99},  {126, 100, 126, 126}, {111, 118, 113, 120}},
        {"DrawFont14KeyBlocksTall", "I", {kA},   7,  15,
         {100, 101, 126, 141}, {101, 100, 127, 100}, {127, 100, 127, 140}, {111, 115, 113, 117}},
        {"DrawFont16KeyBlocksTall", "I", {kA},   7,  15,
         {100, 101, 126, 145}, {101, 100, 127, 100}, {127, 100, 127, 144}, {111, 115, 113, 117}},
    };
    for (const KeyCase& c : cases) {
        runCases(*this, {{c.routine, c.text, c.further, [&c](Paint e) {
                              e.rect(c.face.x1, c.face.y1, c.face.x2, c.face.y2, c.faceColour);
                              e.rect(c.top.x1, c.top.y1, c.top.x2, c.top.y2, c.edgeColour);
                              e.rect(c.right.x1, c.right.y1, c.right.x2, c.right.y2, c.edgeColour);
                              e.rect(c.glyph.x1, c.glyph.y1, c.glyph.x2, c.glyph.y2, kA);
                          }}});
    }
}

// Rings of radius 3 at (119,131) and (120,131) in colour2, then at (118,130)
// in colour, from (115,127).
const std::vector<std::string> kBubbles = {
    "..AAA....",
    ".A.BBAB..",
    "A.BB..AB.",
    "ABB...ABB",
    "ABB...ABB",
    ".AB..A.BB",
    "..AAA.BB.",
    "...BBBB..",
};

TEST_F(Styles, ShapesForEachSetPixel) {
    runCases(*this, {
        // Column 3 of row 5 at (x+9-5, y+15).
        {"DrawFont14Dots", "I", {kA, kB, kC},
         [](Paint e) { e.picture(104, 115, {"AA", "BC", "BC", ".C"}); }},
        {"DrawFont8Dots",  "P", {kA, kB, kC},
         [](Paint e) { e.picture(104, 115, {"AA.AA", "BC.BC", "BC.BC", ".C..C"}); }},
        {"DrawFont16Dots", "I", {kA, kB, kC},
         [](Paint e) { e.picture(104, 115, {"AA", "BC", "BC", ".C"}); }},
        // Two blocks side by side over their shadows.
        {"DrawFont14Blocks", "P", {kA, kB},
         [](Paint e) { e.rect(109, 115, 114, 117, kA).rect(109, 118, 114, 119, kB); }},
        // The lower block covers the shadow of the one above.
        {"DrawFont16Blocks", "V", {kA, kB},
         [](Paint e) { e.rect(109, 112, 111, 117, kA).rect(109, 118, 111, 119, kB); }},
        {"DrawFont14Bubbles", "I", {kA, kB}, [](Paint e) { e.picture(115, 127, kBubbles); }},
        {"DrawFont16Bubbles", "I", {kA, kB}, [](Paint e) { e.picture(115, 127, kBubbles); }},
    });
}

TEST_F(Styles, OutlineStrokes) {
    // Lattice 4 across, 3 down: column c of row r at (100+4c, 100+3r).
    runCases(*this, {
        {"DrawFont14Outline", "I", {kA, kB, 4, 3}, [](Paint) {}},
        {"DrawFont16Outline", "I", {kA, kB, 4, 3}, [](Paint e) { e.pixel(112, 115, kA); }},
        {"DrawFont14Outline", "V", {kA, kB, 4, 3}, [](Paint e) { e.rect(112, 112, 112, 115, kA); }},
        {"DrawFont16Outline", "V", {kA, kB, 4, 3}, [](Paint e) { e.rect(112, 112, 112, 115, kA); }},
        {"DrawFont14Outline", "P", {kA, kB, 4, 3}, [](Paint e) { e.rect(112, 115, 116, 115, kA); }},
        // The diagonals in colour2, over the lattice points' own pixels.
        {"DrawFont14Outline", "L", {kA, kB, 4, 3},
         [](Paint e) { e.picture(108, 112, {"B....", ".BB..", "...B.", "....B"}); }},
        {"DrawFont16Outline", "L", {kA, kB, 4, 3},
         [](Paint e) { e.picture(108, 112, {"B....", ".BB..", "...B.", "....B"}); }},
        {"DrawFont16Outline", "R", {kA, kB, 4, 3},
         [](Paint e) { e.picture(112, 112, {"....B", "...B.", ".BB..", "B...."}); }},
    });
}

TEST_F(Styles, FilledStrokes) {
    // Lattice 3 by 3: column 3 of row 5 at (109, 115), the row above at y 112.
    runCases(*this, {
        {"DrawFont14Filled", "I", {kA, 3, 3}, [](Paint) {}},
        // One line from the right pixel's point two steps left.
        {"DrawFont14Filled", "P", {kA, 3, 3}, [](Paint e) { e.rect(106, 115, 112, 115, kA); }},
        {"DrawFont16Filled", "P", {kA, 3, 3}, [](Paint e) { e.rect(106, 115, 112, 115, kA); }},
        {"DrawFont16Filled", "V", {kA, 3, 3}, [](Paint e) { e.rect(106, 112, 109, 115, kA); }},
        // A band of four diagonals: (109-k, 115) to (106-k, 112), k = 0..3.
        {"DrawFont14Filled", "L", {kA, 3, 3}, [](Paint e) {
             e.rect(103, 112, 106, 112, kA).rect(104, 113, 107, 113, kA);
             e.rect(105, 114, 108, 114, kA).rect(106, 115, 109, 115, kA);
         }},
        // (109-k, 115) to (112-k, 112).
        {"DrawFont16Filled", "R", {kA, 3, 3}, [](Paint e) {
             e.rect(109, 112, 112, 112, kA).rect(108, 113, 111, 113, kA);
             e.rect(107, 114, 110, 114, kA).rect(106, 115, 109, 115, kA);
         }},
    });
}

TEST_F(Styles, RowsEachGroupSkips) {
    // 'E' has rows 0, 13 and 15 set. The 8x14 group draws rows 1-12 only;
    // the 8x16 group skips row 0 except in the wide styles.
    runCases(*this, {
        {"DrawFontText",      "E", {kA}, [](Paint e) { e.rect(101, 100, 107, 100, kA); }},
        {"DrawFont14Text",    "E", {kA}, [](Paint) {}},
        {"DrawFont14Wide",    "E", {kA}, [](Paint) {}},
        {"DrawFont14Blocks",  "E", {kA, kB}, [](Paint) {}},
        {"DrawFont14Outline", "E", {kA, kB, 4, 3}, [](Paint) {}},
        {"DrawFont16Text",    "E", {kA},
         [](Paint e) { e.rect(101, 113, 108, 113, kA).rect(101, 115, 108, 115, kA); }},
        {"DrawFont16Wide",    "E", {kA}, [](Paint e) {
             e.rect(100, 100, 115, 100, kA).rect(100, 113, 115, 113, kA);
             e.rect(100, 115, 115, 115, kA);
         }},
        {"DrawFont16Up",      "E", {kA},
         [](Paint e) { e.rect(113, 100, 113, 107, kA).rect(115, 100, 115, 107, kA); }},
        {"DrawFont16Blocks",  "E", {kA, kB}, [](Paint e) {
             e.rect(100, 139, 123, 141, kA).rect(100, 142, 123, 143, kB);
             e.rect(100, 145, 123, 147, kA).rect(100, 148, 123, 149, kB);
         }},
        {"DrawFont16Outline", "E", {kA, kB, 4, 3},
         [](Paint e) { e.rect(100, 139, 128, 139, kA).rect(100, 145, 128, 145, kA); }},
        // Row 0 two pixels into the cap; row 15 runs out under it.
        {"DrawFont16WideKey", "E", {kA}, [](Paint e) {
             e.rect(100, 101, 117, 132, 7).rect(101, 100, 118, 100, 15);
             e.rect(118, 100, 118, 131, 15).rect(102, 102, 117, 103, kA);
             e.rect(102, 128, 117, 129, kA).rect(102, 132, 117, 133, kA);
         }},
    });
}

TEST_F(Styles, StepsOfDyThree) {
    // "II" with dx 0, dy 3: the upright and dotted members set the second 'I'
    // three pixels higher, all others three pixels lower.
    const std::vector<std::string> dot = {"AA", "BC", "BC", ".C"};
    runCases(*this, {
        {"DrawFontText",      "II", {kA}, [](Paint e) { e.pixel(104, 105, kA).pixel(104, 108, kA); },
         0, 3},
        {"DrawFont16Tall3",   "II", {kA},
         [](Paint e) { e.rect(104, 115, 104, 117, kA).rect(104, 118, 104, 120, kA); }, 0, 3},
        // Column 3 lands on y+6-3 in column x+5.
        {"DrawFont8Up",       "II", {kA}, [](Paint e) { e.pixel(105, 103, kA).pixel(105, 100, kA); },
         0, 3},
        {"DrawFont14UpWide3", "II", {kA},
         [](Paint e) { e.rect(115, 103, 117, 103, kA).rect(115, 100, 117, 100, kA); }, 0, 3},
        // The second dot's last row overdraws the first dot's top row.
        {"DrawFont16Dots",    "II", {kA, kB, kC},
         [&dot](Paint e) { e.picture(104, 115, dot).picture(104, 112, dot); }, 0, 3},
        {"DrawFont14Dots",    "II", {kA, kB, kC},
         [&dot](Paint e) { e.picture(104, 115, dot).picture(104, 112, dot); }, 0, 3},
    });
}

TEST_F(Styles, ShadowedText) {
    // Drawn in kA at (100, 100), then in kB at (101, 99): where the second
    // paints nothing, the first shows.
    struct ShadowCase {
        const char* routine;
        const char* text;
        std::function<void(Expected&)> paint;
    } cases[] = {
        {"DrawFont14Tall2", "F", [](Paint e) {
             e.rect(101, 110, 101, 110, kA).rect(101, 111, 107, 111, kA);
             e.rect(102, 109, 108, 110, kB);
         }},
        // Column 3 of rows 4 and 5, and the same one right and one up.
        {"DrawFontText", "V", [](Paint e) {
             e.rect(104, 104, 104, 105, kA).rect(105, 103, 105, 104, kB);
         }},
        {"DrawFont16Wide", "P", [](Paint e) {
             e.rect(106, 105, 109, 105, kA).rect(107, 104, 110, 104, kB);
         }},
    };
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.routine);
        clear();
        run(c.routine, c.text, 100, 100, {kA});
        run(c.routine, c.text, 101, 99, {kB});
        Expected expected;
        c.paint(expected);
        EXPECT_EQ(differences(expected), "");
    }
}

// clang-format on

}  // namespace
}  // namespace tamo::testing
