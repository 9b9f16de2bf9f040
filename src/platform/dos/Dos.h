// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// MS-DOS as the program meets it through interrupt 21h: handle-based files on
// the drive the host lends it (platform/Drive.h) with DOS rules, find-first,
// error and extended-error codes, the version, interrupt vectors, date and time. A device fault
// raises interrupt 24h through the vector table, as DOS does, and the request then fails.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Drive.h"
#include "platform/hardware/FarPointer.h"
#include "platform/hardware/InterruptTable.h"

namespace tamo {

class Pc;
struct ResolvedName;

// DOS error codes (AX after a failed request, and extended errors of 59h).
namespace doserr {
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kInvalidAccessCode = 12;
inline constexpr uint16_t kInvalidDrive = 15;
inline constexpr uint16_t kNoMoreFiles = 18;
inline constexpr uint16_t kSharingViolation = 32;
inline constexpr uint16_t kLockViolation = 33;
inline constexpr uint16_t kFailOnInt24 = 83;
}  // namespace doserr

// Critical-error codes handed to interrupt 24h (low byte of DI).
namespace criterr {
inline constexpr uint8_t kWriteProtect = 0;
inline constexpr uint8_t kUnknownUnit = 1;
inline constexpr uint8_t kDriveNotReady = 2;
inline constexpr uint8_t kGeneralFailure = 12;
}  // namespace criterr

// File attributes (43h, 4Eh).
namespace dosattr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
// What a search for a file asks for: every file, but no folder or volume label.
inline constexpr uint8_t kAnyFile = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace dosattr

// Where a move of the file position (42h, AL) counts from.
namespace dosseek {
inline constexpr uint8_t kFromStart = 0;
inline constexpr uint8_t kFromCurrent = 1;
inline constexpr uint8_t kFromEnd = 2;
}  // namespace dosseek

struct DosResult {
    bool carry = false;  // set when the request failed; `value` is then the DOS error code
    uint32_t value = 0;  // handle, byte count, new position, attributes ...
};

struct DosDate {
    uint16_t year = 1980;
    uint8_t month = 1, day = 1;
    uint8_t weekday = 2;  // 0 = Sunday
};
struct DosTime {
    uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Dos {
public:
    explicit Dos(Pc& pc);
    ~Dos();  // closes every file still open
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // 30h: version (major, minor). 5.0 unless a test asks for another.
    std::pair<uint8_t, uint8_t> version() const { return version_; }
    void setVersion(uint8_t major, uint8_t minor) { version_ = {major, minor}; }

    // Files. Names are DOS bytes ("C:\DIR\tamo.GSL"); they resolve against the
    // current directory, the drive's root, case-insensitively, "\" or "/"
    // between components. A name that climbs above the root is a path not found.
    DosResult open(std::string_view name, uint8_t mode);  // 3Dh; value = handle (5 up)
    DosResult close(uint16_t handle);                     // 3Eh
    DosResult read(uint16_t handle, uint8_t* destination,
                   uint16_t count);  // 3Fh; value = bytes read
    // 40h; value = bytes written. A count of 0 cuts the file at the current position.
    DosResult write(uint16_t handle, const uint8_t* source, uint16_t count);
    DosResult seek(uint16_t handle, uint8_t method, int32_t distance);  // 42h; value = new position
    DosResult attributes(std::string_view name);            // 43h AL=0; value = attributes
    void setDiskTransferArea(uint8_t* dta) { dta_ = dta; }  // 1Ah; find-first writes 43 bytes there
    DosResult findFirst(std::string_view pattern, uint8_t attributeMask);  // 4Eh
    // 59h: extended error of the last failed request (AX), class, action, locus.
    uint16_t extendedError() const { return extendedError_; }

    // 2Ah-2Dh. Set refuses (false) what DOS refuses: years 1980-2099, real days,
    // times 0-23:0-59:0-59.99; the clock keeps its value then.
    DosDate getDate();
    bool setDate(uint16_t year, uint8_t month, uint8_t day);
    // The dates DOS keeps, judged here for everyone: 1 January 1980 to
    // 31 December 2099, and only days the month has.
    static constexpr int32_t kFirstYear = 1980;
    static constexpr int32_t kLastYear = 2099;
    static bool acceptsDate(int32_t year, int month, int day);
    // Times 0-23:0-59:0-59.99.
    static bool acceptsTime(int hour, int minute, int second, int hundredths);
    DosTime getTime();
    bool setTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);

