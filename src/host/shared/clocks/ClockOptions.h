// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The --clock choice: which clock the emulated PC is given.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hardware/Clock.h"

namespace tamo {

struct ClockOptions {
    enum class Kind { Virtual, Fixed, System } kind = Kind::Virtual;
    CivilTime fixedStart;             // Kind::Fixed
    std::filesystem::path stateFile;  // Kind::Virtual: where the offset lives
};

// "virtual", "system" or "fixed:YYYY-MM-DDTHH:MM:SS"; nullopt when it does not
// parse, with what is wrong in `problem` when one is given ("there is no
// 30 February 1995", "the hour must be 00 to 23").
std::optional<ClockOptions> parseClockOption(std::string_view text, std::string* problem = nullptr);

}  // namespace tamo
