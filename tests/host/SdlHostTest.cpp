// SPDX-License-Identifier: GPL-2.0-or-later
// The window host on SDL's offscreen driver: events pushed as the desktop
// would send them, and what the emulated PC then sees.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "common/IndexedPng.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/sdl/SdlHost.h"
#include "host/sdl/SdlKeys.h"
#include "host/shared/Keys.h"
#include "host/shared/PosixDrive.h"
#include "platform/Pc.h"
#include "platform/hardware/Frame.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // Named explicitly, the offscreen driver counts as a display. SDL's own
        // drawing keeps the GL libraries (and what they never free) out of it.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        host = std::make_unique<SdlHost>(SdlOptions{1, false});
        if (!host->hasDisplay()) GTEST_SKIP() << "SDL has no offscreen video driver here";
        std::string warnings;
        pc = std::make_unique<Pc>(
            *host,
            makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), *host, warnings),
            std::make_unique<PosixDrive>("."), PcConfig{});
        pc->screen().setMode(ScreenMode::Graphics640x480);  // opens the window
        uint16_t buttons = 0;
        pc->mouse().reset(buttons);
    }
    void TearDown() override {
        pc.reset();
        host.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
        unsetenv("XDG_PICTURES_DIR");
    }

    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void pushKey(SDL_Scancode code, uint16_t mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = code;
        event.key.keysym.mod = mod;
        push(event);
        event.type = SDL_KEYUP;
        push(event);
    }
    void pushButton(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        push(event);
    }
    void serve() { host->service(*pc, ReadPoint::KeyPoll); }
    // A program in a timer wait: the host sleeps until the next tick, and
    // looks at the screen before it does.
    void waitTicks(int reads) {
        for (int i = 0; i < reads; ++i) host->service(*pc, ReadPoint::Timer);
    }
    // Serves until the host has presented another frame (it looks at the
    // display at most 60 times a second); false if it never does.
    bool serveUntilPresented() {
        const uint64_t before = host->framesPresented();
        for (int i = 0; i < 2000 && host->framesPresented() == before; ++i) serve();
        return host->framesPresented() != before;
    }
    // The window made larger, as a user dragging its corner would; the host
    // hears of it at its next call.
    void resizeWindow(int w, int h) {
        SDL_SetWindowSize(window(), w, h);
        SDL_PumpEvents();
    }
    SDL_Window* window() {
        SDL_Window* found = nullptr;
        for (Uint32 id = 1; id < 16 && !found; ++id) found = SDL_GetWindowFromID(id);
        return found;
    }
    // The window surface's pixel at (x, y) as 0xRRGGBB.
    uint32_t surfacePixel(int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(window());
        uint32_t raw = 0;
        std::memcpy(&raw,
                    static_cast<uint8_t*>(surface->pixels) + y * surface->pitch +
                        x * surface->format->BytesPerPixel,
                    surface->format->BytesPerPixel);
        uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(raw, surface->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    uint32_t shown(uint8_t colour) {
        auto c = pc->vga().shownColour(colour);
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    // Every window pixel is the frame's colour under it, or black outside it.
    void expectSurfaceShowsTheFrame(const char* when) {
        const Frame frame = captureFrame(*pc);
        const Letterbox box = host->letterbox();
        SDL_Surface* surface = SDL_GetWindowSurface(window());
        int wrong = 0;
        for (int y = 0; y < surface->h && wrong < 5; y += 3) {
            for (int x = 0; x < surface->w && wrong < 5; x += 3) {
                const int fx = (x - box.x) / box.scale, fy = (y - box.y) / box.scale;
                const bool inside =
                    x >= box.x && y >= box.y && fx < frame.width && fy < frame.height;
                const uint32_t expected =
                    inside ? shown(frame.pixels[size_t(fy) * size_t(frame.width) + size_t(fx)]) : 0;
                if (surfacePixel(x, y) != expected) {
                    ++wrong;
                    ADD_FAILURE() << when << ": window pixel " << x << "," << y << " is "
                                  << std::hex << surfacePixel(x, y) << ", not " << expected;
                }
            }
        }
    }
    struct MouseState {
        uint16_t x = 0, y = 0, buttons = 0;
    };
    MouseState readMouse() {
        MouseState s;
        pc->mouse().getState(s.x, s.y, s.buttons);  // itself a read point
        return s;
    }

    std::unique_ptr<SdlHost> host;
    std::unique_ptr<Pc> pc;
};

TEST_F(Window, ClosingItClosesThePc) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);
    serve();
    EXPECT_TRUE(pc->closeRequested());
}

TEST_F(Window, TheDesktopAskingToQuitClosesThePc) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    serve();
    EXPECT_TRUE(pc->closeRequested());
}

TEST_F(Window, PointsOfTheScaledWindowMapBackTo640x480) {
    resizeWindow(1280, 960);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 201;
    motion.motion.y = 101;
    push(motion);
    serve();
    MouseState s = readMouse();
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y, 50);
    motion.motion.x = 1279;
    motion.motion.y = 959;
    push(motion);
    serve();
    s = readMouse();
    EXPECT_EQ(s.x, 639);
    EXPECT_EQ(s.y, 479);
}

TEST_F(Window, AClickQuickerThanAPassIsSeenOnceThenReleased) {
    resizeWindow(1280, 960);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 80, 120);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 80, 120);
    serve();
    MouseState first = readMouse();
    EXPECT_EQ(first.buttons, 1);
    EXPECT_EQ(first.x, 40);
    EXPECT_EQ(first.y, 60);
    EXPECT_EQ(readMouse().buttons, 0) << "released once the program has seen it";
}

TEST_F(Window, KeysBecomeBiosPairs) {
    pushKey(SDL_SCANCODE_F1);
    pushKey(SDL_SCANCODE_RIGHT);
    SDL_Event text{};
    text.type = SDL_KEYDOWN;
    text.key.keysym.scancode = SDL_SCANCODE_A;
    push(text);
    text = SDL_Event{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = 'a';
    push(text);
    serve();
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{0, 59}));
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{0, 77}));
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{'a', 0x1E}));
    EXPECT_FALSE(pc->keyboard().take());
}

// A physical key the window names must be a key of the PC's table, or it
// would reach the program as no key at all; and every key of the table is one
// the window can name.
TEST(SdlKeys, EveryNamedKeyIsAKeyOfThePcTable) {
    std::set<std::string_view> named;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const std::string_view name = sdlKeyName(static_cast<SDL_Scancode>(code));
        if (name.empty()) continue;
        const PcKey* key = pcKey(name);
        ASSERT_NE(key, nullptr) << SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        named.insert(key->name);
    }
    for (const PcKey& key : pcKeys()) EXPECT_TRUE(named.contains(key.name)) << key.name;
}

struct WindowKeyCase {
    const char* what;
    SDL_Scancode code;
    uint16_t mod;
    const char* text;  // the text event that follows, nullptr for none
    std::optional<KeyPair> pair;
    uint8_t makeCode;
};

// The same keys, with the same modifiers, as the page's (tests/web/DomKeysTest):
// Shift types the program's "*", "+" and "?"; Ctrl, Alt and the system key make
// a desktop shortcut, never a key of the program's.
TEST_F(Window, KeysWithModifiersGiveThePairsThePageGives) {
    const WindowKeyCase cases[] = {
        {"Right", SDL_SCANCODE_RIGHT, KMOD_NONE, nullptr, KeyPair{0, 77}, 77},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, nullptr, KeyPair{13, 0x1C}, 0x1C},
        {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, KMOD_NONE, nullptr, KeyPair{0, 72}, 0x48},
        {"keypad 8, Num Lock on", SDL_SCANCODE_KP_8, KMOD_NUM, "8", KeyPair{'8', 0x48}, 0x48},
        {"Shift+8", SDL_SCANCODE_8, KMOD_LSHIFT, "*", KeyPair{'*', 0x09}, 0x09},
        {"keypad *", SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, "*", KeyPair{'*', 0x37}, 0x37},
        {"Shift+=", SDL_SCANCODE_EQUALS, KMOD_RSHIFT, "+", KeyPair{'+', 0x0D}, 0x0D},
        {"keypad +", SDL_SCANCODE_KP_PLUS, KMOD_NONE, "+", KeyPair{'+', 0x4E}, 0x4E},
        {"keypad -", SDL_SCANCODE_KP_MINUS, KMOD_NONE, "-", KeyPair{'-', 0x4A}, 0x4A},
        {"Shift+/", SDL_SCANCODE_SLASH, KMOD_LSHIFT, "?", KeyPair{'?', 0x35}, 0x35},
        {"Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, "A", KeyPair{'A', 0x1E}, 0x1E},
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, nullptr, KeyPair{0, 0x85}, 0x57},
        {"Shift+F1", SDL_SCANCODE_F1, KMOD_LSHIFT, nullptr, KeyPair{0, 59}, 59},
        {"AltGr+q", SDL_SCANCODE_Q, KMOD_RALT, "@", KeyPair{'@', 0x10}, 0x10},
        {"Ctrl+Right", SDL_SCANCODE_RIGHT, KMOD_LCTRL, nullptr, std::nullopt, 77},
        {"Alt+Left", SDL_SCANCODE_LEFT, KMOD_LALT, nullptr, std::nullopt, 75},
        {"Ctrl+Shift+8", SDL_SCANCODE_8, KMOD_RCTRL | KMOD_LSHIFT, "*", std::nullopt, 0x09},
        {"Super+F1", SDL_SCANCODE_F1, KMOD_LGUI, nullptr, std::nullopt, 59},
    };
    for (const WindowKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_SetModState(static_cast<SDL_Keymod>(c.mod));
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = c.code;
        event.key.keysym.mod = c.mod;
        push(event);
        if (c.text) {
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            std::strncpy(text.text.text, c.text, sizeof text.text.text - 1);
            push(text);
        }
        event.type = SDL_KEYUP;
        push(event);
        serve();
        EXPECT_EQ(pc->keyboard().take(), c.pair);
        EXPECT_FALSE(pc->keyboard().take());
        EXPECT_EQ(pc->keyboard().port60(), c.makeCode | 0x80) << "the key's release";
    }
    SDL_SetModState(KMOD_NONE);
}

