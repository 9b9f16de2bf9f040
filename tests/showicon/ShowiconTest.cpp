// SPDX-License-Identifier: GPL-2.0-or-later
// SHOWICON: the icon's file names, sizes, pixel layout and colours, its file
// routines, and device faults under the module's critical-error guard.
#include "host/shared/PosixDrive.h"
#include "showicon/Showicon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

namespace tamo::testing {
namespace {

constexpr int kBackground = 8;
constexpr int16_t kX = 100, kY = 50;

// A 766-byte icon file whose colour image is `image` (512 bytes), and whose
// other bytes are junk that the drawing must not look at.
std::vector<uint8_t> iconFile(const std::vector<uint8_t>& image) {
    std::vector<uint8_t> bytes(kIconFileBytes, 0xA5);
    std::copy(image.begin(), image.end(), bytes.begin() + kIconImageOffset);
    return bytes;
}
std::vector<uint8_t> filledIcon(uint8_t value) {
    return iconFile(std::vector<uint8_t>(kIconImageBytes, value));
}

class IconRig : public ::testing::Test {
protected:
    IconRig() {
        PcConfig config;
        pc = std::make_unique<Pc>(host, fixedClock(host), std::make_unique<PosixDrive>(dir.path()),
                                  config);
        pc->screen().setMode(ScreenMode::Graphics640x480);
        pc->screen().fillBox(0, 0, 639, 479, kBackground);
        icons = std::make_unique<Showicon>(*pc);
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        writeBytes(dir / name, bytes);
    }
    int at(int x, int y) const { return pc->screen().pointColour(x, y); }
    int16_t show(const std::string& name, int16_t x = kX, int16_t y = kY) {
        int16_t result = 12345;
        icons->ShowIcon(name, x, y, result);
        return result;
    }
    // Whether the 34x34 square around the icon at (kX, kY) is still background.
    bool untouched() const {
        for (int y = kY - 1; y <= kY + 32; ++y)
            for (int x = kX - 1; x <= kX + 32; ++x)
                if (at(x, y) != kBackground) return false;
        return true;
    }

