// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A host for unit tests: simulated time that moves by a fixed step at every read
// point, text output kept in a string, and nothing else.
#include <memory>
#include <string>
#include <vector>

#include "host/shared/clocks/FixedClock.h"
#include "platform/Host.h"
#include "platform/Pc.h"

namespace tamo::testing {

class FakeHost : public Host {
public:
    int64_t stepMicros = 1000;
    int64_t now = 0;
    int64_t wallStart = 0;  // local wall clock at the start
    std::string text;       // text output, '\n' for line breaks
    int reads[5] = {0, 0, 0, 0, 0};
    // Closes the PC at the first key wait (so a waiting routine returns).
    bool closeOnKeyWait = true;
    bool display = true;                  // what hasDisplay() answers
    std::vector<ScreenMode> modeChanges;  // every modeChanged() call, in order
    struct TextPiece {
        std::string text;
        int foreground, background;
    };
    std::vector<TextPiece> pieces;  // every textOutput() call with its colours

    void service(Pc& pc, ReadPoint point) override {
        now += stepMicros;
        ++reads[static_cast<int>(point)];
        if (point == ReadPoint::KeyWait && closeOnKeyWait) pc.requestClose();
    }
    int64_t monotonicMicros() override { return now; }
    int64_t localWallMicros() override { return wallStart + now; }
    bool hasDisplay() const override { return display; }
    void modeChanged(Pc&, ScreenMode mode) override { modeChanges.push_back(mode); }
    void textOutput(std::string_view t, int fg, int bg) override {
        text += t;
        pieces.push_back({std::string(t), fg, bg});
    }
    void textLineBreak() override { text += '\n'; }
    void finish(Pc&) override {}
};

// The fixed clock, which starts at `start` and runs on with the host's
// simulated time, for tests of the emulated PC and the program.
inline std::unique_ptr<ClockBackend> fixedClock(Host& host, const CivilTime& start = {}) {
    return makeFixedClock(host, start);
}

// 31 January 1995, 10:15:00: the moment most tests start at.
inline CivilTime testMoment() {
    CivilTime t;
    t.year = 1995, t.month = 1, t.day = 31, t.hour = 10, t.minute = 15;
    return t;
}

}  // namespace tamo::testing
