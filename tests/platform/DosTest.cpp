// SPDX-License-Identifier: GPL-2.0-or-later
// DOS files over a temporary folder: names, handles, attributes, find-first,
// and the device-fault seam through interrupt 24h.
#include "platform/dos/Dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "host/shared/PosixDrive.h"
#include "support/FakeHost.h"
#include "support/InChild.h"
#include "support/TempDir.h"
#include "support/WithoutWriteAccess.h"

namespace tamo {
namespace {

using testing::FakeHost;
using testing::fixedClock;

// Gives each test a fresh folder served as drive C: of its own Pc. The names on disk are in mixed
// case on purpose, since DOS names must find them in any case.
class DosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 13 bytes matter: the seek, read and find-first tests count on this text and its
        // length.
        write(dir / "tamo.gsl", "LIBRARY-BYTES");
        std::filesystem::create_directory(dir / "Data");
        write(dir / "Data" / "file.TXT", "inner");
        // The content goes in before the write bits are taken away, because afterwards opening the
        // file for writing could be refused.
        write(dir / "ro.dat", "locked");
        ::chmod((dir / "ro.dat").c_str(), 0444);
        write(dir / ".hidden", "h");
        std::filesystem::create_directory(dir / "sub");
        PcConfig config;
        auto posix = std::make_unique<PosixDrive>(dir.path());
        // The pointer is taken before the drive is moved into the Pc, which owns it from then on.
        // It is valid only as long as the Pc lives.
        drive = posix.get();
        pc = std::make_unique<Pc>(host, fixedClock(host), std::move(posix), config);
    }
    // Ending the Pc closes the DOS files while the temporary folder is still there.
    void TearDown() override { pc.reset(); }
    static void write(const std::filesystem::path& p, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and DOS sees its full size.
        std::ofstream(p) << text;
    }
    Dos& dos() { return pc->dos(); }
    // Reads from the handle's present position, at most 64 bytes. The string is built from the
    // returned count, so a short read needs no terminator; a test that wants the whole file must
    // seek to 0 first.
    std::string readAll(uint16_t handle) {
        char buf[64] = {};
        const DosResult r = dos().read(handle, reinterpret_cast<uint8_t*>(buf), sizeof buf);
        EXPECT_FALSE(r.carry);
        return std::string(buf, r.value);
    }

    testing::TempDir dir;
    FakeHost host;
    PosixDrive* drive = nullptr;  // the Pc's
    std::unique_ptr<Pc> pc;
};

