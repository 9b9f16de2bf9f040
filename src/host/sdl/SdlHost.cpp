// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sdl/SdlHost.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/Environment.h"
#include "host/native/Screenshots.h"
#include "host/native/Terminal.h"
#include "host/sdl/SdlKeys.h"
#include "host/sdl/WaylandWatch.h"
#include "host/sdl/WindowIcon.h"
#include "host/sdl/X11Watch.h"
#include "host/shared/HostTime.h"
#include "host/shared/Keys.h"
#include "host/shared/Pacing.h"
#include "platform/Pc.h"
#include "platform/hardware/Frame.h"

namespace tamo {

namespace {

// The make code a physical key gives the PC; 0 when the PC has none. Shift,
// Ctrl and Alt give none, as on the page: the program reads no Shift state.
uint8_t givenMakeCode(SDL_Scancode code) {
    const PcKey* key = pcKey(sdlKeyName(code));
    return key && key->kind != KeyKind::Modifier ? key->makeCode : 0;
}

// Keys that give their pair at once, without a text event: the keys whose pair
// no layout changes. The keypad's digits count as its cursor keys when Num
// Lock is off.
std::optional<KeyStroke> immediateKey(const SDL_Keysym& key) {
    if ((key.mod & KMOD_NUM) != 0 && sdlKeypadNumber(key.scancode)) return std::nullopt;
    const std::string_view name = sdlKeyName(key.scancode);
    const PcKey* pcKeyPressed = pcKey(name);
    if (!pcKeyPressed || pcKeyPressed->kind != KeyKind::Fixed) return std::nullopt;
    return keyForName(name);
}

// Marks a stretch whose calls into Xlib all return when the connection
// breaks (reading events, pushing pixels, asking sizes): a loss found there is
// left to the host. Elsewhere SDL may be waiting for an event that will never
// come, and the loss ends the process (see X11Listener).
class ReturnsOnLoss {
public:
    explicit ReturnsOnLoss(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ReturnsOnLoss() { flag_ = was_; }
    ReturnsOnLoss(const ReturnsOnLoss&) = delete;
    ReturnsOnLoss& operator=(const ReturnsOnLoss&) = delete;

private:
    bool& flag_;
    bool was_;
};

constexpr int kTitleBarPx = 64;    // room left for a window's frame: its title bar
constexpr int kFrameSidesPx = 16;  // and its edges, left and right
constexpr uint64_t kSmallPushPixels = 256 * 256;

bool environmentNames(const char* name) {
    const std::optional<std::string> value = environmentValue(name);
    return value && !value->empty();
}

// The displays the environment names, as a message says them: "the X display
// :1 (DISPLAY)", or the Wayland one, or both.
std::string namedDisplays() {
    std::string said;
    for (const auto& [variable, kind] : {std::pair{"WAYLAND_DISPLAY", "the Wayland display "},
                                         std::pair{"DISPLAY", "the X display "}}) {
        if (!environmentNames(variable)) continue;
        if (!said.empty()) said += " and to ";
        said += kind + *environmentValue(variable) + " (" + variable + ")";
    }
    return said;
}

}  // namespace

SdlHost::SdlHost(SdlOptions options)
    : EchoingHost(false),
      options_(options),
      startMicros_(hostSteadyMicros()),
      fullscreen_(options.fullscreen) {
    // Without a display named in the environment SDL would only probe and
    // complain; there is nothing to open.
    if (!environmentNames("DISPLAY") && !environmentNames("WAYLAND_DISPLAY") &&
        !environmentNames("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "tamo: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set); use --headless to run without a window\n");
        return;
    }
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window surface as plain memory the display reads (shared memory on
    // X11), drawn by us: no renderer, so no OpenGL library is ever loaded.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    installX11ErrorHandlers();
    // The window's class is the desktop entry's name, so that a desktop pairs
    // the window with its menu entry; SDL reads it when it starts.
    ::setenv("SDL_VIDEO_X11_WMCLASS", TAMO_APP_ID, 1);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", TAMO_APP_ID, 1);
    // SDL asks the session bus about input methods; with no bus named, libdbus
    // would start one of its own that outlives the program. SDL asks once.
    const bool noSessionBus = !environmentNames("DBUS_SESSION_BUS_ADDRESS");
    if (noSessionBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // Only the kinds of display the environment names, unless a driver is asked
    // for: SDL would try the others too, which complain on stderr. A Wayland
    // session runs the window natively, not through XWayland as SDL 2 would;
    // X11 when no compositor answers.
    const bool driverAsked = environmentNames("SDL_VIDEODRIVER");
    const bool x11 = environmentNames("DISPLAY"), wayland = environmentNames("WAYLAND_DISPLAY");
    if (!driverAsked && (x11 || wayland))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : "x11");
    const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (noSessionBus) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // A driver that shows nothing is no display unless asked for by name: SDL
    // falls back on one when the display named cannot be reached.
    const std::string_view driver =
        started && SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool showsNothing = driver == "dummy" || driver == "offscreen" || driver == "evdev";
    if (started && !(showsNothing && !driverAsked)) {
        videoReady_ = true;
        return;
    }
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // A driver asked for by name is the only one tried: the message says so,
    // and what SDL found of it.
    const std::string why =
        driverAsked ? ": SDL_VIDEODRIVER=" + environmentValue("SDL_VIDEODRIVER").value_or("") +
                          " asks for that driver alone (" + std::string(SDL_GetError()) + ")"
                    : ": the connection to " + namedDisplays() + " failed";
    std::fprintf(stderr,
                 "tamo: no display could be opened%s; use --headless to run without a window\n",
                 why.c_str());
}

SdlHost::~SdlHost() {
    closeWindow();
    // A connection that broke cannot be closed in order; the process ends anyway.
    if (!lost_) {
        if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
}

int64_t SdlHost::monotonicMicros() {
    return hostSteadyMicros() - startMicros_;
}

int64_t SdlHost::localWallMicros() {
    return hostLocalWallMicros();
}

void SdlHost::modeChanged(Pc&, ScreenMode mode) {
    mode_ = mode;
    if (!videoReady_ || lost_) return;
    if (mode == ScreenMode::Text) {
        closeWindow();
        return;
    }
    int height = mode == ScreenMode::Graphics640x350 ? 350 : 480;
    openWindow(640, height);
}

int SdlHost::chooseScale() {
    SDL_Rect usable{0, 0, 640, 480 + kTitleBarPx};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 640, 480 + kTitleBarPx};
    const int fits = largestScale(usable.w - kFrameSidesPx, usable.h - kTitleBarPx, 640, 480);
    if (options_.scale <= 0) return fits;
    if (options_.scale > fits) {
        std::fprintf(stderr,
                     "tamo: --scale %d does not fit the screen (%dx%d usable), using --scale %d\n",
                     options_.scale, usable.w, usable.h, fits);
        return fits;
    }
    return options_.scale;
}

void SdlHost::openWindow(int frameWidth, int frameHeight) {
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    layoutStale_ = true;
    surfaceBytes_.clear();
    if (window_) return;
    const int scale = chooseScale();
    std::optional<WaylandWatchdog> watch;
    if (driverName() == "wayland") watch.emplace();
    window_ = SDL_CreateWindow("TAMO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                               480 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // A compositor that went away as the window was made fails it with
        // a reason of its own (EGL not initialized): said for what it is.
        if (driverName() == "wayland" && !waylandCompositorAnswers())
            throw std::runtime_error("the connection to the display was lost");
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
    SDL_SetWindowMinimumSize(window_, 640, 480);
    const IconImage icon = windowIcon();
    if (SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(icon.argb), icon.size, icon.size, 32, icon.size * 4,
            SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window_, picture);
        SDL_FreeSurface(picture);
    }
    watchX11();
    // A pointer with no picture, for when the driver hides its arrow.
    uint32_t clear = 0;
    if (SDL_Surface* none =
            SDL_CreateRGBSurfaceWithFormatFrom(&clear, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888)) {
        blank_ = SDL_CreateColorCursor(none, 0, 0);
        SDL_FreeSurface(none);
    }
    SDL_StartTextInput();
    visible_ = true;
    if (fullscreen_) {
        fullscreen_ = false;
        toggleFullscreen();
    }
    std::string why;
    if (canDraw(why)) return;
    if (!otherDriver(why)) throw std::runtime_error("cannot draw in the window: " + why);
    openWindow(frameWidth, frameHeight);
}

bool SdlHost::canDraw(std::string& why) {
    if (driverName() == "wayland") {
        canvas_ = WaylandCanvas::of(window_, why);
        return canvas_ != nullptr;
    }
    if (SDL_GetWindowSurface(window_)) return true;
    why = sdlReason();
    return false;
}

bool SdlHost::otherDriver(const std::string& why) {
    // Each driver is tried once: the one the session names, then the other.
    const std::string current = driverName();
    const char* other = current == "wayland" ? "x11"
                        : current == "x11" && environmentNames("WAYLAND_DISPLAY") &&
                                !environmentNames("SDL_VIDEODRIVER")
                            ? "wayland"
                            : nullptr;
    if (!other || switchedDriver_) return false;
    std::fprintf(stderr, "tamo: the %s video driver cannot draw in the window (%s); trying %s\n",
                 current.c_str(), why.c_str(), other);
    switchedDriver_ = true;
    closeWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, other);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    std::fprintf(stderr, "tamo: the %s video driver cannot start either (%s)\n", other,
                 sdlReason().c_str());
    videoReady_ = false;
    return false;
}

std::string SdlHost::driverName() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

std::string SdlHost::sdlReason() {
    const std::string said = SDL_GetError();
    return said.empty() ? "the driver gives no reason" : said;
}

void SdlHost::watchX11() {
    x11_ = watchX11Window(window_, *this);
}

bool SdlHost::displayLost() {
    if (!xReturns_) return false;
    lost_ = true;
    return true;
}

bool SdlHost::pollEvent(SDL_Event& event) {
    ReturnsOnLoss returns(xReturns_);
    return SDL_PollEvent(&event) == 1;
}

void SdlHost::xRequestFailed(unsigned long resource) {
    if (x11_.window != 0 && resource == x11_.window) windowGone_ = true;
}

void SdlHost::realWindowSize(int& width, int& height) const {
    // SDL takes a fullscreen window for the size of the screen even when no
    // window manager made it so; the X server knows what it is.
    if (!lost_ && x11WindowSize(x11_, width, height)) return;
    // On Wayland in the output's own pixels: the window's size times its scale.
    SDL_GetWindowSizeInPixels(window_, &width, &height);
}

void SdlHost::layOut() {
    ReturnsOnLoss returns(xReturns_);
    layoutStale_ = false;
    surfaceBytes_.clear();
    int width = 0, height = 0;
    realWindowSize(width, height);
    // The output's pixels to a point of the window: 2 on a screen at 200 %,
    // where the compositor shows the buffers as they are.
    int logicalW = 0, logicalH = 0;
    SDL_GetWindowSize(window_, &logicalW, &logicalH);
    pixelsPerPoint_ = logicalW > 0 ? std::max(1, width / logicalW) : 1;
    if (canvas_) {
        // New buffers are black; where the picture moved on old ones they are made again.
        const bool moved = box_ != fitLetterbox(width, height, frameWidth_, frameHeight_);
        std::string why;
        if (!canvas_->resize(width, height, pixelsPerPoint_, moved, why))
            throw std::runtime_error("cannot draw in the window: " + why);
        surface_ = canvas_->drawing();
    } else {
        surface_ = SDL_GetWindowSurface(window_);
    }
    if (!surface_) throw std::runtime_error("cannot draw in the window: " + sdlReason());
    width = std::min(width, surface_->w);
    height = std::min(height, surface_->h);
    box_ = fitLetterbox(width, height, frameWidth_, frameHeight_);
    // The borders are black; the picture is drawn whole at the next frame.
    // A window surface on X11 starts black (zeroed shared memory), and only
    // the picture is ever drawn: its borders are left untouched, so a large
    // fullscreen surface costs no memory outside the picture. Elsewhere, or
    // where the picture moved on the same surface, they are painted.
    const int pictureW = frameWidth_ * box_.scale, pictureH = frameHeight_ * box_.scale;
    const SDL_Rect picture{box_.x, box_.y, pictureW, pictureH};
    const Uint32 black = SDL_MapRGB(surface_->format, 0, 0, 0);
    const bool sameSurface = surface_ == paintedSurface_.surface &&
                             surface_->w == paintedSurface_.w && surface_->h == paintedSurface_.h;
    const bool blackAlready =
        canvas_ || (x11_.display && black == 0 &&
                    (!sameSurface || SDL_RectEquals(&picture, &paintedSurface_.picture)));
    paintedSurface_ = {surface_, surface_->w, surface_->h, picture};
    if (blackAlready) return;
    const SDL_Rect borders[] = {
        {0, 0, surface_->w, box_.y},
        {0, box_.y + pictureH, surface_->w, surface_->h - box_.y - pictureH},
        {0, box_.y, box_.x, pictureH},
        {box_.x + pictureW, box_.y, surface_->w - box_.x - pictureW, pictureH},
    };
    for (const SDL_Rect& border : borders)
        if (border.w > 0 && border.h > 0) SDL_FillRect(surface_, &border, black);
}

void SdlHost::closeWindow() {
    canvas_.reset();
    if (!lost_) {
        // Unmapped first, where a server that has gone is found and left in
        // order: SDL would wait for the window to be unmapped, for ever then.
        ReturnsOnLoss returns(xReturns_);
        if (arrow_) SDL_FreeCursor(arrow_);
        if (blank_) SDL_FreeCursor(blank_);
        x11Unmap(x11_);
    }
    if (!lost_) {
        if (window_) SDL_DestroyWindow(window_);
        // A window another program destroyed makes these requests fail;
        // their errors are ours to drop, before SDL puts Xlib's own handler back.
        x11Flush(x11_);
        x11Forget(x11_);
    }
    arrow_ = blank_ = nullptr;
    arrowScale_ = 0;
    pointer_ = Pointer::None;
    window_ = nullptr;
    surface_ = nullptr;
    paintedSurface_ = {};
    x11_ = {};
    windowGone_ = false;
    buttons_ = 0;
    pendingMake_ = 0;
    input_.clear();
}

void SdlHost::service(Pc& pc, ReadPoint point) {
    if (!window_) {
        // Text mode is the terminal: a key wait reads one key from it.
        if (point == ReadPoint::KeyWait && !pc.closeRequested()) terminalKeyWait(pc);
        return;
    }
    // Only input counts as activity: the loop rewrites its clock digits at every
    // pass, so display writes alone say nothing about whether it is idle.
    bool activity = false;
    SDL_Event event;
    while (window_ && !lost_ && pollEvent(event)) activity |= handleEvent(pc, event);
    // What SDL does not tell: leave as closing the window does, and say why.
    const char* gone = lost_         ? "the connection to the display was lost"
                       : windowGone_ ? "the window was closed by another program"
                                     : nullptr;
    if (gone) {
        if (!pc.closeRequested()) {
            std::fprintf(stderr, "tamo: %s; leaving without writing the date\n", gone);
            pc.requestClose();
        }
        return;
    }
    if (!window_) return;
    const uint64_t generation = pc.vga().generation();
    if (generation != serviceGeneration_ && lastChangeMicros_ < 0)
        lastChangeMicros_ = hostSteadyMicros();
    serviceGeneration_ = generation;
    activity |= deliverInput(pc, point);
    const int64_t rest = pacing_.restMicros(pc, point, activity, buttons_ != 0);
    // Input still queued goes in as soon as the program takes what is before
    // it, at its next key or mouse read; only a timer wait holds it back.
    if (rest > 0 && (input_.empty() || point == ReadPoint::Timer)) {
        sleep(pc, point, rest);
        return;
    }
    // A program busy for a while is looked at 60 times a second; one that has
    // just woken is looked at when it rests again, once it has drawn.
    if (monotonicMicros() - wokeMicros_ >= kFrameMicros) presentIfDue(pc);
}

void SdlHost::sleep(Pc& pc, ReadPoint point, int64_t micros) {
    // What shows is brought up to date first, at most 60 times a second. What
    // changes in a window that cannot be seen waits for it to be shown again.
    if (!visible_) {
        if (point != ReadPoint::Timer) micros = Pacing::kUntilInput;
    } else {
        const ScreenLooks::BeforeRest plan =
            looks_.beforeRest(monotonicMicros(), pc.vga(), micros, layoutStale_);
        if (plan.lookFirst) presentIfDue(pc);
        micros = plan.micros;
    }
    const int millis = restMillis(micros, kLongestWindowRestMicros);
    logLine("rest", millis, static_cast<int64_t>(point));
    bool input = false;
    SDL_Event event;
    if (x11_.display) {
        // On X11 the host waits on the connection itself: SDL would go on
        // waiting on one that broke, which is always ready to read.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
            ReturnsOnLoss returns(xReturns_);
            x11WaitForInput(x11_, millis);
        }
        while (!lost_ && pollEvent(event)) input |= handleEvent(pc, event);
    } else if (SDL_WaitEventTimeout(&event, millis) == 1) {
        input = handleEvent(pc, event);
    }
    wokeMicros_ = monotonicMicros();
    if (input) {
        deliverInput(pc, point);
        pacing_.wokenByInput();
    }
}

bool SdlHost::handleEvent(Pc& pc, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // SDL's Wayland driver says so when the compositor went away.
            if (canvas_ && canvas_->lost()) {
                lost_ = true;
                return true;
            }
            // Not from the window: an interrupt (Ctrl+C) or the session
            // ending. The terminal shows ^C where its cursor is; the exit line
            // starts on a line of its own.
            if (!sawWindowClose_ && isatty(STDOUT_FILENO) == 1) {
                std::fputc('\n', stdout);
                std::fflush(stdout);
            }
            pc.requestClose();
            return true;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    sawWindowClose_ = true;
                    pc.requestClose();
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    visible_ = false;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    visible_ = true;
                    layoutStale_ = true;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    pointerInWindow_ = true;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    pointerInWindow_ = false;
                    break;
                default:
                    break;
            }
            return true;
        case SDL_KEYDOWN:
            handleKeyDown(pc, event);
            return true;
        case SDL_KEYUP: {
            logLine("up", static_cast<int64_t>(keysToCome(pc)));
            if (const uint8_t make = givenMakeCode(event.key.keysym.scancode); make != 0)
                input_.release(make);
            return true;
        }
        case SDL_TEXTINPUT: {
            if (dropText_) {
                dropText_ = false;  // the text of a shortcut
                return true;
            }
            bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
            bool capsLock = pc.bios().capsLock();
            for (const char* p = event.text.text; *p; ++p) {
                const auto typed =
                    typedKey(static_cast<unsigned char>(*p), pendingMake_, shift, capsLock);
                if (typed) giveKey(pc, *typed, pendingRepeat_);
            }
            pendingMake_ = 0;
            pendingRepeat_ = false;
            return true;
        }
        case SDL_MOUSEMOTION:
            pointerInWindow_ = true;
            mouseAt(event.motion.x, event.motion.y);
            updatePointer(pc);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint16_t bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                           : event.button.button == SDL_BUTTON_RIGHT  ? 2
                           : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                      : 0;
            // The driver keeps a click quicker than the program's pass until it is read.
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                buttons_ = static_cast<uint16_t>(buttons_ | bit);
            } else {
                buttons_ = static_cast<uint16_t>(buttons_ & ~bit);
            }
            mouseAt(event.button.x, event.button.y);
            return true;
        }
        default:
            return false;
    }
}

