// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/StandardOutput.h"

#include <cstdio>
#include <iostream>

namespace tamo {

bool flushStandardOutput() {
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    // An earlier failed write leaves its error flag set, even when this last flush succeeds.
    return flushed && !std::ferror(stdout) && !std::cout.fail();
}

}  // namespace tamo
