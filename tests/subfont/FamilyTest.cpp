// SPDX-License-Identifier: GPL-2.0-or-later
// What holds across the whole family and the direct routines: pixels per
// glyph row in every group, the steps from character to character, spaces,
// transparency and the screen's edges.
#include <algorithm>
#include <functional>
#include <set>

#include "TextRig.h"

namespace tamo::testing {
namespace {

class Family : public TextRig {
public:
    int paintedPixels() {
        const auto pixels = snapshot();
        return static_cast<int>(
            std::count_if(pixels.begin(), pixels.end(), [](uint8_t c) { return c != kPaper; }));
    }
    // The routine's further arguments: colours from `colours` in turn, 3 for sx and sy.
    static std::vector<int16_t> arguments(const TextRoutine& r, std::vector<int16_t> colours) {
        std::vector<int16_t> out;
        size_t next = 0;
        for (std::string_view name : r.further)
            out.push_back(name == "sx" || name == "sy" ? int16_t{3} : colours.at(next++));
        return out;
    }
    TextCall runOnRom(const TextRoutine& r, const std::string& text, int16_t x, int16_t y,
                      std::vector<int16_t> further, int16_t dx, int16_t dy) {
        TextCall call{text, x, y, dx, dy, std::move(further)};
        TextRoutines on{*rom, *romFast, pc.bios().characterTable(6), 0x3000};
        r.run(on, call);
        return call;
    }
};

TEST_F(Family, PixelsOfAGlyphRowInEveryGroup) {
    // A row of FF, of bit 0 alone and of 81 (the two end columns): a narrow
    // line of 8 drops column 7 and its own first pixel, one of 9 keeps all
    // eight; a wide line of 15 keeps only the first half of column 7.
    struct Case {
        const char* routine;
        int full, bit0, ends;
    } cases[] = {
        {"DrawFontText", 7, 0, 1},
        {"DrawFont14Text", 7, 0, 1},
        {"DrawFont16Text", 8, 1, 2},
        {"DrawFont8Tall2", 14, 0, 2},
        {"DrawFont14Tall2", 14, 0, 2},
        {"DrawFont16Tall2", 16, 2, 4},
        {"DrawFont8Tall2Italic", 14, 0, 2},
        {"DrawFont14Tall2Italic", 14, 0, 2},
        {"DrawFont16Tall2Italic", 16, 2, 4},
        {"DrawFont8Tall2Bold", 21, 0, 3},
        {"DrawFont14Tall2Duo", 14, 0, 2},
        {"DrawFont16Tall2Slope", 16, 2, 4},
        {"DrawFont8Tall3", 21, 0, 3},
        {"DrawFont14Tall3", 21, 0, 3},
        {"DrawFont16Tall3", 24, 3, 6},
        {"DrawFont8Up", 7, 0, 1},
        {"DrawFont14Up", 7, 0, 1},
        {"DrawFont16Up", 8, 1, 2},
        {"DrawFont8UpWide2", 14, 0, 2},
        {"DrawFont14UpWide2", 14, 0, 2},
        {"DrawFont16UpWide2", 16, 2, 4},
        {"DrawFont14UpWide3", 21, 0, 3},
        {"DrawFont16UpWide3", 24, 3, 6},
        {"DrawFont8Wide", 15, 1, 3},
        {"DrawFont14Wide", 15, 1, 3},
        {"DrawFont16Wide", 16, 2, 4},
        {"DrawFont8WideTall2", 30, 2, 6},
        {"DrawFont14WideTall2", 30, 2, 6},
        {"DrawFont16WideTall2", 32, 4, 8},
        {"DrawFont14WideTall2Duo", 30, 2, 6},
        {"DrawFont16WideTall2Duo", 32, 4, 8},
        {"DrawFont14WideTall2Italic", 30, 2, 6},
        {"DrawFont16WideTall2Italic", 32, 4, 8},
        {"DrawFont8WideTall3", 45, 3, 9},
        {"DrawFont14WideTall3", 45, 3, 9},
        {"DrawFont16WideTall3", 48, 6, 12},
        {"DrawFont8WideTall3Italic", 45, 3, 9},
        {"DrawFont14WideTall3Italic", 45, 3, 9},
        {"DrawFont16WideTall3Italic", 48, 6, 12},
        {"DrawFont14WideTall3Slope", 45, 3, 9},
        {"DrawFont16WideTall3Slope", 48, 6, 12},
        {"DrawFont16WideTall3Trio", 48, 6, 12},
        // The second line starts one pixel right and the third row is two lines in one.
        {"DrawFont8WideTall3Bold", 46, 4, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        const TextRoutine* r = findTextRoutine(c.routine);
        ASSERT_NE(r, nullptr);
        const std::pair<const char*, int> glyphs[] = {{"F", c.full}, {"B", c.bit0}, {"W", c.ends}};
        for (const auto& [text, count] : glyphs) {
            clear();
            run(c.routine, text, 200, 200, arguments(*r, {kA, kB, kC}));
            EXPECT_EQ(paintedPixels(), count) << "glyph " << text;
        }
    }
}

// The members that run their text upwards: y steps by -dy.
const std::set<std::string_view> kClimbing = {
    "DrawFont8Up",       "DrawFont14Up",      "DrawFont16Up",      "DrawFont8UpWide2",
    "DrawFont14UpWide2", "DrawFont16UpWide2", "DrawFont14UpWide3", "DrawFont16UpWide3",
    "DrawFont8Dots",     "DrawFont14Dots",    "DrawFont16Dots",
};

TEST_F(Family, StepsFromCharacterToCharacter) {
    struct Case {
        const char* name;
        std::string text;
        int16_t dx, dy;
        int steps;
    } cases[] = {
        {"Empty", "", 5, 3, 0},
        {"TwoGlyphs", "FI", 5, 3, 2},
        {"ThreeSpaces", "   ", 7, 3, 3},
        {"NegativeSteps", "FIP", -4, -2, 3},
    };
    for (const TextRoutine& r : textRoutines()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + " " + c.name);
            clear();
            const TextCall call = run(r.name, c.text, 300, 200, arguments(r, {kA, kB, kC}), c.dx,
                                      c.dy, {0x1000, 0x1800}, 0x3000);
            const int sign = kClimbing.count(r.name) ? -1 : 1;
            EXPECT_EQ(call.x, 300 + c.steps * c.dx);
            EXPECT_EQ(call.y, 200 + sign * c.steps * c.dy);
        }
    }
}

TEST_F(Family, SpacesAndEmptyTextPaintNoGlyph) {
    // Blank glyphs paint nothing; a member with a key cap or a frame still
    // draws it for each character, in its own colours only.
    for (const TextRoutine& r : textRoutines()) {
        for (const std::string text : {"", "   "}) {
            SCOPED_TRACE(std::string(r.name) + " '" + text + "'");
            clear();
            run(r.name, text, 300, 200, arguments(r, {kA, kB, kC}), 40, 0, {0x1000, 0x1800},
                0x3000);
            bool seen[16] = {};
            for (const uint8_t c : snapshot()) seen[c] = true;
            std::set<int> colours;
            for (int c = 0; c < 16; ++c)
                if (seen[c]) colours.insert(c);
            colours.erase(kPaper);
            const std::string_view name = r.name;
            const bool framed = name.find("Key") != std::string_view::npos ||
                                name.find("Framed") != std::string_view::npos;
            if (text.empty() || !framed) {
                EXPECT_TRUE(colours.empty());
            } else if (name == "DrawFont14WideKey") {
                EXPECT_EQ(colours, (std::set<int>{kB, kC}));  // its face and edges
            } else if (name == "DrawFont16Tall2Framed") {
                EXPECT_EQ(colours, (std::set<int>{kB}));
            } else {
                EXPECT_EQ(colours, (std::set<int>{7, 15}));
            }
        }
    }
}

TEST_F(Family, OnlySetPixelsArePainted) {
    // Text in one set of colours, then again one pixel right and up in
    // another: wherever the second paints nothing the first shows through.
    for (const TextRoutine& r : textRoutines()) {
        SCOPED_TRACE(r.name);
        const auto first = arguments(r, {kA, kB, kC});
        const auto second = arguments(r, {10, 11, 13});
        auto draw = [&](bool one, bool two) {
            clear();
            if (one) runOnRom(r, "Tamo", 200, 150, first, 17, 0);
            if (two) runOnRom(r, "Tamo", 201, 149, second, 17, 0);
            return snapshot();
        };
        const auto onlyFirst = draw(true, false), onlySecond = draw(false, true);
        const auto both = draw(true, true);
        ASSERT_NE(onlyFirst, draw(false, false));
        for (size_t i = 0; i < both.size(); ++i) {
            const uint8_t want = onlySecond[i] != kPaper ? onlySecond[i] : onlyFirst[i];
            ASSERT_EQ(both[i], want) << "at (" << i % 640 << "," << i / 640 << ")";
        }
    }
}

TEST_F(Family, ClippedAtEveryEdge) {
    // Drawn partly off the screen, a member paints exactly the part of its
    // picture that is still on it.
    struct Shift {
        const char* edge;
        int dx, dy;
    } shifts[] = {{"Left", -310, 0},
                  {"Top", 0, -215},
                  {"Right", 325, 0},
                  {"Bottom", 0, 265},
                  {"TopLeft", -305, -210}};
    for (const TextRoutine& r : textRoutines()) {
        if (r.direct) continue;  // those write where they are told, unclipped
        SCOPED_TRACE(r.name);
        const auto further = arguments(r, {kA, kB, kC});
        clear();
        runOnRom(r, "Ag%", 300, 220, further, 20, 0);
        const auto whole = snapshot();
        for (const Shift& s : shifts) {
            SCOPED_TRACE(s.edge);
            clear();
            runOnRom(r, "Ag%", static_cast<int16_t>(300 + s.dx), static_cast<int16_t>(220 + s.dy),
                     further, 20, 0);
            Expected expected;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const uint8_t c = whole[static_cast<size_t>(y * 640 + x)];
                    if (c != kPaper) expected.pixel(x + s.dx, y + s.dy, c);
                }
            ASSERT_EQ(differences(expected), "");
        }
    }
}

