// SPDX-License-Identifier: GPL-2.0-or-later
// The built tamo-gsl against damaged libraries: every prefix of a small library
// and random bit flips (fixed seed) given to list, extract and show. Each run
// ends with status 0 or 1, never a signal; a refusal names the library and
// leaves no output behind; list accepts exactly the libraries whose directory
// is whole and inside the file and whose NAME.GMP entries are whole pictures.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "libfile/DamagedLibraries.h"
#include "libfile/GslFormat.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::forEveryPrefix;
using testing::forRandomBitFlips;
using testing::readBytes;
using testing::RunResult;
using testing::runTamoGsl;
using testing::smallLibrary;
using testing::TempDir;
using testing::writeBytes;

class GslToolRobustness : public ::testing::Test {
protected:
    fs::path work() const { return temp_.path() / "work"; }
    void SetUp() override { fs::create_directory(work()); }

    void check(const std::vector<uint8_t>& file, const std::string& what) {
        SCOPED_TRACE(what);
        writeBytes(work() / "lib.gsl", file);
        const bool usable = consistent(file);

        const RunResult list = runTamoGsl(work(), {"list", "lib.gsl"});
        ASSERT_EQ(list.status, usable ? 0 : 1) << list.err;
        expectCleanRefusal(list);

        const RunResult extract = runTamoGsl(work(), {"extract", "lib.gsl", "out"});
        ASSERT_TRUE(extract.status == 0 || extract.status == 1) << extract.status;
        if (!usable) {
            ASSERT_EQ(extract.status, 1);
        }
        expectCleanRefusal(extract);
        if (extract.status == 1) {
            ASSERT_FALSE(fs::exists(work() / "out"));
        }
        fs::remove_all(work() / "out");

        for (const char* name : {"pic.gmp", "raw"}) {
            const RunResult show = runTamoGsl(work(), {"show", "lib.gsl", name, "shown.png"});
            ASSERT_TRUE(show.status == 0 || show.status == 1) << show.status;
            if (!usable) {
                ASSERT_EQ(show.status, 1);
            }
            expectCleanRefusal(show);
            ASSERT_EQ(fs::exists(work() / "shown.png"), show.status == 0);
            fs::remove(work() / "shown.png");
        }
        // Nothing else, not even a temporary file, is left in the folder.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(work())) left.push_back(e.path().filename());
        ASSERT_EQ(left, std::vector<std::string>{"lib.gsl"});
    }

    // A whole directory inside the file, and every NAME.GMP entry a whole picture.
    static bool consistent(const std::vector<uint8_t>& file) {
        std::string reason;
        const auto records = gsl::readDirectory(file, reason);
        if (!records) return false;
        for (const auto& r : *records) {
            const bool picture = r.name.size() >= 4 && r.name.substr(r.name.size() - 4) == ".GMP";
            const auto data = std::span<const uint8_t>(file).subspan(static_cast<size_t>(r.offset),
                                                                     static_cast<size_t>(r.length));
            if (picture && !gsl::decodePicture(data)) return false;
        }
        return true;
    }

