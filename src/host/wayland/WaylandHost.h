#pragma once
// The window host natively on Wayland, speaking to the compositor itself:
// an xdg-shell toplevel whose pixels are buffers of shared memory the host
// draws (the frame scaled by a whole factor, letterboxed, at the output's own
// pixels: buffers at its scale), keys through xkbcommon's keymap of the
// compositor, the mouse driver's arrow as the pointer over the picture. No
// OpenGL, EGL or toolkit is loaded, so it costs what the window costs on
// X11. The frames, the input queue and the pacing are those of the SDL
// window (host/shared): an idle program sleeps until an event comes or the
// PC can next change what shows. A compositor that goes away ends the run
// as a display that goes away does.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/native/FrameLog.h"
#include "host/native/TextEcho.h"
#include "host/shared/InputQueue.h"
#include "host/shared/Keys.h"
#include "host/shared/Pacing.h"
#include "host/shared/Present.h"
#include "platform/Host.h"
#include "platform/hardware/Frame.h"

struct wl_display;

namespace tamo {

struct WaylandOptions {
    int scale = 0;  // 0: the largest whole factor that fits the output
    bool fullscreen = false;
};

// Whether the window is to be native on Wayland: a compositor is named
// (WAYLAND_DISPLAY) and SDL_VIDEODRIVER asks for nothing else than "wayland".
bool nativeWaylandWanted();

class WaylandHost : public EchoingHost {
public:
    // The host on the compositor the environment names; null when it does
    // not answer (`why` then empty) or lacks what a window needs (`why` says).
    static std::unique_ptr<WaylandHost> connect(WaylandOptions options, std::string& why);
    ~WaylandHost() override;
    WaylandHost(const WaylandHost&) = delete;
    WaylandHost& operator=(const WaylandHost&) = delete;

    void service(Pc& pc, ReadPoint point) override;
    int64_t monotonicMicros() override;
    int64_t localWallMicros() override;
    bool hasDisplay() const override { return true; }
    void modeChanged(Pc& pc, ScreenMode mode) override;

    // Closes the window at once (before a fatal error is reported).
    void closeWindow();

    struct Connection;  // the compositor's objects and what they said

private:
    WaylandHost(WaylandOptions options, std::unique_ptr<Connection> connection);

    void openWindow();
    void openToplevel();
    bool dispatch(int timeoutMillis);
    // What the compositor told since last: true when anything came for the PC.
    bool handleInput(Pc& pc);
    void handleKey(Pc& pc, uint32_t code, bool repeat);
    void giveKey(Pc& pc, const KeyStroke& stroke, bool repeat);
    void mouseAt(double x, double y);
    int chooseScale() const;
    void layOut();
    void presentIfDue(Pc& pc);
    bool present();
    void updatePointer(Pc& pc);
    bool showDesktopPointer();
    void showArrow(const Frame& frame);
    void sleep(Pc& pc, ReadPoint point, int64_t micros);
    bool deliverInput(Pc& pc, ReadPoint point);
    size_t keysToCome(Pc& pc) const;
    void toggleFullscreen();
    void terminalKeyWait(Pc& pc);
    void logLine(const char* what, int64_t a = -1, int64_t b = -1) { frameLog_.line(what, a, b); }

    WaylandOptions options_;
    std::unique_ptr<Connection> c_;
    int64_t startMicros_ = 0;
    int frameWidth_ = 640, frameHeight_ = 480;
    ScreenMode mode_ = ScreenMode::Text;

    bool layoutStale_ = true;
    Letterbox box_;
    int outputScale_ = 1;  // the output's pixels to a point of the window

    ScreenLooks looks_;
    std::vector<uint8_t> surfaceBytes_, lookBytes_;
    Frame frame_;
    int64_t wokeMicros_ = 0;
    uint64_t serviceGeneration_ = ~uint64_t(0);
    int64_t lastChangeMicros_ = -1;

    InputQueue input_;
    uint16_t buttons_ = 0;
    int pointerX_ = -1, pointerY_ = -1;  // in the buffer's pixels
    Pacing pacing_;
    FrameLog frameLog_;  // TAMO_FRAME_LOG: one line per key and frame
};

}  // namespace tamo
