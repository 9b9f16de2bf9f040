#pragma once
// A host for unit tests: simulated time that moves by a fixed step at every read
// point, text output kept in a string, and nothing else.
#include <string>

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

    void service(Pc& pc, ReadPoint point) override {
        now += stepMicros;
        ++reads[static_cast<int>(point)];
        if (point == ReadPoint::KeyWait && closeOnKeyWait) pc.requestClose();
    }
    int64_t monotonicMicros() override { return now; }
    int64_t localWallMicros() override { return wallStart + now; }
    bool hasDisplay() const override { return true; }
    void modeChanged(Pc&, ScreenMode) override {}
    void textOutput(std::string_view t, int, int) override { text += t; }
    void textLineBreak() override { text += '\n'; }
    void finish(Pc&) override {}
};

}  // namespace tamo::testing
