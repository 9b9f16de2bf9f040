/*
 * Gives a test a private directory whose lifetime is that of one object, plus helpers that write
 * and read whole files as raw bytes. The constructor creates the directory, paths are built from
 * it with the slash operator, and the destructor deletes the tree.
 */
#pragma once
// A fresh folder under /tmp for one test, removed with everything in it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamo::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern = "/tmp/tamo-test-XXXXXX";
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string and
        // holds the real path only after this call.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // Filesystem errors go into ec because an exception leaving a destructor would end the
        // test program.
        std::error_code ec;
        // Read-only files and folders made by a test must not survive it.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            out.push_back(e.path().filename().string());
        }
        // Directory iteration has no specified order, so sorting lets tests compare against a
        // fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream failed, so this one check covers opening and writing.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // Stream buffer iterators keep whitespace bytes; an empty file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tamo::testing
