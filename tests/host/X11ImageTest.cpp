// SPDX-License-Identifier: GPL-2.0-or-later
// The image the window host sends to an X server: the window surface's
// 32-bit pixels are words in this machine's order, whatever the server's. An
// X server of either byte order is played by the connection fields Xlib
// reads when it makes an image (its byte order and pixmap formats), so a
// little-endian machine checks the image a big-endian server gets, and the
// other way round.
#include <gtest/gtest.h>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "host/sdl/X11Watch.h"

namespace tamo::testing {
namespace {

// What XCreateImage asks of a connection, and nothing more.
struct ServerOfOrder {
    std::remove_pointer_t<_XPrivDisplay> fields{};
    ScreenFormat formats[2] = {{nullptr, 24, 32, 32}, {nullptr, 16, 16, 32}};
    Visual visual{};

    explicit ServerOfOrder(int byteOrder) {
        fields.byte_order = byteOrder;
        fields.bitmap_unit = 32;
        fields.bitmap_pad = 32;
        fields.bitmap_bit_order = byteOrder;
        fields.nformats = 2;
        fields.pixmap_format = formats;
        visual.c_class = TrueColor;
        visual.red_mask = 0xFF0000;
        visual.green_mask = 0x00FF00;
        visual.blue_mask = 0x0000FF;
        visual.bits_per_rgb = 8;
    }
    void* display() { return &fields; }
};

TEST(X11Image, HoldsThePixelsAsTheyAreForAServerOfEitherByteOrder) {
    constexpr int kWidth = 3, kHeight = 2, kPitch = 4 * 4;  // a row has room for 4
    std::vector<uint32_t> pixels(kPitch / 4 * kHeight, 0xDEADBEEF);
    const uint32_t colours[kHeight][kWidth] = {{0x00123456, 0x00FF0000, 0x000000FF},
                                               {0x00ABCDEF, 0x0000FF00, 0x00010203}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels[static_cast<size_t>(y * 4 + x)] = colours[y][x];
    for (const int order : {LSBFirst, MSBFirst}) {
        SCOPED_TRACE(order == LSBFirst ? "little-endian server" : "big-endian server");
        ServerOfOrder server(order);
        auto* image = static_cast<XImage*>(x11ImageOf(server.display(), &server.visual, 24,
                                                      pixels.data(), kWidth, kHeight, kPitch));
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(XGetPixel(image, x, y), colours[y][x]) << x << "," << y;
        image->data = nullptr;
        XDestroyImage(image);
    }
}

TEST(X11Image, IsRefusedWhereTheServerHasNo32BitPixelsForTheDepth) {
    ServerOfOrder server(LSBFirst);
    std::vector<uint16_t> pixels(4);
    EXPECT_EQ(x11ImageOf(server.display(), &server.visual, 16, pixels.data(), 2, 2, 4), nullptr);
}

}  // namespace
}  // namespace tamo::testing
#endif
