// SPDX-License-Identifier: GPL-2.0-or-later
#include "libfile/PcxFormat.h"

#include <algorithm>
#include <stdexcept>

#include "common/Word16.h"
#include "libfile/GslFormat.h"

namespace tamo::gsl {

// Checks a PCX header field by field and writes 16-colour or two-colour pictures as PCX. The
// reader decodes the fields once the size is known to cover them, then stops at the first value it
// cannot accept; it does not look at the picture data. The writer fills in the header, then for
// each row and each plane gathers one bit per pixel into a line buffer and run-length codes that
// buffer before the next plane reuses it.
std::optional<PcxInfo> readPcxHeader(std::span<const uint8_t> data, std::string* reason) {
    const auto refuse = [reason](std::string why) -> std::optional<PcxInfo> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    // An empty reason marks bytes that are no PCX at all, as opposed to a PCX that is refused.
    if (data.empty() || data[0] != 0x0A) return refuse("");
    if (data.size() < kPcxHeaderSize) {
        return refuse("its " + std::to_string(data.size()) +
                      " bytes are fewer than the 128 of a PCX header");
    }
    PcxInfo info;
    // The corners are signed 16-bit values subtracted as int, so nothing wraps: 0 and 319 give
    // 320, while swapped corners give a size below 1, refused further down.
    info.width =
        static_cast<int16_t>(readLe16(data, 8)) - static_cast<int16_t>(readLe16(data, 4)) + 1;
    info.height =
        static_cast<int16_t>(readLe16(data, 10)) - static_cast<int16_t>(readLe16(data, 6)) + 1;
    info.bitsPerPixel = data[3];
    info.planes = data[65];
    info.bytesPerPlaneLine = readLe16(data, 66);
    if (data[2] != 1)
        return refuse("its PCX header gives encoding " + std::to_string(data[2]) +
                      ", not run-length coding (1)");
    const int bits = info.bitsPerPixel;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return refuse("its PCX header gives " + std::to_string(bits) + " bits a pixel");
    }
    if (info.planes < 1 || info.planes > 4) {
        return refuse("its PCX header gives " + std::to_string(info.planes) +
                      " planes; the screen has 1 to 4");
    }
    if (info.width < 1 || info.height < 1) {
        return refuse("its PCX header gives a size of " + std::to_string(info.width) + "x" +
                      std::to_string(info.height));
    }
    if (info.bytesPerPlaneLine < 1) return refuse("its PCX header gives 0 bytes a plane line");
    return info;
}

std::vector<uint8_t> encodePcx(const Pixels& picture,
                               const std::array<std::array<uint8_t, 3>, 16>& palette, int planes) {
    const int w = picture.width, h = picture.height;
    if (w < 1 || w > 32767 || h < 1 || h > 32767 || (planes != 1 && planes != 4)) {
        throw std::invalid_argument("PCX size or planes out of range");
    }
    if (picture.colours.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        throw std::invalid_argument("picture colour array does not match its size");
    }
    // Rounds up to an even count: a width of 17 needs 3 bytes and gets 4.
    const int lineBytes = (planeRowBytes(w) + 1) / 2 * 2;
    // The fields not set below stay 0, among them Xmin and Ymin, which is why the maxima are the
    // size less one.
    std::vector<uint8_t> out(kPcxHeaderSize, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    out[8] = static_cast<uint8_t>((w - 1) & 0xFF), out[9] = static_cast<uint8_t>((w - 1) >> 8);
    out[10] = static_cast<uint8_t>((h - 1) & 0xFF), out[11] = static_cast<uint8_t>((h - 1) >> 8);
    for (size_t i = 0; i < 16; ++i) {
        for (size_t c = 0; c < 3; ++c) out[16 + 3 * i + c] = palette[i][c];
    }
    out[65] = static_cast<uint8_t>(planes);
    out[66] = static_cast<uint8_t>(lineBytes & 0xFF),
    out[67] = static_cast<uint8_t>(lineBytes >> 8);
    out[68] = 1;  // colour palette
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = picture.colours.data() + static_cast<size_t>(y) * w;
        for (int plane = 0; plane < planes; ++plane) {
            // Bits are only ever set below, so without this the previous plane's bits would
            // remain; it also keeps the padding 0.
            std::fill(line.begin(), line.end(), 0);
            for (int x = 0; x < w; ++x) {
                if (row[x] >= (planes == 4 ? 16 : 2)) {
                    throw std::invalid_argument("colour " + std::to_string(row[x]) +
                                                " does not fit " + std::to_string(planes) +
                                                " planes");
                }
                if ((row[x] >> plane) & 1) {
                    line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
            // Starting afresh for each line keeps runs inside it. The count has six bits, hence at
            // most 63: 70 equal bytes become a run of 63 and one of 7.
            for (size_t i = 0; i < line.size();) {
                size_t run = 1;
                while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
                // A byte of 0xC0 or more would be read as a run count, so even a single one needs
                // a count before it: 0xC5 is written as C1 C5, but a lone 0x41 as itself.
                if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
                out.push_back(line[i]);
                i += run;
            }
        }
    }
    return out;
}

}  // namespace tamo::gsl
