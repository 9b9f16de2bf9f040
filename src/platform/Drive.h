// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Drive C: as the host lends it to the emulated DOS. The DOS keeps the DOS
// rules (names in any letter case, "." and "..", handles, attributes, the
// directory entry's date format) and only asks; the host answers from its own
// files (host/PosixDrive) and cannot be asked for anything above the root.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamo {

// A place on the drive: the names from the root down, each spelled as the
// drive spells it. Never "." or "..", which the DOS has resolved before asking;
// empty for the root itself.
using DrivePath = std::vector<std::string>;

// What the drive tells of one file or folder.
struct DriveEntry {
    uint16_t error = 0;  // the DOS error when there is nothing to tell; the rest is then unset
    bool folder = false;
    bool readOnly = false;  // nobody may write it
    uint32_t size = 0;      // bytes, at most FFFFFFFFh
    // The last change, as local civil time in microseconds since 1970-01-01
    // 00:00 local (the clock's measure).
    int64_t changedMicros = 0;
};

enum class DriveAccess { Read, Write, ReadWrite };

// An open file of the drive (`file`), or the DOS error its open met.
struct DriveFile {
    int file = -1;
    uint16_t error = 0;
    // What the host file is when the open refused it for not being a regular
    // file ("a FIFO", "a character device"); "" otherwise.
    std::string refusedKind;
};

// A count of bytes or a file position, or the DOS error the request met.
struct DriveAnswer {
    uint32_t value = 0;
    uint16_t error = 0;
};

class Drive {
public:
    virtual ~Drive() = default;

    virtual DriveEntry entry(const DrivePath& path) = 0;
    // The names of folder `path` without "." and "..", sorted; nullopt when it
    // is no folder that can be read.
    virtual std::optional<std::vector<std::string>> names(const DrivePath& path) = 0;
    // The names of folder `folder` that are `name` but for the case of a to z,
    // sorted (more than one only where the host tells case apart); nullopt
    // when `folder` is no folder that can be read. The DOS asks this at every
    // open of a name spelled otherwise than on the drive, so it must not cost
    // the folder's size each time.
    virtual std::optional<std::vector<std::string>> namesInAnyCase(const DrivePath& folder,
                                                                   const std::string& name) = 0;

    // A file (never a folder) opened for `access`. A file the host lets this
    // user read but not write, though it is not read-only, opens for
    // ReadWrite all the same, and its writes are refused with access denied.
    virtual DriveFile open(const DrivePath& path, DriveAccess access) = 0;
    // As many bytes as the file still has, up to `count`.
    virtual DriveAnswer read(int file, uint8_t* destination, uint16_t count) = 0;
    // A count of 0 cuts the file at its position. A full disk gives a short count.
    virtual DriveAnswer write(int file, const uint8_t* source, uint16_t count) = 0;
    // `method` counts from the start, the position or the end (dosseek); the
    // answer is the new position. A position before the start is refused.
    virtual DriveAnswer seek(int file, uint8_t method, int32_t distance) = 0;
    virtual void close(int file) = 0;

    // The host's own name for `path`, for words to the user outside the
    // emulated machine.
    virtual std::string hostName(const DrivePath& path) const = 0;
};

}  // namespace tamo
