// SPDX-License-Identifier: GPL-2.0-or-later
// How one lookup grows with the library: the last of 10, 1,000 and 32,767
// entries (the most a library's 16-bit count holds), found by name as
// ShowPicture finds its pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "common/ScratchFolder.h"
#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/Pc.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

// A library of `count` small raw entries, E1 ... E<count>, in a fresh folder.
struct GrownLibrary {
    explicit GrownLibrary(int count) {
        std::vector<gsl::Entry> entries;
        for (int i = 1; i <= count; ++i)
            entries.push_back({"E" + std::to_string(i), std::vector<uint8_t>(16, uint8_t(i))});
        const std::vector<uint8_t> bytes = gsl::buildLibrary(entries);
        std::ofstream(dir / "tamo.gsl", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ScratchFolder folder{"tamo-growth"};
    const std::filesystem::path& dir = folder.path();
};

void BM_FindLastEntry(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    GrownLibrary library(count);
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(library.dir),
          PcConfig{});
    DosFiles files(pc);
    Libfile lib(files);
    for (auto _ : state) {
        std::string libraryName = "tamo.gsl", entryName = "E" + std::to_string(count);
        int32_t length = 0, offset = 0;
        int16_t handle = -1, status = -1;
        lib.FindLibraryEntry(libraryName, entryName, length, offset, handle, status);
        if (status != 0) state.SkipWithError("lookup failed");
        files.FileClose(handle);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_FindLastEntry)->Arg(10)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tamo