// Shift, Ctrl and Alt alone reach the PC as no key, as on the page.
TEST_F(Window, ModifierKeysAloneGiveThePcNothing) {
    pushKey(SDL_SCANCODE_RIGHT);
    serve();
    for (const SDL_Scancode code :
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT})
        pushKey(code);
    serve();
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{0, 77}));
    EXPECT_FALSE(pc->keyboard().take());
    EXPECT_EQ(pc->keyboard().port60(), 77 | 0x80) << "port 60h still shows the arrow's release";
}

TEST_F(Window, F12WritesAnIndexedScreenshotToThePicturesFolderAndIsNoKey) {
    // A pictures folder that does not exist yet is made.
    const testing::TempDir parent;
    const fs::path folder = parent.path() / "Pictures";
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    pc->screen().fillBox(0, 0, 9, 9, 12);
    pushKey(SDL_SCANCODE_F12);
    ::testing::internal::CaptureStderr();
    serve();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pc->keyboard().take()) << "the program never sees F12";
    std::vector<fs::path> shots;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u) << said;
    EXPECT_TRUE(shots[0].filename().string().starts_with("tamo-")) << shots[0];
    EXPECT_EQ(said, "tamo: screenshot written to " + shots[0].string() + "\n");
    const RgbaImage image = readPngRgba(shots[0]);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    const auto red = pc->vga().shownColour(12);
    EXPECT_EQ(image.rgba[0], red[0]);
    EXPECT_EQ(image.rgba[1], red[1]);
    EXPECT_EQ(image.rgba[2], red[2]);
}

// F12 shows what the keys pressed before it did, as a script's screenshot
// does: it waits until the program has taken them.
TEST_F(Window, F12WaitsForTheKeysBeforeIt) {
    const testing::TempDir pictures;
    const fs::path& folder = pictures.path();
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    pushKey(SDL_SCANCODE_RIGHT);
    pushKey(SDL_SCANCODE_F12);
    ::testing::internal::CaptureStderr();
    serve();
    serve();
    EXPECT_TRUE(fs::is_empty(folder)) << "written before the program took the arrow";
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{0, 77}));
    serve();
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::is_empty(folder));
}

// F12 waits for a click before it too, until the program has read the mouse;
// a program waiting for a key reads none, and the click made meanwhile is
// neither kept for later nor holding F12 back.
TEST_F(Window, F12WaitsForTheClicksBeforeItAndAKeyWaitForgetsThem) {
    const testing::TempDir pictures;
    const fs::path& folder = pictures.path();
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    ::testing::internal::CaptureStderr();
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100);
    pushKey(SDL_SCANCODE_F12);
    serve();
    serve();
    EXPECT_TRUE(fs::is_empty(folder)) << "written before the program saw the click";
    EXPECT_EQ(readMouse().buttons, 1);
    serve();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 100);
    pushKey(SDL_SCANCODE_F12);
    // The key wait forgets the click it reads no mouse for, and looks again.
    host->service(*pc, ReadPoint::KeyWait);
    pc->mouse().forgetUnseenPresses();
    host->service(*pc, ReadPoint::KeyWait);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
        << "a click made during a key wait held F12 back";
}

