// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "host/native/HeadlessHost.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/PosixDrive.h"
#include "host/shared/Present.h"
#include "platform/Pc.h"
#include "platform/mouse/MouseDriver.h"

namespace tamo {
namespace {

// Checks the steps between the emulated screen and a host's window: fitting and scaling the
// picture, mapping window points back, drawing the mouse arrow, finding what changed between two
// looks, and converting colours. The geometry and conversion tests work on small hand-made inputs.
// The tests of changes and looks build a Pc on a headless host with a fixed clock, draw through
// its screen or VGA, and compare the bytes that takeShownBytes returns before and after. Where
// whole pictures matter, the expected value is worked out again for each pixel, so a stray write
// fails as well as a missing one.
struct LetterboxCase {
    int outW, outH;
    Letterbox expected;
};

// The scale is the smaller of the two whole quotients, and half of what is left over goes before
// the picture. For 1920x1080 the quotients are 3 and 2, so 2 is taken; 640 and 120 pixels are
// left, giving offsets 320 and 60. An output smaller than the frame, such as 639x479, still gets
// scale 1 and offsets of 0, not negative ones.
TEST(Present, LetterboxUsesTheLargestWholeFactorAndCentres) {
    const LetterboxCase cases[] = {
        {640, 480, {0, 0, 1}},       {1280, 960, {0, 0, 2}},    {1920, 1080, {320, 60, 2}},
        {1000, 1000, {180, 260, 1}}, {2560, 1440, {320, 0, 3}}, {639, 479, {0, 0, 1}},
        {1300, 961, {10, 0, 2}},
    };
    for (const LetterboxCase& c : cases)
        EXPECT_EQ(fitLetterbox(c.outW, c.outH, 640, 480), c.expected) << c.outW << "x" << c.outH;
}

// The box is given directly, so a fault in fitLetterbox cannot upset the mapping cases.
struct MapCase {
    Letterbox box;
    int outX, outY;
    FramePoint expected;
};

// A point loses the box's offset, is divided by the scale and is then held inside the frame. With
// {320, 0, 3}, x 1733 becomes 1413 / 3 = 471 and y 722 becomes 240. On the right border, (1900 -
// 320) / 2 = 790 is held to 639, so a pointer over a border still gives a valid frame point.
TEST(Present, WindowPointsMapBackOntoTheFrame) {
    const MapCase cases[] = {
        {{0, 0, 1}, 0, 0, {0, 0}},
        {{0, 0, 1}, 639, 479, {639, 479}},
        {{0, 0, 2}, 1279, 959, {639, 479}},
        {{0, 0, 2}, 3, 5, {1, 2}},
        {{320, 60, 2}, 320, 60, {0, 0}},
        {{320, 60, 2}, 321, 61, {0, 0}},
        {{320, 60, 2}, 322, 62, {1, 1}},
        {{320, 60, 2}, 100, 10, {0, 0}},         // left border
        {{320, 60, 2}, 1900, 1070, {639, 479}},  // right border
        {{320, 0, 3}, 320 + 3 * 471, 3 * 240 + 2, {471, 240}},
    };
    for (const MapCase& c : cases)
        EXPECT_EQ(outputToFrame(c.box, 640, 480, c.outX, c.outY), c.expected)
            << c.outX << "," << c.outY;
}

// Both directions must fit: 1920 / 640 is 3 but 1016 / 480 is 2, so the answer is 2. An area too
// small for the frame, even an empty one, gives 1, so callers can divide by the result.
TEST(Present, LargestScaleIsAtLeastOne) {
    EXPECT_EQ(largestScale(1920, 1080 - 64, 640, 480), 2);
    EXPECT_EQ(largestScale(3840, 2160 - 64, 640, 480), 4);
    EXPECT_EQ(largestScale(800, 400, 640, 480), 1);
    EXPECT_EQ(largestScale(0, 0, 640, 480), 1);
}

// Builds a frame of one colour, one byte to a pixel, line after line, so pixel (x, y) is at y * w
// + x. The palette is left as Frame sets it up.
Frame plainFrame(int w, int h, uint8_t colour) {
    Frame f;
    f.width = w;
    f.height = h;
    f.pixels.assign(size_t(w) * h, colour);
    return f;
}

TEST(Present, CursorOutlineIsBlackItsBodyInvertedAndTheRestUntouched) {
    // Each mask has one 16-bit word to a line, with the leftmost pixel in the top bit.
    const auto& screen = MouseDriver::arrowScreenMask();
    const auto& cursor = MouseDriver::arrowCursorMask();
    // At (10, 20) the whole 16x16 arrow lies inside the 64x64 frame, so clipping plays no part
    // here.
    Frame frame = plainFrame(64, 64, 5);
    overlayCursor(frame, 10, 20);
    std::set<int> seen;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t got = frame.pixels[size_t(y) * 64 + x];
            int row = y - 20, column = x - 10;
            // Outside the arrow's 16x16 box nothing may change.
            if (row < 0 || row >= 16 || column < 0 || column >= 16) {
                EXPECT_EQ(got, 5) << x << "," << y;
                continue;
            }
            // Column 0 tests 0x8000 and column 15 tests 0x0001. A set screen bit keeps the
            // picture's colour, a clear one makes it 0; a set cursor bit then flips all four
            // colour bits, so a kept 5 would become 10.
            bool keep = screen[row] & (0x8000 >> column);
            bool invert = cursor[row] & (0x8000 >> column);
            // On colour 5 the outline (mask 0, cursor 0) is black and the body
            // (mask 0, cursor 1) white; transparent bits keep the picture.
            uint8_t expected = keep ? (invert ? 5 ^ 15 : 5) : (invert ? 15 : 0);
            EXPECT_EQ(got, expected) << x << "," << y;
            // Collected so that the checks after the loops can tell that both parts of the arrow
            // really occurred; the comparison alone would also pass with masks that draw nothing.
            seen.insert(got);
        }
    }
    // The arrow shows both an outline and a body.
    EXPECT_TRUE(seen.count(0));
    EXPECT_TRUE(seen.count(15));
    // The hot spot is the arrow's tip, which the arrow covers.
    EXPECT_NE(frame.pixels[size_t(20) * 64 + 10], 5);
}

