// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The toolkit's DOS file routines. Every routine clears the shared status code
// when it begins and leaves a status code there on failure; callers ask
// FileErrorFlag and FileErrorCode before the next routine. While a routine runs,
// the toolkit's own critical-error handler is installed at interrupt 24h, so a
// device fault becomes a status code and never a prompt.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/Dos.h"
#include "platform/hardware/FarPointer.h"
#include "platform/hardware/InterruptTable.h"

namespace tamo {

class Pc;

// Status codes of the toolkit's own conditions and of the common DOS errors.
namespace filestatus {
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kBadHandle = 52;  // condition 6
inline constexpr int16_t kFileNotFound = 53;
inline constexpr int16_t kBadName = 64;  // condition 19
inline constexpr int16_t kAccessDenied = 75;
inline constexpr int16_t kPathNotFound = 76;
inline constexpr int16_t kShortRead = 62;      // condition 23
inline constexpr int16_t kEmptyBuffer = 83;    // condition 27, also a line longer than the buffer
inline constexpr int16_t kDriveNotReady = 71;  // critical error 2
}  // namespace filestatus

// The shared file-error state.
struct FileErrorState {
    int16_t statusCode = 0;
    uint8_t criticalErrorFlag = 0;
    uint8_t dosMajorVersion = 0;
    bool errorExitRegistered = false;
    FarPointer savedCriticalVector;
};

class DosFiles {
public:
    explicit DosFiles(Pc& pc);
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // Where the toolkit's critical-error handler is installed while a routine runs.
    static constexpr FarPointer kCriticalHandlerAddress{0x1F00, 0x0100};

    void FileOpen(const std::string& name, int16_t& handle);
    void FileClose(const int16_t& handle);
    void FileSeek(const int16_t& handle, const int32_t& position);
    void FileRead(const int16_t& handle, void* destination, uint16_t& count);
    void FileReadArray(int16_t handle, uint8_t* destination, uint16_t& count);
    void FileReadString(const int16_t& handle, std::string& text);
    // The next line, as a view into `buffer` (whose length is the capacity). An
    // empty buffer gives back the previous result, a view into that call's buffer.
    std::string_view FileReadLine(const int16_t& handle, std::string& buffer);
    int16_t FileErrorFlag() const;
    int16_t FileErrorCode() const;
    void SetFileErrorCode(int16_t code);

    // The call frame, shared with the toolkit's FileExists.
    void BeginStep(bool registerErrorExit);
    void EndStep();
    // Begins a routine's frame and ends it on every way out of the routine, so
    // the interrupt 24h vector is put back on each of them.
    class CallFrame {
    public:
        CallFrame(DosFiles& files, bool registerErrorExit) : files_(files) {
            files_.BeginStep(registerErrorExit);
        }
        ~CallFrame() { files_.EndStep(); }
        CallFrame(const CallFrame&) = delete;
        CallFrame& operator=(const CallFrame&) = delete;

    private:
        DosFiles& files_;
    };
    // Issues a DOS request through the wrapped call. Returns false when the
    // request failed; `criticalExit` is set when a critical error occurred and the
    // routine must continue at its error exit.
    bool WrappedCall(const std::function<DosResult()>& request, DosResult& result,
                     bool& criticalExit);
    // Copies a name into the 80-byte name buffer with a terminating zero: false
    // (status 64 set) for an empty name or one longer than 78 characters.
    bool ConvertName(const std::string& name);
    std::string_view nameBuffer() const;

    // Status code tables.
    static int16_t StatusForDosError(uint16_t index);      // 0-33, above 33 as 33
    static int16_t StatusForCriticalError(uint16_t code);  // 0-12, above 13 as 13

    // Pieces nothing in the program calls.
    static std::array<uint8_t, 44> PrepareExtendedFcb(uint8_t attribute);
    uint16_t RefineAccessDeniedForAttributes(const std::string& name);  // 22, 32 or 5
    uint16_t RefineAccessDeniedForExistence(const std::string& name);   // 20 or 5
    uint16_t RefineDosError(uint16_t error);                            // 29, 31, 30 or 5

    const FileErrorState& state() const { return state_; }

private:
    void SetStatusFromDosError(uint16_t error);
    void CriticalErrorHandler(Registers& regs);
    uint16_t ExtendedErrorCondition(uint16_t fallback);

    Pc& pc_;
    FileErrorState state_;
    InterruptVector savedCriticalVector_;
    // Line-read state: the last result, whether it ended at a carriage return,
    // and how many bytes a short read delivered (0 when the buffer filled).
    std::string_view lineResult_;
    uint8_t carriageReturnFound_ = 0;
    uint16_t shortReadCount_ = 0;
    std::array<char, 80> nameBuffer_{};
    size_t nameLength_ = 0;
};

}  // namespace tamo
