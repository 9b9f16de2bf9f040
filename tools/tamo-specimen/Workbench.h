// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A fresh emulated PC in the 640x480 16-colour mode with every text routine
// ready to run by name: the ROM font tables looked up first, and a 16x24 table
// built from the 8x16 font in the PC's memory for FastText24.
#include <filesystem>
#include <memory>

#include "host/native/OfflineHost.h"
#include "platform/Pc.h"
#include "subfont/Catalogue.h"
#include "subfont/FastText.h"
#include "subfont/Subfont.h"

namespace tamo::specimen {

// Where the built 16x24 table lives: offset 0 of this segment, as FastText24 wants it.
inline constexpr uint16_t kTable16x24Segment = 0x2000;

class Workbench {
public:
    Workbench();

    // Runs a routine once on the screen as it is; x and y come back advanced.
    void run(const TextRoutine& routine, TextCall& call);
    void clear(int colour);
    // The screen as an indexed PNG: pixel = colour number.
    void writeScreenshot(const std::filesystem::path& file);
    Pc& pc() { return pc_; }

private:
    OfflineHost host_;  // never asked for input: the routines read no keys, mouse or clock
    Pc pc_;
    Subfont subfont_;
    FastText fast_;
    TextRoutines routines_;
};

// Row r of each 16x24 glyph is row floor(2r/3) of the 8x16 glyph with every
// column doubled, stored as a little-endian word (bit 15 the leftmost pixel).
void build16x24Table(Pc& pc, FarPointer font8x16, uint16_t segment);

}  // namespace tamo::specimen