TEST_F(DosTest, NamesResolveInAnyCase) {
    // The rows separate the failures: a missing last part is file not found, while a missing
    // folder, or a file used as a folder, is path not found. An unknown drive letter has its own
    // error, and the empty name counts as a missing file.
    struct {
        const char* name;
        uint16_t error;  // 0: opens
        const char* content;
    } cases[] = {
        {"tamo.GSL", 0, "LIBRARY-BYTES"},
        {"TAMO.gsl", 0, "LIBRARY-BYTES"},
        {"C:data\\FILE.txt", 0, "inner"},
        {"c:DATA/file.txt", 0, "inner"},
        {".\\data\\..\\Tamo.Gsl", 0, "LIBRARY-BYTES"},
        {"D:tamo.gsl", doserr::kInvalidDrive, nullptr},
        {"nosuch.gsl", doserr::kFileNotFound, nullptr},
        {"nosuch\\tamo.gsl", doserr::kPathNotFound, nullptr},
        {"tamo.gsl\\x", doserr::kPathNotFound, nullptr},
        {"", doserr::kFileNotFound, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DosResult r = dos().open(c.name, 0);
        EXPECT_EQ(r.carry, c.error != 0);
        // With carry set the value is an error code, otherwise it is the handle. The extended
        // error must agree with the plain one here.
        if (c.error) {
            EXPECT_EQ(r.value, c.error);
            EXPECT_EQ(dos().extendedError(), c.error);
        } else {
            EXPECT_EQ(readAll(static_cast<uint16_t>(r.value)), c.content);
            EXPECT_FALSE(dos().close(static_cast<uint16_t>(r.value)).carry);
        }
    }
    EXPECT_EQ(dos().openHandleCount(), 0);
}

TEST_F(DosTest, HandlesStartAt5AndAreReused) {
    // Declarators are initialised from left to right, so a is opened before b and the handle
    // numbers are certain.
    const DosResult a = dos().open("tamo.gsl", 0), b = dos().open("tamo.gsl", 2);
    EXPECT_EQ(a.value, 5u);
    EXPECT_EQ(b.value, 6u);
    EXPECT_FALSE(dos().close(5).carry);
    // The lowest free number is given out first: 5 was just closed, so it comes back although 6 is
    // still open.
    EXPECT_EQ(dos().open("ro.dat", 0).value, 5u);
    // Handle 4 belongs to a device, and closing it as a file is refused as an invalid handle.
    const DosResult bad = dos().close(4);
    EXPECT_TRUE(bad.carry);
    EXPECT_EQ(bad.value, doserr::kInvalidHandle);
    // DOS gives a program 20 handles; 0-4 are the devices.
    for (int i = 0; i < 13; ++i) EXPECT_FALSE(dos().open("tamo.gsl", 0).carry) << i;
    // Two files were open and 13 more were added, which makes the 15 that fit in handles 5 to 19;
    // this one finds no room.
    const DosResult full = dos().open("tamo.gsl", 0);
    EXPECT_TRUE(full.carry);
    EXPECT_EQ(full.value, doserr::kTooManyOpenFiles);
}

TEST_F(DosTest, AccessModesReadOnlyFilesAndDirectories) {
    // The low three bits of the mode choose the access, 0 read, 1 write, 2 both, and 3 is invalid.
    // In 0x42 the higher bits ask for a sharing mode and the access is still 2. Folders are
    // refused even for reading.
    struct {
        const char* name;
        uint8_t mode;
        uint16_t error;
    } cases[] = {
        {"ro.dat", 0, 0},
        {"ro.dat", 1, doserr::kAccessDenied},
        {"RO.DAT", 2, doserr::kAccessDenied},
        {"tamo.gsl", 2, 0},
        {"tamo.gsl", 0x42, 0},
        {"tamo.gsl", 3, doserr::kInvalidAccessCode},
        {"sub", 0, doserr::kAccessDenied},
        {"DATA", 2, doserr::kAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        const DosResult r = dos().open(c.name, c.mode);
        EXPECT_EQ(r.carry, c.error != 0);
        if (c.error) {
            EXPECT_EQ(r.value, c.error);
        } else {
            // Closed at once, so that no row depends on the handles of the rows before it.
            dos().close(static_cast<uint16_t>(r.value));
        }
    }
    // The mode bits decide, so the attribute holds for root as well.
    EXPECT_EQ(dos().attributes("ro.dat").value, dosattr::kReadOnly | dosattr::kArchive);
    EXPECT_EQ(dos().attributes("Sub").value, dosattr::kDirectory);
    EXPECT_EQ(dos().attributes(".hidden").value, dosattr::kHidden | dosattr::kArchive);
    // On failure the value carries the error code instead of attribute bits, so a caller has to
    // look at carry to tell them apart.
    EXPECT_EQ(dos().attributes("gone").value, doserr::kFileNotFound);
}

TEST_F(DosTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir / "pipe.gsl").c_str(), 0644), 0);
    // The other end held open, so that an open that waits for a writer still returns.
    const int other = ::open((dir / "pipe.gsl").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(other, 0);
    // The directory entry is a symbolic link, yet the refusal must name a character device: what
    // counts is the link's target.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.gsl");
    struct {
        const char* name;
        const char* kind;
    } cases[] = {{"PIPE.GSL", "a FIFO"}, {"zero.gsl", "a character device"}};
    for (const auto& c : cases) {
        // Every access mode is tried, since opening a FIFO behaves differently for reading, for
        // writing and for both.
        for (const uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            const DosResult r = dos().open(c.name, mode);
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.value, doserr::kAccessDenied);
            EXPECT_EQ(dos().lastOpenRefusedKind(), c.kind);
        }
    }
    // Six refused opens must leave no handle taken.
    EXPECT_EQ(dos().openHandleCount(), 0);
    const DosResult opened = dos().open("tamo.gsl", 0);
    ASSERT_FALSE(opened.carry);
    // A successful open clears the kind kept from the last refusal, so the text is about the
    // latest open only.
    EXPECT_EQ(dos().lastOpenRefusedKind(), "");
    dos().close(static_cast<uint16_t>(opened.value));
    ::close(other);
}

