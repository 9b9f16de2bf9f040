// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A folder of one's own for files that live only as long as the object: made
// fresh (mode 0700) under a base folder, the system's temporary directory
// unless told, and removed with everything in it when the object goes. The
// fuzz harnesses' inputs, the benchmarks' and the tests' files live in one
// (tamo-gsl extract's hidden folder is its own: ExtractStaging).
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace tamo {

class ScratchFolder {
public:
    // `prefix` starts the folder's name (prefix-XXXXXX). Throws
    // std::runtime_error naming the base folder and the reason when it cannot.
    explicit ScratchFolder(std::string_view prefix);
    ScratchFolder(std::string_view prefix, const std::filesystem::path& base);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder is no longer removed: it has been moved, or is to be kept.
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

}  // namespace tamo
