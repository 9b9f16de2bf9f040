// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/Pacing.h"

#include <algorithm>

#include "platform/Pc.h"

namespace tamo {

namespace {
constexpr int kQuietReads = 4;           // before a rest where the program waits
constexpr int kQuietReadsAnyPoint = 64;  // before one in a loop with no key or timer read
}  // namespace

int restMillis(int64_t micros, int64_t longest) {
    // Rounded up: a rest ends at or after the moment it waits for, never before.
    return static_cast<int>((std::min(micros, longest) + 999) / 1000);
}

int64_t microsToNextSecond(Pc& pc) {
    return 1000000 - pc.clock().now().micros;
}

int64_t Pacing::restMicros(Pc& pc, ReadPoint point, bool activity, bool buttonsHeld) {
    // A timer wait starts with a read of the count: that one is answered at
    // once, or the wait would last a tick longer.
    bool sameTick = false;
    if (point == ReadPoint::Timer) {
        const uint64_t tick = Bios::ticksAt(pc.host().monotonicMicros());
        sameTick = tick == lastTick_;
        lastTick_ = tick;
    }
    if (activity) {
        quiet_ = 0;
        return 0;
    }
    if (quiet_ < kQuietReadsAnyPoint) ++quiet_;
    // The program rests where it waits: at its key reads (once a pass of the
    // editor's loop) and in its timer waits; a loop that reads nothing else
    // rests all the same after a while.
    const bool waits =
        point == ReadPoint::KeyPoll || point == ReadPoint::KeyWait || point == ReadPoint::Timer;
    if (quiet_ < kQuietReads || (!waits && quiet_ < kQuietReadsAnyPoint)) return 0;
    // A timer wait reads nothing else until the tick.
    if (point == ReadPoint::Timer) {
        if (!sameTick) return 0;
        const int64_t now = pc.host().monotonicMicros();
        return Bios::nextTickMicros(now) - now;
    }
    // What the read right after takes, it takes at once.
    MouseDriver& mouse = pc.mouse();
    if (point == ReadPoint::KeyPoll && pc.keyboard().bufferedCount() > 0) return 0;
    if (point == ReadPoint::Mouse && mouse.unseenPresses() != 0) return 0;
    int64_t rest = point == ReadPoint::KeyWait ? kUntilInput : microsToNextSecond(pc);
    // Input still to be read, or a button held, may change the screen at any
    // pass: the host looks at it 60 times a second.
    const bool unread =
        pc.keysUnreadAt(point) || (point != ReadPoint::KeyWait && mouse.unseenPresses() != 0);
    if (unread || buttonsHeld) rest = std::min(rest, kFrameMicros);
    return rest;
}

}  // namespace tamo