TEST_F(DosTest, AMappedNameIsServedFromItsHostFile) {
    // The name is given to a host file whose own name is different, so "inner" can only have come
    // through the mapping.
    drive->mapFile("show.gsl", dir / "Data" / "file.TXT");
    const DosResult r = dos().open("SHOW.gsl", 0);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(readAll(static_cast<uint16_t>(r.value)), "inner");
    dos().close(static_cast<uint16_t>(r.value));
    EXPECT_EQ(dos().attributes("Show.Gsl").value, dosattr::kArchive);
    // A find-first result is 43 bytes: attribute at 21, time at 22, date at 24, size at 26 and the
    // name from 30, with room for 13 characters.
    uint8_t dta[43] = {};
    dos().setDiskTransferArea(dta);
    // A mapped name must also turn up in a wildcard search, under its DOS name in capitals and not
    // under the host file's name.
    ASSERT_FALSE(dos().findFirst("show.*", dosattr::kAnyFile).carry);
    EXPECT_STREQ(reinterpret_cast<const char*>(dta + 30), "SHOW.GSL");
    EXPECT_EQ(dta[26], 5);  // the host file's size
    // The folder's own files stay as they are.
    EXPECT_FALSE(dos().findFirst("tamo.gsl", dosattr::kAnyFile).carry);
    // The mapping holds in the root only; the same name in a folder is not found.
    EXPECT_EQ(dos().findFirst("sub\\show.gsl", dosattr::kAnyFile).value, doserr::kFileNotFound);
    // The buffer is on this function's stack and the Dos lives on until TearDown, so its pointer
    // is taken back here.
    dos().setDiskTransferArea(nullptr);
}

TEST_F(DosTest, ReadAndSeek) {
    const uint16_t h = static_cast<uint16_t>(dos().open("tamo.gsl", 0).value);
    uint8_t buf[8] = {};
    // Method 0 counts from the start, 1 from the present position and 2 from the end. The rows run
    // in sequence: after "BYTE" is read from 8 the position is 12, so -6 leads to 6; from the end,
    // 13 - 4 is 9.
    struct {
        uint8_t method;
        int32_t distance;
        uint32_t position;
        const char* next;  // 4 bytes read from there
    } cases[] = {{0, 8, 8, "BYTE"}, {1, -6, 6, "Y-BY"}, {2, -4, 9, "YTES"}, {0, 0, 0, "LIBR"}};
    for (const auto& c : cases) {
        const DosResult r = dos().seek(h, c.method, c.distance);
        ASSERT_FALSE(r.carry);
        EXPECT_EQ(r.value, c.position);
        EXPECT_EQ(dos().read(h, buf, 4).value, 4u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), c.next);
    }
    // Past the end a read delivers what is left, then nothing.
    dos().seek(h, 0, 10);
    // From position 10 of 13 only "TES" is left. A short count, and then 0, mark the end of the
    // file without an error.
    EXPECT_EQ(dos().read(h, buf, 8).value, 3u);
    EXPECT_EQ(dos().read(h, buf, 8).value, 0u);
    // An unknown method and a position before the start of the file are both refused.
    EXPECT_TRUE(dos().seek(h, 3, 0).carry);
    EXPECT_TRUE(dos().seek(h, 0, -1).carry);
    EXPECT_EQ(dos().read(77, buf, 1).value, doserr::kInvalidHandle);
}

TEST_F(DosTest, WritesThroughTheHandlesAccess) {
    auto written = [&](uint16_t h, std::string_view text) {
        return dos().write(h, reinterpret_cast<const uint8_t*>(text.data()),
                           static_cast<uint16_t>(text.size()));
    };
    const uint16_t rw = static_cast<uint16_t>(dos().open("tamo.gsl", 2).value);
    // Four bytes go over "ARY-" at positions 4 to 7, which gives "LIBRARY!BYTES"; the cut at 8
    // then leaves "LIBRARY!".
    ASSERT_FALSE(dos().seek(rw, 0, 4).carry);
    const DosResult w = written(rw, "ARY!");
    EXPECT_FALSE(w.carry);
    EXPECT_EQ(w.value, 4u);
    // A count of 0 cuts the file where the position is.
    ASSERT_FALSE(dos().seek(rw, 0, 8).carry);
    EXPECT_FALSE(written(rw, "").carry);
    // The position is still at the end after the cut, and readAll starts from the position, so it
    // has to go back to 0.
    ASSERT_FALSE(dos().seek(rw, 0, 0).carry);
    EXPECT_EQ(readAll(rw), "LIBRARY!");
    dos().close(rw);

    const uint16_t readOnly = static_cast<uint16_t>(dos().open("tamo.gsl", 0).value);
    // The empty text matters because a write of no bytes cuts the file: it changes the file and
    // must be refused like any other write.
    for (std::string_view text : {"X", ""}) {
        SCOPED_TRACE(std::to_string(text.size()) + " bytes through a handle opened for reading");
        const DosResult refused = written(readOnly, text);
        EXPECT_TRUE(refused.carry);
        EXPECT_EQ(refused.value, doserr::kAccessDenied);
    }
    // Neither refusal may have moved the position or changed the file: the read still delivers all
    // of it from the start.
    EXPECT_EQ(readAll(readOnly), "LIBRARY!");
    dos().close(readOnly);
    EXPECT_EQ(written(77, "X").value, doserr::kInvalidHandle);
}

