// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a full-screen PCX picture, read by ReadScreenPictureHeader and
// decoded into display memory by DrawScreenPicture: once as a picture file of
// its own, once as the first entry of the same bytes taken as a library. The
// header reader must answer -1 or 0 and leave a file open only on -1; the
// decoder must end (a run of the harness has a time limit), stay inside the
// display memory, and close the file.
#include <string>

#include "FuzzSupport.h"
#include "libfile/ScreenPicture.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

int32_t le32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(word(bytes, at)) |
                                (static_cast<uint32_t>(word(bytes, at + 2)) << 16));
}

void readAndDraw(Pc& pc, const std::string& file, int32_t offset, int32_t length, uint8_t place) {
    ScreenPicture picture(pc);
    picture.SetScreenPictureSource(offset, length);
    std::string header(kScreenPictureHeaderChars, '\0');
    const int16_t answer = picture.ReadScreenPictureHeader(file, header);
    require(answer == -1 || answer == 0, "the header reader answered outside -1 and 0");
    require(pc.dos().openHandleCount() == (answer == -1 ? 1 : 0),
            "a file is open unless the header was read");
    require(header.size() == kScreenPictureHeaderChars, "the header string changed its size");
    if (answer != -1) return;
    if (place & 1) picture.SetScreenPictureOrigin(static_cast<int16_t>(place >> 1), 11);
    picture.DrawScreenPicture(static_cast<int16_t>((place >> 4) & 1));
    require(pc.dos().openHandleCount() == 0, "the decoder left the picture open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    workspace().write("PICTURE.PCX", bytes);
    Pc& pc = sharedPc();
    const uint8_t place = size > 0 ? bytes[size - 1] : 0;
    readAndDraw(pc, "picture.pcx", 0, 0, place);
    // The same bytes as a library whose first record points at the picture.
    if (word(bytes, 0) >= 1 && size >= 22)
        readAndDraw(pc, "PICTURE.PCX", le32(bytes, 18), le32(bytes, 14), place);
    return 0;
}
