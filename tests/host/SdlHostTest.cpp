// The window host on SDL's offscreen driver: events pushed as the desktop
// would send them, and what the emulated PC then sees.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/IndexedPng.h"
#include "host/SdlHost.h"
#include "host/clocks/HostClock.h"
#include "platform/Pc.h"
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
        host = std::make_unique<SdlHost>(SdlOptions{2, false});
        if (!host->hasDisplay()) GTEST_SKIP() << "SDL has no offscreen video driver here";
        std::string warnings;
        pc = std::make_unique<Pc>(
            *host,
            makeClockBackend(*parseClockOption("fixed:1995-06-05T10:15:00"), *host, warnings),
            PcConfig{});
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

TEST_F(Window, F12WritesAnIndexedScreenshotToThePicturesFolderAndIsNoKey) {
    const testing::TempDir pictures;
    const fs::path& folder = pictures.path();
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    pc->screen().fillBox(0, 0, 9, 9, 12);
    pushKey(SDL_SCANCODE_F12);
    serve();
    EXPECT_FALSE(pc->keyboard().take()) << "the program never sees F12";
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(folder)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].filename().string().starts_with("tamo-")) << shots[0];
    const RgbaImage image = readPngRgba(shots[0]);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    const auto red = pc->vga().shownColour(12);
    EXPECT_EQ(image.rgba[0], red[0]);
    EXPECT_EQ(image.rgba[1], red[1]);
    EXPECT_EQ(image.rgba[2], red[2]);
}

TEST_F(Window, AltEnterIsNoKeyForTheProgram) {
    pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    serve();
    EXPECT_FALSE(pc->keyboard().take()) << "Alt+Enter toggles fullscreen only";
    pushKey(SDL_SCANCODE_RETURN);
    serve();
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{13, 0x1C}));
}

}  // namespace
}  // namespace tamo
