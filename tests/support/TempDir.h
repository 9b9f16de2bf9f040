// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one temporary folder of the tests: a scratch folder (common/ScratchFolder.h)
// under the system's temporary directory, removed with everything in it at the
// end, even what a test made read-only. And the small file helpers the tests share.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/ScratchFolder.h"

namespace tamo::testing {

class TempDir {
public:
    TempDir() : folder_("tamo-test") {}
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        // Read-only files and folders made by a test must go as well.
        fs::permissions(folder_.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(folder_.path(), ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (!it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        // The scratch folder removes the rest as it goes.
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(std::string_view name) const { return folder_.path() / name; }

    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // A file of the folder with these bytes.
    void write(const std::string& name, std::string_view bytes) const {
        std::ofstream out(folder_.path() / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + (folder_.path() / name).string());
    }
    // No write bit for anyone: what DOS sees as the read-only attribute.
    void makeReadOnly(const std::string& name) const {
        if (::chmod((folder_.path() / name).c_str(), 0444) != 0)
            throw std::runtime_error("cannot make " + (folder_.path() / name).string() +
                                     " read-only");
    }

private:
    ScratchFolder folder_;
};

inline void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The whole file as text; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tamo::testing
