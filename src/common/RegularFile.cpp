// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tamo {

const char* fileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISREG(mode)) return "a file";
    return "an unknown kind of file";
}

namespace {

RegularFileError openError(const std::filesystem::path& file, int error) {
    return RegularFileError(file.string() + ": " + std::strerror(error), error);
}

// reopen's answer when the name no longer led to the file looked at.
constexpr int kChanged = -2;

RegularFileError changed(const std::filesystem::path& file) {
    return RegularFileError(file.string() + " changed while it was opened", ESTALE);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file `looked` (an O_PATH descriptor of a regular file, `seen` its
// status) opened for `access`. Each way opens that very file, however its
// name has changed since, except the last: through /proc/self/fd; where
// /proc is not there, by a handle of the file (open_by_handle_at, which needs
// CAP_DAC_READ_SEARCH: the way of root, whose open of a device can do harm);
// else by its name once more, kept only when it opened the file looked at.
// Only that last way, without /proc and without the capability, opens
// whatever was put under the name between the look and the open (and then
// refuses it unread); an open by a user without the capability can do only
// what that user could do by opening the device himself.
int reopen(const std::filesystem::path& file, int looked, const struct stat& seen, int access,
           Reopen from) {
    const int flags = access | O_CLOEXEC | O_NOCTTY;
    if (from == Reopen::ThroughProc) {
        const std::string proc = "/proc/self/fd/" + std::to_string(looked);
        const int fd = ::open(proc.c_str(), flags);
        // Any failure tries the next way: no /proc (ENOENT), a /proc that will
        // not reopen (the web page's answers EACCES); a file that may not be
        // opened so is refused by the last way all the same.
        if (fd >= 0) return fd;
    }
#ifndef __EMSCRIPTEN__  // the web page's file system has no file handles
    if (from != Reopen::ByName) {
        // A handle is its header and up to MAX_HANDLE_SZ bytes behind it.
        alignas(file_handle) unsigned char storage[sizeof(file_handle) + MAX_HANDLE_SZ]{};
        auto* handle = reinterpret_cast<file_handle*>(storage);
        handle->handle_bytes = MAX_HANDLE_SZ;
        int mountId = 0;
        // The handle is opened on the mount of a folder open for reading (an
        // O_PATH descriptor will not do): the one holding the name, normally
        // the file's own mount. Another mount fails, or opens another file,
        // which the check of the file's identity below then refuses.
        const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
        if (::name_to_handle_at(looked, "", handle, &mountId, AT_EMPTY_PATH) == 0) {
            const int mount = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int fd = mount < 0 ? -1 : ::open_by_handle_at(mount, handle, flags);
            if (mount >= 0) ::close(mount);
            if (fd >= 0) return fd;
        }
    }
#endif
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !sameFile(st, seen))) {
        ::close(fd);
        return kChanged;
    }
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& file, int access, Reopen from) : path_(file) {
    // Looked at before it is opened: an O_PATH open (links followed) opens
    // nothing, so no device's open runs and no FIFO waits for a writer.
    const int looked = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    if (looked < 0) throw openError(file, errno);
    struct stat st {};
    if (::fstat(looked, &st) != 0) {
        const int error = errno;
        ::close(looked);
        throw openError(file, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(looked);
        throw RegularFileError(
            file.string() + " is " + fileKindName(st.st_mode) + ", not a regular file", 0,
            fileKindName(st.st_mode));
    }
    const int fd = reopen(file, looked, st, access, from);
    const int error = errno;
    ::close(looked);
    if (fd == kChanged) throw changed(file);
    if (fd < 0) throw openError(file, error);
    fd_ = fd;
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(opened, st)) {
        ::close(std::exchange(fd_, -1));
        throw changed(file);
    }
    size_ = static_cast<int64_t>(opened.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)) {}

// Swaps, so the descriptor held here until now is closed when `other` goes, not at once.
RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(fd_, other.fd_);
    std::swap(size_, other.size_);
    return *this;
}

std::vector<uint8_t> RegularFile::read(int64_t offset, size_t count) const {
    std::vector<uint8_t> bytes(count);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, count - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
        // A signal came before any byte; `done` is unchanged, so the same range is asked for
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            throw RegularFileError(path_.string() + ": " + std::strerror(error), error);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    // Drops the zeros never filled: 100 bytes asked with 60 left give 60.
    bytes.resize(done);
    return bytes;
}

int RegularFile::release() {
    size_ = 0;
    return std::exchange(fd_, -1);
}

}  // namespace tamo
