// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/Present.h"

#include <algorithm>
#include <cstring>

#include "platform/Pc.h"
#include "platform/mouse/MouseDriver.h"

namespace tamo {

// Takes the emulated screen from video memory to pixels a host can show. A look copies the shown
// page as plane bytes followed by its colours; two such copies are compared for the lines or
// rectangles that differ, the changed lines are decoded into a Frame of colour numbers, and the
// rectangles are painted enlarged in 32-bit colour. The copying, comparing and decoding functions
// share one byte layout, so a change to it must reach all of them. ScreenLooks spaces the looks
// out and shortens a host's rest when a change still waits to be seen. The rest places the picture
// in its output and draws the mouse arrow.
Letterbox fitLetterbox(int outWidth, int outHeight, int frameWidth, int frameHeight) {
    Letterbox box;
    box.scale = largestScale(outWidth, outHeight, frameWidth, frameHeight);
    // For a 640x350 frame in 1920x1080 the scale is 3, leaving x = 0 and y = (1080 - 1050) / 2 =
    // 15. An output smaller than the frame gives a negative origin: at 600 wide, x is -20 and both
    // sides are cut off.
    box.x = (outWidth - frameWidth * box.scale) / 2;
    box.y = (outHeight - frameHeight * box.scale) / 2;
    return box;
}

FramePoint outputToFrame(const Letterbox& box, int frameWidth, int frameHeight, int outX,
                         int outY) {
    auto map = [&](int out, int origin, int size) {
        int offset = out - origin;
        // Floor division, so points left of the picture clamp to its first column.
        int pixel = offset >= 0 ? offset / box.scale : -1;
        // Needs a frame of at least one pixel each way: std::clamp is undefined when its upper
        // bound is below its lower.
        return std::clamp(pixel, 0, size - 1);
    };
    return {map(outX, box.x, frameWidth), map(outY, box.y, frameHeight)};
}

int largestScale(int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
    // Guards the divisions below against a frame that has no size yet.
    if (frameWidth <= 0 || frameHeight <= 0) return 1;
    // An area smaller than the frame divides to 0; the scale stays at least 1, as outputToFrame()
    // divides by it.
    return std::max(1, std::min(areaWidth / frameWidth, areaHeight / frameHeight));
}

void overlayCursor(Frame& frame, int x, int y) {
    const auto& screenMask = MouseDriver::arrowScreenMask();
    const auto& cursorMask = MouseDriver::arrowCursorMask();
    for (int row = 0; row < 16; ++row) {
        int py = y + row;
        if (py < 0 || py >= frame.height) continue;
        for (int column = 0; column < 16; ++column) {
            int px = x + column;
            if (px < 0 || px >= frame.width) continue;
            uint16_t bit = static_cast<uint16_t>(0x8000u >> column);
            uint8_t& pixel = frame.pixels[static_cast<size_t>(py) * frame.width + px];
            // The order matters: a clear screen mask bit first blackens the pixel, then a set
            // cursor mask bit inverts its four colour bits. Both together give 0 ^ 15 = 15; the
            // inversion alone turns colour 5 into 10.
            if (!(screenMask[row] & bit)) pixel = 0;
            if (cursorMask[row] & bit) pixel ^= 0x0F;
        }
    }
}

void frameColours(const Frame& frame, PixelOrder order, uint32_t (&colours)[16]) {
    for (size_t i = 0; i < 16; ++i) {
        const auto& c = frame.palette[i];
        if (order == PixelOrder::Argb) {
            colours[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
        } else {
            // Here the order in memory counts, not the number's value, so the bytes are copied and
            // come out the same on a machine of either byte order.
            const uint8_t bytes[4] = {c[0], c[1], c[2], 255};
            std::memcpy(&colours[i], bytes, 4);
        }
    }
}

void frameToArgb(const Frame& frame, std::vector<uint32_t>& argb) {
    uint32_t colours[16];
    frameColours(frame, PixelOrder::Argb, colours);
    argb.resize(frame.pixels.size());
    for (size_t i = 0; i < frame.pixels.size(); ++i) argb[i] = colours[frame.pixels[i] & 15];
}

IndexedImage frameToIndexedImage(const Frame& frame) {
    IndexedImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.pixels = frame.pixels;
    image.palette.assign(frame.palette.begin(), frame.palette.end());
    return image;
}

void takeShownBytes(const Vga& vga, int heightPx, std::vector<uint8_t>& bytes) {
    const uint32_t base = vga.startAddress();
    const uint32_t length = static_cast<uint32_t>(heightPx) * Vga::kBytesPerLine;
    // For 480 lines of 80 bytes, a plane takes 38,400 bytes and the whole 4 * 38,400 + 48 =
    // 153,648.
    bytes.resize(4 * size_t(length) + 16 * 3);
    uint8_t* out = bytes.data();
    // The page may run past the end of the planes: offsets wrap at 64 KiB.
    const uint32_t first = std::min(length, Vga::kPlaneSize - base);
    for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = vga.plane(p).data();
        std::memcpy(out, plane + base, first);
        // From a base of 0xF000, the first 4,096 bytes come from the plane's end and the rest from
        // its start. When the page does not wrap, this copies nothing.
        std::memcpy(out + first, plane, length - first);
        out += length;
    }
    // The colours travel with the planes, so a change of palette alone also makes two copies
    // differ.
    for (uint8_t colour = 0; colour < 16; ++colour)
        for (uint8_t level : vga.shownColour(colour)) *out++ = level;
}

// Answering true counts as the look itself, so the caller must then take it. A forced look
// restarts the interval too.
bool ScreenLooks::due(int64_t now, bool force) {
    if (!force && now - lastLook_ < kFrameMicros) return false;
    lastLook_ = now;
    return true;
}

// Zero exactly when an unforced due() would answer true.
int64_t ScreenLooks::untilDue(int64_t now) const {
    return std::max<int64_t>(0, lastLook_ + kFrameMicros - now);
}

ScreenLooks::BeforeRest ScreenLooks::beforeRest(int64_t now, const Vga& vga, int64_t micros,
                                                bool stale) const {
    const int64_t wait = untilDue(now);
    if (wait == 0) return {true, micros};
    // A change not yet shown must not wait out a long rest. If the last look was 10,000
    // microseconds ago, a rest of a second is cut to the 6,666 left until the next may be taken.
    if (written(vga) || stale) return {false, std::min(micros, wait)};
    return {false, micros};
}

void ScreenLooks::take(const Vga& vga, int heightPx, std::vector<uint8_t>& bytes) {
    taken_ = vga.generation();
    takeShownBytes(vga, heightPx, bytes);
}

namespace {
// For each plane byte, its eight bits as eight bytes of 0 or 1, leftmost
// pixel (bit 7) first, laid out as the machine keeps eight bytes.
std::array<uint64_t, 256> makeBitSpread() {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        uint8_t bits[8];
        for (int k = 0; k < 8; ++k) bits[k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
        // Copying the bytes, rather than shifting them into the number, keeps the leftmost pixel
        // first in memory on either byte order.
        std::memcpy(&table[size_t(b)], bits, 8);
    }
    return table;
}
}  // namespace

Frame frameFromShownBytes(const std::vector<uint8_t>& bytes, int heightPx) {
    Frame frame;
    updateFrameFromShownBytes(bytes, heightPx, 0, heightPx, frame);
    return frame;
}

// Decodes only lines `top` up to but not including `bottom`. The other lines keep what `frame`
// held, so it must already hold the earlier picture at the same height unless all lines are asked
// for.
void updateFrameFromShownBytes(const std::vector<uint8_t>& bytes, int heightPx, int top, int bottom,
                               Frame& frame) {
    static const std::array<uint64_t, 256> spread = makeBitSpread();
    frame.width = 640;
    frame.height = heightPx;
    const size_t length = size_t(heightPx) * Vga::kBytesPerLine;
    frame.pixels.resize(length * 8);
    const size_t end = size_t(bottom) * Vga::kBytesPerLine;
    uint8_t* out = frame.pixels.data() + size_t(top) * Vga::kBytesPerLine * 8;
    // If only planes 0 and 2 have bit 7 set in their byte, the leftmost of the eight pixels gets 1
    // + 4 = colour 5.
    for (size_t i = size_t(top) * Vga::kBytesPerLine; i < end; ++i, out += 8) {
        // Plane p gives bit p of every colour number; the bytes never carry.
        const uint64_t eight = spread[bytes[i]] | spread[bytes[length + i]] << 1 |
                               spread[bytes[2 * length + i]] << 2 |
                               spread[bytes[3 * length + i]] << 3;
        std::memcpy(out, &eight, 8);
    }
    const uint8_t* colours = bytes.data() + 4 * length;
    // The colours are refreshed whatever the span, even an empty one.
    for (size_t c = 0; c < 16; ++c)
        frame.palette[c] = {colours[3 * c], colours[3 * c + 1], colours[3 * c + 2]};
}

namespace {

// Shown bytes: four planes of `heightPx` lines of 80 bytes, then the 16
// colours' red, green and blue.
size_t planeLength(int heightPx) {
    return size_t(heightPx) * Vga::kBytesPerLine;
}

// Whether two sets of shown bytes are of that height and show the same colours.
bool sameSizeAndColours(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                        int heightPx) {
    const size_t colours = 4 * planeLength(heightPx);
    // The sizes are checked first, which keeps the comparison inside both vectors. An empty
    // `before`, as at a first look, therefore counts as different.
    return before.size() == after.size() && after.size() == colours + 16 * 3 &&
           std::memcmp(before.data() + colours, after.data() + colours, 16 * 3) == 0;
}

// Whether line `row` of plane `p` differs, a machine word at a time (the
// library's byte comparison is slow in WebAssembly, and a look compares 150 KB).
bool planeLineDiffers(const uint8_t* a, const uint8_t* b, int heightPx, size_t p, int row) {
    const size_t at = p * planeLength(heightPx) + size_t(row) * Vga::kBytesPerLine;
    // Steps by whole words, which relies on the line length being a multiple of 8: 80 bytes make
    // ten. The copies allow for addresses that are not aligned.
    for (size_t i = 0; i < Vga::kBytesPerLine; i += 8) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a + at + i, 8);
        std::memcpy(&y, b + at + i, 8);
        if (x != y) return true;
    }
    return false;
}

