// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// When a host sleeps: one rule for the window, the web page and realtime
// headless runs. The program's loop is a busy poll, as it always was; once it
// has only been polling for a few reads since it last rested, the host sleeps
// until input comes or the emulated PC can next change what the program sees:
// the timer's next tick for a program that waits on it (once it has read the
// count it waits to see change), the next turn of the clock's reading for one
// that polls, only input for one that waits for a key. A clock that turned
// while the host slept is read before the next rest: the program rests again
// only once every read of the clock since the last rest gave what the clock
// reads now, so what it drew from them is the clock's time. Idle on its start
// screen, the program then wakes once a second.
#include <cstdint>
#include <limits>

#include "platform/Host.h"

namespace tamo {

class Pc;

// At most 60 looks at the screen a second.
inline constexpr int64_t kFrameMicros = 1000000 / 60;
// The longest a host sleeps at once, even in a rest that only input ends: a
// realtime script's next command and the web page's key wait come no later.
inline constexpr int64_t kLongestRestMicros = 1000000;
// The window's rests end with its display's events, so it looks around less often.
inline constexpr int64_t kLongestWindowRestMicros = 10000000;
// A rest of `micros`, at most `longest`, in the whole milliseconds a wait
// for events takes.
int restMillis(int64_t micros, int64_t longest);

class Pacing {
public:
    // A rest that only input ends.
    static constexpr int64_t kUntilInput = std::numeric_limits<int64_t>::max();

    // Called at every read point, before the read. `activity`: input arrived
    // or a script command ran; `buttonsHeld`: the mouse has a button down,
    // which the program sees at every pass and may act on. Returns how long
    // the host may sleep now, in microseconds: 0 not at all. A rest it gives
    // counts as begun.
    int64_t restMicros(Pc& pc, ReadPoint point, bool activity, bool buttonsHeld);
    // Input arrived while the host slept.
    void wokenByInput() { quiet_ = 0; }

private:
    int64_t clockRest(Pc& pc, ReadPoint point, bool buttonsHeld);

    int quiet_ = 0;                     // reads since input or the last rest
    uint64_t lastTick_ = ~uint64_t(0);  // the count the timer read before last gave
    // The program read the clock since the last rest (or since a round it
    // was sent on to see a turn), and what the first of those reads gave.
    bool clockRead_ = false;
    int64_t firstReading_ = 0;
};

}  // namespace tamo
