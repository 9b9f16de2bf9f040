// SPDX-License-Identifier: GPL-2.0-or-later
// The device routines: file existence, the mouse, adapter detection, text at
// text positions, timer ticks and the keyboard hook.
#include <array>
#include <optional>
#include <ostream>
#include <string>

#include "ToolkitFixture.h"
#include "platform/bios/RomFonts.h"

namespace tamo::testing {
namespace {

// Calls the device routines on an emulated PC and checks what they answer and what they leave
// behind in vectors, registers, mouse state and pixels. The fixture tests call build() first,
// which sets up the machine and the routines; its arguments choose the adapter and can leave the
// mouse driver out. File existence and adapter detection run from tables of cases, and the adapter
// probe also runs on lambdas alone, without a machine. The screen tests compare pixels with the
// ROM fonts through two cell helpers. Tests that take over an interrupt vector read it back after
// the call to see who owns it.
constexpr FarPointer kSentinelVector{0x0070, 0x0123};

// --- FileExists -----------------------------------------------------------------

enum class Inject { None, NoMoreFiles, DriveNotReady };

struct ExistsCase {
    const char* name;
    std::string query;
    Inject inject;
    // -1 when a file matches, 0 otherwise. A file that is merely missing is an answer and no
    // error, so 0 goes with status 0 as well as with the error codes.
    int16_t result;
    int16_t status;
};

void PrintTo(const ExistsCase& c, std::ostream* out) {
    *out << c.name;
}

// Both sides of the length limit: 74 + 4 = 78 characters are accepted and 75 + 4 = 79 are refused.
// The test creates both files, so the refusal of the longer name cannot come from a missing file.
const std::string kName78 = std::string(74, 'm') + ".dat";
const std::string kName79 = std::string(75, 'm') + ".dat";

// Fields in order: name, query, injected failure, result, status. Wildcards count as found when
// something matches, a folder does not count as a file, and hidden or read-only files do.
const ExistsCase kExistsCases[] = {
    {"PlainFileAnyCase", "TAMO.gsl", Inject::None, -1, 0},
    {"Folder", "sub", Inject::None, 0, 0},
    {"FileInsideFolder", "SUB\\inner.txt", Inject::None, -1, 0},
    {"Missing", "absent.gsl", Inject::None, 0, 0},
    {"NameOf78Characters", kName78, Inject::None, -1, 0},
    {"NameOf79Characters", kName79, Inject::None, 0, 64},
    {"EmptyName", "", Inject::None, 0, 64},
    {"StarWildcard", "*.GSL", Inject::None, -1, 0},
    {"QuestionWildcard", "t?mo.*", Inject::None, -1, 0},
    {"WildcardMatchingNothing", "*.xyz", Inject::None, 0, 0},
    {"HiddenFile", ".hidden", Inject::None, -1, 0},
    {"ReadOnlyFile", "locked.dat", Inject::None, -1, 0},
    {"MissingFolder", "nowhere\\tamo.gsl", Inject::None, 0, 76},
    {"UnknownDrive", "Q:tamo.gsl", Inject::None, 0, 77},
    {"NoMoreFilesInsteadOfNotFound", "absent.gsl", Inject::NoMoreFiles, 0, 53},
    {"DriveNotReady", "tamo.gsl", Inject::DriveNotReady, 0, 71},
};

class FileExistsCase : public ToolkitTest, public ::testing::WithParamInterface<ExistsCase> {};

// Each case meets the same folder contents, so a new row may name any of these files but must not
// rely on a name being free without looking here.
TEST_P(FileExistsCase, AnswersAndReports) {
    build();
    dir.write("tamo.gsl", "GSL");
    std::filesystem::create_directory(dir.path() / "sub");
    dir.write("sub/inner.txt", "x");
    dir.write(".hidden", "x");
    dir.write("locked.dat", "x");
    dir.makeReadOnly("locked.dat");
    dir.write(kName78, "x");
    dir.write(kName79, "x");
    // A queued failure waits for a DOS request to meet it, so it is armed after the set-up and
    // shortly before the call under test.
    if (GetParam().inject == Inject::NoMoreFiles) {
        pc->dos().injectError(doserr::kNoMoreFiles, doserr::kNoMoreFiles);
    } else if (GetParam().inject == Inject::DriveNotReady) {
        pc->dos().injectDeviceFault(criterr::kDriveNotReady, 21);
    }
    int sentinelCalls = 0;
    // Stands for the critical-error handler of whoever calls the toolkit. The routine must catch a
    // device fault itself, so the count stays 0 even for DriveNotReady, and the address must be
    // back afterwards.
    pc->interrupts().set(0x24, {kSentinelVector, [&](Registers&) { ++sentinelCalls; }});
    files->SetFileErrorCode(99);  // the begin step clears whatever was there

    EXPECT_EQ(devices->FileExists(GetParam().query), GetParam().result);
    // Cases with status 0 also prove that success writes the status, because the 99 set above
    // would otherwise still be here.
    EXPECT_EQ(files->FileErrorCode(), GetParam().status);
    EXPECT_EQ(sentinelCalls, 0);
    EXPECT_EQ(pc->interrupts().get(0x24).address, kSentinelVector);
}

INSTANTIATE_TEST_SUITE_P(Names, FileExistsCase, ::testing::ValuesIn(kExistsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, FileExistsFillsItsSearchRecord) {
    build();
    dir.write("tamo.gsl", "GSL");
    ASSERT_EQ(devices->FileExists("tamo.gsl"), -1);
    const auto& record = devices->state().searchRecord;
    // In a DOS search record the found name starts at offset 30 and ends with a zero byte, which
    // this string constructor needs. The name comes back in capitals though the file was written
    // in small letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 30)), "TAMO.GSL");
    // The file holds the three bytes GSL, so the lowest byte of the size at offset 26 is 3.
    EXPECT_EQ(record[26], 3);  // the size, low byte first
}

// --- Mouse --------------------------------------------------------------------

TEST_F(ToolkitTest, MouseRoutinesWithoutDriverDoNothing) {
    build(AdapterProfile::Vga, false);
    // Starts at a value that is neither answer, so the 0 below has to be written by MouseReset.
    int16_t answer = 5;
    devices->MouseReset(answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(devices->state().mousePresent, 0);
    // The emulated mouse can still be asked directly though no driver is loaded. Its counter is
    // compared with its own earlier value, so the test does not depend on where the count starts.
    const int countBefore = pc->mouse().showCount();
    devices->MouseShow();
    devices->MouseShow();
    EXPECT_EQ(pc->mouse().showCount(), countBefore);
    devices->MouseHide();
    EXPECT_EQ(pc->mouse().showCount(), countBefore);
    const std::array<uint16_t, 2> ratioBefore = pc->mouse().ratio();
    devices->MouseSetRatio(5);
    EXPECT_EQ(pc->mouse().ratio(), ratioBefore);
    // Three different non-zero values, so that a routine which returned early without clearing its
    // outputs would be caught.
    int16_t x = 11, y = 12, buttons = 13;
    devices->MouseGetState(x, y, buttons);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(buttons, 0);
    // The zeros are given without asking the host for the mouse at all: its read counter has not
    // moved.
    EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::Mouse)], 0);
}

// The driver is loaded here, yet MouseReset has not run. The other mouse routines rely on what
// that reset finds, so a program must call it before they have an effect.
TEST_F(ToolkitTest, MouseRoutinesBeforeResetDoNothing) {
    build();
    devices->MouseShow();
    EXPECT_FALSE(pc->mouse().cursorVisible());
    devices->MouseSetRatio(5);
    // One argument sets both directions, as the test with a driver shows, so {5, 5} is what a call
    // that got through would leave.
    EXPECT_NE(pc->mouse().ratio(), (std::array<uint16_t, 2>{5, 5}));
}

TEST_F(ToolkitTest, MouseResetLooksAtTheVectorFirst) {
    build();
    pc->interrupts().set(0x33, InterruptVector{});  // driver loaded, vector cleared
    int16_t answer = 5;
    devices->MouseReset(answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(devices->state().mousePresent, 0);
    // Goes to the emulated driver directly, past the toolkit. In the test with a driver, a show
    // after a reset makes the cursor visible, so a cursor that stays hidden here tells that no
    // reset came through.
    pc->mouse().show();
    EXPECT_FALSE(pc->mouse().cursorVisible());  // the driver was never reset
}

TEST_F(ToolkitTest, MouseRoutinesWithDriver) {
    build();
    pc->bios().setVideoMode(kModeVga640x480);  // the driver adopts the mode at reset
    int16_t answer = 0;
    devices->MouseReset(answer);
    EXPECT_EQ(answer, -1);
    // The state keeps presence as the byte 0xFF, while the caller gets the 16-bit -1.
    EXPECT_EQ(devices->state().mousePresent, 0xFF);
    EXPECT_FALSE(pc->mouse().cursorVisible());
    devices->MouseShow();
    EXPECT_TRUE(pc->mouse().cursorVisible());
    devices->MouseHide();
    EXPECT_FALSE(pc->mouse().cursorVisible());
    devices->MouseShow();

    // In the 640x480 mode the host position and the reported position use the same scale, so 321,
    // 234 must come back unchanged.
    pc->mouse().hostMove(321, 234);
    // Sets all eight bits, of which the three lowest are reported: 0xFF & 7 = 7.
    pc->mouse().hostButtons(0xFF);
    int16_t x = 0, y = 0, buttons = 0;
    devices->MouseGetState(x, y, buttons);
    EXPECT_EQ(x, 321);
    EXPECT_EQ(y, 234);
    EXPECT_EQ(buttons, 7);

    devices->MouseSetRatio(5);
    EXPECT_EQ(pc->mouse().ratio(), (std::array<uint16_t, 2>{5, 5}));
}

// --- Adapter detection --------------------------------------------------------

struct ProbeCase {
    const char* name;
    int herculesToggleAt;                // the read of 3BAh at which bit 7 first differs; 0 never
    std::optional<uint8_t> displayCode;  // answered 1A00h with this active code
    // BH is 0 for colour and 1 for monochrome, so 0x0103 is a monochrome answer. Without a value
    // the call goes unanswered.
    std::optional<uint16_t> egaBx;       // answered 12h with BH:BL = this
    uint8_t egaSwitches;                 // CL
    // Low byte of the CRTC port address: 0xD4 for 3D4h, the colour port, and 0xB4 for 3B4h, the
    // monochrome port.
    uint8_t crtcLow;
    // A sum of bits, so adapters found side by side add up: VGA colour 32 and Hercules 1 give 33.
    int16_t flags;
    // An adapter that knows function 1A00h answers AL = 1Ah. The rows with 0x1C check an answer
    // that is neither this nor the untouched 0.
    uint8_t displayAl = 0x1A;  // AL that an answering 1A00h gives back
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name << ", flags " << c.flags;
}

// The two Hercules rows near 32768 fix the length of the sampling: a change at read 32769 is still
// seen and gives 33, one at read 32770 comes too late and gives 32. The EGA rows show the switches
// at work: the same colour answer gives 8 with switches 9 and 256 with switches 6.
const ProbeCase kProbeCases[] = {
    {"VgaColour", 0, 8, 0x0003, 9, 0xD4, 32},
    {"VgaColourAtMonoPort", 0, 8, 0x0003, 9, 0xB4, 16},
    {"VgaMono", 0, 7, 0x0003, 9, 0xD4, 512},
    {"VgaMonoAtMonoPort", 0, 7, 0x0003, 9, 0xB4, 16},
    {"VgaBesideHercules", 7, 8, 0x0003, 9, 0xD4, 33},
    {"HerculesAtLastSample", 32769, 8, 0x0003, 9, 0xD4, 33},
    {"HerculesTooLate", 32770, 8, 0x0003, 9, 0xD4, 32},
    {"EgaColour", 0, std::nullopt, 0x0003, 9, 0xD4, 8},
    {"EgaMono", 0, std::nullopt, 0x0103, 9, 0xB4, 4},
    {"EgaEnhancedColour", 0, std::nullopt, 0x0003, 6, 0xD4, 256},
    {"EgaEnhancedInMonoMode", 0, std::nullopt, 0x0103, 0x0E, 0xD4, 2},
    {"EgaEnhancedInMonoModeAtMonoPort", 0, std::nullopt, 0x0103, 0x0E, 0xB4, 0},
    {"McgaMono", 0, 0x0B, std::nullopt, 0, 0xD4, 64},
    {"McgaColour", 0, 0x0C, std::nullopt, 0, 0xD4, 128},
    {"OtherCodeWithEgaAnswerFallsThrough", 0, 0x04, 0x0003, 0x0E, 0xD4, 256},
    {"Cga", 0, std::nullopt, std::nullopt, 0, 0xD4, 2},
    {"Nothing", 0, std::nullopt, std::nullopt, 0, 0xB4, 0},
    {"HerculesAlone", 3, std::nullopt, std::nullopt, 0, 0xB4, 1},
    // AL neither 1Ah nor 0: no answer for the first ask, but a code for the second.
    {"OddAlMcgaMono", 0, 0x0B, std::nullopt, 0, 0xD4, 64, 0x1C},
    {"OddAlOtherCode", 0, 0x08, std::nullopt, 0, 0xD4, 128, 0x1C},
};

class AdapterProbeCase : public ::testing::TestWithParam<ProbeCase> {};

// The probe is built from four callables, in the order status port, function 1A00h, function 12h
// and CRTC address. Each answers from the case, which allows combinations that the fitted profiles
// further down do not offer.
TEST_P(AdapterProbeCase, SumsTheFlags) {
    const ProbeCase& c = GetParam();
    int reads = 0;
    const AdapterProbe probe{
        [&] {
            // Counted before the comparison, so the first read is number 1. With herculesToggleAt
            // 3, reads 1 and 2 give 0xFF and all later ones 0x7F, which differs in bit 7 alone.
            ++reads;
            return static_cast<uint8_t>(
                c.herculesToggleAt != 0 && reads >= c.herculesToggleAt ? 0x7F : 0xFF);
        },
        [&](Registers& regs) {
            EXPECT_EQ(regs.ax, 0x1A00);
            // Leaving the registers alone is how a BIOS without this function looks: AL keeps the
            // 0 it had in 1A00h.
            if (!c.displayCode) return;
            regs.setAl(c.displayAl);
            // The active display code lands in BL; BH, the alternate display, becomes 0.
            regs.bx = *c.displayCode;
        },
        [&](Registers& regs) {
            EXPECT_EQ(regs.ah(), 0x12);
            EXPECT_EQ(regs.bx & 0xFF, 0x10);
            // BL then still holds the 10h it was called with, which tells the caller that no EGA
            // BIOS answered.
            if (!c.egaBx) return;
            regs.bx = *c.egaBx;
            regs.cx = c.egaSwitches;
        },
        [&] { return c.crtcLow; },
    };
    EXPECT_EQ(DetectAdapterFlags(probe), c.flags);
}

INSTANTIATE_TEST_SUITE_P(Answers, AdapterProbeCase, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProfileCase {
    const char* name;
    AdapterProfile profile;
    int16_t flags;
};

void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.name << ", flags " << c.flags;
}

class AdapterProfileCase : public ToolkitTest, public ::testing::WithParamInterface<ProfileCase> {};

// Runs the same detection on the emulated machine, so the flags depend on its port and BIOS
// answers and not on the lambdas of the probe cases.
TEST_P(AdapterProfileCase, DetectsTheFittedAdapter) {
    build(GetParam().profile);
    EXPECT_EQ(devices->VideoAdapterType(), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Profiles, AdapterProfileCase,
                         ::testing::Values(ProfileCase{"Vga", AdapterProfile::Vga, 32},
                                           ProfileCase{"Ega", AdapterProfile::Ega, 8},
                                           ProfileCase{"Mcga", AdapterProfile::Mcga, 64},
                                           ProfileCase{"VgaAndHercules",
                                                       AdapterProfile::VgaHercules, 33},
                                           ProfileCase{"None", AdapterProfile::None, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, AdapterFlagsFoundAreKept) {
    build(AdapterProfile::Vga);
    ASSERT_EQ(devices->VideoAdapterType(), 32);
    // A fresh detection would now add 1 and give 33, so the 32 below shows that the first answer
    // was reused.
    pc->vga().setHerculesPresent(true);
    EXPECT_EQ(devices->VideoAdapterType(), 32);
}

TEST_F(ToolkitTest, NothingFoundIsLookedForAgain) {
    build(AdapterProfile::None);
    ASSERT_EQ(devices->VideoAdapterType(), 0);
    // An answer of 0 is not kept, unlike a non-zero one, so a second call probes again and finds
    // the card added in between, flag 1.
    pc->vga().setHerculesPresent(true);
    EXPECT_EQ(devices->VideoAdapterType(), 1);
}

// --- PrintAt ------------------------------------------------------------------

// Compares one text cell with the glyph it should show; "" when it does.
std::string cellDifference(const Vga& vga, int row, int column, uint8_t code, uint8_t fg,
                           uint8_t bg, const uint8_t* font, int height) {
    for (int line = 0; line < height; ++line) {
        // A glyph takes `height` bytes in a row, one for each scan line: in the 8x16 font,
        // character 2 starts at byte 32.
        const uint8_t bits = font[code * height + line];
        for (int bit = 0; bit < 8; ++bit) {
            // Rows and columns count from 1 while pixels count from 0: column 10 starts at x = 72,
            // and row 3 of 16 lines at y = 32.
            const int x = 8 * (column - 1) + bit;
            const int y = height * (row - 1) + line;
            // Bit 7 is the leftmost pixel of the cell, hence the mask that moves right with `bit`.
            const uint8_t expected = (bits & (0x80 >> bit)) != 0 ? fg : bg;
            if (vga.pixel(x, y) != expected) {
                // Stops at the first wrong pixel and describes it, so a failed EXPECT_EQ against
                // "" prints the place and both colours.
                return "cell " + std::to_string(row) + "," + std::to_string(column) + " pixel " +
                       std::to_string(x) + "," + std::to_string(y) + " is " +
                       std::to_string(vga.pixel(x, y)) + ", not " + std::to_string(expected);
            }
        }
    }
    return "";
}

// True when every pixel of the cell is `colour`.
bool cellIsPlain(const Vga& vga, int row, int column, int height, uint8_t colour) {
    // Half-open ranges: row 2 with height 16 covers y = 16 to 31, and column 80 covers x = 632 to
    // 639.
    for (int y = height * (row - 1); y < height * row; ++y)
        for (int x = 8 * (column - 1); x < 8 * column; ++x)
            if (vga.pixel(x, y) != colour) return false;
    return true;
}

class PrintAtTest : public ToolkitTest {
protected:
    void SetUp() override {
        build();
        // The mode is set before the fill because the loop below paints its 640x480 pixels, and
        // PrintAt takes the font and row height from it.
        pc->bios().setVideoMode(kModeVga640x480);
        // A grey screen, so that backgrounds show where they are drawn.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) pc->vga().setPixel(x, y, 7);
    }
};

TEST_F(PrintAtTest, OneCellYellowOnBlue) {
    Vga& vga = pc->vga();
    // Registers a caller may have left behind that the routine puts back.
    vga.writeGraphics(GcIndex::ColourDontCare, 0x03);
    vga.writeGraphics(GcIndex::EnableSetReset, 0x0F);
    // The low byte of the colour is the text and the high byte the background: 270 = 0x010E gives
    // 14 on 1.
    devices->PrintAt(3, 10, "\x02", 270);
    EXPECT_EQ(cellDifference(vga, 3, 10, 2, 14, 1, romfonts::kFont8x16.data(), 16), "");
    // The left, right, upper and lower neighbours must stay grey, which catches drawing one pixel
    // too far in each direction.
    for (const auto& [row, column] : {std::pair{3, 9}, {3, 11}, {2, 10}, {4, 10}}) {
        EXPECT_TRUE(cellIsPlain(vga, row, column, 16, 7)) << row << "," << column;
    }
    // The registers end at fixed defaults and not at the values found on entry: ColourDontCare
    // goes from 0x03 to 0x0F and EnableSetReset from 0x0F to 0. A caller that needs other values
    // must set them again after PrintAt.
    EXPECT_EQ(vga.graphics(GcIndex::Mode), 0);
    EXPECT_EQ(vga.graphics(GcIndex::BitMask), 0xFF);
    EXPECT_EQ(vga.graphics(GcIndex::DataRotate), 0);
    EXPECT_EQ(vga.graphics(GcIndex::ColourDontCare), 0x0F);
    EXPECT_EQ(vga.graphics(GcIndex::EnableSetReset), 0);
    EXPECT_EQ(vga.sequencer(SeqIndex::MapMask), 0x0F);
}

TEST_F(PrintAtTest, DrawsThroughTheLatchesWithTheFunctionLeftInForce) {
    Vga& vga = pc->vga();
    // The routine sets the map mask but leaves the data function as it finds it,
    // so a caller's XOR reaches both writes of every scan line: the background
    // is 1 ^ 7 = 6 and the glyph, written over the re-read latches, 14 ^ 6 = 8.
    vga.writeSequencer(SeqIndex::MapMask, 0x01);
    // Bits 3 and 4 choose the data function: 0x18 is function 3, XOR, with no rotation.
    vga.writeGraphics(GcIndex::DataRotate, 0x18);
    devices->PrintAt(5, 40, "A", 0x010E);
    // Going from grey 7 to 8 changes all four planes, so this also shows that the map mask of 0x01
    // left by the caller was replaced before drawing.
    EXPECT_EQ(cellDifference(vga, 5, 40, 'A', 8, 6, romfonts::kFont8x16.data(), 16), "");
    EXPECT_EQ(vga.graphics(GcIndex::DataRotate), 0);
    EXPECT_EQ(vga.sequencer(SeqIndex::MapMask), 0x0F);
}

TEST_F(PrintAtTest, WrapsToTheNextRow) {
    // W and X fill columns 79 and 80, so Y is the first character of the next row. The colour 0x0C
    // has no high byte, hence background 0.
    devices->PrintAt(6, 79, "WXYZ", 0x0C);
    const uint8_t* font = romfonts::kFont8x16.data();
    Vga& vga = pc->vga();
    EXPECT_EQ(cellDifference(vga, 6, 79, 'W', 12, 0, font, 16), "");
    EXPECT_EQ(cellDifference(vga, 6, 80, 'X', 12, 0, font, 16), "");
    EXPECT_EQ(cellDifference(vga, 7, 1, 'Y', 12, 0, font, 16), "");
    EXPECT_EQ(cellDifference(vga, 7, 2, 'Z', 12, 0, font, 16), "");
    // Checks the cell after the text, the start of the first row and the cell before the text. A
    // wrap that stayed on row 6 would overwrite column 1 there.
    EXPECT_TRUE(cellIsPlain(vga, 7, 3, 16, 7));
    EXPECT_TRUE(cellIsPlain(vga, 6, 1, 16, 7));
    EXPECT_TRUE(cellIsPlain(vga, 6, 78, 16, 7));
}

TEST_F(PrintAtTest, FullRowsWrapAtEightyColumns) {
    std::string text;
    // 170 characters fill two rows and ten cells of a third. Because 80 is no multiple of 26,
    // neighbouring rows hold different letters in the same column, so a row drawn in the wrong
    // place shows.
    for (int i = 0; i < 170; ++i) text += static_cast<char>('A' + i % 26);
    devices->PrintAt(2, 1, text, 0x010F);
    const uint8_t* font = romfonts::kFont8x16.data();
    // The first and last character of each row: 159 lands on row 3, column 80, and 169 on row 4,
    // column 10.
    for (const int i : {0, 79, 80, 159, 160, 169}) {
        EXPECT_EQ(cellDifference(pc->vga(), 2 + i / 80, 1 + i % 80, static_cast<uint8_t>(text[i]),
                                 15, 1, font, 16),
                  "")
            << i;
    }
    EXPECT_TRUE(cellIsPlain(pc->vga(), 4, 11, 16, 7));
}

TEST_F(PrintAtTest, UsesTheFontAndHeightOfTheMode) {
    pc->bios().setVideoMode(kModeEga640x350);
    // With 14 lines to a row, row 2 starts at y = 14; a height of 16 left over from the earlier
    // mode would put the glyph two lines too low.
    devices->PrintAt(2, 3, "g", 0x0F);
    EXPECT_EQ(cellDifference(pc->vga(), 2, 3, 'g', 15, 0, romfonts::kFont8x14.data(), 14), "");
}

TEST_F(PrintAtTest, EmptyTextOnlyResetsTheRegisters) {
    // A value other than the default, so that the 0 checked below must come from PrintAt even
    // though it has nothing to draw.
    pc->vga().writeGraphics(GcIndex::Mode, 2);
    devices->PrintAt(1, 1, "", 0x0F);
    EXPECT_TRUE(cellIsPlain(pc->vga(), 1, 1, 16, 7));
    EXPECT_EQ(pc->vga().graphics(GcIndex::Mode), 0);
}

TEST_F(PrintAtTest, PositionsOffTheGridDrawNothing) {
    // One position above the grid, one left of it, one right of it and one far above. The text has
    // two characters, so clipping just the first would still leave a mark.
    for (const auto& [row, column] : {std::pair{0, 1}, {1, 0}, {1, 81}, {-4, 3}}) {
        devices->PrintAt(static_cast<int16_t>(row), static_cast<int16_t>(column), "AB", 0x0F);
    }
    // 480 / 16 = 30 rows. Columns 1 and 80 are where a position moved onto the grid or wrapped
    // past its edge would come out.
    for (int row = 1; row <= 30; ++row) {
        EXPECT_TRUE(cellIsPlain(pc->vga(), row, 1, 16, 7)) << row;
        EXPECT_TRUE(cellIsPlain(pc->vga(), row, 80, 16, 7)) << row;
    }
}

// --- WaitTicks ----------------------------------------------------------------

TEST_F(ToolkitTest, WaitTicksOfZeroOrLessReadsNoTimer) {
    build();
    // Includes the smallest 16-bit value, which a countdown or a change of sign could turn into a
    // very long wait.
    for (const int16_t ticks : std::initializer_list<int16_t>{0, -3, -32768}) {
        devices->WaitTicks(ticks);
        // The counter adds up over the whole loop, so 0 holds for this value and for those before
        // it.
        EXPECT_EQ(host.reads[static_cast<int>(ReadPoint::Timer)], 0) << ticks;
    }
}

TEST_F(ToolkitTest, WaitTicksWaitsForThatManyChanges) {
    build();
    for (const int16_t ticks : std::initializer_list<int16_t>{1, 2, 5}) {
        // Start just after a change, so that the first wait is a whole tick.
        const uint8_t previous = pc->clockService().ticksLow();
        uint8_t start = previous;
        while (start == previous) start = pc->clockService().ticksLow();
        devices->WaitTicks(ticks);
        // The cast keeps the difference right when the low byte wraps: from 254, five ticks lead
        // to 3, and 3 - 254 = -251 is 5 in eight bits.
        EXPECT_EQ(static_cast<uint8_t>(pc->clockService().ticksLow() - start), ticks);
    }
}

// --- FirstCharCode --------------------------------------------------------------

TEST(FirstCharCode, CodeOfTheFirstCharacter) {
    // Character codes run from 0 to 255, so -1 cannot be mistaken for one.
    EXPECT_EQ(Devices::FirstCharCode(""), -1);
    EXPECT_EQ(Devices::FirstCharCode("Ab"), 65);
    // The length is given because the constructor would otherwise stop at the leading zero byte
    // and make an empty string.
    EXPECT_EQ(Devices::FirstCharCode(std::string("\0x", 2)), 0);
    EXPECT_EQ(Devices::FirstCharCode("\xE9t\xE9"), 233);  // no sign extension
}

// --- Keyboard hook ------------------------------------------------------------

constexpr uint8_t kScanA = 0x1E;

TEST_F(ToolkitTest, KeyHookSeesPressesAndChainsToTheBios) {
    build();
    const FarPointer biosVector = pc->interrupts().get(0x09).address;
    devices->KeyHookInstall();
    EXPECT_EQ(pc->interrupts().segmentWord(0x09), Devices::kHookSegment);
    EXPECT_EQ(devices->state().savedKeyboardVector, biosVector);
    // A second install that saved the current vector would save the hook itself, and the way to
    // the BIOS would be lost.
    devices->KeyHookInstall();  // a second install changes nothing

    EXPECT_EQ(devices->KeyIsDown(), 0);
    pc->keyboard().keyEvent(kScanA, true, KeyPair{'a', kScanA});
    EXPECT_EQ(devices->KeyIsDown(), -1);
    // The BIOS handler is what puts the key into the buffer, so finding it there shows that the
    // hook passed the interrupt on.
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{'a', kScanA}));
    EXPECT_EQ(pc->keyboard().take(), std::nullopt);  // buffered once, not twice
    pc->keyboard().keyEvent(kScanA, false, KeyPair{'a', kScanA});
    EXPECT_EQ(devices->KeyIsDown(), 0);
    // Leaves the key held, so that the 0 after KeyHookRemove must come from the removal and not
    // from a release.
    pc->keyboard().keyEvent(kScanA, true, KeyPair{'a', kScanA});

    devices->KeyHookRemove();
    EXPECT_EQ(pc->interrupts().get(0x09).address, biosVector);
    EXPECT_EQ(devices->KeyIsDown(), 0);
    EXPECT_EQ(devices->state().savedKeyboardVector.segment, 0);
    // The press made before the removal is still buffered; without this the take() below would
    // return 'a' first.
    pc->keyboard().clear();
    pc->keyboard().keyEvent(kScanA, true, KeyPair{'b', kScanA});
    EXPECT_EQ(devices->KeyIsDown(), 0);  // the hook is out
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{'b', kScanA}));
}

TEST_F(ToolkitTest, KeyHookRemoveLeavesAForeignVector) {
    build();
    devices->KeyHookInstall();
    const FarPointer foreign{0x2400, 0x0010};
    int foreignCalls = 0;
    // Another program takes the vector after the toolkit. Its handler does not pass the interrupt
    // on, so its counter alone tells who was called.
    pc->interrupts().set(0x09, {foreign, [&](Registers&) { ++foreignCalls; }});
    devices->KeyHookRemove();
    // KeyHookRemove must restore the saved vector only while its own is in place; otherwise it
    // would cut off the handler installed later.
    EXPECT_EQ(pc->interrupts().get(0x09).address, foreign);
    pc->keyboard().keyEvent(kScanA, true, KeyPair{'a', kScanA});
    EXPECT_EQ(foreignCalls, 1);
}

TEST_F(ToolkitTest, KeyHookRemoveWithoutInstallChangesNothing) {
    build();
    const FarPointer biosVector = pc->interrupts().get(0x09).address;
    // Nothing has been saved at this point, so writing a saved vector back would disconnect the
    // BIOS keyboard handler.
    devices->KeyHookRemove();
    EXPECT_EQ(pc->interrupts().get(0x09).address, biosVector);
    pc->keyboard().keyEvent(kScanA, true, KeyPair{'a', kScanA});
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{'a', kScanA}));
}

TEST_F(ToolkitTest, KeyHookGoesWhenTheToolkitEnds) {
    build();
    const FarPointer biosVector = pc->interrupts().get(0x09).address;
    devices->KeyHookInstall();
    // Destroys the routines while the machine lives on. The hook has to go with them, or the next
    // key would enter a handler whose object no longer exists.
    devices.reset();
    EXPECT_EQ(pc->interrupts().get(0x09).address, biosVector);
    pc->keyboard().keyEvent(kScanA, true, KeyPair{'a', kScanA});
    EXPECT_EQ(pc->keyboard().take(), (KeyPair{'a', kScanA}));
}

}  // namespace
}  // namespace tamo::testing
