// SPDX-License-Identifier: GPL-2.0-or-later
// The library and picture layouts: the writer against hand-laid bytes, the
// directory reader's checks, and the picture coder.
#include "libfile/GslFormat.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <random>

#include "common/Word16.h"
#include "libfile/DamagedLibraries.h"

namespace tamo::gsl {
namespace {

// Libraries, pictures, text entries and PCX headers are built in memory, then compared with byte
// layouts worked out by hand, or damaged at chosen offsets to see them refused. The readers return
// an empty optional on refusal and explain it in a string, so the tests match parts of that
// wording as well as the failure. Damage to a library goes through putI32, which overwrites four
// existing bytes, low byte first; -70 becomes BA FF FF FF, and the caller must keep at + 4 within
// the buffer. The tests share no state, and those using random data fix the seed so that a failure
// repeats.
void putI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// A library is a 16-bit count, then 20-byte records (12 name, 4 length, 4 offset), then the data.
// With three entries the data starts at 2 + 3 * 20 = 62. The lower-case name checks upper-casing,
// the one-letter name the padding with spaces, and the twelve-character name a field filled to the
// brim.
TEST(BuildLibrary, LaysOutCountDirectoryThenDataInEntryOrder) {
    const std::vector<uint8_t> lib =
        buildLibrary({{"israel1.gmp", {1, 2, 3}}, {"B", {9}}, {"TWELVECHARSX", {}}});
    std::vector<uint8_t> expected = {3, 0};
    // The name must come already padded to 12 characters, since exactly 12 are copied. Length and
    // offset are spelled out here by hand so that the expected bytes don't depend on the writer
    // under test.
    auto record = [&](const char* paddedName, int32_t length, int32_t offset) {
        expected.insert(expected.end(), paddedName, paddedName + 12);
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(length >> (8 * i)));
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    };
    record("ISRAEL1.GMP ", 3, 62);
    record("B           ", 1, 65);
    // The empty entry still gets an offset, 62 + 3 + 1 = 66, which is the end of the file.
    record("TWELVECHARSX", 0, 66);
    expected.insert(expected.end(), {1, 2, 3, 9});
    EXPECT_EQ(lib, expected);
}

TEST(BuildLibrary, StoresNamesAsIsWhenAsked) {
    // The third field of an entry turns off the upper-casing. The explicit length 4 keeps the two
    // zero bytes in the string, where a plain literal would stop at the first; the field's other
    // eight bytes are still filled with spaces.
    const std::vector<uint8_t> lib = buildLibrary({{std::string("ab\0\0", 4), {}, true}});
    EXPECT_EQ(0, std::memcmp(lib.data() + 2, "ab\0\0        ", 12));
}

TEST(BuildLibrary, StoresALengthGivenInPlaceOfTheByteCount) {
    // The fourth field is the length written to the directory. It changes the record but not the
    // data: five bytes are still stored under a recorded length of 3, so the next entry starts at
    // 42 + 5 = 47 and not at 45.
    const std::vector<uint8_t> lib = buildLibrary({{"T", {1, 2, 3, 4, 5}, false, 3}, {"U", {9}}});
    ASSERT_EQ(lib.size(), 2u + 40 + 6);
    EXPECT_EQ(readLe32(lib.data() + 2 + 12), 3u);
    EXPECT_EQ(readLe32(lib.data() + 2 + 16), 42u);
    EXPECT_EQ(readLe32(lib.data() + 22 + 12), 1u);
    EXPECT_EQ(readLe32(lib.data() + 22 + 16), 47u);  // behind all five bytes
}

// Both are refused by exception instead of being truncated or written, because a longer name would
// not fit its 12-byte field and the reader rejects a negative length.
TEST(BuildLibrary, RefusesAThirteenCharacterNameOrANegativeLength) {
    EXPECT_THROW(buildLibrary({{"THIRTEENCHARS", {}}}), std::invalid_argument);
    EXPECT_THROW(buildLibrary({{"T", {1}, false, -1}}), std::invalid_argument);
}

TEST(ReadDirectory, ReadsBackWhatWasBuiltTrimmingOnlySpaces) {
    // The name ending in a zero byte shows that just the padding spaces are trimmed, and \"SP
    // ACE\" that a space inside a name survives.
    const std::vector<uint8_t> lib = buildLibrary(
        {{"A.GMP", {1, 2}}, {std::string("Z\0", 2), {3}, true}, {"SP ACE", {4, 5, 6}}});
    std::string reason;
    const auto records = readDirectory(lib, reason);
    ASSERT_TRUE(records) << reason;
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0].name, "A.GMP");
    EXPECT_EQ((*records)[0].length, 2);
    EXPECT_EQ((*records)[0].offset, 62);
    EXPECT_EQ((*records)[1].name, std::string("Z\0", 2));
    EXPECT_EQ((*records)[1].offset, 64);
    EXPECT_EQ((*records)[2].name, "SP ACE");
    EXPECT_EQ((*records)[2].length, 3);
}

