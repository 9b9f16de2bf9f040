// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/FrameLog.h"

#include "common/Environment.h"
#include "host/shared/HostTime.h"

namespace tamo {

FrameLog::FrameLog() {
    if (const auto log = environmentValue("TAMO_FRAME_LOG"); log && !log->empty()) {
        // When the file cannot be opened, file_ stays null and line() does nothing: the program
        // runs on without a log.
        file_ = std::fopen(log->c_str(), "w");
        line("start");
    }
}

FrameLog::~FrameLog() {
    if (file_) std::fclose(file_);
}

void FrameLog::line(const char* what, int64_t a, int64_t b) {
    if (!file_) return;
    std::fprintf(file_, "%s %lld", what, static_cast<long long>(hostSteadyMicros()));
    if (a >= 0) std::fprintf(file_, " %lld", static_cast<long long>(a));
    if (b >= 0) std::fprintf(file_, " %lld", static_cast<long long>(b));
    std::fputc('\n', file_);
    // Flushed at each line, so another process can read it at once and a crash loses no finished
    // line.
    std::fflush(file_);
}

}  // namespace tamo
