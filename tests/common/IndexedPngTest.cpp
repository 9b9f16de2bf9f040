// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files: indexed pictures written whole or not at all, any PNG read as RGBA,
// and damaged files refused with an error naming them.
#include "common/IndexedPng.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "support/TempDir.h"

namespace tamo {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// A PNG assembled chunk by chunk, so tests can write kinds and damage at will.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    // Big-endian, as PNG stores its integers: the cast keeps the low eight bits after each shift,
    // so 0x01020304 goes out as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
// A chunk without data, such as IEND, therefore takes 12 bytes: four each of length, type and CRC.
// The type must have at least four characters.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putU32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putU32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Nothing is checked against anything else here, so a caller can declare sides or a depth that the
// data does not match. The scanlines are the raw rows before compression, each led by its filter
// byte (0 for none). The extra chunks go between IHDR and IDAT, where PLTE and tRNS have to stand.
std::vector<uint8_t> rawPng(
    uint32_t w, uint32_t h, uint8_t depth, uint8_t colourType,
    const std::vector<uint8_t>& scanlines,
    const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra = {}) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putU32(ihdr, w);
    putU32(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
    putChunk(out, "IHDR", ihdr);
    for (const auto& [type, data] : extra) putChunk(out, type, data);
    // compressBound gives the worst case; compress then sets size to the bytes really used, and
    // the resize drops the unused tail before it can get into IDAT.
    uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, scanlines.data(), static_cast<uLong>(scanlines.size()));
    packed.resize(size);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

IndexedImage sixteenColours() {
    IndexedImage image;
    image.width = 5;
    image.height = 4;
    // 7 and 16 share no factor, so the first 16 pixels (0, 7, 14, 5, ...) use every index once and
    // the last four repeat.
    for (int i = 0; i < 20; ++i) image.pixels.push_back(static_cast<uint8_t>((i * 7) % 16));
    for (int i = 0; i < 16; ++i) {
        // The entries all differ and stay within a byte (at most 240, 255 and 45), so a pixel read
        // back with the wrong index shows up as a wrong colour.
        image.palette.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i),
                                 static_cast<uint8_t>(i * 3)});
    }
    return image;
}

TEST(WriteIndexedPng, WritesAn8BitPaletteImageThatReadsBackAsItsColours) {
    TempDir dir;
    const IndexedImage image = sixteenColours();
    writeIndexedPng(dir / "p.png", image);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"p.png"});

    const std::vector<uint8_t> bytes = readBytes(dir / "p.png");
    // Guards the fixed offsets below: 8 bytes of signature and 25 of IHDR chunk put the next
    // chunk's length at 33 to 36 and its type at 37 to 40.
    ASSERT_GT(bytes.size(), 45u);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], 3);  // colour type: palette
    EXPECT_EQ(0, std::memcmp(bytes.data() + 37, "PLTE", 4));
    EXPECT_EQ(bytes[36], 48);  // 16 entries of 3 bytes

    const RgbaImage back = readPngRgba(dir / "p.png");
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const auto& c = image.palette[image.pixels[i]];
        const uint8_t* p = back.rgba.data() + 4 * i;
        EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}),
                  (std::array<uint8_t, 4>{c[0], c[1], c[2], 255}))
            << "pixel " << i;
    }
}

TEST(WriteIndexedPng, AFailedWriteLeavesNoFileBehind) {
    TempDir dir;
    writeBytes(dir / "old.png", {1, 2, 3});
    IndexedImage beyondPalette = sixteenColours();
    // Leaves indexes 0 to 3, while the second pixel is already 7.
    beyondPalette.palette.resize(4);
    EXPECT_THROW(writeIndexedPng(dir / "old.png", beyondPalette), std::runtime_error);
    EXPECT_EQ(readBytes(dir / "old.png"), (std::vector<uint8_t>{1, 2, 3}));

    // A folder at the path is refused before anything is written.
    std::filesystem::create_directory(dir / "taken.png");
    try {
        writeIndexedPng(dir / "taken.png", sixteenColours());
        // Records the failure without leaving the test, so the checks after it still run.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("taken.png"), std::string::npos) << e.what();
    }
    EXPECT_THROW(writeIndexedPng(dir / "missing" / "x.png", sixteenColours()), std::runtime_error);
    // Neither a partial file nor the missing folder may have appeared after the three failures.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"old.png", "taken.png"}));
}

struct Kind {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint8_t> rgba;  // expected, all pixels
};
// GoogleTest finds this by argument type and prints the short name instead of the bytes of both
// vectors.
void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.what;
}

class ReadPngRgba : public ::testing::TestWithParam<Kind> {};

TEST_P(ReadPngRgba, ConvertsToEightBitRgba) {
    TempDir dir;
    writeBytes(dir / "k.png", GetParam().file);
    const RgbaImage image = readPngRgba(dir / "k.png");
    EXPECT_EQ(image.rgba, GetParam().rgba);
    EXPECT_EQ(static_cast<size_t>(image.width) * image.height * 4, image.rgba.size());
}