// One way to damage a good library: spoil changes the bytes in place, and reasonMentions is a
// fragment that the reader's explanation must contain.
struct BadLibrary {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* reasonMentions;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing case by its label; it
// must therefore stay in the same namespace as BadLibrary.
void PrintTo(const BadLibrary& c, std::ostream* os) {
    *os << c.what;
}

// The leading :: selects GoogleTest's namespace, since plain testing:: inside this namespace
// reaches the helpers used further down.
class ReadDirectoryRefuses : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(ReadDirectoryRefuses, WithAReason) {
    // Three entries of 4 bytes each: directory ends at 62, data at 62, 66, 70.
    std::vector<uint8_t> lib =
        buildLibrary({{"A", {1, 1, 1, 1}}, {"B", {2, 2, 2, 2}}, {"C", {3, 3, 3, 3}}});
    // Spoiling works on a fresh library built for this case, so one case's damage can't reach
    // another. The undamaged file is 74 bytes long.
    GetParam().spoil(lib);
    std::string reason;
    EXPECT_FALSE(readDirectory(lib, reason));
    EXPECT_NE(reason.find(GetParam().reasonMentions), std::string::npos) << reason;
}

// The offsets in the cases are 2 for the count, 20 for each record skipped, then 12 for the length
// field or 16 for the offset field. Sizes sit close to the limits: a count of 5 needs 102 bytes
// where 62 are left, 29 bytes leave one whole record and 7 bytes of the next, and dropping the
// last byte leaves 73 where the third entry ends at 74.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDirectoryRefuses,
    ::testing::Values(
        BadLibrary{"empty", [](auto& b) { b.clear(); }, "too short"},
        BadLibrary{"one byte", [](auto& b) { b.resize(1); }, "too short"},
        BadLibrary{"negative count", [](auto& b) { b[0] = 0xFF, b[1] = 0xFF; }, "negative"},
        BadLibrary{"count beyond the file", [](auto& b) { b[0] = 5, b.resize(62); },
                   "goes beyond the file"},
        BadLibrary{"record cut short", [](auto& b) { b.resize(2 + 20 + 7); }, "cut short"},
        BadLibrary{"negative length", [](auto& b) { putI32(b, 2 + 20 + 12, -1); },
                   "negative length"},
        BadLibrary{"negative offset", [](auto& b) { putI32(b, 2 + 40 + 16, -70); },
                   "negative offset"},
        BadLibrary{"entry runs past the end", [](auto& b) { b.pop_back(); }, "outside the file"},
        BadLibrary{"offset past the end", [](auto& b) { putI32(b, 2 + 16, 75); },
                   "outside the file"},
        BadLibrary{"offset plus length overflows 32 bits",
                   [](auto& b) {
                       // Each value is a valid positive number, but their sum wrapped to 32 bits
                       // is -2, which would pass a simple comparison with the file size. The end
                       // has to be computed in a wider type or by subtraction.
                       putI32(b, 2 + 12, 0x7FFFFFFF);
                       putI32(b, 2 + 16, 0x7FFFFFFF);
                   },
                   "outside the file"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in the names of parameterized
        // tests, so \"one byte\" becomes one_byte. Labels must remain distinct after this
        // replacement.
        std::string name = info.param.what;
        // std::isalnum is undefined for negative values other than EOF, hence the cast from a char
        // that may be signed.
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(ReadDirectory, SaysWhereTheDirectoryEndsAndShowsNamesEscaped) {
    // A count of 20 over 13 records: record 14 would be read from entry data.
    std::vector<Entry> entries;
    // Thirteen records end at 2 + 13 * 20 = 262, where the data of E1 begins, and the file is 262
    // + 13 * 40 = 782 bytes long.
    for (int i = 1; i <= 13; ++i)
        entries.push_back({"E" + std::to_string(i), std::vector<uint8_t>(40, 0)});
    std::vector<uint8_t> lib = buildLibrary(entries);
    // Twenty records would need 402 bytes, which the file has, so a check against the file size
    // alone would let this count through. The overlap shows only when the record's position is
    // compared with the offset of an entry.
    lib[0] = 20;
    std::string reason;
    EXPECT_FALSE(readDirectory(lib, reason));
    EXPECT_EQ(reason,
              "the directory ends after 13 of 20 entries: record 14 would lie in the data of "
              "entry 1 (E1), which starts at offset 262");

    // Bytes outside printable ASCII in a name read from the file, as \xNN.
    lib = buildLibrary({{std::string("A\0\x82\x7F", 4), {1}, true}});
    // The negative length gives the reader a reason to quote the name. The expected text also
    // shows that 0x7F counts as unprintable and that the zero byte doesn't cut the name short.
    putI32(lib, 2 + 12, -3);
    EXPECT_FALSE(readDirectory(lib, reason));
    EXPECT_EQ(reason, "entry 1 (A\\x00\\x82\\x7F) has a negative length (-3)");
}

TEST(ReadDirectory, AcceptsAnEmptyLibraryAndAZeroLengthEntryAtTheEnd) {
    std::string reason;
    // A count of zero is a complete library: the two count bytes and nothing else.
    EXPECT_TRUE(readDirectory(std::vector<uint8_t>{0, 0}, reason));
    // The file is 22 bytes long and the entry's offset is also 22. An offset equal to the file
    // size is accepted when the length is zero, so the bounds check must not demand that the
    // offset lie before the end.
    const auto records = readDirectory(buildLibrary({{"A", {}}}), reason);
    ASSERT_TRUE(records) << reason;
    EXPECT_EQ((*records)[0].offset, 22);
}

// The header holds width and height as 16-bit values. Each row then stores its four planes one
// after the other, and 20 pixels take 3 bytes a plane, so the total is 4 + 2 * 4 * 3 = 28. Pixel
// 19 is bit 3 from the top of the third byte, 0x80 >> 3 = 0x10, repeated in four planes because
// colour 15 sets four bits.
TEST(EncodePicture, TwentyByTwoFollowsThePlaneLayout) {
    // Row 0: pixel 0 colour 1 (plane 0), pixel 9 colour 2 (plane 1), pixel 19
    // colour 15 (all planes). Row 1: pixel 8 colour 4, pixel 18 colour 8.
    Pixels p{20, 2, std::vector<uint8_t>(40, 0)};
    p.colours[0] = 1;
    p.colours[9] = 2;
    p.colours[19] = 15;
    p.colours[20 + 8] = 4;
    p.colours[20 + 18] = 8;
    const std::vector<uint8_t> expected = {
        20,   0,    2,    0,  //
        0x80, 0x00, 0x10, /**/ 0x00, 0x40, 0x10, /**/ 0x00, 0x00, 0x10, /**/ 0x00, 0x00, 0x10,
        0x00, 0x00, 0x00, /**/ 0x00, 0x00, 0x00, /**/ 0x00, 0x80, 0x00, /**/ 0x00, 0x00, 0x20,
    };
    EXPECT_EQ(encodePicture(p), expected);
    EXPECT_EQ(pictureByteCount(20, 2), 28);
}

// Colours must fit four bits, the colour count must equal width times height, and both sizes must
// be positive. 32768 is one more than a signed 16-bit width can hold.
TEST(EncodePicture, RefusesWhatIsNotAPicture) {
    EXPECT_THROW(encodePicture({2, 1, {0, 16}}), std::invalid_argument);
    EXPECT_THROW(encodePicture({2, 2, {0, 1, 2}}), std::invalid_argument);
    EXPECT_THROW(encodePicture({0, 1, {}}), std::invalid_argument);
    EXPECT_THROW(encodePicture({32768, 1, std::vector<uint8_t>(32768)}), std::invalid_argument);
}

TEST(DecodePicture, ReadsPlaneBitsMostSignificantFirstAndIgnoresBitsPastTheWidth) {
    // 9 wide, 1 high: plane rows of 2 bytes. Plane 0 sets pixels 0 and 8, plane 3
    // pixel 7; the low bits of plane 0's second byte lie past the width.
    const std::vector<uint8_t> bytes = {9, 0, 1, 0, 0x80, 0xFF, 0, 0, 0, 0, 0x01, 0x00};
    // Bits beyond the ninth pixel don't affect the colours, so decoding succeeds. The same bytes
    // aren't exact, because encoding the result again would give 0x80 in place of 0xFF; the
    // cleaned copy below makes just that change.
    const auto p = decodePicture(bytes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->colours, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 8, 1}));
    EXPECT_FALSE(isExactPicture(bytes));
    std::vector<uint8_t> clean = bytes;
    clean[5] = 0x80;
    EXPECT_TRUE(isExactPicture(clean));
}

// Widths 1 to 25 pass the points where a plane row grows from 1 to 2, 3 and 4 bytes, and up to
// three rows show that each row starts on a byte of its own.
TEST(DecodePicture, RoundTripsEveryWidthAcrossAByteBoundary) {
    std::mt19937 random(7);
    for (int w = 1; w <= 25; ++w) {
        for (int h = 1; h <= 3; ++h) {
            Pixels p{w, h, {}};
            for (int i = 0; i < w * h; ++i)
                p.colours.push_back(static_cast<uint8_t>(random() % 16));
            const std::vector<uint8_t> bytes = encodePicture(p);
            ASSERT_EQ(static_cast<int64_t>(bytes.size()), pictureByteCount(w, h));
            const auto back = decodePicture(bytes);
            ASSERT_TRUE(back) << w << "x" << h;
            EXPECT_EQ(*back, p) << w << "x" << h;
            EXPECT_TRUE(isExactPicture(bytes));
        }
    }
}

TEST(DecodePicture, RefusesAByteCountThatDoesNotMatchItsSize) {
    const std::vector<uint8_t> good = encodePicture({20, 2, std::vector<uint8_t>(40, 5)});
    // A surplus byte is refused just as a missing one is; the size must match exactly. The sum is
    // done in int so that a negative delta works before the result is turned back into an unsigned
    // size.
    for (int delta : {-2, -1, 1, 2}) {
        std::vector<uint8_t> bytes = good;
        bytes.resize(static_cast<size_t>(static_cast<int>(bytes.size()) + delta), 0);
        EXPECT_FALSE(decodePicture(bytes)) << "size changed by " << delta;
    }
    // In turn: no bytes, too few for the header, width 0, height 0, and a width of 0xFFFF that
    // eight bytes can't satisfy.
    const std::vector<std::vector<uint8_t>> notPictures = {
        {}, {1, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0xFF, 0xFF, 1, 0, 0, 0, 0, 0}};
    for (const auto& bytes : notPictures) EXPECT_FALSE(decodePicture(bytes));
}

TEST(DescribeEntry, NamesWhatAnEntryHolds) {
    // The first 16-bit word is the item count, and one more record than that follows, each of 66
    // bytes. Two items need 198 bytes, and the extra byte is the start of a block; without it, as
    // in shortText, the entry isn't taken for text.
    std::vector<uint8_t> text(66 * 3 + 1, 0);
    text[0] = 2;
    std::vector<uint8_t> shortText = text;
    shortText.pop_back();
    // The size agrees with the count, 497 records and a byte, so this entry fails on the count
    // alone: 495 is the highest accepted.
    std::vector<uint8_t> tooMany(66 * 497 + 1, 0);
    tooMany[0] = 0xF0, tooMany[1] = 0x01;  // 496 items
    std::vector<uint8_t> pcx(300, 0);
    pcx[0] = 0x0A, pcx[2] = 1;
    // PCX bounds are inclusive, so the width is 49 - 10 + 1 = 40 and the height 199 - 0 + 1 = 200.
    pcx[4] = 10, pcx[8] = 49;   // x 10..49
    pcx[6] = 0, pcx[10] = 199;  // y 0..199
    pcx[3] = 1, pcx[65] = 4, pcx[66] = 6;
    std::vector<uint8_t> notPcx = pcx;
    notPcx[2] = 0;
    std::vector<uint8_t> onePlane = pcx;
    onePlane[65] = 1, onePlane[3] = 8;
    std::vector<uint8_t> noPlanes = pcx;  // a PCX the screen cannot show
    noPlanes[65] = 0;
    std::vector<uint8_t> stray = encodePicture({3, 1, {1, 2, 3}});
    // A row of 3 pixels uses the top three bits of its byte. The lowest bit lies past the width,
    // which leaves the picture readable but no longer exact.
    stray[4] |= 0x01;

    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {encodePicture({169, 4, std::vector<uint8_t>(169 * 4, 3)}), "picture 169x4"},
        {stray, "picture 3x1 (bits set past the width)"},
        {text, "text entry of 2 items"},
        {shortText, "other"},
        {tooMany, "other"},
        {pcx, "PCX 40x200, 4 planes of 1 bit"},
        {onePlane, "PCX 40x200, 1 plane of 8 bits"},
        {notPcx, "other"},
        {noPlanes, "other"},
        {{}, "other"},
    };
    for (const auto& [bytes, description] : cases) EXPECT_EQ(describeEntry(bytes), description);
}

