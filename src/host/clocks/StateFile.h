#pragma once
// Where the virtual clock keeps its offset: the one rule.
#include <filesystem>
#include <optional>
#include <string>

namespace tamo {

// DIR/clock with --state-dir DIR, else $XDG_STATE_HOME/tamo/clock when
// XDG_STATE_HOME is an absolute path (the base directory rules ignore a
// relative one), else $HOME/.local/state/tamo/clock, else .local/state/tamo/clock
// in the current folder.
std::filesystem::path clockStateFile(const std::optional<std::filesystem::path>& stateDir,
                                     const std::optional<std::string>& xdgStateHome,
                                     const std::optional<std::string>& home);

}  // namespace tamo
