// SPDX-License-Identifier: GPL-2.0-or-later
// Screen services: modes, patterned lines, pictures and text with its echo.
#include "host/shared/PosixDrive.h"
#include "platform/runtime/Screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/FatalError.h"
#include "support/FakeHost.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::fixedClock;

// Builds a new Pc on its own fake host for each test, as googletest makes one fixture object per
// TEST_F, so no pixels or echoed text pass between tests. A derived fixture picks its starting
// mode through the constructor argument.
class ScreenTestBase : public ::testing::Test {
protected:
    explicit ScreenTestBase(ScreenMode mode = ScreenMode::Graphics640x480) {
        pc.screen().setMode(mode);
    }
    Screen& screen() { return pc.screen(); }
    // The pixels of row y from x0 to x1 as a string of hex colour digits.
    std::string row(int y, int x0, int x1) {
        std::string s;
        // Both ends are included and must lie on the screen: pointColour answers -1 outside it,
        // which would index before the start of the digit string.
        for (int x = x0; x <= x1; ++x) s += "0123456789ABCDEF"[screen().pointColour(x, y)];
        return s;
    }
    FakeHost host;
    Pc pc{host, fixedClock(host), std::make_unique<PosixDrive>("."), PcConfig{}};
};

class GraphicsScreen : public ScreenTestBase {};

// Bit 15 belongs to the first point and the bits run downwards, starting over after 16 points.
// With 0xF0F0 the top four bits light x 0-3, the next four leave x 4-7 dark, and so on. For the
// line from x = -4 with 0x0C00, bits 11 and 10 belong to the fifth and sixth points, which are x 0
// and 1.
TEST_F(GraphicsScreen, PatternedLines) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint16_t pattern;
        const char* expected;  // row y1 from x 0 on
    } cases[] = {
        {"pattern from bit 15", 0, 0, 15, 0, 0xF0F0, "FFFF0000FFFF0000"},
        {"pixel 16 takes bit 15 again", 0, 0, 19, 0, 0x8001, "F00000000000000FF000"},
        {"counted from the smaller x", 15, 0, 0, 0, 0xC000, "FF00000000000000"},
        {"solid", 2, 0, 13, 0, 0xFFFF, "00FFFFFFFFFFFF00"},
        {"clipped pixels still count", -4, 0, 15, 0, 0x0C00, "FF00000000000000"},
        {"clipped vertical from its first point", 1, -3, 1, 4, 0x1000, "0F"},
        {"clipped at the right edge", 636, 0, 700, 0, 0xFFFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing row 0 is enough, because the comparison reads row 0 whatever y1 is. The
        // vertical case starts at y = -3, and its one set bit, 12, falls on the fourth point, y =
        // 0.
        screen().fillBox(0, 0, 639, 0, 0);
        screen().line(c.x1, c.y1, c.x2, c.y2, 15, c.pattern);
        const int length = static_cast<int>(std::string_view(c.expected).size());
        if (length > 0) {
            EXPECT_EQ(row(0, 0, length - 1), c.expected);
        }
    }
    // Checks the last case, whose empty string skips the comparison in the loop. That case must
    // stay last, since another round would clear row 0 again. Its line shows at x 636-639 and the
    // rest is dropped.
    EXPECT_EQ(row(0, 632, 639), "0000FFFF");
}

// Pattern 0x8000 lights one point in 16, and these lines are shorter than that, so the single lit
// pixel tells which end the pattern was counted from.
TEST_F(GraphicsScreen, VerticalAndSteepLinesStartWhereTheRuleSays) {
    // Vertical: from (x1, y1), whichever way it runs.
    screen().line(5, 10, 5, 0, 14, 0x8000);
    EXPECT_EQ(screen().pointColour(5, 10), 14);
    EXPECT_EQ(screen().pointColour(5, 0), 0);
    screen().line(7, 0, 7, 10, 14, 0x8000);
    EXPECT_EQ(screen().pointColour(7, 0), 14);
    EXPECT_EQ(screen().pointColour(7, 10), 0);
    // Steep but not vertical: from the end with the smaller x.
    screen().line(3, 20, 0, 29, 12, 0x8000);
    EXPECT_EQ(screen().pointColour(0, 29), 12);
    EXPECT_EQ(screen().pointColour(3, 20), 0);
}