void SdlHost::handleKeyDown(Pc& pc, const SDL_Event& event) {
    const SDL_Keysym& key = event.key.keysym;
    const bool repeat = event.key.repeat != 0;
    if (!repeat) dropText_ = false;
    bool alt = (key.mod & KMOD_ALT) != 0;
    if (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
        if (!repeat) toggleFullscreen();
        return;
    }
    if (key.scancode == SDL_SCANCODE_F12) {
        // Each its own, showing what the keys before it did.
        if (!repeat) input_.screenshot();
        return;
    }
    if (hostShortcut((key.mod & KMOD_CTRL) != 0, (key.mod & KMOD_LALT) != 0,
                     (key.mod & KMOD_GUI) != 0)) {
        // Right Alt stays out: it is AltGr, which types, on many layouts.
        pendingMake_ = 0;
        dropText_ = true;  // a character key's text event follows
        return;
    }
    const std::optional<KeyStroke> stroke = immediateKey(key);
    if (stroke) {
        giveKey(pc, *stroke, repeat);
        pendingMake_ = 0;
    } else {
        // A character key: its text event follows with the character.
        pendingMake_ = givenMakeCode(key.scancode);
        pendingRepeat_ = repeat;
    }
}

void SdlHost::giveKey(Pc& pc, const KeyStroke& stroke, bool repeat) {
    // The queue's rules: a repeat only while the program keeps up, a press
    // dropped over the bound.
    const bool taken = repeat ? input_.repeat(pc.keyboard(), stroke.makeCode, stroke.pair)
                              : input_.press(stroke.makeCode, stroke.pair);
    logLine(!taken ? "dropped" : repeat ? "repeat" : "key");
}

