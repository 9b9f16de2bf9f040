// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The screen-item records that text entries load and full-screen pictures move,
// and the program's table of display parameters that both read and keep.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tamo {

// The program's shared display parameters, words 0 to 100, all 0 at start.
using DisplayParams = std::array<int16_t, 101>;

namespace displayword {
inline constexpr size_t kDisplayClass = 31;  // 5 = 640x350, 8 = 640x480, 16 colours
inline constexpr size_t kScreenWidth = 43;
inline constexpr size_t kScreenHeight = 44;
inline constexpr size_t kPixelAspect = 49;
inline constexpr size_t kColours = 50;
inline constexpr size_t kCellHeight = 71;
inline constexpr size_t kPageEndSegment = 72;  // display memory just past the visible page
inline constexpr size_t kTextRows = 85;
}  // namespace displayword

// Display classes (word 31), also a layout's wanted mode: the two 16-colour screens.
namespace displayclass {
inline constexpr int16_t k640x350 = 5, k640x480 = 8;
}
// Cell height (word 71) on the program's screen: the BIOS's 8x16 font.
inline constexpr int16_t kProgramCellHeight = 16;

// The display start-up sets: 640x480 in 16 colours, with cells of the 8x16 font.
inline void setProgramDisplay(DisplayParams& params) {
    params[displayword::kDisplayClass] = displayclass::k640x480;
    params[displayword::kCellHeight] = kProgramCellHeight;
}

// One screen item: 33 little-endian signed words, w0 to w32 (66 bytes).
struct LayoutRecord {
    static constexpr size_t kWords = 33;
    static constexpr size_t kBytes = 66;
    std::array<int16_t, kWords> w{};
    friend bool operator==(const LayoutRecord&, const LayoutRecord&) = default;
};

// The words the library reads or writes. In an item record: w0 the running
// index of its first line, w1 row, w2 and w3 first and second column, w4 its
// number of lines, w5 its type (below 20 in text cells, 20 and up in pixels),
// w17 the extra x of type 22 or y of type 23, w19 the extra row of type 5 or
// extra y of types 20 and up. In record 0 of a table: w0 the first entry's
// item count, w1 and w2 the layout's origin (pixel row, character column from
// 1), w4 the last running index in use, w11 the wanted cell height (0 = none),
// w32 the wanted mode (5 = 640x350, 8 = 640x480, other = the adapter's own).
namespace layoutrecord {
inline constexpr size_t kFirstLine = 0, kRow = 1, kColumn = 2, kSecondColumn = 3, kLines = 4,
                        kType = 5, kCellHeight = 11, kExtraCoordinate = 17, kExtraRow = 19,
                        kMode = 32;
}  // namespace layoutrecord

// Records numbered from 0; record 0 is the table's header.
using LayoutTable = std::vector<LayoutRecord>;

// The text lines of the items: row j holds record j's two versions, [0] the
// lines of blocks flagged "H" and [1] those of any other block.
using LayoutTexts = std::vector<std::array<std::string, 2>>;

}  // namespace tamo
