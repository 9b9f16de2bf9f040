// SPDX-License-Identifier: GPL-2.0-or-later
// The drive the host lends the emulated DOS: the folder it is rooted at by the
// library's lookup order, and nothing above that folder reachable through it.
#include "host/shared/PosixDrive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/Ascii.h"

#include "platform/dos/Dos.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;

// The tamo.gsl of the folder the program runs in comes first, then the one the
// build puts beside the program, then the one installed (../share/tamo from
// the program's folder).
TEST(DriveFolder, FollowsTheLibrarysLookupOrder) {
    testing::TempDir dir;
    const fs::path run = dir / "run", installed = dir / "usr" / "share" / "tamo";
    const fs::path program = dir / "usr" / "bin" / "tamo", beside = program.parent_path();
    fs::create_directories(run);
    fs::create_directories(installed);
    fs::create_directories(beside);
    enum Chosen { Run, Beside, Installed };
    struct {
        const char* runLibrary;        // nullptr: none in the run folder
        const char* besideLibrary;     // nullptr: none beside the program
        const char* installedLibrary;  // nullptr: none installed
        bool programKnown;
        Chosen chosen;
    } cases[] = {
        {"tamo.gsl", "tamo.gsl", "tamo.gsl", true, Run},
        {"TAMO.GSL", nullptr, "tamo.gsl", true, Run},
        {nullptr, "tamo.gsl", "tamo.gsl", true, Beside},
        {nullptr, "TAMO.GSL", nullptr, true, Beside},
        {nullptr, nullptr, "tamo.gsl", true, Installed},
        {nullptr, nullptr, "Tamo.Gsl", true, Installed},
        {"tamo.gsl.bak", "tamo.gsl.bak", "tamo.gsl", true, Installed},
        {nullptr, nullptr, nullptr, true, Run},
        {nullptr, "tamo.gsl", "tamo.gsl", false, Run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.runLibrary ? c.runLibrary : "-") + " / " +
                     (c.besideLibrary ? c.besideLibrary : "-") + " / " +
                     (c.installedLibrary ? c.installedLibrary : "-"));
        for (const fs::path& folder : {run, beside, installed})
            for (const auto& e : fs::directory_iterator(folder))
                if (!fs::is_directory(e.path())) fs::remove(e.path());
        if (c.runLibrary) std::ofstream(run / c.runLibrary) << "x";
        if (c.besideLibrary) std::ofstream(beside / c.besideLibrary) << "x";
        if (c.installedLibrary) std::ofstream(installed / c.installedLibrary) << "x";
        const auto programFile = c.programKnown ? std::optional<fs::path>(program) : std::nullopt;
        const fs::path expected[] = {run, beside, installed};
        EXPECT_EQ(driveFolder(run, programFile, "tamo.gsl"), expected[c.chosen]);
    }
    EXPECT_EQ(libraryFolders(run, program), (std::vector<fs::path>{run, beside, installed}));
    EXPECT_EQ(libraryFolders(run, std::nullopt), std::vector<fs::path>{run});
}

// The DOS never asks for "..", but the drive refuses it on its own as well.
TEST(PosixDrive, NoNameLeavesTheRoot) {
    testing::TempDir dir;
    dir.write("outside.txt", "outside");
    fs::create_directory(dir / "root");
    dir.write("root/inside.txt", "inside");
    PosixDrive drive(dir / "root");
    EXPECT_EQ(drive.entry({"inside.txt"}).error, 0);
    EXPECT_EQ(drive.entry({}).error, 0);
    EXPECT_TRUE(drive.entry({}).folder);
    for (const DrivePath& path : {DrivePath{".."}, DrivePath{"..", "outside.txt"},
                                  DrivePath{"../outside.txt"}, DrivePath{".", "inside.txt"},
                                  DrivePath{""}, DrivePath{std::string("inside.txt\0x", 12)}}) {
        SCOPED_TRACE(path.empty() ? "" : path.back());
        EXPECT_EQ(drive.entry(path).error, doserr::kPathNotFound);
        EXPECT_EQ(drive.open(path, DriveAccess::Read).error, doserr::kPathNotFound);
    }
    EXPECT_FALSE(drive.names({".."}));
    EXPECT_EQ(drive.names({}), (std::vector<std::string>{"inside.txt"}));
    EXPECT_EQ(drive.hostName({"inside.txt"}), (dir / "root" / "inside.txt").string());
}

// The names of `folder` that are `name` but for case, as the DOS found them
// before the drive kept an index: from the whole listing, in its order.
std::vector<std::string> fromListing(PosixDrive& drive, const DrivePath& folder,
                                     const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& entry : drive.names(folder).value_or(std::vector<std::string>{}))
        if (equalIgnoringCase(entry, name)) found.push_back(entry);
    return found;
}

