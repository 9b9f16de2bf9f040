/*
 * Picks the state file's path from the candidates in order of precedence, working on the values
 * alone: it creates no folder and does not look whether the file exists.
 */
#include "host/clocks/StateFile.h"

namespace tamo {

std::filesystem::path clockStateFile(const std::optional<std::filesystem::path>& stateDir,
                                     const std::optional<std::string>& xdgStateHome,
                                     const std::optional<std::string>& home) {
    namespace fs = std::filesystem;
    if (stateDir) return *stateDir / "clock";
    // An empty value is not absolute either.
    if (xdgStateHome && fs::path(*xdgStateHome).is_absolute())
        return fs::path(*xdgStateHome) / "tamo" / "clock";
    if (home && !home->empty()) return fs::path(*home) / ".local" / "state" / "tamo" / "clock";
    return fs::path(".local") / "state" / "tamo" / "clock";
}

}  // namespace tamo