// Installed files belong to root with mode 0644: another user may read them,
// not write them, and DOS sees no read-only attribute.
TEST_F(DosTest, AFileThisUserMayOnlyReadOpensForReadingAndRefusesWrites) {
    write(dir / "shared.gsl", "SHARED");
    ASSERT_TRUE(testing::keepFromWriting(dir / "shared.gsl"));
    ASSERT_TRUE(testing::letIn(dir.path()));
    // Gathers plain values inside the restricted run, so that the expectations can be checked on
    // the returned copy afterwards.
    struct Seen {
        bool hostAllowsWriting;
        uint32_t attributes;
        DosResult open;
        DosResult read;
        char bytes[8];
        DosResult write, cut, close;
        DosResult writeOnly, readOnlyAttribute;
        int handlesLeft;
    };
    const auto seen = testing::runWithoutWriteAccess([&] {
        Seen s{};
        // Shows that the restriction is really in force; a user who may write anyway, such as
        // root, would make the refusals below prove nothing.
        s.hostAllowsWriting = ::access((dir / "shared.gsl").c_str(), W_OK) == 0;
        s.attributes = dos().attributes("SHARED.GSL").value;
        // Mode 2 asks for reading and writing. The open must succeed although the host grants
        // reading only, and the refusal comes later, at the write.
        s.open = dos().open("SHARED.GSL", 2);
        const uint16_t h = static_cast<uint16_t>(s.open.value);
        s.read = dos().read(h, reinterpret_cast<uint8_t*>(s.bytes), sizeof s.bytes);
        const uint8_t x = 'X';
        s.write = dos().write(h, &x, 1);
        // A count of 0 asks for a cut at the position, which has to be refused just like the write
        // of one byte.
        s.cut = dos().write(h, &x, 0);
        s.close = dos().close(h);
        // Asking for writing alone gets nothing a program could use.
        s.writeOnly = dos().open("shared.gsl", 1);
        // No write bit for anyone is the read-only attribute: refused as ever.
        s.readOnlyAttribute = dos().open("ro.dat", 2);
        // Counted after both refused opens and the close, so a handle lost in any of them would
        // show.
        s.handlesLeft = dos().openHandleCount();
        return s;
    });
    ASSERT_TRUE(seen) << "the check could not run as a user without write access";
    EXPECT_FALSE(seen->hostAllowsWriting);
    // The attribute follows the file's mode bits and not what this user may do: another user's
    // writable file has no read-only bit.
    EXPECT_EQ(seen->attributes, dosattr::kArchive);
    ASSERT_FALSE(seen->open.carry) << "DOS error " << seen->open.value;
    EXPECT_EQ(seen->open.value, 5u);
    EXPECT_FALSE(seen->read.carry);
    EXPECT_EQ(std::string(seen->bytes, seen->read.value), "SHARED");
    for (const DosResult& refused :
         {seen->write, seen->cut, seen->writeOnly, seen->readOnlyAttribute}) {
        EXPECT_TRUE(refused.carry);
        EXPECT_EQ(refused.value, doserr::kAccessDenied);
    }
    EXPECT_FALSE(seen->close.carry);
    EXPECT_EQ(seen->handlesLeft, 0);
    // Reads the file straight from the host, past the DOS layer, to see that neither write nor cut
    // reached it.
    std::ifstream in(dir / "shared.gsl");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "SHARED");
}

