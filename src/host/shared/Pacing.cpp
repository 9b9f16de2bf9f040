// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/Pacing.h"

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

int64_t Pacing::restMicros(Pc& pc, ReadPoint point, bool activity, bool buttonsHeld) {
    // A timer wait starts with a read of the count: that one is answered at
    // once, or the wait would last a tick longer.
    bool sameTick = false;
    if (point == ReadPoint::Timer) {
        const uint64_t tick = Bios::ticksAt(pc.host().monotonicMicros());
        sameTick = tick == lastTick_;
        lastTick_ = tick;
    }
    // The reading the program is about to take.
    if (point == ReadPoint::Clock && !clockRead_) {
        clockRead_ = true;
        firstReading_ = ClockService::readingAt(pc.clock().now());
    }
    if (activity) {
        quiet_ = 0;
        return 0;
    }
    if (quiet_ < kQuietReadsAnyPoint) ++quiet_;
    // The program rests where it waits: at its key reads (once a pass of the
    // editor's loop) and in its timer waits; a loop that reads nothing else
    // rests all the same once it has gone round for a while since its last
    // rest. Counting from the last rest, every rest comes after a whole pass.
    const bool waits =
        point == ReadPoint::KeyPoll || point == ReadPoint::KeyWait || point == ReadPoint::Timer;
    if (quiet_ < kQuietReads || (!waits && quiet_ < kQuietReadsAnyPoint)) return 0;
    int64_t rest = 0;
    if (point == ReadPoint::Timer) {
        // A timer wait reads nothing else until the tick.
        if (sameTick) {
            const int64_t now = pc.host().monotonicMicros();
            rest = Bios::nextTickMicros(now) - now;
        }
    } else {
        rest = clockRest(pc, point, buttonsHeld);
    }
    if (rest > 0) {
        quiet_ = 0;
        clockRead_ = false;
    }
    return rest;
}

int64_t Pacing::clockRest(Pc& pc, ReadPoint point, bool buttonsHeld) {
    // What the read right after takes, it takes at once.
    MouseDriver& mouse = pc.mouse();
    if (point == ReadPoint::KeyPoll && pc.keyboard().bufferedCount() > 0) return 0;
    if (point == ReadPoint::Mouse && mouse.unseenPresses() != 0) return 0;
    int64_t rest = kUntilInput;
    if (point != ReadPoint::KeyWait) {
        // The clock turned since the program first read it after its last
        // rest: what it shows may hold the reading before, in part or whole.
        // It goes round once more, and rests once every read of that round
        // gave the clock's reading as it is now.
        const CivilTime now = pc.clock().now();
        if (clockRead_ && firstReading_ != ClockService::readingAt(now)) {
            clockRead_ = false;
            return 0;
        }
        rest = ClockService::microsToNextReading(now);
    }
    // Input still to be read, or a button held, may change the screen at any
    // pass: the host looks at it 60 times a second.
    const bool unread =
        pc.keysUnreadAt(point) || (point != ReadPoint::KeyWait && mouse.unseenPresses() != 0);
    if (unread || buttonsHeld) rest = std::min(rest, kFrameMicros);
    return rest;
}

}  // namespace tamo
