#pragma once
// The hosts and clocks of benchmarks and fuzzing: nothing in, nothing out.

#include <cstdint>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Host.h"

namespace tamo::testing {

// A host with no input and no output that moves time on by 1 ms a read: what a
// benchmark measures, or a fuzz run explores, is the program's own work, never
// the window's or the script's.
class QuietHost : public Host {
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

// A clock stopped at the host's zero that refuses to be set: for work that
// reads the time at most.
class StoppedClock : public ClockBackend {
public:
    int64_t nowMicros() override { return 0; }
    bool setMicros(int64_t) override { return false; }
};

}  // namespace tamo::testing
