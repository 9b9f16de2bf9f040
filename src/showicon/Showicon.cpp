// SPDX-License-Identifier: GPL-2.0-or-later
// ShowIcon: the colour image of a 766-byte icon file, painted pixel by pixel.
#include "showicon/Showicon.h"

#include "common/Word16.h"
#include "platform/Pc.h"

namespace tamo {

namespace {

constexpr int kIconSidePx = 32;
constexpr int kRowBytes = 16;

}  // namespace

std::array<int16_t, 16> Showicon::IconColourMap() {
    // Icon palettes put red before blue; 3 and 11 both become yellow, and no
    // icon colour becomes brown (6).
    return {0, 4, 2, 14, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
}

int16_t Showicon::IconByteAt(const std::string& text, int16_t k) {
    if (k < 1 || static_cast<size_t>(k) > text.size()) return -1;
    return static_cast<int16_t>(static_cast<uint8_t>(text[static_cast<size_t>(k) - 1]));
}

void Showicon::ShowIcon(const std::string& name, int16_t x, int16_t y, int16_t& result) {
    const std::array<int16_t, 16> colourMap = IconColourMap();
    const std::string fileName = name.find('.') == std::string::npos ? name + ".ICO" : name;

    // Only the layout of a single 32x32, 4-bit icon is drawn; no header is read.
    if (IconFileSize(fileName) != kIconFileBytes) {
        result = -1;
        return;
    }
    int16_t handle = 0;
    IconFileOpen(fileName, iconopen::kReadOnly, iconopen::kDenyWrite, handle, result);
    const bool opened = result == 0;
    std::string image;
    if (opened) {
        IconFileSeek(handle, kIconImageOffset + 1);
        // A read from wherever a failed move left the file would draw its
        // headers as the image: the move's error is the answer instead.
        result = lastSeekError();
        if (result == 0) {
            image.assign(kIconImageBytes, '\0');
            int16_t count = 0;
            IconFileRead(handle, image, count, result);
        }
    }
    if (result == 0) {
        Screen& screen = pc_.screen();
        // File rows come bottom row first; the high nibble is the left pixel.
        for (int i = 0; i < kIconSidePx; ++i) {
            const int16_t py = add16(y, kIconSidePx - 1 - i);
            for (int j = 0; j < kRowBytes; ++j) {
                const int16_t b = IconByteAt(image, static_cast<int16_t>(kRowBytes * i + j + 1));
                screen.pixel(add16(x, 2 * j), py, colourMap[static_cast<size_t>(b / 16)]);
                screen.pixel(add16(x, 2 * j + 1), py, colourMap[static_cast<size_t>(b % 16)]);
            }
        }
    }
    if (opened) IconFileClose(handle);
}

}  // namespace tamo
