// SPDX-License-Identifier: GPL-2.0-or-later
// Headless scripts as users write them: a screenshot after a key shows what
// the key did, wherever in the program's pass the key happened to arrive, and
// a script line that cannot be carried out stops the run naming file and line.
#include <gtest/gtest.h>

#include <ostream>

#include "common/IndexedPng.h"
#include "libfile/GslFormat.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

const char* kFixedClock = "fixed:1995-06-05T10:15:00";

struct KeyCase {
    const char* name;
    const char* keys;  // script lines that give the keys
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ScreenshotAfterKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    TempDir state, work, library;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl", TestPictures::Varied); }

    std::string run(const std::string& script) {
        std::ofstream(work.path() / "run.script") << script;
        RunResult r = runTamo({"--headless", "--script", "run.script", "--clock", kFixedClock, "-C",
                               library.path().string()},
                              work.path(), state.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.err;
    }
};

// The leading wait moves the keys to another read point of the loop's pass
// (the keyboard poll, the mouse read); every one of them must give the same
// picture as a screenshot taken well after the keys.
TEST_P(ScreenshotAfterKeys, ShowsWhatTheKeysDid) {
    const std::string keys = GetParam().keys;
    for (const char* lead : {"", "wait 1ms\n", "wait 2ms\n", "wait 3ms\n", "wait 4ms\n"}) {
        SCOPED_TRACE(std::string("lead: ") + lead);
        run(std::string("screenshot start.png\n") + lead + keys + "screenshot now.png\n");
        run(std::string(lead) + keys + "wait 100ms\nscreenshot later.png\n");
        const std::string start = readFile(work.path() / "start.png");
        const std::string now = readFile(work.path() / "now.png");
        const std::string later = readFile(work.path() / "later.png");
        ASSERT_FALSE(now.empty());
        ASSERT_FALSE(later.empty());
        EXPECT_NE(start, later) << "the keys change the screen";
        EXPECT_TRUE(now == later) << "the screenshot came before the keys were handled";
        for (const char* shot : {"start.png", "now.png", "later.png"})
            fs::remove(work.path() / shot);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScreenshotAfterKeys,
    ::testing::Values(KeyCase{"F1OpensHelp", "key F1\n"},
                      KeyCase{"RightArrowMonthUp", "key Right\n"},
                      KeyCase{"TypedPlusPlus", "type ++\n"},
                      // The second F1 closes the help page and leaves its scan
                      // code for the next key wait, which the loop never reaches.
                      KeyCase{"F1TwiceThenRightArrow", "key F1\nkey F1\nkey Right\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpScreenshot, ShowsTheBlackBoxOverTheLeftPanel) {
    TempDir state, work, library;
    writeTestLibrary(library.path() / "tamo.gsl", TestPictures::Varied);
    std::ofstream(work.path() / "help.script")
        << "screenshot start.png\nkey F1\nscreenshot help.png\nkey Esc\n";
    RunResult r = runTamo({"--headless", "--script", "help.script", "--clock", kFixedClock, "-C",
                           library.path().string()},
                          work.path(), state.path());
    ASSERT_EQ(r.status, 0) << r.err;
    RgbaImage image = readPngRgba(work.path() / "help.png");
    auto rgbAt = [&](int x, int y) {
        const size_t at = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        return std::array<uint8_t, 3>{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
    };
    EXPECT_EQ(rgbAt(6, 23), gsl::kDefaultColours[15]) << "the box's white outline";
    EXPECT_EQ(rgbAt(100, 300), gsl::kDefaultColours[0]);
    EXPECT_EQ(rgbAt(300, 180), gsl::kDefaultColours[0]) << "the calendar page is covered";
}

TEST(ScriptRun, AScreenshotThatCannotBeWrittenStopsWithStatusTwoNamingFileAndLine) {
    TempDir state, work, library;
    writeTestLibrary(library.path() / "tamo.gsl", TestPictures::Varied);
    std::ofstream(work.path() / "shot.script") << "key Right\nscreenshot no/such/folder/x.png\n";
    RunResult r = runTamo({"--headless", "--script", "shot.script", "--clock", kFixedClock, "-C",
                           library.path().string()},
                          work.path(), state.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("shot.script:2: cannot write the screenshot"), std::string::npos) << r.err;
}

// The demo `make run` replays, on the library the build packs: it runs to its
// end, and every screenshot differs from the one before (each step shows).
TEST(DemoScript, RunsOnTheBuiltLibraryAndEveryStepShows) {
    TempDir state, work;
    RunResult r =
        runTamo({"--headless", "--script", std::string(TAMO_SOURCE_DIR) + "/assets/demo.script",
                 "--clock", kFixedClock, "-C", kBinDir.string()},
                work.path(), state.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines().back().substr(0, 10), "06-05-1995") << "the help page dropped the edit";
    EXPECT_EQ(r.lines().back().substr(69, 5), "11:15") << "the hour button wrote the hour";
    const char* shots[] = {"01-start.png",   "02-month-up.png", "03-city.png",      "04-day.png",
                           "05-hour-up.png", "06-help.png",     "07-after-help.png"};
    std::string previous;
    for (const char* shot : shots) {
        const std::string bytes = readFile(work.path() / shot);
        ASSERT_FALSE(bytes.empty()) << shot;
        EXPECT_NE(bytes, previous) << shot << " shows nothing new";
        previous = bytes;
    }
}

}  // namespace
}  // namespace tamo::testing