    TempDir dir;
    FakeHost host;
    std::unique_ptr<Pc> pc;
    std::unique_ptr<Showicon> icons;
};

// ---- which file, and which sizes are drawn ----------------------------------------

TEST_F(IconRig, NameGetsIcoOnlyWithoutADot) {
    // Each file paints its own colour, so the square tells which one was opened.
    write("LOGO.ICO", filledIcon(0x11));      // icon colour 1: screen 4
    write("LOGO", filledIcon(0x55));          // 5: never chosen for "LOGO"
    write("LOGO.BMP", filledIcon(0x22));      // 2: screen 2
    write("LOGO.BMP.ICO", filledIcon(0x77));  // 7: never chosen
    write("A.B.C", filledIcon(0x33));         // 3: screen 14
    write("A.B.C.ICO", filledIcon(0x77));
    write("NOTE.TXT", std::vector<uint8_t>(20, 0));
    const struct {
        const char* name;
        int16_t result;
        int colour;  // of (kX, kY), kBackground when nothing is drawn
    } cases[] = {
        {"LOGO", 0, 4},
        {"logo", 0, 4},
        {"LOGO.BMP", 0, 2},
        {"A.B.C", 0, 14},
        {"NOTE.TXT", -1, kBackground},
        {"MISSING", -1, kBackground},
        {"", -1, kBackground},
    };
    for (const auto& c : cases) {
        pc->screen().fillBox(0, 0, 639, 479, kBackground);
        EXPECT_EQ(show(c.name), c.result) << c.name;
        EXPECT_EQ(at(kX, kY), c.colour) << c.name;
        EXPECT_EQ(at(kX + 31, kY + 31), c.colour) << c.name;
        EXPECT_EQ(pc->dos().openHandleCount(), 0) << c.name;
    }
}

TEST_F(IconRig, OnlyExactly766BytesAreDrawn) {
    const struct {
        const char* what;
        size_t bytes;
        int16_t result;
    } cases[] = {
        {"765 bytes", 765, -1}, {"766 bytes", 766, 0}, {"767 bytes", 767, -1}, {"empty", 0, -1}};
    for (const auto& c : cases) {
        pc->screen().fillBox(0, 0, 639, 479, kBackground);
        write("ZERO.ICO", std::vector<uint8_t>(c.bytes, 0));
        EXPECT_EQ(show("ZERO"), c.result) << c.what;
        EXPECT_EQ(pc->dos().openHandleCount(), 0) << c.what;
        if (c.result != 0) {
            EXPECT_TRUE(untouched()) << c.what;
            continue;
        }
        // Whatever the headers say, 766 zero bytes are a black 32x32 square.
        for (int y = kY - 1; y <= kY + 32; ++y) {
            for (int x = kX - 1; x <= kX + 32; ++x) {
                const bool inside = x >= kX && x < kX + 32 && y >= kY && y < kY + 32;
                ASSERT_EQ(at(x, y), inside ? 0 : kBackground) << x << "," << y;
            }
        }
    }
}

// ---- pixel layout and colours -------------------------------------------------------

TEST_F(IconRig, FirstAndLastImageBytes) {
    std::vector<uint8_t> image(kIconImageBytes, 0x00);
    image.front() = 0x4E;  // file offset 126
    image.back() = 0x9C;   // file offset 637
    write("EDGE.ICO", iconFile(image));
    ASSERT_EQ(show("EDGE"), 0);
    EXPECT_EQ(at(kX, kY + 31), 1);       // icon 4
    EXPECT_EQ(at(kX + 1, kY + 31), 11);  // icon 14
    EXPECT_EQ(at(kX + 30, kY), 12);      // icon 9
    EXPECT_EQ(at(kX + 31, kY), 9);       // icon 12
}

TEST_F(IconRig, EveryIconColourOnTheBottomRow) {
    std::vector<uint8_t> image(kIconImageBytes, 0x00);
    for (int j = 0; j < 8; ++j) image[j] = static_cast<uint8_t>((2 * j) << 4 | (2 * j + 1));
    write("COLOURS.ICO", iconFile(image));
    ASSERT_EQ(show("COLOURS"), 0);
    // Icon palettes have red and blue the other way round from the screen's.
    const int screenIndex[16] = {0, 4, 2, 14, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(at(kX + colour, kY + 31), screenIndex[colour]) << "icon colour " << colour;
    EXPECT_EQ(Showicon::IconColourMap()[6], 3);
}

// Every one of the 1024 pixels, against the file layout: row r of the file is
// screen row y + 31 - r, byte c of it covers x + 2c (high nibble) and x + 2c + 1.
TEST_F(IconRig, WholeImageBottomRowFirstAndNothingAround) {
    std::vector<uint8_t> image(kIconImageBytes);
    uint32_t seed = 12345;
    for (uint8_t& b : image) {
        seed = seed * 1103515245U + 12345U;
        b = static_cast<uint8_t>(seed >> 16);
    }
    write("NOISE.ICO", iconFile(image));
    ASSERT_EQ(show("NOISE"), 0);
    const auto map = Showicon::IconColourMap();
    for (int dy = -1; dy <= 32; ++dy) {
        for (int dx = -1; dx <= 32; ++dx) {
            int expected = kBackground;
            if (dx >= 0 && dx < 32 && dy >= 0 && dy < 32) {
                const uint8_t b = image[static_cast<size_t>((31 - dy) * 16 + dx / 2)];
                expected = map[dx % 2 == 0 ? b >> 4 : b & 15];
            }
            ASSERT_EQ(at(kX + dx, kY + dy), expected) << dx << "," << dy;
        }
    }
}

TEST_F(IconRig, PartlyOffTheScreenIsClipped) {
    write("ZERO.ICO", filledIcon(0xFF));
    EXPECT_EQ(show("ZERO", 624, -16), 0);
    EXPECT_EQ(at(624, 0), 15);
    EXPECT_EQ(at(639, 15), 15);
    EXPECT_EQ(at(623, 0), kBackground);
    EXPECT_EQ(at(624, 16), kBackground);
    // Coordinates near the 16-bit limits wrap far off the screen: nothing drawn.
    pc->screen().fillBox(0, 0, 639, 479, kBackground);
    EXPECT_EQ(show("ZERO", 32767, 32767), 0);
    EXPECT_EQ(show("ZERO", -32768, -32768), 0);
    EXPECT_EQ(at(0, 0), kBackground);
}

TEST(IconByteAt, CountsFromOneAndRefusesOutside) {
    std::string text(512, '\x10');
    text.front() = '\x01';
    text.back() = '\xFF';
    const struct {
        int16_t k, expected;
    } cases[] = {{1, 1}, {2, 16}, {512, 255}, {513, -1}, {0, -1}, {-1, -1}, {32767, -1}};
    for (const auto& c : cases) EXPECT_EQ(Showicon::IconByteAt(text, c.k), c.expected) << c.k;
    EXPECT_EQ(Showicon::IconByteAt("", 1), -1);
}

// ---- the file routines ---------------------------------------------------------------

TEST_F(IconRig, FileSizeIsThirtyTwoBitAndZeroWhenUnopenable) {
    write("BIG.ICO", std::vector<uint8_t>(100000, 1));
    write("EMPTY.ICO", {});
    EXPECT_EQ(icons->IconFileSize("BIG.ICO"), 100000);
    EXPECT_EQ(icons->IconFileSize("empty.ico"), 0);
    EXPECT_EQ(icons->IconFileSize("NONE.ICO"), 0);
    EXPECT_EQ(icons->IconFileSize("NODIR\\BIG.ICO"), 0);
    EXPECT_EQ(pc->dos().openHandleCount(), 0);
}

TEST_F(IconRig, NameReachesDosAsAtMost79CharactersUpToANul) {
    const std::string name79(79, 'N');
    write(name79, std::vector<uint8_t>(7, 0));
    write("SHORT.ICO", std::vector<uint8_t>(9, 0));
    EXPECT_EQ(icons->IconFileSize(name79), 7);
    EXPECT_EQ(icons->IconFileSize(name79 + "XYZ"), 7);
    EXPECT_EQ(icons->IconFileSize(std::string("SHORT.ICO\0junk", 14)), 9);
}

TEST_F(IconRig, OpenReadAndCloseReportDosCodes) {
    write("TEN.ICO", std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    int16_t handle = -7, error = -7;
    icons->IconFileOpen("NONE.ICO", iconopen::kReadOnly, iconopen::kDenyWrite, handle, error);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(error, doserr::kFileNotFound);
    icons->IconFileOpen("NODIR\\TEN.ICO", iconopen::kReadOnly, iconopen::kDenyWrite, handle, error);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(error, doserr::kPathNotFound);

    icons->IconFileOpen("ten.ico", iconopen::kReadOnly, iconopen::kDenyWrite, handle, error);
    ASSERT_EQ(error, 0);
    EXPECT_GE(handle, 5);
    icons->IconFileSeek(handle, 3);  // byte 3 counted from 1: offset 2
    const struct {
        const char* what;
        size_t bufferBytes;
        int16_t count, error;
        char first;
    } reads[] = {
        {"four of eight left", 4, 4, 0, 2},
        {"short: four left", 6, 4, -1, 6},
        {"at the end", 3, 0, -1, 'z'},
        {"empty buffer", 0, 0, 0, 0},
    };
    for (const auto& r : reads) {
        std::string buffer(r.bufferBytes, 'z');
        int16_t count = -7;
        error = -7;
        icons->IconFileRead(handle, buffer, count, error);
        EXPECT_EQ(count, r.count) << r.what;
        EXPECT_EQ(error, r.error) << r.what;
        if (!buffer.empty()) {
            EXPECT_EQ(buffer.front(), r.first) << r.what;
        }
    }
    icons->IconFileClose(handle);
    EXPECT_EQ(pc->dos().openHandleCount(), 0);

    // A closed handle fails with DOS's own code; an empty buffer makes no request.
    std::string buffer(4, 'z');
    int16_t count = -7;
    icons->IconFileRead(handle, buffer, count, error);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, doserr::kInvalidHandle);
    std::string none;
    icons->IconFileRead(handle, none, count, error);
    EXPECT_EQ(error, 0);
}

// ---- errors and device faults ---------------------------------------------------------

// The DOS requests of one ShowIcon, in order: the size's open, three moves and
// close (1-5), then open (6), move to the image (7), read (8) and close (9).
constexpr int kSizeOpen = 1, kSizeEnd = 3, kOpen = 6, kRead = 8;

struct FaultCase {
    const char* name;
    bool critical;
    int request;
    uint16_t code;  // critical code, or DOS error
    int16_t result;
};

class IconFaults : public IconRig, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(IconFaults, ComeBackAsCodesWithNoPromptAndNothingOpen) {
    const FaultCase& c = GetParam();
    write("LOGO.ICO", filledIcon(0xFF));
    // A handler of the caller's own, which must be back in place afterwards.
    int callerHandlerCalls = 0;
    const FarPointer callerHandler{0x1234, 0x0010};
    pc->interrupts().set(0x24, InterruptVector{callerHandler, [&](Registers& regs) {
                                                   ++callerHandlerCalls;
                                                   regs.setAl(2);  // abort
                                               }});
    if (c.critical) {
        pc->dos().injectDeviceFault(static_cast<uint8_t>(c.code), 0, c.request);
    } else {
        pc->dos().injectError(c.code, c.code, c.request);
    }
    EXPECT_EQ(show("LOGO"), c.result);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(pc->dos().openHandleCount(), 0);
    EXPECT_EQ(pc->interrupts().get(0x24).address, callerHandler);
    EXPECT_EQ(callerHandlerCalls, 0);
    if (c.critical) {
        EXPECT_EQ(pc->dos().lastCriticalAction(), 0);  // ignore
    }

    // The same request path works again once the fault has passed.
    EXPECT_EQ(show("LOGO"), 0);
    EXPECT_EQ(at(kX, kY), 15);
}

INSTANTIATE_TEST_SUITE_P(
    ShowIcon, IconFaults,
    ::testing::Values(
        FaultCase{"NotReadyAtOpen", true, kOpen, criterr::kDriveNotReady, 21},
        FaultCase{"WriteProtectAtOpen", true, kOpen, criterr::kWriteProtect, 19},
        FaultCase{"GeneralFailureAtRead", true, kRead, criterr::kGeneralFailure, 31},
        FaultCase{"NotReadyAtRead", true, kRead, criterr::kDriveNotReady, 21},
        FaultCase{"NotReadyMeasuringOpens", true, kSizeOpen, criterr::kDriveNotReady, -1},
        FaultCase{"NotReadyFindingTheEnd", true, kSizeEnd, criterr::kDriveNotReady, -1},
        FaultCase{"SharingViolationAtOpen", false, kOpen, doserr::kSharingViolation, 32},
        FaultCase{"AccessDeniedAtRead", false, kRead, doserr::kAccessDenied, 5}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(IconRig, EachFileRoutineLeavesInterrupt24hAsItFoundIt) {
    write("TEN.ICO", std::vector<uint8_t>(10, 0));
    const FarPointer before = pc->interrupts().get(0x24).address;
    int16_t handle = 0, error = 0, count = 0;
    std::string buffer(4, 0);
    EXPECT_EQ(icons->IconFileSize("TEN.ICO"), 10);
    EXPECT_EQ(pc->interrupts().get(0x24).address, before);
    icons->IconFileOpen("TEN.ICO", iconopen::kReadOnly, iconopen::kDenyWrite, handle, error);
    EXPECT_EQ(pc->interrupts().get(0x24).address, before);
    icons->IconFileSeek(handle, 1);
    EXPECT_EQ(pc->interrupts().get(0x24).address, before);
    pc->dos().injectDeviceFault(criterr::kDriveNotReady, 0);
    icons->IconFileRead(handle, buffer, count, error);
    EXPECT_EQ(error, 21);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pc->interrupts().get(0x24).address, before);
    icons->IconFileClose(handle);
    EXPECT_EQ(pc->interrupts().get(0x24).address, before);
    EXPECT_EQ(pc->dos().openHandleCount(), 0);
}

}  // namespace
}  // namespace tamo::testing
