// SPDX-License-Identifier: GPL-2.0-or-later
// The library reader at the edges of its format: a 64 MiB library, one of
// 32,767 entries, a 65,535-byte picture and one a byte too many. Each gets its
// defined answer, and the memory it takes stays small: every case runs in a
// child process whose peak resident size is compared before and after.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/shared/PosixDrive.h"
#include "libfile/Library.h"
#include "libfile/ScreenPicture.h"
#include "platform/Pc.h"
#include "platform/runtime/FatalError.h"
#include "robustness/HugeLibraries.h"
#include "support/FakeHost.h"
#include "support/InChild.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::TempDir;

// Runs `work` in a child; gives back its exit status (0 when every check in it
// held) and how many KiB its peak resident size grew by.
struct ChildRun {
    int status = -1;
    long growthKiB = -1;
};
ChildRun inChild(const std::function<bool()>& work) {
    struct Measured {
        bool held;
        long growthKiB;
    };
    const auto measured = testing::runInChild([&] {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const bool held = work();
        ::getrusage(RUSAGE_SELF, &after);
        return Measured{held, after.ru_maxrss - before.ru_maxrss};
    });
    if (!measured) return {};
    return {measured->held ? 0 : 1, measured->growthKiB};
}

// Far below the 64 MiB of the largest entry and of the whole library. Under
// AddressSanitizer freed blocks wait in its quarantine and count as held, so
// the bound is wider there (still a quarter of the library).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMostGrowthKiB = 16 * 1024;
#else
constexpr long kMostGrowthKiB = 8 * 1024;
#endif

struct Reader {
    explicit Reader(const std::filesystem::path& dir)
        : pc(host, testing::fixedClock(host), std::make_unique<PosixDrive>(dir), PcConfig{}),
          files(pc),
          lib(files) {
        pc.screen().setMode(ScreenMode::Graphics640x480);
    }
    int16_t load(const std::string& entry, ImageBuffer& buffer) {
        std::string library = "tamo.gsl", name = entry;
        int16_t status = -1;
        lib.LoadLibraryPicture(library, name, buffer, status);
        return status;
    }
    FakeHost host;
    Pc pc;
    DosFiles files;
    Libfile lib;
};

TEST(ResourceLimits, A64MiBEntryIsRefusedUnreadAndTheEntryBehindItStillLoads) {
    TempDir dir;
    huge::writeHugeLibrary(dir.path() / "tamo.gsl");
    ASSERT_GT(std::filesystem::file_size(dir.path() / "tamo.gsl"), uint64_t{64} << 20);
    const ChildRun r = inChild([&] {
        Reader reader(dir.path());
        ImageBuffer buffer(1, 0x1234);
        const bool refused = reader.load("israel1.gmp", buffer) == libstatus::kEntryTooLarge &&
                             buffer == ImageBuffer(1, 0x1234);
        const bool behind = reader.load("ville.gmp", buffer) == 0 &&
                            buffer.size() == huge::smallPicture().size() / 2;
        return refused && behind && reader.pc.dos().openHandleCount() == 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_GE(r.growthKiB, 0);
    EXPECT_LT(r.growthKiB, kMostGrowthKiB);
}

TEST(ResourceLimits, ALibraryOf32767EntriesIsSearchedToItsLastRecord) {
    TempDir dir;
    huge::writeManyEntryLibrary(dir.path() / "tamo.gsl");
    const ChildRun r = inChild([&] {
        Reader reader(dir.path());
        std::string library = "tamo.gsl", name = huge::manyName(huge::kMostEntries);
        int32_t length = 0, offset = 0;
        int16_t handle = -1, status = -1;
        reader.lib.FindLibraryEntry(library, name, length, offset, handle, status);
        const bool last = status == 0 &&
                          length == static_cast<int32_t>(huge::smallPicture().size()) &&
                          offset == 2 + huge::kMostEntries * 20;
        reader.files.FileClose(handle);
        ImageBuffer buffer(1, 0);
        const bool absent = reader.load("absent", buffer) == libstatus::kNotFound;
        return last && absent && reader.pc.dos().openHandleCount() == 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.growthKiB, kMostGrowthKiB);
}

TEST(ResourceLimits, A65535BytePictureLoadsAndDrawsAndOneByteMoreIsRefused) {
    TempDir dir;
    huge::writeLargestPictureLibrary(dir.path() / "tamo.gsl", 65535);
    const ChildRun r = inChild([&] {
        Reader reader(dir.path());
        ImageBuffer buffer(1, 0);
        if (reader.load("big.gmp", buffer) != 0 || buffer.size() != 32768) return false;
        reader.pc.screen().putPicture(0, 0, buffer, PictureAction::Replace);
        // Row 203 is the last whole row; its column 9 shows colour (203 + 1) % 16.
        return reader.pc.screen().pointColour(9, 203) == (203 + 1) % 16 &&
               reader.pc.dos().openHandleCount() == 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.growthKiB, kMostGrowthKiB);

    huge::writeLargestPictureLibrary(dir.path() / "tamo.gsl", 65536);
    Reader reader(dir.path());
    ImageBuffer buffer(1, 7);
    EXPECT_EQ(reader.load("big.gmp", buffer), libstatus::kEntryTooLarge);
    EXPECT_EQ(buffer, ImageBuffer(1, 7));
    EXPECT_EQ(reader.pc.dos().openHandleCount(), 0);
}

TEST(ResourceLimits, APcxHeaderClaiming65535By65535IsDecodedOnlyAsFarAsItsData) {
    TempDir dir;
    huge::writeHugePcx(dir.path() / "HUGE.PCX", 64 * 1024);
    const ChildRun r = inChild([&] {
        Reader reader(dir.path());
        ScreenPicture picture(reader.pc);
        std::string header(kScreenPictureHeaderChars, '\0');
        if (picture.ReadScreenPictureHeader("huge.pcx", header) != -1) return false;
        const int widthPx = picture.header().xMax - picture.header().xMin + 1;
        picture.DrawScreenPicture(0);
        // Every plane's first line is runs of 0x5A (0 1 0 1 1 0 1 0): colours 0 and 15.
        return widthPx == 65535 && !picture.pictureOpen() &&
               reader.pc.dos().openHandleCount() == 0 &&
               reader.pc.screen().pointColour(1, 0) == 15 &&
               reader.pc.screen().pointColour(0, 0) == 0;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.growthKiB, kMostGrowthKiB);
}

TEST(ResourceLimits, TheProgramShownA64MiBMapRunsOnWithoutIt) {
    TempDir lib, work, state;
    huge::writeHugeLibrary(lib.path() / "tamo.gsl");
    work.write("s.script", "screenshot shot.png\nkey Esc\n");
    const testing::RunResult r =
        testing::runTamo({"--headless", "--script", "s.script", "--clock",
                          "fixed:1995-01-31T10:15:00", "-C", lib.path().string()},
                         work.path(), state.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(testing::readPngHeader(work.path() / "shot.png"));
}

}  // namespace
}  // namespace tamo