// At (635, 470) only 5 columns and 10 lines of the arrow fit; at (-8, -8) only its lower right
// quarter does. The second arrow reaches no further than pixel (7, 7), so it cannot disturb the
// tip checked at the end.
TEST(Present, CursorIsClippedAtTheFrameEdges) {
    Frame frame = plainFrame(640, 480, 3);
    overlayCursor(frame, 635, 470);
    overlayCursor(frame, -8, -8);
    EXPECT_EQ(frame.pixels.size(), size_t(640) * 480);
    EXPECT_NE(frame.pixels[size_t(470) * 640 + 635], 3);
}

// The desktop pointer made from the arrow covers exactly what the driver's
// arrow changes whatever lies under it, in the colours it gives there.
TEST(Present, ArrowPointerIsTheDriversArrowAtEveryScale) {
    for (int scale : {1, 2, 3}) {
        // The two colours are the outline's and the body's, chosen unlike plain black and white so
        // that a hard-coded colour would fail.
        const std::vector<uint32_t> image = arrowCursorImage(scale, 0x000011, 0xEEEEEE);
        ASSERT_EQ(image.size(), size_t(16 * scale) * size_t(16 * scale));
        // The driver's arrow is drawn once over each of the 16 colours, to learn for each cell
        // whether the result depends on what lies under it.
        Frame under[16];
        for (uint8_t c = 0; c < 16; ++c) {
            under[c] = plainFrame(16, 16, c);
            overlayCursor(under[c], 0, 0);
        }
        for (int y = 0; y < 16 * scale; ++y) {
            for (int x = 0; x < 16 * scale; ++x) {
                // Every cell of the arrow becomes a scale x scale block: at scale 3, x 7 falls in
                // column 2.
                const size_t cell = size_t(y / scale) * 16 + size_t(x / scale);
                // A cell is fixed when all 16 backgrounds end up the same there, which means the
                // arrow paints it black or white. A cell that keeps or inverts the picture differs
                // from one background to the next.
                bool fixed = true;
                for (uint8_t c = 1; c < 16; ++c)
                    fixed &= under[c].pixels[cell] == under[0].pixels[cell];
                const uint32_t got = image[size_t(y) * size_t(16 * scale) + size_t(x)];
                if (!fixed) {
                    // Only the alpha byte counts for a see-through pixel; its colour bits are
                    // free.
                    EXPECT_EQ(got >> 24, 0u) << "scale " << scale << " at " << x << "," << y;
                } else {
                    const uint32_t expected =
                        under[0].pixels[cell] == 15 ? 0xFFEEEEEEu : 0xFF000011u;
                    EXPECT_EQ(got, expected) << "scale " << scale << " at " << x << "," << y;
                }
            }
        }
    }
}

