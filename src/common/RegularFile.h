// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one way the programs open a file to read it. What the path names is
// looked at first through a descriptor that opens nothing (O_PATH: no device's
// open runs, a FIFO does not wait), and only a regular file is then opened,
// through that descriptor, so nothing can be swapped in between the look and
// the open. The clock's state, tamo-gsl's inputs and every file the emulated
// DOS opens come through it.
#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamo {

// What a mode names, as messages say it: "a FIFO", "a folder", "a file" ...
const char* fileKindName(mode_t mode);

class RegularFileError : public std::runtime_error {
public:
    RegularFileError(const std::string& message, int error, const char* kind = "")
        : std::runtime_error(message), error_(error), kind_(kind) {}
    // The errno of the failed open or read; 0 when the path names something
    // other than a regular file.
    int error() const { return error_; }
    // What it names then (fileKindName); "" otherwise.
    const char* kind() const { return kind_; }

private:
    int error_;
    const char* kind_;
};

// How the file looked at is opened: through /proc/self/fd, else by a handle
// of the file (open_by_handle_at, with CAP_DAC_READ_SEARCH), else by its name
// once more and kept only when that is still the file looked at. A way later
// in that list is where the ones before it are missing; tests start there.
enum class Reopen { ThroughProc, ByHandle, ByName };

class RegularFile {
public:
    // `access` is O_RDONLY, O_WRONLY or O_RDWR. Throws RegularFileError:
    // "PATH: REASON", or "PATH is a FIFO, not a regular file" (any kind).
    explicit RegularFile(const std::filesystem::path& file, int access = O_RDONLY,
                         Reopen from = Reopen::ThroughProc);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    int fd() const { return fd_; }
    // The size at the open.
    int64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }
    // `count` bytes from `offset`, fewer only where the file ends. Throws
    // RegularFileError naming the file when a read fails.
    std::vector<uint8_t> read(int64_t offset, size_t count) const;
    // The descriptor, now the caller's to close.
    int release();

private:
    std::filesystem::path path_;
    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace tamo
