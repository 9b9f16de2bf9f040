// SPDX-License-Identifier: GPL-2.0-or-later
// Browser key events as the PC keyboard delivers them.
#include "host/web/DomKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tamo {
namespace {

// One browser key event and the stroke it must give. code names the physical key and key what it
// types under the browser's layout, so the KeyQ row that types a expects the character a on make
// code 0x10.
struct KeyCase {
    const char* code;
    const char* key;
    bool shift;
    bool capsLock;
    // A character of 0 marks a key that types none, such as an arrow or F1. Scan code and make
    // code are separate because they can differ: F11 expects 0x85 and 0x57.
    uint8_t character, scanCode, makeCode;
};

// With Caps Lock on only the letters change: plus, star and question mark come through as typed,
// while a without Shift becomes A and A with Shift becomes a. For a letter, the browser's key is
// therefore not the answer by itself.
TEST(DomKeys, KeysThePageTypesGiveThePairsOfThePcKeyboard) {
    const KeyCase cases[] = {
        // The program's keys.
        {"ArrowRight", "ArrowRight", false, true, 0, 77, 77},
        {"ArrowLeft", "ArrowLeft", false, true, 0, 75, 75},
        {"ArrowUp", "ArrowUp", false, true, 0, 72, 72},
        {"ArrowDown", "ArrowDown", false, true, 0, 80, 80},
        {"PageUp", "PageUp", false, true, 0, 73, 73},
        {"PageDown", "PageDown", false, true, 0, 81, 81},
        {"F1", "F1", false, true, 0, 59, 59},
        {"Enter", "Enter", false, true, 13, 0x1C, 0x1C},
        {"NumpadEnter", "Enter", false, true, 13, 0x1C, 0x1C},
        {"Escape", "Escape", false, true, 27, 0x01, 0x01},
        {"Equal", "+", true, true, '+', 0x0D, 0x0D},
        {"NumpadAdd", "+", false, true, '+', 0x4E, 0x4E},
        {"Minus", "-", false, true, '-', 0x0C, 0x0C},
        {"NumpadSubtract", "-", false, true, '-', 0x4A, 0x4A},
        {"Digit8", "*", true, true, '*', 0x09, 0x09},
        {"NumpadMultiply", "*", false, true, '*', 0x37, 0x37},
        {"Slash", "?", true, true, '?', 0x35, 0x35},
        // The keypad's arrows with Num Lock off keep the keypad's make codes.
        {"Numpad8", "ArrowUp", false, true, 0, 72, 0x48},
        {"Numpad8", "8", false, true, '8', 0x48, 0x48},
        // Caps Lock, which the program switches on, inverts what Shift does.
        {"KeyA", "a", false, true, 'A', 0x1E, 0x1E},
        {"KeyA", "A", true, true, 'a', 0x1E, 0x1E},
        {"KeyA", "a", false, false, 'a', 0x1E, 0x1E},
        // Another layout: the character typed, on the physical key's make code.
        {"KeyQ", "a", false, false, 'a', 0x10, 0x10},
        {"F11", "F11", false, false, 0, 0x85, 0x57},
        {"Space", " ", false, false, ' ', 0x39, 0x39},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.key);
        const std::optional<KeyStroke> stroke = domKeyStroke(c.code, c.key, c.shift, c.capsLock);
        // The lines below read through the optional, so a missing stroke must end the test here;
        // the trace above says which row it was.
        ASSERT_TRUE(stroke.has_value());
        EXPECT_EQ(stroke->pair.character, c.character);
        EXPECT_EQ(stroke->pair.scanCode, c.scanCode);
        EXPECT_EQ(stroke->makeCode, c.makeCode);
    }
}

// A known physical key is not enough to give a stroke: KeyE is refused when it types a letter
// outside ASCII, and F12 although domMakeCode has 0x58 for it. The answer is an empty optional
// rather than a stroke of zeros, since 0 is a valid character for an arrow key.
TEST(DomKeys, KeysThePcDoesNotTypeGiveNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"F12", "F12"},                                // the browser's own
        {"ShiftLeft", "Shift"}, {"KeyE", "\xC3\xA9"},  // a letter outside ASCII
        {"Quote", "Dead"},      {"", "Unidentified"},
    };
    for (const auto& [code, key] : cases)
        EXPECT_FALSE(domKeyStroke(code, key, false, false).has_value()) << code << " / " << key;
}

