// SPDX-License-Identifier: GPL-2.0-or-later
// tamo-specimen as its users run it: one member drawn from the command line,
// the pages of every member, and the refusals of bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "common/IndexedPng.h"
#include "platform/bios/RomFonts.h"
#include "platform/hardware/Vga.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::kBinDir;
using testing::readPngHeader;
using testing::RunOptions;
using testing::runProcess;
using testing::RunResult;
using testing::TempDir;

// Runs the tamo-specimen program as a child process and judges it by exit status, printed text and
// the files it leaves. Drawing tests turn the written PNG back into colour numbers and compare the
// screen pixel by pixel with one computed from the ROM font tables; the pages test compares with
// the images kept in docs/specimen. Status 0 means done, 1 a file error and 2 a usage error. Each
// test has its own temporary folder, so no run sees another's output.
const fs::path kSpecimen = kBinDir / "tamo-specimen";

// Tests in which a bare argument could be taken for a folder pass their own temporary folder as
// cwd, so that anything written by mistake shows up in its listing.
RunResult specimen(std::vector<std::string> args, const fs::path& cwd = ".") {
    args.insert(args.begin(), kSpecimen.string());
    RunOptions options;
    options.cwd = cwd;
    return runProcess(args, options);
}

// The screenshot as colour numbers, through the default palette it was written with.
std::vector<int> colourNumbers(const fs::path& file) {
    const RgbaImage image = readPngRgba(file);
    Vga vga;
    std::vector<int> out;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // Stays -1 for a colour outside the palette; that equals no expected number from 0 to 15,
        // so the pixel fails its comparison.
        int number = -1;
        // No early exit: if two numbers showed the same colour, the higher one would be returned.
        for (int c = 0; c < 16; ++c) {
            const auto rgb = vga.shownColour(static_cast<uint8_t>(c));
            if (rgb[0] == image.rgba[i] && rgb[1] == image.rgba[i + 1] &&
                rgb[2] == image.rgba[i + 2])
                number = c;
        }
        out.push_back(number);
    }
    return out;
}

TEST(SpecimenTool, DrawsOneMemberAndSaysWhereItEnded) {
    TempDir work;
    const RunResult r = specimen({"draw", "DrawFontText", "AB", "10", "20", "8", "0", "15",
                                  (work.path() / "ab.png").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The pen's end: x is 10 + 2 characters * 8 = 26, and y stays 20 because DY is 0.
    EXPECT_EQ(r.out, "x 26 y 20\n");
    const auto header = readPngHeader(work.path() / "ab.png");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 640u);
    EXPECT_EQ(header->height, 480u);
    EXPECT_EQ(header->colourType, 3);  // indexed
    // Glyph column c of row r of the 8x8 'A' and 'B' at (x+1+c, 20+r) for c = 0..6.
    const auto pixels = colourNumbers(work.path() / "ab.png");
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int want = 0;
            for (int ch = 0; ch < 2; ++ch) {
                // The 11 is X plus the one-pixel offset. At x = 19, y = 20, 'A' gives c = 8 and is
                // skipped, while 'B' gives c = 0, row = 0.
                const int c = x - (11 + 8 * ch), row = y - 20;
                if (c < 0 || c > 6 || row < 0 || row > 7) continue;
                // Eight bytes per glyph, so 'B' (66) starts at byte 528; bit 7 is the leftmost
                // column.
                if ((romfonts::kFont8x8[static_cast<size_t>(('A' + ch) * 8 + row)] >> (7 - c)) & 1)
                    want = 15;
            }
            // ASSERT stops at the first wrong pixel, where EXPECT could report up to 307200 of
            // them.
            ASSERT_EQ(pixels[static_cast<size_t>(y * 640 + x)], want) << x << "," << y;
        }
}

