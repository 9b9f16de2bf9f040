// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Descriptors 0, 1 and 2 held open from the start. A program started with one
// of them closed would give that number to the next file it opens (the X
// server's connection, say), and its output would go there.
namespace tamo {

// Opens each of standard input, output and error that is closed on /dev/null:
// input and output read-only, so that writing to a closed standard output
// still fails (and is said) as it would have; error write-only, where what is
// said is lost as it would have been.
void openClosedStandardDescriptors();

}  // namespace tamo
