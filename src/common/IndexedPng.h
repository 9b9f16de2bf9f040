// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// PNG files of pictures and screenshots: 8-bit palette images written, any PNG read.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/AtomicFile.h"

namespace tamo {

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;                  // palette indices, row-major
    std::vector<std::array<uint8_t, 3>> palette;  // at most 256 entries
};

// An 8-bit indexed PNG (PLTE from `palette`) in memory. Throws std::runtime_error
// for an image that has no PNG form (no pixels, a pixel beyond the palette).
std::vector<uint8_t> encodeIndexedPng(const IndexedImage& image);
// Encodes and writes it through writeFileAtomically (common/AtomicFile.h): no
// partial file is ever left, and nothing but a regular file is replaced.
// Throws std::runtime_error (FileWriteError for the file's own faults) with a
// message that starts with the file's name.
void writeIndexedPng(const std::filesystem::path& file, const IndexedImage& image,
                     Leftovers leftovers = Leftovers::LookedFor);

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel
};
// Reads any PNG as 8-bit RGBA (palette, gray, 16-bit and interlaced alike).
// Throws std::runtime_error naming the file for a damaged or truncated file and
// for images beyond 16384 pixels a side or 2^26 pixels in all.
// The file is opened through RegularFile (common/RegularFile.h): what is not
// a regular file is refused before it is read or waited for.
RgbaImage readPngRgba(const std::filesystem::path& file);
// The same from `fd`, a descriptor open on `file` at its start (the caller's,
// left open).
RgbaImage readPngRgba(const std::filesystem::path& file, int fd);

}  // namespace tamo
