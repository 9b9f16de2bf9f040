// Picture library: one lookup and one load as ShowPicture does them, over a
// library laid out like tamo.gsl (13 entries, the map first), and the picture
// coder tamo-gsl uses.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "host/QuietHost.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/Pc.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

gsl::Pixels somePicture(int w, int h) {
    gsl::Pixels p{w, h, {}};
    for (int i = 0; i < w * h; ++i) p.colours.push_back(static_cast<uint8_t>((i * 7 + i / w) % 16));
    return p;
}

// A library in a fresh folder, with the sizes of the program's pictures.
struct BenchLibrary {
    BenchLibrary() {
        std::string pattern = "/tmp/tamo-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        const std::pair<const char*, std::pair<int, int>> sizes[] = {
            {"israel1.gmp", {169, 480}}, {"ville.gmp", {9, 8}},       {"marque.gmp", {9, 8}},
            {"isrnom.gmp", {78, 19}},    {"isrnote.gmp", {450, 62}},  {"isrhebr.gmp", {46, 20}},
            {"isrengl.gmp", {46, 20}},   {"copyrght.gmp", {205, 19}}, {"calenduk.gmp", {362, 186}},
            {"montre.gmp", {130, 78}},   {"ISRchalo.gmp", {118, 48}}, {"ISRDEGEL.gmp", {90, 60}},
            {"ag.gmp", {40, 38}},
        };
        std::vector<gsl::Entry> entries;
        for (const auto& [name, size] : sizes) {
            entries.push_back({name, gsl::encodePicture(somePicture(size.first, size.second))});
        }
        const std::vector<uint8_t> bytes = gsl::buildLibrary(entries);
        std::ofstream(dir / "tamo.gsl", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ~BenchLibrary() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

void loadPicture(benchmark::State& state, const char* name) {
    BenchLibrary library;
    QuietHost host;
    Pc pc(host, std::make_unique<StoppedClock>(), PcConfig{.workingDirectory = library.dir});
    DosFiles files(pc);
    Libfile lib(files);
    ImageBuffer buffer;
    for (auto _ : state) {
        std::string libraryName = "tamo.gsl", entryName = name;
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
    loadPicture(state, "israel1.gmp");
}
BENCHMARK(BM_LoadLibraryPictureMap);

// The smallest entry, last in the directory: the cost of the lookup itself.
void BM_LoadLibraryPictureLastEntry(benchmark::State& state) {
    loadPicture(state, "ag.gmp");
}
BENCHMARK(BM_LoadLibraryPictureLastEntry);

void BM_EncodeDecodeMap(benchmark::State& state) {
    const gsl::Pixels map = somePicture(169, 480);
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = gsl::encodePicture(map);
        benchmark::DoNotOptimize(gsl::decodePicture(bytes));
    }
}
BENCHMARK(BM_EncodeDecodeMap);

}  // namespace
}  // namespace tamo
