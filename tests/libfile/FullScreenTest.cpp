// SPDX-License-Identifier: GPL-2.0-or-later
// Full-screen PCX pictures: the mode and text rows chosen, the palette loaded,
// the decoder's bytes on the screen, the placement, the layout items moved,
// every refusal, and damaged pictures that must neither hang nor write
// outside display memory.
#include "host/shared/PosixDrive.h"
#include "libfile/FullScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "host/native/OfflineHost.h"
#include "libfile/GslFormat.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "toolkit/Devices.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

using testing::TempDir;
using testing::writeBytes;
using namespace displayword;
using Palette = std::array<std::array<uint8_t, 3>, 16>;

Palette rampPalette() {
    Palette p{};
    for (size_t i = 0; i < 16; ++i) {
        p[i] = {static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 16),
                static_cast<uint8_t>((i * 40) % 256)};
    }
    return p;
}

gsl::Pixels randomPixels(int w, int h, uint32_t seed, int colours = 16) {
    std::mt19937 random(seed);
    gsl::Pixels p{w, h, {}};
    // Runs of one colour as well as single pixels, so both codings occur.
    while (p.colours.size() < static_cast<size_t>(w * h)) {
        const auto colour = static_cast<uint8_t>(random() % static_cast<uint32_t>(colours));
        const size_t run = random() % 3 == 0 ? 1 + random() % 200 : 1;
        for (size_t i = 0; i < run && p.colours.size() < static_cast<size_t>(w * h); ++i)
            p.colours.push_back(colour);
    }
    return p;
}

// A PCX header of the fields the decoder reads, then `data` as the coded bytes.
std::vector<uint8_t> handMadePcx(int xMax, int yMax, int planes, int lineBytes,
                                 const std::vector<uint8_t>& data, int bits = 1) {
    std::vector<uint8_t> pcx(128 + data.size(), 0);
    std::copy(data.begin(), data.end(), pcx.begin() + 128);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = static_cast<uint8_t>(bits);
    pcx[8] = static_cast<uint8_t>(xMax & 0xFF), pcx[9] = static_cast<uint8_t>((xMax >> 8) & 0xFF);
    pcx[10] = static_cast<uint8_t>(yMax & 0xFF), pcx[11] = static_cast<uint8_t>((yMax >> 8) & 0xFF);
    pcx[65] = static_cast<uint8_t>(planes);
    pcx[66] = static_cast<uint8_t>(lineBytes & 0xFF),
    pcx[67] = static_cast<uint8_t>(lineBytes >> 8);
    return pcx;
}

class FullScreenTest : public ::testing::Test {
protected:
    FullScreenTest()
        : pc_(host_, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(dir_.path()),
              PcConfig{}),
          files_(pc_),
          devices_(pc_, files_),
          pictures_(pc_, files_, devices_, params_) {
        setProgramDisplay(params_);
        table_.resize(1);
        int16_t answer = 0;
        devices_.MouseReset(answer);
    }

    void writeLibrary(const std::vector<gsl::Entry>& entries) {
        writeBytes(dir_ / "tamo.gsl", gsl::buildLibrary(entries));
    }
    int16_t show(const std::string& entry, int16_t row = 0, int16_t column = 0, int16_t page = 0) {
        std::string library = "tamo.gsl", name = entry;
        row_ = row;
        page_ = page;
        int16_t status = -1;
        pictures_.ShowFullScreenPicture(library, name, table_, row_, column, page_, status);
        EXPECT_EQ(pc_.dos().openHandleCount(), 0) << "no file stays open";
        return status;
    }
    // The picture's colour numbers against the screen, from (x0, y0) of `page` base.
    void expectOnScreen(const gsl::Pixels& p, int x0, int y0, uint16_t base = 0) {
        int wrong = 0;
        for (int y = 0; y < p.height && wrong < 5; ++y) {
            for (int x = 0; x < p.width && wrong < 5; ++x) {
                const uint8_t want = p.colours[static_cast<size_t>(y * p.width + x)];
                const uint8_t got = pc_.vga().pixel(x0 + x, y0 + y, base);
                if (got != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int(got) << " not "
                                  << int(want);
                    ++wrong;
                }
            }
        }
    }

