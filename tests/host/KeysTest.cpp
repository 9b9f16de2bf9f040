#include <gtest/gtest.h>

#include "host/Keys.h"
#include "host/Terminal.h"

namespace tamo {
namespace {

TEST(Keys, EveryPrintableCharacterHasAUsKeyAndNothingElseDoes) {
    for (int c = 32; c <= 126; ++c)
        EXPECT_TRUE(usScanCodeFor(static_cast<char>(c)).has_value()) << c;
    for (int c : {0, 9, 13, 27, 31, 127, 128, 255})
        EXPECT_FALSE(usScanCodeFor(static_cast<char>(c)).has_value()) << c;
}

TEST(Keys, ShiftedCharactersShareTheirKey) {
    const char* pairs[] = {"aA", "1!", "8*", "=+", "/?", ";:", "`~", "\\|"};
    for (const char* p : pairs) EXPECT_EQ(usScanCodeFor(p[0]), usScanCodeFor(p[1])) << p;
}

struct CapsCase {
    char in;
    bool shift, caps;
    char out;
};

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
            EXPECT_EQ(*key.stroke, *keyForName(c.key)) << c.bytes;
        } else {
            EXPECT_FALSE(key.stroke.has_value()) << c.bytes;
        }
    }
}

}  // namespace
}  // namespace tamo
