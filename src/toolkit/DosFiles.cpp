// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/DosFiles.h"

#include <algorithm>
#include <cstring>

#include "platform/Pc.h"

namespace tamo {

namespace {

// The toolkit's own condition numbers, looked up in the DOS-error table.
constexpr uint16_t kConditionBadHandle = 6;
constexpr uint16_t kConditionBadName = 19;
constexpr uint16_t kConditionShortRead = 23;
constexpr uint16_t kConditionEmptyBuffer = 27;
constexpr uint16_t kConditionLockViolation = 30;
constexpr uint16_t kConditionSharingViolation = 31;

constexpr size_t kLongestName = 78;

// Status codes by DOS error (or condition) 0 to 33.
constexpr std::array<int16_t, 34> kDosErrorTable = {
    0,    // 0 no error
    127,  // 1 invalid function
    53,   // 2 file not found
    76,   // 3 path not found
    78,   // 4 too many open files
    75,   // 5 access denied
    52,   // 6 invalid handle, or a handle the toolkit refuses
    127,  // 7 memory control blocks destroyed
    127,  // 8 insufficient memory
    127,  // 9 invalid memory block address
    127,  // 10 invalid environment
    127,  // 11 invalid format
    127,  // 12 invalid access code
    127,  // 13 invalid data
    127,  // 14 reserved
    77,   // 15 invalid drive
    75,   // 16 attempt to remove the current directory
    74,   // 17 not the same device
    53,   // 18 no more files
    64,   // 19 write-protected disk, or a bad file name
    58,   // 20 unknown unit
    61,   // 21 drive not ready
    67,   // 22 unknown command
    62,   // 23 data (CRC) error, or a short read
    80,   // 24 bad request structure length
    81,   // 25 seek error
    82,   // 26 unknown media type
    83,   // 27 sector not found, or an empty buffer / a line longer than the buffer
    84,   // 28 printer out of paper
    73,   // 29 write fault
    85,   // 30 read fault, or a lock violation after refinement
    86,   // 31 general failure, or a sharing violation after refinement
    87,   // 32 sharing violation
    127,  // 33 lock violation and anything later
};

// Status codes by critical-error code 0 to 13 (the low byte of DI at interrupt 24h).
constexpr std::array<int16_t, 14> kCriticalErrorTable = {
    70,   // 0 write-protected disk
    68,   // 1 unknown unit
    71,   // 2 drive not ready
    57,   // 3 unknown command
    57,   // 4 data (CRC) error
    57,   // 5 bad request structure length
    57,   // 6 seek error
    72,   // 7 unknown media type
    57,   // 8 sector not found
    27,   // 9 printer out of paper
    25,   // 10 write fault
    57,   // 11 read fault
    57,   // 12 general failure
    127,  // 13 anything else
};

uint16_t asHandle(int16_t handle) {
    return static_cast<uint16_t>(handle);
}

}  // namespace

DosFiles::DosFiles(Pc& pc) : pc_(pc) {}

int16_t DosFiles::StatusForDosError(uint16_t index) {
    return kDosErrorTable[std::min<uint16_t>(index, 33)];
}

int16_t DosFiles::StatusForCriticalError(uint16_t code) {
    return kCriticalErrorTable[std::min<uint16_t>(code, 13)];
}

void DosFiles::SetStatusFromDosError(uint16_t error) {
    state_.statusCode = StatusForDosError(error);
}

// --- The call frame ---------------------------------------------------------

void DosFiles::BeginStep(bool registerErrorExit) {
    state_.errorExitRegistered = registerErrorExit;
    savedCriticalVector_ = pc_.interrupts().get(intvec::kCriticalError);  // 35h
    state_.savedCriticalVector = savedCriticalVector_.address;
    pc_.interrupts().set(intvec::kCriticalError,  // 25h
                         InterruptVector{kCriticalHandlerAddress,
                                         [this](Registers& regs) { CriticalErrorHandler(regs); }});
    state_.dosMajorVersion = pc_.dos().version().first;  // 30h
    state_.statusCode = 0;
    state_.criticalErrorFlag = 0;
}

void DosFiles::EndStep() {
    pc_.interrupts().set(intvec::kCriticalError, savedCriticalVector_);  // 25h
    state_.errorExitRegistered = false;
}

bool DosFiles::WrappedCall(const std::function<DosResult()>& request, DosResult& result,
                           bool& criticalExit) {
    criticalExit = false;
    result = request();
    if (state_.criticalErrorFlag != 0) {
        state_.criticalErrorFlag = 0;
        // The handler has recorded the status; with an error exit the routine
        // resumes there, without one the request just reads as failed.
        criticalExit = state_.errorExitRegistered;
        result.carry = true;
        return false;
    }
    return !result.carry;
}

void DosFiles::CriticalErrorHandler(Registers& regs) {
    // Entered by DOS in the middle of a request: record, flag, answer "ignore".
    const uint8_t criticalCode = static_cast<uint8_t>(regs.di & 0xFF);
    bool refined = false;
    if (state_.dosMajorVersion >= 3) {
        const uint16_t extended = pc_.dos().extendedError();  // 59h
        if (extended == doserr::kSharingViolation) {
            SetStatusFromDosError(kConditionSharingViolation);
            refined = true;
        } else if (extended == doserr::kLockViolation) {
            SetStatusFromDosError(kConditionLockViolation);
            refined = true;
        }
    }
    if (!refined) state_.statusCode = StatusForCriticalError(criticalCode);
    state_.criticalErrorFlag = 1;
    regs.setAl(0);
}

bool DosFiles::ConvertName(const std::string& name) {
    if (name.empty() || name.size() > kLongestName) {
        SetStatusFromDosError(kConditionBadName);
        nameLength_ = 0;
        nameBuffer_[0] = '\0';
        return false;
    }
    std::memcpy(nameBuffer_.data(), name.data(), name.size());
    nameBuffer_[name.size()] = '\0';
    nameLength_ = name.size();
    return true;
}

std::string_view DosFiles::nameBuffer() const {
    return std::string_view(nameBuffer_.data(), nameLength_);
}

// Under DOS 3 or later, a sharing or lock violation behind a failure becomes its
// own condition; anything else stays `fallback`.
uint16_t DosFiles::ExtendedErrorCondition(uint16_t fallback) {
    if (state_.dosMajorVersion < 3) return fallback;
    const uint16_t extended = pc_.dos().extendedError();  // 59h
    if (extended == doserr::kSharingViolation) return kConditionSharingViolation;
    if (extended == doserr::kLockViolation) return kConditionLockViolation;
    return fallback;
}

// --- The routines -----------------------------------------------------------

void DosFiles::FileOpen(const std::string& name, int16_t& handle) {
    CallFrame frame(*this, true);
    if (!ConvertName(name)) {
        handle = -1;
        return;
    }
    DosResult result;
    bool criticalExit = false;
    const std::string_view dosName = nameBuffer();
    if (WrappedCall([&] { return pc_.dos().open(dosName, 2); }, result, criticalExit)) {
        handle = static_cast<int16_t>(result.value & 0xFFFF);
        return;
    }
    if (!criticalExit) {
        uint16_t error = static_cast<uint16_t>(result.value);
        if (error == doserr::kAccessDenied) error = ExtendedErrorCondition(error);
        SetStatusFromDosError(error);
    }
    handle = -1;
}

void DosFiles::FileClose(const int16_t& handle) {
    CallFrame frame(*this, true);
    if (asHandle(handle) <= 4) {  // the standard devices are never closed
        SetStatusFromDosError(kConditionBadHandle);
        return;
    }
    DosResult result;
    bool criticalExit = false;
    if (!WrappedCall([&] { return pc_.dos().close(asHandle(handle)); }, result, criticalExit) &&
        !criticalExit) {
        SetStatusFromDosError(static_cast<uint16_t>(result.value));
    }
}

void DosFiles::FileSeek(const int16_t& handle, const int32_t& position) {
    CallFrame frame(*this, true);
    if (handle == 0) {
        SetStatusFromDosError(kConditionBadHandle);
        return;
    }
    DosResult result;
    bool criticalExit = false;
    if (!WrappedCall(
            [&] { return pc_.dos().seek(asHandle(handle), dosseek::kFromStart, position); }, result,
            criticalExit) &&
        !criticalExit) {
        SetStatusFromDosError(static_cast<uint16_t>(result.value));
    }
}

namespace {

// The body shared by the three exact-count reads; runs inside the caller's frame.
struct ExactRead {
    DosFiles& files;
    Pc& pc;
    void operator()(int16_t handle, uint8_t* destination, uint16_t count) const {
        if (count == 0) {
            files.SetFileErrorCode(DosFiles::StatusForDosError(kConditionEmptyBuffer));
            return;
        }
        DosResult result;
        bool criticalExit = false;
        if (!files.WrappedCall(
                [&] { return pc.dos().read(static_cast<uint16_t>(handle), destination, count); },
                result, criticalExit)) {
            if (!criticalExit) {
                files.SetFileErrorCode(
                    DosFiles::StatusForDosError(static_cast<uint16_t>(result.value)));
            }
            return;
        }
        if (result.value < count) {
            files.SetFileErrorCode(DosFiles::StatusForDosError(kConditionShortRead));
        }
    }
};

}  // namespace

void DosFiles::FileRead(const int16_t& handle, void* destination, uint16_t& count) {
    CallFrame frame(*this, true);
    ExactRead{*this, pc_}(handle, static_cast<uint8_t*>(destination), count);
}

void DosFiles::FileReadArray(int16_t handle, uint8_t* destination, uint16_t& count) {
    CallFrame frame(*this, true);
    ExactRead{*this, pc_}(handle, destination, count);
}

void DosFiles::FileReadString(const int16_t& handle, std::string& text) {
    CallFrame frame(*this, true);
    // A counted string holds at most 255 characters; the count is 16-bit anyway.
    const uint16_t count = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
    ExactRead{*this, pc_}(handle, reinterpret_cast<uint8_t*>(text.data()), count);
}

std::string_view DosFiles::FileReadLine(const int16_t& handle, std::string& buffer) {
    CallFrame frame(*this, true);
    if (buffer.empty()) {
        SetStatusFromDosError(kConditionEmptyBuffer);
        return lineResult_;
    }
    const uint16_t capacity = static_cast<uint16_t>(std::min<size_t>(buffer.size(), 0xFFFF));
    char* const chars = buffer.data();
    size_t length = 0;
    lineResult_ = std::string_view(chars, std::size_t{0});
    carriageReturnFound_ = 0;
    shortReadCount_ = 0;

    DosResult result;
    bool criticalExit = false;
    if (!WrappedCall(
            [&] {
                return pc_.dos().read(asHandle(handle), reinterpret_cast<uint8_t*>(chars),
                                      capacity);
            },
            result, criticalExit)) {
        if (!criticalExit) SetStatusFromDosError(static_cast<uint16_t>(result.value));
        return lineResult_;
    }
    const uint16_t bytesRead = static_cast<uint16_t>(std::min<uint32_t>(result.value, capacity));
    if (bytesRead == 0) {
        SetStatusFromDosError(kConditionShortRead);
        return lineResult_;
    }
    if (bytesRead < capacity) shortReadCount_ = bytesRead;
    length = bytesRead;

    const auto* carriageReturn = static_cast<const char*>(std::memchr(chars, 13, bytesRead));
    if (carriageReturn != nullptr) {
        const int32_t k = static_cast<int32_t>(carriageReturn - chars);
        carriageReturnFound_ = 0xFF;
        length = static_cast<size_t>(k);
        // The next line starts after the carriage return and the byte behind it.
        const int32_t move = k + 2 - static_cast<int32_t>(bytesRead);
        if (!WrappedCall(
                [&] { return pc_.dos().seek(asHandle(handle), dosseek::kFromCurrent, move); },
                result, criticalExit)) {
            if (criticalExit) {
                lineResult_ = std::string_view(chars, std::size_t{0});
                return lineResult_;
            }
            SetStatusFromDosError(static_cast<uint16_t>(result.value));
        }
    }
    if (length > 0 && chars[length - 1] == 26) --length;  // end-of-file mark
    if (carriageReturnFound_ == 0 && shortReadCount_ == 0) {
        SetStatusFromDosError(kConditionEmptyBuffer);  // longer than the buffer
    }
    lineResult_ = std::string_view(chars, length);
    return lineResult_;
}

int16_t DosFiles::FileErrorFlag() const {
    return state_.statusCode != 0 ? -1 : 0;
}

int16_t DosFiles::FileErrorCode() const {
    return state_.statusCode;
}

void DosFiles::SetFileErrorCode(int16_t code) {
    state_.statusCode = code;
}

// --- Pieces of the family that the program does not call --------------------

std::array<uint8_t, 44> DosFiles::PrepareExtendedFcb(uint8_t attribute) {
    std::array<uint8_t, 44> fcb{};
    fcb[0] = 0xFF;  // extended FCB flag
    fcb[6] = attribute;
    std::fill(fcb.begin() + 8, fcb.begin() + 19, static_cast<uint8_t>('?'));  // "????????.???"
    return fcb;
}

uint16_t DosFiles::RefineAccessDeniedForAttributes(const std::string& name) {
    DosResult result;
    bool criticalExit = false;
    if (!WrappedCall([&] { return pc_.dos().attributes(name); }, result, criticalExit)) {
        return 22;
    }
    return (result.value & dosattr::kReadOnly) != 0 ? 32 : doserr::kAccessDenied;
}

uint16_t DosFiles::RefineAccessDeniedForExistence(const std::string& name) {
    DosResult result;
    bool criticalExit = false;
    if (WrappedCall([&] { return pc_.dos().attributes(name); }, result, criticalExit)) return 20;
    return doserr::kAccessDenied;
}

uint16_t DosFiles::RefineDosError(uint16_t error) {
    if (error == doserr::kInvalidFunction) return 29;
    return ExtendedErrorCondition(doserr::kAccessDenied);
}

}  // namespace tamo