    TempDir dir_;
    testing::FakeHost host_;
    Pc pc_;
    DosFiles files_;
    Devices devices_;
    DisplayParams params_{};
    FullScreenPictures pictures_;
    LayoutTable table_;
    int16_t row_ = 0, page_ = 0;
};

TEST_F(FullScreenTest, A640x480PictureFillsTheScreenWithItsOwnColours) {
    const gsl::Pixels picture = randomPixels(640, 480, 7);
    const Palette palette = rampPalette();
    writeLibrary({{"other", {1, 2, 3}}, {"screen.pcx", gsl::encodePcx(picture, palette)}});
    table_[0].w[layoutrecord::kMode] = 8;

    const int showCount = pc_.mouse().showCount();
    ASSERT_EQ(show("screen.pcx", 0, 0, 3), 0);
    EXPECT_EQ(pc_.screen().mode(), ScreenMode::Graphics640x480);
    EXPECT_EQ(page_, 0) << "the 640x480 mode has one page";
    expectOnScreen(picture, 0, 0);
    for (uint8_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(int(i));
        const Rgb6 dac = pc_.vga().dac(i);
        EXPECT_EQ(dac, (Rgb6{static_cast<uint8_t>(palette[i][0] / 4),
                             static_cast<uint8_t>(palette[i][1] / 4),
                             static_cast<uint8_t>(palette[i][2] / 4)}));
        EXPECT_EQ(pc_.vga().paletteRegister(i), i) << "each colour shows its own register";
    }
    EXPECT_EQ(params_[kScreenWidth], 640);
    EXPECT_EQ(params_[kScreenHeight], 480);
    EXPECT_EQ(params_[kColours], 16);
    EXPECT_EQ(params_[kCellHeight], 16);
    EXPECT_EQ(static_cast<uint16_t>(params_[kPageEndSegment]), 0xAA00);
    EXPECT_EQ(params_[kPixelAspect], 1000);
    EXPECT_EQ(params_[kTextRows], 30);
    EXPECT_EQ(pc_.screen().textRows(), 30);
    // The decoder leaves the display as drawing expects it.
    EXPECT_EQ(pc_.vga().sequencer(SeqIndex::MapMask), 0x0F);
    EXPECT_EQ(pc_.vga().graphics(GcIndex::BitMask), 0xFF);
    EXPECT_EQ(pc_.mouse().showCount(), showCount) << "hide and show are paired";
}

TEST_F(FullScreenTest, The640x350ModePacksTwoBitLevelsIntoPaletteValues) {
    // Levels 0, 64, 128, 192 and 255 become 0, 1, 2, 3 and 3; red (255, 0, 0)
    // for colour 4 gives 36.
    Palette palette{};
    const uint8_t levels[5] = {0, 64, 128, 192, 255};
    for (size_t i = 0; i < 16; ++i)
        palette[i] = {levels[i % 5], levels[(i / 5) % 5], levels[(i + 2) % 5]};
    palette[4] = {255, 0, 0};
    const gsl::Pixels picture = randomPixels(640, 350, 9);
    writeLibrary({{"ega.pcx", gsl::encodePcx(picture, palette)}});
    table_[0].w[layoutrecord::kMode] = 5;

    ASSERT_EQ(show("ega.pcx", 0, 0, 1), 0);
    EXPECT_EQ(pc_.screen().mode(), ScreenMode::Graphics640x350);
    EXPECT_EQ(page_, 1) << "the page is kept in the 640x350 mode";
    expectOnScreen(picture, 0, 0, 32768);
    const auto packed = [](uint8_t r, uint8_t g, uint8_t b) {
        const int R = r / 64, G = g / 64, B = b / 64;
        return ((R >> 1) << 2) | ((R & 1) << 5) | ((G >> 1) << 1) | ((G & 1) << 4) | (B >> 1) |
               ((B & 1) << 3);
    };
    for (uint8_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(int(i));
        EXPECT_EQ(pc_.vga().paletteRegister(i),
                  packed(palette[i][0], palette[i][1], palette[i][2]));
    }
    EXPECT_EQ(pc_.vga().paletteRegister(4), 36);
    EXPECT_EQ(params_[kScreenHeight], 350);
    EXPECT_EQ(params_[kCellHeight], 14);
    EXPECT_EQ(static_cast<uint16_t>(params_[kPageEndSegment]), 0xA800);
    EXPECT_EQ(params_[kPixelAspect], 729);
    // Class 8 defaults to 30 rows, which this mode does not offer: its own 25.
    EXPECT_EQ(params_[kTextRows], 25);
}