// The expected values follow from the samples. In gray1 the top bits 1, 0, 1, 0 become 255, 0,
// 255, 0. Sixteen-bit samples keep their high byte: 0xAA12 gives 0xAA. In the palette case 0x10
// holds indexes 1 and 0; tRNS has one entry, so index 0 gets alpha 0x7F and index 1 stays opaque.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadPngRgba,
    ::testing::Values(
        Kind{"gray1", rawPng(4, 1, 1, 0, {0, 0b1010'0000}),
             {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        Kind{"gray8", rawPng(1, 1, 8, 0, {0, 0x55}), {0x55, 0x55, 0x55, 255}},
        Kind{"gray16", rawPng(1, 1, 16, 0, {0, 0xAA, 0x12}), {0xAA, 0xAA, 0xAA, 255}},
        Kind{"grayAlpha", rawPng(1, 1, 8, 4, {0, 0x80, 0x40}), {0x80, 0x80, 0x80, 0x40}},
        Kind{"rgb8", rawPng(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}},
        Kind{"rgb16", rawPng(1, 1, 16, 2, {0, 0xFF, 0, 0x55, 1, 0, 2}), {0xFF, 0x55, 0, 255}},
        Kind{"rgba8", rawPng(1, 2, 8, 6, {0, 9, 8, 7, 6, 0, 1, 2, 3, 0}),
             {9, 8, 7, 6, 1, 2, 3, 0}},
        Kind{"palette4WithTransparency",
             rawPng(2, 1, 4, 3, {0, 0x10},
                    {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {0x7F}}}),
             {40, 50, 60, 255, 10, 20, 30, 0x7F}},
        Kind{"interlaced", [] {
                 // Adam7 with one pixel has a single pass holding that pixel.
                 std::vector<uint8_t> f = rawPng(1, 1, 8, 2, {0, 7, 8, 9});
                 f[28] = 1;  // interlace method, then fix the IHDR CRC
                 // The CRC runs over 17 bytes from offset 12: the four of the type and the 13 of
                 // IHDR data. It is stored right behind them, at 29 to 32, high byte first.
                 const uint32_t crc = static_cast<uint32_t>(crc32(0, f.data() + 12, 17));
                 for (int i = 0; i < 4; ++i) f[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
                 return f;
             }(),
             {7, 8, 9, 255}}),
    [](const auto& info) { return std::string(info.param.what); });

// Every damaged file is an error that names it, never a crash.
TEST(ReadPngRgbaRefuses, DamagedFilesWithAnErrorNamingThem) {
    TempDir dir;
    const std::vector<uint8_t> good = rawPng(3, 2, 8, 2, std::vector<uint8_t>(2 * 10, 0x33));
    // tooManyPixels has far smaller sides than hugeSides, yet their product is 256 million.
    // tooLittleData holds 10 bytes, one row of 1 + 3 * 3, where two rows are declared.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> bad = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0, 0}},
        {"hugeSides", rawPng(100000, 100000, 8, 2, {0})},
        {"tooManyPixels", rawPng(16000, 16000, 8, 0, {0})},
        {"zeroWidth", rawPng(0, 1, 8, 0, {0, 0})},
        {"badDepth", rawPng(1, 1, 5, 0, {0, 0})},
        {"tooLittleData", rawPng(3, 2, 8, 2, std::vector<uint8_t>(10, 0))},
    };
    std::vector<uint8_t> badCrc = good;
    // IEND takes the last 12 bytes, so the 13th from the end is the last byte of that CRC.
    badCrc[badCrc.size() - 13] ^= 0x01;  // the IDAT chunk's CRC
    bad.emplace_back("badCrc", badCrc);
    // The cut stays below the full size, so every proper prefix is listed and the whole file is
    // not.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        bad.emplace_back("cut" + std::to_string(cut),
                         std::vector<uint8_t>(good.begin(), good.begin() + cut));
    }
    for (const auto& [name, bytes] : bad) {
        const auto file = dir / (name + ".png");
        writeBytes(file, bytes);
        try {
            readPngRgba(file);
            ADD_FAILURE() << name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(readPngRgba(dir / "absent.png"), std::runtime_error);
    EXPECT_THROW(readPngRgba(dir.path()), std::runtime_error);
}

// Either outcome passes: a refusal by std::runtime_error, or an image whose buffer fits its sides.
// Another kind of exception fails the test.
TEST(ReadPngRgbaRefuses, OrReadsEveryByteFlipWithoutHarm) {
    TempDir dir;
    writeIndexedPng(dir / "good.png", sixteenColours());
    const std::vector<uint8_t> good = readBytes(dir / "good.png");
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> bytes = good;
        // XOR with a nonzero value always changes the byte, and each round starts from a fresh
        // copy, so exactly one byte is wrong at a time.
        bytes[at] ^= 0xA5;
        writeBytes(dir / "flip.png", bytes);
        try {
            const RgbaImage image = readPngRgba(dir / "flip.png");
            EXPECT_EQ(static_cast<size_t>(image.width) * image.height * 4, image.rgba.size());
        } catch (const std::runtime_error&) {
        }
    }
}

}  // namespace
}  // namespace tamo
