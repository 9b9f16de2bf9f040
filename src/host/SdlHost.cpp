#include "host/SdlHost.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/Environment.h"
#include "common/IndexedPng.h"
#include "host/HostTime.h"
#include "host/Keys.h"
#include "host/Terminal.h"
#include "platform/Frame.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

constexpr int64_t kFrameMicros = 1000000 / 60;  // at most 60 frames a second
constexpr int64_t kIdleLookMicros = 100000;     // how often an idle screen is looked at
constexpr int64_t kBusyMicros = 500000;         // input keeps the screen looked at this long
constexpr int kRestMillis = 25;                 // longest sleep of an idle program

// The PC (set 1) make code of a physical key; 0 when the PC has none.
uint8_t pcMakeCode(SDL_Scancode code) {
    static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return kLetters[code - SDL_SCANCODE_A];
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
        return static_cast<uint8_t>(0x02 + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
        return static_cast<uint8_t>(59 + (code - SDL_SCANCODE_F1));
    // One key a line reads as the table it is.
    // clang-format off
    switch (code) {
        case SDL_SCANCODE_RETURN: return scan::kEnter;
        case SDL_SCANCODE_ESCAPE: return scan::kEsc;
        case SDL_SCANCODE_BACKSPACE: return scan::kBackspace;
        case SDL_SCANCODE_TAB: return scan::kTab;
        case SDL_SCANCODE_SPACE: return scan::kSpace;
        case SDL_SCANCODE_MINUS: return 0x0C;
        case SDL_SCANCODE_EQUALS: return 0x0D;
        case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
        case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
        case SDL_SCANCODE_BACKSLASH: return 0x2B;
        case SDL_SCANCODE_NONUSHASH: return 0x2B;
        case SDL_SCANCODE_SEMICOLON: return 0x27;
        case SDL_SCANCODE_APOSTROPHE: return 0x28;
        case SDL_SCANCODE_GRAVE: return 0x29;
        case SDL_SCANCODE_COMMA: return 0x33;
        case SDL_SCANCODE_PERIOD: return 0x34;
        case SDL_SCANCODE_SLASH: return 0x35;
        case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
        case SDL_SCANCODE_F11: return 0x57;
        case SDL_SCANCODE_F12: return 0x58;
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
        case SDL_SCANCODE_KP_DIVIDE: return 0x35;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
        case SDL_SCANCODE_KP_MINUS: return 0x4A;
        case SDL_SCANCODE_KP_PLUS: return 0x4E;
        case SDL_SCANCODE_KP_ENTER: return scan::kEnter;
        case SDL_SCANCODE_KP_7: return 0x47;
        case SDL_SCANCODE_KP_8: return 0x48;
        case SDL_SCANCODE_KP_9: return 0x49;
        case SDL_SCANCODE_KP_4: return 0x4B;
        case SDL_SCANCODE_KP_5: return 0x4C;
        case SDL_SCANCODE_KP_6: return 0x4D;
        case SDL_SCANCODE_KP_1: return 0x4F;
        case SDL_SCANCODE_KP_2: return 0x50;
        case SDL_SCANCODE_KP_3: return 0x51;
        case SDL_SCANCODE_KP_0: return 0x52;
        case SDL_SCANCODE_KP_PERIOD: return 0x53;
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

// Whether an OpenGL renderer runs on Mesa's software rasterizers. Its context
// is current once it is created, so glGetString answers.
bool drawsWithSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        !std::string_view(info.name).starts_with("opengl"))
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (!address) return false;
    GetString getString = nullptr;
    std::memcpy(&getString, &address, sizeof getString);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    const std::string_view glName(reinterpret_cast<const char*>(name));
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (glName.find(soft) != std::string_view::npos) return true;
    return false;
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

}  // namespace

SdlHost::SdlHost(SdlOptions options)
    : options_(options),
      startMicros_(hostSteadyMicros()),
      fullscreen_(options.fullscreen),
      echo_(stdout, isatty(STDOUT_FILENO) == 1) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr,
                     "tamo: no display could be opened (%s); use --headless to run without a "
                     "window\n",
                     SDL_GetError());
        return;
    }
    // A driver that shows nothing is no display unless asked for by name.
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "dummy" || driver == "offscreen" || driver == "evdev") &&
        !environmentValue("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::fprintf(stderr,
                     "tamo: no display could be opened (only the %.*s video driver is "
                     "available); use --headless to run without a window\n",
                     static_cast<int>(driver.size()), driver.data());
        return;
    }
    videoReady_ = true;
}

