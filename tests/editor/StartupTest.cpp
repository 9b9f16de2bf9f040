// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up's screen and its failure exits, the way out, and the help text.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/ProgramRig.h"

namespace tamo::testing {
namespace {

// ---- start-up -------------------------------------------------------------------

TEST(StartUp, ComposesTheScreenBackToFront) {
    ProgramRig rig;
    ASSERT_EQ(rig.tamo->StartUp(), Step::Start);
    EXPECT_EQ(rig.tamo->displayParams()[31], 8);
    EXPECT_EQ(rig.tamo->displayParams()[71], 16);
    EXPECT_EQ(lowerCase(rig.tamo->libraryName()), "tamo.gsl");
    struct Probe {
        int x, y, colour;
        const char* what;
    } probes[] = {
        {10, 200, 8, "panel grey"},
        {1, 100, 15, "frame left"},
        {471, 300, 2, "map over the frame's right edge"},
        {300, 478, 15, "frame bottom"},
        {0, 100, 8, "outside the frame"},
        {600, 400, 2, "map"},
        {540, 252, 12, "Beer Sheva marker"},
        {538, 252, 2, "marker column 0"},
        {480, 10, 3, "country name over the map"},
        {20, 350, 6, "note"},
        {420, 285, 5, "Hebrew label"},
        {420, 325, 4, "English label"},
        {100, 10, 9, "banner"},
        {50, 200, 7, "calendar page"},
        {150, 110, 0, "clock face"},
        {630, 470, 2, "map bottom right"},
    };
    for (const Probe& p : probes) EXPECT_EQ(rig.colourAt(p.x, p.y), p.colour) << p.what;
    // Start-up leaves the cursor one below visible; the loop shows it.
    EXPECT_FALSE(rig.pc->mouse().cursorVisible());
    EXPECT_EQ(rig.settle(Step::Start), Step::Poll);
    EXPECT_TRUE(rig.pc->mouse().cursorVisible());
}

// The whole screen after start-up, pixel for pixel: with one-colour test
// pictures it is a stack of rectangles in the composition's order.
TEST(StartUp, DrawsTheWholeScreenInItsOrder) {
    ProgramRig rig;
    ASSERT_EQ(rig.tamo->StartUp(), Step::Start);
    std::vector<int> expected(640 * 480, -1);
    auto fill = [&](int x1, int y1, int x2, int y2, int colour) {
        for (int y = std::max(y1, 0); y <= std::min(y2, 479); ++y)
            for (int x = std::max(x1, 0); x <= std::min(x2, 639); ++x)
                expected[y * 640 + x] = colour;
    };
    auto picture = [&](const layout::Picture& p, int x, int y) {
        fill(x, y, x + p.width - 1, y + p.height - 1, colourOf(p.entry));
    };
    // The grey panel, past the screen's last row, and its white frame.
    fill(0, 0, 470, 486, 8);
    fill(1, 1, 471, 1, 15);
    fill(1, 478, 471, 478, 15);
    fill(1, 1, 1, 478, 15);
    fill(471, 1, 471, 478, 15);
    picture(layout::picture::kMap, 471, 0);
    for (const layout::City& city : layout::kCities) {
        picture(layout::picture::kCityMarker, city.x, city.y);
        fill(city.x, city.y, city.x, city.y + 7, 2);  // the marker's column 0
    }
    // The rest back to front: what covers what is the test.
    for (const layout::Picture& p : layout::kMainScreen) picture(p, p.x, p.y);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (rig.colourAt(x, y) != expected[y * 640 + x] && ++wrong <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << rig.colourAt(x, y)
                              << " instead of " << expected[y * 640 + x];
    EXPECT_EQ(wrong, 0);
}

// Keeps the text screen as it stands at the first key wait.
class TextAtKeyWaitHost : public FakeHost {
public:
    std::vector<TextCell> cells;
    void service(Pc& pc, ReadPoint point) override {
        if (point == ReadPoint::KeyWait && cells.empty()) cells = pc.screen().textCells();
        FakeHost::service(pc, point);
    }
};

TEST(StartUp, FailureExitsPrintTheirMessageThenTheExitLine) {
    struct Case {
        AdapterProfile adapter;
        bool library;
        const char* message;
        int row;  // where the message stands while the key is awaited
    } cases[] = {
        {AdapterProfile::Ega, true, "Moniteur incompatible\n", 10},
        {AdapterProfile::VgaHercules, true, "Moniteur incompatible\n", 10},
        {AdapterProfile::None, true, "Moniteur incompatible\n", 10},
        {AdapterProfile::Vga, false, "tamo.gsl absent\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramRig rig("fixed:1995-01-31T10:15:00", c.adapter, c.library);
        EXPECT_EQ(rig.tamo->StartUp(), Step::Ended);
        const std::string& text = rig.host.text;
        EXPECT_EQ(text.find(c.message), 0u) << text;
        EXPECT_NE(text.find("01-31-1995"), std::string::npos) << text;
        EXPECT_NE(text.find("10:15:00"), std::string::npos) << text;
        EXPECT_EQ(rig.pc->screen().mode(), ScreenMode::Text);
        EXPECT_EQ(rig.date(), "01-31-1995");
        // Neither exit ever selects a graphics mode.
        for (ScreenMode mode : rig.host.modeChanges) EXPECT_EQ(mode, ScreenMode::Text);

        // The message alone on the cleared screen, from column 1 of its row.
        BasicProgramRig<TextAtKeyWaitHost> textRig("fixed:1995-01-31T10:15:00", c.adapter,
                                                   c.library);
        EXPECT_EQ(textRig.tamo->StartUp(), Step::Ended);
        const TextAtKeyWaitHost& host = textRig.host;
        ASSERT_EQ(host.cells.size(), 80u * 25u);
        std::string message = c.message;
        message.pop_back();
        for (int row = 1; row <= 25; ++row) {
            std::string line;
            for (int column = 1; column <= 80; ++column)
                line += static_cast<char>(
                    host.cells[static_cast<size_t>((row - 1) * 80 + column - 1)].character);
            const std::string expected = row == c.row
                                             ? message + std::string(80 - message.size(), ' ')
                                             : std::string(80, ' ');
            EXPECT_EQ(line, expected) << "row " << row;
        }
    }
}

// The exit line: the date at row 22, column 1, dark on light; the time at
// row 22, column 70, bright white on black; the rest of the screen blank.
TEST(Exit, PrintsTheClocksDateAndTimeOnRowTwentyTwo) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    rig.tamo->ExitToTextMode();
    EXPECT_EQ(rig.pc->screen().mode(), ScreenMode::Text);
    EXPECT_EQ(rig.pc->dos().openHandleCount(), 0);
    EXPECT_FALSE(rig.pc->mouse().cursorVisible());
    const std::vector<TextCell>& cells = rig.pc->screen().textCells();
    const std::string date = rig.date(), time = rig.time();
    std::string row22;
    for (int column = 1; column <= 80; ++column) {
        const TextCell& cell = cells[static_cast<size_t>(21 * 80 + column - 1)];
        row22 += static_cast<char>(cell.character);
        const bool inDate = column <= 10, inTime = column >= 70 && column <= 77;
        if (inDate) {
            EXPECT_EQ(cell.attribute, 0x70) << column;
        }
        if (inTime) {
            EXPECT_EQ(cell.attribute, 0x0F) << column;
        }
    }
    EXPECT_EQ(row22.substr(0, 10), "01-31-1995");
    EXPECT_EQ(row22.substr(10, 59), std::string(59, ' '));
    EXPECT_EQ(row22.substr(69, 5), "10:15");
    EXPECT_EQ(row22.substr(69, 8), time.substr(0, 8));
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i / 80 != 21) {
            ASSERT_EQ(cells[i].character, ' ') << "row " << i / 80 + 1;
        }
    }
    EXPECT_EQ(date, "01-31-1995");
}

TEST(StartUp, McgaPasses) {
    ProgramRig rig("fixed:1995-01-31T10:15:00", AdapterProfile::Mcga);
    EXPECT_EQ(rig.tamo->StartUp(), Step::Start);
}

TEST(StartUp, MissingPictureDrawsNothingAndDoesNotStop) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    const int before = rig.colourAt(10, 442);
    rig.tamo->ShowEmblem();  // "ag.gmp" at (6, 441): in the test library
    EXPECT_EQ(rig.colourAt(7, 442), 13);
    EXPECT_EQ(before, 8);
    rig.tamo->ShowPicture("nothere.gmp", 10, 10);
    EXPECT_EQ(rig.colourAt(11, 11), 9);
}

