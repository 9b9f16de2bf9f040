// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures and icons this project did not write: made during the run by
// netpbm, ImageMagick and icoutils, drawn through tamo-gsl's show and icon
// (the program's own full-screen and icon readers), and compared pixel for
// pixel with the same tools' own decoding of the same files. A test skips
// only when its encoder is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "common/IndexedPng.h"
#include "libfile/GslFormat.h"
#include "showicon/Showicon.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::commandExists;
using testing::readBytes;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::writeBytes;

#define REQUIRE_TOOL(name)    \
    if (!commandExists(name)) \
    GTEST_SKIP() << (name) << " is not installed (scripts/setup-deps --test)"

// Runs an encoder or decoder in `cwd`, its stdout saved to `out` when given;
// its exit status.
int run(const fs::path& cwd, const std::vector<std::string>& args, const fs::path& out = {}) {
    RunOptions options;
    options.cwd = cwd;
    const RunResult r = testing::runProcess(args, options);
    if (!out.empty()) writeBytes(out, std::vector<uint8_t>(r.out.begin(), r.out.end()));
    return r.status;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
// A binary PPM (P6, maxval 255) as pcxtoppm writes it.
Rgb readPpm(const fs::path& file) {
    const std::vector<uint8_t> bytes = readBytes(file);
    std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    std::istringstream header(text);
    std::string magic;
    int maxval = 0;
    Rgb image;
    header >> magic >> image.width >> image.height >> maxval;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxval, 255);
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    image.rgb.assign(bytes.begin() + static_cast<long>(start), bytes.end());
    EXPECT_EQ(image.rgb.size(), static_cast<size_t>(image.width * image.height * 3));
    return image;
}

// What an 8-bit colour level shows after the 6-bit colour register.
uint8_t shown(uint8_t level) {
    return static_cast<uint8_t>((level / 4) * 255 / 63);
}

// A picture of `colours` colours with runs and single pixels, as a PPM.
void writePpm(const fs::path& file, int w, int h,
              const std::vector<std::array<uint8_t, 3>>& colours) {
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t c = static_cast<size_t>((x / 7 + y / 5 + (x * y) % 3)) % colours.size();
            for (uint8_t v : colours[c]) out += static_cast<char>(v);
        }
    }
    writeBytes(file, std::vector<uint8_t>(out.begin(), out.end()));
}

class RealFiles : public ::testing::Test {
protected:
    fs::path work() const { return temp_.path() / "work"; }
    fs::path at(const std::string& name) const { return work() / name; }
    void SetUp() override { fs::create_directory(work()); }

