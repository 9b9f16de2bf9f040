// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/PosixDrive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/Ascii.h"
#include "common/RegularFile.h"
#include "host/HostTime.h"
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

std::optional<std::vector<std::string>> PosixDrive::names(const DrivePath& path) {
    const auto at = hostPath(path);
    if (!at) return std::nullopt;
    DIR* d = ::opendir(at->c_str());
    if (!d) return std::nullopt;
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
    return names;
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
// resolve so).
bool holdsLibrary(const std::filesystem::path& folder, std::string_view libraryName) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (equalIgnoringCase(entry.path().filename().string(), libraryName)) return true;
    return false;
}

}  // namespace

std::filesystem::path driveFolder(const std::filesystem::path& runFolder,
                                  const std::optional<std::filesystem::path>& programFile,
                                  std::string_view libraryName) {
    if (holdsLibrary(runFolder, libraryName) || !programFile) return runFolder;
    const std::filesystem::path installed =
        programFile->parent_path().parent_path() / "share" / "tamo";
    return holdsLibrary(installed, libraryName) ? installed : runFolder;
}

}  // namespace tamo
