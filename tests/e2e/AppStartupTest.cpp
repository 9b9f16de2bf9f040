// SPDX-License-Identifier: GPL-2.0-or-later
// tamo as a user starts it: options, the two start-up exits, a headless run
// that starts and leaves, and the same script giving the same pictures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <functional>
#include <regex>

#include "support/OpenWitness.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/ScreenPlaces.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

// Starts the built program as a child process and judges it by exit status, stdout, stderr and the
// screenshots it leaves. The App fixture gives a test its own working, state and library folders;
// a test typically writes a script into the working folder, runs it and reads the results back. A
// missing library or an unsuitable monitor still ends with status 0 and is told in text, while
// wrong options and script lines give status 2. The fixed clock makes the exit line predictable:
// isExitLine expects that same date, hour and minute.
const char* kFixedClock = "fixed:1995-06-05T10:15:00";

// The exit line: the date at column 1 and the time at column 70 of one line.
bool isExitLine(const std::string& line, const std::string& date = "06-05-1995") {
    static const std::regex form("^\\d\\d-\\d\\d-\\d{4} {59}\\d\\d:\\d\\d:\\d\\d$");
    // The match has to come first: it proves the line long enough for substr, which throws when
    // the start lies past the end. The seconds are left open, so 10:15:00 and 10:15:07 both pass.
    return std::regex_match(line, form) && line.starts_with(date) && line.substr(69, 6) == "10:15:";
}

// Fixture with three separate folders: where tamo is started, where it keeps its state, and where
// a complete test library lies. The library folder is apart from the working folder, so a run uses
// it only when the test passes it with -C.
class App : public ::testing::Test {
protected:
    TempDir state, work, library;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl", TestPictures::Varied); }
    RunResult tamo(std::vector<std::string> args, RunOptions options = {}) {
        return runTamo(std::move(args), work.path(), state.path(), std::move(options));
    }
};

// A copy of the program in a folder of its own, with no library where it runs,
// beside it or in ../share/tamo: the screen says so, and stderr where it looked.
TEST_F(App, MissingLibraryPrintsItsNameAndTheExitLine) {
    TempDir elsewhere;
    // The expected message below is built from this path, so links in the temporary folder's own
    // path are resolved first.
    const fs::path home = fs::canonical(elsewhere.path());
    const fs::path program = home / "bin" / "tamo";
    fs::create_directories(program.parent_path());
    // A copy and not a link: a link could be resolved back to the build folder, where a library
    // lies beside the program.
    fs::copy_file(kBinDir / "tamo", program);
    // Started through runProcess because the fixture's tamo() takes no program path, and this run
    // must use the copy.
    RunResult r = runProcess({program.string(), "--state-dir", state.path().string(), "--headless",
                              "--clock", kFixedClock},
                             RunOptions{work.path(), {}, 60});
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], "tamo.gsl absent");
    EXPECT_TRUE(isExitLine(lines[1])) << "'" << lines[1] << "'";
    EXPECT_EQ(r.out.back(), '\n');
    // The folders are named in the order of the search: the working folder, the program's own
    // folder, then share/tamo next to bin. The whole text is compared, so any further output on
    // stderr fails too.
    EXPECT_EQ(r.err, "tamo: tamo.gsl absent; looked in " + fs::canonical(work.path()).string() +
                         ", " + (home / "bin").string() + ", " +
                         (home / "share" / "tamo").string() + "\n");
}

