// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// PCX pictures, as the full-screen reader draws them: the header read, and a
// writer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libfile/PictureFormat.h"

namespace tamo::gsl {

inline constexpr size_t kPcxHeaderSize = 128;
struct PcxInfo {
    int width = 0, height = 0;  // Xmax - Xmin + 1, Ymax - Ymin + 1
    int planes = 0, bitsPerPixel = 0, bytesPerPlaneLine = 0;
};
// The header of a PCX the full-screen reader can draw: 128 bytes or more,
// manufacturer byte 0x0A, run-length coded, 1, 2, 4 or 8 bits a pixel in 1 to
// 4 planes, a positive size and bytes per plane line. nullopt otherwise, with
// the reason when the bytes begin as a PCX does (manufacturer 0x0A) and
// `reason` is given.
std::optional<PcxInfo> readPcxHeader(std::span<const uint8_t> data, std::string* reason = nullptr);
// A PCX of one bit a pixel in 4 planes (colours 0-15) or in 1 plane (colours
// 0-1), each plane line padded to an even length, runs never crossing a plane
// line, and `palette` as the header's 16 colours. Throws std::invalid_argument
// for a size outside 1-32767 or a colour the planes cannot hold.
std::vector<uint8_t> encodePcx(const Pixels& picture,
                               const std::array<std::array<uint8_t, 3>, 16>& palette,
                               int planes = 4);

}  // namespace tamo::gsl