// A held key's repeats reach the program only while it keeps up with them;
// keys pressed are never left out.
TEST_F(Window, HeldKeysRepeatOnlyWhileTheBufferIsEmpty) {
    auto down = [&](SDL_Scancode code, bool repeat) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = code;
        event.key.repeat = repeat ? 1 : 0;
        push(event);
    };
    auto text = [&](char c) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.text[0] = c;
        push(event);
    };
    down(SDL_SCANCODE_RIGHT, false);
    down(SDL_SCANCODE_RIGHT, true);  // the first is still waiting: left out
    down(SDL_SCANCODE_RIGHT, true);
    down(SDL_SCANCODE_LEFT, false);  // pressed: kept
    serve();
    EXPECT_EQ(pc->keyboard().bufferedCount(), 2u);
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{0, 77}));
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{0, 75}));
    down(SDL_SCANCODE_RIGHT, true);  // taken all: the repeat goes in
    serve();
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{0, 77}));
    // A character key: its repeat's text is left out with it.
    down(SDL_SCANCODE_EQUALS, false);
    text('+');
    down(SDL_SCANCODE_EQUALS, true);
    text('+');
    down(SDL_SCANCODE_MINUS, false);
    text('-');
    serve();
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{'+', 0x0D}));
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{'-', 0x0C}));
    EXPECT_FALSE(pc->keyboard().take());
}

// The window shows the frame scaled by a whole factor and centred in the size
// the window has, black around it; a later change is pushed alone.
TEST_F(Window, TheSurfaceShowsTheFrameAndOnlyChangesArePushed) {
    pc->screen().fillBox(0, 0, 639, 479, 1);
    pc->screen().fillBox(100, 50, 300, 200, 14);
    ASSERT_TRUE(serveUntilPresented());
    EXPECT_EQ(host->letterbox(), (Letterbox{0, 0, 1}));
    expectSurfaceShowsTheFrame("scale 1");

    resizeWindow(1300, 970);
    ASSERT_TRUE(serveUntilPresented());
    EXPECT_EQ(host->letterbox(), (Letterbox{10, 5, 2}));
    expectSurfaceShowsTheFrame("scale 2, letterboxed");

    // An 8x4 block that starts on a byte of the planes: 16x8 window pixels.
    const uint64_t pushed = host->pixelsPushed();
    pc->screen().fillBox(320, 400, 327, 403, 12);
    ASSERT_TRUE(serveUntilPresented());
    EXPECT_EQ(host->pixelsPushed() - pushed, 16u * 8u);
    expectSurfaceShowsTheFrame("after a small change");

    // Drawn again as it was: nothing to present.
    const uint64_t frames = host->framesPresented();
    pc->screen().fillBox(320, 400, 327, 403, 12);
    waitTicks(12);
    EXPECT_EQ(host->framesPresented(), frames);
}

TEST_F(Window, NothingIsPresentedWhileTheWindowCannotBeSeen) {
    ASSERT_TRUE(serveUntilPresented());
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(event);
    serve();
    const uint64_t frames = host->framesPresented();
    pc->screen().fillBox(0, 0, 639, 479, 4);
    // Long enough for several looks had the window been shown.
    waitTicks(12);
    EXPECT_EQ(host->framesPresented(), frames);
    event.window.event = SDL_WINDOWEVENT_RESTORED;
    push(event);
    ASSERT_TRUE(serveUntilPresented());
    expectSurfaceShowsTheFrame("restored");
}

// A scale the screen cannot hold is brought down to one it can, and said.
TEST(WindowScale, AScaleTooLargeForTheScreenIsClampedAndSaid) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::testing::internal::CaptureStderr();
    {
        SdlHost host(SdlOptions{5, false});
        if (!host.hasDisplay()) {
            ::testing::internal::GetCapturedStderr();
            unsetenv("SDL_VIDEODRIVER");
            GTEST_SKIP() << "SDL has no offscreen video driver here";
        }
        std::string warnings;
        Pc pc(host,
              makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), host, warnings),
              std::make_unique<PosixDrive>("."), PcConfig{});
        pc.screen().setMode(ScreenMode::Graphics640x480);
        int w = 0, h = 0;
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
        ASSERT_NE(window, nullptr);
        SDL_GetWindowSize(window, &w, &h);
        SDL_Rect usable{};
        SDL_GetDisplayUsableBounds(0, &usable);
        EXPECT_LE(h, usable.h);
        EXPECT_LE(w, usable.w);
        EXPECT_EQ(w % 640, 0);
        EXPECT_GE(w, 640);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_NE(said.find("--scale 5 does not fit the screen"), std::string::npos) << said;
}