// The program as the build leaves it, started from a folder without a library,
// shows its screen from the library the build put beside it; a first start,
// with nothing in the state folder yet, writes nothing on stderr.
TEST_F(App, TheBuiltProgramFindsTheLibraryBesideItAndAFirstStartSaysNothing) {
    // No -C is passed below, and the working folder holds only this script, so the search has to
    // go on to the program's folder.
    std::ofstream(work.path() / "look.script") << "screenshot look.png\nkey Esc\n";
    RunResult r = tamo({"--headless", "--script", "look.script"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("absent"), std::string::npos) << r.out;
    const std::optional<PngHeader> header = readPngHeader(work.path() / "look.png");
    // Must stop the test here, as the next lines dereference the optional.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 640u);
    EXPECT_EQ(header->height, 480u);
}

// Adds a parameter, the value given to --adapter, to the App fixture, so SetUp and tamo() work the
// same for each profile.
class IncompatibleAdapter : public App, public ::testing::WithParamInterface<const char*> {};

TEST_P(IncompatibleAdapter, SaysSoAndLeavesWithTheExitLine) {
    RunResult r = tamo({"--headless", "--adapter", GetParam(), "--clock", kFixedClock, "-C",
                        library.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    // The message may stand on any line, but the exit line must be the last one; the size check
    // also keeps back() from being called on an empty vector.
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Moniteur incompatible"), lines.end()) << r.out;
    EXPECT_TRUE(isExitLine(lines.back())) << "'" << lines.back() << "'";
}

INSTANTIATE_TEST_SUITE_P(Profiles, IncompatibleAdapter,
                         ::testing::Values("ega", "vga+hercules", "none"), [](const auto& info) {
                             // GoogleTest does not accept a plus sign in a test name, so
                             // "vga+hercules" becomes "vga_with_hercules"; names without a plus
                             // pass through unchanged.
                             std::string name = info.param;
                             if (auto plus = name.find('+'); plus != std::string::npos)
                                 name.replace(plus, 1, "_with_");
                             return name;
                         });

TEST_F(App, WithoutADisplayAWindowRunSaysSoAndPointsToHeadless) {
    RunOptions options;
    // These are the variables through which SDL finds a display server or is told which video
    // driver to use. Leaving one set could let the run open a window on a developer's desktop.
    options.env = {{"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt},
                   {"XDG_RUNTIME_DIR", std::nullopt}};
    RunResult r = tamo({"--clock", kFixedClock, "-C", library.path().string()}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("no display could be opened"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    // Our one line only: SDL's video is not started to find out.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The Wayland client library complains about this variable when it is not set, so its name on
    // stderr would show that a connection had been tried.
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
    auto lines = r.lines();
    ASSERT_GE(lines.size(), 2u) << r.out;
    // From here on the run ends just as it does with an incompatible adapter: same message, same
    // exit line, status 0.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Moniteur incompatible"), lines.end()) << r.out;
    EXPECT_TRUE(isExitLine(lines.back())) << "'" << lines.back() << "'";
}

// One wrong command line with the piece of text that stderr must contain for it.
struct BadArgs {
    std::vector<std::string> args;
    const char* named;  // what the message must name
};

TEST_F(App, BadOptionsExitWithStatusTwoNamingThem) {
    // The cases cover an unknown option, values out of range or unknown, a missing value, and
    // paths that are absent or of the wrong kind. The text for the file given to -C starts at its
    // name and includes the closing quote, so the temporary folder in front of it does not matter.
    const BadArgs cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"--clock", "often"}, "often"},
        {{"--adapter", "cga"}, "cga"},
        {{"--scale", "0"}, "--scale"},
        {{"--script"}, "--script"},
        {{"-C", "/nonexistent/tamo/folder"}, "-C: no such folder '/nonexistent/tamo/folder'"},
        {{"-C", (library.path() / "tamo.gsl").string()}, "tamo.gsl' is a file, not a folder"},
        {{"--script", "/nonexistent/tamo.script"}, "/nonexistent/tamo.script"},
    };
    for (const BadArgs& c : cases) {
        RunResult r = tamo(c.args);
        EXPECT_EQ(r.status, 2) << c.named;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // Options are checked before anything is shown, so stdout stays empty, without even an
        // exit line.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // One line, pointing to the help.
    RunResult r = tamo({"--frobnicate"});
    // The loop looked only for a fragment; this compares the whole of stderr, which shows that
    // nothing else is printed.
    EXPECT_EQ(r.err, "tamo: unknown option '--frobnicate'; see tamo --help\n");
}

TEST_F(App, ABadScriptLineExitsWithStatusTwoNamingFileAndLine) {
    std::ofstream(work.path() / "bad.script") << "# a script\nkey Enter\njump 3 4\n";
    RunResult r = tamo({"--headless", "--script", "bad.script", "-C", library.path().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tamo: bad.script:3: unknown command 'jump'; see tamo --help\n");
    EXPECT_TRUE(r.out.empty()) << "nothing runs before the script is read: " << r.out;
}

TEST_F(App, HelpListsEveryOptionAndVersionAnswers) {
    RunResult help = tamo({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--headless", "--script", "--clock", "fixed:", "system", "--state-dir", "--adapter",
          "--no-mouse", "-C", "--scale", "--fullscreen", "--realtime", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // And what a user does inside the program, keys and clicks.
    for (const char* key : {"Left, Right", "Up, Down", "PgUp, PgDn", "+, -", "*", "F1", "?",
                            "Enter, Esc, right button", "exit door", "city or region"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
    // Compared whole, with the version the build passes in as a macro, so the program and the
    // build cannot drift apart.
    RunResult version = tamo({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tamo ") + TAMO_PROJECT_VERSION + "\n");
}

TEST_F(App, AHeadlessRunStartsShowsTheScreenAndLeaves) {
    std::ofstream(work.path() / "run.script") << "screenshot shots/01-start.png\nkey Esc\n";
    // Has to exist before the run: a screenshot into a folder that is not there stops the script
    // with status 2.
    fs::create_directory(work.path() / "shots");
    RunResult r = tamo({"--headless", "--script", "run.script", "--clock", kFixedClock, "-C",
                        library.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(isExitLine(lines.back())) << r.out;
    auto header = readPngHeader(work.path() / "shots/01-start.png");
    ASSERT_TRUE(header) << "screenshot relative to where tamo was started";
    EXPECT_EQ(header->width, 640u);
    EXPECT_EQ(header->height, 480u);
    EXPECT_EQ(header->bitDepth, 8);
    EXPECT_EQ(header->colourType, 3) << "an indexed PNG";
}

TEST_F(App, TheSameScriptGivesTheSameScreenshotsAndOutput) {
    std::ofstream(work.path() / "same.script")
        << "screenshot a.png\nkey Right\nwait 300ms\n"
        << clickOn(city("JERUSALEM")) << "wait 1.5s\nscreenshot b.png\nkey Esc\n";
    // Each array holds one run: stdout, then a.png, then b.png. The arrays decay to pointers in
    // the loop's list, so writing through run fills them in place.
    std::string first[3], second[3];
    for (std::string* run : {first, second}) {
        RunResult r = tamo({"--headless", "--script", "same.script", "--clock", kFixedClock, "-C",
                            library.path().string()});
        ASSERT_EQ(r.status, 0) << r.err;
        run[0] = r.out;
        run[1] = readFile(work.path() / "a.png");
        run[2] = readFile(work.path() / "b.png");
        // Removed so that the second run cannot be judged by pictures the first one left. The
        // state folder is not cleared, so the second run starts with whatever the first kept
        // there.
        fs::remove(work.path() / "a.png");
        fs::remove(work.path() / "b.png");
    }
    // Two empty strings would compare equal, so the pictures must be shown to have content before
    // the runs are compared.
    ASSERT_FALSE(first[1].empty());
    ASSERT_FALSE(first[2].empty());
    EXPECT_EQ(first[0], second[0]);
    EXPECT_TRUE(first[1] == second[1]) << "a.png differs between runs";
    EXPECT_TRUE(first[2] == second[2]) << "b.png differs between runs";
    // Guards the comparison itself: if the script changed nothing on the screen, equal pictures
    // would prove little.
    EXPECT_NE(first[1], first[2]) << "the month change shows";
}

TEST_F(App, ALibraryLackingPicturesIsSaidOnceOnStandardError) {
    // A library of the map alone: the city markers drawn next are missing.
    writeBytes(
        library.path() / "tamo.gsl",
        gsl::buildLibrary(
            {{"israel1.gmp", gsl::encodePicture({169, 480, std::vector<uint8_t>(169 * 480, 2)})}}));
    // Opening and leaving the help page makes the program draw again with pictures still missing;
    // the last Esc leaves the program.
    std::ofstream(work.path() / "help.script") << "key F1\nkey Esc\nwait 300ms\nkey Esc\n";
    RunResult r = tamo({"--headless", "--script", "help.script", "--clock", kFixedClock, "-C",
                        library.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The map loads, so ville.gmp is the first picture to fail and the only one named. A second
    // message for a later failure would break this comparison of the whole text.
    EXPECT_EQ(r.err, "tamo: picture library " + (library.path() / "tamo.gsl").string() +
                         ": cannot load ville.gmp, status 1 (no such entry in the library); "
                         "the screen will lack the pictures that fail\n");
    EXPECT_TRUE(isExitLine(r.lines().back())) << r.out;
}

TEST_F(App, ALibraryThatIsNoRegularFileIsSaidAsADamagedOneIs) {
    // A FIFO with no writer would hold a plain open for ever, and a device
    // would be read as pictures; the watchdog keeps a hang from holding the suite.
    struct Case {
        // Also the wording expected in the message, which says what was found in place of a
        // regular file.
        const char* kind;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a character device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    std::ofstream(work.path() / "quit.script") << "wait 300ms\nkey Esc\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path file = library.path() / "tamo.gsl";
        // Takes away the library from SetUp on the first pass and the FIFO on the second. Removing
        // a symlink deletes the link and leaves its target alone.
        fs::remove(file);
        c.make(file);
        RunResult r = tamo({"--headless", "--script", "quit.script", "--clock", kFixedClock, "-C",
                            library.path().string()},
                           RunOptions{{}, {}, 20});
        // Tells a run that ended by itself from one the watchdog had to stop.
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err,
                  "tamo: picture library " + file.string() +
                      ": cannot load israel1.gmp, status 75 (it is " + c.kind +
                      ", not a regular file); the screen will lack the pictures that fail\n");
        // The emptiness test comes first because back() on an empty vector is undefined.
        EXPECT_TRUE(!r.lines().empty() && isExitLine(r.lines().back())) << r.out;
    }
}

// A device that tamo reads is looked at before it is opened: a device node of
// the test's own (/dev/zero's numbers), linked as the library and as the
// clock's state file, is never opened, by tamo or by tamo-gsl list, extract
// and show.
TEST_F(App, ADeviceIsNeverOpened) {
    const fs::path node = work.path() / "zero";
    if (::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0)
        GTEST_SKIP() << "no device node can be made here (CAP_MKNOD)";
    // Set up before any program starts, so that every later open of the node is counted. With a
    // node of its own, the test does not count what other processes do with /dev/zero.
    const OpenWitness witness(node);
    // Without a working watch the count at the end would be zero whatever the programs did.
    ASSERT_TRUE(witness.watching());
    const fs::path file = library.path() / "tamo.gsl";
    // The library from SetUp must go first, since create_symlink fails on a name that exists.
    fs::remove(file);
    fs::create_symlink(node, file);
    fs::create_symlink(node, state.path() / "clock");
    std::ofstream(work.path() / "quit.script") << "wait 300ms\nkey Esc\n";
    // No --clock here: the run has to look at the clock file in the state folder, which is the
    // second link to the node.
    RunResult r = tamo({"--headless", "--script", "quit.script", "-C", library.path().string()},
                       RunOptions{{}, {}, 20});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("it is a character device, not a regular file"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find((state.path() / "clock").string() +
                         " is a character device, not a regular file"),
              std::string::npos)
        << r.err;
    // list gets the node itself, while extract and show reach it through the library link, so both
    // a direct path and a symlink are tried.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", node.string()},
          std::vector<std::string>{"extract", file.string(), "out"},
          std::vector<std::string>{"show", file.string(), "VILLE.GMP", "out.png"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult g = runTamoGsl(work.path(), args);
        EXPECT_EQ(g.status, 1);
        EXPECT_NE(g.err.find("is a character device, not a regular file"), std::string::npos)
            << g.err;
    }
    // One total for the tamo run and the three tamo-gsl runs, so it is read only after the last of
    // them.
    EXPECT_EQ(witness.opens(), 0) << "the device was opened";
}

TEST_F(App, AClockChangeThatCannotBeKeptIsSaid) {
    // The state folder lies under a plain file, so no clock file can be written there.
    std::ofstream(state.path() / "blocker") << "x";
    // The key changes the clock, which gives the program something to keep. No fixed clock is set,
    // as this is about the clock kept in the state folder.
    std::ofstream(work.path() / "hour.script") << "key PgUp\nwait 300ms\nkey Esc\n";
    // Called directly because the fixture's tamo() passes its own state folder. A path below a
    // plain file fails for root as well, which a folder without write permission would not.
    RunResult r = runProcess(
        {(kBinDir / "tamo").string(), "--state-dir", (state.path() / "blocker" / "tamo").string(),
         "--headless", "--script", "hour.script", "-C", library.path().string()},
        RunOptions{work.path(), {}, 60});
    // Failing to keep the clock is only reported; the run still ends normally.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("cannot keep the clock in"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tamo::testing
