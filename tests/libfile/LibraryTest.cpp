// SPDX-License-Identifier: GPL-2.0-or-later
// Entry lookup and picture loading over the toolkit's DOS file routines, with
// libraries the tests write themselves.
#include "host/shared/PosixDrive.h"
#include "libfile/Library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "common/Ascii.h"
#include "host/native/OfflineHost.h"
#include "libfile/GslFormat.h"
#include "platform/Pc.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "support/WithoutWriteAccess.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

using gsl::Entry;
using testing::TempDir;
using testing::writeBytes;

// Put into length and offset before a lookup, so that a test can tell an output left alone from
// one that was written.
constexpr int32_t kUnset = 0x5A5A5A5A;

// Runs the library reader against real files in a temporary directory of its own. A test writes
// library bytes there through the host, then looks entries up or loads them through lib_, whose
// file calls go by way of files_ to the drive inside pc_. The open handle count in pc_.dos() is
// shared by all steps of a test, so a handle left open in one case also upsets the checks of the
// next.
class LibraryTest : public ::testing::Test {
protected:
    LibraryTest()
        : pc_(host_, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(dir_.path()),
              PcConfig{}),
          files_(pc_),
          lib_(files_) {}

    // Writes tamo.gsl (lower case on disk, as shipped) from entries.
    void writeLibrary(const std::vector<Entry>& entries, const std::string& name = "tamo.gsl") {
        // The bytes are kept so that a test can copy them, patch directory fields and write a
        // damaged variant. A second call replaces them, so copy before writing another library.
        bytes_ = gsl::buildLibrary(entries);
        writeBytes(dir_ / name, bytes_);
    }

    // Holds the in-out arguments of one lookup. The names sit here because the lookup rewrites
    // them, and the outputs start at values no case expects, so an untouched one shows.
    struct Lookup {
        std::string libraryName, entryName;
        int32_t length = kUnset, offset = kUnset;
        int16_t handle = 1234, status = -1;
    };
    // On status 0 the returned handle is open and belongs to the caller, who must close it with
    // FileClose. After a failure there is nothing to close.
    Lookup find(std::string libraryName, std::string entryName) {
        Lookup l{std::move(libraryName), std::move(entryName)};
        lib_.FindLibraryEntry(l.libraryName, l.entryName, l.length, l.offset, l.handle, l.status);
        return l;
    }

    // The order of these members matters: each is built from ones above it, pc_ from dir_ and
    // host_, files_ from pc_, lib_ from files_. Destruction runs in reverse, so the directory
    // outlives the drive that points into it.
    TempDir dir_;
    testing::FakeHost host_;
    Pc pc_;
    DosFiles files_;
    Libfile lib_;
    std::vector<uint8_t> bytes_;
};

// The directory every lookup case runs against; data sizes tell the entries apart.
const std::vector<Entry> kDirectory = {
    {"israel1.gmp", std::vector<uint8_t>(3, 1)},
    {"ville.gmp", std::vector<uint8_t>(5, 2), true},  // stored in lower case
    {std::string("ZERO.GMP\0\0\0\0", 12), std::vector<uint8_t>(7, 3), true},
    {"DUP.GMP", std::vector<uint8_t>(11, 4)},
    {"DUP.GMP", std::vector<uint8_t>(13, 5)},
    {"TWELVECHARSX", std::vector<uint8_t>(17, 6)},
    {"CAF\x82.GMP", std::vector<uint8_t>(19, 7)},
};

// upperCased is what the caller's entry name must read after the call. It is checked for misses
// too, since the name is rewritten before the directory is searched.
struct LookupCase {
    const char* asked;
    const char* upperCased;
    int16_t status;
    int32_t length;  // kUnset when the entry is not found
};