TEST_F(Window, AltEnterIsNoKeyForTheProgram) {
    pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    serve();
    EXPECT_FALSE(pc->keyboard().take()) << "Alt+Enter toggles fullscreen only";
    pushKey(SDL_SCANCODE_RETURN);
    serve();
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{13, 0x1C}));
}

// Keys typed faster than the program takes them wait in the host's queue and
// reach the BIOS buffer as it has room: every one, in order, and a click
// made after them comes once the program has taken them.
TEST_F(Window, KeysTypedFasterThanTheProgramTakesThemAllArriveInOrder) {
    struct Typed {
        SDL_Scancode code;
        uint8_t scanCode;  // what the BIOS buffer holds
    };
    const Typed typed[] = {
        {SDL_SCANCODE_F1, 59},       {SDL_SCANCODE_F2, 60},     {SDL_SCANCODE_F3, 61},
        {SDL_SCANCODE_F4, 62},       {SDL_SCANCODE_F5, 63},     {SDL_SCANCODE_F6, 64},
        {SDL_SCANCODE_F7, 65},       {SDL_SCANCODE_F8, 66},     {SDL_SCANCODE_F9, 67},
        {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_DOWN, 80},
        {SDL_SCANCODE_LEFT, 75},     {SDL_SCANCODE_RIGHT, 77},  {SDL_SCANCODE_PAGEUP, 73},
        {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_HOME, 71},   {SDL_SCANCODE_END, 79},
        {SDL_SCANCODE_INSERT, 82},   {SDL_SCANCODE_DELETE, 83},
    };
    for (const Typed& t : typed) pushKey(t.code);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100);
    serve();
    EXPECT_EQ(pc->keyboard().bufferedCount(), Keyboard::kBufferSize);
    std::vector<uint8_t> arrived;
    for (int pass = 0; pass < 40 && arrived.size() < std::size(typed); ++pass) {
        EXPECT_EQ(pc->mouse().unseenPresses(), 0)
            << "the click came before key " << arrived.size() + 1;
        if (auto key = pc->keyboard().take()) arrived.push_back(key->scanCode);
        serve();
    }
    std::vector<uint8_t> expected;
    for (const Typed& t : typed) expected.push_back(t.scanCode);
    EXPECT_EQ(arrived, expected);
    EXPECT_EQ(readMouse().buttons, 1) << "the click after the keys";
    EXPECT_EQ(readMouse().buttons, 0);
    // Two clicks quicker than a pass are two clicks.
    for (int i = 0; i < 2; ++i) {
        pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
        pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100);
    }
    EXPECT_EQ(readMouse().buttons, 1);
    EXPECT_EQ(readMouse().buttons, 1);
    EXPECT_EQ(readMouse().buttons, 0);
}

// F12 pressed again and again, with keys between: each press writes its own
// screenshot, showing what the keys before it did.
TEST_F(Window, EveryF12WritesItsOwnScreenshotAfterTheKeysBeforeIt) {
    const testing::TempDir pictures;
    setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
    pushKey(SDL_SCANCODE_F12);
    pushKey(SDL_SCANCODE_RIGHT);
    pushKey(SDL_SCANCODE_F12);
    pushKey(SDL_SCANCODE_RIGHT);
    pushKey(SDL_SCANCODE_F12);
    ::testing::internal::CaptureStderr();
    // The program's part: each arrow it takes paints the screen's corner.
    uint8_t colour = 1;
    auto shots = [&] {
        return std::distance(fs::directory_iterator(pictures.path()), fs::directory_iterator());
    };
    for (int pass = 0; pass < 20 && shots() < 3; ++pass) {
        serve();
        if (pc->keyboard().take()) pc->screen().fillBox(0, 0, 9, 9, ++colour);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::vector<uint8_t> corners;
    const std::string written = "tamo: screenshot written to ";
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(line.starts_with(written)) << said;
        const RgbaImage shot = readPngRgba(line.substr(written.size()));
        for (uint8_t c = 0; c < 16; ++c)
            if (std::equal(shot.rgba.begin(), shot.rgba.begin() + 3,
                           pc->vga().shownColour(c).begin()))
                corners.push_back(c);
    }
    EXPECT_EQ(corners, (std::vector<uint8_t>{0, 2, 3})) << said;
}

}  // namespace
}  // namespace tamo
