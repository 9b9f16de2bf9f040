// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/PosixDrive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "common/Ascii.h"
#include "common/RegularFile.h"
#include "host/shared/HostTime.h"
#include "platform/dos/Dos.h"

namespace tamo {

namespace {

uint16_t errnoToDos(int e) {
    switch (e) {
        case ENOENT:
            return doserr::kFileNotFound;
        case ENOTDIR:
            return doserr::kPathNotFound;
        case EMFILE:
        case ENFILE:
            return doserr::kTooManyOpenFiles;
        case EBADF:
            return doserr::kInvalidHandle;
        case EINVAL:
            return doserr::kInvalidFunction;
        default:
            return doserr::kAccessDenied;
    }
}

// A descriptor's refusal to be read or written is access denied to DOS.
uint16_t transferError(int e) {
    return e == EBADF ? doserr::kAccessDenied : errnoToDos(e);
}

bool nameStaysInside(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

}  // namespace

PosixDrive::~PosixDrive() {
    for (const auto& [fd, writeDenied] : files_) ::close(fd);
}

void PosixDrive::mapFile(const std::string& name, std::filesystem::path hostFile) {
    mapped_[name] = std::move(hostFile);
    indexes_.erase(DrivePath{});
}

std::optional<std::filesystem::path> PosixDrive::hostPath(const DrivePath& path) const {
    if (path.size() == 1) {
        if (const auto found = mapped_.find(path[0]); found != mapped_.end()) return found->second;
    }
    std::filesystem::path at = root_;
    for (const std::string& name : path) {
        if (!nameStaysInside(name)) return std::nullopt;
        at /= name;
    }
    return at;
}

std::string PosixDrive::hostName(const DrivePath& path) const {
    if (const auto at = hostPath(path)) return at->string();
    std::filesystem::path at = root_;
    for (const std::string& name : path) at /= name;
    return at.string();
}

DriveEntry PosixDrive::entry(const DrivePath& path) {
    DriveEntry out;
    const auto at = hostPath(path);
    struct stat st {};
    if (!at) {
        out.error = doserr::kPathNotFound;
    } else if (::stat(at->c_str(), &st) != 0) {
        out.error = errnoToDos(errno);
    } else {
        out.folder = S_ISDIR(st.st_mode);
        out.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        out.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
        out.changedMicros = localMicrosFromUtc(st.st_mtime);
    }
    return out;
}

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether what is found in a folder stamped `st` after `before` (the real
// clock read before the stamp was taken) holds for good while the stamp stays:
// any change after the stamp was taken stamps the folder anew. A change is stamped with the
// kernel's coarse clock, which lags the real one by a tick (at most 10 ms), cut to the file
// system's grain: nothing on ext4, tmpfs, btrfs and xfs, a second on some, two
// on FAT. So a stamp older than `before` by more than the lag and the grain
// cannot be the stamp of a later change. A stamp with no nanoseconds is taken
// for a coarse file system (or, one time in a thousand million, an exact
// second on a fine one, which only costs a listing more).
bool settledStamp(const struct stat& st, const timespec& before) {
    const timespec& m = st.st_mtim;
    const timespec& c = st.st_ctim;
    const bool coarse = m.tv_nsec == 0 && c.tv_nsec == 0;
    const int64_t marginNanos = coarse ? 3'000'000'000LL : 50'000'000LL;
    const auto nanos = [](const timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
    };
    return std::max(nanos(m), nanos(c)) + marginNanos < nanos(before);
}

}  // namespace

// A folder's index is kept while the folder's stamp stays as it was: the same
// device and inode (not another folder renamed into its place) and the same
// modification and change times to the nanosecond. Adding, removing or
// renaming a name in the folder changes both times, so the next lookup starts
// a new index. An index made while the folder may still change within the
// times' grain (it changed just before) is not trusted: lookups in such a
// folder are answered afresh each time, until one comes long enough after its
// last change.
PosixDrive::FolderIndex* PosixDrive::index(const DrivePath& path) {
    const auto at = hostPath(path);
    if (!at) return nullptr;
    timespec before{};
    ::clock_gettime(CLOCK_REALTIME, &before);
    struct stat st {};
    if (::stat(at->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        indexes_.erase(path);
        return nullptr;
    }
    FolderIndex& index = indexes_[path];
    if (index.settled && index.device == st.st_dev && index.inode == st.st_ino &&
        sameTime(index.modified, st.st_mtim) && sameTime(index.changed, st.st_ctim))
        return &index;
    index = FolderIndex{};
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.modified = st.st_mtim;
    index.changed = st.st_ctim;
    index.settled = settledStamp(st, before);
    return &index;
}

bool PosixDrive::list(const DrivePath& path, FolderIndex& index) const {
    const auto at = hostPath(path);
    DIR* d = at ? ::opendir(at->c_str()) : nullptr;
    if (!d) return false;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    if (path.empty()) {
        for (const auto& [name, host] : mapped_)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    index.byLowerCase.clear();
    index.byLowerCase.reserve(names.size());
    for (const std::string& name : names) index.byLowerCase[lowerAscii(name)].push_back(name);
    index.names = std::move(names);
    index.listed = true;
    return true;
}

namespace {

// A name of more letters than this is looked up in a listing of its folder,
// not by asking for each of its 2^letters spellings (1,024 here, a few
// milliseconds; the name of an 8.3 file has at most 11 letters).
constexpr int kMostProbedLetters = 10;

}  // namespace

std::optional<std::vector<std::string>> PosixDrive::probe(const DrivePath& path,
                                                          const std::string& lowerName) const {
    std::vector<size_t> letters;
    for (size_t i = 0; i < lowerName.size(); ++i)
        if (isAsciiLetter(lowerName[i])) letters.push_back(i);
    if (letters.size() > static_cast<size_t>(kMostProbedLetters)) return std::nullopt;
    std::vector<std::string> found;
    const auto at = hostPath(path);
    if (!at) return found;
    // Each spelling is asked for as a listing would show it: a link, even
    // one that leads nowhere, is a name.
    std::string spelling = lowerName;
    for (uint32_t upper = 0; upper < (1u << letters.size()); ++upper) {
        for (size_t bit = 0; bit < letters.size(); ++bit)
            spelling[letters[bit]] = (upper >> bit & 1) != 0 ? upperAscii(lowerName[letters[bit]])
                                                             : lowerName[letters[bit]];
        struct stat st {};
        if (::fstatat(AT_FDCWD, (*at / spelling).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            found.push_back(spelling);
    }
    if (path.empty()) {
        for (const auto& [name, host] : mapped_)
            if (equalIgnoringCase(name, lowerName) &&
                std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::vector<std::string>> PosixDrive::names(const DrivePath& path) {
    FolderIndex* known = index(path);
    if (!known || (!known->listed && !list(path, *known))) return std::nullopt;
    return known->names;
}

std::optional<std::vector<std::string>> PosixDrive::namesInAnyCase(const DrivePath& folder,
                                                                   const std::string& name) {
    FolderIndex* known = index(folder);
    if (!known) return std::nullopt;
    if (!nameStaysInside(name)) return std::vector<std::string>{};
    const std::string key = lowerAscii(name);
    if (const auto found = known->byLowerCase.find(key); found != known->byLowerCase.end())
        return found->second;
    if (known->listed) return std::vector<std::string>{};
    if (auto probed = probe(folder, key)) return known->byLowerCase[key] = std::move(*probed);
    if (!list(folder, *known)) return std::nullopt;
    const auto found = known->byLowerCase.find(key);
    return found == known->byLowerCase.end() ? std::vector<std::string>{} : found->second;
}

DriveFile PosixDrive::open(const DrivePath& path, DriveAccess access) {
    const auto at = hostPath(path);
    if (!at) return DriveFile{-1, doserr::kPathNotFound, {}};
    const int flags = access == DriveAccess::Read    ? O_RDONLY
                      : access == DriveAccess::Write ? O_WRONLY
                                                     : O_RDWR;
    DriveFile opened;
    // A FIFO or a device would hold a plain open, or its reads, for ever; only
    // a regular file is opened, as a folder cannot be.
    int error = 0;
    const auto openHere = [&](int how) {
        try {
            opened.file = RegularFile(*at, how).release();
            error = 0;
        } catch (const RegularFileError& e) {
            opened.refusedKind = e.kind();
            error = e.error() == 0 ? EACCES : e.error();
        }
    };
    openHere(flags);
    bool writeDenied = false;
    // A file this user may read but not write (an installed library owned by
    // root, a read-only mount) carries no read-only attribute, so DOS would open
    // it for reading and writing. Reading is what programs do with it: open it
    // for reading and deny the writes when they come.
    if (error != 0 && access == DriveAccess::ReadWrite && (error == EACCES || error == EROFS)) {
        openHere(O_RDONLY);
        writeDenied = error == 0;
        if (error != 0) error = EACCES;
    }
    if (error != 0) {
        opened.error = errnoToDos(error);
        return opened;
    }
    files_[opened.file] = writeDenied;
    return opened;
}

DriveAnswer PosixDrive::read(int file, uint8_t* destination, uint16_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(file, destination + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A handle opened for writing only cannot be read.
            return DriveAnswer{0, transferError(errno)};
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return DriveAnswer{static_cast<uint32_t>(done), 0};
}

DriveAnswer PosixDrive::write(int file, const uint8_t* source, uint16_t count) {
    const auto it = files_.find(file);
    if (it != files_.end() && it->second) return DriveAnswer{0, doserr::kAccessDenied};
    if (count == 0) {
        const off_t at = ::lseek(file, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(file, at) != 0)
            return DriveAnswer{0, errno == EINVAL ? doserr::kAccessDenied : transferError(errno)};
        return DriveAnswer{0, 0};
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(file, source + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk is a short count, not an error.
            if (errno == ENOSPC) break;
            // A handle opened for reading only cannot be written.
            return DriveAnswer{0, transferError(errno)};
        }
        done += static_cast<size_t>(n);
    }
    return DriveAnswer{static_cast<uint32_t>(done), 0};
}

DriveAnswer PosixDrive::seek(int file, uint8_t method, int32_t distance) {
    const int whence = method == dosseek::kFromStart     ? SEEK_SET
                       : method == dosseek::kFromCurrent ? SEEK_CUR
                                                         : SEEK_END;
    const off_t at = ::lseek(file, distance, whence);
    // A position before the start of the file is refused rather than wrapped.
    if (at < 0) return DriveAnswer{0, doserr::kInvalidFunction};
    return DriveAnswer{static_cast<uint32_t>(at), 0};
}

void PosixDrive::close(int file) {
    if (files_.erase(file) != 0) ::close(file);
}

namespace {

// Whether `folder` holds the library, under any letter case (DOS names
// resolve so), asked as the DOS asks the drive.
bool holdsLibrary(const std::filesystem::path& folder, std::string_view libraryName) {
    PosixDrive drive(folder);
    const std::string name(libraryName);
    const auto spelled = drive.namesInAnyCase({}, name);
    return drive.entry({name}).error == 0 || (spelled && !spelled->empty());
}

}  // namespace

std::vector<std::filesystem::path> libraryFolders(
    const std::filesystem::path& runFolder,
    const std::optional<std::filesystem::path>& programFile) {
    std::vector<std::filesystem::path> folders{runFolder};
    if (programFile) {
        folders.push_back(programFile->parent_path());
        folders.push_back(programFile->parent_path().parent_path() / "share" / "tamo");
    }
    return folders;
}

std::filesystem::path driveFolder(const std::filesystem::path& runFolder,
                                  const std::optional<std::filesystem::path>& programFile,
                                  std::string_view libraryName) {
    for (const std::filesystem::path& folder : libraryFolders(runFolder, programFile))
        if (holdsLibrary(folder, libraryName)) return folder;
    return runFolder;
}

}  // namespace tamo
