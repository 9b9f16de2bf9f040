// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SHOWICON: a 32x32, 16-colour Windows icon file drawn at a point of the
// 640x480 screen, with the module's own file routines. Each file routine puts
// its own critical-error handler at interrupt 24h for the length of its DOS
// requests, so a device fault comes back as an error code (critical code + 19)
// and never as a prompt.
#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/Dos.h"
#include "platform/hardware/FarPointer.h"

namespace tamo {

class Pc;

// The only icon file accepted: one 32x32, 4-bit image.
inline constexpr int32_t kIconFileBytes = 766;
inline constexpr int32_t kIconImageOffset = 126;  // the colour image, bottom row first
inline constexpr uint16_t kIconImageBytes = 512;  // 32 rows of 16 bytes

// DOS open-mode codes used by the module.
namespace iconopen {
inline constexpr int16_t kReadOnly = 0;   // access
inline constexpr int16_t kDenyWrite = 2;  // sharing
inline constexpr int16_t kDenyNone = 4;   // sharing
}  // namespace iconopen

class Showicon {
public:
    explicit Showicon(Pc& pc) : pc_(pc) {}
    Showicon(const Showicon&) = delete;
    Showicon& operator=(const Showicon&) = delete;

    // Where the module's critical-error handler sits while a file routine runs.
    static constexpr FarPointer kCriticalHandlerAddress{0x1F40, 0x0100};

    // Draws the icon with its top-left corner at (x, y). result: 0 drawn; -1 the
    // file is missing, not 766 bytes long, or read short; otherwise the error
    // code of the failed open or read. Nothing is drawn unless result is 0.
    void ShowIcon(const std::string& name, int16_t x, int16_t y, int16_t& result);

    // Icon colour number (0-15) to the screen's palette index; built afresh for
    // every icon.
    static std::array<int16_t, 16> IconColourMap();
    // Byte k (from 1) of text as 0-255; -1 when k is below 1 or past the end.
    static int16_t IconByteAt(const std::string& text, int16_t k);

    // The file's size in bytes; 0 when it cannot be opened or measured.
    int32_t IconFileSize(const std::string& name);
    // Opens with access + 16 * sharing (access alone before DOS 3). Success:
    // handle set, error 0. Failure: handle 0, error = the error code.
    void IconFileOpen(const std::string& name, int16_t access, int16_t sharing, int16_t& handle,
                      int16_t& error);
    // Moves to byte `position` counted from 1. A move that fails is kept as
    // lastSeekError() (0 when the move succeeded).
    void IconFileSeek(int16_t handle, int32_t position);
    int16_t lastSeekError() const { return seekError_; }
    // Reads as many bytes as `buffer` holds. Success: count = bytes read, error
    // 0 when the buffer filled and -1 when it did not. Failure: count 0, error =
    // the error code. An empty buffer reads nothing and is no error.
    void IconFileRead(int16_t handle, std::string& buffer, int16_t& count, int16_t& error);
    void IconFileClose(int16_t handle);

private:
    class CriticalGuard;
    // The name as DOS receives it: at most 79 characters, cut at a NUL.
    static std::string DosName(const std::string& name);

    Pc& pc_;
    // The guard's flag: the critical error's code + 1, 0 while none was raised.
    // Wider than a byte so that no code wraps to "none".
    uint16_t criticalFlag_ = 0;
    int16_t seekError_ = 0;
};

}  // namespace tamo