void SdlHost::mouseAt(int windowX, int windowY) {
    if (layoutStale_) layOut();
    // The middle of the output's pixels the point covers.
    pointerX_ = windowX * pixelsPerPoint_ + pixelsPerPoint_ / 2;
    pointerY_ = windowY * pixelsPerPoint_ + pixelsPerPoint_ / 2;
    FramePoint p = outputToFrame(box_, frameWidth_, frameHeight_, pointerX_, pointerY_);
    input_.mouse(p.x, p.y, buttons_);
}

size_t SdlHost::keysToCome(Pc& pc) const {
    return pc.keyboard().bufferedCount() + input_.keysWaiting();
}

bool SdlHost::deliverInput(Pc& pc, ReadPoint point) {
    bool delivered = false;
    while (input_.feed(pc, point, delivered)) {
        // The window shows what the file holds.
        looks_.dueNow();
        presentIfDue(pc);
        writeScreenshot(pc);
    }
    return delivered;
}

void SdlHost::makeArrow(const Frame& frame) {
    uint32_t argb[16];
    frameColours(frame, PixelOrder::Argb, argb);
    const uint32_t black = argb[0], white = argb[15];
    // A pointer's picture is in the window's points.
    const int scale = std::max(1, box_.scale / pixelsPerPoint_);
    if (arrow_ && arrowScale_ == scale && arrowColours_[0] == black && arrowColours_[1] == white)
        return;
    std::vector<uint32_t> image = arrowCursorImage(scale, black, white);
    const int side = 16 * scale;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(image.data(), side, side, 32,
                                                              side * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!picture) return;
    // The hot spot is the arrow's tip, its top-left pixel.
    SDL_Cursor* made = SDL_CreateColorCursor(picture, 0, 0);
    SDL_FreeSurface(picture);
    if (!made) return;
    if (arrow_) {
        if (pointer_ == Pointer::Arrow) SDL_SetCursor(made);
        SDL_FreeCursor(arrow_);
    }
    arrow_ = made;
    arrowScale_ = scale;
    arrowColours_[0] = black;
    arrowColours_[1] = white;
}

