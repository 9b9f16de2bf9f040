// SPDX-License-Identifier: GPL-2.0-or-later
// The direct text routines: glyph bits shifted across display bytes, written
// through set/reset and the bit mask over a background of every colour, so
// that a byte rewritten without its latches loaded, or a plane left out, shows.
#include <functional>

#include "TextRig.h"

namespace tamo::testing {
namespace {

constexpr int16_t kInk = 5;
constexpr uint16_t kCallerSegment = 0x3800, kCallerOffset = 0x0100;
constexpr uint16_t kWordsSegment = 0x4000;

class Direct : public TextRig {
public:
    Direct() {
        // A caller's 8x16 table: 'A' with only its top-left and bottom-right pixels.
        writeCaller16('A', 0, 0x80);
        writeCaller16('A', 15, 0x01);
        // A caller's 16x24 table of little-endian words, bit 15 leftmost:
        // 'A' has 8000 in row 0 and 0001 in row 23, 'B' FFFF in row 0.
        writeWords('A', 0, 0x00, 0x80);
        writeWords('A', 23, 0x01, 0x00);
        writeWords('B', 0, 0xFF, 0xFF);
        paintBackground();
    }
    void writeCaller16(uint8_t code, int row, uint8_t bits) {
        pc.memory().writeByte(
            {kCallerSegment, static_cast<uint16_t>(kCallerOffset + 16 * code + row)}, bits);
    }
    void writeWords(uint8_t code, int row, uint8_t low, uint8_t high) {
        const auto at = static_cast<uint16_t>(48 * code + 2 * row);
        pc.memory().writeByte({kWordsSegment, at}, low);
        pc.memory().writeByte({kWordsSegment, static_cast<uint16_t>(at + 1)}, high);
    }
    // Neighbouring pixels in different colours, every colour on every line.
    void paintBackground() {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) pc.screen().pixel(x, y, (x / 3 + y) % 16);
    }
    TextCall direct(std::string_view name, const std::string& text, int16_t x, int16_t y,
                    int16_t dx = 0, int16_t dy = 0) {
        return run(name, text, x, y, {kInk}, dx, dy, {kCallerSegment, kCallerOffset},
                   kWordsSegment);
    }
};

struct Case {
    const char* name;
    const char* routine;
    std::string text;
    int16_t x, y;
    std::function<void(Expected&)> paint;  // over the background as it was
};

void runCases(Direct& rig, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.paintBackground();
        Expected expected(rig.snapshot());
        c.paint(expected);
        rig.direct(c.routine, c.text, c.x, c.y);
        EXPECT_EQ(rig.differences(expected), "");
    }
}

TEST_F(Direct, EightRowGlyphs) {
    const std::vector<Case> cases = {
        // Pixels 13-20: bits spill from byte 1 into byte 2 of the line.
        {"SpillIntoTheNextByte", "FastText8", "F", 13, 50,
         [](Expected& e) { e.rect(13, 55, 20, 55, kInk); }},
        // The second byte's mask is empty and it keeps all its pixels.
        {"WholeByte", "FastText8", "F", 16, 50, [](Expected& e) { e.rect(16, 55, 23, 55, kInk); }},
        // Both end columns show: nothing is lost or moved by a pixel.
        {"EndColumns", "FastText8", "W", 13, 50,
         [](Expected& e) { e.pixel(13, 55, kInk).pixel(20, 55, kInk); }},
        {"FirstRow", "FastText8", "E", 13, 50, [](Expected& e) { e.rect(13, 50, 20, 50, kInk); }},
        {"Tall", "FastText8Tall2", "F", 13, 50, [](Expected& e) { e.rect(13, 60, 20, 61, kInk); }},
        // Sixteen pixels over three bytes.
        {"WideTall", "FastText8WideTall2", "F", 13, 50,
         [](Expected& e) { e.rect(13, 60, 28, 61, kInk); }},
        {"WideTallBitZero", "FastText8WideTall2", "B", 13, 50,
         [](Expected& e) { e.rect(27, 60, 28, 61, kInk); }},
    };
    runCases(*this, cases);
}

