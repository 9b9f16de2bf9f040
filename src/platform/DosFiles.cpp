// DOS handle-based files over POSIX: names resolved case-insensitively, handles
// from 5 up, the read-only attribute from the mode bits, find-first, and the
// device-fault seam that raises interrupt 24h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/Ascii.h"
#include "common/RegularFile.h"
#include "common/Word16.h"
#include "platform/Dos.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

// DOS keeps 20 handles a process; 0-4 are the standard devices.
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kHandleLimit = 20;

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The entry of `dir` named `name` in any letter case: an exact match first.
std::optional<std::string> findEntry(const std::filesystem::path& dir, const std::string& name) {
    struct stat st {};
    if (::lstat((dir / name).c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(d)) {
        if (equalIgnoringCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool isDirectory(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// DOS attributes of a host file: no write bit for anyone is read-only, a dot
// name is hidden, a directory is a directory, other files carry the archive bit.
uint8_t attributesOf(const struct stat& st, std::string_view name) {
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= dosattr::kDirectory;
    else
        attr |= dosattr::kArchive;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= dosattr::kReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= dosattr::kHidden;
    return attr;
}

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

// Matches one name field against a pattern field: '*' takes any run, '?' one
// character or nothing at the field's end.
bool matchField(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (matchField(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    if (pattern[0] == '?') {
        if (name.empty()) return matchField(pattern.substr(1), name);
        return matchField(pattern.substr(1), name.substr(1)) || matchField(pattern.substr(1), name);
    }
    if (name.empty() || lowerAscii(pattern[0]) != lowerAscii(name[0])) return false;
    return matchField(pattern.substr(1), name.substr(1));
}

void splitExtension(std::string_view name, std::string_view& base, std::string_view& ext) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        base = name;
        ext = {};
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

// DOS matching: name and extension separately, so "*.*" matches every name and
// "*" only names without an extension.
bool matchDosPattern(std::string_view pattern, std::string_view name) {
    std::string_view pb, pe, nb, ne;
    splitExtension(pattern, pb, pe);
    splitExtension(name, nb, ne);
    return matchField(pb, nb) && matchField(pe, ne);
}

}  // namespace

ResolvedName resolveDosName(const std::filesystem::path& cwd, std::string_view name) {
    ResolvedName out;
    if (name.size() >= 2 && name[1] == ':') {
        // Only drive C: exists.
        if (lowerAscii(name[0]) != 'c') {
            out.error = doserr::kInvalidDrive;
            return out;
        }
        name.remove_prefix(2);
    }
    const bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
    std::filesystem::path at = absolute ? std::filesystem::path("/") : cwd;
    const std::vector<std::string> parts = splitComponents(name);
    if (parts.empty()) {
        if (absolute) {
            out.path = at;
            out.exists = true;
            return out;
        }
        out.error = doserr::kFileNotFound;
        return out;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const std::string& part = parts[i];
        if (part == ".") continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        if (!last && !isDirectory(at)) {
            out.error = doserr::kPathNotFound;
            return out;
        }
        const std::optional<std::string> entry = findEntry(at, part);
        if (!entry) {
            if (!last || !isDirectory(at)) {
                out.error = doserr::kPathNotFound;
                return out;
            }
            out.path = at / part;
            out.exists = false;
            out.error = doserr::kFileNotFound;
            return out;
        }
        at /= *entry;
    }
    out.path = at;
    out.exists = true;
    return out;
}

Dos::Dos(Pc& pc) : pc_(pc) {
    cwd_ = pc.config().workingDirectory;
}

Dos::~Dos() {
    for (const auto& [handle, file] : files_) ::close(file.fd);
}

DosResult Dos::fail(uint16_t error) {
    extendedError_ = error;
    return DosResult{true, error};
}

bool Dos::faultHere(DosResult& result, bool writing, bool dataArea) {
    if (!fault_) return false;
    if (--fault_->countdown > 0) return false;
    const Fault fault = *fault_;
    fault_.reset();
    if (!fault.critical) {
        result = fail(fault.dosError);
        extendedError_ = fault.extendedError;
        return true;
    }
    // The handler may ask 59h for the extended error, so it is in place first.
    extendedError_ = fault.extendedError;
    Registers regs;
    // AH: bit 7 clear = a disk error; bits 3-5 = fail, retry and ignore allowed;
    // bits 1-2 = the area (2 directory, 3 data); bit 0 = a write. AL = the drive (C: = 2).
    uint8_t ah = 0x38 | (dataArea ? 0x06 : 0x04) | (writing ? 0x01 : 0x00);
    regs.ax = static_cast<uint16_t>((ah << 8) | 0x02);
    regs.di = fault.criticalCode;  // the high byte of DI is undefined; DOS leaves it 0 here
    regs.bp = 0x0070;              // BP:SI = the device header of the block driver
    regs.si = 0x0000;
    pc_.interrupts().raise(intvec::kCriticalError, regs);
    lastCriticalAction_ = regs.al();
    // Whatever the handler answers, the request gives up: "fail on int 24h".
    result = DosResult{true, doserr::kFailOnInt24};
    extendedError_ = fault.extendedError;
    return true;
}

void Dos::injectDeviceFault(uint8_t criticalCode, uint16_t extendedError, int requests) {
    fault_ = Fault{requests < 1 ? 1 : requests, true, criticalCode, 0, extendedError};
}

void Dos::injectError(uint16_t dosError, uint16_t extendedError, int requests) {
    fault_ = Fault{requests < 1 ? 1 : requests, false, 0, dosError, extendedError};
}

void Dos::injectShortRead(uint16_t bytes, int reads) {
    shortRead_ = ShortRead{reads < 1 ? 1 : reads, bytes};
}

void Dos::mapFile(std::string_view dosName, std::filesystem::path hostPath) {
    mapped_[upperAscii(dosName)] = std::move(hostPath);
}

ResolvedName Dos::resolve(std::string_view name) const {
    const auto found = mapped_.find(upperAscii(name));
    if (found == mapped_.end()) return resolveDosName(cwd_, name);
    return ResolvedName{found->second, 0, true};
}

DosResult Dos::open(std::string_view name, uint8_t mode) {
    DosResult r;
    refusedKind_.clear();
    if (faultHere(r, false, false)) return r;
    const uint8_t access = mode & 7;
    // Access modes: 0 read, 1 write, 2 read and write; the sharing bits are not enforced.
    if (access > 2) return fail(doserr::kInvalidAccessCode);
    const ResolvedName resolved = resolve(name);
    if (resolved.error != 0) return fail(resolved.error);
    struct stat st {};
    if (::stat(resolved.path.c_str(), &st) != 0) return fail(errnoToDos(errno));
    // A directory cannot be opened as a file.
    if (S_ISDIR(st.st_mode)) return fail(doserr::kAccessDenied);
    // The read-only attribute refuses writing even to root.
    if (access != 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return fail(doserr::kAccessDenied);
    uint16_t handle = kFirstFileHandle;
    while (files_.count(handle)) ++handle;
    if (handle >= kHandleLimit) return fail(doserr::kTooManyOpenFiles);
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    OpenFile file;
    // A FIFO or a device would hold a plain open, or its reads, for ever; only
    // a regular file is opened, as a folder cannot be.
    const auto openHere = [&](int how) {
        try {
            file.fd = RegularFile(resolved.path, how).release();
            return 0;
        } catch (const RegularFileError& e) {
            refusedKind_ = e.kind();
            return e.error() == 0 ? EACCES : e.error();
        }
    };
    int error = openHere(flags);
    // A file this user may read but not write (an installed library owned by
    // root, a read-only mount) carries no read-only attribute, so DOS would open
    // it for reading and writing. Reading is what programs do with it: open it
    // for reading and deny the writes when they come.
    if (error != 0 && access == 2 && (error == EACCES || error == EROFS)) {
        error = openHere(O_RDONLY);
        file.writeDenied = error == 0;
        if (error != 0) error = EACCES;
    }
    if (error != 0) return fail(errnoToDos(error));
    files_[handle] = file;
    return DosResult{false, handle};
}

DosResult Dos::close(uint16_t handle) {
    auto it = files_.find(handle);
    const bool deviceFault = fault_ && fault_->critical && fault_->countdown <= 1;
    DosResult r;
    if (faultHere(r, false, false)) {
        // The handle is given up even when the device fails: a failed close
        // must not leave a file open that nobody can close any more.
        if (deviceFault && it != files_.end()) {
            ::close(it->second.fd);
            files_.erase(it);
        }
        return r;
    }
    if (it == files_.end()) return fail(doserr::kInvalidHandle);
    ::close(it->second.fd);
    files_.erase(it);
    return DosResult{false, 0};
}

DosResult Dos::read(uint16_t handle, uint8_t* destination, uint16_t count) {
    DosResult r;
    if (faultHere(r, false, true)) return r;
    auto it = files_.find(handle);
    if (it == files_.end()) return fail(doserr::kInvalidHandle);
    if (shortRead_ && --shortRead_->countdown <= 0) {
        count = std::min(count, shortRead_->bytes);
        shortRead_.reset();
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(it->second.fd, destination + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A handle opened for writing only cannot be read.
            return fail(errno == EBADF ? doserr::kAccessDenied : errnoToDos(errno));
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return DosResult{false, static_cast<uint32_t>(done)};
}

DosResult Dos::write(uint16_t handle, const uint8_t* source, uint16_t count) {
    DosResult r;
    if (faultHere(r, true, true)) return r;
    auto it = files_.find(handle);
    if (it == files_.end()) return fail(doserr::kInvalidHandle);
    if (it->second.writeDenied) return fail(doserr::kAccessDenied);
    const int fd = it->second.fd;
    if (count == 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(fd, at) != 0)
            return fail(errno == EBADF || errno == EINVAL ? doserr::kAccessDenied
                                                          : errnoToDos(errno));
        return DosResult{false, 0};
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, source + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk is a short count, not an error.
            if (errno == ENOSPC) break;
            // A handle opened for reading only cannot be written.
            return fail(errno == EBADF ? doserr::kAccessDenied : errnoToDos(errno));
        }
        done += static_cast<size_t>(n);
    }
    return DosResult{false, static_cast<uint32_t>(done)};
}

DosResult Dos::seek(uint16_t handle, uint8_t method, int32_t distance) {
    DosResult r;
    if (faultHere(r, false, true)) return r;
    auto it = files_.find(handle);
    if (it == files_.end()) return fail(doserr::kInvalidHandle);
    if (method > dosseek::kFromEnd) return fail(doserr::kInvalidFunction);
    const int whence = method == dosseek::kFromStart     ? SEEK_SET
                       : method == dosseek::kFromCurrent ? SEEK_CUR
                                                         : SEEK_END;
    const off_t at = ::lseek(it->second.fd, distance, whence);
    // A position before the start of the file is refused rather than wrapped.
    if (at < 0) return fail(doserr::kInvalidFunction);
    return DosResult{false, static_cast<uint32_t>(at)};
}

DosResult Dos::attributes(std::string_view name) {
    DosResult r;
    if (faultHere(r, false, false)) return r;
    const ResolvedName resolved = resolve(name);
    if (resolved.error != 0) return fail(resolved.error);
    struct stat st {};
    if (::stat(resolved.path.c_str(), &st) != 0) return fail(errnoToDos(errno));
    return DosResult{false, attributesOf(st, resolved.path.filename().string())};
}

DosResult Dos::findFirst(std::string_view pattern, uint8_t attributeMask) {
    DosResult r;
    if (faultHere(r, false, false)) return r;
    // Split off the last component, the only one that may hold wildcards.
    size_t cut = pattern.find_last_of("\\/");
    std::string_view dirPart, filePart;
    if (cut == std::string_view::npos) {
        if (pattern.size() >= 2 && pattern[1] == ':') {
            dirPart = pattern.substr(0, 2);
            filePart = pattern.substr(2);
        } else {
            filePart = pattern;
        }
    } else {
        dirPart = pattern.substr(0, cut + 1);
        filePart = pattern.substr(cut + 1);
    }
    std::filesystem::path dir = cwd_;
    if (!dirPart.empty()) {
        const std::string dirName = std::string(dirPart) + ".";
        const ResolvedName resolved = resolveDosName(cwd_, dirName);
        if (resolved.error == doserr::kInvalidDrive) return fail(doserr::kInvalidDrive);
        if (resolved.error != 0 || !isDirectory(resolved.path)) return fail(doserr::kPathNotFound);
        dir = resolved.path;
    } else if (!isDirectory(dir)) {
        return fail(doserr::kPathNotFound);
    }
    if (filePart.empty()) return fail(doserr::kNoMoreFiles);

    DIR* d = ::opendir(dir.c_str());
    if (!d) return fail(doserr::kPathNotFound);
    // Hidden, system and directory entries match only when the mask names them;
    // ordinary, read-only and archive files always match.
    const uint8_t special = dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory;
    std::map<std::string, std::filesystem::path> names;  // name -> host file
    while (dirent* e = ::readdir(d)) names.emplace(e->d_name, dir / e->d_name);
    ::closedir(d);
    if (dirPart.empty()) {
        for (const auto& [name, host] : mapped_) names[name] = host;
    }
    for (const auto& [name, host] : names) {
        if (name == "." || name == "..") continue;
        if (!matchDosPattern(filePart, name)) continue;
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) continue;
        const uint8_t attr = attributesOf(st, name);
        if ((attr & special & ~attributeMask) != 0) continue;
        if (dta_) {
            std::memset(dta_, 0, 43);
            // 0-20: the search state DOS keeps for find-next (drive, template, mask).
            dta_[0] = 3;  // drive C:, counted from 1
            dta_[12] = attributeMask;
            dta_[21] = attr;
            std::tm tm{};
            const time_t mtime = st.st_mtime;
            localtime_r(&mtime, &tm);
            const int year = tm.tm_year + 1900;
            storeLe16(dta_ + 22, static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) |
                                                       (tm.tm_sec / 2)));
            // A directory entry's year is 7 bits counted from 1980: 1980 to 2107.
            constexpr int kFirstFileYear = 1980, kLastFileYear = 2107;
            const int dosYear = year < kFirstFileYear  ? 0
                                : year > kLastFileYear ? kLastFileYear - kFirstFileYear
                                                       : year - kFirstFileYear;
            storeLe16(dta_ + 24,
                      static_cast<uint16_t>((dosYear << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday));
            const uint32_t size =
                st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
            storeLe16(dta_ + 26, static_cast<uint16_t>(size & 0xFFFF));
            storeLe16(dta_ + 28, static_cast<uint16_t>(size >> 16));
            // 30-42: the name in capitals, at most 12 characters and a zero.
            for (size_t i = 0; i < name.size() && i < 12; ++i)
                dta_[30 + i] = static_cast<uint8_t>(upperAscii(name[i]));
        }
        return DosResult{false, 0};
    }
    return fail(doserr::kFileNotFound);
}

}  // namespace tamo
