// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "common/Fd.h"
#include "common/Printable.h"
#include "common/RegularFile.h"
#include "common/SignalsHeld.h"

namespace tamo {

namespace fs = std::filesystem;

namespace {

// Linux gives up on a path after 40 links; so does this.
constexpr int kMaxLinks = 40;
constexpr int kTempAttempts = 100;
// A named copy can be lost to a rename that found it gone; the write then starts again.
constexpr int kWriteAttempts = 3;
// The hidden name is ".NAME." and six letters, at most NAME_MAX bytes.
constexpr size_t kNameMax = NAME_MAX;
constexpr size_t kHiddenLetters = 6;
constexpr size_t kHiddenExtra = 2 + kHiddenLetters;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string errnoText(int error) {
    return std::strerror(error);
}

FileWriteError failure(const fs::path& file, const std::string& what) {
    return FileWriteError(escapedPath(file) + ": " + what);
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// `at` (where `file` leads) is no regular file.
FileWriteError refusal(const fs::path& file, const fs::path& at, mode_t mode) {
    const std::string where =
        at == file ? std::string() : " (where the link leads: " + escapedPath(at) + ")";
    return FileWriteError(escapedPath(file) + " is " + fileKindName(mode) + ", not a regular file" +
                          where + "; it was left as it is");
}

// Where the bytes go: a name in a folder held open, so that every step after
// the checks works in that same folder whatever happens to the path meanwhile.
struct Target {
    Fd folder;  // O_PATH
    std::string name;
    fs::path path;  // how the messages name it
};

// The folder `folder` (relative to `base`), which `shown` names in messages.
Fd openFolder(const fs::path& file, int base, const fs::path& folder, const fs::path& shown) {
    const int fd = ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) return Fd(fd);
    const int error = errno;
    if (error == ENOENT)
        throw failure(file, "the folder " + escapedPath(shown) + " does not exist");
    if (error == ENOTDIR) {
        struct stat st {};
        if (::fstatat(base, folder.c_str(), &st, 0) == 0)
            throw failure(
                file, escapedPath(shown) + " is " + fileKindName(st.st_mode) + ", not a folder");
        throw failure(
            file, "the folder " + escapedPath(shown) + " does not exist (part of it is a file)");
    }
    throw failure(file, "cannot reach the folder " + escapedPath(shown) + ": " + errnoText(error));
}

// A path ending in a folder's name (a slash, "." or ".."): no file to write.
void checkNamesAFile(const fs::path& file, int base, const fs::path& at) {
    const fs::path leaf = at.filename();
    if (!leaf.empty() && leaf != "." && leaf != "..") return;
    struct stat st {};
    if (::fstatat(base, at.c_str(), &st, 0) == 0) throw refusal(file, at, st.st_mode);
    throw failure(file, "names a folder, not a file");
}

std::string readLink(const fs::path& file, int folder, const std::string& name) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) >= text.size())
        throw failure(file,
                      "cannot read the symbolic link: " + errnoText(n < 0 ? errno : ENAMETOOLONG));
    text.resize(static_cast<size_t>(n));
    return text;
}

// Follows `file`'s symbolic links, each step in the folder the step before
// reached (the first in `base`), to a regular file or a free name in an
// existing folder.
Target resolve(int base, const fs::path& file) {
    if (file.empty()) throw FileWriteError("no file name given");
    fs::path at = file;
    checkNamesAFile(file, base, at);
    Fd folder = openFolder(file, base, folderOf(at), folderOf(at));
    for (int links = 0;; ++links) {
        std::string name = at.filename().string();
        struct stat st {};
        if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // A free name (also at the end of a link that leads nowhere yet).
            if (error == ENOENT) return Target{std::move(folder), std::move(name), at};
            throw failure(file, errnoText(error));
        }
        if (S_ISLNK(st.st_mode)) {
            if (links >= kMaxLinks) throw failure(file, "too many levels of symbolic links");
            const fs::path next = readLink(file, folder.get(), name);
            at = next.is_absolute() ? next : at.parent_path() / next;
            checkNamesAFile(file, next.is_absolute() ? AT_FDCWD : folder.get(), next);
            folder = openFolder(file, next.is_absolute() ? AT_FDCWD : folder.get(), folderOf(next),
                                folderOf(at));
            continue;
        }
        if (!S_ISREG(st.st_mode)) throw refusal(file, at, st.st_mode);
        return Target{std::move(folder), std::move(name), at};
    }
}