void SdlHost::updatePointer(Pc& pc) {
    const int pictureW = frameWidth_ * box_.scale, pictureH = frameHeight_ * box_.scale;
    const bool overPicture = pointerInWindow_ && pointerX_ >= box_.x &&
                             pointerX_ < box_.x + pictureW && pointerY_ >= box_.y &&
                             pointerY_ < box_.y + pictureH;
    Pointer want = Pointer::Desktop;
    if (overPicture) want = pc.mouse().cursorVisible() ? Pointer::Arrow : Pointer::Hidden;
    if (want == Pointer::Arrow && !arrow_) want = Pointer::Desktop;
    if (want == Pointer::Hidden && !blank_) want = Pointer::Desktop;
    if (want == pointer_ || lost_) return;
    pointer_ = want;
    ReturnsOnLoss returns(xReturns_);
    SDL_SetCursor(want == Pointer::Arrow    ? arrow_
                  : want == Pointer::Hidden ? blank_
                                            : SDL_GetDefaultCursor());
}

void SdlHost::presentIfDue(Pc& pc) {
    // At most 60 looks a second, none while the window cannot be seen, and a
    // frame only when what shows has changed.
    const int64_t now = monotonicMicros();
    if (!visible_ || !looks_.due(now)) return;
    const int64_t changedAt = lastChangeMicros_;
    lastChangeMicros_ = -1;
    if (looks_.written(pc.vga()) || surfaceBytes_.empty() || layoutStale_) {
        // A write put back before this look (digits drawn again over themselves)
        // leaves the picture as it was.
        looks_.take(pc.vga(), frameHeight_, lookBytes_);
        if (layoutStale_ || lookBytes_ != surfaceBytes_) {
            if (present()) logLine("frame", changedAt);
        }
    }
    updatePointer(pc);
}