TEST(TextEntries, LayOutRecordsThenBlocksAndComeBackFromTheirSourceForm) {
    TextEntry entry;
    entry.records.resize(3);
    entry.records[0][0] = 2;
    // A record is 33 signed 16-bit words, and this is the last one. -5 is stored as FB FF at bytes
    // 64 and 65.
    entry.records[0][32] = -5;
    entry.records[1][1] = 12, entry.records[2][5] = 22;
    // The explicit string lengths keep the trailing spaces and the control bytes countable. The
    // texts cover a high byte, a backslash, spaces at the end, an empty line, and a lone line
    // feed, which must not end a line because CR LF does that.
    entry.blocks = {{'H', {"Shalom", std::string("caf\x82 \\ ends  ", 13)}},
                    {0x01, {"", std::string("lf\nand\x1A", 7)}}};
    const std::vector<uint8_t> bytes = encodeTextEntry(entry);
    std::vector<uint8_t> expected(66 * 3, 0);
    expected[0] = 2, expected[64] = 0xFB, expected[65] = 0xFF;
    expected[66 + 2] = 12, expected[132 + 10] = 22;
    // A block is one flag byte followed by its lines, each closed by CR LF. std::strlen can
    // measure the pieces because none contains a zero byte.
    for (const char* piece :
         {"HShalom\r\n", "caf\x82 \\ ends  \r\n", "\x01\r\n", "lf\nand\x1A\r\n"})
        expected.insert(expected.end(), piece, piece + std::strlen(piece));
    EXPECT_EQ(bytes, expected);

    std::string reason;
    const auto decoded = decodeTextEntry(bytes, reason);
    ASSERT_TRUE(decoded) << reason;
    EXPECT_EQ(*decoded, entry);
    const std::string source = textEntrySource(entry);
    // Trailing spaces are written as \\x20 so that they stay visible in the source, and a
    // backslash is doubled so that it isn't read as the start of an escape. An empty line is a
    // bare bar.
    EXPECT_NE(source.find("| caf\\x82 \\\\ ends\\x20\\x20\n"), std::string::npos) << source;
    EXPECT_NE(source.find("block \\x01\n|\n"), std::string::npos) << source;
    const auto parsed = parseTextEntrySource(source, reason);
    ASSERT_TRUE(parsed) << reason;
    // Comparing encoded bytes proves that the source form loses nothing that is stored.
    EXPECT_EQ(encodeTextEntry(*parsed), bytes);

    // Comments, blank lines and CR LF line ends are read past.
    std::string edited = "# made by hand\r\n\r\n" + source;
    EXPECT_TRUE(parseTextEntrySource(edited, reason)) << reason;
}