// ".NAME.", NAME cut (at a character's start) so that the six letters still fit.
std::string hiddenStem(const std::string& name) {
    const size_t most = std::min(name.size(), kNameMax - kHiddenExtra);
    size_t keep = most;
    // A UTF-8 character is at most 4 bytes: past that the name is no UTF-8, cut anywhere.
    while (keep > 0 && most - keep < 3 && keep < name.size() &&
           (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80)
        --keep;
    if (keep == 0 || (keep < name.size() && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80))
        keep = most;
    // Appended piece by piece: "." + name trips a false -Wrestrict in GCC 12 at -O2.
    std::string stem = ".";
    stem.append(name, 0, keep);
    stem += ".";
    return stem;
}

std::string hiddenName(const std::string& stem, std::minstd_rand& pick) {
    std::string hidden = stem;
    for (size_t i = 0; i < kHiddenLetters; ++i) hidden += kLetters[pick() % (sizeof kLetters - 1)];
    return hidden;
}

// Whether `entry` is a hidden name this writer gives a copy of the target.
bool isCopyName(std::string_view entry, const std::string& stem) {
    if (entry.size() != stem.size() + kHiddenLetters || !entry.starts_with(stem)) return false;
    for (const char c : entry.substr(stem.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::minstd_rand namePicker() {
    std::random_device seed;
    return std::minstd_rand(seed());
}

FileWriteError cannotCreate(const fs::path& file, const Target& t, int error) {
    const std::string folder = escapedPath(folderOf(t.path));
    if (error == EACCES || error == EPERM || error == EROFS)
        return failure(file, "cannot write in the folder " + folder + ": " + errnoText(error));
    return failure(file, "cannot create a file in " + folder + ": " + errnoText(error));
}

FileWriteError everyNameTaken(const fs::path& file, const Target& t) {
    return failure(file, "cannot create a file in " + escapedPath(folderOf(t.path)) +
                             ": every name tried is taken");
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in `folder` is the file open as `fd`.
bool namesFile(int folder, const std::string& name, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &opened) == 0 && sameFile(named, opened);
}

// Locks the new file for as long as the writer works on it: a copy whose lock
// is free was left by a writer that died (locks go with their process), and
// only such a copy is ever removed. A file system without locks has no sweep
// either (the sweep's lock fails too), so a failure here is no failure.
void lockAsLive(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// A new file without a name in the target's folder (O_TMPFILE): if the writer
// dies before the file is given a name, nothing is left behind. Not ok where
// the kernel or the folder's file system cannot make one.
Fd createUnnamed(const fs::path& file, const Target& t) {
    // 0666 before the umask: the mode a new file of this user gets.
    Fd fd(::openat(t.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.ok()) {
        lockAsLive(fd.get());
        return fd;
    }
    const int error = errno;
    // EISDIR: a kernel that does not know O_TMPFILE; EOPNOTSUPP: a file system without it.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) return fd;
    throw cannotCreate(file, t, error);
}

// A new file under a hidden name beside the target, free at the moment it is
// taken, locked, and still under that name once locked (a sweep may have come
// between the two and removed it).
Fd createNamed(const fs::path& file, const Target& t, std::string& temp) {
    std::minstd_rand pick = namePicker();
    const std::string stem = hiddenStem(t.name);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        temp = hiddenName(stem, pick);
        Fd fd(
            ::openat(t.folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.ok()) {
            const int error = errno;
            if (error == EEXIST) continue;
            throw cannotCreate(file, t, error);
        }
        lockAsLive(fd.get());
        if (namesFile(t.folder.get(), temp, fd.get())) return fd;
    }
    throw everyNameTaken(file, t);
}

// Gives the unnamed file `fd` the name `to` in `folder` (which must be free):
// through /proc/self/fd, or by the descriptor itself where /proc is not there
// (which needs CAP_DAC_READ_SEARCH). 0, or the error.
int linkUnnamed(int fd, int folder, const std::string& to) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), folder, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error == EEXIST) return error;
    if (::linkat(fd, "", folder, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno == EEXIST ? EEXIST : error;
}

// Writes the bytes to `fd` and flushes them to the disk: before the new file
// takes the target's name, otherwise a power cut could keep the new name over a
// file whose bytes never arrived.
void writeAndFlush(const fs::path& file, int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw failure(file, "cannot write: " + errnoText(n < 0 ? errno : EIO));
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) throw failure(file, "cannot write: " + errnoText(errno));
}

// Renames the copy `temp` over the target, once more making sure the target is
// still a regular file or free. False when the copy was gone.
bool renameIntoPlace(const fs::path& file, const Target& t, const std::string& temp) {
    const int folder = t.folder.get();
    struct stat st {};
    if (::fstatat(folder, t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        ::unlinkat(folder, temp.c_str(), 0);
        throw refusal(file, t.path, st.st_mode);
    }
    if (::renameat(folder, temp.c_str(), folder, t.name.c_str()) != 0) {
        const int error = errno;
        if (error == ENOENT) return false;
        ::unlinkat(folder, temp.c_str(), 0);
        throw failure(file, "cannot put the new file in place: " + errnoText(error));
    }
    return true;
}

// The unnamed file, written and flushed, takes the target's name: at once when
// the name is free, else under a hidden name that is renamed over the target
// straight away (no link can replace a file). False, with nothing changed,
// when the folder cannot make an unnamed file or it cannot be linked in.
bool writeUnnamed(const fs::path& file, const Target& t, std::span<const uint8_t> bytes) {
    const Fd fd = createUnnamed(file, t);
    if (!fd.ok()) return false;
    writeAndFlush(file, fd.get(), bytes);
    const SignalsHeld held;
    const int error = linkUnnamed(fd.get(), t.folder.get(), t.name);
    if (error == 0) return true;
    if (error != EEXIST) return false;
    std::minstd_rand pick = namePicker();
    const std::string stem = hiddenStem(t.name);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string temp = hiddenName(stem, pick);
        const int linked = linkUnnamed(fd.get(), t.folder.get(), temp);
        if (linked == EEXIST) continue;
        return linked == 0 && renameIntoPlace(file, t, temp);
    }
    throw everyNameTaken(file, t);
}

// The new file made under a hidden name from the start, then renamed over the
// target. False when the copy was gone at the rename.
bool writeNamed(const fs::path& file, const Target& t, std::span<const uint8_t> bytes) {
    const SignalsHeld held;
    std::string temp;
    const Fd fd = createNamed(file, t, temp);
    try {
        writeAndFlush(file, fd.get(), bytes);
    } catch (...) {
        ::unlinkat(t.folder.get(), temp.c_str(), 0);
        throw;
    }
    return renameIntoPlace(file, t, temp);
}

// Removes the copy `name` unless a live writer holds it or it is no regular file.
void removeIfLeft(int folder, const char* name) {
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    const Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!fd.ok() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !sameFile(named, opened))
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    // Locked only now: its writer may have renamed it away in the meantime.
    if (namesFile(folder, name, fd.get())) ::unlinkat(folder, name, 0);
}

// After the rename: the folder's entry for the new name reaches the disk too,
// and copies of the target that killed writers left (between their link and
// their rename) go. Best effort: a folder that cannot be read or flushed keeps
// them.
void settle(const Target& t, Leftovers leftovers) {
    Fd listing(::openat(t.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.ok()) return;
    ::fsync(listing.get());
    if (leftovers == Leftovers::NoneCanBeThere) return;
    DIR* dir = ::fdopendir(listing.get());
    if (dir == nullptr) return;
    listing.release();
    const std::string stem = hiddenStem(t.name);
    while (const dirent* e = ::readdir(dir)) {
        if ((e->d_type == DT_REG || e->d_type == DT_UNKNOWN) && isCopyName(e->d_name, stem))
            removeIfLeft(t.folder.get(), e->d_name);
    }
    ::closedir(dir);
}

}  // namespace

fs::path atomicWriteTarget(const fs::path& file) {
    return resolve(AT_FDCWD, file).path;
}

void writeFileAtomically(const fs::path& file, std::span<const uint8_t> bytes, NewFile how,
                         Leftovers leftovers) {
    writeFileAtomicallyAt(AT_FDCWD, file, bytes, how, leftovers);
}

void writeFileAtomicallyAt(int base, const fs::path& file, std::span<const uint8_t> bytes,
                           NewFile how, Leftovers leftovers) {
    const Target target = resolve(base, file);
    for (int attempt = 1;; ++attempt) {
        if ((how == NewFile::UnnamedFirst && writeUnnamed(file, target, bytes)) ||
            writeNamed(file, target, bytes))
            break;
        if (attempt == kWriteAttempts)
            throw failure(file, "cannot put the new file in place: " + errnoText(ENOENT));
    }
    settle(target, leftovers);
}

void writeFileAtomically(const fs::path& file, std::string_view text, NewFile how,
                         Leftovers leftovers) {
    writeFileAtomically(
        file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        how, leftovers);
}

}  // namespace tamo
