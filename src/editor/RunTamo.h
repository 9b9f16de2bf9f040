// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The TAMO program: start-up, the editor loop, the calendar page, the help page,
// the map, and the way out.
namespace tamo {

class Pc;

// Runs the program on `pc` from start-up to its end (ExitToTextMode, or a
// failure exit of start-up). Fatal error 5 leaves as FatalError.
void RunTamo(Pc& pc);

}  // namespace tamo