// Three items in two blocks: 264 bytes of records, 2 flag bytes, 22
// characters of text and 6 line ends.
TextEntry threeItems() {
    TextEntry entry;
    entry.records.resize(4);
    entry.records[0][0] = 3;
    entry.blocks = {{'H', {"Shalom", "Hi", ""}}, {'E', {"aleph", "beth", "gamma"}}};
    return entry;
}

TEST(TextEntries, AreStoredWithTheCountOfTheirRecordsFlagsAndLinesWithoutLineEnds) {
    const TextEntry entry = threeItems();
    EXPECT_EQ(textEntryLength(entry), 264 + 2 + 22);
    const Entry stored = textLibraryEntry("T.TXT", entry);
    EXPECT_EQ(stored.name, "T.TXT");
    EXPECT_EQ(stored.data, encodeTextEntry(entry));
    EXPECT_EQ(stored.data.size(), 300u);
    // The directory gets 288 although 300 bytes are stored, 12 fewer for the six line ends. This
    // relies on the separate stored length, so the next entry's offset still follows the real
    // bytes.
    EXPECT_EQ(stored.storedLength, 288);
}

TEST(TextEntries, AreFoundByEitherStoredLength) {
    const std::vector<uint8_t> bytes = encodeTextEntry(threeItems());
    std::vector<uint8_t> runOn = bytes;  // the next entry's bytes behind it
    // These bytes imitate a following entry. The finder must stop at the entry's own end instead
    // of taking them for a third block.
    for (const char c : std::string_view("Xnext\r\nentry\r\n")) runOn.push_back(uint8_t(c));
    // One item; the count after its second block is the byte count after its first.
    TextEntry oneItem;
    oneItem.records.resize(2);
    oneItem.records[0][0] = 1;
    // After the first block the byte count is 132 + 1 + 2 + 2 = 137. After the second the count
    // without line ends is 132 + 3 + 2 = 137 as well, so one length fits two different ends.
    oneItem.blocks = {{'H', {"ab"}}, {'E', {"x"}}};
    const std::vector<uint8_t> both = encodeTextEntry(oneItem);
    ASSERT_EQ(textEntryLength(oneItem), 132 + 5);
    TextEntry noItems;
    noItems.records.resize(1);
    noItems.blocks = {{'H', {}}};
    // length is what the directory says and bytes is the true extent expected back. byteCount
    // tells whether the length matched with line ends counted.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int32_t length;
        size_t blocks, bytes;  // 0 blocks: not found
        bool byteCount;
    };
    // With one block the entry ends at 273 by count and 279 by bytes; with both, at 288 and 300. A
    // length of 287 meets none of these. Where 137 fits two ends the later wins, giving two blocks
    // and 137 + 4 = 141 bytes. An entry without items isn't found even though 67 matches its size.
    const Case cases[] = {
        {"its count", bytes, 288, 2, 300, false},
        {"its byte count", bytes, 300, 2, 300, true},
        {"its count, the next entry behind", runOn, 288, 2, 300, false},
        {"the count of its first block", bytes, 264 + 1 + 8, 1, 264 + 1 + 8 + 6, false},
        {"the byte count of its first block", bytes, 279, 1, 279, true},
        {"neither", bytes, 287, 0, 0, false},
        {"the later of two ends", both, 132 + 5, 2, 132 + 5 + 4, false},
        {"no items", encodeTextEntry(noItems), 67, 0, 0, false},
        {"records cut short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200), 200, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = findStoredTextEntry(c.data, c.length);
        ASSERT_EQ(found.has_value(), c.blocks > 0);
        // A case that should find nothing is finished here; going on would read an empty optional.
        if (!found) continue;
        // Reading the low byte as the item count is enough because the counts in these cases are
        // far below 256.
        EXPECT_EQ(found->entry.records.size(), c.data[0] + 1u);
        EXPECT_EQ(found->entry.blocks.size(), c.blocks);
        EXPECT_EQ(found->bytes, c.bytes);
        EXPECT_EQ(found->lengthIsByteCount, c.byteCount);
    }
    EXPECT_EQ(findStoredTextEntry(bytes, 288)->entry, threeItems());
}

