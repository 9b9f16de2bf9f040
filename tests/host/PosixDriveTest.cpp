// SPDX-License-Identifier: GPL-2.0-or-later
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

// The tamo.gsl of the folder the program runs in comes first, then the one
// installed beside the program (../share/tamo from its folder).
TEST(DriveFolder, FollowsTheLibrarysLookupOrder) {
    testing::TempDir dir;
    const fs::path run = dir / "run", installed = dir / "usr" / "share" / "tamo";
    const fs::path program = dir / "usr" / "bin" / "tamo";
    fs::create_directories(run);
    fs::create_directories(installed);
    fs::create_directories(program.parent_path());
    struct {
        const char* runLibrary;        // nullptr: none in the run folder
        const char* installedLibrary;  // nullptr: none installed
        bool programKnown;
        bool installedChosen;
    } cases[] = {
        {"tamo.gsl", "tamo.gsl", true, false},    {"TAMO.GSL", "tamo.gsl", true, false},
        {nullptr, "tamo.gsl", true, true},        {nullptr, "Tamo.Gsl", true, true},
        {"tamo.gsl.bak", "tamo.gsl", true, true}, {nullptr, nullptr, true, false},
        {nullptr, "tamo.gsl", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.runLibrary ? c.runLibrary : "-") + " / " +
                     (c.installedLibrary ? c.installedLibrary : "-"));
        for (const fs::path& folder : {run, installed})
            for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        if (c.runLibrary) std::ofstream(run / c.runLibrary) << "x";
        if (c.installedLibrary) std::ofstream(installed / c.installedLibrary) << "x";
        const auto programFile = c.programKnown ? std::optional<fs::path>(program) : std::nullopt;
        EXPECT_EQ(driveFolder(run, programFile, "tamo.gsl"), c.installedChosen ? installed : run);
    }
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
