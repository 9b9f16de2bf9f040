// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/HeadlessHost.h"

#include <algorithm>
#include <cstdio>

#include "common/IndexedPng.h"
#include "host/shared/HostTime.h"
#include "platform/Pc.h"
#include "platform/bios/Bios.h"
#include "platform/hardware/Frame.h"

namespace tamo {

namespace {
constexpr int64_t kMicrosPerDay = int64_t(86400) * 1000000;
}  // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptCommand> script, const HeadlessOptions& options)
    : EchoingHost(options.captureText),
      script_(std::move(script)),
      options_(options),
      realStartMicros_(hostSteadyMicros()) {}

void HeadlessHost::service(Pc& pc, ReadPoint point) {
    if (!options_.realtime) simulatedMicros_ += options_.stepMicros;
    bool acted = false;
    if (point == ReadPoint::KeyPoll || point == ReadPoint::KeyWait || point == ReadPoint::Mouse)
        acted = runScript(pc, point);
    if (options_.realtime) {
        rest(pc, point, acted);
    } else if (options_.skipIdlePasses) {
        skipIdlePasses(pc, point, acted);
    }
}

bool HeadlessHost::idleInAWait(Pc& pc, ReadPoint point) const {
    // Input still on its way, a click not yet seen or a button held change
    // what a pass does; so may a close.
    return waitUntil_ > simulatedMicros_ && input_.empty() && clickButton_ == 0 && buttons_ == 0 &&
           pc.mouse().unseenPresses() == 0 && !pc.closeRequested() && !pc.keysUnreadAt(point);
}

void HeadlessHost::skipIdlePasses(Pc& pc, ReadPoint point, bool activity) {
    if (activity || !idleInAWait(pc, point)) {
        idleCount_ = 0;
        return;
    }
    const size_t kept = idleReads_.size();
    idleReads_[idleCount_ % kept] = point;
    ++idleCount_;
    // The shortest pass that every read kept repeats: a read that comes once in
    // them (three timer reads and a mouse read) is part of the pass.
    if (idleCount_ < kept) return;
    auto back = [&](size_t i) { return idleReads_[(idleCount_ - 1 - i) % kept]; };
    size_t pass = 0;
    for (size_t length = 1; length <= kLongestPass && pass == 0; ++length) {
        bool repeats = true;
        for (size_t i = 0; i + length < kept && repeats; ++i) repeats = back(i) == back(i + length);
        if (repeats) pass = length;
    }
    if (pass == 0) return;
    bool readsTimer = false, readsClock = false;
    for (size_t i = 0; i < pass; ++i) {
        readsTimer = readsTimer || back(i) == ReadPoint::Timer;
        readsClock = readsClock || back(i) == ReadPoint::Clock;
    }
    const int64_t passMicros = static_cast<int64_t>(pass) * options_.stepMicros;
    // Two whole passes still to run before the wait ends: the first after the
    // jump reads everything again at the times it would have.
    int64_t last = waitUntil_ - 1 - 2 * passMicros;
    if (readsTimer) {
        // Every read skipped sees the tick the reads kept saw.
        const int64_t first = simulatedMicros_ - static_cast<int64_t>(kept) * options_.stepMicros;
        if (Bios::ticksAt(first) != Bios::ticksAt(simulatedMicros_)) return;
        last = std::min(last, Bios::nextTickMicros(simulatedMicros_) - 1 - passMicros);
    }
    if (readsClock) {
        // A date that turns changes the pass (the editor draws its page
        // again): the jump stops a pass before midnight on the PC's clock.
        const CivilTime now = pc.clock().now();
        const int64_t intoDay =
            ((now.hour * 60 + now.minute) * 60 + now.second) * int64_t(1000000) + now.micros;
        last = std::min(last, simulatedMicros_ + kMicrosPerDay - intoDay - 1 - passMicros);
    }
    const int64_t passes = (last - simulatedMicros_) / passMicros;
    if (passes <= 0) return;
    simulatedMicros_ += passes * passMicros;
    idleCount_ = 0;
}

bool HeadlessHost::runScript(Pc& pc, ReadPoint point) {
    if (pc.closeRequested()) return false;
    feed(pc, point);
    MouseDriver& mouse = pc.mouse();
    if (clickButton_ != 0) {
        // Hold everything after a click until the program has seen the button
        // down; a program waiting for a key reads no mouse and never sees it
        // (the key wait forgets the click).
        if ((mouse.unseenPresses() & clickButton_) != 0 && point != ReadPoint::KeyWait)
            return false;
        clickButton_ = 0;
    }
    if (monotonicMicros() < waitUntil_) return false;
    if (keysUnread(pc, point)) return false;
    if (next_ >= script_.size()) {
        pc.requestClose();
        return true;
    }
    execute(pc, point, script_[next_++]);
    return true;
}

void HeadlessHost::feed(Pc& pc, ReadPoint point) {
    // A script has no screenshot key: its screenshots are commands of their own.
    bool delivered = false;
    input_.feed(pc, point, delivered);
}

bool HeadlessHost::keysUnread(Pc& pc, ReadPoint point) const {
    return !input_.empty() || pc.keysUnreadAt(point);
}

void HeadlessHost::execute(Pc& pc, ReadPoint point, const ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    MouseDriver& mouse = pc.mouse();
    bool mouseCommand = command.kind == Kind::Move || command.kind == Kind::Press ||
                        command.kind == Kind::Release || command.kind == Kind::Click;
    if (mouseCommand && !mouse.installed()) return;  // no driver: nothing to move or press
    switch (command.kind) {
        case Kind::Key:
        case Kind::Type:
            for (size_t i = 0; i < command.keys.size(); ++i) {
                uint8_t make =
                    i < command.keyScans.size() ? command.keyScans[i] : command.keys[i].scanCode;
                input_.press(make, command.keys[i]);
                input_.release(make);
            }
            // Keys go in as the BIOS ring has room: a long `type` loses none of them.
            feed(pc, point);
            break;
        case Kind::Move:
            input_.mouse(command.x, command.y, buttons_);
            feed(pc, point);
            break;
        case Kind::Press:
            buttons_ = static_cast<uint16_t>(buttons_ | command.button);
            if (command.hasPosition) {
                input_.mouse(command.x, command.y, buttons_);
            } else {
                input_.buttons(buttons_);
            }
            feed(pc, point);
            break;
        case Kind::Release:
            buttons_ = static_cast<uint16_t>(buttons_ & ~command.button);
            input_.buttons(buttons_);
            feed(pc, point);
            // A press the program has not read yet stays latched in the driver:
            // like a click, the script holds until the program has seen it.
            clickButton_ = static_cast<uint16_t>(clickButton_ | command.button);
            break;
        case Kind::Click:
            // Down and up at once: the driver keeps the press until the program reads it.
            // A button the script held is let go first, so the click is a press of its own.
            buttons_ = static_cast<uint16_t>(buttons_ & ~command.button);
            input_.mouse(command.x, command.y, buttons_);
            input_.mouse(command.x, command.y, static_cast<uint16_t>(buttons_ | command.button));
            input_.mouse(command.x, command.y, buttons_);
            feed(pc, point);
            clickButton_ = static_cast<uint16_t>(clickButton_ | command.button);
            break;
        case Kind::Wait:
            waitUntil_ = monotonicMicros() + command.waitMicros;
            break;
        case Kind::Screenshot: {
            Frame frame = captureFrame(pc);
            try {
                writeIndexedPng(command.file, frameToIndexedImage(frame));
            } catch (const std::exception& e) {
                throw ScriptError(options_.scriptName, command.line,
                                  std::string("cannot write the screenshot: ") + e.what());
            }
            screenshots_.push_back(command.file.string());
            break;
        }
        case Kind::Quit:
            pc.requestClose();
            break;
    }
}

void HeadlessHost::rest(Pc& pc, ReadPoint point, bool activity) {
    // Display writes are no activity: the loop redraws its clock digits at
    // every pass, and nothing here shows them. The script's next command
    // comes when its wait is over.
    int64_t pause = pacing_.restMicros(pc, point, activity, buttons_ != 0);
    if (pause == 0) return;
    const int64_t now = monotonicMicros();
    if (waitUntil_ > now) pause = std::min(pause, waitUntil_ - now);
    hostSleepMicros(std::min(pause, kLongestRestMicros));
}

int64_t HeadlessHost::monotonicMicros() {
    return options_.realtime ? hostSteadyMicros() - realStartMicros_ : simulatedMicros_;
}

int64_t HeadlessHost::localWallMicros() {
    return options_.realtime ? hostLocalWallMicros() : options_.wallStartMicros + simulatedMicros_;
}

void HeadlessHost::modeChanged(Pc&, ScreenMode) {}

const std::string& HeadlessHost::capturedText() const {
    return echo().captured();
}

}  // namespace tamo