bool SdlHost::present() {
    ReturnsOnLoss returns(xReturns_);
    if (layoutStale_) layOut();
    // On Wayland each frame goes to a buffer the compositor is not reading.
    if (canvas_ && !(surface_ = canvas_->drawing())) return false;
    const bool whole = surfaceBytes_.empty();
    std::vector<PixelRect> rects = whole ? std::vector<PixelRect>{{0, 0, frameWidth_, frameHeight_}}
                                         : changedRects(surfaceBytes_, lookBytes_, frameHeight_);
    // Only the lines that changed are decoded again.
    Frame& frame = frame_;
    for (const PixelRect& r : rects)
        updateFrameFromShownBytes(lookBytes_, frameHeight_, r.y, r.y + r.h, frame);
    makeArrow(frame);
    surfaceBytes_.swap(lookBytes_);
    const int s = box_.scale;
    SDL_PixelFormat* format = surface_->format;
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] =
            SDL_MapRGB(format, frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]);
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    std::vector<SDL_Rect> pushed;
    for (const PixelRect& r : rects) {
        const SDL_Rect target{box_.x + r.x * s, box_.y + r.y * s, r.w * s, r.h * s};
        uint8_t* corner = static_cast<uint8_t*>(surface_->pixels) + target.y * surface_->pitch +
                          target.x * format->BytesPerPixel;
        if (format->BytesPerPixel == 4) {
            scaleRectInto(frame, r, colours, s, corner, surface_->pitch);
        } else {
            // Rare screens of 15, 16 or 24 bits: scaled as 32 bits, then converted.
            uint32_t argb[16];
            frameColours(frame, PixelOrder::Argb, argb);
            std::vector<uint8_t> scratch(size_t(target.w) * size_t(target.h) * 4);
            scaleRectInto(frame, r, argb, s, scratch.data(), target.w * 4);
            SDL_ConvertPixels(target.w, target.h, SDL_PIXELFORMAT_ARGB8888, scratch.data(),
                              target.w * 4, format->format, corner, surface_->pitch);
        }
        pushed.push_back(target);
        pixelsPushed_ += uint64_t(target.w) * uint64_t(target.h);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (whole) pushed = {SDL_Rect{0, 0, surface_->w, surface_->h}};
    if (canvas_) {
        canvas_->show(pushed.data(), static_cast<int>(pushed.size()));
    } else {
        // A small change (the seconds turning) goes to the X server with its
        // pixels in the request, which nothing waits on; SDL's shared memory
        // is quicker for a large one, and waits for the server's answer.
        uint64_t area = 0;
        for (const SDL_Rect& r : pushed) area += uint64_t(r.w) * uint64_t(r.h);
        const bool put =
            area <= kSmallPushPixels && !lost_ &&
            x11PutRects(x11_, surface_->pixels, surface_->w, surface_->h, surface_->pitch,
                        pushed.data(), static_cast<int>(pushed.size()));
        if (!put && SDL_UpdateWindowSurfaceRects(window_, pushed.data(),
                                                 static_cast<int>(pushed.size())) != 0)
            layoutStale_ = true;  // the surface went with a resize: draw it whole again
    }
    ++framesPresented_;
    return true;
}

