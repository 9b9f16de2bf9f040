#include "host/SdlHost.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/Environment.h"
#include "common/IndexedPng.h"
#include "common/Printable.h"
#include "host/HostTime.h"
#include "host/Keys.h"
#include "host/Pacing.h"
#include "host/Terminal.h"
#include "host/WaylandWatch.h"
#include "host/WindowIcon.h"
#include "host/X11Watch.h"
#include "platform/Frame.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

// The PC (set 1) make code of a physical key; 0 when the PC has none. A key
// that types a character on the US layout has the make code of that character.
uint8_t pcMakeCode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return usMakeCode(static_cast<char>('a' + (code - SDL_SCANCODE_A)));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
        return usMakeCode("1234567890"[code - SDL_SCANCODE_1]);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
        return static_cast<uint8_t>(scan::kF1 + (code - SDL_SCANCODE_F1));
    // One key a line reads as the table it is.
    // clang-format off
    switch (code) {
        case SDL_SCANCODE_RETURN: return scan::kEnter;
        case SDL_SCANCODE_ESCAPE: return scan::kEsc;
        case SDL_SCANCODE_BACKSPACE: return scan::kBackspace;
        case SDL_SCANCODE_TAB: return scan::kTab;
        case SDL_SCANCODE_SPACE: return scan::kSpace;
        case SDL_SCANCODE_MINUS: return usMakeCode('-');
        case SDL_SCANCODE_EQUALS: return usMakeCode('=');
        case SDL_SCANCODE_LEFTBRACKET: return usMakeCode('[');
        case SDL_SCANCODE_RIGHTBRACKET: return usMakeCode(']');
        case SDL_SCANCODE_BACKSLASH: return usMakeCode('\\');
        case SDL_SCANCODE_NONUSHASH: return usMakeCode('\\');
        case SDL_SCANCODE_SEMICOLON: return usMakeCode(';');
        case SDL_SCANCODE_APOSTROPHE: return usMakeCode('\'');
        case SDL_SCANCODE_GRAVE: return usMakeCode('`');
        case SDL_SCANCODE_COMMA: return usMakeCode(',');
        case SDL_SCANCODE_PERIOD: return usMakeCode('.');
        case SDL_SCANCODE_SLASH: return usMakeCode('/');
        case SDL_SCANCODE_NONUSBACKSLASH: return scan::kIntlBackslash;
        case SDL_SCANCODE_F11: return scan::kF11Make;
        case SDL_SCANCODE_F12: return scan::kF12Make;
        case SDL_SCANCODE_INSERT: return scan::kInsert;
        case SDL_SCANCODE_HOME: return scan::kHome;
        case SDL_SCANCODE_PAGEUP: return scan::kPageUp;
        case SDL_SCANCODE_DELETE: return scan::kDelete;
        case SDL_SCANCODE_END: return scan::kEnd;
        case SDL_SCANCODE_PAGEDOWN: return scan::kPageDown;
        case SDL_SCANCODE_RIGHT: return scan::kRight;
        case SDL_SCANCODE_LEFT: return scan::kLeft;
        case SDL_SCANCODE_DOWN: return scan::kDown;
        case SDL_SCANCODE_UP: return scan::kUp;
        case SDL_SCANCODE_KP_DIVIDE: return usMakeCode('/');
        case SDL_SCANCODE_KP_MULTIPLY: return scan::kPadMultiply;
        case SDL_SCANCODE_KP_MINUS: return scan::kPadMinus;
        case SDL_SCANCODE_KP_PLUS: return scan::kPadPlus;
        case SDL_SCANCODE_KP_ENTER: return scan::kEnter;
        // The keypad's digits are the cursor keys' own keys on the PC.
        case SDL_SCANCODE_KP_7: return scan::kHome;
        case SDL_SCANCODE_KP_8: return scan::kUp;
        case SDL_SCANCODE_KP_9: return scan::kPageUp;
        case SDL_SCANCODE_KP_4: return scan::kLeft;
        case SDL_SCANCODE_KP_5: return scan::kPad5;
        case SDL_SCANCODE_KP_6: return scan::kRight;
        case SDL_SCANCODE_KP_1: return scan::kEnd;
        case SDL_SCANCODE_KP_2: return scan::kDown;
        case SDL_SCANCODE_KP_3: return scan::kPageDown;
        case SDL_SCANCODE_KP_0: return scan::kInsert;
        case SDL_SCANCODE_KP_PERIOD: return scan::kDelete;
        default: return 0;
    }
    // clang-format on
}

