// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "host/native/HeadlessHost.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "platform/bios/Bios.h"
#include "platform/hardware/Frame.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

// An 8-bit palette PNG as it is on disk.
struct PaletteImage {
    int width = 0, height = 0, bitDepth = 0, colourType = 0;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> pixels;
};

PaletteImage readPalettePng(const fs::path& file) {
    PaletteImage image;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return PaletteImage{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.bitDepth = png_get_bit_depth(png, info);
    image.colourType = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == PNG_INFO_PLTE) {
        for (int i = 0; i < count; ++i)
            image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    }
    if (image.bitDepth == 8 && image.colourType == PNG_COLOR_TYPE_PALETTE) {
        image.pixels.resize(size_t(image.width) * image.height);
        std::vector<png_bytep> rows(image.height);
        for (int y = 0; y < image.height; ++y) rows[y] = &image.pixels[size_t(y) * image.width];
        png_read_image(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return image;
}

class Headless : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Pc> pc;

    void start(const std::string& script, bool mouse = true, bool skipIdlePasses = true) {
        HeadlessOptions options;
        options.captureText = true;
        options.skipIdlePasses = skipIdlePasses;
        host = std::make_unique<HeadlessHost>(parseScript(script, "t.script", dir.path()), options);
        std::string warnings;
        auto clock =
            makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), *host, warnings);
        PcConfig config;
        config.mouse = mouse;
        pc = std::make_unique<Pc>(*host, std::move(clock), std::make_unique<PosixDrive>(dir.path()),
                                  config);
        pc->screen().setMode(ScreenMode::Graphics640x480);
        uint16_t buttons = 0;
        pc->mouse().reset(buttons);
    }
    // The host's turn at `point`, as the program's polls and reads give it.
    void at(ReadPoint point, int times = 1) {
        for (int i = 0; i < times; ++i) host->service(*pc, point);
    }
    // The program's own key wait: the host's turns until a key comes or the
    // run is closed ("").
    std::string waitKey() { return pc->keyboardService().waitKey(); }
    // What the program sees when it reads the mouse (itself a read point).
    struct MouseState {
        uint16_t x = 0, y = 0, buttons = 0;
    };
    MouseState readMouse() {
        MouseState s;
        pc->mouse().getState(s.x, s.y, s.buttons);
        return s;
    }
    std::optional<KeyPair> takeKey() { return pc->keyboard().take(); }
};

TEST_F(Headless, KeyAndTypePutBiosPairsInTheBuffer) {
    start("key F1\ntype aB\n");
    at(ReadPoint::KeyPoll);
    EXPECT_EQ(takeKey(), (KeyPair{0, 59}));
    EXPECT_EQ(pc->keyboard().port60(), 59 | 0x80) << "the key went down and up again";
    EXPECT_FALSE(takeKey());
    at(ReadPoint::KeyPoll);
    EXPECT_EQ(takeKey(), (KeyPair{'a', 0x1E}));
    EXPECT_EQ(takeKey(), (KeyPair{'B', 0x30}));
    EXPECT_FALSE(takeKey());
}

TEST_F(Headless, CommandsRunOnlyWhereTheKeyboardOrMouseIsReadButTimeMovesAtEveryRead) {
    start("key a\nkey b\nkey c\n");
    at(ReadPoint::Timer, 3);
    at(ReadPoint::Clock, 3);
    EXPECT_FALSE(pc->keyboard().peek());
    EXPECT_EQ(host->monotonicMicros(), 6000);
    at(ReadPoint::Mouse);
    EXPECT_EQ(takeKey(), (KeyPair{'a', 0x1E}));
    EXPECT_EQ(waitKey(), "b");
    at(ReadPoint::KeyPoll);
    EXPECT_EQ(takeKey(), (KeyPair{'c', 0x2E}));
    EXPECT_EQ(host->monotonicMicros(), 9000);
    EXPECT_EQ(host->localWallMicros(), 9000) << "the simulated wall clock moves with it";
}

