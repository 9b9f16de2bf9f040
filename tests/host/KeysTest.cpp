// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/Ascii.h"
#include "host/native/Terminal.h"
#include "host/shared/Keys.h"

namespace tamo {
namespace {

// The range is 32 (space) to 126 (tilde). Enter, Tab and Esc have characters too, but they are
// reached by name through keyForName, so 13, 9 and 27 must find nothing here.
TEST(Keys, EveryPrintableCharacterHasAUsKeyAndNothingElseDoes) {
    for (int c = 32; c <= 126; ++c)
        EXPECT_TRUE(usScanCodeFor(static_cast<char>(c)).has_value()) << c;
    // 31 and 127 sit just outside the range. Where char is signed, 128 and 255 arrive as -128 and
    // -1, so the lookup has to cope with negative values.
    for (int c : {0, 9, 13, 27, 31, 127, 128, 255})
        EXPECT_FALSE(usScanCodeFor(static_cast<char>(c)).has_value()) << c;
}

// Two empty results would also compare equal; that each character has a key at all is shown by the
// test above.
TEST(Keys, ShiftedCharactersShareTheirKey) {
    const char* pairs[] = {"aA", "1!", "8*", "=+", "/?", ";:", "`~", "\\|"};
    for (const char* p : pairs) EXPECT_EQ(usScanCodeFor(p[0]), usScanCodeFor(p[1])) << p;
}

// Two rows of one name or one make code would make a host's key, or port 60h,
// say another key than the one pressed.
TEST(Keys, TheTablesRowsAreDistinctKeys) {
    std::set<std::string> names;
    std::set<uint8_t> makeCodes;
    for (const PcKey& key : pcKeys()) {
        // Names are folded to lower case first, so two rows that differ only in case count as one
        // name; insert gives false in second for a repeat.
        EXPECT_TRUE(names.insert(lowerAscii(key.name)).second) << key.name;
        EXPECT_TRUE(makeCodes.insert(key.makeCode).second) << key.name;
        // pcMakeCode answers 0 for a name it does not know, so no row may use 0 as its code.
        EXPECT_NE(key.makeCode, 0) << key.name;
        EXPECT_LT(key.makeCode, 0x80) << key.name << ": bit 7 is the release";
        // Compares addresses, not contents: the lookup must return the very row that pcKeys lists,
        // not a copy.
        EXPECT_EQ(pcKey(key.name), &key);
    }
}

struct NameCase {
    const char* name;
    // The first two are the pair the BIOS buffers, with character 0 for a key that types none. The
    // make code can differ from the buffered scan code: F11 buffers 0x85 but makes 0x57.
    uint8_t character, scanCode, makeCode;
};

TEST(Keys, NamedKeysGiveWhatTheBiosBuffers) {
    const NameCase cases[] = {
        {"Enter", 13, 0x1C, 0x1C},    {"return", 13, 0x1C, 0x1C}, {"Esc", 27, 0x01, 0x01},
        {"ESCAPE", 27, 0x01, 0x01},   {"Space", ' ', 0x39, 0x39}, {"Tab", 9, 0x0F, 0x0F},
        {"Backspace", 8, 0x0E, 0x0E}, {"F1", 0, 59, 59},          {"f10", 0, 68, 68},
        {"F11", 0, 0x85, 0x57},       {"F12", 0, 0x86, 0x58},     {"Up", 0, 72, 72},
        {"PgDn", 0, 81, 81},          {"Del", 0, 83, 83},         {"Pad*", '*', 0x37, 0x37},
        {"Pad+", '+', 0x4E, 0x4E},    {"*", '*', 0x09, 0x09},     {"+", '+', 0x0D, 0x0D},
        {"?", '?', 0x35, 0x35},       {"A", 'A', 0x1E, 0x1E},
    };
    for (const NameCase& c : cases) {
        const std::optional<KeyStroke> stroke = keyForName(c.name);
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(stroke.has_value()) << c.name;
        EXPECT_EQ(*stroke, (KeyStroke{{c.character, c.scanCode}, c.makeCode})) << c.name;
    }
    // Keys that buffer nothing of their own are no script key.
    for (const char* name : {"LeftShift", "Ctrl", "Alt", "Pad5", "Intl", "F13", "", "Enterx"})
        EXPECT_FALSE(keyForName(name).has_value()) << name;
    // A shift key still has a make code, though keyForName refuses it as a stroke.
    EXPECT_EQ(pcMakeCode("LeftShift"), 0x2A);
    EXPECT_EQ(pcMakeCode("nothing"), 0);
}

struct CapsCase {
    char in;
    bool shift, caps;
    char out;
};

// The case of the incoming letter does not count: the result is upper case when exactly one of
// shift and caps is set, so 'A' with both gives 'a' and 'Z' with neither gives 'z'.
TEST(Keys, CapsLockInvertsShiftForLettersOnly) {
    const CapsCase cases[] = {
        {'a', false, false, 'a'}, {'a', true, false, 'A'},  {'a', false, true, 'A'},
        {'A', true, true, 'a'},   {'Z', false, false, 'z'}, {'1', false, true, '1'},
        {'!', true, true, '!'},   {'*', false, true, '*'},
    };
    for (const CapsCase& c : cases)
        EXPECT_EQ(applyCapsLock(c.in, c.shift, c.caps), c.out) << c.in << c.shift << c.caps;
}

struct TerminalCase {
    const char* bytes;
    const char* key;  // nullptr: no key
    bool interrupt;
};

// Each row is decoded as one whole chunk, which is how a lone 0x1b can be Esc while the same byte
// followed by "[A" is Up.
TEST(Terminal, DecodesWhatATerminalSends) {
    const TerminalCase cases[] = {
        {"\r", "Enter", false},
        {"\n", "Enter", false},
        {"\x1b", "Esc", false},
        {"\x7f", "Backspace", false},
        {"\t", "Tab", false},
        {"q", "q", false},
        {"Q", "Q", false},
        {" ", "Space", false},
        {"\x1b[A", "Up", false},
        {"\x1b[B", "Down", false},
        {"\x1b[C", "Right", false},
        {"\x1b[D", "Left", false},
        {"\x1bOA", "Up", false},
        {"\x1b[5~", "PgUp", false},
        {"\x1b[6~", "PgDn", false},
        {"\x1b[H", "Home", false},
        {"\x1b[4~", "End", false},
        {"\x1b[3~", "Del", false},
        {"\x1bOP", "F1", false},
        {"\x03", nullptr, true},
        {"\x04", nullptr, true},
        {"\x1b[Z", nullptr, false},
        {"\xc3\xa9", nullptr, false},
    };
    for (const TerminalCase& c : cases) {
        TerminalKey key = decodeTerminalKey(c.bytes);
        EXPECT_EQ(key.interrupt, c.interrupt) << c.bytes;
        if (c.key) {
            ASSERT_TRUE(key.stroke.has_value()) << c.bytes;
            // The expected name is dereferenced unchecked, so each name in the table must be one
            // keyForName knows.
            EXPECT_EQ(*key.stroke, *keyForName(c.key)) << c.bytes;
        } else {
            // Covers both the interrupts, 0x03 and 0x04, and input that is simply ignored, such as
            // a two-byte character.
            EXPECT_FALSE(key.stroke.has_value()) << c.bytes;
        }
    }
}

}  // namespace
}  // namespace tamo