TEST_F(GraphicsScreen, EachLineRestartsAtBit15AndDrawsBothEnds) {
    screen().line(0, 3, 2, 3, 9, 0x8000);
    // If the pattern carried on from the line before, this one would begin at bit 12 and x = 3
    // would stay dark.
    screen().line(3, 3, 5, 3, 9, 0x8000);
    EXPECT_EQ(row(3, 0, 5), "900900");
    // A diagonal and its reverse cover the same pixels, ends included.
    screen().line(10, 40, 30, 49, 1);
    screen().line(30, 60, 10, 51, 1);  // the same line shifted down by 11, drawn backwards
    // The first line occupies y 40-49 and the second y 51-60, so they do not overlap and a pixel
    // can be compared with the one 11 rows below. Rounding that depended on the drawing direction
    // would show up here.
    for (int x = 10; x <= 30; ++x)
        for (int y = 40; y <= 49; ++y)
            EXPECT_EQ(screen().pointColour(x, y), screen().pointColour(x, y + 11) == 1 ? 1 : 0)
                << x << "," << y;
    EXPECT_EQ(screen().pointColour(10, 40), 1);
    EXPECT_EQ(screen().pointColour(30, 49), 1);
}

TEST_F(GraphicsScreen, BoxesInEitherCornerOrderAndOffscreenPixels) {
    screen().fillBox(20, 12, 10, 10, 4);
    EXPECT_EQ(row(9, 9, 21), "0000000000000");
    EXPECT_EQ(row(10, 9, 21), "0444444444440");
    EXPECT_EQ(row(12, 9, 21), "0444444444440");
    EXPECT_EQ(row(13, 9, 21), "0000000000000");
    screen().box(0, 100, 4, 102, 2);
    EXPECT_EQ(row(100, 0, 5), "222220");
    EXPECT_EQ(row(101, 0, 5), "200020");
    screen().pixel(-1, 5, 3);
    screen().pixel(640, 5, 3);
    screen().pixel(5, 480, 3);
    EXPECT_EQ(screen().pointColour(-1, 5), -1);
    EXPECT_EQ(row(5, 0, 1), "00");
    EXPECT_EQ(row(5, 638, 639), "00");
}

TEST_F(GraphicsScreen, BoxesAreCutAtTheScreenEdge) {
    // Whatever lies off the screen is dropped, never wrapped onto another line.
    screen().box(-5, -5, 3, 3, 2);
    screen().fillBox(630, 470, 700, 500, 5);
    screen().line(-100, 479, 2, 479, 9);
    // Counting colours over the whole screen catches a stray pixel wherever it lands. The three
    // shapes have different colours and do not overlap, so their totals can be worked out by hand.
    int counts[16] = {};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ++counts[screen().pointColour(x, y)];
    // The right and bottom sides have four visible pixels each and share the corner (3, 3), so 4 +
    // 4 - 1 = 7; the other two sides are off the screen.
    EXPECT_EQ(counts[2], 7);    // x = 3 and y = 3, from 0 to 3
    EXPECT_EQ(counts[5], 100);  // 630-639 x 470-479
    EXPECT_EQ(counts[9], 3);    // x 0-2 of the last line
    EXPECT_EQ(row(3, 0, 4), "22220");
    EXPECT_EQ(screen().pointColour(639, 479), 5);
    EXPECT_EQ(screen().pointColour(629, 479), 0);
}

TEST_F(GraphicsScreen, CircleOutlineAndNegativeRadius) {
    screen().circle(100, 100, 5, 10);
    for (auto [dx, dy] : {std::pair{5, 0}, {-5, 0}, {0, 5}, {0, -5}})
        EXPECT_EQ(screen().pointColour(100 + dx, 100 + dy), 10);
    EXPECT_EQ(screen().pointColour(100, 100), 0);
    screen().circle(200, 200, 0, 11);
    EXPECT_EQ(screen().pointColour(200, 200), 11);
    EXPECT_THROW(screen().circle(100, 100, -1, 10), FatalError);
}