bool lineDiffers(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int heightPx,
                 int row) {
    for (size_t p = 0; p < 4; ++p)
        if (planeLineDiffers(a.data(), b.data(), heightPx, p, row)) return true;
    return false;
}

}  // namespace

LineSpan changedLines(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                      int heightPx) {
    LineSpan span{0, heightPx};
    if (!sameSizeAndColours(before, after, heightPx)) return span;
    while (span.top < span.bottom && !lineDiffers(before, after, heightPx, span.top)) ++span.top;
    while (span.bottom > span.top && !lineDiffers(before, after, heightPx, span.bottom - 1))
        --span.bottom;
    return span;
}

// Joins neighbouring changed lines into one band as wide as all their changes together; an
// unchanged line ends the band. The rectangles thus come from top to bottom without overlapping,
// and equal copies give none.
std::vector<PixelRect> changedRects(const std::vector<uint8_t>& before,
                                    const std::vector<uint8_t>& after, int heightPx) {
    const size_t lineBytes = Vga::kBytesPerLine;
    const size_t length = planeLength(heightPx);
    const PixelRect whole{0, 0, int(lineBytes) * 8, heightPx};
    if (!sameSizeAndColours(before, after, heightPx)) return {whole};
    std::vector<PixelRect> rects;
    PixelRect band;
    bool open = false;
    for (int y = 0; y < heightPx; ++y) {
        // The first and last byte column that differs in any plane.
        size_t first = lineBytes, last = 0;
        for (size_t p = 0; p < 4; ++p) {
            if (!planeLineDiffers(before.data(), after.data(), heightPx, p, y)) continue;
            const uint8_t* a = before.data() + p * length + size_t(y) * lineBytes;
            const uint8_t* b = after.data() + p * length + size_t(y) * lineBytes;
            // These scans need no bound, because planeLineDiffers() has just found a differing
            // byte in this line.
            size_t lo = 0, hi = lineBytes - 1;
            while (a[lo] == b[lo]) ++lo;
            while (a[hi] == b[hi]) --hi;
            first = std::min(first, lo);
            last = std::max(last, hi);
        }
        // `first` was never lowered, so no plane differs on this line.
        if (first == lineBytes) {
            if (open) rects.push_back(band);
            open = false;
            continue;
        }
        // A byte column covers eight pixels: columns 3 to 5 give x from 24 up to 48.
        const int x0 = int(first) * 8, x1 = int(last) * 8 + 8;
        if (!open) {
            band = {x0, y, x1 - x0, 1};
            open = true;
        } else {
            // A band over x 24 to 48 followed by a line changed over 8 to 32 becomes 8 to 48, 40
            // wide.
            const int left = std::min(band.x, x0), right = std::max(band.x + band.w, x1);
            band = {left, band.y, right - left, band.h + 1};
        }
    }
    // A band that reaches the last line has no unchanged line after it to end it.
    if (open) rects.push_back(band);
    return rects;
}