    // 25h / 35h.
    void setInterruptVector(uint8_t number, FarPointer address);
    FarPointer interruptVector(uint8_t number) const;

    // Test seam: the next `requests`-th file request (open, close, read, write, seek,
    // attributes, find-first; 1 = the next one) meets a device fault: DOS raises
    // interrupt 24h with `criticalCode` and, after the handler answers, fails the
    // request; 59h then reports `extendedError`.
    void injectDeviceFault(uint8_t criticalCode, uint16_t extendedError, int requests = 1);
    // Test seam: the next file request fails with `dosError` (and that extended error).
    void injectError(uint16_t dosError, uint16_t extendedError, int requests = 1);
    // Test seam: the `reads`-th read request from now (1 = the next one) delivers
    // at most `bytes` bytes, as a file that ends there would.
    void injectShortRead(uint16_t bytes, int reads = 1);
    // Whether an injected fault or short read is still waiting for its request.
    bool faultArmed() const { return fault_.has_value() || shortRead_.has_value(); }

    // What the host file of the last open was when that open refused it for
    // not being a regular file ("a FIFO", "a character device"); "" after any
    // other open.
    const std::string& lastOpenRefusedKind() const { return refusedKind_; }

    int openHandleCount() const { return static_cast<int>(files_.size()); }
    // The host's name for the file a DOS name stands for (the name as it is
    // when nothing on the drive answers to it), for words to the user.
    std::string hostNameOf(std::string_view name);
    // The critical-error handler's answer (AL) at the last device fault: 0 ignore,
    // 1 retry, 2 abort, 3 fail. Every answer fails the request here.
    uint8_t lastCriticalAction() const { return lastCriticalAction_; }

private:
    // Runs the armed fault seam for one file request; true when the request fails.
    bool faultHere(DosResult& result, bool writing, bool dataArea);
    DosResult fail(uint16_t error);
    // A DOS name resolved on the drive, or the DOS error (path not found, file
    // not found, invalid drive) where a component is missing.
    struct ResolvedName {
        DrivePath path;  // valid when error == 0
        uint16_t error = 0;
    };
    ResolvedName resolve(std::string_view name);
    // The entry of folder `folder` named `name` in any letter case, an exact match first.
    std::optional<std::string> findEntry(const DrivePath& folder, const std::string& name);
    // The names of `folder` that may match the last part of a search
    // `pattern`, sorted: every name when it has wildcards, else only those
    // spelled as it in some case. nullopt when the folder cannot be read.
    std::optional<std::vector<std::string>> candidates(const DrivePath& folder,
                                                       std::string_view pattern);
    bool isFolder(const DrivePath& path);
    Drive& drive_;
    uint8_t lastCriticalAction_ = 0;
    // Handlers seen at an address, so that 25h with a saved address restores the handler too.
    mutable std::map<std::pair<uint8_t, FarPointer>, InterruptHandler> knownHandlers_;
    Pc& pc_;
    std::pair<uint8_t, uint8_t> version_{5, 0};
    uint16_t extendedError_ = 0;
    uint8_t* dta_ = nullptr;
    std::map<uint16_t, int> files_;  // DOS handle -> the drive's file
    std::string refusedKind_;
    struct Fault {
        int countdown = 0;
        bool critical = false;
        uint8_t criticalCode = 0;
        uint16_t dosError = 0;
        uint16_t extendedError = 0;
    };
    std::optional<Fault> fault_;
    struct ShortRead {
        int countdown = 0;
        uint16_t bytes = 0;
    };
    std::optional<ShortRead> shortRead_;
};

}  // namespace tamo