TEST_F(FullScreenTest, TextRowsFollowTheCellWishTheDisplayClassAndThePreviousCount) {
    writeLibrary({{"p.pcx", gsl::encodePcx(randomPixels(64, 8, 3), rampPalette())}});
    struct Step {
        const char* what;
        int16_t displayClass, mode, cellWish;
        ScreenMode screen;
        int16_t rows, cellHeight;
    };
    // In order: each step's row count is the next step's previous count.
    const Step steps[] = {
        {"cell wish 8 at 640x350", 8, 5, 8, ScreenMode::Graphics640x350, 43, 8},
        {"w32 = 7 on class 8 after 43 rows", 8, 7, 0, ScreenMode::Graphics640x480, 30, 16},
        {"cell wish 8 at 640x480", 8, 8, 8, ScreenMode::Graphics640x480, 60, 8},
        {"the larger of 60 and 30", 8, 8, 0, ScreenMode::Graphics640x480, 60, 8},
        {"class 5 after 60 rows", 5, 0, 0, ScreenMode::Graphics640x350, 25, 14},
        {"cell wish 16 at 640x480", 8, 8, 16, ScreenMode::Graphics640x480, 30, 16},
        {"class 5, stated 640x350, after 30", 5, 5, 0, ScreenMode::Graphics640x350, 25, 14},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        params_[kDisplayClass] = s.displayClass;
        table_[0].w[layoutrecord::kMode] = s.mode;
        table_[0].w[layoutrecord::kCellHeight] = s.cellWish;
        ASSERT_EQ(show("p.pcx"), 0);
        EXPECT_EQ(pc_.screen().mode(), s.screen);
        EXPECT_EQ(params_[kTextRows], s.rows);
        EXPECT_EQ(pc_.screen().textRows(), s.rows);
        EXPECT_EQ(pictures_.previousRows(), s.rows);
        EXPECT_EQ(params_[kCellHeight], s.cellHeight);
    }
}