TEST_F(Direct, FourteenRowGlyphsOfTheRom) {
    // Code DBh of the 8x14 table is solid: every row FF.
    for (int r = 0; r < 14; ++r) ASSERT_EQ(romfonts::kFont8x14[0xDB * 14 + r], 0xFF);
    const std::vector<Case> cases = {
        {"Plain", "FastText14", "\xDB", 40, 100,
         [](Expected& e) { e.rect(40, 100, 47, 113, kInk); }},
        {"Tall", "FastText14Tall2", "\xDB", 40, 100,
         [](Expected& e) { e.rect(40, 100, 47, 127, kInk); }},
        {"Wide", "FastText14Wide", "\xDB", 43, 100,
         [](Expected& e) { e.rect(43, 100, 58, 113, kInk); }},
        // Every second line of the 28-line band keeps what was there.
        {"LinedEveryTwo", "FastText14WideLined2", "\xDB", 40, 100,
         [](Expected& e) {
             for (int line = 100; line < 128; line += 2) e.rect(40, line, 55, line, kInk);
         }},
        {"LinedEveryThree", "FastText14WideLined3", "\xDB", 40, 100,
         [](Expected& e) {
             for (int line = 100; line < 142; line += 3) e.rect(40, line, 55, line, kInk);
         }},
    };
    runCases(*this, cases);
}

TEST_F(Direct, CallersTables) {
    runCases(
        *this,
        {
            {"Plain", "FastText16", "A", 100, 200,
             [](Expected& e) { e.pixel(100, 200, kInk).pixel(107, 215, kInk); }},
            {"Tall", "FastText16Tall2", "A", 100, 200,
             [](Expected& e) { e.rect(100, 200, 100, 201, kInk).rect(107, 230, 107, 231, kInk); }},
            {"Wide", "FastText16Wide", "A", 100, 200,
             [](Expected& e) { e.rect(100, 200, 101, 200, kInk).rect(114, 215, 115, 215, kInk); }},
            {"WideLined", "FastText16WideLined2", "A", 100, 200,
             [](Expected& e) { e.rect(100, 200, 101, 200, kInk).rect(114, 230, 115, 230, kInk); }},
            // 16-pixel glyphs side by side with dx = 16 (the step comes below).
            {"SixteenByTwentyFour", "FastText24", "A", 100, 300,
             [](Expected& e) { e.pixel(100, 300, kInk).pixel(115, 323, kInk); }},
        });
    paintBackground();
    Expected expected(snapshot());
    expected.pixel(100, 300, kInk).pixel(115, 323, kInk).rect(116, 300, 131, 300, kInk);
    const TextCall call = direct("FastText24", "AB", 100, 300, 16, 0);
    EXPECT_EQ(differences(expected), "");
    EXPECT_EQ(call.x, 132);
}

TEST_F(Direct, TablesAreFoundBySegmentAndOffset) {
    // Code 1 of a table at offset FFF0h is at offset 0000h of the same segment.
    pc.memory().writeByte({kCallerSegment, 0x0003}, 0xFF);
    paintBackground();
    Expected expected(snapshot());
    expected.rect(100, 203, 107, 203, kInk);
    int16_t x = 100, y = 200;
    fast->FastText16(kCallerSegment, 0xFFF0, "\x01", x, y, 8, 0, kInk);
    EXPECT_EQ(differences(expected), "");
    // FastText24 reads its table from offset 0 whatever its second argument.
    paintBackground();
    Expected words(snapshot());
    words.pixel(100, 300, kInk).pixel(115, 323, kInk);
    x = 100;
    y = 300;
    fast->FastText24(kWordsSegment, 0x1234, "A", x, y, 16, 0, kInk);
    EXPECT_EQ(differences(words), "");
}

TEST_F(Direct, OffsetsWrapInsideDisplayMemory) {
    // Nothing is clipped; a display offset is 16 bits.
    runCases(*this,
             {
                 // Scan line 820 is offset 65600, which is 64: pixels 512-519 of line 0.
                 {"PastTheEndOfTheSegment", "FastText8", "F", 0, 815,
                  [](Expected& e) { e.rect(512, 0, 519, 0, kInk); }},
                 // The rest of the row goes on at the left of the next line.
                 {"PastTheRightEdge", "FastText8", "F", 636, 50,
                  [](Expected& e) { e.rect(636, 55, 639, 55, kInk).rect(0, 56, 3, 56, kInk); }},
                 {"LeftOfTheLeftEdge", "FastText8", "F", -3, 50,
                  [](Expected& e) { e.rect(637, 54, 639, 54, kInk).rect(0, 55, 4, 55, kInk); }},
                 // Above the screen is the memory after the shown lines.
                 {"AboveTheScreen", "FastText8", "F", 100, -6, [](Expected&) {}},
                 {"FirstLine", "FastText8", "F", 100, -5,
                  [](Expected& e) { e.rect(100, 0, 107, 0, kInk); }},
             });
}