struct FoundEntry {
    std::string name;
    uint8_t attribute;
    uint32_t size;
};

TEST_F(DosTest, FindFirstWildcardsAndAttributes) {
    uint8_t dta[43];
    dos().setDiskTransferArea(dta);
    auto find = [&](const char* pattern, uint8_t mask) -> std::optional<FoundEntry> {
        // The area is filled with a pattern first, so a field that find-first leaves unwritten
        // cannot pass with the last search's value.
        std::memset(dta, 0xCC, sizeof dta);
        const DosResult r = dos().findFirst(pattern, mask);
        if (r.carry) return std::nullopt;
        // The size is stored low byte first: for the 13-byte library, byte 26 is 13 and the three
        // after it are 0.
        return FoundEntry{
            reinterpret_cast<char*>(dta + 30), dta[21],
            static_cast<uint32_t>(dta[26] | dta[27] << 8 | dta[28] << 16 | dta[29] << 24)};
    };
    // The mask admits special entries: 0x02 hidden ones, 0x10 folders. Read-only and archive files
    // are found even with mask 0, as "ro.*" shows. The mask 0x27 lacks the folder bit, so "sub" is
    // not found. A pattern without an extension matches only names without one, so "tam*" misses
    // TAMO.GSL.
    struct {
        const char* pattern;
        uint8_t mask;
        const char* found;  // nullptr: nothing matches
    } cases[] = {
        {"*.gsl", 0x27, "TAMO.GSL"},
        {"T?MO.*", 0x00, "TAMO.GSL"},
        {"tamo.gs?", 0x00, "TAMO.GSL"},
        {"tamo.gsl", 0x27, "TAMO.GSL"},
        {"*.xyz", 0x27, nullptr},
        {"ro.*", 0x00, "RO.DAT"},
        {"sub", 0x27, nullptr},
        {"sub", 0x10, "SUB"},
        {".hidden", 0x00, nullptr},
        {".hidden", 0x02, ".HIDDEN"},
        {"data\\*.txt", 0x00, "FILE.TXT"},
        {"C:\\nosuch\\*.*", 0x27, nullptr},
        {"tam*", 0x00, nullptr},
        {"D:*.*", 0x27, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto e = find(c.pattern, c.mask);
        ASSERT_EQ(e.has_value(), c.found != nullptr);
        if (e) {
            EXPECT_EQ(e->name, c.found);
        }
    }
    const auto lib = find("TAMO.GSL", 0x27);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->attribute, dosattr::kArchive);
    EXPECT_EQ(lib->size, 13u);
    EXPECT_EQ(find("sub", 0x10)->attribute, dosattr::kDirectory);
    EXPECT_EQ(find("ro.dat", 0)->attribute, dosattr::kReadOnly | dosattr::kArchive);
    // The lambda turns each failure into nullopt, so the calls go to findFirst directly here to
    // tell a missing folder, a missing file and an invalid drive apart.
    EXPECT_EQ(dos().findFirst("nosuch\\*.*", 0x27).value, doserr::kPathNotFound);
    EXPECT_EQ(dos().findFirst("*.xyz", 0x27).value, doserr::kFileNotFound);
    EXPECT_EQ(dos().findFirst("D:*.*", 0x27).value, doserr::kInvalidDrive);
}