TEST(TextEntries, RefuseWhatIsNotLaidOutExactly) {
    TextEntry entry;
    entry.records.resize(2);
    entry.records[0][0] = 1;
    entry.blocks = {{'H', {"one"}}};
    const std::vector<uint8_t> good = encodeTextEntry(entry);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* mentions;
    };
    std::vector<uint8_t> noLineFeed = good;
    // The last byte is the line feed of the closing CR LF, so replacing it leaves the line without
    // an end.
    noLineFeed.back() = 'x';
    std::vector<uint8_t> trailing = good;
    // A single byte after the last block is read as the flag of another block, whose first line is
    // then missing.
    trailing.push_back('H');
    std::vector<uint8_t> negative = good;
    // Setting the top bit of the high byte makes the 16-bit count negative.
    negative[1] = 0x80;
    const Case cases[] = {
        {"one byte", {1}, "shorter than an item count"},
        {"negative count", negative, "is not 0 to 495"},
        {"records cut", std::vector<uint8_t>(good.begin(), good.begin() + 100),
         "do not hold the 2 records"},
        {"no line feed", noLineFeed, "line 1 of block 1"},
        {"a block cut short", trailing, "line 1 of block 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_FALSE(decodeTextEntry(c.bytes, reason));
        EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
    }

    // Records and words are numbered from 0 in the messages but source lines from 1. A record
    // giving two words therefore fails at word 2, and 99999, too large for 16 bits, at word 32,
    // the last. Records must come in order, agree in number with the count in record 0, and
    // precede the blocks.
    const struct {
        const char* source;
        const char* mentions;
    } sources[] = {
        {"record 0: 0\n", "line 1: the first line must be"},
        {"tamo-gsl text entry\nrecord 1: 0\n", "expected \"record 0:\""},
        {"tamo-gsl text entry\nrecord 0: 1 2\n", "word 2 of the record is not a number"},
        {"tamo-gsl text entry\nrecord 0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0 0 0 99999\n",
         "word 32"},
        {"tamo-gsl text entry\nrecord 0: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0 0 0 0\n",
         "record 0 gives 1 items but 0 item records follow"},
        {"tamo-gsl text entry\n| text\n", "line 2: a text line before the first block"},
        {"tamo-gsl text entry\nblock \\q\n", "neither \\\\ nor \\xNN"},
        {"tamo-gsl text entry\nblock HH\n", "one byte"},
        {"tamo-gsl text entry\nwhat\n", "neither a record, a block"},
        // Stored, neither would be found again as a text entry.
        {"tamo-gsl text entry\nrecord 0: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0 0 0 0\nblock H\n",
         "at least one item and one block"},
        {"tamo-gsl text entry\nrecord 0: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0 0 0 0\nrecord 1: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
         "at least one item and one block"},
    };
    for (const auto& c : sources) {
        SCOPED_TRACE(c.source);
        std::string reason;
        EXPECT_FALSE(parseTextEntrySource(c.source, reason));
        EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
    }
}

