// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a PNG given to tamo-gsl pack. The tool either builds the
// library or refuses the file with a ToolError (exit 1) and leaves no library
// behind; a library it builds must hold one whole picture entry, of the PNG's
// size, that the program's own loader reads back byte for byte.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/IndexedPng.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "toolkit/DosFiles.h"
#include "tools/tamo-gsl/Commands.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

std::vector<uint8_t> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path png = workspace().write("pic.gmp.png", std::span<const uint8_t>(data, size));
    const fs::path library = workspace().dir() / "tamo.gsl";
    std::error_code ec;
    fs::remove(library, ec);
    try {
        gsltool::packLibrary(library, {png});
    } catch (const gsltool::ToolError&) {
        require(!fs::exists(library), "a refused pack left a library");
        return 0;
    }
    const std::vector<uint8_t> bytes = readAll(library);
    std::string reason;
    const auto records = gsl::readDirectory(bytes, reason);
    require(records && records->size() == 1 && records->front().name == "PIC.GMP",
            "the library does not hold the one picture");
    const auto entry = std::span<const uint8_t>(bytes).subspan(
        static_cast<size_t>(records->front().offset), static_cast<size_t>(records->front().length));
    const auto picture = gsl::decodePicture(entry);
    require(picture.has_value(), "the packed entry is not a picture");
    const RgbaImage image = readPngRgba(png);
    require(picture->width == image.width && picture->height == image.height,
            "the picture does not have the PNG's size");

    Pc& pc = sharedPc();
    DosFiles files(pc);
    Libfile lib(files);
    std::string libraryName = "tamo", entryName = "pic.gmp";
    ImageBuffer buffer(1, 0);
    int16_t status = -1;
    lib.LoadLibraryPicture(libraryName, entryName, buffer, status);
    require(status == 0 && buffer.size() * 2 == entry.size(),
            "the program cannot load the picture");
    for (size_t i = 0; i < buffer.size(); ++i) {
        require(buffer[i] == (entry[2 * i] | (entry[2 * i + 1] << 8)),
                "the loaded picture differs");
    }
    return 0;
}
