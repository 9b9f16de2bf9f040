// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a PCX header (readPcxHeader, what tamo-gsl list and show take a
// PCX entry's size and form from), and as a picture for the PCX writer
// (encodePcx) to write. The header's answer must be the header's own fields,
// each within what the reader promises, or a refusal with a reason exactly
// when the bytes begin as a PCX. What the writer writes must read back as
// the header it claims and decode, plane line by plane line, runs never
// crossing a line, to the picture it was given.
#include <array>
#include <string>

#include "FuzzSupport.h"
#include "common/Word16.h"
#include "libfile/PcxFormat.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;
using namespace tamo::gsl;

int signedWord(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<int16_t>(word(bytes, at));
}

void checkHeader(std::span<const uint8_t> bytes) {
    std::string reason;
    const auto info = readPcxHeader(bytes, &reason);
    if (!info) {
        require(reason.empty() == (bytes.empty() || bytes[0] != 0x0A),
                "a reason given exactly when the bytes begin as a PCX");
        return;
    }
    require(bytes.size() >= kPcxHeaderSize && bytes[0] == 0x0A && bytes[2] == 1,
            "a header taken that is no run-length coded PCX");
    require(info->width == signedWord(bytes, 8) - signedWord(bytes, 4) + 1 &&
                info->height == signedWord(bytes, 10) - signedWord(bytes, 6) + 1,
            "the size is not the header's");
    require(info->width >= 1 && info->height >= 1, "a size below 1 taken");
    require(info->planes == bytes[65] && info->planes >= 1 && info->planes <= 4,
            "planes outside 1 to 4 or not the header's");
    const int bits = info->bitsPerPixel;
    require(bits == bytes[3] && (bits == 1 || bits == 2 || bits == 4 || bits == 8),
            "bits a pixel outside 1, 2, 4, 8 or not the header's");
    require(info->bytesPerPlaneLine == word(bytes, 66) && info->bytesPerPlaneLine >= 1,
            "bytes a plane line 0 or not the header's");
}

// The picture the input describes: width and height (1 to 64 and 1 to 32)
// from its first two bytes, whether one plane from the third, the palette
// from the next 48, and the colours from the rest, repeated.
struct Described {
    Pixels pixels;
    std::array<std::array<uint8_t, 3>, 16> palette{};
    int planes = 4;
};

std::optional<Described> describedPicture(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    Described d;
    d.pixels.width = 1 + bytes[0] % 64;
    d.pixels.height = 1 + bytes[1] % 32;
    d.planes = (bytes[2] & 1) ? 1 : 4;
    size_t at = 3;
    for (auto& colour : d.palette)
        for (uint8_t& level : colour) level = at < bytes.size() ? bytes[at++] : 0;
    const std::span<const uint8_t> colours = bytes.subspan(std::min<size_t>(at, bytes.size() - 1));
    const size_t count = static_cast<size_t>(d.pixels.width) * d.pixels.height;
    d.pixels.colours.resize(count);
    for (size_t i = 0; i < count; ++i)
        d.pixels.colours[i] =
            static_cast<uint8_t>(colours[i % colours.size()] % (d.planes == 4 ? 16 : 2));
    return d;
}

// The written PCX's image, each plane line decoded on its own.
Pixels decoded(std::span<const uint8_t> pcx, const PcxInfo& info) {
    Pixels out{info.width, info.height,
               std::vector<uint8_t>(static_cast<size_t>(info.width) * info.height, 0)};
    size_t at = kPcxHeaderSize;
    std::vector<uint8_t> line(static_cast<size_t>(info.bytesPerPlaneLine));
    for (int y = 0; y < info.height; ++y) {
        for (int plane = 0; plane < info.planes; ++plane) {
            size_t filled = 0;
            while (filled < line.size()) {
                require(at < pcx.size(), "the written PCX ends inside a plane line");
                size_t run = 1;
                uint8_t value = pcx[at++];
                if (value >= 0xC0) {
                    run = value - 0xC0u;
                    require(at < pcx.size(), "the written PCX ends inside a run");
                    value = pcx[at++];
                }
                require(run >= 1 && filled + run <= line.size(), "a run crosses a plane line");
                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), run, value);
                filled += run;
            }
            for (int x = 0; x < info.width; ++x)
                if (line[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8)))
                    out.colours[static_cast<size_t>(y) * info.width + x] |=
                        static_cast<uint8_t>(1 << plane);
        }
    }
    require(at == pcx.size(), "bytes after the written PCX's last line");
    return out;
}

void checkWriter(std::span<const uint8_t> bytes) {
    const auto d = describedPicture(bytes);
    if (!d) return;
    const std::vector<uint8_t> pcx = encodePcx(d->pixels, d->palette, d->planes);
    const auto info = readPcxHeader(pcx);
    require(info.has_value(), "the written PCX's header is refused");
    require(info->width == d->pixels.width && info->height == d->pixels.height &&
                info->planes == d->planes && info->bitsPerPixel == 1,
            "the written header claims another size or form");
    require(info->bytesPerPlaneLine % 2 == 0 && info->bytesPerPlaneLine * 8 >= info->width &&
                info->bytesPerPlaneLine * 8 < info->width + 16,
            "the written plane line is not the width padded to an even length");
    for (size_t i = 0; i < 16; ++i)
        for (size_t c = 0; c < 3; ++c)
            require(pcx[16 + 3 * i + c] == d->palette[i][c], "the palette is not written");
    require(decoded(pcx, *info) == d->pixels, "the written PCX decodes to another picture");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    checkHeader(bytes);
    checkWriter(bytes);
    return 0;
}