// Keys that give their pair at once, without a text event: controls, and the
// keys without a character (the BIOS gives 0 and the scan code). The keypad's
// digits count as its arrows when Num Lock is off.
std::optional<KeyStroke> immediateKey(const SDL_Keysym& key) {
    bool numLock = (key.mod & KMOD_NUM) != 0;
    // clang-format off
    switch (key.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return keyForName("Enter");
        case SDL_SCANCODE_ESCAPE: return keyForName("Esc");
        case SDL_SCANCODE_BACKSPACE: return keyForName("Backspace");
        case SDL_SCANCODE_TAB: return keyForName("Tab");
        case SDL_SCANCODE_F11: return keyForName("F11");
        case SDL_SCANCODE_UP: return keyForName("Up");
        case SDL_SCANCODE_DOWN: return keyForName("Down");
        case SDL_SCANCODE_LEFT: return keyForName("Left");
        case SDL_SCANCODE_RIGHT: return keyForName("Right");
        case SDL_SCANCODE_PAGEUP: return keyForName("PgUp");
        case SDL_SCANCODE_PAGEDOWN: return keyForName("PgDn");
        case SDL_SCANCODE_HOME: return keyForName("Home");
        case SDL_SCANCODE_END: return keyForName("End");
        case SDL_SCANCODE_INSERT: return keyForName("Ins");
        case SDL_SCANCODE_DELETE: return keyForName("Del");
        case SDL_SCANCODE_KP_8: return numLock ? std::nullopt : keyForName("Up");
        case SDL_SCANCODE_KP_2: return numLock ? std::nullopt : keyForName("Down");
        case SDL_SCANCODE_KP_4: return numLock ? std::nullopt : keyForName("Left");
        case SDL_SCANCODE_KP_6: return numLock ? std::nullopt : keyForName("Right");
        case SDL_SCANCODE_KP_9: return numLock ? std::nullopt : keyForName("PgUp");
        case SDL_SCANCODE_KP_3: return numLock ? std::nullopt : keyForName("PgDn");
        case SDL_SCANCODE_KP_7: return numLock ? std::nullopt : keyForName("Home");
        case SDL_SCANCODE_KP_1: return numLock ? std::nullopt : keyForName("End");
        case SDL_SCANCODE_KP_0: return numLock ? std::nullopt : keyForName("Ins");
        case SDL_SCANCODE_KP_PERIOD: return numLock ? std::nullopt : keyForName("Del");
        default: break;
    }
    // clang-format on
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10) {
        uint8_t code = pcMakeCode(key.scancode);
        return KeyStroke{{0, code}, code};
    }
    return std::nullopt;
}

std::optional<std::string> xdgUserDir(const char* which) {
    std::string command = std::string("xdg-user-dir ") + which + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (status != 0 || out.empty()) return std::nullopt;
    return out;
}

// The longest sleep: a rest that only input ends still looks around this often.
constexpr int64_t kLongestRestMicros = 10000000;
constexpr int kTitleBarPx = 64;  // room left for a window's frame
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
    : options_(options),
      startMicros_(hostSteadyMicros()),
      fullscreen_(options.fullscreen),
      echo_(stdout, isatty(STDOUT_FILENO) == 1) {
    if (const auto log = environmentValue("TAMO_FRAME_LOG"); log && !log->empty()) {
        frameLog_ = std::fopen(log->c_str(), "w");
        logLine("start");
    }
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
    const std::string why = driverAsked ? " (" + std::string(SDL_GetError()) + ")"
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
    if (frameLog_) std::fclose(frameLog_);
}

int64_t SdlHost::monotonicMicros() {
    return hostSteadyMicros() - startMicros_;
}

int64_t SdlHost::localWallMicros() {
    return hostLocalWallMicros();
}

