// SPDX-License-Identifier: GPL-2.0-or-later
// Full-screen pictures and icons: a 640x480 16-colour PCX entry through
// ShowFullScreenPicture (mode, palette and decoding, the library looked up and
// the file read through the emulated DOS), the same PCX file decoded by
// netpbm's pcxtoppm as a whole process for comparison, and one icon file
// through ShowIcon.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "common/ScratchFolder.h"
#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "libfile/FullScreen.h"
#include "libfile/GslFormat.h"
#include "platform/Pc.h"
#include "showicon/Showicon.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;

// Times the drawing and decoding of generated pictures. Each benchmark first builds a ScreenFiles,
// so generating, encoding and writing the files stays outside the timed loop; the emulated machine
// or the child process then reads them from that folder. The Drawn and Noisy variants of a decoder
// share one body, showFullScreen or pcxtoppm, and the generator is deterministic, so both decoders
// get the same PCX bytes for the same Content.
void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

enum class Content {
    Drawn,  // areas of one colour, outlines and a little text-like detail: a drawn screen
    Noisy,  // one pixel in eight of a random colour: runs are rare, the file barely shrinks
};

// A folder with the PCX alone (screen.pcx), in a library (tamo.gsl) and a
// 766-byte icon (logo.ico).
struct ScreenFiles {
    explicit ScreenFiles(Content content = Content::Drawn) {
        // The fixed seed gives the same noisy picture in every run, so times and pcx_bytes can be
        // compared between runs.
        std::mt19937 random(1);
        gsl::Pixels picture{640, 480, {}};
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Blocks of 64x48 pixels, ten across and ten down. The block sum reaches 18 at the
                // bottom right (639/64 + 479/48 = 9 + 9), which the modulo turns into colour 2.
                auto colour = static_cast<uint8_t>((x / 64 + y / 48) % 16);
                if (content == Content::Noisy && random() % 8 == 0) {
                    colour = static_cast<uint8_t>(random() % 16);
                } else if (content == Content::Drawn) {
                    if (x % 64 == 0 || y % 48 == 0) colour = 15;  // outlines
                    // Rows 21 to 29 of each block. In row 22 the test holds at x = 0, 2, 5 and 8
                    // of the first eleven pixels, which breaks the runs into one or two pixels. It
                    // comes after the outlines, so it can blacken an outline pixel, as at (0, 22).
                    if (y % 48 > 20 && y % 48 < 30 && (x * 7 + y * 3) % 11 < 4) colour = 0;  // text
                }
                picture.colours.push_back(colour);
            }
        }
        std::array<std::array<uint8_t, 3>, 16> palette{};
        for (size_t i = 0; i < 16; ++i) {
            // With i at most 15 the ramps end at 240 and 15, so both casts keep their value.
            palette[i] = {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16), 128};
        }
        pcx = gsl::encodePcx(picture, palette);
        writeFile(dir / "screen.pcx", pcx);
        writeFile(dir / "tamo.gsl", gsl::buildLibrary({{"screen.pcx", pcx}}));
        std::vector<uint8_t> icon(kIconFileBytes);
        // The cast wraps at 256 (byte 7 is 259, stored as 3). As 37 is odd, 256 bytes pass before
        // the pattern repeats.
        for (size_t i = 0; i < icon.size(); ++i) icon[i] = static_cast<uint8_t>(i * 37);
        writeFile(dir / "logo.ico", icon);
    }
    ScratchFolder folder{"tamo-bench"};
    // Refers to the path held by folder, so folder must stay declared before it. Both are
    // initialised before the constructor body, which already writes through dir.
    const fs::path& dir = folder.path();
    std::vector<uint8_t> pcx;
};

void showFullScreen(benchmark::State& state, Content content) {
    ScreenFiles files(content);
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(files.dir),
          PcConfig{});
    DosFiles dosFiles(pc);
    Devices devices(pc, dosFiles);
    DisplayParams params{};
    setProgramDisplay(params);
    FullScreenPictures pictures(pc, dosFiles, devices, params);
    LayoutTable table(1);
    for (auto _ : state) {
        // Set anew in each pass, so no pass starts from what the last one left in them. A status
        // still at -1 counts as a failure.
        std::string library = "tamo.gsl", entry = "screen.pcx";
        int16_t row = 0, column = 0, page = 0, status = -1;
        pictures.ShowFullScreenPicture(library, entry, table, row, column, page, status);
        if (status != 0) state.SkipWithError("the picture was refused");
        // The last byte of a plane: 640 pixels take 80 bytes a row, and 80 * 480 - 1 = 38399.
        benchmark::DoNotOptimize(pc.vga().planeByte(3, 38399));
    }
    // The rate counts compressed PCX bytes, not pixels; the two contents differ in file size, so
    // compare their times rather than their rates.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(files.pcx.size()));
    state.counters["pcx_bytes"] = static_cast<double>(files.pcx.size());
}
void BM_ShowFullScreenPicture640x480Drawn(benchmark::State& state) {
    showFullScreen(state, Content::Drawn);
}
BENCHMARK(BM_ShowFullScreenPicture640x480Drawn)->Unit(benchmark::kMicrosecond);
void BM_ShowFullScreenPicture640x480Noisy(benchmark::State& state) {
    showFullScreen(state, Content::Noisy);
}
BENCHMARK(BM_ShowFullScreenPicture640x480Noisy)->Unit(benchmark::kMicrosecond);

// The same PCX file decoded by pcxtoppm, the whole process from start to exit.
void pcxtoppm(benchmark::State& state, Content content) {
    ScreenFiles files(content);
    const fs::path input = files.dir / "screen.pcx";
    // Checked once before the loop, so a machine without netpbm reports a skipped benchmark
    // instead of forking children that cannot start.
    if (::access("/usr/bin/pcxtoppm", X_OK) != 0) {
        state.SkipWithError("pcxtoppm is not installed (netpbm)");
        return;
    }
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = open(input.c_str(), O_RDONLY);
            const int null = open("/dev/null", O_WRONLY);
            // The child leaves through _exit, which neither runs the parent's exit handlers nor
            // flushes its copied stdio buffers. The parent sees 127 as a failure.
            if (in < 0 || null < 0) _exit(127);
            // Given no file argument, pcxtoppm reads standard input. Its picture and messages go
            // to /dev/null, so no output file is part of the time.
            dup2(in, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/bin/pcxtoppm", "pcxtoppm", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("pcxtoppm failed");
    }
}
void BM_PcxtoppmWholeProcess640x480Drawn(benchmark::State& state) {
    pcxtoppm(state, Content::Drawn);
}
// Real time is needed because the parent mostly sleeps in waitpid; its own CPU time would leave
// out the child's work.
BENCHMARK(BM_PcxtoppmWholeProcess640x480Drawn)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_PcxtoppmWholeProcess640x480Noisy(benchmark::State& state) {
    pcxtoppm(state, Content::Noisy);
}
BENCHMARK(BM_PcxtoppmWholeProcess640x480Noisy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ShowIcon(benchmark::State& state) {
    ScreenFiles files;
    OfflineHost host;
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(files.dir),
          PcConfig{});
    // Set by hand here, whereas ShowFullScreenPicture sets the mode itself in each pass.
    pc.screen().setMode(ScreenMode::Graphics640x480);
    Showicon icons(pc);
    for (auto _ : state) {
        int16_t result = -2;
        icons.ShowIcon("logo.ico", 0, 0, result);
        if (result != 0) state.SkipWithError("the icon was refused");
        benchmark::DoNotOptimize(pc.vga().planeByte(0, 0));
    }
}
BENCHMARK(BM_ShowIcon)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tamo
