// SPDX-License-Identifier: GPL-2.0-or-later
// Whole sessions of the built tamo, headless, on a test library and a fixed clock.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/IndexedPng.h"
#include "libfile/GslFormat.h"
#include "support/Process.h"
#include "support/ScreenPlaces.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

// Drives whole runs from short key and click scripts and judges them from outside: by the exit
// status, the date and time in the last printed line, and the colours of pixels in screenshots.
// Each test gets a fresh folder with its own library; run writes the script there and starts tamo
// on it, exitLine cuts out the line to check, and colourAt turns a screenshot's pixel back into a
// colour number.
class ProgramSession : public ::testing::Test {
protected:
    void SetUp() override { writeTestLibrary(dir / layout::kLibraryName); }

    // The inner block closes the script file, and so flushes it, before tamo starts and reads it.
    // Without a clock argument the session begins on 31 January 1995.
    RunResult run(const std::string& script, const std::string& clock = "1995-01-31T10:15:00") {
        { std::ofstream(dir / "script.txt") << script; }
        return runTamo({"--headless", "-C", dir.path().string(), "--script",
                        (dir / "script.txt").string(), "--clock", "fixed:" + clock},
                       dir.path(), dir / "state");
    }

    // The colour number at (x, y) of a screenshot, found through its RGB.
    int colourAt(const RgbaImage& image, int x, int y) {
        // Each pixel takes four bytes, and the fourth, alpha, is not compared. Nothing checks x
        // and y, so they must lie inside the image.
        const size_t at = static_cast<size_t>((y * image.width + x) * 4);
        for (int c = 0; c < 16; ++c) {
            const auto& rgb = gsl::kDefaultColours[static_cast<size_t>(c)];
            if (image.rgba[at] == rgb[0] && image.rgba[at + 1] == rgb[1] &&
                image.rgba[at + 2] == rgb[2])
                return c;
        }
        // No colour number is -1, so a pixel outside the default colours fails whatever number a
        // test expects.
        return -1;
    }

    TempDir dir;
};

// The exit line, the last one printed: the date at column 1, the time at
// column 70.
std::string exitLine(std::string out) {
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const size_t start = out.rfind('\n');
    // A single line is returned whole, and empty output gives an empty string.
    return start == std::string::npos ? out : out.substr(start + 1);
}

TEST_F(ProgramSession, EnterAfterADateChangeWritesIt) {
    // From 31 January 1995, Right goes to February and Down to 1994; February has no 31st, so the
    // day comes out as 28.
    const RunResult s = run("key Right\nkey Down\nkey Enter\n");
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    const std::string line = exitLine(s.out);
    // Asserted first because substr(69, 5) throws on a line shorter than 69 characters.
    ASSERT_GE(line.size(), 77u) << s.out << s.err;
    EXPECT_EQ(line.substr(0, 10), "02-28-1994");
    EXPECT_EQ(line.substr(69, 5), "10:15");
}

TEST_F(ProgramSession, ExitAreaLeavesTheDateAsItWas) {
    // The keys move the date before the click, so a date written on this way out would show in the
    // exit line.
    const RunResult s = run("key Right\nkey Up\n" + clickOn(layout::area::kExit));
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(exitLine(s.out).substr(0, 10), "01-31-1995") << s.out << s.err;
}

TEST_F(ProgramSession, EndOfScriptLeavesWithoutWritingTheDate) {
    const RunResult s = run("key Left\n");
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(exitLine(s.out).substr(0, 10), "01-31-1995") << s.out << s.err;
}

TEST_F(ProgramSession, HelpPageShowsItsTextAndReturns) {
    const std::string help = (dir.path() / "help.png").string();
    const std::string after = (dir.path() / "after.png").string();
    const RunResult s = run("key F1\nscreenshot " + help + "\nkey x\nwait 300ms\nscreenshot " +
                            after + "\nkey Esc\n");
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    const RgbaImage page = readPngRgba(help);
    EXPECT_EQ(colourAt(page, 6, 23), 15);
    EXPECT_EQ(colourAt(page, 422, 26), 13);  // the emblem
    int yellow = 0;
    for (int y = 32; y < 400; ++y)
        for (int x = 8; x < 460; ++x) yellow += colourAt(page, x, y) == 14;
    EXPECT_GT(yellow, 1000);
    const RgbaImage back = readPngRgba(after);
    EXPECT_EQ(colourAt(back, 10, 200), 8);
    EXPECT_EQ(colourAt(back, 50, 200), 7);  // the calendar page again
}

TEST_F(ProgramSession, CityClickMarksItAndNamesIt) {
    const std::string shot = (dir.path() / "city.png").string();
    const layout::City& beerSheva = city("Beer Sheva");
    const layout::City& dimona = city("Dimona");
    const RunResult s = run(clickOn(beerSheva) + "wait 100ms\nscreenshot " + shot + "\nkey Esc\n");
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    const RgbaImage image = readPngRgba(shot);
    // A pixel of each marker: the marked one over Beer Sheva, Dimona keeps its plain one.
    EXPECT_EQ(colourAt(image, beerSheva.x + 2, beerSheva.y + 2), 14);
    EXPECT_EQ(colourAt(image, dimona.x + 2, dimona.y + 2), 12);
    int white = 0;
    for (int y = 15; y <= 22; ++y)
        for (int x = 291; x <= 441; ++x) white += colourAt(image, x, y) == 15;
    EXPECT_GT(white, 50);  // "BEER SHEVA" in the name box
    EXPECT_EQ(colourAt(image, 266, 11), 8);
}

TEST_F(ProgramSession, RefusedDateKeepsTheProgramRunning) {
    // 29 February 1997 is refused; 29 January 1997 is then written.
    const RunResult s = run("key Up\nkey Enter\nkey Left\nkey Enter\n", "1996-02-29T10:15:00");
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(exitLine(s.out).substr(0, 10), "01-29-1997") << s.out << s.err;
}

}  // namespace
}  // namespace tamo::testing