SdlHost::~SdlHost() {
    closeWindow();
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

int64_t SdlHost::monotonicMicros() {
    return hostSteadyMicros() - startMicros_;
}

int64_t SdlHost::localWallMicros() {
    return hostLocalWallMicros();
}

void SdlHost::modeChanged(Pc&, ScreenMode mode) {
    mode_ = mode;
    if (!videoReady_) return;
    if (mode == ScreenMode::Text) {
        closeWindow();
        return;
    }
    int height = mode == ScreenMode::Graphics640x350 ? 350 : 480;
    openWindow(640, height);
}

void SdlHost::openWindow(int frameWidth, int frameHeight) {
    if (window_ && frameWidth == frameWidth_ && frameHeight == frameHeight_) {
        dirty_ = true;
        return;
    }
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    if (!window_) {
        int scale = options_.scale;
        if (scale <= 0) {
            SDL_Rect usable{0, 0, 640, 480};
            if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 640, 480};
            // Leave room for the window's title bar and borders.
            scale = largestScale(usable.w, usable.h - 64, 640, 480);
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("TAMO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   640 * scale, 480 * scale, flags);
        if (!window_)
            throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(window_, 640, 480);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ && !environmentValue("SDL_RENDER_DRIVER") && drawsWithSoftwareGl(renderer_)) {
            // OpenGL emulated on the processor (no graphics card, a virtual X
            // server) costs more than SDL's own drawing for one flat picture.
            SDL_DestroyRenderer(renderer_);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer_ = nullptr;
        }
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            std::string error = SDL_GetError();
            closeWindow();
            throw std::runtime_error("cannot draw in the window: " + error);
        }
        SDL_ShowCursor(SDL_DISABLE);  // the driver's own arrow is drawn instead
        SDL_StartTextInput();
    }
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 frameWidth_, frameHeight_);
    if (!texture_) {
        std::string error = SDL_GetError();
        closeWindow();
        throw std::runtime_error("cannot draw in the window: " + error);
    }
    dirty_ = true;
}

void SdlHost::closeWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    buttons_ = 0;
    pendingMake_ = 0;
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
    while (window_ && SDL_PollEvent(&event)) activity |= handleEvent(pc, event);
    if (!window_) return;
    presentIfDue(pc, activity);
    if (!idle_.mayRest(activity)) return;
    // Only polling: sleep until an event comes, the next look is due or a while has passed.
    const int64_t now = monotonicMicros();
    const int64_t due = lastLookMicros_ + lookInterval(now) - now;
    int millis = static_cast<int>(std::clamp<int64_t>(due / 1000 + 1, 1, kRestMillis));
    if (SDL_WaitEventTimeout(&event, millis) == 1) {
        if (handleEvent(pc, event)) idle_.mayRest(true);
    }
}

bool SdlHost::handleEvent(Pc& pc, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            pc.requestClose();
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                pc.requestClose();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       event.window.event == SDL_WINDOWEVENT_RESTORED) {
                dirty_ = true;
            }
            return true;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            bool alt = (key.mod & KMOD_ALT) != 0;
            if (alt &&
                (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
                if (!event.key.repeat) toggleFullscreen();
                return true;
            }
            if (key.scancode == SDL_SCANCODE_F12) {
                if (!event.key.repeat) writeScreenshot(pc);
                return true;
            }
            if (auto stroke = immediateKey(key)) {
                pc.keyboard().keyEvent(stroke->makeCode, true, stroke->pair);
                pendingMake_ = 0;
            } else {
                // A character key: its text event follows with the character.
                pendingMake_ = pcMakeCode(key.scancode);
            }
            return true;
        }
        case SDL_KEYUP: {
            uint8_t make = pcMakeCode(event.key.keysym.scancode);
            if (make != 0) pc.keyboard().keyEvent(make, false, KeyPair{});
            return true;
        }
        case SDL_TEXTINPUT: {
            bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
            bool capsLock = (pc.bios().keyboardFlags() & 0x40) != 0;
            for (const char* p = event.text.text; *p; ++p) {
                unsigned char c = static_cast<unsigned char>(*p);
                if (c < 32 || c > 126) continue;  // the PC's keys type ASCII here
                char typed = applyCapsLock(static_cast<char>(c), shift, capsLock);
                uint8_t make = pendingMake_;
                if (make == 0) make = usScanCodeFor(typed).value_or(0);
                pc.keyboard().keyEvent(make, true, KeyPair{static_cast<uint8_t>(typed), make});
            }
            pendingMake_ = 0;
            return true;
        }
        case SDL_MOUSEMOTION:
            mouseAt(pc, event.motion.x, event.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint16_t bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                           : event.button.button == SDL_BUTTON_RIGHT  ? 2
                           : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                      : 0;
            mouseAt(pc, event.button.x, event.button.y);
            // The driver keeps a click quicker than the program's pass until it is read.
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                buttons_ = static_cast<uint16_t>(buttons_ | bit);
            } else {
                buttons_ = static_cast<uint16_t>(buttons_ & ~bit);
            }
            pc.mouse().hostButtons(buttons_);
            return true;
        }
        default:
            return false;
    }
}

