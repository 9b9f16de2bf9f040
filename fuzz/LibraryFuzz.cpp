// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as the picture library tamo.gsl: the program's lookup and picture
// load for the names its directory holds (and one it may not), each loaded
// buffer drawn as ShowPicture draws it. Every lookup must answer a documented status and close the
// library; a loaded picture must hold exactly the entry's bytes; the screen
// either draws a buffer or refuses it with its fatal error.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Statuses.h"
#include "common/Ascii.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/runtime/FatalError.h"
#include "toolkit/DosFiles.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

void drawAt(Pc& pc, int x, int y, const ImageBuffer& buffer) {
    try {
        pc.screen().putPicture(x, y, buffer, PictureAction::Replace);
    } catch (const FatalError&) {
        // A picture that does not lie wholly on the screen is refused.
    }
}

void runProgramReader(std::span<const uint8_t> bytes) {
    Pc& pc = sharedPc();
    DosFiles files(pc);
    Libfile lib(files);
    std::vector<std::string> names = directoryNames(bytes, 2);
    names.push_back("israel1.gmp");
    const int x = bytes.empty() ? 0 : bytes.back() * 5 % 640;
    const int y = bytes.size() < 2 ? 0 : bytes[bytes.size() - 2] * 3 % 480;
    for (const std::string& name : names) {
        std::string libraryName = "tamo.gsl", entryName = name;
        int32_t length = -7, offset = -7;
        int16_t handle = 99, status = -1;
        lib.FindLibraryEntry(libraryName, entryName, length, offset, handle, status);
        require(libraryName == "tamo.GSL", "library name not normalised");
        require(entryName == upperAscii(name), "entry name not upper-cased");
        require(isLibraryStatus(status), "lookup status outside the documented set");
        if (status == 0) {
            require(pc.dos().openHandleCount() == 1, "a found entry must hand one open file");
            files.FileClose(handle);
        } else {
            require(length == -7 && offset == -7, "a failed lookup changed length or offset");
        }
        require(pc.dos().openHandleCount() == 0, "the lookup left the library open");

        ImageBuffer buffer(1, 0);
        entryName = name;
        lib.LoadLibraryPicture(libraryName, entryName, buffer, status);
        require(isLibraryStatus(status), "load status outside the documented set");
        require(pc.dos().openHandleCount() == 0, "the load left the library open");
        if (status == 0) {
            require(buffer.size() == (static_cast<size_t>(length) + 1) / 2,
                    "the buffer does not hold the entry's bytes");
        }
        if (status == libstatus::kNotFound || status == libstatus::kEntryTooLarge) {
            require(buffer.size() == 1 && buffer[0] == 0, "a refused load changed the buffer");
        }
        drawAt(pc, 0, 0, buffer);
        drawAt(pc, x, y, buffer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    workspace().write("tamo.gsl", bytes);
    runProgramReader(bytes);
    return 0;
}
