// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The answers the file and library routines may give: 0, the library's own 1
// and 2, and every status code of the DOS-error and critical-error tables.
#include <cstdint>

#include "toolkit/DosFiles.h"

namespace tamo::fuzz {

inline bool isFileStatus(int16_t status) {
    for (uint16_t i = 0; i <= 33; ++i)
        if (DosFiles::StatusForDosError(i) == status) return true;
    for (uint16_t i = 0; i <= 13; ++i)
        if (DosFiles::StatusForCriticalError(i) == status) return true;
    return false;
}

inline bool isLibraryStatus(int16_t status) {
    return status == 0 || status == 1 || status == 2 || isFileStatus(status);
}

}  // namespace tamo::fuzz
