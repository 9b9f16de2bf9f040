// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The mouse driver behind interrupt 33h: functions 0 (reset), 1 (show), 2 (hide),
// 3 (position and buttons) and 0Fh (mickey ratio). The cursor is not written into
// display memory; the host draws it over the frame while it is visible.
#include <array>
#include <cstdint>

namespace tamo {

class Pc;

// The button bits of function 3's answer.
namespace mousebutton {
inline constexpr uint16_t kLeft = 1, kRight = 2, kMiddle = 4;
}  // namespace mousebutton

class MouseDriver {
public:
    // `installed` false: no driver; vector 33h stays 0:0.
    MouseDriver(Pc& pc, bool installed);
    bool installed() const { return installed_; }

    // Function 0: AX = FFFFh and BX = 2 buttons when installed; hides the cursor
    // (count -1), centres it, adopts the coordinate range of the mode in force.
    uint16_t reset(uint16_t& buttons);
    void show();  // function 1: count + 1, at most 0
    void hide();  // function 2: count - 1
    // Function 3: a mouse read point. x, y in the mode's range; bit 0 left, 1 right, 2 middle.
    void getState(uint16_t& x, uint16_t& y, uint16_t& buttons);
    void setRatio(uint16_t horizontal, uint16_t vertical);  // function 0Fh

    // The hardware side, fed by the host, in pixels of the frame shown (640x400 in
    // text mode, where the driver's range is 640x200).
    void hostMove(int x, int y);
    // The buttons now held (bit 0 left, 1 right, 2 middle). A button pressed
    // since the program last read the state reads as down at its next read
    // even when it is already up again, so a click quicker than the program's
    // pass is seen once.
    void hostButtons(uint16_t buttons);
    // Buttons pressed and not yet read.
    uint16_t unseenPresses() const { return unseen_; }
    // Forgets the presses the program has not read: a click made while the
    // program waits for a key, and so reads no mouse, must not act on whatever
    // is under the pointer once the wait is over.
    void forgetUnseenPresses() { unseen_ = 0; }

    bool cursorVisible() const { return installed_ && wasReset_ && showCount_ >= 0; }
    int showCount() const { return showCount_; }
    int cursorX() const { return x_; }
    int cursorY() const { return y_; }
    std::array<uint16_t, 2> ratio() const { return ratio_; }
    // The driver's default arrow: 16 rows, screen mask then cursor mask, bit 15 leftmost.
    static const std::array<uint16_t, 16>& arrowScreenMask();
    static const std::array<uint16_t, 16>& arrowCursorMask();
    // How many times the program has read the state (hosts use it to release clicks).
    uint64_t stateReads() const { return stateReads_; }

private:
    Pc& pc_;
    bool installed_;
    bool wasReset_ = false;
    int showCount_ = -1;
    int x_ = 0, y_ = 0;
    int maxX_ = 639, maxY_ = 479;
    uint16_t buttons_ = 0;
    uint16_t unseen_ = 0;  // pressed since the last read
    std::array<uint16_t, 2> ratio_{8, 16};
    uint64_t stateReads_ = 0;
};

}  // namespace tamo
