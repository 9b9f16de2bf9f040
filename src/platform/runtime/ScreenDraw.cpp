// SPDX-License-Identifier: GPL-2.0-or-later
// The drawing primitives of the graphics screen: lines with patterns, boxes,
// pixels, circles and picture copies, straight into the planes.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/Pc.h"
#include "platform/runtime/FatalError.h"
#include "platform/runtime/Screen.h"

namespace tamo {

void Screen::requireGraphics(const char* what) const {
    // The graphics statements have nothing to draw on in text mode.
    if (mode_ == ScreenMode::Text) throw FatalError(std::string(what) + " in text mode");
}

void Screen::pixel(int x, int y, int colour) {
    requireGraphics("pixel");
    if (x < 0 || y < 0 || x >= widthPx() || y >= heightPx()) return;
    pc_.vga().setPixel(x, y, static_cast<uint8_t>(colour & 15), pageBase());
}

int Screen::pointColour(int x, int y) const {
    if (mode_ == ScreenMode::Text) return -1;
    if (x < 0 || y < 0 || x >= widthPx() || y >= heightPx()) return -1;
    return pc_.vga().pixel(x, y, pageBase());
}

void Screen::fillRect(int x1, int y1, int x2, int y2, int colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, widthPx() - 1);
    y2 = std::min(y2, heightPx() - 1);
    if (x1 > x2 || y1 > y2) return;
    Vga& vga = pc_.vga();
    // Whole bytes at a time, the partial first and last bytes masked.
    for (int y = y1; y <= y2; ++y)
        for (int b = x1 >> 3; b <= x2 >> 3; ++b) {
            const int from = std::max(x1, b * 8) - b * 8, to = std::min(x2, b * 8 + 7) - b * 8;
            const uint8_t mask = static_cast<uint8_t>((0xFF >> from) & (0xFF << (7 - to)));
            const auto offset = static_cast<uint16_t>(pageBase() + y * Vga::kBytesPerLine + b);
            for (int p = 0; p < 4; ++p) {
                const uint8_t old = vga.planeByte(p, offset);
                const uint8_t fill = ((colour >> p) & 1) ? mask : 0;
                vga.setPlaneByte(p, offset, static_cast<uint8_t>((old & ~mask) | fill));
            }
        }
}

void Screen::line(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
    requireGraphics("line");
    // Pixels are counted from the end with the smaller x; a vertical line from (x1, y1).
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const int sy = y2 >= y1 ? 1 : -1;
    // Bresenham along the longer axis. The pattern counts every pixel of the
    // whole line, clipped ones included, so what shows does not depend on the edge.
    int x = x1, y = y1;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int k = 0; k <= dx; ++k) {
            if (pattern & (0x8000 >> (k & 15))) pixel(x, y, colour);
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            ++x;
        }
    } else {
        int err = 2 * dx - dy;
        for (int k = 0; k <= dy; ++k) {
            if (pattern & (0x8000 >> (k & 15))) pixel(x, y, colour);
            if (err > 0) {
                ++x;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

void Screen::box(int x1, int y1, int x2, int y2, int colour) {
    requireGraphics("box");
    line(x1, y1, x2, y1, colour);
    line(x1, y2, x2, y2, colour);
    line(x1, y1, x1, y2, colour);
    line(x2, y1, x2, y2, colour);
}

void Screen::fillBox(int x1, int y1, int x2, int y2, int colour) {
    requireGraphics("filled box");
    fillRect(x1, y1, x2, y2, colour);
}

void Screen::circle(int x, int y, int radius, int colour) {
    requireGraphics("circle");
    if (radius < 0) throw FatalError("negative circle radius");
    // Midpoint circle: one octant computed, eight mirrored.
    int px = radius, py = 0;
    int err = 1 - radius;
    while (px >= py) {
        const int pts[8][2] = {{px, py},   {py, px},   {-py, px}, {-px, py},
                               {-px, -py}, {-py, -px}, {py, -px}, {px, -py}};
        for (const auto& p : pts) pixel(x + p[0], y + p[1], colour);
        ++py;
        if (err < 0) {
            err += 2 * py + 1;
        } else {
            --px;
            err += 2 * (py - px) + 1;
        }
    }
}

void Screen::putPicture(int x, int y, std::span<const uint16_t> buffer, PictureAction action) {
    requireGraphics("picture copy");
    if (buffer.size() < 2) return;  // no whole header: nothing to draw
    const int width = buffer[0];
    const int height = buffer[1];
    if (x < 0 || y < 0 || x + width - 1 >= widthPx() || y + height - 1 >= heightPx())
        throw FatalError("picture not wholly on the screen");
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    const size_t needed = 4 + static_cast<size_t>(height) * 4 * rowBytes;
    if (needed > buffer.size() * 2) throw FatalError("picture larger than its buffer");
    if (width == 0 || height == 0) return;

    auto byteAt = [&buffer](size_t i) {
        const uint16_t w = buffer[i / 2];
        return static_cast<uint8_t>((i & 1) ? (w >> 8) : (w & 0xFF));
    };
    Vga& vga = pc_.vga();
    const int shift = x & 7;
    const int firstByte = x >> 3;
    const int lastByte = (x + width - 1) >> 3;
    size_t at = 4;
    for (int row = 0; row < height; ++row) {
        const uint16_t lineStart =
            static_cast<uint16_t>(pageBase() + (y + row) * Vga::kBytesPerLine);
        for (int plane = 0; plane < 4; ++plane, at += rowBytes) {
            for (int b = firstByte; b <= lastByte; ++b) {
                // The picture row shifted right by x mod 8; bits outside the width are masked off.
                const int bitStart =
                    (b - firstByte) * 8 - shift;  // picture bit at the byte's left pixel
                uint8_t data = 0, mask = 0;
                if (shift == 0 && bitStart + 8 <= width) {
                    // A whole picture byte on a whole display byte.
                    data = byteAt(at + static_cast<size_t>(bitStart >> 3));
                    mask = 0xFF;
                }
                for (int c = 0; c < 8 && mask != 0xFF; ++c) {
                    const int px = bitStart + c;
                    if (px < 0 || px >= width) continue;
                    const uint8_t srcByte = byteAt(at + static_cast<size_t>(px >> 3));
                    if (srcByte & (0x80 >> (px & 7))) data |= static_cast<uint8_t>(0x80 >> c);
                    mask |= static_cast<uint8_t>(0x80 >> c);
                }
                const uint16_t offset = static_cast<uint16_t>(lineStart + b);
                const uint8_t old = vga.planeByte(plane, offset);
                uint8_t value = 0;
                switch (action) {
                    case PictureAction::Or:
                        value = old | data;
                        break;
                    case PictureAction::And:
                        value = old & data;
                        break;
                    case PictureAction::InvertedReplace:
                        value = static_cast<uint8_t>(~data);
                        break;
                    case PictureAction::Xor:
                        value = old ^ data;
                        break;
                    case PictureAction::Replace:
                    default:
                        value = data;
                        break;
                }
                // Only the pixels inside the picture's rectangle change.
                vga.setPlaneByte(plane, offset,
                                 static_cast<uint8_t>((value & mask) | (old & ~mask)));
            }
        }
    }
}

}  // namespace tamo
