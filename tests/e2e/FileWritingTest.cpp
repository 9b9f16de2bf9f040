// SPDX-License-Identifier: GPL-2.0-or-later
// Every file the programs write goes through one writer: a script's screenshot,
// tamo-gsl's outputs and the clock's state file refuse a path that names a
// device, a FIFO or a folder and leave it as it is, follow a symbolic link to
// where it leads, say which folder is missing, and replace a file of any name.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/IndexedPng.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

// Runs the built programs as child processes and judges them by exit status, error text and what
// is left on disk. Writing repeats its tests for each entry of kNodes: a node is put where an
// output would go, its lstat data is taken, a program is run, and the data is compared again.
// WritingFiles covers ordinary files, links, missing folders and long names. Both fixtures write
// the test library into a folder of its own, so the work folder holds just what a test or a
// program puts there.
const char* kFixedClock = "fixed:1995-06-05T10:15:00";

// Uses lstat, so a link is described itself rather than its target. A failure is recorded without
// stopping the test, and the caller then gets a zeroed struct.
struct stat statOf(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) ADD_FAILURE() << p << ": " << std::strerror(errno);
    return st;
}

// Each search resumes one character after the last match, so overlapping matches count too: "aa"
// is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A node that is not a regular file, made in a test's own folder.
struct Node {
    // Also becomes the suffix of the test's name, so it must be unique in kNodes and hold only
    // characters GoogleTest accepts there.
    const char* kind;
    // The words the programs' error output must contain when they refuse this node.
    const char* said;
    // Returns false when the system refuses to make the node.
    std::function<bool(const fs::path&)> make;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Node's namespace.
void PrintTo(const Node& n, std::ostream* os) {
    *os << n.kind;
}

const Node kNodes[] = {
    // The device node of /dev/full (1, 7), made here: the real one is never touched.
    {"characterDevice", "a character device",
     [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }},
    {"fifo", "a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
    {"folder", "a folder", [](const fs::path& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
};

class Writing : public ::testing::TestWithParam<Node> {
protected:
    TempDir state, work, library;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl"); }
    // Gives an empty path when the node can't be made, which the tests turn into a skip: making a
    // device node usually needs privileges an ordinary user lacks.
    fs::path makeNode(const std::string& name) {
        fs::path node = work.path() / name;
        if (!GetParam().make(node)) return {};
        return node;
    }
    RunResult tamoScript(const std::string& script) {
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the program starts.
        std::ofstream(work.path() / "run.script") << script;
        return runTamo(
            {"--script", "run.script", "--clock", kFixedClock, "-C", library.path().string()},
            work.path(), state.path());
    }
    // The tool runs in the work folder, so relative output names such as "out.png" land on the
    // node made there.
    RunResult tool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{(kBinDir / "tamo-gsl").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv, RunOptions{work.path(), {}, 60});
    }
};

TEST_P(Writing, AScriptScreenshotRefusesANodeAndExitsTwo) {
    const fs::path node = makeNode("shot.png");
    if (node.empty()) GTEST_SKIP() << "cannot make " << GetParam().kind << " here";
    const struct stat before = statOf(node);
    const RunResult r = tamoScript("screenshot " + node.string() + "\n");
    EXPECT_EQ(r.status, 2) << r.err;
    // The screenshot command is the script's first line, hence the 1 after the file name.
    EXPECT_NE(r.err.find("run.script:1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(node.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
    const struct stat after = statOf(node);
    // A file renamed over the node would bring another inode; the mode holds the node's type, and
    // st_rdev the device numbers.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_P(Writing, TheToolRefusesANodeAsItsOutputAndExitsOne) {
    const fs::path node = makeNode("out.png");
    if (node.empty()) GTEST_SKIP() << "cannot make " << GetParam().kind << " here";
    const struct stat before = statOf(node);
    const RunResult r =
        tool({"show", (library.path() / "tamo.gsl").string(), "ville.gmp", "out.png"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
    EXPECT_EQ(statOf(node).st_ino, before.st_ino);
    EXPECT_EQ(statOf(node).st_mode, before.st_mode);

    // An extraction with one output in the way writes none of them.
    fs::create_directory(work.path() / "out");
    // An assertion rather than a skip, since this kind of node was already made once above.
    ASSERT_TRUE(GetParam().make(work.path() / "out" / "ville.gmp.png"));
    const RunResult x = tool({"extract", (library.path() / "tamo.gsl").string(), "out"});
    EXPECT_EQ(x.status, 1) << x.err;
    EXPECT_NE(x.err.find(GetParam().said), std::string::npos) << x.err;
    size_t entries = 0;
    // The blocking node must be the sole entry, which rules out both other extracted pictures and
    // leftover temporary files.
    for (const auto& e : fs::directory_iterator(work.path() / "out")) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "ville.gmp.png");
    }
    EXPECT_EQ(entries, 1u);
}

TEST_P(Writing, TheClockStateFileIsNeitherReadNorReplacedAndThatIsSaidOnce) {
    const fs::path node = state.path() / "clock";
    if (!GetParam().make(node)) GTEST_SKIP() << "cannot make " << GetParam().kind << " here";
    const struct stat before = statOf(node);
    // Three time changes, each of which the state file would keep.
    std::ofstream(work.path() / "hours.script") << "key PgUp\nkey PgUp\nkey PgDn\nkey Esc\n";
    // No --clock is given here, unlike in tamoScript, so the run uses the clock kept in the state
    // folder.
    const RunResult r = runTamo({"--script", "hours.script", "-C", library.path().string()},
                                work.path(), state.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // Three changes of the hour must still give a single message.
    EXPECT_EQ(count(r.err, "cannot keep the clock"), 1u) << r.err;
    EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
    EXPECT_EQ(statOf(node).st_ino, before.st_ino);
    EXPECT_EQ(statOf(node).st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(Nodes, Writing, ::testing::ValuesIn(kNodes),
                         [](const auto& info) { return std::string(info.param.kind); });

class WritingFiles : public ::testing::Test {
protected:
    TempDir state, work, library, elsewhere;
    void SetUp() override { writeTestLibrary(library.path() / "tamo.gsl"); }
};

TEST_F(WritingFiles, AScreenshotThroughALinkIsWrittenWhereItLeadsWithTheUmasksMode) {
    // The old content is not a PNG and its mode is 0600, so neither can pass for the result
    // expected below.
    std::ofstream(elsewhere.path() / "shot.png") << "old";
    ::chmod((elsewhere.path() / "shot.png").c_str(), 0600);
    fs::create_symlink(elsewhere.path() / "shot.png", work.path() / "link.png");
    std::ofstream(work.path() / "run.script") << "screenshot link.png\nscreenshot plain.png\n";
    // The child inherits this mask: 0666 without the bits of 027 gives 0640. It is process-wide,
    // so it is put back right after the run, before any check.
    const mode_t old = ::umask(027);
    const RunResult r =
        runTamo({"--script", "run.script", "--clock", kFixedClock, "-C", library.path().string()},
                work.path(), state.path());
    ::umask(old);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(work.path() / "link.png"));
    const RgbaImage through = readPngRgba(elsewhere.path() / "shot.png");
    EXPECT_EQ(through.rgba, readPngRgba(work.path() / "plain.png").rgba);
    EXPECT_EQ(statOf(elsewhere.path() / "shot.png").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(work.path() / "plain.png").st_mode & 07777, 0640u);
}

TEST_F(WritingFiles, AMissingFolderIsNamed) {
    std::ofstream(work.path() / "run.script") << "screenshot missing/shot.png\n";
    const RunResult r =
        runTamo({"--script", "run.script", "--clock", kFixedClock, "-C", library.path().string()},
                work.path(), state.path());
    EXPECT_EQ(r.status, 2) << r.err;
    // The script's relative path is reported in full, while the tool below names the folder as it
    // was given.
    EXPECT_NE(r.err.find("the folder " + (work.path() / "missing").string() + " does not exist"),
              std::string::npos)
        << r.err;

    const RunResult t =
        runProcess({(kBinDir / "tamo-gsl").string(), "show", (library.path() / "tamo.gsl").string(),
                    "ville.gmp", "nowhere/v.png"},
                   RunOptions{work.path(), {}, 60});
    EXPECT_EQ(t.status, 1) << t.err;
    EXPECT_NE(t.err.find("the folder nowhere does not exist"), std::string::npos) << t.err;
    // The refusal must not create the folder either.
    EXPECT_FALSE(fs::exists(work.path() / "nowhere"));
}

// The new file's hidden name fits NAME_MAX (255 bytes) whatever the output's
// name: the longest name a folder takes is written, and written again.
TEST_F(WritingFiles, AnOutputWithTheLongestNameIsWrittenAndReplaced) {
    // 251 letters and the 4 characters of ".png" make exactly 255 bytes.
    const std::string name = std::string(251, 'v') + ".png";
    // The first pass creates the file, the second replaces it.
    for (int i = 0; i < 2; ++i) {
        const RunResult r = runTamoGsl(
            work.path(), {"show", (library.path() / "tamo.gsl").string(), "ville.gmp", name});
        EXPECT_EQ(r.status, 0) << "write " << i << ": " << r.err;
    }
    EXPECT_FALSE(readPngRgba(work.path() / name).rgba.empty());
    // Directory iteration lists hidden names too, so a temporary file left by either pass would
    // show up here.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(work.path())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), name);
    }
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace tamo::testing