// A pattern without wildcards finds what a search of every name would: a name
// of the same base and extension in any case, "ABC" and "ABC." alike, the
// first in the folder's order, passing over one the mask does not take.
TEST_F(DosTest, FindFirstWithoutWildcardsMatchesAsTheWholeSearch) {
    for (const char* name : {"abc.", "Readme", "x.y.z", "Lib.Dat", "lib.dat"})
        write(dir / name, "x");
    // Three entries now differ only in case, so this test needs a host file system that keeps such
    // names apart.
    std::filesystem::create_directory(dir / "LIB.DAT");
    std::vector<uint8_t> dta(43);
    dos().setDiskTransferArea(dta.data());
    // The name and whether it is a folder, or nullopt when nothing is found.
    auto find = [&](const char* pattern, uint8_t mask) -> std::optional<FoundEntry> {
        std::fill(dta.begin(), dta.end(), 0xCC);
        const DosResult r = dos().findFirst(pattern, mask);
        if (r.carry) return std::nullopt;
        // Size is not compared in this test and is left at 0.
        return FoundEntry{reinterpret_cast<char*>(dta.data() + 30), dta[21], 0};
    };
    // A trailing dot means an empty extension, so "ABC" and "abc." match the same file.
    // "tamo.gsl." has one dot too many and finds nothing, and "x.y" does not stand for "x.y.z".
    struct {
        const char* pattern;
        uint8_t mask;
        const char* found;  // nullptr: nothing matches
    } cases[] = {
        {"ABC", 0x27, "ABC."},        {"abc.", 0x27, "ABC."},       {"README.", 0x27, "README"},
        {"readme", 0x27, "README"},   {"X.Y.Z", 0x27, "X.Y.Z"},     {"x.y", 0x27, nullptr},
        {"LIB.DAT", 0x10, "LIB.DAT"}, {"lib.dat", 0x27, "LIB.DAT"}, {"tamo.gsl.", 0x27, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto e = find(c.pattern, c.mask);
        ASSERT_EQ(e.has_value(), c.found != nullptr);
        // All three LIB.DAT entries are reported under the same capital name, so the folder bit is
        // what tells which one was found.
        if (e) {
            EXPECT_EQ(e->name, c.found);
            // The folder is first in the folder's order, then "Lib.Dat", then
            // "lib.dat": a mask without folders passes over the first.
            EXPECT_EQ((e->attribute & dosattr::kDirectory) != 0, c.mask == 0x10);
        }
    }
}

// Drive C: is the folder the host lends: "C:\" is its root, and a name that
// would climb above it is a path not found, as a folder that is not there.
TEST(DosDrive, NamesStayInsideTheDrivesFolder) {
    testing::TempDir outer;
    // This file lies next to the drive's root folder, one level above anything DOS names may
    // reach.
    outer.write("secret.txt", "outside");
    std::filesystem::create_directories(outer / "root" / "etc");
    std::filesystem::create_directory(outer / "root" / "sub");
    // The drive has its own etc/passwd with known text, so a name that slipped through to the
    // host's file of that path would give other content.
    std::ofstream(outer / "root" / "etc" / "passwd") << "inside";
    FakeHost host;
    Pc pc(host, fixedClock(host), std::make_unique<PosixDrive>(outer / "root"), PcConfig{});
    Dos& dos = pc.dos();
    // What counts is the depth at each step. "sub\..\etc" goes 1, 0, 1 and stays inside, while
    // "sub\..\..\secret.txt" reaches -1 and fails. The last row would lead back into the root
    // folder, yet it is refused because it climbs above the root on the way.
    struct {
        const char* name;
        const char* content;  // nullptr: path not found
    } cases[] = {
        {"C:\\ETC\\PASSWD", "inside"},          {"\\etc\\passwd", "inside"},
        {"sub\\..\\etc\\passwd", "inside"},     {"..\\secret.txt", nullptr},
        {"C:..\\secret.txt", nullptr},          {"sub\\..\\..\\secret.txt", nullptr},
        {"..\\..\\..\\etc\\hostname", nullptr}, {"..\\..\\..\\..\\etc\\passwd", nullptr},
        {"\\..\\root\\etc\\passwd", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DosResult r = dos.open(c.name, 0);
        ASSERT_EQ(r.carry, c.content == nullptr) << "DOS error " << r.value;
        if (c.content) {
            char bytes[16] = {};
            const auto h = static_cast<uint16_t>(r.value);
            const DosResult read = dos.read(h, reinterpret_cast<uint8_t*>(bytes), sizeof bytes);
            EXPECT_EQ(std::string(bytes, read.value), c.content);
            dos.close(h);
        } else {
            EXPECT_EQ(r.value, doserr::kPathNotFound);
            // Asking for attributes must give the same answer as opening, so that neither call
            // reveals whether a file exists outside the folder.
            EXPECT_EQ(dos.attributes(c.name).value, doserr::kPathNotFound);
        }
    }
    uint8_t dta[43] = {};
    dos.setDiskTransferArea(dta);
    // Searches split the folder from the pattern, so climbing is checked for them separately, both
    // relative and from the root.
    EXPECT_EQ(dos.findFirst("..\\*.*", dosattr::kAnyFile).value, doserr::kPathNotFound);
    EXPECT_EQ(dos.findFirst("\\..\\*.TXT", dosattr::kAnyFile).value, doserr::kPathNotFound);
    EXPECT_FALSE(dos.findFirst("C:\\ETC\\*.*", dosattr::kAnyFile).carry);
    EXPECT_STREQ(reinterpret_cast<char*>(dta + 30), "PASSWD");
    EXPECT_EQ(dos.openHandleCount(), 0);
}

// Find-first dates a file by the host's local time: the host's time zone
// turned into the directory entry's date and time words.
TEST(DosDrive, AFilesTimeIsLocalTimeInTheDirectoryEntry) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        int64_t utcSeconds;
        uint16_t date, time;
    };
    // Central Europe, with its summer time, written out so that no zone file is needed.
    static constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";
    // The date word is (year - 1980) << 9 | month << 5 | day and the time word hour << 11 | minute
    // << 5 | seconds / 2. So 2001 is stored as 21, 30 seconds as 15 and 8 seconds as 4; a time
    // within two seconds of another can share its word.
    const Case cases[] = {
        // 2001-07-14 10:20:30 UTC: 12:20:30 summer time.
        {"summer.txt", 995106030, (21 << 9) | (7 << 5) | 14, (12 << 11) | (20 << 5) | 15},
        // 2001-01-14 23:30:08 UTC: 00:30:08 on the 15th.
        {"winter.txt", 979515008, (21 << 9) | (1 << 5) | 15, (0 << 11) | (30 << 5) | 4},
        // 1975-03-02 12:00:00 UTC: before 1980 the year counts as 1980.
        {"early.txt", 162993600, (0 << 9) | (3 << 5) | 2, (13 << 11) | (0 << 5) | 0},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / c.name) << "x";
        // Set after the file is written, because writing would replace the modification time. The
        // two entries are access and modification time.
        const timespec times[2] = {{static_cast<time_t>(c.utcSeconds), 0},
                                   {static_cast<time_t>(c.utcSeconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / c.name).c_str(), times, 0), 0);
    }
    struct Seen {
        bool found[3];
        uint16_t date[3], time[3];
    };
    // The time zone belongs to the whole process, so it is changed in the setup function passed
    // along here rather than in the test body, where it would stay set for later tests.
    const auto seen = testing::runInChild(
        [&] {
            FakeHost host;
            Pc pc(host, fixedClock(host), std::make_unique<PosixDrive>(dir.path()), PcConfig{});
            uint8_t dta[43] = {};
            pc.dos().setDiskTransferArea(dta);
            Seen s{};
            for (size_t i = 0; i < 3; ++i) {
                // The transfer area is reused for the three searches; a failed one would leave the
                // earlier words in place, so found is checked before date and time are compared.
                s.found[i] = !pc.dos().findFirst(cases[i].name, dosattr::kAnyFile).carry;
                s.time[i] = static_cast<uint16_t>(dta[22] | dta[23] << 8);
                s.date[i] = static_cast<uint16_t>(dta[24] | dta[25] << 8);
            }
            return s;
        },
        [] {
            ::setenv("TZ", kZone, 1);
            ::tzset();
            return true;
        });
    ASSERT_TRUE(seen);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(seen->found[i]);
        EXPECT_EQ(seen->date[i], cases[i].date);
        EXPECT_EQ(seen->time[i], cases[i].time);
    }
}

