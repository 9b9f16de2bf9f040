// SPDX-License-Identifier: GPL-2.0-or-later
#include "ExtractStaging.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "Commands.h"
#include "common/AtomicFile.h"

namespace tamo::gsltool {

namespace fs = std::filesystem;

namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kHiddenLetters = 6;
constexpr int kNameAttempts = 100;

std::string errnoText(int error) {
    return std::strerror(error);
}

bool isHiddenName(std::string_view name) {
    const std::string_view prefix = ExtractStaging::kPrefix;
    if (name.size() != prefix.size() + kHiddenLetters || !name.starts_with(prefix)) return false;
    for (const char c : name.substr(prefix.size()))
        if (std::string_view(kLetters).find(c) == std::string_view::npos) return false;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in `folder` is, not followed, what `fd` has open.
bool names(int folder, const std::string& name, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &opened) == 0 && sameFile(named, opened);
}

Fd openFolder(int base, const char* name, int flags = 0) {
    return Fd(::openat(base, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
}

void lock(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Every name in `folder` but . and .., read through a descriptor of its own.
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> out;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return out;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") out.emplace_back(n);
    }
    ::closedir(dir);
    return out;
}

// The files in `folder` (an extract's hidden folder holds nothing else).
void emptyFolder(int folder) {
    for (const std::string& n : namesIn(folder)) ::unlinkat(folder, n.c_str(), 0);
}

}  // namespace

void sweepKilledExtracts(int folder, const std::string& keep) {
    for (const std::string& n : namesIn(folder)) {
        if (n == keep || !isHiddenName(n)) continue;
        struct stat st {};
        if (::fstatat(folder, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const Fd left = openFolder(folder, n.c_str(), O_NOFOLLOW);
        if (!left.ok() || !names(folder, n, left.get())) continue;
        // A live run holds its folder's lock for as long as it lives.
        if (::flock(left.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Locked only now: the name may have been given to another folder meanwhile.
        if (!names(folder, n, left.get())) continue;
        emptyFolder(left.get());
        ::unlinkat(folder, n.c_str(), AT_REMOVEDIR);
    }
}

ExtractStaging::ExtractStaging(const fs::path& dir)
    : dir_(dir.has_filename() ? dir : dir.parent_path()) {
    const fs::path leaf = dir_.filename();
    if (dir_.empty() || leaf == "." || leaf == "..")
        throw ToolError(dir.string() + ": names no folder to make");
    base_ = openFolder(AT_FDCWD, dir_.c_str());
    if (base_.ok()) {
        existed_ = true;
    } else if (errno == ENOTDIR) {
        throw ToolError(dir_.string() + " is not a folder");
    } else if (errno != ENOENT) {
        throw ToolError(dir_.string() + ": " + errnoText(errno));
    } else {
        // Missing folders above the destination are made, and go again on a failure.
        std::error_code ec;
        for (fs::path up = dir_.parent_path(); !up.empty() && !fs::exists(up, ec);
             up = up.parent_path()) {
            made_.push_back(up);
            if (up == up.parent_path()) break;
        }
        const fs::path up = dir_.has_parent_path() ? dir_.parent_path() : fs::path(".");
        fs::create_directories(up, ec);
        if (!ec) base_ = openFolder(AT_FDCWD, up.c_str());
        if (ec || !base_.ok()) {
            const std::string why = ec ? ec.message() : errnoText(errno);
            for (const fs::path& folder : made_) ::rmdir(folder.c_str());
            throw ToolError(up.string() + ": " + why);
        }
    }
    try {
        makeHidden();
    } catch (...) {
        for (const fs::path& folder : made_) ::rmdir(folder.c_str());
        throw;
    }
    sweepKilledExtracts(base_.get(), hiddenName_);
}

// A fresh folder of this user's under a name free when it is taken, opened
// without following a link, locked, and still under that name once locked (a
// sweep of another run may have come between the two and removed it).
void ExtractStaging::makeHidden() {
    std::minstd_rand pick{std::random_device{}()};
    const std::string where = existed_                 ? dir_.string()
                              : dir_.has_parent_path() ? dir_.parent_path().string()
                                                       : std::string(".");
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = kPrefix;
        for (size_t i = 0; i < kHiddenLetters; ++i)
            name += kLetters[pick() % (sizeof kLetters - 1)];
        if (::mkdirat(base_.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            throw ToolError("cannot make a scratch folder in " + where + ": " + errnoText(errno));
        }
        Fd folder = openFolder(base_.get(), name.c_str(), O_NOFOLLOW);
        struct stat st {};
        if (!folder.ok() || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid() ||
            st.st_nlink != 2 || !namesIn(folder.get()).empty()) {
            // Not the folder just made: its name was given to something else meanwhile.
            throw ToolError((fs::path(where) / name).string() +
                            ": the folder made for the run was replaced; nothing was written");
        }
        lock(folder.get());
        if (!names(base_.get(), name, folder.get())) continue;
        hidden_ = std::move(folder);
        hiddenName_ = std::move(name);
        return;
    }
    throw ToolError("cannot make a scratch folder in " + where + ": every name tried is taken");
}

ExtractStaging::~ExtractStaging() {
    if (done_) return;
    removeHidden();
    for (const fs::path& folder : made_) ::rmdir(folder.c_str());
}

void ExtractStaging::removeHidden() {
    if (!hidden_.ok()) return;
    for (const std::string& n : written_) ::unlinkat(hidden_.get(), n.c_str(), 0);
    written_.clear();
    // Only the folder this run made, wherever its name now is.
    if (hiddenStillNamed()) ::unlinkat(base_.get(), hiddenName_.c_str(), AT_REMOVEDIR);
}

bool ExtractStaging::hiddenStillNamed() const {
    return names(base_.get(), hiddenName_, hidden_.get());
}

void ExtractStaging::write(const std::string& name, std::span<const uint8_t> bytes) {
    const std::string shown = (dir_ / name).string();
    const Fd fd(::openat(hidden_.get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.ok() && errno == ENOENT)
        throw ToolError(dir_.string() +
                        ": the folder made for the run was removed or replaced;"
                        " nothing was put in place");
    if (!fd.ok()) throw ToolError(shown + ": cannot write: " + errnoText(errno));
    written_.push_back(name);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw ToolError(shown + ": cannot write: " + errnoText(n < 0 ? errno : EIO));
        done += static_cast<size_t>(n);
    }
}

void ExtractStaging::commit(const SignalsHeld& held) {
    if (held.pending()) throw ToolError("stopped by a signal");
    // One flush for the whole run: syncfs writes back every dirty file of the
    // hidden folder's file system, their inodes and the folder's names, and
    // waits for it, where an fsync a file would wait for each file's own
    // write-back and journal commit in turn (8,000 flushes for 4,000
    // entries). It answers an error of any write-back of that file system
    // since the hidden folder was opened, before its first file (Linux 5.8
    // and later), so a file that did not reach the disk fails the run here,
    // before anything is put in place.
    if (::syncfs(hidden_.get()) != 0)
        throw ToolError(dir_.string() + ": cannot write: " + errnoText(errno));
    if (!existed_) {
        commitNew();
        return;
    }
    commitInto(base_.get());
}

// The hidden folder becomes the destination, if its name is still free.
void ExtractStaging::commitNew() {
    const std::string leaf = dir_.filename().string();
    if (!hiddenStillNamed())
        throw ToolError(dir_.string() +
                        ": the folder made for the run was moved or replaced;"
                        " nothing was put in place");
    if (::renameat2(base_.get(), hiddenName_.c_str(), base_.get(), leaf.c_str(),
                    RENAME_NOREPLACE) == 0) {
        if (!names(base_.get(), leaf, hidden_.get())) {
            // Something else was put under the hidden name between the look and
            // the rename, and was renamed: the run's files go, unseen by anyone.
            emptyFolder(hidden_.get());
            written_.clear();
            done_ = true;
            throw ToolError(dir_.string() +
                            ": the folder made for the run was replaced;"
                            " nothing was put in place");
        }
        // A new folder gets the mode the umask gives one, as mkdir would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(hidden_.get(), 0777 & ~mask);
        ::fsync(base_.get());
        done_ = true;
        return;
    }
    if (errno != EEXIST && errno != ENOTEMPTY)
        throw ToolError(dir_.string() + ": " + errnoText(errno));
    // A folder has come under the destination's name meanwhile: file by file.
    const Fd dest = openFolder(base_.get(), leaf.c_str());
    if (!dest.ok()) throw ToolError(dir_.string() + ": " + errnoText(errno));
    commitInto(dest.get());
}

// The files renamed from the hidden folder into `dest` one by one; a link
// there is followed, as every output's is, and its end written.
void ExtractStaging::commitInto(int dest) {
    for (const std::string& name : written_) {
        const std::string shown = (dir_ / name).string();
        struct stat st {};
        if (::fstatat(dest, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            const Fd staged(
                ::openat(hidden_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            struct stat size {};
            if (!staged.ok() || ::fstat(staged.get(), &size) != 0)
                throw ToolError(shown + ": " + errnoText(errno));
            std::vector<uint8_t> bytes(static_cast<size_t>(size.st_size));
            if (::pread(staged.get(), bytes.data(), bytes.size(), 0) !=
                static_cast<ssize_t>(bytes.size()))
                throw ToolError(shown + ": cannot read the file written: " + errnoText(errno));
            try {
                writeFileAtomicallyAt(dest, name, bytes);
            } catch (const FileWriteError& e) {
                // The writer names the file as it was given: here, inside `dest`.
                std::string what = e.what();
                if (what.starts_with(name)) what.replace(0, name.size(), shown);
                throw ToolError(what);
            }
        } else if (::renameat(hidden_.get(), name.c_str(), dest, name.c_str()) != 0) {
            throw ToolError(shown + ": " + errnoText(errno));
        }
    }
    ::fsync(dest);
    // What is left in the hidden folder (the copies written where links led) is the run's own.
    emptyFolder(hidden_.get());
    written_.clear();
    removeHidden();
    done_ = true;
}

}  // namespace tamo::gsltool