    static void expectCleanRefusal(const RunResult& r) {
        if (r.status == 0) return;
        EXPECT_EQ(r.err.rfind("tamo-gsl: lib.gsl: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }

    TempDir temp_;
};

TEST_F(GslToolRobustness, EveryPrefixOfALibrary) {
    forEveryPrefix(smallLibrary(),
                   [&](const auto& file, const std::string& what) { check(file, what); });
}

TEST_F(GslToolRobustness, RandomBitFlips) {
    forRandomBitFlips(smallLibrary(), 20260102, 120,
                      [&](const auto& file, const std::string& what) { check(file, what); });
}

// Every name under `dir`, files and folders, relative to it.
std::set<std::string> namesUnder(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        out.insert(fs::relative(it->path(), dir).string());
    }
    return out;
}

// extract asked to end while it writes: the destination is afterwards either
// as it was or whole, and nothing of the run is left beside it or in it.
class ExtractStopped : public ::testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(ExtractStopped, LeavesTheDestinationAsItWasOrWhole) {
    const auto [signal, destinationExists] = GetParam();
    TempDir temp;
    const fs::path& work = temp.path();
    // Enough entries that the run is still writing when the first file shows.
    std::vector<gsl::Entry> entries;
    entries.reserve(3000);
    for (int i = 0; i < 3000; ++i) entries.push_back({"E" + std::to_string(i), {1, 2, 3}});
    writeBytes(work / "lib.gsl", gsl::buildLibrary(entries));
    const fs::path out = work / "out";
    if (destinationExists) {
        fs::create_directory(out);
        writeBytes(out / "keep.txt", {'k'});
        writeBytes(out / "e0", {9});
    }
    const std::set<std::string> before = namesUnder(work);

    const int devNull = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(devNull, 0);
    testing::RunOptions options;
    options.cwd = work;
    const pid_t pid = testing::startProcess(
        {(testing::kBinDir / "tamo-gsl").string(), "extract", "lib.gsl", "out"}, options, devNull,
        devNull);
    ::close(devNull);
    ASSERT_GT(pid, 0);
    // Waits for the first file the run writes, wherever it puts it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (namesUnder(work).size() < before.size() + 2) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "nothing written";
    }
    if (!ended) {
        ::kill(pid, signal);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << status;

    const std::set<std::string> after = namesUnder(work);
    if (after == before) {
        if (destinationExists) {
            EXPECT_EQ(readBytes(out / "e0"), (std::vector<uint8_t>{9}));
        }
        return;
    }
    // Whole: every entry, its ORDER, what was there besides, and nothing more.
    std::set<std::string> whole = before;
    whole.insert("out");
    whole.insert("out/ORDER");
    for (int i = 0; i < 3000; ++i) whole.insert("out/e" + std::to_string(i));
    EXPECT_EQ(after, whole);
    EXPECT_EQ(readBytes(out / "e0"), (std::vector<uint8_t>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExtractStopped,
                         ::testing::Values(std::pair{SIGINT, false}, std::pair{SIGTERM, false},
                                           std::pair{SIGINT, true}, std::pair{SIGHUP, true}));

constexpr std::string_view kHiddenPrefix = ".tamo-gsl-extract-";

// The names in `dir` of the hidden folders' form.
std::vector<std::string> hiddenNames(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename();
        if (name.starts_with(kHiddenPrefix)) out.push_back(name);
    }
    return out;
}

// A library of `count` small raw entries: the run writes for a while.
void writeManyEntries(const fs::path& file, int count) {
    std::vector<gsl::Entry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) entries.push_back({"E" + std::to_string(i), {1, 2, 3}});
    writeBytes(file, gsl::buildLibrary(entries));
}

// Every regular file under `dir`, links not followed, relative to it.
std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            out.insert(fs::relative(it->path(), dir).string());
    }
    return out;
}

// extract while another process of the machine exchanges its hidden folder
// with a link to a folder elsewhere (renameat2 RENAME_EXCHANGE), over and over
// for the whole run: the run is refused or completes, and no file of it ever
// lands in the folder the link leads to. The destination either does not
// exist (the hidden folder beside it) or does (the hidden folder inside it).
// Run with --gtest_repeat to repeat the race.
class ExtractSwapped : public ::testing::TestWithParam<bool> {};