TEST_F(Family, EdgeCutsWorkedOut) {
    struct Case {
        const char* name;
        const char* routine;
        const char* text;
        int16_t x, y;
        std::function<void(Expected&)> paint;
    } cases[] = {
        // Column 3 is pattern pixels 6 and 7 of a line that starts at x = -6:
        // the pattern counts from the line's own end, not from the edge.
        {"PatternFromTheLinesOwnEnd", "DrawFont8Wide", "I", -6, 100,
         [](Expected& e) { e.rect(0, 105, 1, 105, kA); }},
        {"RightEdge", "DrawFont16Text", "F", 634, 100,
         [](Expected& e) { e.rect(635, 105, 639, 105, kA); }},
        {"LastScanLine", "DrawFont16Text", "F", 100, 474,
         [](Expected& e) { e.rect(101, 479, 108, 479, kA); }},
        {"BelowTheScreen", "DrawFont16Text", "F", 100, 475, [](Expected&) {}},
        // The cap's top edge at y-1 falls off; the rest is drawn.
        {"KeyCapAtTheTop", "DrawFont8WideKey", "F", 100, 0,
         [](Expected& e) {
             e.rect(100, 0, 117, 19, 7).rect(118, 0, 118, 18, 15).rect(102, 12, 116, 13, kA);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        run(c.routine, c.text, c.x, c.y, {kA});
        Expected expected;
        c.paint(expected);
        EXPECT_EQ(differences(expected), "");
    }
}

TEST(Catalogue, EveryRoutineOnceWithItsArguments) {
    std::set<std::string_view> names;
    int members = 0, direct = 0;
    for (const TextRoutine& r : textRoutines()) {
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        EXPECT_EQ(findTextRoutine(r.name), &r);
        (r.direct ? direct : members) += 1;
    }
    EXPECT_EQ(members, 63);
    EXPECT_EQ(direct, 13);
    EXPECT_EQ(findTextRoutine("DrawFont15Text"), nullptr);
    const std::pair<const char*, std::vector<std::string_view>> further[] = {
        {"DrawFontText", {"colour"}},
        {"DrawFont14WideKey", {"colour", "colour2", "colour3"}},
        {"DrawFont16WideKey", {"colour"}},
        {"DrawFont16Tall2Framed", {"colour", "colour2"}},
        {"DrawFont16Dots", {"colour", "colour2", "colour3"}},
        {"DrawFont14Outline", {"colour", "colour2", "sx", "sy"}},
        {"DrawFont16Filled", {"colour", "sx", "sy"}},
        {"FastText24", {"colour"}},
    };
    for (const auto& [name, args] : further) {
        const TextRoutine* r = findTextRoutine(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(std::vector<std::string_view>(r->further.begin(), r->further.end()), args)
            << name;
    }
}

}  // namespace
}  // namespace tamo::testing