TEST_F(FullScreenTest, RefusalsDrawNothingAndKeepTheMode) {
    std::vector<uint8_t> plain = gsl::encodePcx(randomPixels(16, 4, 1), rampPalette());
    std::vector<uint8_t> notRunLength = plain;
    notRunLength[2] = 0;
    std::vector<uint8_t> twoFiftySix = plain;  // 8 bits a pixel, too short for a palette
    twoFiftySix[3] = 8;
    writeLibrary({{"plain.pcx", plain},
                  {"raw.pcx", notRunLength},
                  {"vga.pcx", twoFiftySix},
                  {"cut.pcx", std::vector<uint8_t>(plain.begin(), plain.begin() + 100)}});
    struct Case {
        const char* what;
        const char* entry;
        int16_t displayClass, mode;
        int16_t status;
    };
    const Case cases[] = {
        {"entry not in the library", "absent.pcx", 8, 0, 1},
        {"display class 3", "plain.pcx", 3, 0, 3},
        {"640x480 wanted on class 5", "plain.pcx", 5, 8, 3},
        {"not run-length coded", "raw.pcx", 8, 0, 4},
        {"palette of a 256-colour picture not readable", "vga.pcx", 8, 0, 4},
        {"header cut short at the end of the file", "cut.pcx", 8, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        params_[kDisplayClass] = c.displayClass;
        table_[0].w[layoutrecord::kMode] = c.mode;
        EXPECT_EQ(show(c.entry), c.status);
        EXPECT_EQ(pc_.screen().mode(), ScreenMode::Text);
        EXPECT_EQ(pictures_.previousRows(), 0);
        EXPECT_EQ(params_[kTextRows], 0);
    }
    std::string library = "none.gsl", name = "plain.pcx";
    int16_t row = 0, column = 0, page = 0, status = -1;
    pictures_.ShowFullScreenPicture(library, name, table_, row, column, page, status);
    EXPECT_EQ(status, 53);
}

TEST_F(FullScreenTest, APictureSmallerThanTheScreenIsPlacedAtItsRowAndColumn) {
    const gsl::Pixels picture = randomPixels(96, 20, 5);
    writeLibrary({{"small.pcx", gsl::encodePcx(picture, rampPalette())}});
    // Items would move only for a stated mode; w32 = 0 keeps them.
    table_.resize(2);
    table_[0].w[layoutrecord::kRow] = 50;
    table_[1].w[layoutrecord::kRow] = 7;
    ASSERT_EQ(show("small.pcx", 100, 11), 0);
    expectOnScreen(picture, 80, 100);  // display byte 100 * 80 + 10
    EXPECT_EQ(pc_.vga().pixel(79, 100), 0);
    EXPECT_EQ(table_[1].w[layoutrecord::kRow], 7);

    // At row 0, column 0 the picture starts at the corner and nothing moves,
    // even for a stated mode.
    table_[0].w[layoutrecord::kMode] = 8;
    ASSERT_EQ(show("small.pcx", 0, 0), 0);
    expectOnScreen(picture, 0, 0);
    EXPECT_EQ(table_[1].w[layoutrecord::kRow], 7);
}

TEST_F(FullScreenTest, ShiftLayoutRecordsMovesTextItemsByRowsAndPixelItemsByPixels) {
    using namespace layoutrecord;
    params_[displayword::kCellHeight] = 16;
    table_.assign(5, LayoutRecord{});
    table_[0].w[kRow] = 100;
    table_[0].w[kColumn] = 10;
    auto item = [&](size_t i, int16_t type, int16_t row, int16_t col, int16_t col2, int16_t extra,
                    int16_t extraRow) {
        auto& w = table_[i].w;
        w[kType] = type, w[kRow] = row, w[kColumn] = col, w[kSecondColumn] = col2;
        w[kExtraCoordinate] = extra, w[kExtraRow] = extraRow;
    };
    item(1, 3, 5, 20, 30, 111, 222);      // text cells
    item(2, 5, 6, 21, 31, 111, 9);        // text cells with an extra row
    item(3, 22, 200, 300, 310, 400, 50);  // pixels, extra x
    item(4, 23, 201, 301, 311, 401, 51);  // pixels, extra y
    const LayoutRecord header = table_[0];

    int16_t row = 160;
    pictures_.ShiftLayoutRecords(table_, row, 12);
    // dR = (100 - 160) / 16 = -3: text items 3 rows down, pixel items 48 pixels;
    // dC = 10 - 12 = -2: text items 2 columns right, pixel items 16 pixels.
    const int16_t want[5][6] = {
        // row, column, second column, extra coordinate, extra row
        {0, 0, 0, 0, 0, 0},          {8, 22, 32, 111, 222, 0},    {9, 23, 33, 111, 12, 0},
        {248, 316, 326, 416, 98, 0}, {249, 317, 327, 449, 99, 0},
    };
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& w = table_[i].w;
        EXPECT_EQ(w[kRow], want[i][0]);
        EXPECT_EQ(w[kColumn], want[i][1]);
        EXPECT_EQ(w[kSecondColumn], want[i][2]);
        EXPECT_EQ(w[kExtraCoordinate], want[i][3]);
        EXPECT_EQ(w[kExtraRow], want[i][4]);
    }
    EXPECT_EQ(row, 148);
    EXPECT_EQ(table_[0], header) << "record 0 is not changed";

    // Asked for the stored origin: nothing changes.
    const LayoutTable before = table_;
    row = 100;
    pictures_.ShiftLayoutRecords(table_, row, 10);
    EXPECT_EQ(table_, before);
    EXPECT_EQ(row, 100);
}

// The decoder on a stand-alone file, over a screen already drawn on.
class DecoderTest : public FullScreenTest {
protected:
    void SetUp() override {
        pc_.screen().setMode(ScreenMode::Graphics640x480);
        pc_.screen().fillBox(0, 0, 639, 479, 15);
    }
    void draw(const std::vector<uint8_t>& file, int16_t page = 0) {
        writeBytes(dir_ / "pic.pcx", file);
        ScreenPicture& decoder = pictures_.decoder();
        std::string header(kScreenPictureHeaderChars, '\0');
        ASSERT_EQ(decoder.ReadScreenPictureHeader("pic.pcx", header), -1);
        decoder.DrawScreenPicture(page);
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
    uint8_t plane0(int offset) { return pc_.vga().planeByte(0, static_cast<uint16_t>(offset)); }
};

TEST_F(DecoderTest, CodesLiteralsRunsAndLineEnds) {
    // 0xC0 is a literal; 0xC1 0xC0 one 0xC0; 0xC3 0x5A three of 0x5A.
    draw(handMadePcx(47, 0, 1, 6, {0xC0, 0xC1, 0xC0, 0xC3, 0x5A, 0x01}));
    const uint8_t want[6] = {0xC0, 0xC0, 0x5A, 0x5A, 0x5A, 0x01};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plane0(i), want[i]) << i;
    EXPECT_EQ(plane0(6), 0xFF) << "one row only";

