// SPDX-License-Identifier: GPL-2.0-or-later
// Draws the application icon from one of our pictures: the watch of the clock
// face, its grey surround made transparent, centred on a 32-pixel square and
// enlarged by whole factors (nearest neighbour) for the larger sizes; centred
// on a 24-pixel square for 24 and 48; the 32-pixel one halved (each pixel the
// mean of four) for 16, the one size smaller than the watch.
// Usage: tamo-icongen PICTURE.png OUT.cpp OUT-DIR
//   OUT.cpp     the 64-pixel icon as a table the window shows (windowIcon())
//   OUT-DIR     tamo-N.png (RGBA) for N 16, 24, 32, 48, 64, 128 and 256, the
//               desktop's sizes (256 also the web page's app manifest), tamo-512.png
//               for the manifest, and tamo-maskable-512.png, the watch on an opaque
//               square well inside the circle a launcher may cut from it
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

RgbaImage readPicture(const char* file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file))
        throw std::runtime_error(std::string("cannot read ") + file + ": " + image.message);
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
        throw std::runtime_error(std::string("cannot read ") + file + ": " + image.message);
    return out;
}

// Where the watch is in montre.gmp, and the colour around it there.
constexpr int kCropX = 4, kCropY = 28, kCropW = 22, kCropH = 22;
constexpr uint8_t kSurround[3] = {0xAA, 0xAA, 0xAA};
constexpr int kBase = 32, kSmallBase = 24;

// The watch centred on a square of `side` pixels, as 0xAARRGGBB.
std::vector<uint32_t> baseIcon(const RgbaImage& picture, int side) {
    if (picture.width < kCropX + kCropW || picture.height < kCropY + kCropH)
        throw std::runtime_error("the picture is too small for the icon");
    std::vector<uint32_t> icon(size_t(side) * size_t(side), 0);
    const int left = (side - kCropW) / 2, top = (side - kCropH) / 2;
    for (int y = 0; y < kCropH; ++y) {
        for (int x = 0; x < kCropW; ++x) {
            const uint8_t* p =
                &picture
                     .rgba[(size_t(kCropY + y) * size_t(picture.width) + size_t(kCropX + x)) * 4];
            if (p[0] == kSurround[0] && p[1] == kSurround[1] && p[2] == kSurround[2]) continue;
            icon[size_t(top + y) * size_t(side) + size_t(left + x)] =
                0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    return icon;
}

std::vector<uint32_t> enlarged(const std::vector<uint32_t>& base, int baseSide, int factor) {
    const int side = baseSide * factor;
    std::vector<uint32_t> out(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out[size_t(y) * size_t(side) + size_t(x)] =
                base[size_t(y / factor) * size_t(baseSide) + size_t(x / factor)];
    return out;
}

// Half the size: each pixel the mean of the four it covers, the colours
// weighted by how opaque each is (a transparent pixel's colour counts for nothing).
std::vector<uint32_t> halved(const std::vector<uint32_t>& base, int baseSide) {
    const int side = baseSide / 2;
    std::vector<uint32_t> out(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint32_t alpha = 0, sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint32_t c =
                        base[size_t(2 * y + dy) * size_t(baseSide) + size_t(2 * x + dx)];
                    const uint32_t a = c >> 24;
                    alpha += a;
                    for (int i = 0; i < 3; ++i) sum[i] += ((c >> (16 - 8 * i)) & 0xFF) * a;
                }
            }
            uint32_t pixel = ((alpha + 2) / 4) << 24;
            for (int i = 0; i < 3; ++i)
                if (alpha > 0) pixel |= ((sum[i] + alpha / 2) / alpha) << (16 - 8 * i);
            out[size_t(y) * size_t(side) + size_t(x)] = pixel;
        }
    }
    return out;
}

// The maskable icon: the watch enlarged by `factor` in the middle of a `side`
// square of the page's own background colour, which a launcher crops to any
// shape keeping the middle 80 % circle.
constexpr uint32_t kMaskableBackground = 0xFF202020u;
std::vector<uint32_t> maskable(const std::vector<uint32_t>& base, int factor, int side) {
    const std::vector<uint32_t> watch = enlarged(base, kBase, factor);
    const int watchSide = kBase * factor, offset = (side - watchSide) / 2;
    std::vector<uint32_t> out(size_t(side) * size_t(side), kMaskableBackground);
    for (int y = 0; y < watchSide; ++y)
        for (int x = 0; x < watchSide; ++x)
            if (const uint32_t c = watch[size_t(y) * size_t(watchSide) + size_t(x)]; c >> 24)
                out[size_t(y + offset) * size_t(side) + size_t(x + offset)] = c;
    return out;
}

void writeRgbaPng(const std::filesystem::path& file, const std::vector<uint32_t>& argb, int side) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        throw std::runtime_error("cannot write " + file.string());
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(side) * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint32_t c = argb[size_t(y) * size_t(side) + size_t(x)];
            row[size_t(x) * 4 + 0] = png_byte(c >> 16);
            row[size_t(x) * 4 + 1] = png_byte(c >> 8);
            row[size_t(x) * 4 + 2] = png_byte(c);
            row[size_t(x) * 4 + 3] = png_byte(c >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

void writeTable(const std::filesystem::path& file, const std::vector<uint32_t>& argb, int side) {
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::fprintf(out,
                 "// Made by tamo-icongen from assets/pictures/montre.gmp.png; do not edit.\n"
                 "#include \"host/sdl/WindowIcon.h\"\n\nnamespace tamo {\nnamespace {\n"
                 "const uint32_t kIcon[%d] = {\n",
                 side * side);
    for (size_t i = 0; i < argb.size(); ++i)
        std::fprintf(out, "0x%08Xu,%s", argb[i], i % 8 == 7 ? "\n" : " ");
    std::fprintf(out,
                 "};\n}  // namespace\n\nIconImage windowIcon() {\n    return {%d, kIcon};\n}\n\n"
                 "}  // namespace tamo\n",
                 side);
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tamo-icongen PICTURE.png OUT.cpp OUT-DIR\n");
        return 2;
    }
    try {
        const RgbaImage picture = readPicture(argv[1]);
        const std::vector<uint32_t> base = baseIcon(picture, kBase);
        const std::vector<uint32_t> small = baseIcon(picture, kSmallBase);
        const std::filesystem::path dir = argv[3];
        std::filesystem::create_directories(dir);
        auto write = [&](const std::vector<uint32_t>& argb, int side) {
            writeRgbaPng(dir / ("tamo-" + std::to_string(side) + ".png"), argb, side);
        };
        write(halved(base, kBase), kBase / 2);
        for (int factor : {1, 2}) write(enlarged(small, kSmallBase, factor), kSmallBase * factor);
        for (int factor : {1, 2, 4, 8, 16}) write(enlarged(base, kBase, factor), kBase * factor);
        // The watch's 22 pixels a side, 12 times over, are 264 of 512: their
        // corners lie 187 from the middle, inside the kept circle's 205.
        writeRgbaPng(dir / "tamo-maskable-512.png", maskable(base, 12, 512), 512);
        writeTable(argv[2], enlarged(base, kBase, 2), kBase * 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamo-icongen: %s\n", e.what());
        return 1;
    }
    return 0;
}
