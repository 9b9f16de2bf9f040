// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/ScratchFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/Printable.h"

namespace tamo {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix)
    : ScratchFolder(prefix, fs::temp_directory_path()) {}

ScratchFolder::ScratchFolder(std::string_view prefix, const fs::path& base) {
    // mkdtemp writes the finished name over the six X's, so it needs a writable string: prefix
    // "fuzz" under /tmp starts as /tmp/fuzz-XXXXXX.
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder in " + escapedPath(base) + ": " +
                                 std::strerror(errno));
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Empty after release(): the folder then stays.
    if (path_.empty()) return;
    // With an error code remove_all reports a failure there rather than throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace tamo
