// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string_view>

#include "host/native/Script.h"

namespace tamo {
namespace {

using Kind = ScriptCommand::Kind;

// Fixes the file name and base folder for the tests below: error messages begin with demo.script,
// and relative screenshot paths land under /base.
std::vector<ScriptCommand> parse(const std::string& text) {
    return parseScript(text, "demo.script", "/base");
}

// A test name from a script line or message: letters and digits kept, the
// symbols the scripts use spelt out, anything else one underscore.
std::string nameFrom(std::string_view text) {
    std::string name;
    // Adds an underscore only after something else, so names never begin with one or hold two in a
    // row. In "key *" the space gives the underscore, the star finds it already there, and the
    // result after trimming is key_Star.
    auto separate = [&] {
        if (!name.empty() && name.back() != '_') name += '_';
    };
    for (char c : text) {
        switch (c) {
            case '*':
                separate(), name += "Star_";
                break;
            case '+':
                separate(), name += "Plus_";
                break;
            case '-':
                separate(), name += "Minus_";
                break;
            case '?':
                separate(), name += "Question_";
                break;
            case '#':
                separate(), name += "Hash_";
                break;
            default:
                // The cast matters for bytes above 0x7F: isalnum is undefined for a negative char.
                if (std::isalnum(static_cast<unsigned char>(c))) {
                    name += c;
                } else {
                    separate();
                }
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    // Long messages are cut to 72 characters; names in one suite must still differ, since
    // GoogleTest refuses duplicates.
    return name.substr(0, 72);
}

// Gives a default command when the line produced none, so the caller's checks fail normally
// instead of reading past an empty vector.
ScriptCommand parseOne(const std::string& line) {
    auto commands = parse(line);
    EXPECT_EQ(commands.size(), 1u) << line;
    return commands.empty() ? ScriptCommand{} : commands[0];
}

// The pair is the character and scan code a program reads through the BIOS, while makeCode is what
// the keyboard itself sends. They are listed apart because they differ for F11 and F12.
struct KeyCase {
    const char* line;
    KeyPair pair;
    uint8_t makeCode;
};
// GoogleTest finds this by argument type and prints the script line instead of the struct's raw
// bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class ScriptKeyNames : public ::testing::TestWithParam<KeyCase> {};

// The sizes are asserted, not just expected, because element 0 is read straight after.
TEST_P(ScriptKeyNames, GiveTheBiosPairAndMakeCode) {
    const KeyCase& c = GetParam();
    ScriptCommand command = parseOne(c.line);
    EXPECT_EQ(command.kind, Kind::Key);
    ASSERT_EQ(command.keys.size(), 1u);
    EXPECT_EQ(command.keys[0].character, c.pair.character) << c.line;
    EXPECT_EQ(command.keys[0].scanCode, c.pair.scanCode) << c.line;
    ASSERT_EQ(command.keyScans.size(), 1u);
    EXPECT_EQ(command.keyScans[0], c.makeCode) << c.line;
}

// Key names ignore case, but a single character keeps it: a and A share scan code 0x1E and differ
// in the character. F11 has 0x85 in the pair and 0x57 as make code. A # straight after the command
// is the key itself, while one that follows the key and a space starts a comment.
INSTANTIATE_TEST_SUITE_P(
    AllNames, ScriptKeyNames,
    ::testing::Values(KeyCase{"key Enter", {13, 0x1C}, 0x1C}, KeyCase{"key Esc", {27, 0x01}, 0x01},
                      KeyCase{"key Space", {32, 0x39}, 0x39}, KeyCase{"key Tab", {9, 0x0F}, 0x0F},
                      KeyCase{"key Backspace", {8, 0x0E}, 0x0E}, KeyCase{"key F1", {0, 59}, 59},
                      KeyCase{"key F10", {0, 68}, 68}, KeyCase{"key F11", {0, 0x85}, 0x57},
                      KeyCase{"key F12", {0, 0x86}, 0x58}, KeyCase{"key Up", {0, 72}, 72},
                      KeyCase{"key Down", {0, 80}, 80}, KeyCase{"key Left", {0, 75}, 75},
                      KeyCase{"key Right", {0, 77}, 77}, KeyCase{"key PgUp", {0, 73}, 73},
                      KeyCase{"key PgDn", {0, 81}, 81}, KeyCase{"key Home", {0, 71}, 71},
                      KeyCase{"key End", {0, 79}, 79}, KeyCase{"key Ins", {0, 82}, 82},
                      KeyCase{"key Del", {0, 83}, 83}, KeyCase{"key enter", {13, 0x1C}, 0x1C},
                      KeyCase{"key ESC", {27, 0x01}, 0x01},
                      // Printable characters with their US-keyboard keys.
                      KeyCase{"key *", {'*', 0x09}, 0x09}, KeyCase{"key +", {'+', 0x0D}, 0x0D},
                      KeyCase{"key -", {'-', 0x0C}, 0x0C}, KeyCase{"key ?", {'?', 0x35}, 0x35},
                      KeyCase{"key a", {'a', 0x1E}, 0x1E}, KeyCase{"key A", {'A', 0x1E}, 0x1E},
                      KeyCase{"key z", {'z', 0x2C}, 0x2C}, KeyCase{"key 0", {'0', 0x0B}, 0x0B},
                      KeyCase{"key 1", {'1', 0x02}, 0x02}, KeyCase{"key #", {'#', 0x04}, 0x04},
                      KeyCase{"  key   q   # a comment", {'q', 0x10}, 0x10}),
    [](const auto& info) { return nameFrom(info.param.line); });

// A # starts a comment only after a space, so the one in 2#x is typed. The two spaces before the
// real comment are dropped, while the one inside the text stays as a key.
TEST(Script, TypeGivesOneKeyPerCharacterIncludingInnerSpacesAndHashes) {
    ScriptCommand command = parseOne("type Hi 2#x  # comment");
    EXPECT_EQ(command.kind, Kind::Type);
    const std::string expected = "Hi 2#x";
    ASSERT_EQ(command.keys.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(command.keys[i].character, uint8_t(expected[i])) << i;
    EXPECT_EQ(command.keys[0].scanCode, 0x23);  // H
    EXPECT_EQ(command.keys[2].scanCode, 0x39);  // space
    EXPECT_EQ(command.keys[3].scanCode, 0x03);  // 2
    // Scan codes name keys, not characters: H gives 0x23 with no separate shift entry, and # gives
    // 0x04, the key of the digit 3.
    EXPECT_EQ(command.keyScans, (std::vector<uint8_t>{0x23, 0x17, 0x39, 0x03, 0x04, 0x2D}));
}

// The button is 1 for left and 2 for right, and a click without a button is a left one. A press
// may leave out its position, and hasPosition tells that apart from a press at 0, 0.
TEST(Script, MouseCommandsKeepPositionAndButton) {
    auto commands = parse(
        "move 639 479\n"
        "press left\n"
        "press right 10 20\n"
        "release right\n"
        "click 0 0\n"
        "click 5 6 right\n");
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0].kind, Kind::Move);
    EXPECT_EQ(commands[0].x, 639);
    EXPECT_EQ(commands[0].y, 479);
    EXPECT_EQ(commands[1].kind, Kind::Press);
    EXPECT_EQ(commands[1].button, 1);
    EXPECT_FALSE(commands[1].hasPosition);
    EXPECT_EQ(commands[2].kind, Kind::Press);
    EXPECT_EQ(commands[2].button, 2);
    EXPECT_TRUE(commands[2].hasPosition);
    EXPECT_EQ(commands[2].x, 10);
    EXPECT_EQ(commands[2].y, 20);
    EXPECT_EQ(commands[3].kind, Kind::Release);
    EXPECT_EQ(commands[3].button, 2);
    EXPECT_EQ(commands[4].kind, Kind::Click);
    EXPECT_EQ(commands[4].button, 1);
    EXPECT_EQ(commands[5].kind, Kind::Click);
    EXPECT_EQ(commands[5].button, 2);
    EXPECT_EQ(commands[5].x, 5);
    EXPECT_EQ(commands[5].y, 6);
}

// The rest of the line is the path, so the space in "01 start.png" needs no quotes.
TEST(Script, ScreenshotPathsAreTakenFromTheBaseFolderUnlessAbsolute) {
    auto commands = parse("screenshot shots/01 start.png\nscreenshot /tmp/x.png\nquit\n");
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, Kind::Screenshot);
    EXPECT_EQ(commands[0].file, std::filesystem::path("/base/shots/01 start.png"));
    EXPECT_EQ(commands[1].file, std::filesystem::path("/tmp/x.png"));
    EXPECT_EQ(commands[2].kind, Kind::Quit);
}

TEST(Script, CommentsAndBlankLinesAreSkippedButCountedAsLines) {
    auto commands = parse("# heading\n\n   \nkey a\n  # indented\nquit # done\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 4);
    EXPECT_EQ(commands[1].line, 6);
    EXPECT_EQ(commands[1].kind, Kind::Quit);
}

// The carriage return must go before the words are read; left in place, it would become part of
// the duration 2s.
TEST(Script, WindowsLineEndsAreAccepted) {
    auto commands = parse("key a\r\nwait 2s\r\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].waitMicros, 2000000);
}

// The expected time is a 64-bit count, since the longest wait, 999999999000000 microseconds, does
// not fit in 32 bits.
struct DurationCase {
    const char* text;
    int64_t micros;
};
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.text;
}

class ScriptDurations : public ::testing::TestWithParam<DurationCase> {};

// Compares whole microseconds with no tolerance, so any rounding in the parser shows.
TEST_P(ScriptDurations, AreExactInMicroseconds) {
    ScriptCommand command = parseOne(std::string("wait ") + GetParam().text);
    EXPECT_EQ(command.kind, Kind::Wait);
    EXPECT_EQ(command.waitMicros, GetParam().micros) << GetParam().text;
}

// A fraction is scaled by its unit: 1.25ms is 1250 and 0.000001s is 1, the smallest step. Both
// spellings of the longest wait, in seconds and in milliseconds, must be accepted. The limit is on
// the value and not on the number of digits, so 00000000001s is simply one second.
INSTANTIATE_TEST_SUITE_P(
    Units, ScriptDurations,
    ::testing::Values(DurationCase{"250ms", 250000}, DurationCase{"2s", 2000000},
                      DurationCase{"1.5s", 1500000}, DurationCase{"0ms", 0},
                      DurationCase{"0.001s", 1000}, DurationCase{"1.25ms", 1250},
                      DurationCase{"0.000001s", 1}, DurationCase{"90s", 90000000},
                      DurationCase{"999999999s", 999999999000000},
                      DurationCase{"999999999000ms", 999999999000000},
                      DurationCase{"00000000001s", 1000000}),
    [](const auto& info) { return "Wait" + nameFrom(info.param.text); });

// The message is compared in full, so rewording an error in the parser means changing its row
// here.
struct ErrorCase {
    const char* script;
    const char* message;  // the whole what() text
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.message;
}

class ScriptErrors : public ::testing::TestWithParam<ErrorCase> {};

// An accepted script reaches FAIL, which ends the test. Only ScriptError is caught here; an
// exception of another type fails the test too.
TEST_P(ScriptErrors, NameTheFileAndLine) {
    try {
        parse(GetParam().script);
        FAIL() << "accepted: " << GetParam().script;
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        ErrorCase{"key a\n# c\njump 3", "demo.script:3: unknown command 'jump'"},
        ErrorCase{"key Return2", "demo.script:1: unknown key 'Return2'"},
        ErrorCase{"key",
                  "demo.script:1: usage: key K (a character or Enter Esc Space Tab "
                  "Backspace F1..F12 Up Down Left Right PgUp PgDn Home End Ins Del)"},
        ErrorCase{"\nkey a b",
                  "demo.script:2: usage: key K (a character or Enter Esc Space Tab "
                  "Backspace F1..F12 Up Down Left Right PgUp PgDn Home End Ins Del)"},
        ErrorCase{"type", "demo.script:1: usage: type TEXT"},
        ErrorCase{"type caf\xc3\xa9", "demo.script:1: cannot type character 195"},
        ErrorCase{"move 1", "demo.script:1: usage: move X Y"},
        ErrorCase{"move 640 0", "demo.script:1: x 640 is off the screen (0-639)"},
        ErrorCase{"move 0 480", "demo.script:1: y 480 is off the screen (0-479)"},
        ErrorCase{"move -1 0", "demo.script:1: x -1 is off the screen (0-639)"},
        ErrorCase{"move 1x 0", "demo.script:1: bad x '1x'"},
        ErrorCase{"press middle", "demo.script:1: unknown button 'middle' (left or right)"},
        ErrorCase{"press left 3", "demo.script:1: usage: press left|right [X Y]"},
        ErrorCase{"release", "demo.script:1: usage: release left|right"},
        ErrorCase{"click 1 2 left extra", "demo.script:1: usage: click X Y [left|right]"},
        ErrorCase{"click 1 2 up", "demo.script:1: unknown button 'up' (left or right)"},
        ErrorCase{"wait", "demo.script:1: usage: wait DURATION (e.g. 250ms, 2s, 1.5s)"},
        ErrorCase{"wait 5", "demo.script:1: bad duration '5' (e.g. 250ms, 2s, 1.5s)"},
        ErrorCase{"wait -5ms", "demo.script:1: bad duration '-5ms' (e.g. 250ms, 2s, 1.5s)"},
        ErrorCase{"wait 1.s", "demo.script:1: bad duration '1.s' (e.g. 250ms, 2s, 1.5s)"},
        ErrorCase{"wait .5s", "demo.script:1: bad duration '.5s' (e.g. 250ms, 2s, 1.5s)"},
        ErrorCase{"wait 1.0001ms", "demo.script:1: duration '1.0001ms' finer than a microsecond"},
        ErrorCase{"wait 1000000000s",
                  "demo.script:1: duration '1000000000s' is longer than the 999999999s a script "
                  "may wait in all"},
        ErrorCase{"wait 999999999.5s",
                  "demo.script:1: duration '999999999.5s' is longer than the 999999999s a "
                  "script may wait in all"},
        ErrorCase{"wait 9999999999999ms",
                  "demo.script:1: duration '9999999999999ms' is longer than the 999999999s a "
                  "script may wait in all"},
        ErrorCase{"screenshot", "demo.script:1: usage: screenshot FILE"},
        ErrorCase{"quit now", "demo.script:1: usage: quit"},
        ErrorCase{"Key a", "demo.script:1: unknown command 'Key'"}),
    [](const auto& info) {
        // Drops the prefix that every message shares, so the test name starts with the script's
        // line number, as in Line3_unknown_command_jump.
        std::string_view message = info.param.message;
        return "Line" + nameFrom(message.substr(std::string_view("demo.script:").size()));
    });

// The script is a std::string because one case is made of zero bytes, which would end a C string
// at once. The name is given by hand, as these scripts are too long or too odd to make one from.
struct BoundCase {
    const char* name;
    std::string script;
    std::string message;  // empty: accepted
};
void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

class ScriptBounds : public ::testing::TestWithParam<BoundCase> {};

// Lines, the whole script and its waits have limits; a refused word is quoted
// short and escaped, and so is the file's name.
TEST_P(ScriptBounds, HoldAtTheirLimits) {
    // The file name passed below holds an escape byte, so each expected message must show it as
    // \x1B.
    const BoundCase& c = GetParam();
    try {
        parseScript(c.script, "demo\x1b.script", "/base");
        // Reached only when the script was accepted; a row that expected an error fails here, as
        // its message is not empty.
        EXPECT_EQ(c.message, "") << "accepted";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.what(), c.message);
    }
}

// Lines of 1024 bytes, line ends included.
std::string commentLines(size_t count) {
    std::string text;
    // One #, 1022 letters and the line end make 1024 bytes, so 1024 such lines are exactly one
    // mebibyte.
    for (size_t i = 0; i < count; ++i) text += "#" + std::string(1022, 'c') + "\n";
    return text;
}

// Each limit is tried at its last allowed value and just past it. "type " and 4091 letters make
// 4096 bytes, so the line end is not counted there, though it is in the size of the whole script.
// The waits may total 999999999s: 999999998s and 1s fit, while 1.000001s goes over by one
// microsecond. A refused word is cut after 40 characters and marked with three dots.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptBounds,
    ::testing::Values(
        BoundCase{"LineOf4096Bytes", "key a\ntype " + std::string(4091, 'x') + "\n", ""},
        BoundCase{"LineOf4097Bytes", "key a\ntype " + std::string(4092, 'x') + "\nquit\n",
                  "demo\\x1B.script:2: line longer than 4096 bytes"},
        BoundCase{"EndlessLineWithoutEnd", std::string(10000, '\0'),
                  "demo\\x1B.script:1: line longer than 4096 bytes"},
        BoundCase{"OneMebibyte", commentLines(1024), ""},
        BoundCase{"PastOneMebibyte", commentLines(1024) + "quit\n",
                  "demo\\x1B.script:1025: the script goes on past 1048576 bytes"},
        BoundCase{"WaitsUpToTheLimit", "wait 999999998s\nwait 1s\n", ""},
        BoundCase{"WaitsPastTheLimit", "wait 999999998s\nkey a\nwait 1.000001s\n",
                  "demo\\x1B.script:3: the waits add up to more than 999999999s"},
        BoundCase{"LongKeyName", "key " + std::string(300, 'Q'),
                  "demo\\x1B.script:1: unknown key '" + std::string(40, 'Q') + "...'"},
        BoundCase{"ControlBytesInAKey", "key \x1b[31m",
                  "demo\\x1B.script:1: unknown key '\\x1B[31m'"},
        BoundCase{"BinaryCommand", "jump\x01\xff 3",
                  "demo\\x1B.script:1: unknown command 'jump\\x01\\xFF'"},
        BoundCase{"ControlBytesInACoordinate", "move 1\x1b 0",
                  "demo\\x1B.script:1: bad x '1\\x1B'"},
        BoundCase{"ControlBytesInADuration", "wait \x07s",
                  "demo\\x1B.script:1: bad duration '\\x07s' (e.g. 250ms, 2s, 1.5s)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first path does not exist and the second is a folder, which can be there and still not be
// read as a script. Both must end in an exception and not in an empty script.
TEST(Script, LoadScriptNamesTheFileAsGivenAndRefusesWhatItCannotRead) {
    EXPECT_THROW(loadScript("/nonexistent/tamo/demo.script", "/"), std::runtime_error);
    EXPECT_THROW(loadScript("/", "/"), std::runtime_error);
}

}  // namespace
}  // namespace tamo
