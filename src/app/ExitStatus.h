// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How a run ends: the command line's exit status and the page's result alike.
namespace tamo::exitstatus {

inline constexpr int kNormal = 0;
inline constexpr int kFatal = 1;  // the program's fatal error, or a run that could not go on
inline constexpr int kUsage = 2;  // bad options or page parameters

}  // namespace tamo::exitstatus
