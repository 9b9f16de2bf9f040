// The drive the host lends the emulated DOS: the folder it is rooted at by the
// library's lookup order, and nothing above that folder reachable through it.
#include "host/PosixDrive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace tamo