    // 100 pixels: the 13th byte changes only its 4 leftmost pixels and a
    // 14th (padding) nothing; the second row's run covers its padding too.
    SetUp();
    std::vector<uint8_t> data = {0xCD, 0x00, 0x00};  // 13 bytes of 0, then the padding byte
    data.insert(data.end(), {0xCE, 0x00});           // the second row, padding included
    draw(handMadePcx(99, 1, 1, 14, data));
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 12; ++i) EXPECT_EQ(plane0(row * 80 + i), 0) << row << " " << i;
        EXPECT_EQ(plane0(row * 80 + 12), 0x0F) << "only the 4 leftmost pixels of the 13th byte";
        EXPECT_EQ(plane0(row * 80 + 13), 0xFF) << "the padding byte draws nothing";
    }
    EXPECT_EQ(plane0(2 * 80), 0xFF);
}

TEST_F(DecoderTest, TheLookAheadByteCarriesARunAcrossTheBufferEdge) {
    // 511 literal bytes, then a run whose value byte is the 513th of the first
    // read, then literals in the second block.
    std::vector<uint8_t> data;
    data.reserve(520);
    for (int i = 0; i < 511; ++i) data.push_back(static_cast<uint8_t>(i % 0xC0));
    data.push_back(0xC4);
    data.push_back(0xEE);
    for (int i = 0; i < 600; ++i) data.push_back(static_cast<uint8_t>((i * 7) % 0xC0));
    // One plane line of 511 + 4 + 600 bytes: a 8920-pixel-wide row cannot be, so
    // many 80-byte rows of one plane are used instead.
    const int lineBytes = 80;
    const int rows = (511 + 4 + 600) / lineBytes;
    draw(handMadePcx(639, rows - 1, 1, lineBytes, data));
    std::vector<uint8_t> expanded(data.begin(), data.begin() + 511);
    expanded.insert(expanded.end(), 4, 0xEE);
    expanded.insert(expanded.end(), data.begin() + 513, data.end());
    for (int i = 0; i < rows * lineBytes; ++i) {
        ASSERT_EQ(plane0(i), expanded[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(DecoderTest, A256ColourHeaderFetchesThePaletteFromTheEntrysEnd) {
    std::vector<uint8_t> file = handMadePcx(15, 0, 1, 2, {0x81, 0x42}, 8);
    file.push_back(0x0C);
    for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i * 3));
    writeBytes(dir_ / "pic.pcx", file);
    ScreenPicture& decoder = pictures_.decoder();
    decoder.SetScreenPictureSource(0, 0);
    std::string header(kScreenPictureHeaderChars, '\0');
    ASSERT_EQ(decoder.ReadScreenPictureHeader("pic.pcx", header), -1);
    const std::vector<uint8_t> got(header.begin(), header.end());
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 68, file.begin()));
    EXPECT_TRUE(std::equal(got.begin() + 68, got.end(), file.end() - 768));
    decoder.DrawScreenPicture(0);  // back at the picture data
    EXPECT_EQ(plane0(0), 0x81);
    EXPECT_EQ(plane0(1), 0x42);

    // Refusals reset the origin and the source all the same.
    decoder.SetScreenPictureSource(5000, 10);
    decoder.SetScreenPictureOrigin(3, 3);
    std::string shortHeader(835, '\0');
    EXPECT_EQ(decoder.ReadScreenPictureHeader("pic.pcx", shortHeader), 0);
    EXPECT_EQ(decoder.origin(), 0);
    EXPECT_EQ(decoder.ReadScreenPictureHeader("", header), 0);
    EXPECT_EQ(decoder.ReadScreenPictureHeader(std::string(66, 'a'), header), 0);
    EXPECT_EQ(pc_.dos().openHandleCount(), 0);
}