// A picture in the screen-image layout from rows of colour numbers.
std::vector<uint16_t> makePicture(const std::vector<std::vector<uint8_t>>& rows,
                                  uint8_t padBits = 0) {
    // The first row sets the width for the whole picture, so rows must not be empty and no later
    // row may be shorter, because r[x] is not checked.
    const int width = static_cast<int>(rows[0].size());
    const int rowBytes = (width + 7) / 8;
    // Width, then height, low byte first. The height's high byte is fixed at 0, which limits a
    // picture made here to 255 rows.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                                  static_cast<uint8_t>(rows.size()), 0};
    // Each row is stored as four runs of rowBytes, plane 0 first. Four runs make an even number of
    // bytes, as does the header, so pairing bytes into words leaves none over.
    for (const auto& r : rows)
        for (int p = 0; p < 4; ++p)
            for (int b = 0; b < rowBytes; ++b) {
                uint8_t v = 0;
                for (int c = 0; c < 8; ++c) {
                    const int x = b * 8 + c;
                    // Bit 7 of a byte is its leftmost pixel. Colour 5 sets that bit in planes 0
                    // and 2; columns past the width take their colour from padBits instead.
                    if (x < width ? (r[x] >> p) & 1 : (padBits >> p) & 1)
                        v = static_cast<uint8_t>(v | (0x80 >> c));
                }
                bytes.push_back(v);
            }
    std::vector<uint16_t> words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return words;
}

TEST_F(GraphicsScreen, PictureChangesExactlyItsRectangle) {
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>(20));
    for (int x = 0; x < 20; ++x)
        rows[0][x] = static_cast<uint8_t>(x % 16), rows[1][x] = static_cast<uint8_t>(15 - x % 16);
    // Bits past the width in the last byte are set: they must not show.
    const auto picture = makePicture(rows, 0x0F);
    ASSERT_EQ(picture.size(), 14u);
    screen().fillBox(0, 9, 40, 12, 6);
    // x = 3 is not a byte boundary, so the picture's bytes straddle the screen's bytes. The
    // picture covers x 3-22, and its set padding bits would show at x 23-26 if they were not
    // masked out.
    screen().putPicture(3, 10, picture, PictureAction::Replace);
    EXPECT_EQ(row(9, 0, 31), "66666666666666666666666666666666");
    EXPECT_EQ(row(10, 0, 31), "6660123456789ABCDEF0123666666666");
    EXPECT_EQ(row(11, 0, 31), "666FEDCBA9876543210FEDC666666666");
    EXPECT_EQ(row(12, 0, 31), "66666666666666666666666666666666");
}

TEST_F(GraphicsScreen, PictureAtAByteBoundaryIsCopiedByteForByte) {
    std::vector<std::vector<uint8_t>> rows(1, std::vector<uint8_t>(16));
    for (int x = 0; x < 16; ++x) rows[0][x] = static_cast<uint8_t>((x * 7) % 16);
    const auto picture = makePicture(rows);
    screen().putPicture(64, 2, picture, PictureAction::Replace);
    for (int p = 0; p < 4; ++p)
        for (int b = 0; b < 2; ++b) {
            // Skips the two header words, then counts two bytes per plane and two bytes per word.
            // For p = 3, b = 1 the byte index is 7, the high byte of word 5.
            const uint16_t w = picture[2 + (p * 2 + b) / 2];
            const uint8_t expected = static_cast<uint8_t>((b & 1) ? w >> 8 : w & 0xFF);
            EXPECT_EQ(pc.vga().planeByte(p, static_cast<uint16_t>(2 * 80 + 8 + b)), expected)
                << p << "," << b;
        }
}

TEST_F(GraphicsScreen, PictureActionsCombineWithWhatIsThere) {
    const auto picture = makePicture({{3}});
    // The picture's colour 3 meets colour 6 on the screen: 3 | 6 = 7, 3 & 6 = 2, 3 ^ 6 = 5, and 3
    // inverted in four bits is 12.
    struct {
        PictureAction action;
        int expected;
    } cases[] = {{PictureAction::Or, 7},
                 {PictureAction::And, 2},
                 {PictureAction::InvertedReplace, 12},
                 {PictureAction::Replace, 3},
                 {PictureAction::Xor, 5}};
    for (const auto& c : cases) {
        screen().pixel(50, 50, 6);
        screen().putPicture(50, 50, picture, c.action);
        EXPECT_EQ(screen().pointColour(50, 50), c.expected) << static_cast<int>(c.action);
        // The one-pixel picture has seven padding bits in its byte; InvertedReplace would turn
        // them into colour 15 if they counted as pixels.
        EXPECT_EQ(screen().pointColour(51, 50), 0);
    }
}