// A library the program cannot use draws a half-empty screen; the user hears
// once a run which library and which status, however many loads fail.
TEST(StartUp, AFailingLibraryIsRemarkedOnceWithItsFirstFailingStatus) {
    const std::vector<uint8_t> intact = buildTestLibrary();
    std::string reason;
    const auto records = gsl::readDirectory(intact, reason);
    ASSERT_TRUE(records) << reason;
    auto recordOf = [&](const std::string& name) {
        for (size_t i = 0; i < records->size(); ++i)
            if ((*records)[i].name == name) return i;
        ADD_FAILURE() << name << " is not in the test library";
        return size_t{0};
    };
    // The page renamed in the directory: every redraw misses it.
    std::vector<uint8_t> renamed = intact;
    renamed[2 + 20 * recordOf("CALENDUK.GMP") + 7] = 'X';
    // Cut inside the clock face: the last picture start-up draws reads short.
    const gsl::DirectoryRecord& face = (*records)[recordOf("MONTRE.GMP")];
    std::vector<uint8_t> cut(intact.begin(), intact.begin() + face.offset + 10);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& library;
        const char* remark;  // after the library's path; nullptr: nothing to say
    } cases[] = {
        {"intact", intact, nullptr},
        {"entry renamed", renamed,
         ": cannot load calenduk.gmp, status 1 (no such entry in the library)"},
        {"cut short", cut,
         ": cannot load montre.gmp, status 62 (the file ends before the data its directory "
         "promises)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRig rig("fixed:1995-01-31T10:15:00", AdapterProfile::Vga, false);
        writeBytes(rig.dir / layout::kLibraryName, c.library);
        ASSERT_EQ(rig.startToPoll(), Step::Poll);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.settle(Step::Redraw), Step::Poll);
        if (!c.remark) {
            EXPECT_TRUE(rig.pc->remarks().empty()) << rig.pc->remarks().front();
            continue;
        }
        ASSERT_EQ(rig.pc->remarks().size(), 1u);
        EXPECT_TRUE(rig.pc->remarks()[0].starts_with(
            "picture library " + (rig.dir / layout::kLibraryName).string() + c.remark))
            << rig.pc->remarks()[0];
    }
}

