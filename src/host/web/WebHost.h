// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The web page host: the canvas is the screen, DOM events are the keyboard
// and the mouse, the text panel under the canvas is the terminal. A browser
// cannot block, so when the program only polls or waits, the host hands the
// browser back its event loop (the build's ASYNCIFY pass lets the program's
// own loop stop there and carry on later) for as long as Pacing says: until
// an event comes or the PC can next change what the program sees (the
// clock's next second on an idle screen); a frame is drawn only when what
// shows changed.
//
// Events arrive between the program's reads and wait in the input queue
// every host shares (host/InputQueue.h); the host hands them to the PC at its
// next read, so the PC changes only inside the program's own flow. The page is told when the
// program rests with nothing left unread and the canvas showing what the screen holds ("settled"),
// so that tests wait for that instead of for a time.
#include <cstdint>
#include <string>
#include <vector>

#include "host/shared/InputQueue.h"
#include "host/shared/Pacing.h"
#include "host/shared/Present.h"
#include "host/web/DomKeys.h"
#include "host/web/PageClock.h"
#include "platform/Host.h"
#include "platform/hardware/Frame.h"

namespace tamo {

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    void service(Pc& pc, ReadPoint point) override;
    int64_t monotonicMicros() override;
    int64_t localWallMicros() override;
    bool hasDisplay() const override { return true; }
    void modeChanged(Pc& pc, ScreenMode mode) override;
    void textOutput(std::string_view text, int foreground, int background) override;
    void textLineBreak() override;
    void textDrawn(std::string_view text, int x, int y) override;
    void finish(Pc& pc) override;

    // The page asks the program to leave, as closing the window does.
    void requestClose();

    // What the DOM handlers queue.
    struct Event {
        enum class Kind { KeyDown, KeyUp, Move, ButtonDown, ButtonUp } kind;
        std::string code, key;  // KeyDown, KeyUp: the DOM's names of the key
        bool shift = false;     // KeyDown
        bool repeat = false;    // KeyDown: the browser's auto-repeat of a held key
        int x = 0, y = 0;       // Move, ButtonDown: frame pixels
        uint16_t button = 0;    // ButtonDown, ButtonUp: driver bit (1 left, 2 right, 4 middle)
    };
    void queue(const Event& event);

    // The page's storage as the clock's store.
    class Storage : public ClockStore {
    public:
        std::optional<std::string> load() override;
        bool save(const std::string& text) override;
    };

    int frameHeight() const { return frameHeight_; }

private:
    // Turns a DOM event into the input queue's items.
    void take(const Event& event);
    // Screen lines [top, bottom) put on the canvas; none when top == bottom.
    struct Rows {
        int top = 0, bottom = 0;
    };
    bool lookIfDue(Pc& pc);
    // The driver's arrow moved, or showed or hid, since the page last drew it.
    bool cursorMoved(Pc& pc) const;
    Rows present();
    void presentCursor(Pc& pc);
    void rest(Pc& pc, ReadPoint point, int64_t micros);
    void publish();

    int64_t startMicros_ = 0;
    bool graphics_ = false;
    int frameHeight_ = 480;
    bool closeWanted_ = false;

    Pc* pc_ = nullptr;  // the PC at the last read, for what the events turn into
    InputQueue input_;
    uint64_t received_ = 0, applied_ = 0;
    bool settled_ = false;
    bool keyWait_ = false;  // the program waits for a key

    uint16_t buttons_ = 0;             // the buttons held down on the real mouse
    int pointerX_ = 0, pointerY_ = 0;  // where the mouse was last on the screen

    // What was last looked at and shown, to draw only what changed.
    ScreenLooks looks_;
    std::vector<uint8_t> lookBytes_, shownBytes_;
    Frame frame_;  // what the canvas shows, decoded
    bool dirty_ = true;
    bool cursorShown_ = false;
    int cursorX_ = -1, cursorY_ = -1;
    std::vector<uint8_t> rgba_;
    Pacing pacing_;
};

}  // namespace tamo
