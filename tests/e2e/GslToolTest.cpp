// SPDX-License-Identifier: GPL-2.0-or-later
// The built tamo-gsl: pictures out and back in byte for byte, and every kind of
// bad input refused with exit status 1, a message, and no output file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/IndexedPng.h"
#include "common/Word16.h"
#include "libfile/GslFormat.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::readFile;
using testing::RunResult;
using testing::runTamoGsl;
using testing::TempDir;
using testing::writeBytes;

// Builds a w by h image whose pixels all come from the 16 default colours, so pack can take it.
// The pixel at row-order index i is (i * seed + i / w) % 16, where i / w is the row number; with w
// 4 and seed 1 the rows begin 0, 5 and 10. The shift from row to row makes a swapped or skewed row
// show up in a comparison.
IndexedImage defaultColoured(int w, int h, int seed) {
    IndexedImage image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h; ++i)
        image.pixels.push_back(static_cast<uint8_t>((i * seed + i / w) % 16));
    image.palette.assign(gsl::kDefaultColours.begin(), gsl::kDefaultColours.end());
    return image;
}

// Gives each test an empty work folder inside a temporary one. The tool runs with that folder as
// its current directory, so the relative names in arguments and messages match what at() builds.
// Tests that pack from inside an extracted folder write to "../again.gsl", which lands back in the
// work folder.
class GslTool : public ::testing::Test {
protected:
    fs::path work() const { return temp_.path() / "work"; }
    fs::path at(const std::string& name) const { return work() / name; }
    void SetUp() override { fs::create_directory(work()); }

    // The folder's names after a run: no temporary file may be left.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(work())) out.push_back(e.path().filename());
        // Directory iteration has no fixed order, so the names are sorted before two listings can
        // be compared with ==.
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir temp_;
};