// Only what changed is converted and pushed: runs of changed lines, as wide as
// their changes (whole plane bytes, 8 pixels).
TEST(Present, ChangedRectsCoverEveryChangeAndLittleElse) {
    HeadlessHost host({}, HeadlessOptions{});
    std::string warnings;
    Pc pc(host, makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), host, warnings),
          std::make_unique<PosixDrive>("."), PcConfig{});
    // The mode comes first, since the 80 bytes to a line and the 480 lines used below belong to
    // it.
    pc.screen().setMode(ScreenMode::Graphics640x480);
    std::vector<uint8_t> before, after;
    takeShownBytes(pc.vga(), 480, before);
    struct Box {
        // Both corners are inside the box, so {9, 3, 9, 3} is a single pixel.
        int x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        uint8_t colour;
        // Rectangles are x, y, width and height in pixels, with x and width in multiples of 8.
        std::vector<PixelRect> expected;
        LineSpan lines;  // from the first changed line to the last
    };
    const Case cases[] = {
        {"nothing", {}, 13, {}, {}},
        {"one pixel", {{9, 3, 9, 3}}, 13, {{8, 3, 8, 1}}, {3, 4}},
        {"a box across bytes", {{14, 10, 17, 12}}, 13, {{8, 10, 16, 3}}, {10, 13}},
        {"two apart",
         {{0, 0, 0, 0}, {639, 479, 639, 479}},
         13,
         {{0, 0, 8, 1}, {632, 479, 8, 1}},
         {0, 480}},
        {"touching lines join",
         {{100, 20, 103, 21}, {300, 22, 301, 22}},
         13,
         {{96, 20, 208, 3}},
         {20, 23}},
        // The last byte of a line, in one plane only.
        {"one plane, a line's end", {{639, 5, 639, 5}}, 8, {{632, 5, 8, 1}}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case drew before the first bytes are taken, so only this case's
        // boxes count as changes.
        pc.screen().fillBox(0, 0, 639, 479, 0);
        takeShownBytes(pc.vga(), 480, before);
        for (const Box& b : c.boxes) pc.screen().fillBox(b.x0, b.y0, b.x1, b.y1, c.colour);
        takeShownBytes(pc.vga(), 480, after);
        EXPECT_EQ(changedRects(before, after, 480), c.expected);
        const LineSpan lines = changedLines(before, after, 480);
        if (c.expected.empty()) {
            // An empty span is told by equal ends; which line they name is left open.
            EXPECT_EQ(lines.top, lines.bottom);
        } else {
            EXPECT_EQ(lines, c.lines);
        }
    }
    // A colour shown differently changes everything, and so does a first look.
    takeShownBytes(pc.vga(), 480, before);
    after = before;
    // The last byte belongs to the colours and not to the picture, so one flipped bit there can
    // alter pixels anywhere and the whole screen must be given.
    after.back() ^= 1;
    EXPECT_EQ(changedRects(before, after, 480), (std::vector<PixelRect>{{0, 0, 640, 480}}));
    EXPECT_EQ(changedLines(before, after, 480), (LineSpan{0, 480}));
    // Empty earlier bytes stand for a window that has shown nothing yet.
    EXPECT_EQ(changedLines({}, after, 480), (LineSpan{0, 480}));
}