TEST(Pcx, HeadersTheScreenCannotShowAreNamedWithTheirFault) {
    Pixels p{20, 3, std::vector<uint8_t>(60, 5)};
    const std::vector<uint8_t> good = encodePcx(p, {});
    const auto info = readPcxHeader(good);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 20);
    EXPECT_EQ(info->height, 3);
    EXPECT_EQ(info->planes, 4);
    // Twenty pixels at one bit each need 3 bytes.
    EXPECT_EQ(info->bytesPerPlaneLine, 4) << "3 bytes padded to an even length";
    struct Case {
        size_t at;
        uint8_t value;
        const char* mentions;
    };
    // Each case changes one header field of a good file, so the reason must come from that field.
    // The value at 8 is the low byte of the right edge: F0 FF reads as -16, and -16 - 0 + 1 gives
    // the width -15.
    const Case cases[] = {
        {2, 0, "encoding 0"}, {3, 3, "3 bits a pixel"},   {65, 0, "0 planes"},
        {65, 5, "5 planes"},  {8, 0xF0, "size of -15x3"}, {66, 0, "0 bytes a plane line"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        // Two of the fields are 16 bits wide, so their high bytes have to be set too for the
        // intended value to be read.
        if (c.at == 8) bad[9] = 0xFF;
        if (c.at == 66) bad[67] = 0;
        std::string reason;
        EXPECT_FALSE(readPcxHeader(bad, &reason)) << c.mentions;
        EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
        // A damaged header must still be recognised as an attempted PCX and described as such, not
        // reported as unknown bytes.
        EXPECT_NE(describeNonPicture(bad).find("begins as a PCX does, but"), std::string::npos);
    }
    std::string reason;
    EXPECT_FALSE(readPcxHeader(std::vector<uint8_t>(good.begin(), good.begin() + 50), &reason));
    EXPECT_NE(reason.find("fewer than the 128"), std::string::npos) << reason;
}

