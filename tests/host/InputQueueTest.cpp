// SPDX-License-Identifier: GPL-2.0-or-later
// The one input path of every host: what waits, what is left out, and what
// the program is handed at its reads.
#include <gtest/gtest.h>

#include <string>

#include "host/shared/InputQueue.h"
#include "host/shared/Keys.h"
#include "platform/mouse/MouseDriver.h"
#include "support/PcFixture.h"

namespace tamo {
namespace {

class InputQueueTest : public testing::PcFixture {
protected:
    // A key press and its release, as a host gives them.
    bool stroke(InputQueue& queue, std::string_view name) {
        const KeyStroke key = *keyForName(name);
        const bool taken = queue.press(key.makeCode, key.pair);
        queue.release(key.makeCode);
        return taken;
    }
    bool feed(InputQueue& queue, ReadPoint point = ReadPoint::KeyPoll) {
        bool delivered = false;
        queue.feed(pc, point, delivered);
        return delivered;
    }
    // What the program reads, fed as it takes each key, until nothing is left.
    std::string readAll(InputQueue& queue) {
        std::string typed;
        for (int reads = 0; reads < 10000; ++reads) {
            feed(queue);
            const std::optional<KeyPair> key = pc.keyboard().take();
            if (!key) break;
            typed += key->character != 0 ? static_cast<char>(key->character) : '#';
        }
        return typed;
    }
    uint16_t readButtons() {
        uint16_t x = 0, y = 0, buttons = 0;
        pc.mouse().reset(buttons);
        pc.mouse().getState(x, y, buttons);
        return buttons;
    }
};

TEST_F(InputQueueTest, ABurstBeyondTheBiosBufferIsKeptInOrder) {
    InputQueue queue;
    const std::string burst = "abcdefghijklmnopqrst";  // 20 keys, the BIOS holds 15
    for (const char c : burst) EXPECT_TRUE(stroke(queue, std::string(1, c)));
    feed(queue);
    EXPECT_EQ(pc.keyboard().bufferedCount(), Keyboard::kBufferSize);
    EXPECT_EQ(queue.keysWaiting(), burst.size() - Keyboard::kBufferSize);
    EXPECT_EQ(readAll(queue), burst);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.dropped(), 0u);
}

// An auto-repeat goes in only while nothing waits before it.
TEST_F(InputQueueTest, ARepeatGoesInOnlyWhileNothingWaits) {
    struct Case {
        const char* what;
        int inBios;        // keys the program has still to read
        int queuedBefore;  // presses waiting in the queue
        bool taken;
    };
    const Case cases[] = {
        {"nothing waits", 0, 0, true},
        {"a key in the BIOS buffer", 1, 0, false},
        {"the BIOS buffer full", 15, 0, false},
        {"a press in the queue", 0, 1, false},
        {"both", 3, 2, false},
    };
    const KeyStroke right = *keyForName("Right");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.keyboard().clear();
        InputQueue queue;
        for (int i = 0; i < c.inBios; ++i) pc.keyboard().keyEvent(right.makeCode, true, right.pair);
        for (int i = 0; i < c.queuedBefore; ++i) queue.press(right.makeCode, right.pair);
        EXPECT_EQ(queue.repeat(pc.keyboard(), right.makeCode, right.pair), c.taken);
        EXPECT_EQ(queue.keysWaiting(), size_t(c.queuedBefore) + (c.taken ? 1 : 0));
    }
}

// A held key: repeats come faster than the program reads; once the key is
// let go, at most one key is still to come.
TEST_F(InputQueueTest, AHeldKeyLeavesAtMostOneKeyBehind) {
    InputQueue queue;
    const KeyStroke right = *keyForName("Right");
    queue.press(right.makeCode, right.pair);
    int taken = 0;
    for (int event = 0; event < 300; ++event) {
        // Thirty repeats a second, the program reading one key in ten events.
        taken += queue.repeat(pc.keyboard(), right.makeCode, right.pair) ? 1 : 0;
        feed(queue);
        if (event % 10 == 9) pc.keyboard().take();
    }
    queue.release(right.makeCode);
    feed(queue);
    EXPECT_GT(taken, 0) << "a held key repeats while the program keeps up";
    EXPECT_LE(pc.keyboard().bufferedCount() + queue.keysWaiting(), 1u);
}

// A repeat taken while nothing waited is left out if the program fell
// behind before it could go in (a key reached the buffer another way).
TEST_F(InputQueueTest, ARepeatIsLeftOutAtDeliveryWhenTheBufferHoldsAKey) {
    InputQueue queue;
    const KeyStroke right = *keyForName("Right");
    ASSERT_TRUE(queue.repeat(pc.keyboard(), right.makeCode, right.pair));
    pc.keyboard().keyEvent(right.makeCode, true, right.pair);
    feed(queue);
    EXPECT_EQ(pc.keyboard().bufferedCount(), 1u);
    EXPECT_TRUE(queue.empty());
}

