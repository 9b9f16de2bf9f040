// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The process environment, read in one place.
#include <optional>
#include <string>

namespace tamo {

// The value of the environment variable `name`; nullopt when it is not set (a
// variable set to the empty string gives "").
std::optional<std::string> environmentValue(const char* name);

// The account's home folder: HOME, or when that is unset or empty the one the
// password database gives the user (as the shell and other programs fall back
// on); nullopt when neither says.
std::optional<std::string> homeFolder();

}  // namespace tamo
