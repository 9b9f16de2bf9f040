// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether what a program printed reached its standard output: a full disk, a
// closed descriptor or /dev/full shows only when the buffers are flushed.
namespace tamo {

inline constexpr const char* kStandardOutputLost = "cannot write to standard output";

// Flushes the C and C++ streams of standard output; false when any of their
// output was lost.
bool flushStandardOutput();

}  // namespace tamo
