// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The real world the emulated PC runs in: a window, a headless scripted run, or
// an in-process test. The platform calls the host at every read of the keyboard,
// the mouse, the timer or the clock; the host then delivers input into the PC,
// presents the display when it changed and keeps an idle program from spinning.
#include <cstdint>
#include <string_view>

namespace tamo {

class Pc;

enum class ReadPoint {
    KeyPoll,  // the program looks for a waiting key without waiting
    KeyWait,  // the program waits for a key (the buffer is empty)
    Mouse,    // the program reads the mouse state
    Timer,    // the program reads the BIOS tick count
    Clock,    // the program reads the date or the time
};

enum class ScreenMode { Text, Graphics640x350, Graphics640x480 };

class Host {
public:
    virtual ~Host() = default;

    // Called by the platform at every read point, before the read is answered.
    virtual void service(Pc& pc, ReadPoint point) = 0;

    // Microseconds since the run began: simulated in headless runs.
    virtual int64_t monotonicMicros() = 0;
    // The host's wall clock as local civil time, microseconds since 1970-01-01
    // 00:00 local (for the virtual clock); simulated runs advance it with
    // monotonicMicros().
    virtual int64_t localWallMicros() = 0;

    // Whether a display exists to show graphics modes on (decides the adapter).
    virtual bool hasDisplay() const = 0;
    // The emulated screen changed mode (a window opens or closes).
    virtual void modeChanged(Pc& pc, ScreenMode mode) = 0;

    // Text-mode output, echoed as it is printed. `foreground` and `background`
    // are the text colours (0-15) in force; `text` holds no line breaks.
    virtual void textOutput(std::string_view text, int foreground, int background) = 0;
    virtual void textLineBreak() = 0;
    // Text the program draws on a graphics screen, its first cell's top-left
    // corner at (x, y): a host may say it in words (a screen reader's page).
    virtual void textDrawn(std::string_view /*text*/, int /*x*/, int /*y*/) {}
    // Called once when the program ends, to finish the last text line.
    virtual void finish(Pc& pc) = 0;
};

}  // namespace tamo
