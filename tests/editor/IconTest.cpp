// SPDX-License-Identifier: GPL-2.0-or-later
// The main module's unused icon operation: an icon file drawn through SHOWICON.
#include <gtest/gtest.h>

#include "support/ProgramRig.h"

namespace tamo::testing {
namespace {

TEST(StartUp, IconFileIsDrawnThroughShowIcon) {
    ProgramRig rig;
    ASSERT_EQ(rig.startToPoll(), Step::Poll);
    // Icon colour 1 (dark red) throughout; the headers are never read.
    std::vector<uint8_t> icon(766, 0);
    std::fill(icon.begin() + 126, icon.begin() + 638, static_cast<uint8_t>(0x11));
    writeBytes(rig.dir / "LOGO.ICO", icon);
    // The panel's grey strip left of the calendar page.
    const int before = rig.colourAt(4, 200);
    rig.tamo->ShowIconFile("LOGO", 4, 200);  // ".ICO" added
    EXPECT_EQ(before, 8);
    EXPECT_EQ(rig.colourAt(4, 200), 4);
    EXPECT_EQ(rig.colourAt(35, 231), 4);
    EXPECT_EQ(rig.colourAt(36, 231), 8);
    EXPECT_EQ(rig.colourAt(4, 232), 8);
    // A missing icon draws nothing and does not stop the program.
    rig.tamo->ShowIconFile("NOTHERE", 4, 240);
    EXPECT_EQ(rig.colourAt(4, 240), 8);
    EXPECT_EQ(rig.pc->dos().openHandleCount(), 0);
}

}  // namespace
}  // namespace tamo::testing
