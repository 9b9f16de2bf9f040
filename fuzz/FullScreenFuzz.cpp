// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a library's full-screen PCX entry, shown by ShowFullScreenPicture
// (the reader behind the program's full-screen pages and tamo-gsl show). The
// input's first four bytes choose the display class, the mode and cell height
// the layout's record 0 asks for, and the row and column; the rest is the
// entry. The answer must be one of the documented statuses with no file left
// open, and a refusal (3, 4) leaves the mode as it was. With the round-trip
// bit set the rest describes a picture instead: the PCX writer's encoding of
// it, shown at the top left of the 640x480 screen, must show exactly that
// picture in its palette.
#include <array>
#include <string>

#include "FuzzSupport.h"
#include "Statuses.h"
#include "libfile/FullScreen.h"
#include "libfile/LibraryFormat.h"
#include "libfile/PcxFormat.h"
#include "platform/hardware/Frame.h"
#include "platform/runtime/FatalError.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;
using namespace tamo::gsl;

constexpr uint8_t kRoundTrip = 0x20;

struct Shown {
    int16_t status = -1;
    bool fatal = false;
};

Shown show(Pc& pc, uint8_t control, int8_t cell, int8_t row, int8_t column) {
    DosFiles files(pc);
    Devices devices(pc, files);
    DisplayParams params{};
    setProgramDisplay(params);
    constexpr std::array<int16_t, 4> kClasses = {displayclass::k640x480, displayclass::k640x350,
                                                 displayclass::k640x480, 0};
    params[displayword::kDisplayClass] = kClasses[control & 3];
    constexpr std::array<int16_t, 4> kWanted = {0, displayclass::k640x350, displayclass::k640x480,
                                                3};
    LayoutTable table(1);
    table[0].w[layoutrecord::kMode] = kWanted[(control >> 2) & 3];
    if (control & 0x10) table[0].w[layoutrecord::kCellHeight] = cell;
    FullScreenPictures pictures(pc, files, devices, params);
    std::string libraryName = "tamo.gsl", entryName = "P.PCX";
    int16_t r = row, c = column, page = 0;
    Shown shown;
    try {
        pictures.ShowFullScreenPicture(libraryName, entryName, table, r, c, page, shown.status);
    } catch (const FatalError&) {
        // The program's runtime stops there (a text-row count the mode has not);
        // the shared PC is then left with no file open for the next input.
        shown.fatal = true;
        for (int16_t h = 5; h < 40 && pc.dos().openHandleCount() > 0; ++h) files.FileClose(h);
    }
    return shown;
}

// The picture a round-trip input describes: width 1-64, height 1-48, a
// palette, colours repeated from the rest.
Pixels describedPicture(std::span<const uint8_t> bytes,
                        std::array<std::array<uint8_t, 3>, 16>& palette) {
    Pixels p;
    p.width = 1 + (bytes.empty() ? 0 : bytes[0] % 64);
    p.height = 1 + (bytes.size() < 2 ? 0 : bytes[1] % 48);
    size_t at = 2;
    for (auto& colour : palette)
        for (uint8_t& level : colour) level = at < bytes.size() ? bytes[at++] : 0x80;
    p.colours.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < p.colours.size(); ++i)
        p.colours[i] = at < bytes.size()
                           ? static_cast<uint8_t>(bytes[at + i % (bytes.size() - at)] & 15)
                           : static_cast<uint8_t>(i & 15);
    return p;
}

void roundTrip(Pc& pc, std::span<const uint8_t> rest) {
    std::array<std::array<uint8_t, 3>, 16> palette{};
    const Pixels picture = describedPicture(rest, palette);
    workspace().write("tamo.gsl", buildLibrary({{"P.PCX", encodePcx(picture, palette)}}));
    const Shown shown = show(pc, 0, 0, 0, 0);
    require(!shown.fatal && shown.status == 0, "a written PCX is refused");
    require(pc.dos().openHandleCount() == 0, "the reader left a file open");
    const Frame frame = captureFrame(pc);
    require(frame.width == 640 && frame.height == 480, "a written PCX not shown at 640x480");
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            require(frame.pixels[static_cast<size_t>(y) * 640 + x] ==
                        picture.colours[static_cast<size_t>(y) * picture.width + x],
                    "a written PCX shows another picture");
    // The screen's registers hold 6 bits a primary: the PCX's levels less their 2 low bits.
    for (size_t i = 0; i < 16; ++i)
        for (size_t c = 0; c < 3; ++c)
            require(frame.palette[i][c] >> 2 == palette[i][c] >> 2,
                    "a written PCX shows other colours");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const std::span<const uint8_t> bytes(data, size);
    Pc& pc = sharedPc();
    // Every input starts from the program's screen.
    if (pc.screen().mode() != ScreenMode::Graphics640x480 || pc.screen().textRows() != 30)
        pc.screen().setMode(ScreenMode::Graphics640x480);
    const uint8_t control = bytes[0];
    if (control & kRoundTrip) {
        roundTrip(pc, bytes.subspan(4));
        return 0;
    }
    workspace().write("tamo.gsl", buildLibrary({{"P.PCX", {bytes.begin() + 4, bytes.end()}}}));
    const ScreenMode before = pc.screen().mode();
    const Shown shown = show(pc, control, static_cast<int8_t>(bytes[1]),
                             static_cast<int8_t>(bytes[2]), static_cast<int8_t>(bytes[3]));
    require(pc.dos().openHandleCount() == 0, "the reader left a file open");
    if (shown.fatal) return 0;
    const int16_t s = shown.status;
    require(s == 0 || s == fullscreenstatus::kNoSuchMode || s == fullscreenstatus::kBadPicture ||
                isLibraryStatus(s),
            "a status outside the documented set");
    if (s != 0) require(pc.screen().mode() == before, "a refusal changed the mode");
    return 0;
}
