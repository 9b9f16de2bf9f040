// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC: its devices wired together and the BIOS and DOS vectors set.
#include "platform/Pc.h"

namespace tamo {

namespace {

PcConfig adjusted(PcConfig config, const Host& host) {
    // Without a display there is no graphics adapter to detect.
    if (!host.hasDisplay()) config.adapter = AdapterProfile::None;
    return config;
}

// Where the ROM's keyboard handler and DOS's default critical-error handler sit.
constexpr FarPointer kBiosKeyboardHandler{0xF000, 0xE987};
constexpr FarPointer kDosCriticalErrorHandler{0x0070, 0x0150};

}  // namespace

Pc::Pc(Host& host, std::unique_ptr<ClockBackend> clock, std::unique_ptr<Drive> drive,
       PcConfig config)
    : host_(host),
      config_(adjusted(std::move(config), host)),
      bios_(*this, config_.adapter),
      memory_(bios_),
      drive_(std::move(drive)),
      dos_(*this),
      keyboard_(*this),
      mouse_(*this, config_.mouse),
      clock_(std::move(clock)),
      screen_(*this),
      keyboardService_(*this),
      clockService_(*this) {
    interrupts_.set(
        intvec::kKeyboardHardware,
        InterruptVector{kBiosKeyboardHandler, [this](Registers&) { keyboard_.biosInterrupt09(); }});
    // DOS's own handler would ask "Abort, Retry, Fail?"; with nobody to answer it fails.
    interrupts_.set(intvec::kCriticalError,
                    InterruptVector{kDosCriticalErrorHandler, [](Registers& r) { r.setAl(3); }});
}

bool Pc::keysUnreadAt(ReadPoint point) const {
    if (keyboard_.bufferedCount() > 0) return true;
    // The kept scan code is read by the next key wait only; the loop's polls
    // never see it. Waiting for it anywhere else would wait until the next
    // help page, that is for ever.
    return keyboardService_.scanCodeKept() && point == ReadPoint::KeyWait;
}

}  // namespace tamo
