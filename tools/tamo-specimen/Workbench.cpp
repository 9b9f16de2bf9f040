// SPDX-License-Identifier: GPL-2.0-or-later
#include "Workbench.h"

#include <array>

#include "common/IndexedPng.h"
#include "host/shared/PosixDrive.h"
#include "host/shared/Present.h"
#include "platform/hardware/Frame.h"

namespace tamo::specimen {

// Builds an emulated PC, runs text routines on its screen and saves that screen as a PNG. The
// constructor sets the graphics mode, then looks up the ROM fonts, then builds the 16x24 table
// from the 8x16 one, each step needing the one before. Later calls share the same screen, so
// drawings pile up until clear.
Workbench::Workbench()
    : pc_(host_, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>("."), PcConfig{}),
      subfont_(pc_),
      fast_(pc_, subfont_),
      routines_{subfont_, fast_, {}, kTable16x24Segment} {
    pc_.screen().setMode(ScreenMode::Graphics640x480);
    uint16_t segment14 = 0, offset14 = 0, graphicsSegment = 0, graphicsOffset = 0;
    subfont_.GetRomFontTables(segment14, offset14, graphicsSegment, graphicsOffset);
    // In the 640x480 mode the graphics font is the 8x16 table.
    routines_.table8x16 = {graphicsSegment, graphicsOffset};
    build16x24Table(pc_, routines_.table8x16, kTable16x24Segment);
}

void Workbench::run(const TextRoutine& routine, TextCall& call) {
    routine.run(routines_, call);
}

void Workbench::clear(int colour) {
    pc_.screen().fillBox(0, 0, 639, 479, colour);
}

void Workbench::writeScreenshot(const std::filesystem::path& file) {
    writeIndexedPng(file, frameToIndexedImage(captureFrame(pc_)));
}

void build16x24Table(Pc& pc, FarPointer font8x16, uint16_t segment) {
    std::array<uint8_t, 16> rows{};
    std::array<uint8_t, 48> glyph{};
    for (int code = 0; code < 256; ++code) {
        // Glyphs lie 16 bytes apart, indexed by character code.
        pc.memory().read({font8x16.segment, static_cast<uint16_t>(font8x16.offset + 16 * code)},
                         rows);
        for (size_t r = 0; r < 24; ++r) {
            // Source rows run 0, 0, 1, 2, 2, 3 and so on: even rows appear twice, odd ones once,
            // and r = 23 gives row 15.
            const uint16_t word = Subfont::DoubleBits(rows[2 * r / 3]);
            glyph[2 * r] = static_cast<uint8_t>(word & 0xFF);
            glyph[2 * r + 1] = static_cast<uint8_t>(word >> 8);
        }
        // At 48 bytes a glyph the table fills 12288 bytes from offset 0.
        pc.memory().write({segment, static_cast<uint16_t>(48 * code)}, glyph);
    }
}

}  // namespace tamo::specimen