TEST_F(DecoderTest, DataEndingEarlyStopsTheDecodingWithTheRowsDrawnSoFar) {
    const gsl::Pixels picture = randomPixels(640, 480, 11);
    std::vector<uint8_t> pcx = gsl::encodePcx(picture, rampPalette());
    pcx.resize(128 + (pcx.size() - 128) / 3);
    draw(pcx);
    // The first rows are the picture's; the last row keeps the screen's colour.
    gsl::Pixels top{640, 40, {}};
    top.colours.assign(picture.colours.begin(), picture.colours.begin() + 640 * 40);
    expectOnScreen(top, 0, 0);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pc_.vga().pixel(x, 479), 15) << x;
}

// Data of 512 × k + 1 bytes ends with the first read's look-ahead byte (or a
// later one's) at the end of the file: that byte is drawn before the decoding
// stops. A run code in its place has no value byte and draws nothing.
TEST_F(DecoderTest, TheLastByteOfDataEndingWithTheLookAheadIsDrawn) {
    for (const int blocks : {1, 2}) {
        SCOPED_TRACE(blocks);
        SetUp();
        std::vector<uint8_t> data(512 * static_cast<size_t>(blocks) + 1, 0x42);
        for (size_t i = 0; i + 1 < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 0xC0);
        const int lineBytes = 80;
        const int rows = static_cast<int>(data.size() + lineBytes - 1) / lineBytes;
        draw(handMadePcx(639, rows - 1, 1, lineBytes, data));
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ(plane0(static_cast<int>(i)), data[i]) << i;
        EXPECT_EQ(plane0(static_cast<int>(data.size())), 0xFF) << "nothing behind the data";

        SetUp();
        data.back() = 0xC5;
        draw(handMadePcx(639, rows - 1, 1, lineBytes, data));
        EXPECT_EQ(plane0(512 * blocks - 1), data[512 * blocks - 1]);
        EXPECT_EQ(plane0(512 * blocks), 0xFF) << "a run without its value draws nothing";
    }
}

TEST_F(DecoderTest, DamagedHeadersNeitherHangNorWriteOutsideDisplayMemory) {
    // Plenty of data behind each header, so a decoder that misreads it would
    // go on writing; every case must end, and page 0 stays as it was drawn.
    std::vector<uint8_t> data;
    data.reserve(200000);
    for (int i = 0; i < 200000; ++i) data.push_back(static_cast<uint8_t>(i % 0xC0));
    struct Case {
        const char* what;
        int xMax, yMax, planes, lineBytes;
        int16_t page;
        bool drawsOnPage0;
    };
    const Case cases[] = {
        {"no bytes a plane line", 639, 479, 4, 0, 0, false},
        {"width 0", -1, 479, 4, 80, 0, false},
        {"negative width", -300, 479, 4, 80, 0, false},
        {"height 0", 639, -1, 4, 80, 0, false},
        {"negative height", 639, -200, 4, 80, 0, false},
        {"no planes", 639, 10, 0, 80, 0, true},
        {"255 planes", 639, 10, 255, 80, 0, true},
        {"taller than the window, on page 1", 639, 2000, 4, 80, 1, false},
        {"page 7", 639, 479, 4, 80, 7, false},
        {"page -1", 639, 300, 4, 80, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::array<uint8_t, 4> before{
            pc_.vga().planeByte(0, 100), pc_.vga().planeByte(1, 100), pc_.vga().planeByte(2, 100),
            pc_.vga().planeByte(3, 100)};
        draw(handMadePcx(c.xMax, c.yMax, c.planes, c.lineBytes, data), c.page);
        if (HasFatalFailure()) return;
        bool page0Unchanged = true;
        for (int p = 0; p < 4; ++p) {
            for (int at = 0; at < 32768; ++at) {
                if (pc_.vga().planeByte(p, static_cast<uint16_t>(at)) != 0xFF)
                    page0Unchanged = false;
            }
        }
        EXPECT_EQ(page0Unchanged, !c.drawsOnPage0);
        EXPECT_EQ(before[0], 0xFF);
    }
    // 255 planes: the planes beyond the fourth write nothing at all, so the
    // first 80 bytes of planes 0-3 are those of the first four plane lines.
    SetUp();
    draw(handMadePcx(639, 0, 255, 80, data));
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(pc_.vga().planeByte(p, 0), static_cast<uint8_t>((p * 80) % 0xC0)) << p;
    }
}

}  // namespace
}  // namespace tamo