// `buffer` starts at the rectangle's own top left corner, not the frame's. The rectangle must lie
// inside the frame, and `buffer` and `pitchBytes` must suit 32-bit writes, so both are multiples
// of 4.
void scaleRectInto(const Frame& frame, const PixelRect& rect, const uint32_t (&colours)[16],
                   int scale, uint8_t* buffer, int pitchBytes) {
    // Only the pixels' bytes are copied from line to line; what the pitch adds beyond them is left
    // untouched.
    const size_t rowBytes = size_t(rect.w) * size_t(scale) * 4;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const uint8_t* source =
            frame.pixels.data() + size_t(y) * size_t(frame.width) + size_t(rect.x);
        uint8_t* line = buffer + size_t(y - rect.y) * size_t(scale) * size_t(pitchBytes);
        auto* out = reinterpret_cast<uint32_t*>(line);
        if (scale == 1) {
            for (int x = 0; x < rect.w; ++x) out[x] = colours[source[x] & 15];
        } else {
            for (int x = 0; x < rect.w; ++x) {
                const uint32_t colour = colours[source[x] & 15];
                for (int k = 0; k < scale; ++k) *out++ = colour;
            }
        }
        // The other lines of the block are copies of the first.
        for (int k = 1; k < scale; ++k)
            std::memcpy(line + size_t(k) * size_t(pitchBytes), line, rowBytes);
    }
}

std::vector<uint32_t> arrowCursorImage(int scale, uint32_t black, uint32_t white) {
    const auto& screenMask = MouseDriver::arrowScreenMask();
    const auto& cursorMask = MouseDriver::arrowCursorMask();
    const int side = 16 * scale;
    std::vector<uint32_t> image(size_t(side) * size_t(side), 0);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const uint16_t bit = static_cast<uint16_t>(0x8000u >> column);
            const bool keep = screenMask[row] & bit, invert = cursorMask[row] & bit;
            // Kept and inverted pixels depend on the picture under them: a
            // pointer cannot show that, so they stay transparent.
            if (keep) continue;
            // The top byte makes the pixel opaque. The choice matches overlayCursor(), where a
            // blackened pixel turns to 15 when inverted.
            const uint32_t colour = 0xFF000000u | (invert ? white : black);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image[size_t(row * scale + dy) * size_t(side) + size_t(column * scale + dx)] =
                        colour;
        }
    }
    return image;
}

}  // namespace tamo