// Packs four kinds of entry, checks the listing, extracts them all, then packs the extracted files
// in the order that ORDER gives. The second library must equal the first byte for byte, so names,
// order, offsets and padding all have to survive the trip.
TEST_F(GslTool, ExtractThenPackGivesTheSameBytes) {
    // Pictures whose widths are not multiples of 8, a text entry, a PCX header,
    // and a raw file, in an order that is not alphabetical.
    writeIndexedPng(at("israel1.gmp.png"), defaultColoured(169, 30, 3));
    writeIndexedPng(at("ville.gmp.png"), defaultColoured(9, 8, 5));
    // The first two bytes hold the item count, low byte first. An entry of 2 items starts with 3
    // records of 66 bytes, one more than its items, so 198 bytes of records are followed by 21
    // bytes of text, 219 in all.
    std::vector<uint8_t> text(66 * 3 + 1 + 20, 'x');
    text[0] = 2, text[1] = 0;
    writeBytes(at("help.txt"), text);
    std::vector<uint8_t> pcx(128 + 16, 0);
    // Bytes 8 and 10 are the last column and row, not sizes: 63 and 31 make a 64x32 picture. With
    // one bit a pixel, the 64 pixels take the 8 bytes a plane line stored at byte 66.
    pcx[0] = 0x0A, pcx[2] = 1, pcx[8] = 63, pcx[10] = 31;
    pcx[3] = 1, pcx[65] = 4, pcx[66] = 8;
    writeBytes(at("full.pcx"), pcx);

    RunResult r = runTamoGsl(
        work(), {"pack", "tamo.gsl", "ville.gmp.png", "help.txt", "israel1.gmp.png", "full.pcx"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> packed = readBytes(at("tamo.gsl"));

    r = runTamoGsl(work(), {"list", "tamo.gsl"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Name, length, offset, then what the entry holds.
    const int israelBytes = 4 + 30 * 4 * 22;
    // The data starts after the 2-byte count and four 20-byte records, at 82. A picture takes 4
    // bytes plus height * 4 planes * width rounded up to whole bytes: 9x8 gives 4 + 8 * 4 * 2 =
    // 68, so the next entry is at 150, and 219 bytes later comes 369. For a width of 169 each
    // plane line takes 22 bytes.
    const std::vector<std::vector<std::string>> expected = {
        {"VILLE.GMP", "68", "82", "picture 9x8"},
        {"HELP.TXT", "219", "150", "text entry of 2 items"},
        {"ISRAEL1.GMP", std::to_string(israelBytes), "369", "picture 169x30"},
        {"FULL.PCX", "144", std::to_string(369 + israelBytes), "PCX 64x32, 4 planes of 1 bit"},
    };
    std::vector<std::vector<std::string>> listed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // The first three columns hold no spaces and can be read with >>. The description does
        // hold spaces, so the rest of the line is taken whole as a fourth field once std::ws has
        // skipped the padding.
        std::vector<std::string> row(3);
        fields >> row[0] >> row[1] >> row[2] >> std::ws;
        row.emplace_back();
        std::getline(fields, row.back());
        listed.push_back(row);
    }
    EXPECT_EQ(listed, expected);

    r = runTamoGsl(work(), {"extract", "tamo.gsl", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("out/ORDER")), "ville.gmp.png\nhelp.txt\nisrael1.gmp.png\nfull.pcx\n");
    EXPECT_EQ(readBytes(at("out/help.txt")), text);
    // Compares decoded pixels rather than file bytes, since two PNG files of the same picture may
    // be compressed differently.
    EXPECT_EQ(readPngRgba(at("out/israel1.gmp.png")).rgba, readPngRgba(at("israel1.gmp.png")).rgba);

    // The second pack runs inside the extracted folder, so the lines of ORDER serve as arguments
    // unchanged and no folder name gets into them.
    std::vector<std::string> args = {"pack", "../again.gsl"};
    std::istringstream order(readFile(at("out/ORDER")));
    for (std::string line; std::getline(order, line);) args.push_back(line);
    r = runTamoGsl(at("out"), args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(at("again.gsl")), packed);
}

// The library the build packs from assets/pictures comes back byte for byte.
TEST_F(GslTool, TheBuiltLibraryComesBackByteForByte) {
    const fs::path built = fs::path(TAMO_BIN_DIR) / "tamo.gsl";
    ASSERT_TRUE(fs::exists(built)) << built;
    RunResult r = runTamoGsl(work(), {"extract", built.string(), "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;  // laid out as pack lays it out
    std::vector<std::string> args = {"pack", "../again.gsl"};
    std::istringstream order(readFile(at("out/ORDER")));
    for (std::string line; std::getline(order, line);) {
        EXPECT_TRUE(line.ends_with(".gmp.png")) << line << " is not a picture";
        args.push_back(line);
    }
    // The first two arguments are the command and the library, so more than two means that ORDER
    // listed at least one picture.
    ASSERT_GT(args.size(), 2u);
    r = runTamoGsl(at("out"), args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(at("again.gsl")), readBytes(built));
}

// Checks that entry names are found whatever their case, and that the shown picture has the pixels
// of the PNG it was packed from.
TEST_F(GslTool, ExtractByNameAndShowWriteTheEntryAsTheScreenHasIt) {
    const IndexedImage flag = defaultColoured(90, 60, 7);
    writeIndexedPng(at("ISRDEGEL.gmp.png"), flag);
    writeBytes(at("notes"), {1, 2, 3});
    ASSERT_EQ(runTamoGsl(work(), {"pack", "lib.gsl", "ISRDEGEL.gmp.png", "notes"}).status, 0);

    RunResult r = runTamoGsl(work(), {"show", "lib.gsl", "isrdegel.gmp", "flag.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> png = readBytes(at("flag.png"));
    // Guards the two reads below. In a PNG the 8-byte signature, the chunk's length and type, and
    // the width and height take bytes 0 to 23, so the bit depth is byte 24 and the colour type
    // byte 25.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 3);  // indexed
    EXPECT_EQ(readPngRgba(at("flag.png")).rgba, readPngRgba(at("ISRDEGEL.gmp.png")).rgba);

    r = runTamoGsl(work(), {"extract", "lib.gsl", "one", "ISRDEGEL.GMP"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(at("one"))) written.push_back(e.path().filename());
    // Naming entries extracts just those, and the folder then holds no ORDER file, unlike after a
    // full extract.
    EXPECT_EQ(written, std::vector<std::string>{"isrdegel.gmp.png"});
}

// One refused command line. The text in `what` also becomes the test's name, so it must be unique
// and made of letters and digits. The status is 1 for bad input and 2 for a badly formed command
// line.
struct BadRun {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> mentions;  // in the message, in this order
    int status;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name with it, so it has
// to stay in the namespace of BadRun.
void PrintTo(const BadRun& c, std::ostream* os) {
    *os << c.what;
}

// Lays out every good and damaged input in a fresh folder before each case, so a case only has to
// name the files it uses. The damaged libraries are made by patching bytes of valid ones, which
// ties the indices below to the directory layout: a 2-byte count, then 20-byte records with the
// name at +0, the length at +12 and the offset at +16, low byte first.
class GslToolRefuses : public GslTool, public ::testing::WithParamInterface<BadRun> {
protected:
    void SetUp() override {
        GslTool::SetUp();
        // The directory ends at 2 + 3 * 20 = 62. A.GMP takes 8 bytes at 62, B 5 bytes at 70 and C
        // 1 byte at 75, so the file is 76 bytes long. The patches below rely on these positions.
        const std::vector<uint8_t> lib = gsl::buildLibrary(
            {{"A.GMP", gsl::encodePicture({3, 1, {1, 2, 3}})}, {"B", {7, 7, 7, 7, 7}}, {"C", {1}}});
        writeBytes(at("good.gsl"), lib);
        // 31 bytes: the count, the first record and 9 bytes of the second, so the file ends inside
        // a record.
        writeBytes(at("cut.gsl"), std::vector<uint8_t>(lib.begin(), lib.begin() + 2 + 20 + 9));
        std::vector<uint8_t> beyond = lib;
        // Nine records would need 2 + 9 * 20 = 182 bytes, while the file is cut to the 62 bytes of
        // its three real records.
        beyond[0] = 9;
        beyond.resize(2 + 3 * 20);
        writeBytes(at("beyond.gsl"), beyond);
        std::vector<uint8_t> outside = lib;
        // The third record starts at 2 + 40. Its offset goes from 75 to 240, past the end of the
        // 76-byte file.
        outside[2 + 40 + 16] = 0xF0;  // C's offset
        writeBytes(at("outside.gsl"), outside);
        std::vector<uint8_t> misfit = lib;
        // Bytes 62 to 71 still lie inside the file, so the directory itself is sound. The refusal
        // has to come from comparing the length 10 with the 8 bytes that a 3x1 picture takes.
        misfit[2 + 12] = 10;  // A.GMP's length now covers B as well
        writeBytes(at("misfit.gsl"), misfit);

        // Colour 5 shows #010203 and only pixel (2, 1) uses it.
        IndexedImage odd = defaultColoured(4, 3, 1);
        // The pattern already uses colour 5 at pixel (0, 1), where i is 4 and 4 + 1 = 5. Clearing
        // it first leaves (2, 1), set below, as the one offending pixel, so the message can be
        // checked for exact coordinates.
        for (uint8_t& p : odd.pixels) p = p == 5 ? 0 : p;
        odd.palette[5] = {1, 2, 3};
        odd.pixels[1 * 4 + 2] = 5;
        writeIndexedPng(at("odd.gmp.png"), odd);
        writeIndexedPng(at("ok.gmp.png"), defaultColoured(4, 3, 1));
        // Without ".png" the name has 13 characters, one more than the 12-byte name field of a
        // record can hold.
        writeIndexedPng(at("thirteenchars.png"), defaultColoured(2, 2, 1));
        // Needs a file system that tells upper from lower case, since it must exist beside
        // ok.gmp.png. As entry names both become OK.GMP.
        writeIndexedPng(at("OK.GMP.PNG"), defaultColoured(2, 2, 1));
        writeBytes(at("fake.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
        writeBytes(at("toolongname12"), {1});
        writeBytes(at("raw.gmp"), {1, 2, 3});
        // 4 + 210 * 4 * 80 = 67,204 bytes, above the limit of 65,535. The same picture is offered
        // raw here, as a PNG below, and inside a library, so that each way in has to apply the
        // limit.
        writeBytes(at("big.gmp"), gsl::encodePicture({640, 210, std::vector<uint8_t>(640 * 210)}));
        // A valid library of no entries. It is the target of a pack that must fail, after which
        // its two bytes have to be unchanged.
        writeBytes(at("existing.gsl"), {0, 0});
        writeIndexedPng(at("big.gmp.png"), defaultColoured(640, 210, 1));  // 67,204 bytes
        // Built directly because pack refuses this picture; it lets show meet an oversized entry
        // that is already in a library.
        writeBytes(
            at("huge.gsl"),
            gsl::buildLibrary({{"BIG.GMP", gsl::encodePicture(gsl::Pixels{
                                               640, 210, std::vector<uint8_t>(640 * 210)})}}));
        // Extracted as x.png, this raw entry would be read by pack as a picture and its ".png"
        // dropped from the name, so the extract is refused instead.
        writeBytes(at("pngname.gsl"), gsl::buildLibrary({{"X.PNG", {1, 2, 3}}}));
        // As a path this name would lead out of the destination folder, so extract has to refuse
        // it before it writes anything.
        writeBytes(at("slash.gsl"), gsl::buildLibrary({{"../ESCAPE", {1}}}));
        writeBytes(at("lower.gsl"), gsl::buildLibrary({{"abc", {1}, true}}));
        // Both entries would be written to the same file, and one would be lost.
        writeBytes(at("twice.gsl"), gsl::buildLibrary({{"T", {1}}, {"T", {2}}}));

        // The count says 20 but only 13 records come before the data.
        std::vector<gsl::Entry> thirteen;
        // Thirteen entries of 12 bytes make a file of 2 + 260 + 156 = 418 bytes. The 20 records
        // claimed below end at 402, inside the file, so a check against the file size alone does
        // not catch the count. Record 14 would start at 262, where the data of E1.GMP begins, and
        // this overlap is what the message has to report.
        for (int i = 1; i <= 13; ++i) {
            thirteen.push_back({"E" + std::to_string(i) + ".GMP",
                                std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0x7F, 0x82}});
        }
        std::vector<uint8_t> counted20 = gsl::buildLibrary(thirteen);
        counted20[0] = 20;
        writeBytes(at("count20.gsl"), counted20);
        std::vector<uint8_t> control =
            gsl::buildLibrary({{std::string("BAD\x01\0", 5), {1}, true}});
        // The highest byte of the 32-bit length; 0x80 sets its sign bit. The name above is given
        // with its size of 5 so that the zero byte after \x01 stays part of it.
        control[2 + 12 + 3] = 0x80;  // a negative length
        writeBytes(at("control.gsl"), control);
        std::vector<uint8_t> items(66 * 3 + 1, 0);
        items[0] = 2;
        std::vector<uint8_t> noPlanes(130, 0);
        // Byte 65, the number of planes, stays 0 while the other fields are filled in, so the
        // refusal comes from that field.
        noPlanes[0] = 0x0A, noPlanes[2] = 1, noPlanes[3] = 1, noPlanes[66] = 2;
        std::vector<uint8_t> palette256(200, 0);  // 8 bits a pixel, too short for its palette
        palette256[0] = 0x0A, palette256[2] = 1, palette256[3] = 8, palette256[65] = 1;
        palette256[66] = 1;
        writeBytes(at("kinds.gsl"),
                   gsl::buildLibrary({{"ITEMS.TXT", items},
                                      {"HELLO", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r'}},
                                      {"VGA.PCX", palette256}}));
        writeBytes(at("flat.pcx"), noPlanes);
        const std::string badSource = "tamo-gsl text entry\nrecord 0: 1\n";
        writeBytes(at("bad.layout"), std::vector<uint8_t>(badSource.begin(), badSource.end()));
        // One byte short of the 766 that an icon file of one 32x32 image of 4 bits takes.
        writeBytes(at("short.ico"), std::vector<uint8_t>(765, 0));
        // No writer ever comes: a plain open of one would wait for ever.
        for (const char* fifo : {"fifo.gsl", "fifo.png", "fifo.layout", "fifo", "fifo.ico"})
            ASSERT_EQ(::mkfifo(at(fifo).c_str(), 0644), 0);
        fs::create_directory(at("folder.gsl"));
        // Has to come last: a file made after this snapshot would look like something the tool
        // left behind.
        before_ = names();
    }
    std::vector<std::string> before_;
};

// Runs one command line and checks its status, its message and the folder. Output names such as
// x.png, new.gsl and dir are not among the files made by SetUp, so a partial output, or a
// temporary file beside it, changes the list of names.
TEST_P(GslToolRefuses, WithAMessageAndNoOutput) {
    const BadRun& c = GetParam();
    const RunResult r = runTamoGsl(work(), c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("tamo-gsl: ", 0), 0u) << r.err;
    // The search for each text starts after the end of the previous match, which checks their
    // order as well. After a miss the position stays where it was, so one missing text does not
    // make the later ones fail too.
    size_t from = 0;
    for (const std::string& m : c.mentions) {
        const size_t found = r.err.find(m, from);
        EXPECT_NE(found, std::string::npos) << "'" << m << "' not in: " << r.err;
        if (found != std::string::npos) from = found + m.size();
    }
    EXPECT_EQ(names(), before_);
    EXPECT_EQ(readBytes(at("existing.gsl")), (std::vector<uint8_t>{0, 0}));
    // Names read from files never bring their raw bytes into a message.
    for (unsigned char c : r.err) {
        // Printable ASCII and line ends only. The entry named with bytes 1 and 0 shows the rule at
        // work: its message has to spell them \x01 and \x00.
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " in: " << r.err;
    }
}

// Where a pack or extract case names several files or entries, the good ones usually come first,
// so the failure comes after some input has already been accepted and the checks on leftovers have
// something to find.
INSTANTIATE_TEST_SUITE_P(
    Cases, GslToolRefuses,
    ::testing::Values(
        BadRun{"missingLibrary", {"list", "absent.gsl"}, {"absent.gsl"}, 1},
        BadRun{"truncatedLibrary", {"list", "cut.gsl"}, {"cut.gsl", "cut short"}, 1},
        BadRun{"countBeyondTheFile",
               {"show", "beyond.gsl", "A.GMP", "x.png"},
               {"beyond.gsl", "goes beyond the file"},
               1},
        BadRun{"entryOutsideTheFile",
               {"extract", "outside.gsl", "dir"},
               {"outside.gsl", "(C) lies outside the file"},
               1},
        BadRun{"showAnEntryThatIsNoPicture",
               {"show", "misfit.gsl", "a.gmp", "x.png"},
               {"A.GMP", "not a picture", "10 bytes", "3x1", "takes 8"},
               1},
        BadRun{"listAPictureEntryThatIsNoPicture",
               {"list", "misfit.gsl"},
               {"misfit.gsl", "A.GMP", "named as a picture", "10 bytes", "3x1", "takes 8"},
               1},
        BadRun{"extractAPictureEntryThatIsNoPicture",
               {"extract", "misfit.gsl", "dir", "B", "A.GMP"},
               {"misfit.gsl", "A.GMP", "named as a picture", "10 bytes"},
               1},
        BadRun{"packARawPictureFileThatIsNoPicture",
               {"pack", "new.gsl", "ok.gmp.png", "raw.gmp"},
               {"raw.gmp", "RAW.GMP", "named as a picture", "3 bytes"},
               1},
        BadRun{"showAnUnknownEntry", {"show", "good.gsl", "Z", "x.png"}, {"no entry named Z"}, 1},
        BadRun{"extractAnUnknownEntry",
               {"extract", "good.gsl", "dir", "B", "Z"},
               {"no entry named Z"},
               1},
        BadRun{"packAPixelOutsideThePalette",
               {"pack", "existing.gsl", "ok.gmp.png", "odd.gmp.png"},
               {"odd.gmp.png", "pixel (2, 1)", "#010203"},
               1},
        BadRun{"packANameTooLong",
               {"pack", "new.gsl", "thirteenchars.png"},
               {"thirteenchars.png", "THIRTEENCHARS", "longer than 12"},
               1},
        BadRun{"packARawNameTooLong",
               {"pack", "new.gsl", "toolongname12"},
               {"toolongname12", "longer than 12"},
               1},
        BadRun{"packTwoFilesOfOneName",
               {"pack", "new.gsl", "ok.gmp.png", "OK.GMP.PNG"},
               {"OK.GMP.PNG", "OK.GMP", "already taken", "ok.gmp.png"},
               1},
        BadRun{"packAFilePretendingToBePng",
               {"pack", "new.gsl", "fake.png"},
               {"fake.png", "not a PNG"},
               1},
        BadRun{"packAPictureTooLargeToLoad",
               {"pack", "new.gsl", "big.gmp.png"},
               {"big.gmp.png", "67204 bytes", "at most 65535"},
               1},
        BadRun{"showAPictureTooLargeToLoad",
               {"show", "huge.gsl", "big.gmp", "x.png"},
               {"BIG.GMP", "67204 bytes", "at most 65535"},
               1},
        BadRun{"packARawPictureTooLargeToLoad",
               {"pack", "new.gsl", "big.gmp"},
               {"big.gmp", "67204 bytes", "at most 65535"},
               1},
        BadRun{"extractARawEntryNamedLikeAPng",
               {"extract", "pngname.gsl", "dir"},
               {"X.PNG", "would not come back under its own name"},
               1},
        BadRun{"extractAnEntryNamedOutOfItsFolder",
               {"extract", "slash.gsl", "dir"},
               {"../ESCAPE", "cannot be a file name"},
               1},
        BadRun{"extractALowerCaseEntry",
               {"extract", "lower.gsl", "dir"},
               {"abc", "would not come back"},
               1},
        BadRun{"extractTwoEntriesOfOneName",
               {"extract", "twice.gsl", "dir"},
               {"entry T appears twice"},
               1},
        BadRun{"packAMissingFile", {"pack", "new.gsl", "ok.gmp.png", "gone"}, {"gone"}, 1},
        BadRun{"aCountBeyondTheRecords",
               {"list", "count20.gsl"},
               {"count20.gsl", "the directory ends after 13 of 20 entries", "record 14", "E1.GMP"},
               1},
        BadRun{"aNameWithControlBytes",
               {"list", "control.gsl"},
               {"entry 1 (BAD\\x01\\x00)", "negative length"},
               1},
        BadRun{"showATextEntry",
               {"show", "kinds.gsl", "items.txt", "x.png"},
               {"ITEMS.TXT", "is not a picture", "looks like a text entry of 2 items"},
               1},
        BadRun{"showBytesOfNoKind",
               {"show", "kinds.gsl", "hello", "x.png"},
               {"HELLO", "is not a picture", "look like no picture, PCX or text entry",
                "68 65 6C 6C 6F"},
               1},
        BadRun{"showAPcxTheReaderRefuses",
               {"show", "kinds.gsl", "vga.pcx", "x.png"},
               {"VGA.PCX", "ShowFullScreenPicture refuses it (status 4"},
               1},
        BadRun{"packAPcxOfNoPlanes",
               {"pack", "new.gsl", "flat.pcx"},
               {"flat.pcx", "not a PCX the full-screen reader draws", "0 planes"},
               1},
        BadRun{"packABadTextSource",
               {"pack", "new.gsl", "bad.layout"},
               {"bad.layout", "not a text entry source", "line 2", "word 1"},
               1},
        BadRun{"iconOfTheWrongSize",
               {"icon", "short.ico", "x.png"},
               {"short.ico", "result -1", "765"},
               1},
        BadRun{"iconMissing", {"icon", "gone.ico", "x.png"}, {"gone.ico", "result -1"}, 1},
        BadRun{"iconMissingArguments", {"icon", "short.ico"}, {"icon takes"}, 2},
        BadRun{"listAFifo", {"list", "fifo.gsl"}, {"fifo.gsl is a FIFO, not a regular file"}, 1},
        BadRun{"extractAFifo",
               {"extract", "fifo.gsl", "dir"},
               {"fifo.gsl is a FIFO, not a regular file"},
               1},
        BadRun{"showAFifo",
               {"show", "fifo.gsl", "A.GMP", "x.png"},
               {"fifo.gsl is a FIFO, not a regular file"},
               1},
        BadRun{"listAFolder",
               {"list", "folder.gsl"},
               {"folder.gsl is a folder, not a regular file"},
               1},
        BadRun{"packAFifoPng",
               {"pack", "new.gsl", "ok.gmp.png", "fifo.png"},
               {"fifo.png is a FIFO, not a regular file"},
               1},
        BadRun{"packAFifoLayout",
               {"pack", "new.gsl", "fifo.layout"},
               {"fifo.layout is a FIFO, not a regular file"},
               1},
        BadRun{
            "packARawFifo", {"pack", "new.gsl", "fifo"}, {"fifo is a FIFO, not a regular file"}, 1},
        BadRun{"iconOfAFifo",
               {"icon", "fifo.ico", "x.png"},
               {"fifo.ico is a FIFO, not a regular file"},
               1},
        BadRun{"noCommand", {}, {"no command"}, 2},
        BadRun{"unknownCommand", {"unpack", "good.gsl"}, {"unknown command unpack"}, 2},
        BadRun{"missingArguments", {"show", "good.gsl", "A.GMP"}, {"show takes"}, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// tamo-gsl under the limits `limits` sets up in sh (ulimit), SIGXFSZ ignored
// so that a write past the file-size limit fails as a full disk's would.
RunResult runTamoGslLimited(const fs::path& cwd, const std::string& limits,
                            const std::vector<std::string>& args) {
    // sh takes the word after the script as $0 and the rest as "$@", so the arguments reach the
    // tool without being split or expanded. The && keeps the tool from running unlimited if ulimit
    // fails. An ignored signal stays ignored across exec, and exec puts the tool in the shell's
    // place, so the status returned is the tool's own.
    std::vector<std::string> argv{"sh", "-c", "trap '' XFSZ; " + limits + " && exec \"$0\" \"$@\"",
                                  (testing::kBinDir / "tamo-gsl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::RunOptions options;
    options.cwd = cwd;
    return testing::runProcess(argv, options);
}

// Makes extract fail on its last entry for three kinds of destination: a new folder, an existing
// one, and one whose parent folders do not exist either. Each time the work folder must be as it
// was before.
TEST_F(GslTool, AnExtractThatFailsHalfWayLeavesNothingOfItself) {
    // Small pictures first, then an entry larger than any file may be.
    std::vector<gsl::Entry> entries;
    entries.reserve(5);
    for (int i = 0; i < 4; ++i)
        entries.push_back({"P" + std::to_string(i) + ".GMP",
                           gsl::encodePicture({8, 8, std::vector<uint8_t>(64, 3)})});
    // The limit of 100 blocks is at most 102,400 bytes, whether the shell counts 512 or 1,024 to a
    // block. The four pictures take 36 bytes each in the library and this entry 200,000, so it is
    // the one that cannot be written. The library is written by the test itself, which has no
    // limit.
    entries.push_back({"LAST", std::vector<uint8_t>(200'000, 7)});
    writeBytes(at("lib.gsl"), gsl::buildLibrary(entries));
    fs::create_directory(at("old"));
    // Shares its name with the first picture's output. If extract wrote straight into the folder,
    // this byte would be gone by the time the last entry fails.
    writeBytes(at("old/p0.gmp.png"), {1});
    writeBytes(at("old/mine"), {2});
    const std::vector<std::string> before = names();
    for (const char* dir : {"new", "old", "deep/er/new"}) {
        SCOPED_TRACE(dir);
        const RunResult r = runTamoGslLimited(work(), "ulimit -f 100", {"extract", "lib.gsl", dir});
        EXPECT_EQ(r.status, 1) << r.err;
        // The message has to name the file under the destination the user gave, not under a
        // temporary folder the data may pass through.
        EXPECT_EQ(r.err, "tamo-gsl: " + std::string(dir) + "/last: cannot write: File too large\n");
        EXPECT_EQ(names(), before);
        std::vector<std::string> old;
        for (const auto& e : fs::directory_iterator(at("old"))) old.push_back(e.path().filename());
        std::sort(old.begin(), old.end());
        EXPECT_EQ(old, (std::vector<std::string>{"mine", "p0.gmp.png"}));
        EXPECT_EQ(readBytes(at("old/p0.gmp.png")), std::vector<uint8_t>{1});
    }
    // Without the limit the same run puts everything in place.
    ASSERT_EQ(runTamoGsl(work(), {"extract", "lib.gsl", "old"}).status, 0);
    EXPECT_EQ(readBytes(at("old/last")), std::vector<uint8_t>(200'000, 7));
    // This file is in the folder but not in the library, so a successful extract must leave it
    // alone while it replaces p0.gmp.png.
    EXPECT_EQ(readBytes(at("old/mine")), std::vector<uint8_t>{2});
    EXPECT_EQ(readPngRgba(at("old/p0.gmp.png")).width, 8);
}

// Hand-builds a full-screen PCX so that the expected pixels are known, and points TMPDIR at a
// plain file so that making a temporary folder there would fail.
TEST_F(GslTool, AShownPcxEntryIsReadFromTheLibraryWithNoTemporaryCopy) {
    std::vector<uint8_t> pcx(128, 0);
    // The last column is 0x027F = 639 and the last row 0x01DF = 479, each stored low byte first,
    // which gives 640x480. A plane line of 640 pixels takes 80 bytes.
    pcx[0] = 0x0A, pcx[2] = 1, pcx[3] = 1, pcx[8] = 0x7F, pcx[9] = 2, pcx[10] = 0xDF, pcx[11] = 1;
    pcx[65] = 4, pcx[66] = 80;
    pcx[16 + 3 * 1] = 0xFC;  // colour 1 is red
    // Each row: plane 0 sets its first 8 pixels, planes 1 to 3 nothing (80 bytes a plane line).
    for (int y = 0; y < 480; ++y) {
        // Run-length pairs: 0xC0 plus a count of up to 63, then the value. 0xFF must be written as
        // a run of 1, because a byte of 0xC0 or more would itself be read as a count. The line
        // adds up to 1 + 63 + 16 = 80 bytes, and the other planes to 63 + 17 = 80.
        pcx.insert(pcx.end(), {0xC1, 0xFF, 0xC0 + 63, 0x00, 0xC0 + 16, 0x00});
        for (int plane = 1; plane < 4; ++plane)
            pcx.insert(pcx.end(), {0xC0 + 63, 0x00, 0xC0 + 17, 0x00});
    }
    // A name the program's lookup would never take, in a folder of its own.
    fs::create_directory(at("lib"));
    writeBytes(at("lib/pictures.v2"), gsl::buildLibrary({{"FULL.PCX", pcx}}));
    // No temporary folder can be made: TMPDIR names a plain file.
    writeBytes(at("tmp"), {0});
    const std::vector<std::string> before = names();
    testing::RunOptions options;
    options.cwd = work();
    options.env["TMPDIR"] = at("tmp").string();
    const RunResult r = testing::runProcess(
        {(testing::kBinDir / "tamo-gsl").string(), "show", "lib/pictures.v2", "full.pcx", "f.png"},
        options);
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbaImage shown = readPngRgba(at("f.png"));
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    // The first 8 pixels of each row are colour 1, the rest colour 0.
    EXPECT_GE(shown.rgba[0], 0xF0);
    EXPECT_EQ(shown.rgba[1], 0);
    // Pixels 7 and 8 stand on either side of the edge between the first byte of the plane line and
    // the next, so a picture shifted by one pixel fails here.
    EXPECT_EQ(shown.rgba[7 * 4], shown.rgba[0]);
    EXPECT_EQ(shown.rgba[8 * 4], 0);
    // The picture is the one file the run should add. With it removed, the listing must match the
    // one taken before the run.
    fs::remove(at("f.png"));
    EXPECT_EQ(names(), before);
}

#if defined(__SANITIZE_ADDRESS__)
#define TAMO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested first. The test
// is nested because a compiler without __has_feature could not parse it in the same condition.
#define TAMO_UNDER_ASAN 1
#endif
#endif

// Runs the tool on files of 1 to 2 GiB with about 300 MB of address space. list and show must
// succeed, so they cannot load the whole library, and pack must add up sizes before it reads the
// parts.
TEST_F(GslTool, ALibraryLargerThanTheMemoryIsReadAsFarAsNeeded) {
#ifdef TAMO_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // Just under 2 GiB, almost all of it the zeros of one sparse entry.
    const std::vector<uint8_t> picture = gsl::encodePicture({16, 2, std::vector<uint8_t>(32, 5)});
    // BIG is built empty, so its offset is the end of the file: 2 + 40 + 20 = 62. The length
    // patched into its record then makes it reach 0x7FFFFFFF, the largest signed 32-bit value, and
    // the file is extended to that same size.
    std::vector<uint8_t> lib = gsl::buildLibrary({{"A.GMP", picture}, {"BIG", {}}});
    const auto bigAt = static_cast<uint32_t>(lib.size());
    const uint32_t bigLength = 0x7FFFFFFFu - bigAt;
    for (int i = 0; i < 4; ++i)
        lib[2 + 20 + 12 + static_cast<size_t>(i)] = static_cast<uint8_t>(bigLength >> (8 * i));
    writeBytes(at("big.gsl"), lib);
    fs::resize_file(at("big.gsl"), 0x7FFFFFFF);
    for (const char* part : {"part0", "part1", "part2"}) {
        writeBytes(at(part), {});
        // Three parts of 1 GiB pass the 2 GiB limit together. Like the library they are extended
        // without being written, so they take little disk space where the file system keeps sparse
        // files.
        fs::resize_file(at(part), 1u << 30);
    }
    const std::string limit = "ulimit -v 300000";  // 300 MB of address space
    RunResult r = runTamoGslLimited(work(), limit, {"list", "big.gsl"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("BIG"), std::string::npos) << r.out;
    r = runTamoGslLimited(work(), limit, {"show", "big.gsl", "a.gmp", "a.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readPngRgba(at("a.png")).width, 16);
    r = runTamoGslLimited(work(), limit, {"pack", "new.gsl", "part0", "part1", "part2"});
    EXPECT_EQ(r.status, 1);
    // Reading even the first part would exhaust the allowed memory, so this message shows that the
    // total was refused before any part was loaded.
    EXPECT_NE(r.err.find("new.gsl: library larger than 2 GiB"), std::string::npos) << r.err;
    // What an entry needs and cannot have is said plainly, in one line.
    r = runTamoGslLimited(work(), limit, {"extract", "big.gsl", "out", "BIG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tamo-gsl: out of memory\n");
    EXPECT_FALSE(fs::exists(at("new.gsl")));
    EXPECT_FALSE(fs::exists(at("out")));
}

// Follows a text entry from its source file to the library's bytes and back. The source contains a
// comment line, an escaped byte, a backslash, a trailing space and an empty line.
TEST_F(GslTool, TextEntriesTravelAsLayoutFilesAndComeBackByteForByte) {
    const std::string source =
        "tamo-gsl text entry\n"
        "# two items, both versions\n"
        "record 0: 2 100 1 0 0 0 0 0 0 0 0 16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 8\n"
        "record 1: 0 3 10 40 1 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
        "record 2: 0 200 300 310 1 22 0 0 0 0 0 0 0 0 0 0 0 320 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
        "block H\n"
        "| Shalom\n"
        "| caf\\x82 \\\\ 10\\x20\n"
        "block E\n"
        "| Hello\n"
        "|\n";
    writeBytes(at("aide.txt.layout"), std::vector<uint8_t>(source.begin(), source.end()));
    RunResult r = runTamoGsl(work(), {"pack", "lib.gsl", "aide.txt.layout"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> packed = readBytes(at("lib.gsl"));
    // The entry as the text-entry reader takes it: records, then flagged blocks.
    std::vector<uint8_t> entry(packed.begin() + 22, packed.end());
    // Three records of 66 bytes, then the H block's flag and first line (1 + 6 + 2 = 9), its
    // second line (10 + 2 = 12), the E block's flag and first line (1 + 5 + 2 = 8), and an empty
    // line (2).
    ASSERT_EQ(entry.size(), 66u * 3 + 9 + 12 + 8 + 2);
    // Its stored length counts the lines without their line ends.
    EXPECT_EQ(readLe32(packed.data() + 2 + 12), 66u * 3 + 2 + 6 + 10 + 5 + 0);
    EXPECT_EQ(entry[0], 2);
    // Word 17 of the third record. Words are 2 bytes with the low byte first, so 320 is stored as
    // 64 and then 1.
    EXPECT_EQ(entry[66 * 2 + 2 * 17], 320 & 0xFF);
    const std::string blocks(entry.begin() + 66 * 3, entry.end());
    EXPECT_EQ(blocks, "HShalom\r\ncaf\x82 \\ 10 \r\nEHello\r\n\r\n");

    r = runTamoGsl(work(), {"list", "lib.gsl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "AIDE.TXT          221       22  text entry of 2 items\n");

    r = runTamoGsl(work(), {"extract", "lib.gsl", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("out/ORDER")), "aide.txt.layout\n");
    const std::string extracted = readFile(at("out/aide.txt.layout"));
    // The byte 0x82, the backslash and the trailing space must come out escaped; the spaces inside
    // the line stay as they are.
    EXPECT_NE(extracted.find("| caf\\x82 \\\\ 10\\x20\n"), std::string::npos) << extracted;
    r = runTamoGsl(at("out"), {"pack", "../again.gsl", "aide.txt.layout"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The comment line of the source is not stored in the entry, so the extracted file lacks it,
    // yet packing that file gives the same library.
    EXPECT_EQ(readBytes(at("again.gsl")), packed);
}

// Stores one text entry in two ways, with the count that leaves out line ends and with its full
// byte count. Both must extract to the same source, and packing that source writes the first form
// for both.
TEST_F(GslTool, TextEntriesStoredWithTheirCountOrTheirByteCountComeOutAsLayoutFiles) {
    gsl::TextEntry entry;
    entry.records.resize(4);
    entry.records[0][0] = 3;
    entry.records[2][1] = 12;
    // The entry takes 4 * 66 + 15 + 21 = 300 bytes. Its six lines have 12 bytes of line ends, so
    // the count is 288. In the listing, NEW.TXT at 62 shows 288, but OLD.TXT starts at 362,
    // because offsets follow the real 300 bytes.
    entry.blocks = {{'H', {"Shalom", "Hi", ""}}, {'E', {"aleph", "beth", "gamma"}}};
    const std::vector<uint8_t> bytes = gsl::encodeTextEntry(entry);
    const gsl::Entry picture{"FLAG.GMP", gsl::encodePicture({8, 1, std::vector<uint8_t>(8, 4)})};
    // As pack stores a text entry now, and as earlier versions did (its bytes).
    writeBytes(
        at("mixed.gsl"),
        gsl::buildLibrary({gsl::textLibraryEntry("NEW.TXT", entry), {"OLD.TXT", bytes}, picture}));

    RunResult r = runTamoGsl(work(), {"list", "mixed.gsl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "NEW.TXT           288       62  text entry of 3 items\n"
        "OLD.TXT           300      362  text entry of 3 items, stored with its byte count by "
        "an earlier tamo-gsl\n"
        "FLAG.GMP            8      662  picture 8x1\n");

    r = runTamoGsl(work(), {"extract", "mixed.gsl", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("out/ORDER")), "new.txt.layout\nold.txt.layout\nflag.gmp.png\n");
    EXPECT_EQ(readFile(at("out/new.txt.layout")), gsl::textEntrySource(entry));
    EXPECT_EQ(readFile(at("out/old.txt.layout")), gsl::textEntrySource(entry));
    // Laid out as pack lays a library out; only the entry of the earlier form
    // is noted, as it will not come back as it was.
    EXPECT_EQ(r.err.find("not laid out"), std::string::npos) << r.err;
    // Entries already in the present form must not be mentioned, so the note below can concern
    // OLD.TXT alone. It is a note and not an error: the run ends with status 0.
    EXPECT_EQ(r.err.find("NEW.TXT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("text entry OLD.TXT is stored with its byte count"), std::string::npos)
        << r.err;

    r = runTamoGsl(at("out"),
                   {"pack", "../again.gsl", "new.txt.layout", "old.txt.layout", "flag.gmp.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The result differs from mixed.gsl in the length stored for OLD.TXT, so the expected library
    // is built afresh instead of being read back.
    EXPECT_EQ(readBytes(at("again.gsl")),
              gsl::buildLibrary({gsl::textLibraryEntry("NEW.TXT", entry),
                                 gsl::textLibraryEntry("OLD.TXT", entry), picture}));
}

// Help that was asked for is a success: status 0, text on standard output and nothing on standard
// error, the reverse of a usage error.
TEST_F(GslTool, HelpIsUsageOnStandardOutput) {
    const RunResult r = runTamoGsl(work(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("tamo-gsl pack LIB FILE..."), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty());
    const RunResult version = runTamoGsl(work(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tamo-gsl ") + TAMO_PROJECT_VERSION + "\n");
}

// A usage error is one line that points to the help, never the help itself;
// an option it does not know is one of them, and nothing is written.
TEST_F(GslTool, AUsageErrorIsOneLinePointingToTheHelp) {
    // good.gsl does not exist in this fixture's folder. The expected usage message therefore also
    // shows that the arguments are checked before a library is opened; otherwise the missing file
    // would be reported.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no command given"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-v"}, "unknown option '-v'"},
        {{"--version", "list"}, "--version takes nothing after it"},
        {{"unpack", "good.gsl"}, "unknown command unpack"},
        {{"list"}, "list takes one library"},
        {{"extract", "good.gsl"}, "extract takes a library, a folder and entry names"},
        {{"pack", "new.gsl"}, "pack takes a library and at least one file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult r = runTamoGsl(work(), c.args);
        EXPECT_EQ(r.status, 2);
        // Compared whole, so an extra line or the full help text after the message fails the test.
        EXPECT_EQ(r.err, std::string("tamo-gsl: ") + c.says + "; see tamo-gsl --help\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(names().empty());
    }
}

}  // namespace
}  // namespace tamo