    // Packs `pcx` alone, shows it, and compares every pixel of the screenshot
    // with pcxtoppm's decoding of the same file; the screenshot's palette
    // must be the PCX header's (`paletteEntries` of them) as the screen shows it.
    void expectShownAsPcxtoppmDecodes(const std::string& pcx, size_t paletteEntries) {
        const std::vector<uint8_t> file = readBytes(at(pcx));
        ASSERT_GE(file.size(), 128u);
        ASSERT_EQ(run(work(), {"pcxtoppm", pcx}, at("decoded.ppm")), 0);
        const Rgb decoded = readPpm(at("decoded.ppm"));

        RunResult r = testing::runTamoGsl(work(), {"pack", "lib.gsl", pcx});
        ASSERT_EQ(r.status, 0) << r.err;
        r = testing::runTamoGsl(work(), {"show", "lib.gsl", pcx, "shown.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> png = readBytes(at("shown.png"));
        ASSERT_EQ(png[25], 3) << "an indexed PNG";
        const RgbaImage screen = readPngRgba(at("shown.png"));
        ASSERT_EQ(screen.width, 640);
        ASSERT_EQ(screen.height, 480);
        int wrong = 0;
        for (int y = 0; y < decoded.height && wrong < 5; ++y) {
            for (int x = 0; x < decoded.width && wrong < 5; ++x) {
                const uint8_t* want =
                    &decoded.rgb[static_cast<size_t>((y * decoded.width + x) * 3)];
                const uint8_t* got = &screen.rgba[static_cast<size_t>((y * 640 + x) * 4)];
                for (int c = 0; c < 3; ++c) {
                    if (got[c] != shown(want[c])) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": "
                                      << int(got[c]) << ", pcxtoppm " << int(want[c]);
                        ++wrong;
                        break;
                    }
                }
            }
        }
        // The PLTE chunk: the header's palette through the colour registers.
        const auto plte =
            std::search(png.begin(), png.end(), std::begin("PLTE"), std::end("PLTE") - 1);
        ASSERT_NE(plte, png.end());
        for (size_t i = 0; i < paletteEntries; ++i) {
            for (size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(plte[static_cast<long>(4 + 3 * i + c)], shown(file[16 + 3 * i + c]))
                    << "colour " << i;
            }
        }
    }

    TempDir temp_;
};

const std::vector<std::array<uint8_t, 3>> kSixteen = {
    {0, 0, 0},     {200, 30, 30},   {30, 200, 30},   {30, 30, 200}, {255, 255, 0}, {0, 255, 255},
    {255, 0, 255}, {128, 128, 128}, {250, 250, 250}, {100, 50, 0},  {0, 100, 50},  {50, 0, 100},
    {255, 128, 0}, {0, 128, 255},   {128, 0, 255},   {64, 64, 64}};

TEST_F(RealFiles, NetpbmSixteenColoursInFourPlanesFullScreen) {
    REQUIRE_TOOL("ppmtopcx");
    REQUIRE_TOOL("pcxtoppm");
    writePpm(at("full.ppm"), 640, 480, kSixteen);
    ASSERT_EQ(run(work(), {"ppmtopcx", "-planes", "4", "full.ppm"}, at("full.pcx")), 0);
    const std::vector<uint8_t> pcx = readBytes(at("full.pcx"));
    ASSERT_EQ(pcx[65], 4);
    ASSERT_EQ(pcx[3], 1);
    expectShownAsPcxtoppmDecodes("full.pcx", 16);
}

TEST_F(RealFiles, NetpbmSixteenColoursSmallerThanTheScreen) {
    REQUIRE_TOOL("ppmtopcx");
    REQUIRE_TOOL("pcxtoppm");
    // 203 pixels: 26 bytes a plane line, the last one partly inside the width.
    writePpm(at("part.ppm"), 203, 77, kSixteen);
    ASSERT_EQ(run(work(), {"ppmtopcx", "-planes", "4", "part.ppm"}, at("part.pcx")), 0);
    expectShownAsPcxtoppmDecodes("part.pcx", 16);
}

TEST_F(RealFiles, NetpbmTwoColoursInOneBitOnePlane) {
    REQUIRE_TOOL("ppmtopcx");
    REQUIRE_TOOL("pcxtoppm");
    // 100 pixels wide: 13 bytes a line, no padding to an even length.
    writePpm(at("two.ppm"), 100, 30, {{200, 10, 10}, {10, 250, 30}});
    ASSERT_EQ(run(work(), {"ppmtopcx", "two.ppm"}, at("two.pcx")), 0);
    const std::vector<uint8_t> pcx = readBytes(at("two.pcx"));
    ASSERT_EQ(pcx[65], 1);
    ASSERT_EQ(pcx[3], 1);
    expectShownAsPcxtoppmDecodes("two.pcx", 2);
}

TEST_F(RealFiles, ImageMagickOneBitPcx) {
    REQUIRE_TOOL("convert");
    REQUIRE_TOOL("pcxtoppm");
    // ImageMagick writes 8 bits a pixel for most pictures (even black and
    // white ones), which this reader does not decode; a picture of two
    // colours asked for as a palette of depth 1 it writes in one bit, one plane.
    writePpm(at("im.ppm"), 320, 200, {{20, 40, 160}, {250, 220, 60}});
    ASSERT_EQ(run(work(), {"convert", "im.ppm", "-colors", "2", "-type", "palette", "-depth", "1",
                           "PCX:im.pcx"}),
              0);
    std::vector<uint8_t> pcx = readBytes(at("im.pcx"));
    ASSERT_EQ(pcx[3], 1);
    ASSERT_EQ(pcx[65], 1);
    // It leaves the header palette of a 1-bit PCX all zero, which pcxtoppm
    // (as other readers) takes for black and white; the full-screen reader
    // loads the palette as it stands and would show all black. With black and
    // white written into the header, pixel and palette compare as they are.
    ASSERT_TRUE(std::all_of(pcx.begin() + 16, pcx.begin() + 22, [](uint8_t b) { return b == 0; }));
    std::fill(pcx.begin() + 19, pcx.begin() + 22, 255);
    writeBytes(at("im.pcx"), pcx);
    expectShownAsPcxtoppmDecodes("im.pcx", 2);
}

TEST_F(RealFiles, IcoutilsFourBitIconDrawnThroughTheColourMap) {
    REQUIRE_TOOL("icotool");
    // 32x32 in 16 distinct colours: the default palette's, in a pattern.
    IndexedImage source;
    source.width = source.height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            source.pixels.push_back(static_cast<uint8_t>((x / 2 + y) % 16));
    source.palette.assign(gsl::kDefaultColours.begin(), gsl::kDefaultColours.end());
    writeIndexedPng(at("logo.png"), source);
    ASSERT_EQ(run(work(), {"icotool", "-c", "-b", "4", "-o", "logo.ico", "logo.png"}), 0);
    const std::vector<uint8_t> ico = readBytes(at("logo.ico"));
    ASSERT_EQ(ico.size(), 766u) << "one 32x32 image of 4 bits";
    ASSERT_EQ(run(work(), {"icotool", "-x", "-o", "back.png", "logo.ico"}), 0);
    const RgbaImage back = readPngRgba(at("back.png"));
    ASSERT_EQ(back.width, 32);

    const RunResult r = testing::runTamoGsl(work(), {"icon", "logo.ico", "drawn.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbaImage drawn = readPngRgba(at("drawn.png"));
    ASSERT_EQ(drawn.width, 32);
    ASSERT_EQ(drawn.height, 32);
    // The file's own palette (BGR0 at byte 62) names each pixel's colour number,
    // which the icon reader turns into a screen colour.
    const std::array<int16_t, 16> map = Showicon::IconColourMap();
    int wrong = 0;
    for (size_t p = 0; p < 32 * 32 && wrong < 5; ++p) {
        const uint8_t* rgba = &back.rgba[p * 4];
        int number = -1;
        for (int i = 0; i < 16 && number < 0; ++i) {
            const uint8_t* entry = &ico[62 + static_cast<size_t>(4 * i)];
            if (entry[2] == rgba[0] && entry[1] == rgba[1] && entry[0] == rgba[2]) number = i;
        }
        ASSERT_GE(number, 0) << "pixel " << p << " is in the icon's palette";
        const auto& want =
            gsl::kDefaultColours[static_cast<size_t>(map[static_cast<size_t>(number)])];
        const uint8_t* got = &drawn.rgba[p * 4];
        if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
            ADD_FAILURE() << "pixel (" << p % 32 << ", " << p / 32 << ") of colour number "
                          << number;
            ++wrong;
        }
    }
}

}  // namespace
}  // namespace tamo
