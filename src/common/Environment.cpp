// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tamo {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    // The string is a copy, since the storage getenv points to can change with a later setenv or
    // putenv.
    return std::string(value);
}

std::optional<std::string> homeFolder() {
    if (std::optional<std::string> home = environmentValue("HOME"); home && !home->empty())
        return home;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, and 16384 bytes are used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] == '\0')
        return std::nullopt;
    // pw_dir points into `buffer`, so it is copied before the buffer goes.
    return std::string(found->pw_dir);
}

}  // namespace tamo