// Beyond the bound presses are dropped with their releases, as a full PC
// keyboard buffer drops them; an Esc is still kept, one at a time, and it
// comes after the keys kept.
TEST_F(InputQueueTest, TheBoundDropsKeysButKeepsEsc) {
    struct Case {
        size_t bound;
        int presses;
        size_t kept;
    };
    const Case cases[] = {{32, 100000, 32}, {32, 32, 32}, {32, 33, 32}, {4, 20, 4}, {0, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bound) + " bound, " + std::to_string(c.presses) + " presses");
        pc.keyboard().clear();
        InputQueue queue(c.bound);
        for (int i = 0; i < c.presses; ++i) stroke(queue, "a");
        EXPECT_EQ(queue.waiting(), c.kept);
        EXPECT_EQ(queue.dropped(), size_t(c.presses) - c.kept);
        EXPECT_LE(queue.size(), 2 * c.bound) << "dropped releases take no room either";
        EXPECT_TRUE(stroke(queue, "Esc")) << "Esc over the bound";
        EXPECT_FALSE(stroke(queue, "Esc")) << "a second Esc adds nothing";
        EXPECT_FALSE(stroke(queue, "b"));
        EXPECT_EQ(readAll(queue), std::string(c.kept, 'a') + "\x1b");
    }
}

TEST_F(InputQueueTest, AScriptsQueueKeepsEveryKey) {
    InputQueue queue(InputQueue::kUnbounded);
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(stroke(queue, "a"));
    EXPECT_EQ(readAll(queue), std::string(1000, 'a'));
}

TEST_F(InputQueueTest, MovesMergeAndTakeNoRoom) {
    InputQueue queue(2);
    readButtons();  // the driver reset, as the program does
    for (int i = 0; i < 10000; ++i) queue.mouse(i % 640, i % 480, 0);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.waiting(), 0u);
    stroke(queue, "a");
    stroke(queue, "b");
    // Full: a click is dropped, the moves still go on.
    EXPECT_FALSE(queue.mouse(5, 5, 1));
    queue.mouse(100, 200, 0);
    queue.mouse(300, 180, 0);
    EXPECT_EQ(queue.size(), 6u) << "the moves after the keys merged";
    EXPECT_EQ(readAll(queue), "ab");
    feed(queue, ReadPoint::Mouse);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(pc.mouse().cursorX(), 300);
    EXPECT_EQ(pc.mouse().cursorY(), 180 / 2) << "text mode: 400 lines for the driver's 200";
    EXPECT_EQ(readButtons() & 1, 0) << "the dropped click never reached the driver";
}

// A click waits for the keys before it; a button change is seen once the
// program has read the mouse, twice for a release of a press still unread.
TEST_F(InputQueueTest, AClickWaitsForTheKeysBeforeIt) {
    InputQueue queue;
    uint16_t buttons = 0;
    pc.mouse().reset(buttons);
    stroke(queue, "a");
    queue.mouse(10, 20, 1);
    queue.mouse(10, 20, 0);
    feed(queue);
    EXPECT_FALSE(queue.empty()) << "the click waits while the key is unread";
    EXPECT_EQ(pc.mouse().unseenPresses(), 0);
    pc.keyboard().take();
    feed(queue, ReadPoint::Mouse);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.buttonChangeUnread(pc.mouse()));
    uint16_t x = 0, y = 0;
    pc.mouse().getState(x, y, buttons);
    EXPECT_EQ(buttons & 1, 1) << "the quick click is seen down once";
    EXPECT_TRUE(queue.buttonChangeUnread(pc.mouse())) << "its release at the next read";
    pc.mouse().getState(x, y, buttons);
    EXPECT_EQ(buttons & 1, 0);
    EXPECT_FALSE(queue.buttonChangeUnread(pc.mouse()));
}

TEST_F(InputQueueTest, AScreenshotIsDueOnceTheKeysBeforeItAreTaken) {
    InputQueue queue;
    stroke(queue, "a");
    EXPECT_TRUE(queue.screenshot());
    stroke(queue, "b");
    bool delivered = false;
    EXPECT_FALSE(queue.feed(pc, ReadPoint::KeyPoll, delivered));
    pc.keyboard().take();
    EXPECT_FALSE(queue.feed(pc, ReadPoint::Timer, delivered)) << "only at an input read";
    EXPECT_TRUE(queue.feed(pc, ReadPoint::KeyPoll, delivered));
    EXPECT_EQ(pc.keyboard().bufferedCount(), 0u) << "the key after it waits for it";
    EXPECT_FALSE(queue.feed(pc, ReadPoint::KeyPoll, delivered));
    EXPECT_EQ(pc.keyboard().bufferedCount(), 1u);
}

}  // namespace
}  // namespace tamo
