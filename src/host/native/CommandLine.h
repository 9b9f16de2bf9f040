// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The command line of tamo: every option, checked, or a UsageError naming what
// is wrong.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/shared/clocks/ClockOptions.h"
#include "platform/bios/Bios.h"

namespace tamo {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    bool headless = false;  // also implied by --script
    std::optional<std::filesystem::path> script;
    ClockOptions clock;  // stateFile still to be filled from stateDir
    std::string clockText = "virtual";
    std::optional<std::filesystem::path> stateDir;
    AdapterProfile adapter = AdapterProfile::Vga;
    bool noMouse = false;
    std::optional<std::filesystem::path> workingDirectory;  // -C DIR
    int scale = 0;                                          // 0: the largest that fits the desktop
    bool fullscreen = false;
    bool realtime = false;
    bool help = false;
    bool version = false;
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What keeps `dir` from being the folder tamo runs in (-C DIR), as a message
// that names it: missing, a file, or out of this user's reach. Empty when it
// is a folder that can be entered.
std::string folderProblem(const std::filesystem::path& dir);

// The --help text: the man page tamo(1) as plain text.
std::string usageText();

}  // namespace tamo