void SdlHost::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    layoutStale_ = true;
    if (!x11_.display || x11HasWindowManager(x11_)) {
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // No window manager to ask: SDL would take the window for fullscreen
    // (and hold the pointer in it) while it keeps its size. Cover the screen
    // by hand instead, and come back to where it was.
    if (fullscreen_) {
        SDL_GetWindowPosition(window_, &windowedRect_.x, &windowedRect_.y);
        SDL_GetWindowSize(window_, &windowedRect_.w, &windowedRect_.h);
        SDL_Rect screen{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0)
            return;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
    } else {
        SDL_SetWindowSize(window_, windowedRect_.w, windowedRect_.h);
        SDL_SetWindowPosition(window_, windowedRect_.x, windowedRect_.y);
        SDL_SetWindowBordered(window_, SDL_TRUE);
    }
}

void SdlHost::writeScreenshot(Pc& pc) {
    writeDesktopScreenshot(captureFrame(pc), civilFromMicros(hostLocalWallMicros()));
}

void SdlHost::terminalKeyWait(Pc& pc) {
    echo().flush();
    if (isatty(STDIN_FILENO) != 1) {
        pc.requestClose();  // no terminal: no key can come
        return;
    }
    std::optional<KeyStroke> key = readTerminalKey(STDIN_FILENO);
    if (!key) {
        pc.requestClose();
        return;
    }
    pc.keyboard().keyEvent(key->makeCode, true, key->pair);
    pc.keyboard().keyEvent(key->makeCode, false, key->pair);
}

}  // namespace tamo
