// SPDX-License-Identifier: GPL-2.0-or-later
#include "libfile/PictureFormat.h"

#include <stdexcept>

#include "common/Word16.h"
#include "libfile/GslFormat.h"

namespace tamo::gsl {

// Converts between colour numbers, one byte a pixel, and the planar screen-image layout, where
// each pixel's four bits are spread over four plane rows. The size formula is the common ground:
// the encoder reserves by it, and claimedPictureSize accepts a header only if the formula gives
// exactly the length at hand. Decoding and the exactness test both pass through that check first,
// and their unchecked indexing depends on it.
int64_t pictureByteCount(int width, int height) {
    // A 320x200 picture takes 4 + 200 * 4 * 40 = 32,004 bytes.
    return 4 + static_cast<int64_t>(height) * 4 * planeRowBytes(width);
}

std::vector<uint8_t> encodePicture(const Pixels& picture) {
    const int w = picture.width, h = picture.height;
    if (w < 1 || w > 32767 || h < 1 || h > 32767) {
        throw std::invalid_argument("picture size out of range: " + std::to_string(w) + "x" +
                                    std::to_string(h));
    }
    if (picture.colours.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        throw std::invalid_argument("picture colour array does not match its size");
    }
    const int rowBytes = planeRowBytes(w);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(pictureByteCount(w, h)));
    appendLe16(out, static_cast<uint16_t>(w));
    appendLe16(out, static_cast<uint16_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = picture.colours.data() + static_cast<size_t>(y) * w;
        for (int plane = 0; plane < 4; ++plane) {
            for (int b = 0; b < rowBytes; ++b) {
                uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = b * 8 + bit;
                    // Leaves the bits past the width 0: at width 10 the second byte carries pixels
                    // 8 and 9 and six zero bits.
                    if (x >= w) break;
                    if (row[x] > 15) {
                        throw std::invalid_argument("colour " + std::to_string(row[x]) +
                                                    " is not one of the 16 colours");
                    }
                    // Bit n of the colour goes to plane n, so colour 9 sets a bit in planes 0 and
                    // 3.
                    if ((row[x] >> plane) & 1) byte = static_cast<uint8_t>(byte | (0x80 >> bit));
                }
                out.push_back(byte);
            }
        }
    }
    return out;
}

std::optional<std::pair<int, int>> claimedPictureSize(std::span<const uint8_t> start,
                                                      uint64_t length) {
    if (start.size() < 4) return std::nullopt;
    // Read as signed, so stored values from 0x8000 up turn negative and are refused with zero.
    const auto w = static_cast<int16_t>(readLe16(start, 0));
    const auto h = static_cast<int16_t>(readLe16(start, 2));
    if (w < 1 || h < 1) return std::nullopt;
    if (pictureByteCount(w, h) != static_cast<int64_t>(length)) return std::nullopt;
    return std::pair<int, int>{w, h};
}

std::optional<Pixels> decodePicture(std::span<const uint8_t> bytes) {
    // The byte count now matches the size exactly, so the loops below end just at the last byte.
    const auto size = claimedPictureSize(bytes, bytes.size());
    if (!size) return std::nullopt;
    const int w = size->first, h = size->second;

    const int rowBytes = planeRowBytes(w);
    Pixels p;
    p.width = w;
    p.height = h;
    // Must start at 0, since each plane only adds its own bit to a pixel.
    p.colours.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    size_t at = 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = p.colours.data() + static_cast<size_t>(y) * w;
        for (int plane = 0; plane < 4; ++plane) {
            for (int x = 0; x < w; ++x) {
                const uint8_t byte = bytes[at + static_cast<size_t>(x / 8)];
                // The shift brings the pixel's bit to the top: pixel 10 is bit 0x20 of the second
                // byte, shifted left by 2.
                if ((byte << (x % 8)) & 0x80) row[x] = static_cast<uint8_t>(row[x] | (1 << plane));
            }
            at += static_cast<size_t>(rowBytes);
        }
    }
    return p;
}

bool isExactPicture(std::span<const uint8_t> bytes) {
    const auto size = claimedPictureSize(bytes, bytes.size());
    if (!size) return false;
    const auto rowBytes = static_cast<size_t>(planeRowBytes(size->first));
    // Between 0 and 7 bits: width 10 takes 2 bytes and leaves 6, so the mask below is 0x3F.
    const int spare = static_cast<int>(rowBytes) * 8 - size->first;
    if (spare == 0) return true;
    // Only the last byte of each plane row holds bits past the width.
    const auto pastWidth = static_cast<uint8_t>((1u << spare) - 1);
    // Starts at the last byte of the first plane row, behind the 4-byte header, and steps one
    // plane row at a time: 5, 7, 9 and so on for width 10.
    for (size_t at = 4 + rowBytes - 1; at < bytes.size(); at += rowBytes) {
        if ((bytes[at] & pastWidth) != 0) return false;
    }
    return true;
}

}  // namespace tamo::gsl