void SdlHost::mouseAt(Pc& pc, int windowX, int windowY) {
    int windowW = 0, windowH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    if (windowW <= 0 || windowH <= 0) return;
    // Window points to output pixels (they differ on high-density screens).
    int outX = static_cast<int>(int64_t(windowX) * outW / windowW);
    int outY = static_cast<int>(int64_t(windowY) * outH / windowH);
    Letterbox box = fitLetterbox(outW, outH, frameWidth_, frameHeight_);
    FramePoint p = outputToFrame(box, frameWidth_, frameHeight_, outX, outY);
    pc.mouse().hostMove(p.x, p.y);
}

void SdlHost::presentIfDue(Pc& pc, bool input) {
    // At most 60 looks a second while the user acts, fewer when nobody does,
    // and a frame only when what shows has changed.
    const int64_t now = monotonicMicros();
    if (input) lastInputMicros_ = now;
    if (now - lastLookMicros_ < lookInterval(now)) return;
    lastLookMicros_ = now;
    MouseDriver& mouse = pc.mouse();
    const bool cursorVisible = mouse.cursorVisible();
    bool changed = dirty_ || cursorVisible != presentedCursorVisible_ ||
                   (cursorVisible &&
                    (mouse.cursorX() != presentedCursorX_ || mouse.cursorY() != presentedCursorY_));
    const uint64_t generation = pc.vga().generation();
    if (generation != lookedGeneration_) {
        lookedGeneration_ = generation;
        // A write put back before this look (digits drawn again over themselves)
        // leaves the picture as it was.
        takeShownBytes(pc.vga(), frameHeight_, lookBytes_);
        if (lookBytes_ != presentedBytes_) {
            changed = true;
            presentedBytes_.swap(lookBytes_);
        }
    }
    if (changed) present(pc);
}

int64_t SdlHost::lookInterval(int64_t now) const {
    return now - lastInputMicros_ < kBusyMicros ? kFrameMicros : kIdleLookMicros;
}

void SdlHost::present(Pc& pc) {
    MouseDriver& mouse = pc.mouse();
    presentedCursorVisible_ = mouse.cursorVisible();
    presentedCursorX_ = mouse.cursorX();
    presentedCursorY_ = mouse.cursorY();
    dirty_ = false;

    if (lookedGeneration_ != pc.vga().generation()) {
        takeShownBytes(pc.vga(), frameHeight_, presentedBytes_);
        lookedGeneration_ = pc.vga().generation();
    }
    Frame frame = frameFromShownBytes(presentedBytes_, frameHeight_);
    if (presentedCursorVisible_) overlayCursor(frame, presentedCursorX_, presentedCursorY_);
    frameToArgb(frame, argb_);
    SDL_UpdateTexture(texture_, nullptr, argb_.data(), frame.width * 4);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    Letterbox box = fitLetterbox(outW, outH, frame.width, frame.height);
    SDL_Rect target{box.x, box.y, frame.width * box.scale, frame.height * box.scale};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void SdlHost::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    dirty_ = true;
}

void SdlHost::writeScreenshot(Pc& pc) {
    namespace fs = std::filesystem;
    auto isFolder = [](const fs::path& p) {
        std::error_code ec;
        return fs::is_directory(p, ec);
    };
    auto exists = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p, ec);
    };
    fs::path folder =
        choosePicturesFolder(environmentValue("XDG_PICTURES_DIR"), xdgUserDir("PICTURES"),
                             environmentValue("HOME"), isFolder);
    const CivilTime now = civilFromMicros(hostLocalWallMicros());
    fs::path file = screenshotFileName(folder, now.year, now.month, now.day, now.hour, now.minute,
                                       now.second, exists);
    try {
        writeIndexedPng(file, frameToIndexedImage(captureFrame(pc)));
        std::fprintf(stderr, "tamo: screenshot written to %s\n", file.c_str());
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