// How the mouse commands meet the program's reads. Each case's reads are, in
// order: p the host's turn at a key poll, m the program reading the mouse
// (itself a read point), k it taking a key from the buffer, w its key wait.
// What m, k and w saw makes the trace: "x,y/buttons", the key or "-".
struct MouseCase {
    const char* name;
    const char* script;
    const char* reads;
    const char* seen;
};
void PrintTo(const MouseCase& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessMouse : public Headless, public ::testing::WithParamInterface<MouseCase> {
protected:
    std::string trace(const char* reads) {
        std::string seen;
        auto say = [&](const std::string& what) { seen += (seen.empty() ? "" : " ") + what; };
        for (const char* r = reads; *r; ++r) {
            switch (*r) {
                case 'p':
                    at(ReadPoint::KeyPoll);
                    break;
                case 'm': {
                    const MouseState m = readMouse();
                    say(std::to_string(m.x) + "," + std::to_string(m.y) + "/" +
                        std::to_string(m.buttons));
                    break;
                }
                case 'k': {
                    const std::optional<KeyPair> key = takeKey();
                    say(key ? std::string(1, char(key->character)) : "-");
                    break;
                }
                case 'w':
                    say("w:" + waitKey());
                    break;
                default:
                    ADD_FAILURE() << "no read '" << *r << "'";
            }
        }
        return seen;
    }
};

TEST_P(HeadlessMouse, CommandsMeetTheProgramsReadsInOrder) {
    start(GetParam().script);
    EXPECT_EQ(trace(GetParam().reads), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HeadlessMouse,
    ::testing::Values(
        // The release comes once the program has read the button down; the
        // next command comes with it.
        MouseCase{"ClickReleasesAfterOneRead", "click 100 120\nkey a\n", "pmpmk",
                  "100,120/1 100,120/0 a"},
        // The second click must not move the mouse before the first is seen.
        MouseCase{"CommandsAfterAClickWaitForIt", "click 10 10\nclick 20 20\n", "ppppppmpm",
                  "10,10/1 20,20/1"},
        // A key wait reads no mouse: its click is let go at once, the script goes on.
        MouseCase{"AClickDuringAKeyWaitLetsTheScriptGoOn", "click 10 10\nkey a\n", "wm",
                  "w:a 10,10/0"},
        // Each read of the mouse runs the next command: the move, then the release.
        MouseCase{"PressHoldsTheButtonUntilRelease",
                  "press right 30 40\nmove 50 60\nrelease right\n", "pmm", "50,60/2 50,60/0"},
        // The release waits for the program to read the press, and the key for both.
        MouseCase{"APressIsSeenThoughItsReleaseComesRightBehind",
                  "press left 30 40\nrelease left\nkey a\n", "ppppkmmpk", "- 30,40/1 30,40/0 a"},
        MouseCase{"APressDuringAKeyWaitLetsItsReleaseGoOn", "press left\nrelease left\nkey a\n",
                  "wm", "w:a 320,240/0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Headless, WaitHoldsTheFollowingCommandsForItsDuration) {
    start("wait 5ms\nkey a\n");
    int calls = 0;
    while (!pc->keyboard().peek() && calls < 100) {
        at(ReadPoint::KeyPoll);
        ++calls;
    }
    ASSERT_TRUE(pc->keyboard().peek());
    // The wait ran at 1 ms; the key comes at the first read at or after 6 ms.
    EXPECT_EQ(host->monotonicMicros(), 6000);
}

TEST_F(Headless, TheEndOfTheScriptClosesThePcAtTheNextRead) {
    start("key a\n");
    at(ReadPoint::KeyPoll);
    EXPECT_FALSE(pc->closeRequested());
    EXPECT_TRUE(takeKey());
    at(ReadPoint::Timer);
    EXPECT_FALSE(pc->closeRequested()) << "timer reads run no command";
    at(ReadPoint::Mouse);
    EXPECT_TRUE(pc->closeRequested());
}

TEST_F(Headless, NoScriptClosesAtTheFirstRead) {
    start("");
    at(ReadPoint::Clock);
    EXPECT_FALSE(pc->closeRequested());
    EXPECT_EQ(waitKey(), "");
    EXPECT_TRUE(pc->closeRequested());
}

TEST_F(Headless, QuitClosesAndNothingAfterItRuns) {
    start("quit\nkey a\n");
    at(ReadPoint::KeyPoll);
    EXPECT_TRUE(pc->closeRequested());
    at(ReadPoint::KeyPoll, 3);
    EXPECT_FALSE(pc->keyboard().peek());
}

TEST_F(Headless, WithoutAMouseDriverMouseCommandsDoNothing) {
    start("click 10 10\npress left\nkey a\n", /*mouse=*/false);
    at(ReadPoint::KeyPoll, 2);
    EXPECT_FALSE(pc->keyboard().peek());
    MouseState s = readMouse();  // runs the key: no release is waited for
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(takeKey(), (KeyPair{'a', 0x1E}));
}

TEST_F(Headless, ScreenshotIsAnIndexedPngOfColourNumbersWithoutTheMouseCursor) {
    start("move 0 0\nscreenshot shots.png\n");
    pc->screen().fillBox(0, 0, 15, 15, 9);
    pc->screen().pixel(639, 479, 14);
    pc->screen().pixel(320, 200, 4);
    pc->mouse().show();
    at(ReadPoint::KeyPoll, 2);
    ASSERT_TRUE(pc->mouse().cursorVisible());
    ASSERT_EQ(host->screenshots().size(), 1u);
    EXPECT_EQ(host->screenshots()[0], (dir.path() / "shots.png").string());

    PaletteImage image = readPalettePng(dir.path() / "shots.png");
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(image.palette.size(), 16u);
    for (uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(image.palette[i], pc->vga().shownColour(i)) << int(i);
    ASSERT_EQ(image.pixels.size(), size_t(640) * 480);
    auto pixelAt = [&](int x, int y) { return image.pixels[size_t(y) * 640 + x]; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixelAt(x, y), 9) << "cursor drawn at " << x << "," << y;
    EXPECT_EQ(pixelAt(16, 0), 0);
    EXPECT_EQ(pixelAt(639, 479), 14);
    EXPECT_EQ(pixelAt(320, 200), 4);
}

TEST_F(Headless, TextModeScreenshotIs640x400) {
    start("screenshot text.png\n");
    pc->screen().setMode(ScreenMode::Text);
    pc->screen().setTextColours(15, 1);
    pc->screen().clearText();
    pc->screen().print("TAMO", true);
    EXPECT_EQ(waitKey(), "") << "the screenshot, then the script's end";
    ASSERT_EQ(host->screenshots().size(), 1u);
    PaletteImage image = readPalettePng(dir.path() / "text.png");
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 400);
    ASSERT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    std::set<uint8_t> colours(image.pixels.begin(), image.pixels.end());
    EXPECT_EQ(colours, (std::set<uint8_t>{1, 15}));
}

TEST_F(Headless, AScreenshotThatCannotBeWrittenIsAScriptErrorNamingFileAndLine) {
    start("# where to?\nscreenshot no/such/folder/x.png\n");
    try {
        at(ReadPoint::KeyPoll);
        FAIL() << "the screenshot was not refused";
    } catch (const ScriptError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("script:2: cannot write the screenshot"))
            << e.what();
    }
}

TEST_F(Headless, TheNextCommandWaitsUntilTheProgramHasTakenEveryKey) {
    start("type ab\nscreenshot after.png\n");
    at(ReadPoint::Mouse);  // the keys arrive where the program reads the mouse
    at(ReadPoint::KeyPoll, 3);
    EXPECT_TRUE(host->screenshots().empty()) << "two keys are still unread";
    EXPECT_EQ(takeKey(), (KeyPair{'a', 0x1E}));
    at(ReadPoint::Mouse);
    EXPECT_TRUE(host->screenshots().empty()) << "one key is still unread";
    EXPECT_EQ(takeKey(), (KeyPair{'b', 0x30}));
    at(ReadPoint::KeyPoll);
    EXPECT_EQ(host->screenshots().size(), 1u);
}

TEST_F(Headless, ALongTypeFillsTheBiosBufferAsItEmptiesAndLosesNoKey) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz";  // more than the ring's 15
    start("type " + text + "\nkey Enter\n");
    std::string seen;
    for (int reads = 0; reads < 100 && seen.size() < text.size() + 1; ++reads) {
        at(ReadPoint::KeyPoll);
        EXPECT_LE(pc->keyboard().bufferedCount(), Keyboard::kBufferSize);
        if (auto key = takeKey()) seen += char(key->character);
    }
    EXPECT_EQ(seen, text + "\r") << "Enter comes after the last typed key";
}

TEST_F(Headless, TheEndOfTheScriptWaitsForUnreadKeysToo) {
    start("key Enter\n");
    at(ReadPoint::Mouse);
    at(ReadPoint::KeyPoll);
    EXPECT_FALSE(pc->closeRequested()) << "Enter is still in the buffer";
    EXPECT_TRUE(takeKey());
    at(ReadPoint::KeyPoll);
    EXPECT_TRUE(pc->closeRequested());
}

// The second half of a two-character key waits for the next key wait, which
// the loop may never reach; only a key wait is held back for it.
TEST_F(Headless, AKeptScanCodeHoldsTheScriptOnlyAtAKeyWait) {
    start("key Up\nkey a\nkey b\n");
    ASSERT_EQ(waitKey(), std::string(1, '\0'));
    ASSERT_TRUE(pc->keyboardPending()) << "the scan code is kept";
    at(ReadPoint::KeyPoll);
    EXPECT_EQ(takeKey(), (KeyPair{'a', 0x1E})) << "a poll does not see the kept code";
    // The host's turn where a key wait would read the kept code holds the script.
    at(ReadPoint::KeyWait);
    EXPECT_FALSE(pc->keyboard().peek()) << "the key wait is still to read the kept code";
    EXPECT_EQ(waitKey(), "H");
    EXPECT_EQ(waitKey(), "b");
}

TEST_F(Headless, TextOutputIsCaptured) {
    start("");
    host->textOutput("tamo.gsl absent", 7, 0);
    host->textLineBreak();
    host->textOutput("06-05-1995", 0, 7);
    host->finish(*pc);
    EXPECT_EQ(host->capturedText(), "tamo.gsl absent\n06-05-1995\n");
}

// A program's idle loop during a wait, as the reads it makes in one pass.
struct IdleLoop {
    const char* name;
    std::vector<ReadPoint> pass;
};
void PrintTo(const IdleLoop& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessIdleLoop : public Headless, public ::testing::WithParamInterface<IdleLoop> {
protected:
    // What the program sees: when its key came (time and place in the pass),
    // and at which read each new timer tick showed.
    struct Seen {
        int64_t keyMicros = -1;
        size_t keyRead = 0;
        std::vector<int64_t> tickMicros;
        size_t reads = 0;
    };
    Seen runLoop(const std::string& script, bool skip, size_t maxReads) {
        start(script, true, skip);
        Seen seen;
        const std::vector<ReadPoint>& pass = GetParam().pass;
        uint64_t tick = ~uint64_t(0);
        for (; seen.reads < maxReads; ++seen.reads) {
            const ReadPoint point = pass[seen.reads % pass.size()];
            at(point);
            if (point == ReadPoint::Timer) {
                const uint64_t now = Bios::ticksAt(host->monotonicMicros());
                if (now != tick) seen.tickMicros.push_back(host->monotonicMicros());
                tick = now;
            }
            if (takeKey()) {
                seen.keyMicros = host->monotonicMicros();
                seen.keyRead = seen.reads % pass.size();
                break;
            }
        }
        return seen;
    }
};

// Skipping whole passes of a wait changes nothing the program sees: the key
// comes at the same time and place, and so does every timer tick.
TEST_P(HeadlessIdleLoop, SkippedPassesChangeNothingTheProgramSees) {
    for (const char* wait : {"wait 3ms", "wait 55ms", "wait 1.234567s", "wait 61s"}) {
        SCOPED_TRACE(wait);
        const std::string script = std::string(wait) + "\nkey a\n";
        const Seen stepped = runLoop(script, false, 100000000);
        const Seen skipped = runLoop(script, true, 100000000);
        ASSERT_GE(stepped.keyMicros, 0);
        EXPECT_EQ(skipped.keyMicros, stepped.keyMicros);
        EXPECT_EQ(skipped.keyRead, stepped.keyRead);
        EXPECT_EQ(skipped.tickMicros, stepped.tickMicros);
        EXPECT_LE(skipped.reads, stepped.reads);
    }
}

// A loop that reads no timer (a timer's loop jumps within one tick) costs the
// same few passes however long the wait; one that reads the clock, a few
// passes a day, as its jumps stop before each midnight.
class HeadlessQuietLoop : public HeadlessIdleLoop {};

TEST_P(HeadlessQuietLoop, ALongWaitCostsAFewPasses) {
    const bool readsClock = GetParam().pass.front() == ReadPoint::Clock;
    const int64_t seconds = readsClock ? 10 * 86400 : 999999999;
    const Seen seen = runLoop("wait " + std::to_string(seconds) + "s\nkey a\n", true, 1000);
    ASSERT_GE(seen.keyMicros, 0) << "the key did not come within 1000 reads";
    const int64_t end = seconds * 1000000 + 1000;  // the wait began at the first read
    EXPECT_GE(seen.keyMicros, end);
    EXPECT_LT(seen.keyMicros, end + int64_t(GetParam().pass.size()) * 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, HeadlessIdleLoop,
    ::testing::Values(IdleLoop{"EditorPoll",
                               {ReadPoint::Clock, ReadPoint::Clock, ReadPoint::Clock,
                                ReadPoint::KeyPoll, ReadPoint::Mouse}},
                      IdleLoop{"KeyWait", {ReadPoint::KeyWait}},
                      IdleLoop{"TimerAndKeyPoll", {ReadPoint::Timer, ReadPoint::KeyPoll}},
                      IdleLoop{"TimerWaitThenMouse",
                               {ReadPoint::Timer, ReadPoint::Timer, ReadPoint::Timer,
                                ReadPoint::Mouse}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Loops, HeadlessQuietLoop,
                         ::testing::Values(IdleLoop{"EditorPoll",
                                                    {ReadPoint::Clock, ReadPoint::Clock,
                                                     ReadPoint::Clock, ReadPoint::KeyPoll,
                                                     ReadPoint::Mouse}},
                                           IdleLoop{"KeyWait", {ReadPoint::KeyWait}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Script, LoadScriptReportsTheFileAsNamedAndTheLine) {
    TempDir dir;
    fs::path file = dir.path() / "demo.script";
    std::ofstream(file) << "key a\n\njump 3\n";
    try {
        loadScript(file, dir.path());
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + ":3: unknown command 'jump'");
    }
}

}  // namespace
}  // namespace tamo
