// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The header of a PNG file as written: width, height, bit depth and colour type.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace tamo::testing {

struct PngHeader {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
};

inline std::optional<PngHeader> readPngHeader(const std::filesystem::path& file) {
    std::string bytes = readFile(file);
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    return PngHeader{be32(16), be32(20), uint8_t(bytes[24]), uint8_t(bytes[25])};
}

}  // namespace tamo::testing