TEST_F(Direct, AdapterLeftAsTheRoutinesPromise) {
    Vga& vga = pc.vga();
    for (const TextRoutine& r : textRoutines()) {
        if (!r.direct) continue;
        for (const std::string text : {"", "FA"}) {
            SCOPED_TRACE(std::string(r.name) + " '" + text + "'");
            // Whatever a caller left behind.
            vga.writeSequencer(SeqIndex::MapMask, 0x03);
            vga.writeGraphics(GcIndex::EnableSetReset, 0x05);
            vga.writeGraphics(GcIndex::SetReset, 0x0A);
            vga.writeGraphics(GcIndex::BitMask, 0x0F);
            const auto before = snapshot();
            const TextCall call = direct(r.name, text, 200, 100, 16, 0);
            EXPECT_EQ(vga.sequencer(SeqIndex::MapMask), 0x0F);
            EXPECT_EQ(vga.graphics(GcIndex::EnableSetReset), 0x00);
            EXPECT_EQ(vga.graphics(GcIndex::BitMask), 0xFF);
            EXPECT_EQ(call.x, 200 + 16 * static_cast<int>(text.size()));
            if (text.empty()) {
                EXPECT_EQ(snapshot(), before);
                continue;
            }
            // All four planes take the colour: every changed pixel is exactly it.
            const auto after = snapshot();
            int changed = 0;
            for (size_t i = 0; i < after.size(); ++i) {
                if (after[i] == before[i]) continue;
                ++changed;
                ASSERT_EQ(after[i], kInk) << "at (" << i % 640 << "," << i / 640 << ")";
            }
            EXPECT_GT(changed, 0);
        }
    }
}

TEST_F(Direct, EveryByteOfARowIsReadEvenWithAnEmptyMask) {
    // "FA" from x = 200 with dx = 16: 'A' stands at x = 216, a multiple of 8,
    // so the last byte of each of its rows has an empty mask. Read and written
    // back all the same, the last byte of its last scan line is what the
    // latches hold afterwards; a routine that skipped it would leave another's.
    struct Case {
        const char* routine;
        int lastLine;  // below y
        int rowBytes;
    } cases[] = {
        {"FastText8", 7, 2},
        {"FastText8Tall2", 15, 2},
        {"FastText8WideTall2", 15, 3},
        {"FastText14", 13, 2},
        {"FastText14Tall2", 27, 2},
        {"FastText14Wide", 13, 3},
        {"FastText14WideLined2", 26, 3},
        {"FastText14WideLined3", 39, 3},
        {"FastText16", 15, 2},
        {"FastText16Tall2", 31, 2},
        {"FastText16Wide", 15, 3},
        {"FastText16WideLined2", 30, 3},
        {"FastText24", 23, 3},
    };
    const Vga& vga = pc.vga();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        paintBackground();
        direct(c.routine, "FA", 200, 100, 16, 0);
        const auto last = static_cast<uint16_t>((100 + c.lastLine) * 80 + 216 / 8 + c.rowBytes - 1);
        for (int plane = 0; plane < 4; ++plane)
            EXPECT_EQ(vga.latch(plane), vga.plane(plane)[last]) << "plane " << plane;
    }
}

TEST_F(Direct, FourteenRowTableBeforeItWasLookedUp) {
    // A caller that skips GetRomFontTables reads its glyphs from 0000:0000,
    // which holds none here: nothing is drawn, the position still moves.
    Subfont unprepared(pc);
    FastText text(pc, unprepared);
    const auto before = snapshot();
    int16_t x = 40, y = 100;
    text.FastText14("\xDB\xDB", x, y, 8, 2, kInk);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(x, 56);
    EXPECT_EQ(y, 104);
}

}  // namespace
}  // namespace tamo::testing
