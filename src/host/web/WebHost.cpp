// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/WebHost.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "host/shared/clocks/StateFile.h"
#include "layout/ScreenLayout.h"
#include "platform/Pc.h"

namespace tamo {

// The page's side of the host: small functions the page script (index.html)
// provides on Module.page.
// clang-format off
EM_JS(double, page_local_wall_ms, (), {
    var now = new Date();
    return now.getTime() - now.getTimezoneOffset() * 60000;
});
EM_JS(void, page_present, (const uint8_t* rgba, int width, int height, int top, int bottom), {
    Module.page.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width,
                        height, top, bottom);
});
EM_JS(void, page_cursor, (const uint8_t* rgba, int x, int y, int width, int height), {
    Module.page.cursor(rgba ? new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4)
                            : null, x, y, width, height);
});
EM_JS(void, page_mode, (int graphics, int height), { Module.page.mode(!!graphics, height); });
EM_JS(void, page_text, (const char* bytes, int length, int foreground, int background), {
    Module.page.text(HEAPU8.slice(bytes, bytes + length), foreground, background);
});
EM_JS(void, page_line_break, (), { Module.page.lineBreak(); });
EM_JS(void, page_drawn_text, (int kind, int row, const char* bytes, int length), {
    Module.page.drawnText(kind, row, HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, page_finish, (), { Module.page.finish(); });
EM_JS(void, page_state, (int settled, double received, double applied, int keyWait), {
    Module.page.state(!!settled, received, applied, !!keyWait);
});
// The kept clock's bytes, as many as `size` - 1 holds (a longer text comes
// cut, whole characters only); -1 when none is kept.
EM_JS(int, page_store_load, (char* buffer, int size), {
    var text = Module.page.loadClock();
    if (text === null) return -1;
    return stringToUTF8(text, buffer, size);
});
EM_JS(int, page_store_save, (const char* text), {
    return Module.page.saveClock(UTF8ToString(text)) ? 1 : 0;
});
// Hands the browser its event loop for `millis` at most; an event ends it sooner.
EM_JS(void, page_rest, (int millis), {
    Asyncify.handleSleep(function(wakeUp) {
        Module.page.rested();
        var done = false;
        var finish = function() {
            if (done) return;
            done = true;
            clearTimeout(timer);
            Module.page.wake = null;
            // The program runs from here until it rests again: its own share of the time.
            var start = performance.now();
            wakeUp();
            Module.page.ran(performance.now() - start);
        };
        var timer = setTimeout(finish, millis);
        Module.page.wake = function() { setTimeout(finish, 0); };
    });
});
EM_JS(void, page_wake, (), { if (Module.page.wake) Module.page.wake(); });
// clang-format on

namespace {

const char* const kCanvas = "#screen";

WebHost& hostOf(void* userData) {
    return *static_cast<WebHost*>(userData);
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* userData) {
    if (!domKeyTaken(e->key, e->ctrlKey, e->altKey, e->metaKey)) return EM_FALSE;
    WebHost::Event event;
    event.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? WebHost::Event::Kind::KeyDown
                                                  : WebHost::Event::Kind::KeyUp;
    event.code = e->code;
    event.key = e->key;
    event.shift = e->shiftKey != 0;
    event.repeat = e->repeat != 0;
    hostOf(userData).queue(event);
    return EM_TRUE;  // the page neither scrolls on arrows nor opens its help on F1
}

// A point of the canvas (CSS pixels from its corner) as a frame pixel.
void toFrame(const EmscriptenMouseEvent* e, int frameHeight, int& x, int& y) {
    double width = 0, height = 0;
    emscripten_get_element_css_size(kCanvas, &width, &height);
    if (width <= 0 || height <= 0) return;
    x = std::clamp(static_cast<int>(static_cast<double>(e->targetX) * 640.0 / width), 0, 639);
    y = std::clamp(static_cast<int>(static_cast<double>(e->targetY) * frameHeight / height), 0,
                   frameHeight - 1);
}

uint16_t buttonBit(unsigned short domButton) {
    switch (domButton) {
        case 0:
            return 1;
        case 1:
            return 4;
        case 2:
            return 2;
        default:
            return 0;
    }
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* userData) {
    WebHost& host = hostOf(userData);
    WebHost::Event event;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            event.kind = WebHost::Event::Kind::Move;
            break;
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            event.kind = WebHost::Event::Kind::ButtonDown;
            break;
        default:
            event.kind = WebHost::Event::Kind::ButtonUp;
            break;
    }
    if (event.kind != WebHost::Event::Kind::ButtonUp)
        toFrame(e, host.frameHeight(), event.x, event.y);
    event.button = buttonBit(e->button);
    if (event.kind != WebHost::Event::Kind::Move && event.button == 0) return EM_FALSE;
    host.queue(event);
    return event.kind == WebHost::Event::Kind::Move ? EM_FALSE : EM_TRUE;
}

void listen(WebHost* host) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    // The keys as they bubble up to the window, last: the page's own buttons
    // keep Enter and Space (the page stops them on the way), and the program
    // has every other key.
    emscripten_set_keydown_callback(window, host, EM_FALSE, host ? onKey : nullptr);
    emscripten_set_keyup_callback(window, host, EM_FALSE, host ? onKey : nullptr);
    emscripten_set_mousemove_callback(kCanvas, host, EM_TRUE, host ? onMouse : nullptr);
    emscripten_set_mousedown_callback(kCanvas, host, EM_TRUE, host ? onMouse : nullptr);
    // A button let go outside the canvas is let go all the same.
    emscripten_set_mouseup_callback(window, host, EM_TRUE, host ? onMouse : nullptr);
}

}  // namespace