TEST_F(LibraryTest, FindLibraryEntryMatchesTrimmedUpperCaseNamesOnly) {
    writeLibrary(kDirectory);
    // A two-byte count and seven records of 20 bytes put the first entry's data at byte 142.
    const int32_t dataStart = 2 + 20 * 7;
    const LookupCase cases[] = {
        {"israel1.gmp", "ISRAEL1.GMP", 0, 3},
        {"ISRAEL1.GMP ", "ISRAEL1.GMP ", 1, kUnset},  // a trailing space is part of the ask
        {"ville.gmp", "VILLE.GMP", 1, kUnset},        // lower-case stored names never match
        {"zero.gmp", "ZERO.GMP", 1, kUnset},          // zero bytes are not padding
        {"dup.gmp", "DUP.GMP", 0, 11},                // the first of two wins
        {"TwelveCharsX", "TWELVECHARSX", 0, 17},
        {"twelvecharsxy", "TWELVECHARSXY", 1, kUnset},  // 13 characters can never match
        {"caf\x82.gmp", "CAF\x82.GMP", 0, 19},          // only a-z change case
        {"", "", 1, kUnset},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.asked);
        const Lookup l = find("tamo.gsl", c.asked);
        EXPECT_EQ(l.status, c.status);
        EXPECT_EQ(l.entryName, c.upperCased);
        EXPECT_EQ(l.libraryName, "tamo.GSL");
        EXPECT_EQ(l.length, c.length);
        if (c.status == 0) {
            // Offsets follow from the data sizes before the entry.
            int32_t offset = dataStart;
            // Adds up sizes until one equals the expected length, so the sizes in kDirectory must
            // stay distinct. For dup.gmp the walk passes 3, 5 and 7 bytes and stops at 11, giving
            // 142 + 15 = 157, the first of the two duplicates.
            for (const Entry& e : kDirectory) {
                if (static_cast<int32_t>(e.data.size()) == c.length) break;
                offset += static_cast<int32_t>(e.data.size());
            }
            EXPECT_EQ(l.offset, offset);
            EXPECT_EQ(pc_.dos().openHandleCount(), 1);
            // A found entry leaves the library open for the caller to read from. Without this
            // close the handle count below would be 1.
            files_.FileClose(l.handle);
            EXPECT_EQ(files_.FileErrorCode(), 0);
        } else {
            EXPECT_EQ(l.offset, kUnset);
        }
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

TEST_F(LibraryTest, FindLibraryEntryLeavesTheFileJustBehindTheMatchingRecord) {
    writeLibrary({{"A", {}}, {"B", {}}, {"C", {}}});
    Lookup l = find("tamo", "b");
    ASSERT_EQ(l.status, 0);
    uint8_t next[12] = {};
    uint16_t count = 12;
    // The lookup has read the count and the records of A and B, so the file stands at 2 + 2 * 20 =
    // 42, where the record of C begins with its name padded to 12 bytes.
    files_.FileRead(l.handle, next, count);
    EXPECT_EQ(files_.FileErrorCode(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(next), 12), "C           ");
    files_.FileClose(l.handle);
}

// A status of -1 stands for any failure: the case then requires only that the result is not 0.
struct NameCase {
    const char* given;
    const char* normalised;
    int16_t status;
};

// The part before the dot keeps the case it was given in, and only the extension becomes upper
// case. The files are lower case on disk, so the cases that succeed also need the drive to match
// names without regard to case. The cut takes the first dot anywhere, even one in a directory
// name, which turns C:\A.B\PICS into C:\A.GSL.
TEST_F(LibraryTest, LibraryNamesAreCutAtTheFirstDotAndGetGsl) {
    writeLibrary({{"X", {}}}, "tamo.gsl");
    writeLibrary({{"X", {}}}, "pics.gsl");
    const NameCase cases[] = {
        {"tamo.gsl", "tamo.GSL", 0},
        {"PICS", "PICS.GSL", 0},
        {"pics.dat", "pics.GSL", 0},
        {"pics.", "pics.GSL", 0},
        {"tamo.a.b", "tamo.GSL", 0},
        {"C:\\A.B\\PICS", "C:\\A.GSL", -1},
        {".gsl", ".GSL", filestatus::kFileNotFound},
        {"absent", "absent.GSL", filestatus::kFileNotFound},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.given);
        Lookup l = find(c.given, "x");
        EXPECT_EQ(l.libraryName, c.normalised);
        if (c.status >= 0) {
            EXPECT_EQ(l.status, c.status);
        } else {
            EXPECT_NE(l.status, 0);
        }
        // Tests the actual status rather than the expected one, so that an unexpected success
        // still closes its handle and does not spoil the cases after it.
        if (l.status == 0) {
            files_.FileClose(l.handle);
        } else {
            // The entry name is upper-cased only once the library is open.
            EXPECT_EQ(l.entryName, "x");
            EXPECT_EQ(l.handle, -1);
        }
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

TEST_F(LibraryTest, AReadOnlyLibraryCannotBeOpened) {
    writeLibrary({{"X", {}}});
    // Mode 0444 leaves no write permission for anyone. The lookup opens the library for writing as
    // well as reading, so it is refused although reading alone would be enough.
    ASSERT_EQ(::chmod((dir_ / "tamo.gsl").c_str(), 0444), 0);
    const Lookup l = find("tamo.gsl", "x");
    EXPECT_EQ(l.status, filestatus::kAccessDenied);
    EXPECT_EQ(l.handle, -1);
    EXPECT_EQ(l.length, kUnset);
    EXPECT_EQ(pc_.dos().openHandleCount(), 0);
}

// An installed library belongs to root with mode 0644: every other user may
// read it, not write it, and the lookup that opens it for reading and writing
// still finds and loads its entries.
TEST_F(LibraryTest, ALibraryThisUserMayOnlyReadIsReadAsEver) {
    const std::vector<uint8_t> picture = gsl::encodePicture({4, 1, {1, 2, 3, 4}});
    writeLibrary({{"x", {7, 8, 9}}, {"pic.gmp", picture}});
    ASSERT_TRUE(testing::keepFromWriting(dir_ / "tamo.gsl"));
    ASSERT_TRUE(testing::letIn(dir_.path()));
    // Carries the results out of the restricted run as plain values, and the expectations are
    // checked on them afterwards. words holds at most 16 bytes, so the test picture must not grow
    // beyond that, or the comparison at the end would read past the array.
    struct Seen {
        bool hostAllowsWriting;
        int16_t lookupStatus, closeStatus, loadStatus;
        int32_t length, offset;
        uint16_t words[8];
        size_t wordCount;
        int handlesLeft;
    };
    const auto seen = testing::runWithoutWriteAccess([&] {
        Seen s{};
        // Records whether the host really denies writing. If it did not, the rest of the test
        // would pass without having shown anything.
        s.hostAllowsWriting = ::access((dir_ / "tamo.gsl").c_str(), W_OK) == 0;
        Lookup l = find("tamo.gsl", "x");
        s.lookupStatus = l.status;
        s.length = l.length;
        s.offset = l.offset;
        files_.FileClose(l.handle);
        // Read straight after the close, before the load makes further file calls.
        s.closeStatus = files_.FileErrorCode();
        std::string libraryName = "tamo.gsl", entryName = "pic.gmp";
        ImageBuffer buffer;
        lib_.LoadLibraryPicture(libraryName, entryName, buffer, s.loadStatus);
        s.wordCount = buffer.size();
        // Copies no more than the array can hold, while wordCount keeps the true size, so a buffer
        // that is too large still fails the size check.
        std::copy_n(buffer.begin(), std::min(buffer.size(), std::size(s.words)), s.words);
        s.handlesLeft = pc_.dos().openHandleCount();
        return s;
    });
    ASSERT_TRUE(seen) << "the check could not run as a user without write access";
    EXPECT_FALSE(seen->hostAllowsWriting);
    EXPECT_EQ(seen->lookupStatus, libstatus::kFound);
    EXPECT_EQ(seen->length, 3);
    // Two records follow the count, so the data of x, the first entry, starts at byte 42.
    EXPECT_EQ(seen->offset, 2 + 2 * 20);
    EXPECT_EQ(seen->closeStatus, 0);
    EXPECT_EQ(seen->loadStatus, 0);
    // Must stop the test on a mismatch, because the loop below indexes words by the size of the
    // picture.
    ASSERT_EQ(seen->wordCount * 2, picture.size());
    for (size_t i = 0; i < picture.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(seen->words[i / 2] >> (8 * (i % 2))), picture[i]) << i;
    EXPECT_EQ(seen->handlesLeft, 0);
}

struct ShortCase {
    const char* what;
    std::vector<uint8_t> file;
    const char* asked;
    int16_t status;
};

TEST_F(LibraryTest, ShortDirectoriesEndTheLookup) {
    // Count 5, three whole records: found among the three, else the short read.
    std::vector<uint8_t> fiveOfThree =
        gsl::buildLibrary({{"A", {1}}, {"B", {2}}, {"C", {3}}, {"D", {4}}, {"E", {5}}});
    // Cuts the file to 62 bytes. The count still says 5, but the records of D and E and all the
    // data are gone.
    fiveOfThree.resize(2 + 3 * 20);
    std::vector<uint8_t> cutRecord = fiveOfThree;
    // Leaves 41 bytes: the record of A whole and 19 of the 20 bytes of B, so a search for b ends
    // in the middle of the record that would have matched.
    cutRecord.resize(2 + 20 + 19);
    const ShortCase cases[] = {
        {"count 5 with 3 records, wanted among them", fiveOfThree, "c", 0},
        {"count 5 with 3 records, wanted absent", fiveOfThree, "e", filestatus::kShortRead},
        {"record cut short", cutRecord, "b", filestatus::kShortRead},
        {"empty file", {}, "a", libstatus::kNotFound},
        {"count byte alone, 0", {0}, "a", libstatus::kNotFound},
        {"count byte alone, 1: the missing high byte counts as 0",
         {1},
         "a",
         filestatus::kShortRead},
        {"negative count", {0xFF, 0xFF, 'A', ' '}, "a", libstatus::kNotFound},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir_ / "tamo.gsl", c.file);
        const Lookup l = find("tamo.gsl", c.asked);
        EXPECT_EQ(l.status, c.status);
        if (l.status == 0) {
            // The offset is reported as the record states it: 102 for the end of five records,
            // plus one byte each for A and B, makes 104. That lies beyond the 62 bytes of the
            // file, so a lookup does not compare the offset with the file size.
            EXPECT_EQ(l.offset, 2 + 5 * 20 + 2);
            files_.FileClose(l.handle);
        } else {
            EXPECT_EQ(l.length, kUnset);
            EXPECT_EQ(l.offset, kUnset);
        }
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

// request says which DOS request of the lookup fails, counted from the moment the fault is
// injected.
struct FaultCase {
    const char* what;
    int request;  // 1 open, 2 the count, 3 the first record
    int16_t status;
};

TEST_F(LibraryTest, DeviceFaultsBecomeStatusCodesAndCloseTheLibrary) {
    writeLibrary({{"A", {1}}, {"B", {2}}});
    const FaultCase cases[] = {
        {"drive not ready at the open", 1, filestatus::kDriveNotReady},
        // The count's read is not checked: a failed one reads as an empty library.
        {"general failure at the count", 2, libstatus::kNotFound},
        {"general failure at a record", 3, 57},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        pc_.dos().injectDeviceFault(
            c.request == 1 ? criterr::kDriveNotReady : criterr::kGeneralFailure, 0, c.request);
        // Asks for b, which is in the library, so a miss can only come from the fault. Request 3
        // reads the record of A, which means the walk must stop there and not go on to B.
        const Lookup l = find("tamo.gsl", "b");
        EXPECT_EQ(l.status, c.status);
        EXPECT_EQ(l.length, kUnset);
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

TEST_F(LibraryTest, LoadLibraryPictureTakesTheWholeEntry) {
    const std::vector<uint8_t> picture = gsl::encodePicture({20, 2, std::vector<uint8_t>(40, 9)});
    ASSERT_EQ(picture.size(), 28u);
    const std::vector<uint8_t> odd = {1, 2, 3, 4, 5};
    // 65535 bytes is the longest entry that loads; one byte more is refused as too large. Since 7
    // is odd, the pattern takes 256 bytes to repeat, so data shifted by fewer bytes than that
    // would show.
    std::vector<uint8_t> largest(65535);
    for (size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<uint8_t>(i * 7 + 1);
    writeLibrary({{"pic.gmp", picture}, {"odd", odd}, {"largest", largest}});

    // bytes is a reference, so the vectors must outlive the cases. words is the length halved and
    // rounded up: 5 bytes take 3 words and 65535 take 32768.
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        size_t words;
    };
    const Case cases[] = {{"pic.gmp", picture, 14}, {"odd", odd, 3}, {"largest", largest, 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string libraryName = "tamo.gsl", entryName = c.name;
        ImageBuffer buffer(1, 0);
        int16_t status = -1;
        lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(libraryName, "tamo.GSL");
        EXPECT_EQ(entryName, upperAscii(c.name));
        ASSERT_EQ(buffer.size(), c.words);
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            // Bytes are packed low half first: byte 0 is the low half of word 0 and byte 1 its
            // high half.
            const uint8_t byte = static_cast<uint8_t>(buffer[i / 2] >> (8 * (i % 2)));
            ASSERT_EQ(byte, c.bytes[i]) << "byte " << i;
        }
        // An odd length leaves the high half of the last word without data, and it must be zero.
        // For the entry of five bytes the last word is 0x0005.
        if (c.bytes.size() % 2) {
            EXPECT_EQ(buffer.back() >> 8, 0);
        }
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

TEST_F(LibraryTest, LoadLibraryPictureReadsTheLibraryAnewEachTime) {
    writeLibrary({{"a", {1, 0}}});
    std::string libraryName = "tamo", entryName = "a";
    ImageBuffer buffer;
    int16_t status = -1;
    lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(buffer, (ImageBuffer{0x0001}));
    // The data starts at byte 22 in both versions and only the length grows, from 2 to 4 bytes. A
    // directory remembered from the first load would therefore return one word instead of two. The
    // names are passed on as the first call left them, so normalising them again must do no harm.
    writeLibrary({{"a", {2, 0, 3, 0}}});
    lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(buffer, (ImageBuffer{0x0002, 0x0003}));
}

TEST_F(LibraryTest, LoadLibraryPictureFailures) {
    std::vector<Entry> entries = {
        {"near.gmp", std::vector<uint8_t>(28, 0xAB)},
        {"huge.gmp", std::vector<uint8_t>(65536, 0x11)},
        {"empty.gmp", {}},
    };
    writeLibrary(entries);
    // The first entry's directory length says 28 bytes but only 18 lie before the
    // end: move it to 10 bytes before the end of the file.
    std::vector<uint8_t> shortened = bytes_;
    // The file has 2 + 60 + 28 + 65536 = 65626 bytes, so the new offset is 65608 and the read runs
    // into the end after 18 of its 28 bytes.
    const int32_t nearOffset = static_cast<int32_t>(shortened.size()) - 18;
    // Overwrites the offset field of the first record, bytes 18 to 21, low byte first: 65608 is
    // stored as 48 00 01 00 in hex.
    for (int i = 0; i < 4; ++i) shortened[2 + 16 + i] = static_cast<uint8_t>(nearOffset >> (8 * i));
    writeBytes(dir_ / "short.gsl", shortened);

    // Non-zero words that no entry here contains, so a buffer that was cleared or partly filled
    // cannot pass for one left alone.
    const ImageBuffer prepared = {0xBEEF, 0x1234, 0x0042};
    struct Case {
        const char* library;
        const char* entry;
        int16_t status;
        // True where the load must fail before it touches the buffer. False makes no claim about
        // the contents; the short read has its own check after the loop.
        bool bufferKept;
    };
    const Case cases[] = {
        {"tamo.gsl", "missing.gmp", libstatus::kNotFound, true},
        {"absent.gsl", "near.gmp", filestatus::kFileNotFound, true},
        {"tamo.gsl", "huge.gmp", libstatus::kEntryTooLarge, true},
        {"short.gsl", "near.gmp", filestatus::kShortRead, false},
        {"tamo.gsl", "empty.gmp", filestatus::kEmptyBuffer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string libraryName = c.library, entryName = c.entry;
        ImageBuffer buffer = prepared;
        int16_t status = -1;
        lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
        EXPECT_EQ(status, c.status);
        if (c.bufferKept) {
            EXPECT_EQ(buffer, prepared);
        }
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }

    // The short entry: the 18 bytes that arrived, the rest of its 14 words zero.
    std::string libraryName = "short", entryName = "near.gmp";
    ImageBuffer buffer = prepared;
    int16_t status = -1;
    lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
    ASSERT_EQ(status, filestatus::kShortRead);
    ASSERT_EQ(buffer.size(), 14u);
    for (size_t i = 0; i < buffer.size(); ++i) {
        // The 18 bytes fill words 0 to 8. Word 9 would start at byte 65626, exactly the end of the
        // file, so the condition on i also keeps the index inside shortened.
        const size_t firstByte = static_cast<size_t>(nearOffset) + 2 * i;
        const uint16_t expected =
            i < 9 ? static_cast<uint16_t>(shortened[firstByte] | (shortened[firstByte + 1] << 8))
                  : 0;
        EXPECT_EQ(buffer[i], expected) << "word " << i;
    }
}

TEST_F(LibraryTest, ARefusedSeekIsReportedNotReadFromTheDirectory) {
    // Without the seek the read would start just behind the record and hand the
    // rest of the directory back as the picture.
    writeLibrary({{"a.gmp", gsl::encodePicture({8, 1, {1, 2, 3, 4, 5, 6, 7, 8}})}, {"b", {1}}});
    std::vector<uint8_t> negative = bytes_;
    for (int i = 0; i < 4; ++i) negative[2 + 16 + i] = 0xFF;  // a.gmp at offset -1
    writeBytes(dir_ / "negative.gsl", negative);

    // faultAtRequest counts as in the lookup's own fault test, with the seek as request 4. That
    // holds only while a.gmp is the first record, since each record read before it would add a
    // request.
    struct Case {
        const char* what;
        const char* library;
        int faultAtRequest;  // 0: none; open, count, record, then the seek
        int16_t status;
    };
    const Case cases[] = {
        {"negative offset", "negative.gsl", 0, 127},
        {"device fault at the seek", "tamo.gsl", 4, 57},
    };
    const ImageBuffer prepared = {0xBEEF};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.faultAtRequest) {
            pc_.dos().injectDeviceFault(criterr::kGeneralFailure, 0, c.faultAtRequest);
        }
        std::string libraryName = c.library, entryName = "a.gmp";
        ImageBuffer buffer = prepared;
        int16_t status = -1;
        lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(buffer, prepared);
        EXPECT_EQ(pc_.dos().openHandleCount(), 0);
    }
}

TEST_F(LibraryTest, ALoadedPictureDrawsItsColoursExactly) {
    gsl::Pixels p{20, 2, {}};
    // Since 5 and 16 share no factor, every 16 pixels in a run show all 16 colours. The second row
    // starts at i = 20 with colour 5 and the first with colour 1, so swapped rows would be
    // noticed.
    for (int i = 0; i < 40; ++i) p.colours.push_back(static_cast<uint8_t>((i * 5 + 1) % 16));
    writeLibrary({{"ISRDEGEL.gmp", gsl::encodePicture(p)}});
    std::string libraryName = "tamo.gsl", entryName = "ISRDEGEL.gmp";
    ImageBuffer buffer(1, 0);
    int16_t status = -1;
    lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
    ASSERT_EQ(status, 0);

    Screen& screen = pc_.screen();
    screen.setMode(ScreenMode::Graphics640x480);
    // A known background lets the loop below see pixels drawn outside the picture as well as wrong
    // ones inside it.
    screen.fillBox(0, 0, 639, 479, 14);
    screen.putPicture(3, 5, buffer, PictureAction::Replace);
    // The picture covers columns 3 to 22 and rows 5 to 6; the loop adds a row above and below and
    // three columns on each side. A row drawn with its width rounded up to 24 pixels would show in
    // columns 23 to 25.
    for (int y = 4; y <= 7; ++y) {
        for (int x = 0; x <= 25; ++x) {
            const bool inside = x >= 3 && x <= 22 && y >= 5 && y <= 6;
            // Turns screen coordinates back into an index into the colours: (3, 6) is 1 * 20 + 0 =
            // 20, the first pixel of the second row.
            const int expected =
                inside ? p.colours[static_cast<size_t>((y - 5) * 20 + (x - 3))] : 14;
            ASSERT_EQ(screen.pointColour(x, y), expected) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace tamo