void SdlHost::logLine(const char* what, int64_t a, int64_t b) {
    if (!frameLog_) return;
    // Times on the steady clock, as other processes on the machine read it.
    std::fprintf(frameLog_, "%s %lld", what, static_cast<long long>(hostSteadyMicros()));
    if (a >= 0) std::fprintf(frameLog_, " %lld", static_cast<long long>(a));
    if (b >= 0) std::fprintf(frameLog_, " %lld", static_cast<long long>(b));
    std::fputc('\n', frameLog_);
    std::fflush(frameLog_);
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
    const int fits = largestScale(usable.w, usable.h - kTitleBarPx, 640, 480);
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
    window_ = SDL_CreateWindow("TAMO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                               480 * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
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

void SdlHost::displayLost() {
    lost_ = true;
}

void SdlHost::xRequestFailed(unsigned long resource) {
    if (x11_.window != 0 && resource == x11_.window) windowGone_ = true;
}

void SdlHost::realWindowSize(int& width, int& height) const {
    // SDL takes a fullscreen window for the size of the screen even when no
    // window manager made it so; the X server knows what it is.
    if (!lost_ && x11WindowSize(x11_, width, height)) return;
    SDL_GetWindowSize(window_, &width, &height);
}

void SdlHost::layOut() {
    layoutStale_ = false;
    surfaceBytes_.clear();
    int width = 0, height = 0;
    realWindowSize(width, height);
    if (canvas_) {
        // New buffers are black; where the picture moved on old ones they are made again.
        const bool moved = box_ != fitLetterbox(width, height, frameWidth_, frameHeight_);
        std::string why;
        if (!canvas_->resize(width, height, moved, why))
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
        if (arrow_) SDL_FreeCursor(arrow_);
        if (blank_) SDL_FreeCursor(blank_);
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
    while (window_ && !lost_ && SDL_PollEvent(&event)) activity |= handleEvent(pc, event);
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
    const int64_t now = monotonicMicros();
    if (!visible_) {
        if (point != ReadPoint::Timer) micros = Pacing::kUntilInput;
    } else if (now - lastLookMicros_ >= kFrameMicros) {
        presentIfDue(pc);
    } else if (pc.vga().generation() != lookedGeneration_ || layoutStale_) {
        micros = std::min(micros, lastLookMicros_ + kFrameMicros - now);
    }
    const int millis = static_cast<int>((std::min(micros, kLongestRestMicros) + 999) / 1000);
    logLine("rest", millis, static_cast<int64_t>(point));
    bool input = false;
    SDL_Event event;
    if (x11_.display) {
        // On X11 the host waits on the connection itself: SDL would go on
        // waiting on one that broke, which is always ready to read.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0)
            x11WaitForInput(x11_, millis);
        while (!lost_ && SDL_PollEvent(&event)) input |= handleEvent(pc, event);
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
            uint8_t make = pcMakeCode(event.key.keysym.scancode);
            if (make != 0) input_.key(make, false);
            return true;
        }
        case SDL_TEXTINPUT: {
            if (dropText_) {
                dropText_ = false;  // the text of an auto-repeat left out
                return true;
            }
            bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
            bool capsLock = pc.bios().capsLock();
            for (const char* p = event.text.text; *p; ++p) {
                unsigned char c = static_cast<unsigned char>(*p);
                if (c < 32 || c > 126) continue;  // the PC's keys type ASCII here
                char typed = applyCapsLock(static_cast<char>(c), shift, capsLock);
                uint8_t make = pendingMake_;
                if (make == 0) make = usScanCodeFor(typed).value_or(0);
                input_.key(make, true, KeyPair{static_cast<uint8_t>(typed), make});
            }
            pendingMake_ = 0;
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
    const std::optional<KeyStroke> stroke = immediateKey(key);
    // A held key repeats only while the program keeps up: repeats piling up
    // in the BIOS buffer would go on acting long after the key is let go.
    // Keys the user presses are never left out.
    if (repeat && keysToCome(pc) > 0) {
        pendingMake_ = 0;
        dropText_ = !stroke;  // a character key's text event follows
        logLine("dropped");
        return;
    }
    logLine(repeat ? "repeat" : "key");
    if (stroke) {
        input_.key(stroke->makeCode, true, stroke->pair);
        pendingMake_ = 0;
    } else {
        // A character key: its text event follows with the character.
        pendingMake_ = pcMakeCode(key.scancode);
    }
}

void SdlHost::mouseAt(int windowX, int windowY) {
    if (layoutStale_) layOut();
    pointerX_ = windowX;
    pointerY_ = windowY;
    FramePoint p = outputToFrame(box_, frameWidth_, frameHeight_, windowX, windowY);
    input_.mouse(p.x, p.y, buttons_);
}

size_t SdlHost::keysToCome(Pc& pc) const {
    return pc.keyboard().bufferedCount() + input_.keysWaiting();
}

bool SdlHost::deliverInput(Pc& pc, ReadPoint point) {
    bool delivered = false;
    while (input_.feed(pc, point, delivered)) {
        // The window shows what the file holds.
        lastLookMicros_ = -1000000;
        presentIfDue(pc);
        writeScreenshot(pc);
    }
    return delivered;
}

void SdlHost::makeArrow(const Frame& frame) {
    auto argb = [](const std::array<uint8_t, 3>& c) {
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
    };
    const uint32_t black = argb(frame.palette[0]), white = argb(frame.palette[15]);
    if (arrow_ && arrowScale_ == box_.scale && arrowColours_[0] == black &&
        arrowColours_[1] == white)
        return;
    std::vector<uint32_t> image = arrowCursorImage(box_.scale, black, white);
    const int side = 16 * box_.scale;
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
    arrowScale_ = box_.scale;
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
    if (want == pointer_) return;
    pointer_ = want;
    SDL_SetCursor(want == Pointer::Arrow    ? arrow_
                  : want == Pointer::Hidden ? blank_
                                            : SDL_GetDefaultCursor());
}

void SdlHost::presentIfDue(Pc& pc) {
    // At most 60 looks a second, none while the window cannot be seen, and a
    // frame only when what shows has changed.
    const int64_t now = monotonicMicros();
    if (!visible_ || now - lastLookMicros_ < kFrameMicros) return;
    lastLookMicros_ = now;
    const int64_t changedAt = lastChangeMicros_;
    lastChangeMicros_ = -1;
    const uint64_t generation = pc.vga().generation();
    if (generation != lookedGeneration_ || surfaceBytes_.empty() || layoutStale_) {
        lookedGeneration_ = generation;
        // A write put back before this look (digits drawn again over themselves)
        // leaves the picture as it was.
        takeShownBytes(pc.vga(), frameHeight_, lookBytes_);
        if (layoutStale_ || lookBytes_ != surfaceBytes_) {
            if (present()) logLine("frame", changedAt);
        }
    }
    updatePointer(pc);
}

bool SdlHost::present() {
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
            for (int i = 0; i < 16; ++i)
                argb[i] = 0xFF000000u | uint32_t(frame.palette[i][0]) << 16 |
                          uint32_t(frame.palette[i][1]) << 8 | uint32_t(frame.palette[i][2]);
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
    namespace fs = std::filesystem;
    auto folderProblem = [](const fs::path& p) -> std::string {
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec) return "cannot be made: " + ec.message();
        if (!fs::is_directory(p, ec)) return "not a folder";
        if (::access(p.c_str(), W_OK | X_OK) != 0)
            return std::string("cannot be written to: ") + std::strerror(errno);
        return {};
    };
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    const PicturesFolder chosen =
        choosePicturesFolder(environmentValue("XDG_PICTURES_DIR"), xdgUserDir("PICTURES"),
                             environmentValue("HOME"), here, folderProblem);
    for (const std::string& passed : chosen.passedOver)
        std::fprintf(stderr, "tamo: screenshot folder passed over: %s\n", passed.c_str());
    const fs::path& folder = chosen.folder;
    auto exists = [](const fs::path& p) {
        std::error_code error;
        return fs::exists(p, error);
    };
    const CivilTime now = civilFromMicros(hostLocalWallMicros());
    fs::path file = screenshotFileName(folder, now.year, now.month, now.day, now.hour, now.minute,
                                       now.second, exists);
    try {
        writeIndexedPng(file, frameToIndexedImage(captureFrame(pc)));
        std::fprintf(stderr, "tamo: screenshot written to %s\n", escapedPath(file).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamo: no screenshot: %s\n", e.what());
    }
}

void SdlHost::terminalKeyWait(Pc& pc) {
    echo_.flush();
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

void SdlHost::textOutput(std::string_view text, int foreground, int background) {
    echo_.text(text, foreground, background);
}

void SdlHost::textLineBreak() {
    echo_.lineBreak();
}

void SdlHost::finish(Pc&) {
    echo_.finish();
}

}  // namespace tamo
