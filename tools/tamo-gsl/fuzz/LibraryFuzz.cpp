// libFuzzer target: any bytes as a .GSL library, given to the directory reader
// and picture coder, to tamo-gsl's list, extract and show, and to the program's
// own lookup and load with the picture drawn as ShowPicture draws it. A refusal
// is fine; a crash, a sanitizer report or an escaped exception of another kind
// is a fault. Built with -DTAMO_BUILD_FUZZ=ON under clang (see cmake/Library.cmake).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../Commands.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/FatalError.h"
#include "platform/Pc.h"
#include "support/QuietHost.h"
#include "toolkit/DosFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace tamo;
using tamo::testing::QuietHost;
using tamo::testing::StoppedClock;

// One folder for the whole run: the library is rewritten there for every input.
struct Workspace {
    Workspace() {
        std::string pattern = "/tmp/tamo-gsl-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

void runTool(const fs::path& library, const fs::path& dir,
             const std::vector<gsl::DirectoryRecord>& records) {
    try {
        std::ostringstream listing;
        gsltool::listLibrary(library, listing);
    } catch (const gsltool::ToolError&) {
    }
    try {
        gsltool::extractLibrary(library, dir / "out", {});
    } catch (const gsltool::ToolError&) {
    }
    std::error_code ec;
    fs::remove_all(dir / "out", ec);
    for (const auto& r : records) {
        try {
            gsltool::showEntry(library, r.name, dir / "shown.png");
        } catch (const gsltool::ToolError&) {
        }
    }
    fs::remove(dir / "shown.png", ec);
}

void runProgramReader(Pc& pc, DosFiles& files, const std::vector<std::string>& names) {
    Libfile lib(files);
    for (const std::string& name : names) {
        std::string libraryName = "tamo.gsl", entryName = name;
        ImageBuffer buffer(1, 0);
        int16_t status = -1;
        lib.LoadLibraryPicture(libraryName, entryName, buffer, status);
        if (pc.dos().openHandleCount() != 0) std::abort();  // the library must be closed
        try {
            pc.screen().putPicture(0, 0, buffer, PictureAction::Replace);
        } catch (const FatalError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Workspace workspace;
    const std::vector<uint8_t> bytes(data, data + size);
    const fs::path library = workspace.dir / "tamo.gsl";
    std::ofstream(library, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    std::string reason;
    const auto records = gsl::readDirectory(bytes, reason);
    std::vector<std::string> names = {"ISRAEL1.GMP"};
    if (records) {
        for (const auto& r : *records) {
            const auto entry = std::span<const uint8_t>(bytes).subspan(
                static_cast<size_t>(r.offset), static_cast<size_t>(r.length));
            (void)gsl::describeEntry(entry);
            if (gsl::isExactPicture(entry) &&
                gsl::encodePicture(*gsl::decodePicture(entry)).size() != entry.size()) {
                std::abort();
            }
            names.push_back(r.name);
        }
    }
    runTool(library, workspace.dir, records ? *records : std::vector<gsl::DirectoryRecord>{});

    QuietHost host;
    Pc pc(host, std::make_unique<StoppedClock>(), PcConfig{.workingDirectory = workspace.dir});
    pc.screen().setMode(ScreenMode::Graphics640x480);
    DosFiles files(pc);
    runProgramReader(pc, files, names);
    return 0;
}