TEST_P(ExtractSwapped, WritesNothingWhereTheLinkLeads) {
    const bool destinationExists = GetParam();
    constexpr int kEntries = 400;
    TempDir temp;
    const fs::path work = temp.path() / "work";
    const fs::path elsewhere = temp.path() / "elsewhere";
    fs::create_directories(work);
    fs::create_directories(elsewhere);
    writeManyEntries(work / "lib.gsl", kEntries);
    const fs::path out = work / "out";
    if (destinationExists) fs::create_directory(out);
    // Where the hidden folder is made, and the link beside it.
    const fs::path home = destinationExists ? out : work;
    fs::create_directory_symlink(elsewhere, home / "bait");

    std::atomic<bool> stop{false};
    std::atomic<int> exchanges{0};
    std::thread swapper([&] {
        while (!stop.load()) {
            for (const std::string& name : hiddenNames(home)) {
                if (::renameat2(AT_FDCWD, (home / name).c_str(), AT_FDCWD, (home / "bait").c_str(),
                                RENAME_EXCHANGE) == 0)
                    ++exchanges;
            }
        }
    });
    const RunResult r = runTamoGsl(work, {"extract", "lib.gsl", "out"});
    stop = true;
    swapper.join();

    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a file landed where the link leads";
    // Every file there is is the library or in the destination.
    std::set<std::string> expected{"lib.gsl"};
    if (r.status == 0) {
        expected.insert("out/ORDER");
        for (int i = 0; i < kEntries; ++i) expected.insert("out/e" + std::to_string(i));
    } else {
        EXPECT_NE(r.err.find("replaced"), std::string::npos) << r.err;
    }
    EXPECT_EQ(filesUnder(work), expected);
    if (exchanges.load() == 0) GTEST_SKIP() << "the run ended before its folder was exchanged";
    std::printf("exchanges %d, status %d\n", exchanges.load(), r.status);
}

INSTANTIATE_TEST_SUITE_P(Destination, ExtractSwapped, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exists" : "New"; });

// An extract ended by SIGKILL leaves its hidden folder; the next one removes
// it, and every other one of the form that is this user's and not held by a
// live run, and leaves the rest: a folder whose lock a live process holds, a
// folder of another user's, names of another form.
TEST(ExtractKilled, TheNextRunRemovesTheFoldersKilledRunsLeft) {
    TempDir temp;
    const fs::path& work = temp.path();
    writeManyEntries(work / "lib.gsl", 3000);

    const int devNull = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(devNull, 0);
    testing::RunOptions options;
    options.cwd = work;
    const pid_t pid = testing::startProcess(
        {(testing::kBinDir / "tamo-gsl").string(), "extract", "lib.gsl", "out"}, options, devNull,
        devNull);
    ::close(devNull);
    ASSERT_GT(pid, 0);
    // Killed once its hidden folder holds a file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        const std::vector<std::string> hidden = hiddenNames(work);
        if (!hidden.empty() && !fs::is_empty(work / hidden[0])) break;
        ASSERT_NE(::waitpid(pid, &status, WNOHANG), pid) << "ended before it was killed";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "nothing written";
    }
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::vector<std::string> killed = hiddenNames(work);
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_FALSE(fs::exists(work / "out"));

    // Beside it: a folder of the form with a file whose lock this process
    // holds, as a live run does; one of another user's (as root only); an
    // unlocked one of this user's; names of another form.
    const std::string held = std::string(kHiddenPrefix) + "held00";
    const std::string unlocked = std::string(kHiddenPrefix) + "Left99";
    const std::string others = std::string(kHiddenPrefix) + "nobody";
    for (const std::string& name : {held, unlocked, others}) {
        fs::create_directory(work / name);
        writeBytes(work / name / "e1", {1});
    }
    const int lock = ::open((work / held).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((work / others).c_str(), 65534, 65534), 0);
    }
    for (const char* name :
         {".tamo-gsl-extract-abc", ".tamo-gsl-extract-abcdefg", "tamo-gsl-extract-abcdef"})
        fs::create_directory(work / name);

    const RunResult second = runTamoGsl(work, {"extract", "lib.gsl", "out"});
    ASSERT_EQ(second.status, 0) << second.err;
    std::vector<std::string> left = hiddenNames(work);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{".tamo-gsl-extract-abc", ".tamo-gsl-extract-abcdefg", held};
    if (root) expected.push_back(others);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::exists(work / held / "e1"));
    EXPECT_TRUE(fs::exists(work / "tamo-gsl-extract-abcdef"));
    EXPECT_TRUE(fs::exists(work / "out" / "e2999"));

    // Its lock let go, the held folder goes with the next run.
    ::close(lock);
    ASSERT_EQ(runTamoGsl(work, {"extract", "lib.gsl", "out2"}).status, 0);
    left = hiddenNames(work);
    EXPECT_EQ(std::count(left.begin(), left.end(), held), 0);
}

}  // namespace
}  // namespace tamo
