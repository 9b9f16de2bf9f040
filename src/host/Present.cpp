/*
 * Fits an emulated frame into an output area at a whole-number scale, maps output positions back
 * to frame pixels, converts frames for display or saving, and picks a screenshot's path. The
 * Letterbox links the two mappings: outputToFrame inverts fitLetterbox only when given the same
 * frame size. The path functions ask the file system through callbacks.
 */
#include "host/Present.h"

#include <algorithm>
#include <cstdio>

#include "platform/MouseDriver.h"

namespace tamo {

// For a 640x480 frame in 1920x1080 the scale is min(3, 2) = 2, which leaves the origin at (320,
// 60). An output smaller than the frame keeps scale 1 and gets a negative origin, so the picture
// is cut on both sides.
Letterbox fitLetterbox(int outWidth, int outHeight, int frameWidth, int frameHeight) {
    Letterbox box;
    box.scale = largestScale(outWidth, outHeight, frameWidth, frameHeight);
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
        // Points past the far edge land on the last pixel. The size must be at least 1, as
        // std::clamp needs its bounds in order.
        return std::clamp(pixel, 0, size - 1);
    };
    return {map(outX, box.x, frameWidth), map(outY, box.y, frameHeight)};
}

int largestScale(int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
    // Guards the divisions below against a zero frame size.
    if (frameWidth <= 0 || frameHeight <= 0) return 1;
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
            // Bit 15 of a mask row is the leftmost column.
            uint16_t bit = static_cast<uint16_t>(0x8000u >> column);
            uint8_t& pixel = frame.pixels[static_cast<size_t>(py) * frame.width + px];
            // The order matters: a clear screen bit blackens the pixel before the cursor bit
            // inverts it. Clear and set thus gives 15, while set and set inverts what is there,
            // turning colour 1 into 14.
            if (!(screenMask[row] & bit)) pixel = 0;
            if (cursorMask[row] & bit) pixel ^= 0x0F;
        }
    }
}

void frameToArgb(const Frame& frame, std::vector<uint32_t>& argb) {
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        const auto& c = frame.palette[i];
        colours[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
    }
    argb.resize(frame.pixels.size());
    // The mask keeps the index inside the 16-entry table whatever the pixel byte holds.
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

std::filesystem::path choosePicturesFolder(
    const std::optional<std::string>& xdgPicturesDir,
    const std::optional<std::string>& xdgUserDirAnswer, const std::optional<std::string>& home,
    const std::function<bool(const std::filesystem::path&)>& isFolder) {
    namespace fs = std::filesystem;
    if (xdgPicturesDir && !xdgPicturesDir->empty() && isFolder(*xdgPicturesDir))
        return *xdgPicturesDir;
    if (xdgUserDirAnswer && !xdgUserDirAnswer->empty()) {
        fs::path named(*xdgUserDirAnswer);
        // xdg-user-dir answers the home folder itself when no pictures folder is set.
        bool isHome = home && fs::path(*home).lexically_normal() == named.lexically_normal();
        // An answer equal to the home folder falls through to its Pictures folder below.
        if (!isHome && isFolder(named)) return named;
    }
    if (home && !home->empty()) {
        fs::path pictures = fs::path(*home) / "Pictures";
        if (isFolder(pictures)) return pictures;
    }
    return ".";
}

std::filesystem::path screenshotFileName(
    const std::filesystem::path& folder, int year, int month, int day, int hour, int minute,
    int second, const std::function<bool(const std::filesystem::path&)>& exists) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "tamo-%04d%02d%02d-%02d%02d%02d", year, month, day, hour,
                  minute, second);
    std::filesystem::path file = folder / (std::string(stamp) + ".png");
    // The first file of a second has no suffix; the next ones get -2, -3 and so on. The loop ends
    // only when exists answers false.
    for (int n = 2; exists(file); ++n)
        file = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    return file;
}

}  // namespace tamo