TEST(SentenceEnd, ClassifiesTheLastCharacter) {
    const std::pair<const char*, int16_t> cases[] = {
        {"", 0},        {"Shalom.", 2}, {"Shalom!", 2}, {"Shalom?", 2},
        {"Shalom ", 0}, {"Shalom", 1},  {".x", 1},      {"?", 2},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Tamo::SentenceEndClass(text), expected) << text;
}

// ---- fixed texts --------------------------------------------------------------------

// The help text's own rules: 23 lines of at most 56 characters in code page
// 437 (arrows and box pieces as their single codes, never as UTF-8 bytes),
// the spacing that lines the page up, and the two backslashes of the path line.
TEST(FixedTexts, HelpLinesFollowTheirRules) {
    ASSERT_EQ(kHelpLines.size(), 23u);
    // Left and right triangles, the corner, the bar, and the up and down arrows.
    const std::string glyphs = "\x11\x10\xD9\xC4\x18\x19";
    for (size_t k = 0; k < kHelpLines.size(); ++k) {
        SCOPED_TRACE("line " + std::to_string(k + 1));
        const std::string_view line = kHelpLines[k];
        EXPECT_LE(line.size(), 56u);
        for (const char c : line) {
            const bool printable = c >= ' ' && c <= '~';
            EXPECT_TRUE(printable || glyphs.find(c) != std::string::npos)
                << "code " << static_cast<int>(static_cast<uint8_t>(c));
        }
        // Every line with text starts in the page's second column.
        if (!line.empty()) {
            EXPECT_EQ(line[0], ' ');
        }
    }
    // Empty lines 2 and 12 and a line of one space, 18, hold the paragraphs apart.
    EXPECT_EQ(kHelpLines[1], "");
    EXPECT_EQ(kHelpLines[11], "");
    EXPECT_EQ(kHelpLines[17], " ");
    EXPECT_EQ(std::count(kHelpLines[16].begin(), kHelpLines[16].end(), '\\'), 2);
    // The key hints name the keys by their glyphs: Enter, the arrows.
    EXPECT_NE(kHelpLines[3].find("\x11\xD9"), std::string_view::npos);
    EXPECT_NE(kHelpLines[19].find("\x11\xC4 and \xC4\x10"), std::string_view::npos);
    EXPECT_NE(kHelpLines[20].find("\x18 and \x19"), std::string_view::npos);
    // The credit line is ours and says so.
    EXPECT_NE(kHelpLines[22].find("TAMO"), std::string_view::npos);
}

}  // namespace
}  // namespace tamo::testing
