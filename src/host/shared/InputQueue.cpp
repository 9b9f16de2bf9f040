// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/InputQueue.h"

#include "platform/Pc.h"

namespace tamo {

// An Esc gets past a full queue while no other Esc press waits, so with a bound of 32 `counted_`
// can reach 33. A second Esc then needs ordinary room.
bool InputQueue::room(bool escape) const {
    return counted_ < bound_ || (escape && escapes_ == 0);
}

// Decides what takes up the bound. `pop` asks it again when an item leaves, so it has to agree
// with the places that raise `counted_`. Releases are free: one is queued even when the queue is
// full, and a key whose press got in is not left held.
bool InputQueue::counts(const Item& item) const {
    switch (item.kind) {
        case Item::Kind::Press:
        case Item::Kind::Repeat:
        case Item::Kind::Screenshot:
            return true;
        case Item::Kind::Mouse:
            return item.buttonChange;
        case Item::Kind::Release:
            return false;
    }
    return false;
}

bool InputQueue::press(uint8_t makeCode, KeyPair pair) {
    const size_t code = makeCode & 0x7Fu;
    const bool escape = makeCode == scan::kEsc;
    if (!room(escape)) {
        // Remembered so that `release` swallows the matching key-up; the PC would otherwise get a
        // release for a press it was never given.
        droppedDown_.set(code);
        ++dropped_;
        return false;
    }
    droppedDown_.reset(code);
    items_.push_back({Item::Kind::Press, makeCode, pair, 0, 0, 0});
    ++presses_;
    ++counted_;
    if (escape) ++escapes_;
    return true;
}

// A queued repeat counts in `presses_`, so the next one is refused until `feed` has taken this
// one. Esc gets no extra place here, and a refusal leaves `dropped_` as it is.
bool InputQueue::repeat(const Keyboard& keyboard, uint8_t makeCode, KeyPair pair) {
    if (presses_ > 0 || keyboard.bufferedCount() > 0 || !room(false)) return false;
    // The key's first press may have been dropped while it stayed held. This repeat now stands for
    // that press, so its release has to go through.
    droppedDown_.reset(makeCode & 0x7Fu);
    items_.push_back({Item::Kind::Repeat, makeCode, pair, 0, 0, 0});
    ++presses_;
    ++counted_;
    return true;
}

void InputQueue::release(uint8_t makeCode) {
    const size_t code = makeCode & 0x7Fu;
    if (droppedDown_.test(code)) {
        droppedDown_.reset(code);
        return;
    }
    items_.push_back({Item::Kind::Release, makeCode, {}, 0, 0, 0});
}

bool InputQueue::mouse(int x, int y, uint16_t buttons) {
    // Compared with the buttons as last queued, not as last handed over: changes still waiting in
    // the queue come before this one.
    if (buttons == queuedButtons_) {
        // A move: the mouse only goes further, so a move waiting takes it
        // (not a button change: a drag starts where the button went down).
        if (!items_.empty() && items_.back().kind == Item::Kind::Mouse &&
            !items_.back().buttonChange) {
            items_.back().x = x;
            items_.back().y = y;
            return true;
        }
        items_.push_back({Item::Kind::Mouse, 0, {}, x, y, buttons});
        return true;
    }
    return change(x, y, buttons, true);
}

bool InputQueue::buttons(uint16_t buttons) {
    // The position 0, 0 is a filler: with `moves` false, `feed` leaves the mouse where it is.
    return buttons == queuedButtons_ || change(0, 0, buttons, false);
}

bool InputQueue::change(int x, int y, uint16_t buttons, bool moves) {
    if (!room(false)) {
        ++dropped_;
        return false;
    }
    items_.push_back({Item::Kind::Mouse, 0, {}, x, y, buttons, true, moves});
    ++counted_;
    // Set only once the change is queued. After a dropped one, the next `mouse` call with the same
    // buttons still differs from `queuedButtons_` and tries again.
    queuedButtons_ = buttons;
    return true;
}

bool InputQueue::screenshot() {
    if (!room(false)) {
        ++dropped_;
        return false;
    }
    items_.push_back({Item::Kind::Screenshot, 0, {}, 0, 0, 0});
    ++counted_;
    return true;
}

void InputQueue::clear() {
    items_.clear();
    // The counters have to fall together with `items_`, or `room` would go on refusing input for
    // items that are gone. `dropped_` is a running total and stays.
    presses_ = counted_ = escapes_ = 0;
    droppedDown_.reset();
    buttons_ = queuedButtons_ = 0;
    readsWanted_ = 0;
}

// Needs a queue that is not empty. `item` refers into the deque, so the counters are settled
// before the item is removed.
void InputQueue::pop() {
    const Item& item = items_.front();
    if (counts(item)) --counted_;
    if (item.kind == Item::Kind::Press || item.kind == Item::Kind::Repeat) {
        --presses_;
        // `repeat` never raises `escapes_`, so a repeated Esc must not lower it.
        if (item.makeCode == scan::kEsc && item.kind == Item::Kind::Press) --escapes_;
    }
    items_.pop_front();
}

bool InputQueue::buttonChangeUnread(const MouseDriver& mouse) const {
    // With 10 reads at the change and 2 wanted, this holds until the count reaches 12. After
    // `clear` nothing is wanted, so it is false.
    return mouse.stateReads() - readsAtButtonChange_ < readsWanted_;
}

// Works from the front and stops at the first item that cannot go yet, even if later ones could:
// that keeps the order. `delivered` is only ever set to true here, so the caller gives it its
// starting value.
bool InputQueue::feed(Pc& pc, ReadPoint point, bool& delivered) {
    Keyboard& keyboard = pc.keyboard();
    MouseDriver& mouse = pc.mouse();
    while (!items_.empty()) {
        const Item& item = items_.front();
        switch (item.kind) {
            case Item::Kind::Repeat:
                // Left out when the program has fallen behind since it came.
                if (keyboard.bufferedCount() > 0) {
                    pop();
                    continue;
                }
                keyboard.keyEvent(item.makeCode, true, item.pair);
                break;
            case Item::Kind::Press:
                // The press stays at the front and is tried again at the next feed.
                if (keyboard.bufferedCount() >= Keyboard::kBufferSize) return false;
                keyboard.keyEvent(item.makeCode, true, item.pair);
                break;
            case Item::Kind::Release:
                keyboard.keyEvent(item.makeCode, false, KeyPair{});
                break;
            case Item::Kind::Mouse: {
                // As a script's click: after the keys before it are taken, and
                // a press only once the program has seen the one before it.
                const uint16_t pressed = static_cast<uint16_t>(item.buttons & ~buttons_);
                // `pressed` holds the buttons newly down: with 1 held and 3 in the item it is 2. A
                // move or a release has none, so it waits for the keys alone.
                if (pc.keysUnreadAt(point) || (pressed & mouse.unseenPresses()) != 0) return false;
                if (item.buttons != buttons_) {
                    const uint16_t released = static_cast<uint16_t>(buttons_ & ~item.buttons);
                    // Worked out before `hostButtons` hands over the new state, while `buttons_`
                    // and the unseen presses still describe the old one.
                    readsWanted_ = (released & mouse.unseenPresses()) != 0 ? 2 : 1;
                }
                if (item.moves) mouse.hostMove(item.x, item.y);
                mouse.hostButtons(item.buttons);
                // The count starts from the reads made up to the hand-over. `buttons_` is updated
                // last because this comparison still needs the old value.
                if (item.buttons != buttons_) readsAtButtonChange_ = mouse.stateReads();
                buttons_ = item.buttons;
                break;
            }
            case Item::Kind::Screenshot: {
                // As a script's screenshot: at a keyboard or mouse read.
                const bool inputRead = point == ReadPoint::KeyPoll || point == ReadPoint::KeyWait ||
                                       point == ReadPoint::Mouse;
                if (!inputRead || mouse.unseenPresses() != 0 || pc.keysUnreadAt(point))
                    return false;
                // Taken off before returning, so the host's next feed goes on with what follows
                // the screenshot.
                pop();
                return true;
            }
        }
        delivered = true;
        pop();
    }
    return false;
}

}  // namespace tamo
