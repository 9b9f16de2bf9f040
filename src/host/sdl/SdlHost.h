// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window host: graphics modes in an SDL2 window, text mode on the
// terminal. The frame goes to the window's own surface (no OpenGL): scaled by
// a whole factor, letterboxed, and only the rectangles that changed since the
// last frame are converted and pushed. The mouse driver's arrow is the
// desktop's own pointer, so it follows the hand at the desktop's speed.
// Alt+Enter toggles fullscreen, F12 writes a screenshot once the program has
// taken the keys pressed before it. Keys typed faster than the program takes
// them wait in the host's own queue, so none is lost. An idle program does
// not spin: when it only polls, the host sleeps as Pacing says, until an
// event comes or the PC can next change what shows, after bringing the
// window up to date (at most 60 frames a second, none while it cannot be seen).
#include <SDL_rect.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/native/FrameLog.h"
#include "host/native/TextEcho.h"
#include "host/sdl/X11Watch.h"
#include "host/shared/InputQueue.h"
#include "host/shared/Keys.h"
#include "host/shared/Pacing.h"
#include "host/shared/Present.h"
#include "platform/Host.h"
#include "platform/hardware/Frame.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;
union SDL_Event;

namespace tamo {

class WaylandCanvas;

struct SdlOptions {
    int scale = 0;  // 0: the largest whole factor that fits the desktop
    bool fullscreen = false;
};

class SdlHost : public EchoingHost, private X11Listener {
public:
    // Opens the video subsystem when the environment names a display; without
    // one, hasDisplay() is false and stderr says so (the program then meets a
    // PC with no adapter).
    explicit SdlHost(SdlOptions options);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void service(Pc& pc, ReadPoint point) override;
    int64_t monotonicMicros() override;
    int64_t localWallMicros() override;
    bool hasDisplay() const override { return videoReady_; }
    void modeChanged(Pc& pc, ScreenMode mode) override;

    // Closes the window at once (before a fatal error is reported).
    void closeWindow();

    // What the window has done so far, for tests and the frame log.
    uint64_t framesPresented() const { return framesPresented_; }
    uint64_t pixelsPushed() const { return pixelsPushed_; }
    // Where the frame sits in the window now, in the output's pixels.
    Letterbox letterbox() const { return box_; }

private:
    // The X server went away: the host stops talking to it and leaves, when
    // Xlib was where the host said it returns.
    bool displayLost() override;
    void xRequestFailed(unsigned long resource) override;

    enum class Pointer { None, Arrow, Hidden, Desktop };

    bool pollEvent(SDL_Event& event);
    bool handleEvent(Pc& pc, const SDL_Event& event);
    void handleKeyDown(Pc& pc, const SDL_Event& event);
    void giveKey(Pc& pc, const KeyStroke& stroke, bool repeat);
    void openWindow(int frameWidth, int frameHeight);
    bool canDraw(std::string& why);
    bool otherDriver(const std::string& why);
    static std::string driverName();
    static std::string sdlReason();
    int chooseScale();
    void layOut();
    bool present();
    void presentIfDue(Pc& pc);
    void sleep(Pc& pc, ReadPoint point, int64_t micros);
    void updatePointer(Pc& pc);
    void makeArrow(const Frame& frame);
    void toggleFullscreen();
    bool deliverInput(Pc& pc, ReadPoint point);
    size_t keysToCome(Pc& pc) const;
    void writeScreenshot(Pc& pc);
    void terminalKeyWait(Pc& pc);
    void mouseAt(int windowX, int windowY);
    void watchX11();
    void realWindowSize(int& width, int& height) const;
    void logLine(const char* what, int64_t a = -1, int64_t b = -1) { frameLog_.line(what, a, b); }

    SdlOptions options_;
    bool videoReady_ = false;
    int64_t startMicros_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the window's, valid until it is resized
    struct {
        SDL_Surface* surface = nullptr;
        int w = 0, h = 0;
        SDL_Rect picture{};
    } paintedSurface_;  // the surface last laid out, and where the picture was on it
    X11Window x11_;     // the X window behind it, when on X11
    std::unique_ptr<WaylandCanvas> canvas_;  // its buffers, when on Wayland
    bool switchedDriver_ = false;            // the other video driver was tried
    bool lost_ = false;                      // the display connection broke
    bool windowGone_ = false;                // another program destroyed the window
    // In an Xlib call that returns when the connection breaks.
    bool xReturns_ = false;
    int frameWidth_ = 640, frameHeight_ = 480;
    bool fullscreen_ = false;
    struct {
        int x = 0, y = 0, w = 640, h = 480;
    } windowedRect_;       // where the window was before it covered the screen by hand
    bool visible_ = true;  // shown and not minimised
    ScreenMode mode_ = ScreenMode::Text;

    // The layout, taken from the size the window really has.
    bool layoutStale_ = true;
    Letterbox box_;
    int pixelsPerPoint_ = 1;  // the window's scale on the output (Wayland's buffer scale)

    // What the surface shows (shown bytes, see takeShownBytes), and what the
    // display last held when looked at.
    ScreenLooks looks_;
    std::vector<uint8_t> surfaceBytes_, lookBytes_;
    Frame frame_;             // what the surface shows, decoded
    int64_t wokeMicros_ = 0;  // when the host last woke from a rest
    uint64_t serviceGeneration_ = ~uint64_t(0);
    int64_t lastChangeMicros_ = -1;  // the first call that saw the display change since a look
    uint64_t framesPresented_ = 0, pixelsPushed_ = 0;

    // The desktop's pointer: the driver's arrow over the picture while its
    // count says visible, nothing over the picture otherwise, the desktop's
    // own in the borders.
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* blank_ = nullptr;
    int arrowScale_ = 0;
    uint32_t arrowColours_[2] = {0, 0};
    Pointer pointer_ = Pointer::None;
    bool pointerInWindow_ = false;
    int pointerX_ = -1, pointerY_ = -1;

    uint8_t pendingMake_ = 0;     // make code of the key whose text is still to come
    bool pendingRepeat_ = false;  // and whether it is an auto-repeat
    bool dropText_ = false;       // the text of a shortcut is to be dropped
    bool sawWindowClose_ = false;
    InputQueue input_;      // what the user gave that the program has still to get
    uint16_t buttons_ = 0;  // the buttons held down on the real mouse
    Pacing pacing_;
    FrameLog frameLog_;  // TAMO_FRAME_LOG: one line per key and frame
};

}  // namespace tamo