// The question is put with the typed key and the modifiers, not the physical code. A modifier
// overrules the key: Enter is taken alone but left to the browser with Alt. Being left is also
// separate from having no stroke, as F11 is not taken here though domKeyStroke translates it.
TEST(DomKeys, ThePageTakesOnlyTheKeysTheProgramReads) {
    struct TakenCase {
        const char* key;
        bool ctrl, alt, meta, taken;
    };
    // Space and the tilde are the first and last printable ASCII characters, so the rows cover
    // both ends of that range.
    const TakenCase cases[] = {
        {"Enter", false, false, false, true},
        {"Escape", false, false, false, true},
        {"F1", false, false, false, true},
        {"ArrowLeft", false, false, false, true},
        {"PageDown", false, false, false, true},
        {"+", false, false, false, true},
        {"*", false, false, false, true},
        {"?", false, false, false, true},
        {" ", false, false, false, true},
        {"a", false, false, false, true},
        {"7", false, false, false, true},
        {"~", false, false, false, true},
        // The browser's own keys and shortcuts.
        {"F5", false, false, false, false},
        {"F11", false, false, false, false},
        {"F12", false, false, false, false},
        {"F3", false, false, false, false},
        {"F6", false, false, false, false},
        {"F7", false, false, false, false},
        {"Tab", false, false, false, false},
        {"Shift", false, false, false, false},
        {"Backspace", false, false, false, false},
        {"l", true, false, false, false},
        {"Enter", false, true, false, false},
        {"r", false, false, true, false},
        {"\xC3\xA9", false, false, false, false},
        {"Dead", false, false, false, false},
    };
    for (const TakenCase& c : cases)
        EXPECT_EQ(domKeyTaken(c.key, c.ctrl, c.alt, c.meta), c.taken)
            << c.key << (c.ctrl ? " +Ctrl" : "") << (c.alt ? " +Alt" : "")
            << (c.meta ? " +Meta" : "");
}

// The DOM's key codes of a PC keyboard: each the page names must be a key of
// the PC's table, and every key of the table is one the page can name.
TEST(DomKeys, EveryNamedCodeIsAKeyOfThePcTable) {
    std::vector<std::string> codes = {
        "Backquote",    "Minus",         "Equal",          "Backspace",      "Tab",
        "BracketLeft",  "BracketRight",  "Backslash",      "CapsLock",       "Semicolon",
        "Quote",        "Enter",         "ShiftLeft",      "IntlBackslash",  "Comma",
        "Period",       "Slash",         "ShiftRight",     "ControlLeft",    "MetaLeft",
        "AltLeft",      "Space",         "AltRight",       "MetaRight",      "ContextMenu",
        "ControlRight", "Escape",        "PrintScreen",    "ScrollLock",     "Pause",
        "Insert",       "Home",          "PageUp",         "Delete",         "End",
        "PageDown",     "ArrowUp",       "ArrowLeft",      "ArrowDown",      "ArrowRight",
        "NumLock",      "NumpadDivide",  "NumpadMultiply", "NumpadSubtract", "NumpadAdd",
        "NumpadEnter",  "NumpadDecimal", "IntlRo",         "IntlYen"};
    for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(std::string("Key") + c);
    for (char c = '0'; c <= '9'; ++c) {
        codes.push_back(std::string("Digit") + c);
        codes.push_back(std::string("Numpad") + c);
    }
    for (int f = 1; f <= 24; ++f) codes.push_back("F" + std::to_string(f));
    std::set<std::string_view> named;
    for (const std::string& code : codes) {
        const std::string_view name = domKeyName(code);
        // A code with no name is skipped, so the list may hold codes the PC has no key for. A key
        // left without a name by mistake is still noticed, because the last loop finds it absent
        // from the set.
        if (name.empty()) continue;
        const PcKey* key = pcKey(name);
        ASSERT_NE(key, nullptr) << code << " names " << name;
        named.insert(key->name);
    }
    for (const PcKey& key : pcKeys()) EXPECT_TRUE(named.contains(key.name)) << key.name;
}

// Make codes follow the keyboard, not the alphabet or the numbers: KeyZ is 14 past KeyA, and
// Digit0 comes after Digit9. F1 to F10 run from 59 to 68, but F11 jumps to 0x57, which is 87. Zero
// means no such key, and a bare prefix, a lower-case letter or F13 must give it rather than a
// neighbour's code.
TEST(DomKeys, PhysicalKeysHaveTheirMakeCodes) {
    const std::pair<const char*, uint8_t> cases[] = {
        {"KeyA", 0x1E}, {"KeyZ", 0x2C},    {"Digit1", 0x02}, {"Digit9", 0x0A}, {"Digit0", 0x0B},
        {"F1", 59},     {"F10", 68},       {"F11", 0x57},    {"F12", 0x58},    {"ShiftLeft", 0x2A},
        {"Key", 0},     {"Digit", 0},      {"F13", 0},       {"F0", 0},        {"Unknown", 0},
        {"Keya", 0},    {"Numpad5", 0x4C},
    };
    for (const auto& [code, make] : cases) EXPECT_EQ(domMakeCode(code), make) << code;
}

}  // namespace
}  // namespace tamo