std::optional<std::string> WebHost::Storage::load() {
    // Room for the longest text the clock writes, one character more (of up
    // to four bytes) and the zero: a text of any length longer than the
    // longest comes cut to one still longer, which the clock says it cannot
    // read, as any other text it did not write. A zero byte in it stays part of it.
    char buffer[kLongestClockOffsetText + 5];
    const int length = page_store_load(buffer, sizeof buffer);
    if (length < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

bool WebHost::Storage::save(const std::string& text) {
    return page_store_save(text.c_str()) != 0;
}

WebHost::WebHost() : startMicros_(static_cast<int64_t>(emscripten_get_now() * 1000.0)) {
    listen(this);
    publish();
}

WebHost::~WebHost() {
    listen(nullptr);
}

int64_t WebHost::monotonicMicros() {
    return static_cast<int64_t>(emscripten_get_now() * 1000.0) - startMicros_;
}

int64_t WebHost::localWallMicros() {
    return static_cast<int64_t>(page_local_wall_ms()) * 1000;
}

void WebHost::requestClose() {
    closeWanted_ = true;
    page_wake();
}

void WebHost::queue(const Event& event) {
    take(event);
    ++received_;
    settled_ = false;
    publish();
    page_wake();
}

void WebHost::service(Pc& pc, ReadPoint point) {
    if (closeWanted_ && !pc.closeRequested()) pc.requestClose();
    // The page lets a tap stand for a key while the program waits for one.
    if (const bool keyWait = point == ReadPoint::KeyWait; keyWait != keyWait_) {
        keyWait_ = keyWait;
        publish();
    }
    pc_ = &pc;
    bool activity = false;
    input_.feed(pc, point, activity);  // the page has no screenshot key
    if (input_.empty()) applied_ = received_;
    const int64_t pause = pacing_.restMicros(pc, point, activity, buttons_ != 0);
    // Input still queued goes in as soon as the program takes what is before
    // it, at its next key or mouse read; only a timer wait holds it back.
    if (pause == 0 || (!input_.empty() && point != ReadPoint::Timer)) {
        if (graphics_) lookIfDue(pc);
        return;
    }
    rest(pc, point, pause);
}

void WebHost::take(const Event& event) {
    // Events come while the program rests, so the PC is as the last read left it.
    switch (event.kind) {
        case Event::Kind::KeyDown: {
            const bool capsLock = pc_ && pc_->bios().capsLock();
            const auto stroke = domKeyStroke(event.code, event.key, event.shift, capsLock);
            if (!stroke) break;
            if (event.repeat) {
                if (pc_) input_.repeat(pc_->keyboard(), stroke->makeCode, stroke->pair);
            } else {
                input_.press(stroke->makeCode, stroke->pair);
            }
            break;
        }
        case Event::Kind::KeyUp:
            if (const uint8_t make = domMakeCode(event.code); make != 0) input_.release(make);
            break;
        case Event::Kind::Move:
            if (!graphics_) break;
            pointerX_ = event.x;
            pointerY_ = event.y;
            input_.mouse(pointerX_, pointerY_, buttons_);
            break;
        case Event::Kind::ButtonDown:
            if (!graphics_) break;
            pointerX_ = event.x;
            pointerY_ = event.y;
            buttons_ = static_cast<uint16_t>(buttons_ | event.button);
            input_.mouse(pointerX_, pointerY_, buttons_);
            break;
        case Event::Kind::ButtonUp:
            if (!(buttons_ & event.button)) break;  // pressed outside the screen
            buttons_ = static_cast<uint16_t>(buttons_ & ~event.button);
            input_.mouse(pointerX_, pointerY_, buttons_);
            break;
    }
}

bool WebHost::cursorMoved(Pc& pc) const {
    const MouseDriver& mouse = pc.mouse();
    return mouse.cursorVisible() != cursorShown_ ||
           (cursorShown_ && (mouse.cursorX() != cursorX_ || mouse.cursorY() != cursorY_));
}

bool WebHost::lookIfDue(Pc& pc) {
    // At most 60 looks a second, and a frame only when what shows has changed.
    const int64_t now = monotonicMicros();
    if (!looks_.due(now)) return false;
    Rows changed;
    if (looks_.written(pc.vga()) || dirty_) {
        // A write put back before this look (digits drawn again over
        // themselves) leaves the picture as it was.
        looks_.take(pc.vga(), frameHeight_, lookBytes_);
        changed = present();
    }
    const bool cursorMoved = this->cursorMoved(pc);
    // The arrow's layer takes its colours from the pixels under it: it is drawn
    // again when they change, and left alone when only lines elsewhere do (the
    // clock's seconds of an idle page).
    const bool underCursorChanged =
        cursorShown_ && changed.top < cursorY_ + 16 && changed.bottom > cursorY_;
    if (underCursorChanged || cursorMoved) presentCursor(pc);
    return true;
}

WebHost::Rows WebHost::present() {
    // Only the lines that changed go to the canvas; new colours change them all.
    const int height = frameHeight_;
    const LineSpan lines =
        dirty_ ? LineSpan{0, height} : changedLines(shownBytes_, lookBytes_, height);
    shownBytes_.swap(lookBytes_);
    dirty_ = false;
    if (lines.top >= lines.bottom) return {};
    updateFrameFromShownBytes(shownBytes_, height, lines.top, lines.bottom, frame_);
    uint32_t colours[16];
    frameColours(frame_, PixelOrder::RgbaBytes, colours);
    rgba_.resize(static_cast<size_t>(640 * height) * 4);
    const PixelRect band{0, lines.top, 640, lines.bottom - lines.top};
    scaleRectInto(frame_, band, colours, 1, rgba_.data() + static_cast<size_t>(lines.top) * 640 * 4,
                  640 * 4);
    page_present(rgba_.data(), 640, height, lines.top, lines.bottom);
    return {lines.top, lines.bottom};
}

void WebHost::presentCursor(Pc& pc) {
    // The driver's arrow goes on its own layer over the canvas, so the canvas
    // holds exactly the screen. Where the arrow leaves a pixel as it is, the
    // layer stays clear.
    MouseDriver& mouse = pc.mouse();
    cursorShown_ = mouse.cursorVisible();
    cursorX_ = mouse.cursorX();
    cursorY_ = mouse.cursorY();
    Frame box;
    box.width = std::min(16, 640 - cursorX_);
    box.height = std::min(16, frameHeight_ - cursorY_);
    if (!cursorShown_ || shownBytes_.empty() || box.width <= 0 || box.height <= 0) {
        page_cursor(nullptr, 0, 0, 0, 0);
        return;
    }
    box.pixels.resize(static_cast<size_t>(box.width * box.height));
    for (int row = 0; row < box.height; ++row)
        std::memcpy(box.pixels.data() + static_cast<size_t>(row * box.width),
                    frame_.pixels.data() + static_cast<size_t>((cursorY_ + row) * 640 + cursorX_),
                    static_cast<size_t>(box.width));
    const std::vector<uint8_t> under = box.pixels;
    overlayCursor(box, 0, 0);
    uint32_t colours[16];
    frameColours(frame_, PixelOrder::RgbaBytes, colours);
    std::vector<uint32_t> rgba(box.pixels.size(), 0);
    for (size_t i = 0; i < box.pixels.size(); ++i)
        if (box.pixels[i] != under[i]) rgba[i] = colours[box.pixels[i] & 15u];
    page_cursor(reinterpret_cast<const uint8_t*>(rgba.data()), cursorX_, cursorY_, box.width,
                box.height);
}

void WebHost::rest(Pc& pc, ReadPoint point, int64_t micros) {
    if (pc.closeRequested()) return;
    // What shows is brought up to date before the browser gets its turn. A
    // look not yet due (one came less than a frame ago) shortens the rest
    // instead: until it has come, the canvas may lag behind the screen.
    bool canvasCurrent = true;
    if (graphics_) {
        const bool stale = dirty_ || cursorMoved(pc);
        const ScreenLooks::BeforeRest plan =
            looks_.beforeRest(monotonicMicros(), pc.vga(), micros, stale);
        if (plan.lookFirst) lookIfDue(pc);
        canvasCurrent = plan.lookFirst || !(stale || looks_.written(pc.vga()));
        micros = plan.micros;
    }
    // Settled: the program waits for a key with every event taken, every key
    // and button read (a key wait reads no mouse: its clicks are forgotten),
    // and the canvas showing the screen as it is now.
    const bool waiting = point == ReadPoint::KeyPoll || point == ReadPoint::KeyWait;
    const bool buttonsSeen = point == ReadPoint::KeyWait || !input_.buttonChangeUnread(pc.mouse());
    if (waiting && input_.empty() && pc.keyboard().bufferedCount() == 0 && buttonsSeen &&
        !settled_) {
        // Heard as settled, the canvas must show what the screen holds: the
        // look not yet due comes now (once for each settling).
        if (!canvasCurrent) {
            looks_.dueNow();
            lookIfDue(pc);
        }
        settled_ = true;
        publish();
    }
    page_rest(restMillis(micros, kLongestRestMicros));
}

void WebHost::publish() {
    page_state(settled_ ? 1 : 0, static_cast<double>(received_), static_cast<double>(applied_),
               keyWait_ ? 1 : 0);
}

void WebHost::modeChanged(Pc& pc, ScreenMode mode) {
    graphics_ = mode != ScreenMode::Text;
    frameHeight_ = mode == ScreenMode::Graphics640x350 ? 350 : 480;
    dirty_ = true;
    looks_.forget();
    shownBytes_.clear();
    page_mode(graphics_ ? 1 : 0, frameHeight_);
    if (!graphics_) {
        buttons_ = 0;
        pc.mouse().hostButtons(0);
        pc.mouse().forgetUnseenPresses();
        page_cursor(nullptr, 0, 0, 0, 0);
    }
}

void WebHost::textOutput(std::string_view text, int foreground, int background) {
    page_text(text.data(), static_cast<int>(text.size()), foreground, background);
}

void WebHost::textLineBreak() {
    page_line_break();
}

void WebHost::textDrawn(std::string_view text, int x, int y) {
    // The words a screen reader says, known by where the program draws them:
    // the date line under the clock, the name box, the help page's lines and
    // the clock's digits (in the 8x16 cells of the text grid; `row` 0 the
    // hour, 1 the minute, 2 the second). The page gives each its sentence.
    enum Kind { kDateLine = 1, kName = 2, kHelpLine = 3, kClockDigits = 4 };
    constexpr int kCellWidth = 8, kCellHeight = 16;
    const int digitColumns[] = {layout::digits::kHourColumn, layout::digits::kMinuteColumn,
                                layout::digits::kSecondColumn};
    int kind = 0, row = 0;
    if (y == layout::calendar::kTitleY) {
        kind = kDateLine;
    } else if (x == layout::namebox::kTextAt.x && y == layout::namebox::kTextAt.y) {
        kind = kName;
    } else if (x == (layout::help::kColumn - 1) * kCellWidth && y % kCellHeight == 0 &&
               y >= (layout::help::kFirstRow - 1) * kCellHeight && y < layout::help::kBox.y2) {
        kind = kHelpLine;
        row = y / kCellHeight + 1 - layout::help::kFirstRow;
    } else if (y == (layout::digits::kRow - 1) * kCellHeight) {
        for (int field = 0; field < 3; ++field) {
            if (x == (digitColumns[field] - 1) * kCellWidth) {
                kind = kClockDigits;
                row = field;
            }
        }
    }
    if (kind != 0) page_drawn_text(kind, row, text.data(), static_cast<int>(text.size()));
}

void WebHost::finish(Pc&) {
    pc_ = nullptr;  // the PC goes after this; events still coming find none
    page_finish();
    settled_ = false;
    publish();
}

}  // namespace tamo
