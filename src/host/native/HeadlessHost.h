// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A run without a window: input from a script, screenshots on request, and
// simulated time that advances by a fixed step at every read point, so that the
// same script, clock and library give the same pictures and output anywhere.
//
// Script commands run one at each read of the keyboard or the mouse (timer and
// clock reads run none), in order, and only once the program has taken every
// key the script gave it before: a screenshot after `key F1` or `type` shows
// what the keys did. Keys enter the BIOS buffer as it has room. `wait D` holds
// the following commands until D has passed. A click's release comes at the
// first read point after the program has read the mouse with the button down
// (or at once when the program waits for a key, since it then reads no mouse),
// and the commands after a click wait for it. The end of the script, `quit`, or
// no script at all close the PC at the first read point with nothing left to do.
//
// A wait the program spends going round a loop of its own (the same reads in the
// same order, nothing of the script's pending) is not run pass by pass: time
// jumps over whole passes, to two passes before the wait's end, so that every
// read after the jump comes at the time it would have come at. A loop that
// reads the timer jumps only within one tick, which ends the timer's waits; a
// loop that reads the clock draws what it reads, and may jump over its seconds,
// but not over midnight, where the editor draws its page for the new date.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/native/Script.h"
#include "host/native/TextEcho.h"
#include "host/shared/InputQueue.h"
#include "host/shared/Pacing.h"
#include "host/shared/Present.h"
#include "platform/Host.h"

namespace tamo {

struct HeadlessOptions {
    bool realtime = false;              // the host's own time instead of simulated time
    int64_t stepMicros = 1000;          // simulated time per read point
    int64_t wallStartMicros = 0;        // local wall clock at the start (simulated runs)
    bool captureText = false;           // keep text output in memory instead of stdout
    std::string scriptName = "script";  // names the script in errors ("FILE:LINE: ...")
    bool skipIdlePasses = true;         // false: every pass of a wait runs (a test's reference)
};

class HeadlessHost : public EchoingHost {
public:
    HeadlessHost(std::vector<ScriptCommand> script, const HeadlessOptions& options);

    void service(Pc& pc, ReadPoint point) override;
    int64_t monotonicMicros() override;
    int64_t localWallMicros() override;
    bool hasDisplay() const override { return true; }
    void modeChanged(Pc& pc, ScreenMode mode) override;

    // Text output so far (captureText only).
    const std::string& capturedText() const;
    // Screenshots written so far.
    const std::vector<std::string>& screenshots() const { return screenshots_; }
    // Script commands run so far.
    size_t commandsRun() const { return next_; }

private:
    bool runScript(Pc& pc, ReadPoint point);
    void feed(Pc& pc, ReadPoint point);
    bool keysUnread(Pc& pc, ReadPoint point) const;
    void execute(Pc& pc, ReadPoint point, const ScriptCommand& command);
    void rest(Pc& pc, ReadPoint point, bool activity);
    bool idleInAWait(Pc& pc, ReadPoint point) const;
    void skipIdlePasses(Pc& pc, ReadPoint point, bool activity);

    std::vector<ScriptCommand> script_;
    size_t next_ = 0;
    InputQueue input_{InputQueue::kUnbounded};  // what the script gave, not yet in the PC
    HeadlessOptions options_;
    int64_t simulatedMicros_ = 0;
    int64_t realStartMicros_ = 0;
    int64_t waitUntil_ = 0;
    uint16_t clickButton_ = 0;  // the button of a click the program has still to see
    uint16_t buttons_ = 0;      // the buttons the script holds down
    Pacing pacing_;
    // The last reads while idle in a wait: three of the longest pass looked for.
    static constexpr size_t kLongestPass = 8;
    std::array<ReadPoint, 3 * kLongestPass> idleReads_{};
    size_t idleCount_ = 0;
    std::vector<std::string> screenshots_;
};

}  // namespace tamo
