// SPDX-License-Identifier: GPL-2.0-or-later
// The library reader at the edges of its format, timed: a 64 MiB entry
// refused, the last of 32,767 records found, a 65,535-byte picture loaded and
// drawn, a PCX header claiming 65,535 x 65,535 decoded (the resource tests
// check the answers and the memory).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "../tests/robustness/HugeLibraries.h"
#include "../tests/support/TempDir.h"
#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "libfile/Library.h"
#include "libfile/ScreenPicture.h"
#include "platform/Pc.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

// Writes the library with the given writer, then times LoadLibraryPicture on one entry. The
// machine, its files and the reader are built once, outside the timed loop. The status is not
// compared with 0, so a refused entry is timed just as a loaded one is.
void loadFrom(benchmark::State& state, void (*write)(const std::filesystem::path&),
              const std::string& entry, bool draw) {
    testing::TempDir folder;
    write(folder.path() / "tamo.gsl");
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(folder.path()),
          PcConfig{});
    pc.screen().setMode(ScreenMode::Graphics640x480);
    DosFiles files(pc);
    Libfile lib(files);
    for (auto _ : state) {
        std::string library = "tamo.gsl", name = entry;
        // A new one-element buffer in each pass, so growing it to the picture's size is part of
        // the time.
        ImageBuffer buffer(1, 0);
        int16_t status = -1;
        lib.LoadLibraryPicture(library, name, buffer, status);
        // The draw follows whatever the status says and needs the graphics mode set above; with
        // draw false, a pass is the load alone.
        if (draw) pc.screen().putPicture(0, 0, buffer, PictureAction::Replace);
        benchmark::DoNotOptimize(status);
    }
}

void BM_Refuse64MiBEntry(benchmark::State& state) {
    loadFrom(state, huge::writeHugeLibrary, "israel1.gmp", false);
}
BENCHMARK(BM_Refuse64MiBEntry)->Unit(benchmark::kMillisecond);

// The name passed is that of the last record, and the time covers the load as well as the search.
void BM_FindLastOf32767Entries(benchmark::State& state) {
    loadFrom(state, huge::writeManyEntryLibrary, huge::manyName(huge::kMostEntries), false);
}
BENCHMARK(BM_FindLastOf32767Entries)->Unit(benchmark::kMillisecond);

// Fixes the size at 65535, because loadFrom takes a writer whose only parameter is the path.
void writeLargest(const std::filesystem::path& file) {
    huge::writeLargestPictureLibrary(file, 65535);
}
void BM_LoadAndDraw65535BytePicture(benchmark::State& state) {
    loadFrom(state, writeLargest, "big.gmp", true);
}
BENCHMARK(BM_LoadAndDraw65535BytePicture)->Unit(benchmark::kMillisecond);

// Reads a PCX straight from the folder, with no library. It is written as HUGE.PCX and asked for
// as huge.pcx, so the drive has to match names regardless of case.
void BM_DecodePcxClaiming65535Square(benchmark::State& state) {
    testing::TempDir folder;
    huge::writeHugePcx(folder.path() / "HUGE.PCX", 64 * 1024);
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(folder.path()),
          PcConfig{});
    pc.screen().setMode(ScreenMode::Graphics640x480);
    for (auto _ : state) {
        // A new reader and header string in each pass, so no pass starts from what the last one
        // left in them.
        ScreenPicture picture(pc);
        std::string header(kScreenPictureHeaderChars, '\0');
        benchmark::DoNotOptimize(picture.ReadScreenPictureHeader("huge.pcx", header));
        picture.DrawScreenPicture(0);
    }
}
BENCHMARK(BM_DecodePcxClaiming65535Square)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamo
