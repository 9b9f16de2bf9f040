// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's log of what it does (TAMO_FRAME_LOG=FILE): one line per key,
// per frame presented and per rest, "WHAT MICROS [A [B]]" on the steady clock
// as other processes on the machine read it, so that a measurement outside
// the program can line its own times up with the window's. Off (and free)
// when the variable is unset or empty.
#include <cstdint>
#include <cstdio>

namespace tamo {

class FrameLog {
public:
    // Opens the file TAMO_FRAME_LOG names, and says "start" there.
    FrameLog();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // A line of `what`, with `a` and `b` where they are not negative.
    void line(const char* what, int64_t a = -1, int64_t b = -1);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace tamo
