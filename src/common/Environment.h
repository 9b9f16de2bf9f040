// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The process environment, read in one place.
#include <optional>
#include <string>

namespace tamo {

// The value of the environment variable `name`; nullopt when it is not set (a
// variable set to the empty string gives "").
std::optional<std::string> environmentValue(const char* name);

}  // namespace tamo
