// SPDX-License-Identifier: GPL-2.0-or-later
// DOS handle-based files on the host's drive: names resolved case-insensitively
// and never above the root, handles from 5 up, the read-only and hidden
// attributes, find-first, and the device-fault seam that raises interrupt 24h.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "common/Ascii.h"
#include "common/Word16.h"
#include "platform/Pc.h"
#include "platform/dos/Dos.h"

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

// DOS attributes of a drive entry: no write bit for anyone is read-only, a dot
// name is hidden, a directory is a directory, other files carry the archive bit.
uint8_t attributesOf(const DriveEntry& entry, std::string_view name) {
    uint8_t attr = entry.folder ? dosattr::kDirectory : dosattr::kArchive;
    if (entry.readOnly) attr |= dosattr::kReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= dosattr::kHidden;
    return attr;
}

std::string_view lastName(const DrivePath& path) {
    return path.empty() ? std::string_view() : std::string_view(path.back());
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

std::optional<std::vector<std::string>> Dos::candidates(const DrivePath& folder,
                                                        std::string_view pattern) {
    if (pattern.find_first_of("*?") != std::string_view::npos) return drive_.names(folder);
    // Without wildcards only a name of the same base and extension matches:
    // the pattern itself, or with an empty extension its base with or
    // without the dot ("ABC" and "ABC." match each other).
    std::string_view base, ext;
    splitExtension(pattern, base, ext);
    std::vector<std::string> spellings{std::string(pattern)};
    if (ext.empty()) spellings = {std::string(base), std::string(base) + "."};
    std::vector<std::string> names;
    for (const std::string& spelling : spellings) {
        if (spelling.empty() || spelling == ".") continue;
        const std::optional<std::vector<std::string>> found =
            drive_.namesInAnyCase(folder, spelling);
        if (!found) return std::nullopt;
        names.insert(names.end(), found->begin(), found->end());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::optional<std::string> Dos::findEntry(const DrivePath& folder, const std::string& name) {
    DrivePath exact = folder;
    exact.push_back(name);
    if (drive_.entry(exact).error == 0) return name;
    const std::optional<std::vector<std::string>> names = drive_.namesInAnyCase(folder, name);
    if (!names || names->empty()) return std::nullopt;
    return names->front();
}

bool Dos::isFolder(const DrivePath& path) {
    const DriveEntry entry = drive_.entry(path);
    return entry.error == 0 && entry.folder;
}

Dos::ResolvedName Dos::resolve(std::string_view name) {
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
    // The current directory is the root: nothing here changes it.
    DrivePath at;
    const std::vector<std::string> parts = splitComponents(name);
    if (parts.empty()) {
        if (!absolute) out.error = doserr::kFileNotFound;
        return out;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const std::string& part = parts[i];
        if (part == ".") continue;
        if (part == "..") {
            // Nothing lies above the root, as no folder of that name exists.
            if (at.empty()) {
                out.error = doserr::kPathNotFound;
                return out;
            }
            at.pop_back();
            continue;
        }
        if (!last && !isFolder(at)) {
            out.error = doserr::kPathNotFound;
            return out;
        }
        const std::optional<std::string> entry = findEntry(at, part);
        if (!entry) {
            out.error = !last || !isFolder(at) ? doserr::kPathNotFound : doserr::kFileNotFound;
            return out;
        }
        at.push_back(*entry);
    }
    out.path = std::move(at);
    return out;
}

std::string Dos::hostNameOf(std::string_view name) {
    const ResolvedName resolved = resolve(name);
    return drive_.hostName(resolved.error == 0 ? resolved.path : DrivePath{std::string(name)});
}

Dos::Dos(Pc& pc) : drive_(pc.drive()), pc_(pc) {}

Dos::~Dos() {
    for (const auto& [handle, file] : files_) drive_.close(file);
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

DosResult Dos::open(std::string_view name, uint8_t mode) {
    DosResult r;
    refusedKind_.clear();
    if (faultHere(r, false, false)) return r;
    const uint8_t access = mode & 7;
    // Access modes: 0 read, 1 write, 2 read and write; the sharing bits are not enforced.
    if (access > 2) return fail(doserr::kInvalidAccessCode);
    const ResolvedName resolved = resolve(name);
    if (resolved.error != 0) return fail(resolved.error);
    const DriveEntry entry = drive_.entry(resolved.path);
    if (entry.error != 0) return fail(entry.error);
    // A directory cannot be opened as a file.
    if (entry.folder) return fail(doserr::kAccessDenied);
    // The read-only attribute refuses writing even to root.
    if (access != 0 && entry.readOnly) return fail(doserr::kAccessDenied);
    uint16_t handle = kFirstFileHandle;
    while (files_.count(handle)) ++handle;
    if (handle >= kHandleLimit) return fail(doserr::kTooManyOpenFiles);
    const DriveFile opened = drive_.open(resolved.path, access == 0   ? DriveAccess::Read
                                                        : access == 1 ? DriveAccess::Write
                                                                      : DriveAccess::ReadWrite);
    refusedKind_ = opened.refusedKind;
    if (opened.error != 0) return fail(opened.error);
    files_[handle] = opened.file;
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
            drive_.close(it->second);
            files_.erase(it);
        }
        return r;
    }
    if (it == files_.end()) return fail(doserr::kInvalidHandle);
    drive_.close(it->second);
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
    const DriveAnswer read = drive_.read(it->second, destination, count);
    if (read.error != 0) return fail(read.error);
    return DosResult{false, read.value};
}

DosResult Dos::write(uint16_t handle, const uint8_t* source, uint16_t count) {
    DosResult r;
    if (faultHere(r, true, true)) return r;
    auto it = files_.find(handle);
    if (it == files_.end()) return fail(doserr::kInvalidHandle);
    const DriveAnswer written = drive_.write(it->second, source, count);
    if (written.error != 0) return fail(written.error);
    return DosResult{false, written.value};
}

DosResult Dos::seek(uint16_t handle, uint8_t method, int32_t distance) {
    DosResult r;
    if (faultHere(r, false, true)) return r;
    auto it = files_.find(handle);
    if (it == files_.end()) return fail(doserr::kInvalidHandle);
    if (method > dosseek::kFromEnd) return fail(doserr::kInvalidFunction);
    const DriveAnswer at = drive_.seek(it->second, method, distance);
    if (at.error != 0) return fail(at.error);
    return DosResult{false, at.value};
}

DosResult Dos::attributes(std::string_view name) {
    DosResult r;
    if (faultHere(r, false, false)) return r;
    const ResolvedName resolved = resolve(name);
    if (resolved.error != 0) return fail(resolved.error);
    const DriveEntry entry = drive_.entry(resolved.path);
    if (entry.error != 0) return fail(entry.error);
    return DosResult{false, attributesOf(entry, lastName(resolved.path))};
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
    DrivePath dir;
    if (!dirPart.empty()) {
        const ResolvedName resolved = resolve(std::string(dirPart) + ".");
        if (resolved.error == doserr::kInvalidDrive) return fail(doserr::kInvalidDrive);
        if (resolved.error != 0 || !isFolder(resolved.path)) return fail(doserr::kPathNotFound);
        dir = resolved.path;
    } else if (!isFolder(dir)) {
        return fail(doserr::kPathNotFound);
    }
    if (filePart.empty()) return fail(doserr::kNoMoreFiles);

    const std::optional<std::vector<std::string>> names = candidates(dir, filePart);
    if (!names) return fail(doserr::kPathNotFound);
    // Hidden, system and directory entries match only when the mask names them;
    // ordinary, read-only and archive files always match.
    const uint8_t special = dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory;
    for (const std::string& name : *names) {
        if (!matchDosPattern(filePart, name)) continue;
        DrivePath path = dir;
        path.push_back(name);
        const DriveEntry entry = drive_.entry(path);
        if (entry.error != 0) continue;
        const uint8_t attr = attributesOf(entry, name);
        if ((attr & special & ~attributeMask) != 0) continue;
        if (dta_) {
            std::memset(dta_, 0, 43);
            // 0-20: the search state DOS keeps for find-next (drive, template, mask).
            dta_[0] = 3;  // drive C:, counted from 1
            dta_[12] = attributeMask;
            dta_[21] = attr;
            const CivilTime changed = civilFromMicros(entry.changedMicros);
            storeLe16(dta_ + 22,
                      static_cast<uint16_t>((changed.hour << 11) | (changed.minute << 5) |
                                            (changed.second / 2)));
            // A directory entry's year is 7 bits counted from 1980: 1980 to 2107.
            constexpr int kFirstFileYear = 1980, kLastFileYear = 2107;
            const int dosYear = changed.year < kFirstFileYear  ? 0
                                : changed.year > kLastFileYear ? kLastFileYear - kFirstFileYear
                                                               : changed.year - kFirstFileYear;
            storeLe16(dta_ + 24,
                      static_cast<uint16_t>((dosYear << 9) | (changed.month << 5) | changed.day));
            storeLe16(dta_ + 26, static_cast<uint16_t>(entry.size & 0xFFFF));
            storeLe16(dta_ + 28, static_cast<uint16_t>(entry.size >> 16));
            // 30-42: the name in capitals, at most 12 characters and a zero.
            for (size_t i = 0; i < name.size() && i < 12; ++i)
                dta_[30 + i] = static_cast<uint8_t>(upperAscii(name[i]));
        }
        return DosResult{false, 0};
    }
    return fail(doserr::kFileNotFound);
}

}  // namespace tamo