// A host looks at most once a frame period, and takes the bytes again only
// after a write; a forced look, or one made due, comes at once.
TEST(Present, LooksComeOnceAFrameAndTakeTheBytesOnlyAfterAWrite) {
    ScreenLooks looks;
    // A due look counts as taken at once: this call starts the period that the next lines measure.
    EXPECT_TRUE(looks.due(5000)) << "the first look";
    EXPECT_FALSE(looks.due(5000 + kFrameMicros - 1));
    EXPECT_EQ(looks.untilDue(5000 + kFrameMicros - 1), 1);
    // A forced look restarts the period from its own time, 5000, so the next is due exactly one
    // period later.
    EXPECT_TRUE(looks.due(5000, true)) << "forced";
    EXPECT_EQ(looks.untilDue(5000 + kFrameMicros), 0);
    // Makes a single look due early; the one at 5001 uses it up, and 5002 must wait again.
    looks.dueNow();
    EXPECT_TRUE(looks.due(5001));
    EXPECT_FALSE(looks.due(5002));

    HeadlessHost host({}, HeadlessOptions{});
    std::string warnings;
    Pc pc(host, makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), host, warnings),
          std::make_unique<PosixDrive>("."), PcConfig{});
    pc.screen().setMode(ScreenMode::Graphics640x480);
    EXPECT_TRUE(looks.written(pc.vga())) << "nothing taken yet";
    std::vector<uint8_t> bytes, expected;
    // take also remembers the state of the VGA, which is what written compares against; the bytes
    // themselves must equal a direct takeShownBytes.
    looks.take(pc.vga(), 480, bytes);
    takeShownBytes(pc.vga(), 480, expected);
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(looks.written(pc.vga()));
    pc.screen().pixel(3, 4, 9);
    EXPECT_TRUE(looks.written(pc.vga()));
    looks.take(pc.vga(), 480, bytes);
    EXPECT_FALSE(looks.written(pc.vga()));
    looks.forget();
    EXPECT_TRUE(looks.written(pc.vga())) << "a new mode takes the bytes again";
}

TEST(Present, ScalingWritesBlocksOfTheColourAndNothingOutside) {
    Frame frame = plainFrame(16, 4, 0);
    // Each line of 16 pixels runs through colours 0 to 15, so a pixel's colour tells its column.
    for (int i = 0; i < 64; ++i) frame.pixels[size_t(i)] = uint8_t(i & 15);
    uint32_t colours[16];
    // Values from 0x100 to 0x10F cannot be mistaken for the 0xDEAD that fills the untouched
    // buffer.
    for (uint32_t i = 0; i < 16; ++i) colours[i] = 0x100u + i;
    const PixelRect rect{2, 1, 5, 2};
    for (int scale : {1, 3}) {
        // The pitch is in bytes: 40 pixels of 4 bytes each.
        const int pitch = 40 * 4;
        // At scale 3 the 5x2 rectangle fills 15x6 pixels, which leaves a margin in the 40x12
        // buffer to catch writes outside it.
        std::vector<uint32_t> buffer(40 * 12, 0xDEADu);
        scaleRectInto(frame, rect, colours, scale,
                      reinterpret_cast<uint8_t*>(buffer.data()) + pitch, pitch);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The output starts one line down, hence y - 1. At scale 3, buffer pixel (7, 5)
                // comes from frame pixel (7 / 3 + 2, 4 / 3 + 1) = (4, 2). Outside the block these
                // may leave the frame, so they are used only when inside is true.
                const int fx = x / scale + rect.x, fy = (y - 1) / scale + rect.y;
                const bool inside = y >= 1 && y < 1 + rect.h * scale && x < rect.w * scale;
                const uint32_t expected =
                    inside ? colours[frame.pixels[size_t(fy) * 16 + size_t(fx)]] : 0xDEADu;
                EXPECT_EQ(buffer[size_t(y) * 40 + size_t(x)], expected)
                    << "scale " << scale << " at " << x << "," << y;
            }
        }
    }
}