TEST(DescribeNonPicture, SaysWhatTheBytesLookLikeInsteadOfAnImpossibleSize) {
    // Read as a picture header, these letters would claim a size of 25960x27756, so the message
    // quotes the first eight bytes instead.
    EXPECT_EQ(describeNonPicture(std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r'}),
              "its 9 bytes look like no picture, PCX or text entry; they begin 68 65 6C 6C 6F 20 "
              "77 6F");
    // Here the claimed size is plausible: 3x1 takes 4 + 4 * 1 = 8 bytes against the 10 present,
    // and the message gives both numbers.
    const std::vector<uint8_t> misfit = {3, 0, 1, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(describeNonPicture(misfit),
              "its 10 bytes look like no picture, PCX or text entry (as a picture they would be "
              "3x1, which takes 8 bytes)");
    std::vector<uint8_t> text(66 * 2 + 1, 0);
    text[0] = 1;
    EXPECT_EQ(describeNonPicture(text), "it looks like a text entry of 1 items");
    const std::vector<uint8_t> pcx = encodePcx({8, 1, std::vector<uint8_t>(8, 1)}, {});
    EXPECT_EQ(describeNonPicture(pcx), "it is a PCX 8x1, 4 planes of 1 bit");
}

// Two refusals count as equal, a refusal and a result don't. The four-iterator std::equal also
// compares the lengths, so a shorter list can't pass as a matching prefix.
bool sameRecords(const std::optional<std::vector<DirectoryRecord>>& a,
                 const std::optional<std::vector<DirectoryRecord>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const auto& x, const auto& y) {
        return x.name == y.name && x.length == y.length && x.offset == y.offset;
    });
}