TEST(SpecimenTool, TablesItHandsTheDirectRoutines) {
    TempDir work;
    // FastText16 gets the ROM 8x16 table; FastText24 a 16x24 table whose row r
    // is row 2r/3 of the 8x16 glyph, each column doubled.
    struct Case {
        const char* member;
        int rows, width;
    } cases[] = {{"FastText16", 16, 8}, {"FastText24", 24, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const fs::path out = work.path() / (std::string(c.member) + ".png");
        const RunResult r =
            specimen({"draw", c.member, "g", "100", "50", "16", "-2", "12", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // One character moves the pen by DX 16 and DY -2, from (100, 50) to (116, 48). The step
        // follows the drawing, so the glyph itself is expected at row 50.
        EXPECT_EQ(r.out, "x 116 y 48\n");
        const auto pixels = colourNumbers(out);
        int painted = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // Unlike DrawFontText above, the glyph starts exactly at X, with no extra column.
                const int col = x - 100, row = y - 50;
                bool set = false;
                if (col >= 0 && col < c.width && row >= 0 && row < c.rows) {
                    // Three screen rows cover two font rows: 0, 1, 2 read 0, 0, 1, and the last,
                    // 23, reads 46 / 3 = 15, still inside the glyph.
                    const int fontRow = c.rows == 24 ? 2 * row / 3 : row;
                    const int glyphColumn = c.width == 16 ? col / 2 : col;
                    set = (romfonts::kFont8x16[static_cast<size_t>('g' * 16 + fontRow)] >>
                           (7 - glyphColumn)) &
                          1;
                }
                painted += set;
                ASSERT_EQ(pixels[static_cast<size_t>(y * 640 + x)], set ? 12 : 0) << x << "," << y;
            }
        // Without this, a blank glyph in the table would match a blank screen and the test would
        // pass with nothing drawn.
        EXPECT_GT(painted, 0);
    }
}

TEST(SpecimenTool, RefusesWhatItCannotRun) {
    TempDir work;
    const std::string out = (work.path() / "x.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // A part of the message, not all of it. The counts in it leave out the output path: in
        // TooFewFurther only the "5" follows DY, hence "not 1".
        const char* says;
    } cases[] = {
        {"NothingGiven", {}, "no folder or command"},
        {"UnknownMember",
         {"draw", "DrawFont15Text", "a", "1", "2", "3", "4", "5", out},
         "no member named DrawFont15Text"},
        {"TooFewFurther",
         {"draw", "DrawFont14Outline", "a", "1", "2", "3", "4", "5", out},
         "takes 4 arguments after DY (colour colour2 sx sy), not 1"},
        {"TooManyFurther",
         {"draw", "DrawFontText", "a", "1", "2", "3", "4", "5", "6", out},
         "takes 1 argument after DY (colour), not 2"},
        {"NoOutput", {"draw", "DrawFontText", "a", "1", "2"}, "draw takes MEMBER"},
        {"AboveSixteenBits",
         {"draw", "DrawFontText", "a", "65536", "2", "3", "4", "5", out},
         "X does not fit in 16 bits: 65536"},
        {"BelowSixteenBits",
         {"draw", "DrawFontText", "a", "1", "-32769", "3", "4", "5", out},
         "Y does not fit in 16 bits: -32769"},
        {"NotANumber",
         {"draw", "DrawFont14Filled", "a", "1", "2", "3", "4", "5", "1x", "3", out},
         "sx is not a number: 1x"},
        {"ListTakesNothing", {"list", "more"}, "list takes no arguments"},
        {"TwoFolders", {"a", "b"}, "give one folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = specimen(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // One line that points to the help.
        EXPECT_TRUE(r.err.starts_with("tamo-specimen: ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("; see tamo-specimen --help\n")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // All cases share this path, so a refusal must come before the output file is created.
        EXPECT_FALSE(fs::exists(out));
    }
    // Both ends of the range are one word.
    const RunResult wide =
        specimen({"draw", "DrawFontText", "", "65535", "-32768", "0", "0", "1", out});
    EXPECT_EQ(wide.status, 0) << wide.err;
    // 65535 comes back as -1, the same 16 bits read as signed. The empty text leaves the pen where
    // it started.
    EXPECT_EQ(wide.out, "x -1 y -32768\n");
    const RunResult help = specimen({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("floor(2r/3)"), std::string::npos);
}

// Options are options, never a folder for the pages: --version answers, one
// it does not know is a usage error, and neither writes anything. A folder
// whose name starts with - comes after --.
TEST(SpecimenTool, OptionsAreNeverTakenForTheFolder) {
    TempDir work;
    const RunResult version = specimen({"--version"}, work.path());
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("tamo-specimen ") + TAMO_PROJECT_VERSION + "\n");
    for (const char* option : {"-v", "--bogus", "--pages"}) {
        SCOPED_TRACE(option);
        const RunResult r = specimen({option}, work.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tamo-specimen: unknown option '" + std::string(option) +
                             "'; see tamo-specimen --help\n");
        EXPECT_EQ(r.out, "");
    }
    const RunResult extra = specimen({"--version", "x"}, work.path());
    EXPECT_EQ(extra.status, 2);
    // Must come before the next run, which does create a folder. The front() is evaluated only on
    // failure, when the list has an entry.
    EXPECT_TRUE(work.names().empty()) << work.names().front();
    const RunResult dashed = specimen({"--", "-pages"}, work.path());
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_TRUE(fs::exists(work.path() / "-pages" / "page-01.png"));
}

// A file error names the path and says why, as the other tools do, never the
// library's own wording of it.
TEST(SpecimenTool, AFileErrorNamesThePathAndWhy) {
    TempDir work;
    // A plain file where a folder is needed makes every path below it fail, even for root, which a
    // permission bit would not.
    work.write("file", "not a folder");
    const std::string under = (work.path() / "file" / "sub").string();
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{under}, "tamo-specimen: " + under + ": Not a directory\n"},
        {{"draw", "DrawFontText", "a", "1", "2", "3", "4", "5", under + "/x.png"},
         "tamo-specimen: " + under + "/x.png: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const RunResult r = specimen(c.args, work.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with(c.said)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find("filesystem error"), std::string::npos) << r.err;
    }
    // Neither failed run may leave anything beside the file the test put there.
    EXPECT_EQ(work.names(), std::vector<std::string>{"file"});
}

TEST(SpecimenTool, PagesOfEveryMemberAreTheOnesInTheDocs) {
    TempDir work;
    const RunResult r = specimen({(work.path() / "pages").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(work.path() / "pages"))
        written.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(written.begin(), written.end());
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(r.out, std::to_string(written.size()) + " pages written to " +
                         (work.path() / "pages").string() + "\n");
    // The README shows these pages: they must be what the tool draws today.
    const fs::path docs = fs::path(TAMO_SOURCE_DIR) / "docs" / "specimen";
    std::vector<std::string> committed;
    for (const auto& e : fs::directory_iterator(docs))
        committed.push_back(e.path().filename().string());
    std::sort(committed.begin(), committed.end());
    // Catches pages missing from the docs as well as stale ones left there. EXPECT lets the
    // page-by-page check below still run.
    EXPECT_EQ(written, committed);
    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        const auto header = readPngHeader(work.path() / "pages" / name);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->width, 640u);
        EXPECT_EQ(header->height, 480u);
        EXPECT_EQ(header->colourType, 3);
        // A page without a committed counterpart has already failed the list comparison, and there
        // is nothing to read for it.
        if (fs::exists(docs / name)) {
            // Compares colours rather than file bytes, so a different PNG compression of the same
            // picture is no difference.
            EXPECT_EQ(colourNumbers(work.path() / "pages" / name), colourNumbers(docs / name))
                << "regenerate docs/specimen with build/bin/tamo-specimen docs/specimen";
        }
    }
}

}  // namespace
}  // namespace tamo