TEST(Present, ScreenshotImageKeepsColourNumbersAndSixteenPaletteEntries) {
    Frame frame = plainFrame(4, 2, 0);
    frame.pixels = {0, 1, 14, 15, 7, 8, 9, 2};
    // Each entry has three different parts, so swapped channels show: entry 14 is 224, 241, 14.
    for (int i = 0; i < 16; ++i) frame.palette[i] = {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i)};
    IndexedImage image = frameToIndexedImage(frame);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, frame.pixels);
    // Stops here if the palette is short, since entry 14 is read next.
    ASSERT_EQ(image.palette.size(), 16u);
    EXPECT_EQ(image.palette[14], (std::array<uint8_t, 3>{224, 241, 14}));

    std::vector<uint32_t> argb;
    frameToArgb(frame, argb);
    ASSERT_EQ(argb.size(), 8u);
    // Pixel 2 has colour 14, so its value is alpha FF, then E0, F1 and 0E.
    EXPECT_EQ(argb[2], 0xFFE0F10Eu);
    EXPECT_EQ(argb[0], 0xFF00FF00u);

    // A canvas takes red, green, blue and alpha bytes in that order.
    uint32_t rgba[16];
    // The bytes are compared as they lie in memory, so the check holds whatever the machine's byte
    // order.
    frameColours(frame, PixelOrder::RgbaBytes, rgba);
    std::array<uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &rgba[14], 4);
    EXPECT_EQ(bytes, (std::array<uint8_t, 4>{224, 241, 14, 255}));
}

// What the window looks at to tell a change decodes to the very frame the
// screen shows, in both graphics modes and from any page.
TEST(Present, ShownBytesGiveTheFrameTheScreenShows) {
    HeadlessHost host({}, HeadlessOptions{});
    std::string warnings;
    Pc pc(host, makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), host, warnings),
          std::make_unique<PosixDrive>("."), PcConfig{});
    // The start address is the offset in the planes where the shown page begins.
    struct ModeCase {
        ScreenMode mode;
        int heightPx;
        uint16_t start;
    };
    for (const ModeCase& c : {ModeCase{ScreenMode::Graphics640x480, 480, 0},
                              ModeCase{ScreenMode::Graphics640x350, 350, 0x8000},
                              // A page that runs past the planes' end wraps to offset 0.
                              ModeCase{ScreenMode::Graphics640x480, 480, 0xF000}}) {
        pc.screen().setMode(c.mode);
        pc.vga().setStartAddress(c.start);
        // A fixed seed scatters the same pixels on each run; the unsigned product simply wraps.
        // Shifting right before the cast to int keeps the value positive, so the remainders stay
        // on the screen.
        uint32_t seed = 12345;
        for (int i = 0; i < 5000; ++i) {
            seed = seed * 1103515245u + 12345u;
            pc.vga().setPixel(int(seed >> 8) % 640, int(seed >> 20) % c.heightPx,
                              uint8_t(seed >> 4) & 15, c.start);
        }
        // Sends colour 3 to DAC entry 0x3F, so the decoded palette must follow the register and
        // not just the colour number.
        pc.vga().setPaletteRegister(3, 0x3F);
        std::vector<uint8_t> bytes;
        takeShownBytes(pc.vga(), c.heightPx, bytes);
        const Frame shown = captureFrame(pc);
        const Frame decoded = frameFromShownBytes(bytes, c.heightPx);
        EXPECT_EQ(decoded.width, shown.width);
        EXPECT_EQ(decoded.height, shown.height);
        // Compared with == inside EXPECT_TRUE, so a failure does not print the whole pixel
        // vectors.
        EXPECT_TRUE(decoded.pixels == shown.pixels) << c.heightPx;
        EXPECT_EQ(decoded.palette, shown.palette) << c.heightPx;

        // A pixel or a colour changed shows in the bytes; put back, it does not.
        std::vector<uint8_t> again;
        const uint8_t old = pc.vga().pixel(5, 7, c.start);
        // Flipping bit 0 alters a single plane, the smallest change a pixel can have.
        pc.vga().setPixel(5, 7, old ^ 1, c.start);
        takeShownBytes(pc.vga(), c.heightPx, again);
        EXPECT_NE(again, bytes);
        pc.vga().setPixel(5, 7, old, c.start);
        takeShownBytes(pc.vga(), c.heightPx, again);
        EXPECT_EQ(again, bytes);
        // Changes the entry that register 3 now points at, so a shown colour changes while pixels
        // and registers stay the same.
        pc.vga().setDac(0x3F, Rgb6{1, 2, 3});
        takeShownBytes(pc.vga(), c.heightPx, again);
        EXPECT_NE(again, bytes);
        // The cases share one Pc, so the palette is reset before the next one.
        pc.vga().resetPalette();
    }
}

}  // namespace
}  // namespace tamo