// The directory read from the file's first bytes and its size alone says what
// the whole file does, for every prefix and bit flip of a library.
TEST(ReadDirectory, FromItsOwnBytesAndTheSizeItAnswersAsFromTheWholeFile) {
    const auto check = [](const std::vector<uint8_t>& file, const std::string& what) {
        SCOPED_TRACE(what);
        std::string whole, fromStart;
        const auto all = readDirectory(file, whole);
        // directoryBytes says how much of the start is needed; the minimum keeps the copy inside
        // the file when that is more than a cut-off file has.
        const size_t n = std::min(file.size(), directoryBytes(file, file.size()));
        const std::vector<uint8_t> start(file.begin(), file.begin() + static_cast<long>(n));
        const auto part = readDirectory(start, file.size(), fromStart);
        EXPECT_TRUE(sameRecords(all, part));
        // The explanations must agree too, so the reader may not word a refusal differently for
        // having seen just the start.
        EXPECT_EQ(whole, fromStart);
    };
    const std::vector<uint8_t> lib = testing::smallLibrary();
    testing::forEveryPrefix(lib, check);
    testing::forRandomBitFlips(lib, 20261225, 400, check);
    // A count that claims more records than the file holds asks for no more than it holds.
    std::vector<uint8_t> claims = lib;
    // The count becomes 0x7FFF = 32767, whose directory would take 2 + 32767 * 20 = 655342 bytes.
    // The request has to be limited by the file size, or a caller would read far past the end.
    claims[0] = 0xFF, claims[1] = 0x7F;
    EXPECT_LE(directoryBytes(claims, claims.size()), claims.size());
    std::string reason;
    // The two count bytes together with the true file size are enough for a refusal; no record has
    // to be read.
    const std::vector<uint8_t> head(claims.begin(), claims.begin() + 2);
    EXPECT_FALSE(readDirectory(head, claims.size(), reason));
}

// Bits set past the width make a picture inexact, wherever they lie, and
// nothing else does; the answer is the coder's own round trip.
TEST(IsExactPicture, AnswersAsDecodingAndEncodingAgainDoes) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 5);
        Pixels p{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h))};
        for (uint8_t& c : p.colours) c = static_cast<uint8_t>(random() % 16);
        std::vector<uint8_t> bytes = encodePicture(p);
        // About half the rounds flip one bit. The four header bytes are spared, so the size still
        // fits and decoding must succeed. A flip within the width merely changes a colour and
        // stays exact, while one past it is lost on encoding again.
        if (random() % 2)
            bytes[4 + random() % (bytes.size() - 4)] ^= static_cast<uint8_t>(1 << (random() % 8));
        const auto decoded = decodePicture(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(isExactPicture(bytes), encodePicture(*decoded) == bytes) << w << "x" << h;
        // The claimed size is given when the header and the byte count agree, and withheld as soon
        // as the count is one too high. The parentheses around the pair keep the macro from
        // splitting it at the comma.
        EXPECT_EQ(claimedPictureSize(bytes, bytes.size()), (std::pair{w, h}));
        EXPECT_FALSE(claimedPictureSize(bytes, bytes.size() + 1));
    }
}

}  // namespace
}  // namespace tamo::gsl