// A critical-error handler that records what DOS handed it and answers "ignore".
struct RecordingHandler {
    int calls = 0;
    Registers seen;
    uint16_t extendedSeen = 0;
};

TEST_F(DosTest, DeviceFaultRaisesInterrupt24hAndFailsTheRequest) {
    // The handler stays installed after this function returns, until the Pc ends, so it shares
    // ownership of the record instead of pointing at a local.
    auto rec = std::make_shared<RecordingHandler>();
    Dos* d = &dos();
    pc->interrupts().set(0x24, InterruptVector{{0x1234, 0x0010}, [rec, d](Registers& r) {
                                                   ++rec->calls;
                                                   rec->seen = r;
                                                   // Read inside the handler, because a program's own
                                                   // handler asks for the extended error at this
                                                   // moment, before the request has returned.
                                                   rec->extendedSeen = d->extendedError();
                                                   r.setAl(0);
                                               }});
    // The last argument chooses the request that fails: with 2 the open passes and the read after
    // it meets the fault. The 21 is the extended error to report.
    dos().injectDeviceFault(criterr::kDriveNotReady, 21, 2);
    const DosResult first = dos().open("tamo.gsl", 0);
    EXPECT_FALSE(first.carry);  // the fault waits for the second request
    // No buffer is needed: the count is 0 and the request is expected to fail.
    const DosResult second = dos().read(static_cast<uint16_t>(first.value), nullptr, 0);
    EXPECT_TRUE(second.carry);
    // The handler answered 0, yet the request still ends with carry set and the error for a
    // failure on interrupt 24h.
    EXPECT_EQ(second.value, doserr::kFailOnInt24);
    EXPECT_EQ(rec->calls, 1);
    EXPECT_EQ(rec->seen.di & 0xFF, criterr::kDriveNotReady);
    EXPECT_EQ(rec->seen.ah() & 0x80, 0);     // a disk error
    EXPECT_EQ(rec->seen.ah() & 0x08, 0x08);  // "fail" is allowed
    EXPECT_EQ(rec->extendedSeen, 21);        // already there for 59h inside the handler
    EXPECT_EQ(dos().extendedError(), 21);
    // The fault is spent: the next request goes through.
    EXPECT_FALSE(dos().close(static_cast<uint16_t>(first.value)).carry);
    EXPECT_EQ(rec->calls, 1);

    // The first value is what the call returns and the second what the extended error reports;
    // they differ here, so a mix-up would be seen.
    dos().injectError(doserr::kAccessDenied, doserr::kSharingViolation);
    const DosResult shared = dos().open("tamo.gsl", 0);
    EXPECT_TRUE(shared.carry);
    EXPECT_EQ(shared.value, doserr::kAccessDenied);
    EXPECT_EQ(dos().extendedError(), doserr::kSharingViolation);
    EXPECT_EQ(rec->calls, 1);  // a plain error raises nothing
}

