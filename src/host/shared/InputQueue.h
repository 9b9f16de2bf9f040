// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the user gave and the program has still to get, in the order given,
// for every host: the window and the page turn their events into these items,
// a headless script its commands. A key press goes into the BIOS buffer once
// it has room, the mouse moves once the program has taken the keys before, a
// button goes down again once the program has seen its last press, and a
// screenshot is due once the program has taken every key and seen every click
// before it. So keys typed faster than the program takes them are kept, in
// order, and each screenshot shows what came before it.
//
// Two rules keep what waits short:
// - An auto-repeat of a held key goes in only while nothing waits, neither
//   here nor in the BIOS buffer: repeats piling up would go on acting long
//   after the key is let go. Keys the user presses are never left out for it.
// - At most `bound` inputs (key presses, button changes, screenshots) wait
//   here; one beyond is dropped, as a full PC keyboard buffer drops a key,
//   its release with it. Moves merge into the move before them, so they take
//   no room. An Esc is kept over the bound (one at a time), so the way out
//   waits behind at most `bound` inputs and the BIOS buffer. A close of the
//   window never waits here: the host asks the PC for it at once.
#include <bitset>
#include <cstdint>
#include <deque>
#include <limits>

#include "platform/Host.h"
#include "platform/hardware/Keyboard.h"

namespace tamo {

class Pc;
class MouseDriver;

class InputQueue {
public:
    // What a person's host keeps: twice the BIOS buffer, so a burst of 32
    // keys given at once is kept whole (the page gets a task's keys before
    // the program runs), and an Esc waits behind at most 32 + 15 keys, about
    // 5 s of the program's work at the 9 keys a second it takes when each
    // redraws the calendar.
    static constexpr size_t kUserBound = 32;
    // A script's keys are all kept: its length bounds them (kMaxScriptBytes).
    static constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

    explicit InputQueue(size_t bound = kUserBound) : bound_(bound) {}

    // A key goes down; false when it is dropped (over the bound).
    bool press(uint8_t makeCode, KeyPair pair);
    // An auto-repeat of a held key, taken only while nothing waits here or in
    // `keyboard`'s buffer; false when it is left out.
    bool repeat(const Keyboard& keyboard, uint8_t makeCode, KeyPair pair);
    // A key goes up (dropped when its press was).
    void release(uint8_t makeCode);
    // The mouse at a frame point with `buttons` held (bit 0 left, 1 right, 2
    // middle); a change of the buttons over the bound is dropped (false).
    bool mouse(int x, int y, uint16_t buttons);
    // The buttons change where the mouse is (a script's release).
    bool buttons(uint16_t buttons);
    // The screenshot key; false when dropped.
    bool screenshot();

    // Hands the PC what it can take now, up to a screenshot that is due at
    // this read point: true when one is (the host takes it, then feeds again).
    // `delivered` tells whether anything reached the PC.
    bool feed(Pc& pc, ReadPoint point, bool& delivered);
    // Key presses not yet in the BIOS buffer.
    size_t keysWaiting() const { return presses_; }
    // Inputs waiting that count towards the bound.
    size_t waiting() const { return counted_; }
    bool empty() const { return items_.empty(); }
    // Items held, moves and releases too: what the queue takes in memory.
    size_t size() const { return items_.size(); }
    // Inputs dropped over the bound so far (repeats left out are not counted).
    uint64_t dropped() const { return dropped_; }
    // A button change handed over that the program has not yet read the mouse
    // often enough to see: once, or twice for a release of a press it had not
    // read yet (the driver shows such a press at one read, the release at the next).
    bool buttonChangeUnread(const MouseDriver& mouse) const;
    void clear();

private:
    struct Item {
        enum class Kind : uint8_t { Press, Repeat, Release, Mouse, Screenshot } kind;
        uint8_t makeCode = 0;
        KeyPair pair;
        int x = 0, y = 0;
        uint16_t buttons = 0;
        bool buttonChange = false;  // Mouse: the buttons differ from the item's before
        bool moves = true;          // Mouse: to (x, y)
    };
    bool counts(const Item& item) const;
    bool change(int x, int y, uint16_t buttons, bool moves);
    bool room(bool escape) const;
    void pop();

    size_t bound_;
    std::deque<Item> items_;
    size_t presses_ = 0;            // Press and Repeat items
    size_t counted_ = 0;            // items that count towards the bound
    size_t escapes_ = 0;            // Esc presses waiting
    uint64_t dropped_ = 0;          // inputs dropped over the bound
    std::bitset<128> droppedDown_;  // make codes whose last press was dropped
    uint16_t buttons_ = 0;          // held as last handed over
    uint16_t queuedButtons_ = 0;    // held as last queued
    uint64_t readsAtButtonChange_ = 0;
    uint64_t readsWanted_ = 0;
};

}  // namespace tamo