TEST_F(GraphicsScreen, RefusedAndEmptyPictures) {
    const auto picture =
        makePicture(std::vector<std::vector<uint8_t>>(2, std::vector<uint8_t>(20, 1)));
    // The picture is 20 x 2, so the last place it fits is (620, 478). One pixel further it is
    // refused whole, where a line or box would be cut at the edge.
    EXPECT_THROW(screen().putPicture(621, 0, picture, PictureAction::Replace), FatalError);
    EXPECT_THROW(screen().putPicture(0, 479, picture, PictureAction::Replace), FatalError);
    EXPECT_THROW(screen().putPicture(-1, 0, picture, PictureAction::Replace), FatalError);
    EXPECT_NO_THROW(screen().putPicture(620, 478, picture, PictureAction::Replace));
    // A header that claims more rows than the buffer holds.
    std::vector<uint16_t> overlong = picture;
    // Three rows would need 2 + 18 = 20 words and the buffer has 14, so the header has to be
    // checked against the buffer's size.
    overlong[1] = 3;
    EXPECT_THROW(screen().putPicture(0, 0, overlong, PictureAction::Replace), FatalError);
    // One word is no picture: nothing drawn, nothing refused.
    const uint64_t before = pc.vga().generation();
    const std::vector<uint16_t> oneWord = {0};
    EXPECT_NO_THROW(screen().putPicture(0, 0, oneWord, PictureAction::Replace));
    EXPECT_EQ(pc.vga().generation(), before);
}

TEST_F(GraphicsScreen, PagesOf640x350) {
    screen().setMode(ScreenMode::Graphics640x350);
    EXPECT_THROW(screen().setPage(2), FatalError);
    screen().setPage(1);
    screen().pixel(0, 0, 13);
    // The third argument is the byte where the page starts, 32768 for page 1. The same point on
    // page 0 is still empty, and the displayed start has moved to page 1 too.
    EXPECT_EQ(pc.vga().pixel(0, 0, 32768), 13);
    EXPECT_EQ(pc.vga().pixel(0, 0, 0), 0);
    EXPECT_EQ(pc.vga().startAddress(), 32768);
    EXPECT_EQ(screen().heightPx(), 350);
}

TEST_F(GraphicsScreen, ModeChangesAndRefusals) {
    screen().pixel(1, 1, 5);
    screen().setMode(ScreenMode::Graphics640x480);  // the mode in force: the picture stays
    EXPECT_EQ(screen().pointColour(1, 1), 5);
    // The single entry comes from the fixture's constructor; asking again for the mode in force
    // does not reach the host.
    EXPECT_EQ(host.modeChanges, std::vector<ScreenMode>{ScreenMode::Graphics640x480});
    screen().setMode(ScreenMode::Text);
    EXPECT_EQ(host.modeChanges.back(), ScreenMode::Text);
    EXPECT_EQ(pc.bios().videoMode(), kModeText80x25);

    FakeHost headless;
    headless.display = false;
    Pc noDisplay(headless, fixedClock(headless), std::make_unique<PosixDrive>("."), PcConfig{});
    EXPECT_EQ(noDisplay.bios().profile(), AdapterProfile::None);
    EXPECT_THROW(noDisplay.screen().setMode(ScreenMode::Graphics640x480), FatalError);
    EXPECT_NO_THROW(noDisplay.screen().setMode(ScreenMode::Text));
}

TEST_F(GraphicsScreen, TextRowsPerMode) {
    // The accepted counts give character heights of 480 / 30 = 16, 480 / 60 = 8 and 350 / 25 = 14;
    // 350 / 43 is 8 by integer division, with 6 lines left over.
    struct {
        ScreenMode mode;
        int rows;
        bool ok;
    } cases[] = {{ScreenMode::Graphics640x480, 30, true},
                 {ScreenMode::Graphics640x480, 60, true},
                 {ScreenMode::Graphics640x480, 25, false},
                 {ScreenMode::Graphics640x350, 43, true},
                 {ScreenMode::Graphics640x350, 25, true},
                 {ScreenMode::Graphics640x350, 30, false},
                 {ScreenMode::Text, 60, false}};
    for (const auto& c : cases) {
        screen().setMode(c.mode);
        if (c.ok) {
            screen().setTextRows(c.rows);
            EXPECT_EQ(screen().textRows(), c.rows);
            EXPECT_EQ(pc.bios().characterHeight(), screen().heightPx() / c.rows);
            screen().locate(c.rows, 80);
            EXPECT_THROW(screen().locate(c.rows + 1, 1), FatalError);
        } else {
            EXPECT_THROW(screen().setTextRows(c.rows), FatalError) << c.rows;
        }
    }
}

