// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver of interrupt 33h: reset, show/hide count, position, ratio.
#include "platform/mouse/MouseDriver.h"

#include <algorithm>

#include "platform/Pc.h"

namespace tamo {

namespace {
// Where the driver's entry point sits once it is loaded.
constexpr FarPointer kDriverEntry{0xC800, 0x0010};
}  // namespace

// The handler captures this object, so the driver must stay alive and at the same address while
// the vector can be raised. Without a driver the vector is left as it was. Function numbers not
// listed leave the registers untouched.
MouseDriver::MouseDriver(Pc& pc, bool installed) : pc_(pc), installed_(installed) {
    if (!installed_) return;
    pc_.interrupts().set(intvec::kMouse, InterruptVector{kDriverEntry, [this](Registers& r) {
                                                             switch (r.ax) {
                                                                 case 0x0000: {
                                                                     uint16_t buttons = 0;
                                                                     r.ax = reset(buttons);
                                                                     r.bx = buttons;
                                                                     break;
                                                                 }
                                                                 case 0x0001:
                                                                     show();
                                                                     break;
                                                                 case 0x0002:
                                                                     hide();
                                                                     break;
                                                                 case 0x0003:
                                                                     // The answer goes out as CX = x, DX = y, BX =
                                                                     // buttons.
                                                                     getState(r.cx, r.dx, r.bx);
                                                                     break;
                                                                 case 0x000F:
                                                                     setRatio(r.cx, r.dx);
                                                                     break;
                                                                 default:
                                                                     break;
                                                             }
                                                         }});
}

uint16_t MouseDriver::reset(uint16_t& buttons) {
    if (!installed_) {
        buttons = 0;
        return 0;
    }
    wasReset_ = true;
    // -1 is hidden, and one show brings the count to 0. A hide from here makes it -2, so two shows
    // are then needed.
    showCount_ = -1;
    // The range follows the mode in force: graphics at its size, text 640x200 (8 per cell).
    switch (pc_.bios().videoMode()) {
        case kModeVga640x480:
            maxY_ = 479;
            break;
        case kModeEga640x350:
            maxY_ = 349;
            break;
        default:
            // 199 also marks text units: getState and hostMove test maxY_ for it, so the units
            // change only at a reset, not when the video mode does.
            maxY_ = 199;
            break;
    }
    maxX_ = 639;
    // The pointer starts at the centre: 320,240 in 640x480, 320,175 in 640x350 and 320,100
    // otherwise.
    x_ = (maxX_ + 1) / 2;
    y_ = (maxY_ + 1) / 2;
    buttons_ = 0;
    unseen_ = 0;
    ratio_ = {8, 16};
    buttons = 2;
    // FFFFh in AX tells the caller that a driver is there, with the number of buttons in BX; the
    // early return above answers 0 for both.
    return 0xFFFF;
}

void MouseDriver::show() {
    if (!installed_) return;
    // Shows beyond the hides do not stack up.
    if (showCount_ < 0) ++showCount_;
}

void MouseDriver::hide() {
    if (!installed_) return;
    --showCount_;
}

void MouseDriver::getState(uint16_t& x, uint16_t& y, uint16_t& buttons) {
    // The read point comes before the fields are looked at, so a move or click delivered during it
    // is already in this answer. It is passed, and the read counted, even without a driver.
    pc_.readPoint(ReadPoint::Mouse);
    ++stateReads_;
    if (!installed_) {
        x = y = buttons = 0;
        return;
    }
    const bool text = maxY_ == 199;
    // In text mode the driver reports the cell's top-left corner, 8 units a cell.
    x = static_cast<uint16_t>(text ? (x_ & ~7) : x_);
    // Rounding down to a multiple of 8 turns y = 101 into 96, the top of its cell.
    y = static_cast<uint16_t>(text ? (y_ & ~7) : y_);
    // A button pressed and released between two polls is still reported once: buttons_ is back to
    // 0 but unseen_ holds 1, so this call gives 1 and the next gives 0.
    buttons = (buttons_ | unseen_) & 7;
    unseen_ = 0;
}

void MouseDriver::setRatio(uint16_t horizontal, uint16_t vertical) {
    if (!installed_) return;
    ratio_ = {horizontal, vertical};
}

void MouseDriver::hostMove(int x, int y) {
    // Text mode shows 640x400 pixels for the driver's 640x200 units.
    if (maxY_ == 199) y /= 2;
    // Clamping follows the halving, so the last text line, 399, becomes 199 and stays in range.
    x_ = std::clamp(x, 0, maxX_);
    y_ = std::clamp(y, 0, maxY_);
}

void MouseDriver::hostButtons(uint16_t buttons) {
    buttons &= 7;
    // Only bits going from up to down are added: with 1 held and 3 arriving, 2 is new. This must
    // run before buttons_ is overwritten, since it needs the old state.
    unseen_ = static_cast<uint16_t>(unseen_ | (buttons & ~buttons_));
    buttons_ = buttons;
}

// The table is a function-local static, so the returned reference stays valid after the call.
const std::array<uint16_t, 16>& MouseDriver::arrowScreenMask() {
    static const std::array<uint16_t, 16> mask = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                                  0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                                  0x30FF, 0xF87F, 0xF87F, 0xFC7F};
    return mask;
}

const std::array<uint16_t, 16>& MouseDriver::arrowCursorMask() {
    static const std::array<uint16_t, 16> mask = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                                  0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                                  0x0600, 0x0300, 0x0300, 0x0000};
    return mask;
}

}  // namespace tamo
