// SPDX-License-Identifier: GPL-2.0-or-later
// SHOWICON's file routines over DOS interrupt 21h, each under the module's own
// critical-error guard. Errors are DOS's own codes; a critical error reads as
// its code + 19, DOS's numbering of the same conditions (not ready = 21).
#include <algorithm>

#include "platform/Pc.h"
#include "showicon/Showicon.h"

namespace tamo {

namespace {

constexpr uint16_t kCriticalToDosError = 19;
constexpr size_t kLongestDosName = 79;

int16_t errorCode(const DosResult& result) {
    return static_cast<int16_t>(result.value & 0xFFFF);
}

}  // namespace

// From construction to destruction interrupt 24h points at the module's handler,
// which records the critical code and answers "ignore", so DOS never prompts.
// The vector found at construction is put back on every way out.
class Showicon::CriticalGuard {
public:
    explicit CriticalGuard(Showicon& icons)
        : icons_(icons), saved_(icons.pc_.interrupts().get(intvec::kCriticalError)) {  // 35h
        icons_.pc_.interrupts().set(
            intvec::kCriticalError,  // 25h
            InterruptVector{kCriticalHandlerAddress, [this](Registers& regs) {
                                icons_.criticalFlag_ = static_cast<uint16_t>((regs.di & 0xFF) + 1);
                                regs.setAl(0);  // ignore
                            }});
        icons_.criticalFlag_ = 0;
    }
    ~CriticalGuard() { icons_.pc_.interrupts().set(intvec::kCriticalError, saved_); }  // 25h
    CriticalGuard(const CriticalGuard&) = delete;
    CriticalGuard& operator=(const CriticalGuard&) = delete;

    // One DOS request. After a critical error it has failed, whatever DOS
    // answered, with the critical code + 19.
    template <typename Request>
    DosResult call(Request request) {
        icons_.criticalFlag_ = 0;
        DosResult result = request();
        if (icons_.criticalFlag_ != 0) {
            result.carry = true;
            result.value = static_cast<uint32_t>(icons_.criticalFlag_ - 1) + kCriticalToDosError;
            icons_.criticalFlag_ = 0;
        }
        return result;
    }

private:
    Showicon& icons_;
    InterruptVector saved_;
};

std::string Showicon::DosName(const std::string& name) {
    return name.substr(0, std::min(name.find('\0'), kLongestDosName));
}

int32_t Showicon::IconFileSize(const std::string& name) {
    int16_t handle = 0, error = 0;
    IconFileOpen(name, iconopen::kReadOnly, iconopen::kDenyNone, handle, error);
    if (error != 0) return 0;
    const uint16_t dosHandle = static_cast<uint16_t>(handle);
    int32_t size = 0;
    {
        CriticalGuard guard(*this);
        Dos& dos = pc_.dos();
        const DosResult here =
            guard.call([&] { return dos.seek(dosHandle, dosseek::kFromCurrent, 0); });
        const DosResult end =
            here.carry ? here
                       : guard.call([&] { return dos.seek(dosHandle, dosseek::kFromEnd, 0); });
        // A file whose end cannot be found has no size to give.
        if (!end.carry) {
            size = static_cast<int32_t>(end.value);
            guard.call([&] {
                return dos.seek(dosHandle, dosseek::kFromStart, static_cast<int32_t>(here.value));
            });
        }
    }
    IconFileClose(handle);
    return size;
}

void Showicon::IconFileOpen(const std::string& name, int16_t access, int16_t sharing,
                            int16_t& handle, int16_t& error) {
    CriticalGuard guard(*this);
    const std::string dosName = DosName(name);
    Dos& dos = pc_.dos();
    // Sharing modes arrived with DOS 3; AL holds the mode, so it wraps at a byte.
    const int mode = dos.version().first >= 3 ? access + 16 * sharing : access;  // 30h
    const uint8_t al = static_cast<uint8_t>(static_cast<unsigned>(mode) & 0xFF);
    const DosResult result = guard.call([&] { return dos.open(dosName, al); });  // 3Dh
    if (result.carry) {
        handle = 0;
        error = errorCode(result);
        return;
    }
    handle = static_cast<int16_t>(result.value & 0xFFFF);
    error = 0;
}

void Showicon::IconFileSeek(int16_t handle, int32_t position) {
    CriticalGuard guard(*this);
    const int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(position) - 1U);
    const DosResult result = guard.call([&] {
        return pc_.dos().seek(static_cast<uint16_t>(handle), dosseek::kFromStart, offset);  // 42h
    });
    seekError_ = result.carry ? errorCode(result) : int16_t{0};
}

void Showicon::IconFileRead(int16_t handle, std::string& buffer, int16_t& count, int16_t& error) {
    if (buffer.empty()) {
        count = 0;
        error = 0;
        return;
    }
    CriticalGuard guard(*this);
    // One request moves at most 65535 bytes; a longer buffer then reads short.
    const uint16_t wanted = static_cast<uint16_t>(std::min<size_t>(buffer.size(), 0xFFFF));
    auto* destination = reinterpret_cast<uint8_t*>(buffer.data());
    const DosResult result = guard.call([&] {
        return pc_.dos().read(static_cast<uint16_t>(handle), destination, wanted);  // 3Fh
    });
    if (result.carry) {
        count = 0;
        error = errorCode(result);
        return;
    }
    count = static_cast<int16_t>(result.value & 0xFFFF);
    error = result.value == buffer.size() ? 0 : -1;
}

void Showicon::IconFileClose(int16_t handle) {
    CriticalGuard guard(*this);
    guard.call([&] { return pc_.dos().close(static_cast<uint16_t>(handle)); });  // 3Eh
}

}  // namespace tamo
