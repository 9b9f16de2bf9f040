#pragma once
// A run without a window: input from a script, screenshots on request, and
// simulated time that advances by a fixed step at every read point, so that the
// same script, clock and library give the same pictures and output anywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "host/Script.h"
#include "host/TextEcho.h"
#include "platform/Host.h"

namespace tamo {

struct HeadlessOptions {
    bool realtime = false;            // the host's own time instead of simulated time
    int64_t stepMicros = 1000;        // simulated time per read point
    int64_t wallStartMicros = 0;      // local wall clock at the start (simulated runs)
    bool captureText = false;         // keep text output in memory instead of stdout
};

class HeadlessHost : public Host {
public:
    HeadlessHost(std::vector<ScriptCommand> script, HeadlessOptions options);

    void service(Pc& pc, ReadPoint point) override;
    int64_t monotonicMicros() override;
    int64_t localWallMicros() override;
    bool hasDisplay() const override { return true; }
    void modeChanged(Pc& pc, ScreenMode mode) override;
    void textOutput(std::string_view text, int foreground, int background) override;
    void textLineBreak() override;
    void finish(Pc& pc) override;

    // Text output so far (captureText only).
    const std::string& capturedText() const;
    // Screenshots written so far.
    const std::vector<std::string>& screenshots() const { return screenshots_; }

private:
    std::vector<ScriptCommand> script_;
    size_t next_ = 0;
    HeadlessOptions options_;
    int64_t simulatedMicros_ = 0;
    int64_t waitUntil_ = 0;
    bool releasePending_ = false;
    uint16_t releaseButton_ = 0;
    uint64_t readsAtPress_ = 0;
    TextEcho echo_;
    std::vector<std::string> screenshots_;
};

}  // namespace tamo
