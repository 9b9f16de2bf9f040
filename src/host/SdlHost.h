#pragma once
// The window host: graphics modes in an SDL2 window (whole-factor scale,
// letterboxed, nearest neighbour, Alt+Enter fullscreen, F12 screenshots),
// text mode on the terminal. Keeps an idle program from spinning: when the
// program only polls, it sleeps until an event comes or the screen is next
// looked at (60 times a second while the user acts, 10 when nobody does); a
// frame is drawn only when what the screen shows has changed.
#include <cstdint>
#include <string>
#include <vector>

#include "host/Present.h"
#include "host/TextEcho.h"
#include "platform/Host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace tamo {

struct SdlOptions {
    int scale = 0;  // 0: the largest whole factor that fits the desktop
    bool fullscreen = false;
};

class SdlHost : public Host {
public:
    // Opens the video subsystem; without a display, hasDisplay() is false and
    // stderr says so (the program then meets a PC with no adapter).
    explicit SdlHost(SdlOptions options);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void service(Pc& pc, ReadPoint point) override;
    int64_t monotonicMicros() override;
    int64_t localWallMicros() override;
    bool hasDisplay() const override { return videoReady_; }
    void modeChanged(Pc& pc, ScreenMode mode) override;
    void textOutput(std::string_view text, int foreground, int background) override;
    void textLineBreak() override;
    void finish(Pc& pc) override;

    // Closes the window at once (before a fatal error is reported).
    void closeWindow();

private:
    bool handleEvent(Pc& pc, const SDL_Event& event);
    void openWindow(int frameWidth, int frameHeight);
    void present(Pc& pc);
    void presentIfDue(Pc& pc, bool input);
    int64_t lookInterval(int64_t now) const;
    void toggleFullscreen();
    void writeScreenshot(Pc& pc);
    void terminalKeyWait(Pc& pc);
    void mouseAt(Pc& pc, int windowX, int windowY);

    SdlOptions options_;
    bool videoReady_ = false;
    int64_t startMicros_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int frameWidth_ = 640, frameHeight_ = 480;
    bool fullscreen_ = false;
    ScreenMode mode_ = ScreenMode::Text;

    // What was last presented, to present again only on a change.
    uint64_t lookedGeneration_ = ~uint64_t(0);
    std::vector<uint8_t> presentedBytes_, lookBytes_;
    bool presentedCursorVisible_ = false;
    int presentedCursorX_ = -1, presentedCursorY_ = -1;
    bool dirty_ = true;
    int64_t lastLookMicros_ = -1000000;   // when the display was last looked at
    int64_t lastInputMicros_ = -1000000;  // when input last came

    uint8_t pendingMake_ = 0;  // make code of the key whose text is still to come
    uint16_t buttons_ = 0;     // the buttons held down on the real mouse
    IdleGovernor idle_;
    TextEcho echo_;
    std::vector<uint32_t> argb_;
};

}  // namespace tamo