TEST_F(GraphicsScreen, TextInGraphicsModesDrawsOpaqueCells) {
    screen().setTextColours(14, 1);
    // With 30 rows a cell is 8 x 16 pixels, so row 2, column 3 covers x 16-23 and y 16-31.
    screen().locate(2, 3);
    screen().print("\xDB", false);  // the full block
    EXPECT_EQ(row(16, 16, 23), "EEEEEEEE");
    EXPECT_EQ(row(31, 16, 23), "EEEEEEEE");
    screen().print(" ", false);
    EXPECT_EQ(row(20, 24, 31), "11111111");
    EXPECT_EQ(host.text, "");  // only text mode is echoed
}

TEST_F(GraphicsScreen, ScrollingMovesOnlyTheTextRows) {
    // 43 rows of 8 lines fill y 0-343 of the 640x350 screen; 344-349 lie below the grid.
    screen().setMode(ScreenMode::Graphics640x350);
    screen().setTextRows(43);
    screen().pixel(0, 347, 9);  // below the grid
    screen().pixel(1, 8, 5);    // row 2, moves to row 1
    screen().setTextColours(15, 4);
    screen().locate(43, 3);
    // The cell is drawn at x 16-23, y 336-343, and the line end then scrolls the grid up by 8
    // lines, so it is found again from y = 328 on.
    screen().print(" ", true);  // a cell of background; the last row scrolls
    EXPECT_EQ(screen().pointColour(1, 0), 5);
    EXPECT_EQ(row(328, 15, 24), "0444444440");  // the cell, now on row 42
    EXPECT_EQ(row(336, 0, 7), "44444444");      // the new last row, blank
    EXPECT_EQ(row(343, 0, 7), "44444444");
    EXPECT_EQ(row(344, 0, 7), "00000000");
    EXPECT_EQ(row(347, 0, 1), "90");
}

class TextScreen : public ScreenTestBase {
protected:
    TextScreen() : ScreenTestBase(ScreenMode::Text) {}
    void at(int row, int column, std::string_view text, bool lineEnd = false) {
        screen().locate(row, column);
        screen().print(text, lineEnd);
    }
    std::string cells(int row, int column, int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>(screen().textCells()[(row - 1) * 80 + column - 1 + i].character);
        return s;
    }
};

TEST_F(GraphicsScreen, ExitPrintsDateAndTimeAsOneLine) {
    // What leaving the program does, from the graphics screen.
    screen().setMode(ScreenMode::Text);
    screen().setTextColours(7, 0);
    screen().clearText();
    screen().locate(22, 1);
    screen().setTextColours(0, 7);
    screen().print("12-31-1999", true);
    screen().setTextColours(7, 0);
    screen().setTextColours(15);
    // The line end after the date has already moved the cursor to row 23, yet going back to row 22
    // continues the same output line. The date fills columns 1-10, so 59 spaces lead up to column
    // 70.
    screen().locate(22, 70);
    screen().print("23:59:58", true);
    EXPECT_EQ(host.text, "12-31-1999" + std::string(59, ' ') + "23:59:58");
    ASSERT_GE(host.pieces.size(), 2u);
    EXPECT_EQ(host.pieces.front().foreground, 0);
    EXPECT_EQ(host.pieces.front().background, 7);
    EXPECT_EQ(host.pieces.back().text, "23:59:58");
    EXPECT_EQ(host.pieces.back().foreground, 15);
    EXPECT_EQ(host.pieces.back().background, 0);
}

TEST_F(TextScreen, AClearStartsAFreshOutputLine) {
    at(3, 1, "leftover");
    screen().clearText();
    at(22, 1, "date", true);
    EXPECT_EQ(host.text, "leftover\ndate");
    screen().clearText();
    screen().clearText();  // nothing printed between: one line break only
    at(1, 1, "x");
    EXPECT_EQ(host.text, "leftover\ndate\nx");
}

