// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "host/native/CommandLine.h"

#include <cctype>
#include <fstream>

#include "support/TempDir.h"

namespace tamo {
namespace {

// Pins how a list of argument strings becomes a CommandLine, and the exact wording a user meets
// when an argument is refused or help is asked for. The parsing tests go through this one wrapper
// and compare single fields of the result; a refused list shows up as a UsageError whose text is
// compared in full. The usage text is searched for phrases instead, so its layout may change while
// its content may not. The last test needs a real folder and file on disk, since the folder check
// reports what it finds there. No state is shared between tests.
CommandLine parse(const std::vector<std::string>& args) {
    return parseCommandLine(args);
}

TEST(CommandLine, DefaultsAreAWindowOnTheVirtualClock) {
    // The list holds arguments only, with no program name in front: a lone "stray" in first place
    // is refused further down, not skipped.
    CommandLine line = parse({});
    EXPECT_FALSE(line.headless);
    EXPECT_FALSE(line.script);
    EXPECT_EQ(line.clock.kind, ClockOptions::Kind::Virtual);
    EXPECT_EQ(line.adapter, AdapterProfile::Vga);
    EXPECT_FALSE(line.noMouse);
    // 0 can only mean that no scale was given, because an explicit "--scale 0" is refused.
    EXPECT_EQ(line.scale, 0);
    EXPECT_FALSE(line.fullscreen || line.realtime || line.help || line.version);
}

TEST(CommandLine, EveryOptionIsRead) {
    CommandLine line =
        parse({"--headless", "--script", "demo.script", "--clock", "fixed:1995-06-05T10:15:00",
               "--state-dir", "/tmp/s", "--adapter", "vga+hercules", "--no-mouse", "-C", "bin",
               "--scale", "3", "--fullscreen", "--realtime"});
    EXPECT_TRUE(line.headless);
    EXPECT_EQ(line.script, std::filesystem::path("demo.script"));
    // Stops the test here on a mismatch, as the start time below has meaning only for a fixed
    // clock.
    ASSERT_EQ(line.clock.kind, ClockOptions::Kind::Fixed);
    // The extra parentheses keep the macro from splitting the braced list at its commas. The text
    // supplies the first six numbers; the seventh has no counterpart in it and must come out as 0.
    EXPECT_EQ(line.clock.fixedStart, (CivilTime{1995, 6, 5, 10, 15, 0, 0}));
    EXPECT_EQ(line.stateDir, std::filesystem::path("/tmp/s"));
    EXPECT_EQ(line.adapter, AdapterProfile::VgaHercules);
    EXPECT_TRUE(line.noMouse);
    EXPECT_EQ(line.workingDirectory, std::filesystem::path("bin"));
    EXPECT_EQ(line.scale, 3);
    EXPECT_TRUE(line.fullscreen);
    EXPECT_TRUE(line.realtime);
}

TEST(CommandLine, ValuesMayBeAttached) {
    // Long options join their value with "=", while -C takes it directly: "-Cfolder" gives
    // "folder". No --headless is in the list, so the last check can only pass through --script.
    CommandLine line =
        parse({"--clock=system", "--adapter=none", "-Cfolder", "--scale=2", "--script=s.txt"});
    EXPECT_EQ(line.clock.kind, ClockOptions::Kind::System);
    EXPECT_EQ(line.adapter, AdapterProfile::None);
    EXPECT_EQ(line.workingDirectory, std::filesystem::path("folder"));
    EXPECT_EQ(line.scale, 2);
    EXPECT_TRUE(line.headless) << "a script implies a headless run";
}

TEST(CommandLine, AdapterNamesMapToProfiles) {
    const std::pair<const char*, AdapterProfile> cases[] = {
        {"vga", AdapterProfile::Vga},   {"ega", AdapterProfile::Ega},
        {"mcga", AdapterProfile::Mcga}, {"vga+hercules", AdapterProfile::VgaHercules},
        {"none", AdapterProfile::None},
    };
    // Every name gets a parse of its own, so no earlier --adapter can influence the result.
    for (const auto& [name, profile] : cases)
        EXPECT_EQ(parse({"--adapter", name}).adapter, profile) << name;
}

TEST(CommandLine, HelpAndVersion) {
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    std::string usage = usageText();
    // The clock forms are spelled out with their values because a bare "--clock" would be found as
    // soon as any one of them was listed.
    for (const char* option : {"--headless", "--script", "--clock virtual", "--clock fixed:",
                               "--clock system", "--state-dir", "--adapter", "--no-mouse", "-C DIR",
                               "--scale", "--fullscreen", "--realtime", "--help", "--version",
                               // the window's own keys
                               "Alt+Enter", "F12", "~/Pictures"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// --help lists the keys and clicks the program answers, as the README does,
// and says where screenshots go and which library runs, as the man page does
// (--help is that page).
TEST(CommandLine, HelpListsTheKeysAndClicksOfTheProgram) {
    const std::string usage = usageText();
    const size_t keys = usage.find("Keys and clicks:");
    ASSERT_NE(keys, std::string::npos) << usage;
    // Cutting the text at the heading keeps a mention in the options part from passing for an
    // entry of the key list.
    const std::string list = usage.substr(keys);
    // An entry must begin a line indented by two spaces. Without that, short ones such as "?" or
    // "*" could be matched by ordinary punctuation.
    for (const char* entry : {"Left, Right", "Up, Down", "PgUp, PgDn", "+, -", "*", "F1", "?",
                              "Enter, Esc, right button", "the arrows on the page",
                              "the round arrow", "the arrows on the clock face", "a day number",
                              "the flag", "the exit door", "HELP", "a city or region on the map"})
        EXPECT_NE(list.find("\n  " + std::string(entry)), std::string::npos) << entry;
    // One rule for the library, with or without -C; one for the screenshots.
    std::string words;
    // Folds each run of whitespace into one space and drops it at the very start, so "run in\n
    // DIR" becomes "run in DIR" and the rules below match wherever the lines wrap. The cast is
    // needed because isspace is undefined for negative char values.
    for (char c : usage)
        if (!std::isspace(static_cast<unsigned char>(c)) || (!words.empty() && words.back() != ' '))
            words += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    for (const char* rule :
         {"-C DIR run in DIR instead of the current folder: its tamo.gsl is used, else the "
          "one beside the program or the installed one",
          "tamo.gsl the picture library, looked for first in the folder tamo runs in (the "
          "current folder, or DIR of -C)",
          "~/Pictures that is a folder tamo can write to (made when missing), else in the "
          "current folder. A folder passed over is named on standard error"})
        EXPECT_NE(words.find(rule), std::string::npos) << rule << "\n" << usage;
}

// One refused command line and the complete text expected from the exception. The list must not be
// empty, since its first argument labels a failure.
struct BadCase {
    std::vector<std::string> args;
    const char* message;
};

TEST(CommandLine, BadOptionsAndValuesAreNamed) {
    // Neighbouring cases separate faults that look alike. "--script" has no value at all, while
    // "--script=" has an empty one, and each gets its own message. 30 February is tried in 1995
    // and in 2000, a leap year because 400 divides it, so the quoted month length must be 28 and
    // then 29. "2x" shows that a leading digit is not enough for a number, and 0 and 17 lie just
    // outside the range 1 to 16.
    const BadCase cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--script"}, "option '--script' needs a value"},
        {{"--script="}, "option '--script' needs a file"},
        {{"--clock", "sometimes"},
         "bad --clock value 'sometimes': not virtual, system or fixed:YYYY-MM-DDTHH:MM:SS"},
        {{"--clock", "fixed:tomorrow"},
         "bad --clock value 'fixed:tomorrow': the start must be written YYYY-MM-DDTHH:MM:SS"},
        {{"--clock", "fixed:1995-02-30T10:00:00"},
         "bad --clock value 'fixed:1995-02-30T10:00:00': there is no 30 February 1995 "
         "(February 1995 has 28 days)"},
        {{"--clock", "fixed:2000-02-30T10:00:00"},
         "bad --clock value 'fixed:2000-02-30T10:00:00': there is no 30 February 2000 "
         "(February 2000 has 29 days)"},
        {{"--clock", "fixed:1995-04-00T10:00:00"},
         "bad --clock value 'fixed:1995-04-00T10:00:00': there is no 0 April 1995 "
         "(April 1995 has 30 days)"},
        {{"--clock", "fixed:1995-13-01T10:00:00"},
         "bad --clock value 'fixed:1995-13-01T10:00:00': there is no month 13"},
        {{"--clock", "fixed:12345-01-01T10:00:00"},
         "bad --clock value 'fixed:12345-01-01T10:00:00': the year must have four digits "
         "(0000 to 9999)"},
        {{"--clock", "fixed:95-01-01T10:00:00"},
         "bad --clock value 'fixed:95-01-01T10:00:00': the year must have four digits "
         "(0000 to 9999)"},
        {{"--clock", "fixed:1995-1-01T10:00:00"},
         "bad --clock value 'fixed:1995-1-01T10:00:00': the date must be written YYYY-MM-DD"},
        {{"--clock", "fixed:1995-01-01T10:00"},
         "bad --clock value 'fixed:1995-01-01T10:00': the time must be written HH:MM:SS"},
        {{"--clock", "fixed:1995-01-01T1O:00:00"},
         "bad --clock value 'fixed:1995-01-01T1O:00:00': the time must be written HH:MM:SS"},
        {{"--clock", "fixed:1995-01-01T24:00:00"},
         "bad --clock value 'fixed:1995-01-01T24:00:00': the hour must be 00 to 23"},
        {{"--clock", "fixed:1995-01-01T10:60:00"},
         "bad --clock value 'fixed:1995-01-01T10:60:00': the minute must be 00 to 59"},
        {{"--clock", "fixed:1995-01-01T10:00:61"},
         "bad --clock value 'fixed:1995-01-01T10:00:61': the second must be 00 to 59"},
        {{"--adapter", "cga"}, "bad --adapter value 'cga' (vga, ega, mcga, vga+hercules or none)"},
        {{"--scale", "0"}, "bad --scale value '0' (a whole number from 1 to 16)"},
        {{"--scale", "2x"}, "bad --scale value '2x' (a whole number from 1 to 16)"},
        {{"--scale", "17"}, "bad --scale value '17' (a whole number from 1 to 16)"},
        {{"--headless=yes"}, "option '--headless' takes no value"},
        {{"-C"}, "option '-C' needs a value"},
        {{"--state-dir", ""}, "option '--state-dir' needs a folder"},
    };
    for (const BadCase& c : cases) {
        try {
            parse(c.args);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted " << c.args[0];
        } catch (const UsageError& e) {
            // Compares the characters, not the pointers, so a change of wording in the parser must
            // be repeated in the table.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CommandLine, AFolderToRunInIsCheckedAndWhatIsWrongSaid) {
    const testing::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // The temporary stream closes at the end of the statement, so the file is on disk before any
    // check looks at it.
    std::ofstream(dir / "file") << "x";
    // Builds the expected path from the same folder as the one checked, because its name is known
    // only at run time.
    const auto at = [&](const char* name) { return (dir / name).string(); };
    const struct {
        const char* name;
        std::string problem;
    } cases[] = {
        {"folder", ""},
        {"missing", "no such folder '" + at("missing") + "'"},
        {"file", "'" + at("file") + "' is a file, not a folder"},
        {"file/inner", "'" + at("file/inner") + "' lies under a file, not a folder"},
        {"missing/inner", "no such folder '" + at("missing/inner") + "'"},
    };
    // An empty problem means the folder can be used. For the nested names the parent decides:
    // under a file the message says so, under a missing folder it is the plain "no such folder"
    // with the full path.
    for (const auto& c : cases) EXPECT_EQ(folderProblem(dir / c.name), c.problem) << c.name;
}

}  // namespace
}  // namespace tamo
