// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The host of the tools that draw on the emulated PC and save its screen, and
// of the benchmarks and fuzz runs: nothing in, nothing out.

#include <cstdint>
#include <string_view>

#include "platform/Host.h"
#include "platform/hardware/Clock.h"

namespace tamo {

// No input and no output; time moves on by 1 ms a read, so every wait of the
// code it runs ends and what is measured or explored is that code's own work.
class OfflineHost : public Host {
public:
    void service(Pc&, ReadPoint) override { now_ += 1000; }
    int64_t monotonicMicros() override { return now_; }
    int64_t localWallMicros() override { return now_; }
    bool hasDisplay() const override { return true; }
    void modeChanged(Pc&, ScreenMode) override {}
    void textOutput(std::string_view, int, int) override {}
    void textLineBreak() override {}
    void finish(Pc&) override {}

private:
    int64_t now_ = 0;
};

// Reads the host's zero and refuses every set: for work that reads the time
// at most, where a set would be a fault.
class ReadOnlyClock : public ClockBackend {
public:
    int64_t nowMicros() override { return 0; }
    bool setMicros(int64_t) override { return false; }
};

}  // namespace tamo
