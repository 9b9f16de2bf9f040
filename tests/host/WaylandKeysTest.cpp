// The keys the Wayland window names by the compositor's input codes.
#ifdef TAMO_HAVE_NATIVE_WAYLAND
#include "host/wayland/WaylandKeys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "host/shared/Keys.h"

namespace tamo {
namespace {

// The main block's and the keypad's input codes are the PC's own make codes
// (set 1), so every key named there must be the PC key of that code: a row of
// the table that names the wrong key shows here.
TEST(WaylandKeys, TheMainBlocksCodesAreThePcsMakeCodes) {
    int named = 0;
    for (uint32_t code = 1; code <= KEY_F12; ++code) {
        const std::string_view name = evdevKeyName(code);
        if (name.empty()) continue;
        ++named;
        const PcKey* key = pcKey(name);
        ASSERT_NE(key, nullptr) << "input code " << code << " named '" << name << "'";
        EXPECT_EQ(key->makeCode, code) << "'" << name << "'";
    }
    EXPECT_GE(named, 80);
}

// The keys beside the main block are the keypad's twins, as on a PC keyboard.
TEST(WaylandKeys, TheGreyKeysAreTheirKeypadTwins) {
    const struct {
        uint32_t grey, pad;
    } twins[] = {{KEY_HOME, KEY_KP7},     {KEY_UP, KEY_KP8},        {KEY_PAGEUP, KEY_KP9},
                 {KEY_LEFT, KEY_KP4},     {KEY_RIGHT, KEY_KP6},     {KEY_END, KEY_KP1},
                 {KEY_DOWN, KEY_KP2},     {KEY_PAGEDOWN, KEY_KP3},  {KEY_INSERT, KEY_KP0},
                 {KEY_DELETE, KEY_KPDOT}, {KEY_KPENTER, KEY_ENTER}, {KEY_KPSLASH, KEY_SLASH}};
    for (const auto& t : twins) {
        EXPECT_EQ(evdevKeyName(t.grey), evdevKeyName(t.pad)) << t.grey;
        EXPECT_FALSE(evdevKeyName(t.grey).empty()) << t.grey;
    }
    for (const uint32_t code : {KEY_KP0, KEY_KP5, KEY_KP9, KEY_KPDOT})
        EXPECT_TRUE(evdevKeypadNumber(code)) << code;
    for (const uint32_t code : {KEY_HOME, KEY_0, KEY_KPENTER, KEY_KPPLUS})
        EXPECT_FALSE(evdevKeypadNumber(code)) << code;
    EXPECT_TRUE(evdevKeyName(KEY_CAPSLOCK).empty());
    EXPECT_TRUE(evdevKeyName(KEY_RIGHTALT).empty()) << "AltGr types; it is no PC key of its own";
}

}  // namespace
}  // namespace tamo

#endif