// Echoed text cannot be taken back, so positions become breaks and spaces. From row 1 to row 3
// takes two breaks, and after "a" in column 1, column 5 is three spaces away. A place already
// passed gets one break and its indent. The first text gets its indent but no breaks for the rows
// above it.
TEST_F(TextScreen, EchoFollowsThePositions) {
    struct Step {
        int row, column;
        const char* text;
        bool lineEnd;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* expected;
    } cases[] = {
        {"later rows become line breaks", {{1, 1, "a", false}, {3, 1, "b", false}}, "a\n\nb"},
        {"later on the row becomes spaces", {{1, 1, "a", false}, {1, 5, "b", false}}, "a   b"},
        {"indented on a later row", {{1, 1, "a", true}, {2, 4, "b", false}}, "a\n   b"},
        {"an earlier place goes on below", {{2, 1, "abc", false}, {1, 2, "x", false}}, "abc\n x"},
        {"wrapping at column 80",
         {{1, 79, "abcd", false}},
         "                                                                              ab\ncd"},
        {"first text indented", {{4, 3, "z", false}}, "  z"},
        {"scrolling at the bottom", {{25, 1, "x", true}, {25, 1, "y", false}}, "x\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost h;
        Pc local(h, fixedClock(h), std::make_unique<PosixDrive>("."), PcConfig{});
        for (const Step& s : c.steps) {
            local.screen().locate(s.row, s.column);
            local.screen().print(s.text, s.lineEnd);
        }
        EXPECT_EQ(h.text, c.expected);
    }
}

TEST_F(TextScreen, WrapAndScrollMoveTheCells) {
    at(1, 79, "abcd");
    EXPECT_EQ(cells(1, 79, 2), "ab");
    EXPECT_EQ(cells(2, 1, 2), "cd");
    at(25, 1, "bottom", true);
    EXPECT_EQ(cells(24, 1, 6), "bottom");
    EXPECT_EQ(cells(25, 1, 6), "      ");
    EXPECT_EQ(cells(1, 1, 2), "cd");  // row 2 moved up
    EXPECT_EQ(screen().cursorRow(), 25);
    // Exactly 80 characters and a line end take one row, not two.
    at(10, 1, std::string(80, '-'), true);
    // The 80th character must not wrap at once: the line end would then move on a second time and
    // leave the cursor on row 12.
    EXPECT_EQ(screen().cursorRow(), 11);
    EXPECT_EQ(screen().cursorColumn(), 1);
}

TEST_F(TextScreen, DrawingIsRefusedInTextMode) {
    // A picture of 8 pixels by 1 row needs four words and six are given, so the refusal comes from
    // the mode and not from the picture.
    const std::vector<uint16_t> picture = {8, 1, 0xFF, 0, 0, 0};
    const std::function<void()> requests[] = {
        [&] { screen().pixel(1, 1, 1); },
        [&] { screen().line(0, 0, 5, 5, 1); },
        [&] { screen().box(0, 0, 5, 5, 1); },
        [&] { screen().fillBox(0, 0, 5, 5, 1); },
        [&] { screen().circle(9, 9, 3, 1); },
        [&] { screen().putPicture(0, 0, picture, PictureAction::Replace); },
    };
    for (const auto& request : requests) {
        // Written out instead of using EXPECT_THROW so that the message can be compared too.
        // ADD_FAILURE is reached only when the request returns without throwing.
        try {
            request();
            ADD_FAILURE() << "not refused";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "Appel de fonction interdit");
        }
    }
    EXPECT_EQ(screen().pointColour(1, 1), -1);
}

TEST_F(TextScreen, ClearColoursAndLocate) {
    screen().setTextColours(15, 4);
    screen().clearText();
    EXPECT_EQ(screen().textCells()[0].attribute, 0x4F);
    EXPECT_EQ(screen().cursorRow(), 1);
    EXPECT_EQ(screen().cursorColumn(), 1);
    EXPECT_THROW(screen().locate(0, 1), FatalError);
    EXPECT_THROW(screen().locate(26, 1), FatalError);
    EXPECT_THROW(screen().locate(1, 81), FatalError);
    EXPECT_THROW(screen().setTextColours(16), FatalError);
}

}  // namespace
}  // namespace tamo
