// SPDX-License-Identifier: GPL-2.0-or-later
// A library as an installation leaves it: owned by root, mode 0644. Every other
// user may read it but not write it; tamo and tamo-gsl must work from it as
// they do from a library of the user's own.
#include <gtest/gtest.h>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WithoutWriteAccess.h"

namespace tamo::testing {
namespace {

// Runs tamo and tamo-gsl on two copies of one library, one left as copied and one whose write
// access is taken away, and expects the same text and pictures from both. SetUp makes the copies
// and opens the work and state folders to the other user; runWithoutWriteAccess puts the command
// that runs as that user in front of the program's own. The first test checks that the restriction
// really holds, since the comparisons in the others rest on it.
class InstalledLibrary : public ::testing::Test {
protected:
    TempDir own, shared, work, state;
    void SetUp() override {
        // The library the build makes: every picture the program loads is there.
        fs::copy_file(kBinDir / "tamo.gsl", own.path() / "tamo.gsl");
        fs::copy_file(own.path() / "tamo.gsl", shared.path() / "tamo.gsl");
        ASSERT_TRUE(keepFromWriting(shared.path() / "tamo.gsl"));
        ASSERT_TRUE(letIn(shared.path()));
        // The programs run in work and leave their pictures there, and tamo is given state for its
        // own files, so here the other user must be able to write, unlike in shared.
        ASSERT_TRUE(letIn(work.path(), true));
        ASSERT_TRUE(letIn(state.path(), true));
    }
    // Runs argv as the user who may not write the shared library.
    RunResult runWithoutWriteAccess(std::vector<std::string> argv) {
        std::vector<std::string> command = withoutWriteAccessCommand();
        command.insert(command.end(), argv.begin(), argv.end());
        return runProcess(command, RunOptions{work.path(), {}, 60});
    }
};

TEST_F(InstalledLibrary, TheUserMayReadButNotWriteIt) {
    // The path reaches sh as $0, outside the script text, so spaces or quotes in it do no harm.
    // Status 0 needs both halves: readable and not writable.
    const RunResult r = runWithoutWriteAccess(
        {"sh", "-c", "test -r \"$0\" && ! test -w \"$0\"", (shared.path() / "tamo.gsl").string()});
    EXPECT_EQ(r.status, 0) << "the other tests here would prove nothing: " << r.err;
}

TEST_F(InstalledLibrary, TamoShowsTheWholeScreen) {
    std::ofstream(work.path() / "look.script") << "screenshot look.png\nkey Esc\n";
    const std::vector<std::string> args = {"--headless",
                                           "--script",
                                           "look.script",
                                           "--clock",
                                           "fixed:1995-06-05T10:15:00",
                                           "--state-dir",
                                           state.path().string(),
                                           "-C"};
    std::vector<std::string> fromOwn{(kBinDir / "tamo").string()};
    fromOwn.insert(fromOwn.end(), args.begin(), args.end());
    // The folder for -C stays the last argument, so the second run can swap it and keep the rest
    // of the command.
    fromOwn.push_back(own.path().string());
    const RunResult ownRun = runProcess(fromOwn, RunOptions{work.path(), {}, 60});
    ASSERT_EQ(ownRun.status, 0) << ownRun.err;
    const std::string expected = readFile(work.path() / "look.png");
    ASSERT_FALSE(expected.empty());
    // Both runs write look.png in the same folder. Were it left here, a second run that drew
    // nothing would be compared with the first run's picture and pass.
    fs::remove(work.path() / "look.png");

    std::vector<std::string> fromShared = fromOwn;
    fromShared.back() = shared.path().string();
    const RunResult sharedRun = runWithoutWriteAccess(fromShared);
    EXPECT_EQ(sharedRun.status, 0) << sharedRun.err;
    EXPECT_EQ(sharedRun.out, ownRun.out);
    EXPECT_EQ(sharedRun.err, "") << "every picture loads: nothing to remark";
    EXPECT_TRUE(readFile(work.path() / "look.png") == expected)
        << "the screen differs from the one drawn from a library of the user's own";
}

TEST_F(InstalledLibrary, TamoGslListsAndShowsIt) {
    const fs::path tool = kBinDir / "tamo-gsl";
    const fs::path library = shared.path() / "tamo.gsl";
    const RunResult ownList =
        runProcess({tool.string(), "list", (own.path() / "tamo.gsl").string()});
    ASSERT_EQ(ownList.status, 0) << ownList.err;
    const RunResult list = runWithoutWriteAccess({tool.string(), "list", library.string()});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, ownList.out);

    // Here the two pictures have different names, so neither can be mistaken for the other and
    // nothing is removed between the runs.
    const RunResult ownShow = runProcess(
        {tool.string(), "show", (own.path() / "tamo.gsl").string(), "ville.gmp", "own.png"},
        RunOptions{work.path(), {}, 60});
    ASSERT_EQ(ownShow.status, 0) << ownShow.err;
    const RunResult show =
        runWithoutWriteAccess({tool.string(), "show", library.string(), "ville.gmp", "v.png"});
    EXPECT_EQ(show.status, 0) << show.err;
    const std::string expected = readFile(work.path() / "own.png");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(readFile(work.path() / "v.png") == expected);
}

}  // namespace
}  // namespace tamo::testing
