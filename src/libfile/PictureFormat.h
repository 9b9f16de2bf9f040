// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The screen-image picture in memory, written and read.
//
// Picture: 16-bit width and height, then per row four plane rows (plane 0
// first) of ceil(width / 8) bytes each, the leftmost pixel on the top bit.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tamo::gsl {

// The largest entry an ImageBuffer can hold in one read (a 16-bit byte count).
inline constexpr int32_t kMaxPictureEntryBytes = 65535;

// A picture of colour numbers (0-15, row-major).
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> colours;
    friend bool operator==(const Pixels&, const Pixels&) = default;
};
// 4 + height * 4 * ceil(width / 8): the size of a picture in the screen-image layout.
int64_t pictureByteCount(int width, int height);
// Throws std::invalid_argument for a size outside 1-32767, a colour above 15 or
// a colour array of the wrong size. Bits past the width are 0.
std::vector<uint8_t> encodePicture(const Pixels& picture);
// nullopt when the bytes are not a whole picture of the size they claim: the
// width and height must be 1-32767 and the byte count exactly
// pictureByteCount(width, height) (the layout is always even, so no pad byte).
// Bits past the width are ignored, as the screen ignores them.
std::optional<Pixels> decodePicture(std::span<const uint8_t> bytes);
// The width and height a picture entry of `length` bytes starting with
// `start` has: nullopt unless they are 1-32767 and their byte count is
// exactly `length`. Only the first four bytes are read.
std::optional<std::pair<int, int>> claimedPictureSize(std::span<const uint8_t> start,
                                                      uint64_t length);
// True when the bytes decode and encode back to themselves (no bits set past
// the width), so a picture file carries every byte of the entry.
bool isExactPicture(std::span<const uint8_t> bytes);

}  // namespace tamo::gsl
