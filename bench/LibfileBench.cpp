// SPDX-License-Identifier: GPL-2.0-or-later
// Picture library: one lookup and one load as ShowPicture does them, over a
// library laid out like tamo.gsl (13 entries, the map first), and the picture
// coder tamo-gsl uses.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "layout/ScreenLayout.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/Pc.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

gsl::Pixels somePicture(int w, int h) {
    gsl::Pixels p{w, h, {}};
    for (int i = 0; i < w * h; ++i) p.colours.push_back(static_cast<uint8_t>((i * 7 + i / w) % 16));
    return p;
}

void loadPicture(benchmark::State& state, std::string_view name) {
    testing::TempDir library;
    testing::writeTestLibrary(library / layout::kLibraryName, testing::TestPictures::Varied);
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(library.path()),
          PcConfig{});
    DosFiles files(pc);
    Libfile lib(files);
    ImageBuffer buffer;
    for (auto _ : state) {
        std::string libraryName(layout::kLibraryName), entryName(name);
        buffer.assign(1, 0);
        int16_t status = -1;
        lib.LoadLibraryPicture(libraryName, entryName, buffer, status);
        if (status != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(buffer.size() * 2));
}

// The map: the largest entry, first in the directory.
void BM_LoadLibraryPictureMap(benchmark::State& state) {
    loadPicture(state, layout::picture::kMap.entry);
}
BENCHMARK(BM_LoadLibraryPictureMap);

// A small entry, last in the directory: the cost of the lookup itself.
void BM_LoadLibraryPictureLastEntry(benchmark::State& state) {
    loadPicture(state, layout::kPictures.back().entry);
}
BENCHMARK(BM_LoadLibraryPictureLastEntry);

void BM_EncodeDecodeMap(benchmark::State& state) {
    const gsl::Pixels map = somePicture(layout::picture::kMap.width, layout::picture::kMap.height);
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = gsl::encodePicture(map);
        benchmark::DoNotOptimize(gsl::decodePicture(bytes));
    }
}
BENCHMARK(BM_EncodeDecodeMap);

}  // namespace
}  // namespace tamo
