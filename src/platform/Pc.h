// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The emulated PC: one of each device, the services on top, and the host it runs
// in, with the clock and the drive that host lends it. No globals: every test
// builds its own Pc.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Drive.h"
#include "platform/Host.h"
#include "platform/bios/Bios.h"
#include "platform/dos/Dos.h"
#include "platform/hardware/Clock.h"
#include "platform/hardware/InterruptTable.h"
#include "platform/hardware/Keyboard.h"
#include "platform/hardware/Memory.h"
#include "platform/hardware/Vga.h"
#include "platform/mouse/MouseDriver.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/Services.h"

namespace tamo {

struct PcConfig {
    AdapterProfile adapter = AdapterProfile::Vga;  // forced to None when the host has no display
    bool mouse = true;
    // Where the PC's remarks go as they are made (main() prints them on stderr).
    std::function<void(const std::string&)> onRemark = nullptr;
    // The host folders the program's library was looked for in, in order: when
    // it is absent, a remark names them (none named: no remark).
    std::vector<std::string> libraryFolders;
};

class Pc {
public:
    Pc(Host& host, std::unique_ptr<ClockBackend> clock, std::unique_ptr<Drive> drive,
       PcConfig config);
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    Host& host() { return host_; }
    const PcConfig& config() const { return config_; }
    InterruptTable& interrupts() { return interrupts_; }
    Vga& vga() { return vga_; }
    Bios& bios() { return bios_; }
    Memory& memory() { return memory_; }
    Drive& drive() { return *drive_; }
    Dos& dos() { return dos_; }
    Keyboard& keyboard() { return keyboard_; }
    MouseDriver& mouse() { return mouse_; }
    Clock& clock() { return clock_; }
    Screen& screen() { return screen_; }
    KeyboardService& keyboardService() { return keyboardService_; }
    ClockService& clockService() { return clockService_; }

    // Unread keyboard input: a key in the BIOS buffer, or the scan code kept for
    // the next key wait. Hosts ask it to know whether the program still has input.
    bool keyboardPending() const {
        return keyboard_.bufferedCount() > 0 || keyboardService_.scanCodeKept();
    }
    // Whether the program has keys still to take when it reads at `point`: a
    // script command or a screenshot that follows keys waits for them. A scan
    // code kept from a two-character key counts only where a key wait reads it.
    bool keysUnreadAt(ReadPoint point) const;

    // Every read of the keyboard, the mouse, the timer or the clock passes here.
    void readPoint(ReadPoint point) { host_.service(*this, point); }

    // The window was closed or the script has ended: waits return at once and
    // the program leaves as its exit area does.
    void requestClose() { closeRequested_ = true; }
    bool closeRequested() const { return closeRequested_; }

    // A word for the user about the run, outside the emulated machine (a
    // picture library that cannot be read, say): it never reaches the emulated
    // screen, so the program's own output stays as it was. Kept in order.
    void remark(const std::string& text) {
        remarks_.push_back(text);
        if (config_.onRemark) config_.onRemark(text);
    }
    const std::vector<std::string>& remarks() const { return remarks_; }

private:
    Host& host_;
    PcConfig config_;
    InterruptTable interrupts_;
    Vga vga_;
    Bios bios_;
    Memory memory_;
    // Before the DOS, which closes its files on the drive as it ends.
    std::unique_ptr<Drive> drive_;
    Dos dos_;
    Keyboard keyboard_;
    MouseDriver mouse_;
    Clock clock_;
    Screen screen_;
    KeyboardService keyboardService_;
    ClockService clockService_;
    bool closeRequested_ = false;
    std::vector<std::string> remarks_;
};

}  // namespace tamo