// A lookup in any case answers what the listing would: every spelling there
// is (a case-sensitive folder may hold several), sorted, a link that leads
// nowhere among them, the root's mapped names too; a name of more letters
// than the drive asks for spelling by spelling, from a listing.
TEST(PosixDrive, ANameInAnyCaseIsWhatTheListingHolds) {
    testing::TempDir dir;
    for (const char* name : {"Tamo.Gsl", "TAMO.GSL", "readme.txt", "AVeryLongFileName.Text",
                             "12345.678", "sub/Inner.Dat"}) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << "x";
    }
    fs::create_symlink(dir / "nowhere", dir / "Gone.Lnk");
    PosixDrive drive(dir.path());
    drive.mapFile("Mapped.Bin", dir / "readme.txt");
    struct Case {
        DrivePath folder;
        const char* name;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {{}, "tamo.gsl", {"TAMO.GSL", "Tamo.Gsl"}},
        {{}, "README.TXT", {"readme.txt"}},
        {{}, "averylongfilename.TEXT", {"AVeryLongFileName.Text"}},
        {{}, "12345.678", {"12345.678"}},
        {{}, "GONE.LNK", {"Gone.Lnk"}},
        {{}, "MAPPED.BIN", {"Mapped.Bin"}},
        {{}, "nosuch.gsl", {}},
        {{}, "sub", {"sub"}},
        {{"sub"}, "inner.dat", {"Inner.Dat"}},
        {{"sub"}, "readme.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked twice: the second answer comes from what the first found.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(drive.namesInAnyCase(c.folder, c.name), c.found);
            EXPECT_EQ(fromListing(drive, c.folder, c.name), c.found);
        }
    }
    EXPECT_EQ(drive.namesInAnyCase({}, "sub/inner.dat"), std::vector<std::string>{});
    EXPECT_FALSE(drive.namesInAnyCase({"readme.txt"}, "x"));
    EXPECT_FALSE(drive.namesInAnyCase({"nosuch"}, "x"));
}

// Waits until the real clock is well past `folder`'s last change: what the
// drive finds there from now on it keeps until the folder changes (a change
// within the times' grain of a look would not show in the folder's stamp).
void waitUntilSettled(const fs::path& folder) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    const auto nanos = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    const bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    const int64_t until =
        std::max(nanos(st.st_mtim), nanos(st.st_ctim)) + (coarse ? 3'200'000'000LL : 200'000'000LL);
    for (timespec now{}; ::clock_gettime(CLOCK_REALTIME, &now) == 0 && nanos(now) <= until;)
        ::usleep(10000);
}

// Once the drive has looked a name up and listed the folder, a name added,
// removed or renamed there, or the folder swapped for another, is seen at the
// next lookup and the next listing.
TEST(PosixDrive, ANameAddedRemovedOrRenamedAfterTheIndexIsSeenAtOnce) {
    testing::TempDir dir;
    std::ofstream(dir / "old.dat") << "x";
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "sub" / "first.dat") << "x";
    fs::create_directory(dir / "other");
    std::ofstream(dir / "other" / "second.dat") << "x";
    PosixDrive drive(dir.path());
    struct Step {
        const char* what;
        std::function<void()> change;
        DrivePath folder;
        const char* name;
        std::vector<std::string> before, after;
    };
    const Step steps[] = {
        {"added", [&] { std::ofstream(dir / "New.Dat") << "x"; }, {}, "NEW.DAT", {}, {"New.Dat"}},
        {"removed", [&] { fs::remove(dir / "New.Dat"); }, {}, "new.dat", {"New.Dat"}, {}},
        {"renamed away",
         [&] { fs::rename(dir / "old.dat", dir / "Renamed.Dat"); },
         {},
         "OLD.DAT",
         {"old.dat"},
         {}},
        {"renamed in",
         [&] { fs::rename(dir / "Renamed.Dat", dir / "OLD.dat"); },
         {},
         "old.DAT",
         {},
         {"OLD.dat"}},
        {"another spelling added",
         [&] { std::ofstream(dir / "old.dat") << "x"; },
         {},
         "Old.Dat",
         {"OLD.dat"},
         {"OLD.dat", "old.dat"}},
        {"the folder swapped",
         [&] {
             fs::rename(dir / "sub", dir / "sub.was");
             fs::rename(dir / "other", dir / "sub");
         },
         {"sub"},
         "SECOND.DAT",
         {},
         {"second.dat"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        waitUntilSettled(dir.path());
        if (!step.folder.empty()) waitUntilSettled(dir / step.folder.front());
        EXPECT_EQ(drive.namesInAnyCase(step.folder, step.name), step.before);
        const auto listed = drive.names(step.folder);
        step.change();
        EXPECT_EQ(drive.namesInAnyCase(step.folder, step.name), step.after);
        EXPECT_EQ(fromListing(drive, step.folder, step.name), step.after);
        EXPECT_NE(drive.names(step.folder), listed);
    }
}

}  // namespace
}  // namespace tamo