TEST_F(DosTest, VectorsPutBackBringTheirHandlerBack) {
    const FarPointer saved = dos().interruptVector(0x24);
    // DOS installs a handler of its own, so a program that saves the vector has a real address to
    // put back.
    EXPECT_NE(saved, FarPointer{});
    int mine = 0;
    pc->interrupts().set(0x24, InterruptVector{{0x2000, 0x0100}, [&mine](Registers& r) {
                                                   ++mine;
                                                   r.setAl(0);
                                               }});
    EXPECT_EQ(dos().interruptVector(0x24), (FarPointer{0x2000, 0x0100}));
    // Only an address is passed in, as a DOS program would do. The handler that belongs to it must
    // be found again from the address alone.
    dos().setInterruptVector(0x24, saved);
    Registers r;
    pc->interrupts().raise(0x24, r);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(r.al(), 3);  // DOS's own handler, with nobody to ask, fails the request
    // The test's own handler was replaced in between, so it too has to be remembered by its
    // address for the count to reach 1.
    dos().setInterruptVector(0x24, {0x2000, 0x0100});
    pc->interrupts().raise(0x24, r);
    EXPECT_EQ(mine, 1);
}

int openDescriptors() {
    int n = 0;
    // Linux lists the process's open descriptors here. The directory stream has one itself, but
    // every call counts it, so it cancels out when two counts are compared.
    DIR* d = ::opendir("/proc/self/fd");
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
    return n;
}

TEST_F(DosTest, EndingTheDosClosesItsFiles) {
    // The fixture's Pc is ended first, so the counts concern only the local one below.
    pc.reset();
    const int before = openDescriptors();
    {
        PcConfig config;
        Pc local(host, fixedClock(host), std::make_unique<PosixDrive>(dir.path()), config);
        ASSERT_FALSE(local.dos().open("tamo.gsl", 0).carry);
        ASSERT_FALSE(local.dos().open("data\\file.txt", 0).carry);
        // Neither file is closed by hand; both are still open when the scope ends, so the local
        // Pc's destruction alone has to bring the count back.
        EXPECT_EQ(openDescriptors(), before + 2);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(DosVersion, FiveUnlessSet) {
    FakeHost host;
    Pc pc(host, fixedClock(host), std::make_unique<PosixDrive>("."), PcConfig{});
    // The pair is major and minor version, so the value set below reads as 2.11.
    EXPECT_EQ(pc.dos().version(), (std::pair<uint8_t, uint8_t>{5, 0}));
    pc.dos().setVersion(2, 11);
    EXPECT_EQ(pc.dos().version(), (std::pair<uint8_t, uint8_t>{2, 11}));
}

}  // namespace
}  // namespace tamo
