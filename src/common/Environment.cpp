// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Environment.h"

#include <cstdlib>

namespace tamo {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace tamo
