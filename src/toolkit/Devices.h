// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The toolkit's small device routines: file existence, the mouse driver, the
// display adapter, text at text positions on the graphics screen, timer ticks
// and the keyboard hook.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/hardware/FarPointer.h"
#include "platform/hardware/InterruptTable.h"

namespace tamo {

class Pc;
class DosFiles;

// Adapter flag values summed by VideoAdapterType.
namespace adapterflag {
inline constexpr int16_t kHercules = 1, kCga = 2, kEgaMono = 4, kEgaColour = 8, kMonoPort = 16,
                         kVgaColour = 32, kMcgaMono = 64, kOtherAnalog = 128, kEgaEnhanced = 256,
                         kVgaMono = 512;
}

// What adapter detection asks of the hardware: port 3BAh, the video BIOS's
// display combination (1A00h) and EGA configuration (12h, BL = 10h), and the
// low byte of the CRT controller port at 0040:0063.
struct AdapterProbe {
    std::function<uint8_t()> readMonochromeStatus;
    std::function<void(Registers&)> displayCombination;
    std::function<void(Registers&)> egaConfiguration;
    std::function<uint8_t()> crtControllerLow;
};
// The detection's decision tree over those answers; 0 when nothing answers.
int16_t DetectAdapterFlags(const AdapterProbe& probe);

struct DeviceState {
    uint8_t mousePresent = 0;
    int16_t adapterFlags = 0;
    FarPointer savedKeyboardVector;
    uint8_t keyDown = 0;
    std::array<uint8_t, 43> searchRecord{};
};

class Devices {
public:
    Devices(Pc& pc, DosFiles& files);
    // Takes the keyboard hook out, as the program's exit list does.
    ~Devices();
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;

    int16_t FileExists(const std::string& name);
    void MouseReset(int16_t& answer);
    void MouseShow();
    void MouseHide();
    void MouseGetState(int16_t& x, int16_t& y, int16_t& buttons);
    void MouseSetRatio(int16_t ratio);
    int16_t VideoAdapterType();
    void PrintAt(int16_t row, int16_t column, const std::string& text, int16_t colour);
    void WaitTicks(int16_t ticks);
    static int16_t FirstCharCode(const std::string& text);
    void KeyHookInstall();
    void KeyHookRemove();
    int16_t KeyIsDown() const;

    const DeviceState& state() const { return state_; }
    // The hook's code segment, as KeyHookRemove compares it.
    static constexpr uint16_t kHookSegment = 0x1F00;
    static constexpr FarPointer kHookAddress{kHookSegment, 0x0200};

private:
    void KeyboardHook(Registers& regs);

    Pc& pc_;
    DosFiles& files_;
    DeviceState state_;
    // The handler behind the saved keyboard vector, which the hook chains to.
    InterruptHandler savedKeyboardHandler_;
    bool searchRecordInUse_ = false;
};

}  // namespace tamo
