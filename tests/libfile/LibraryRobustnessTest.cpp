// SPDX-License-Identifier: GPL-2.0-or-later
// The program's library reader against damaged files: every prefix of a small
// library and random bit flips (fixed seed). Each lookup and load must agree
// with a model of the directory walk worked out on the bytes, close the library,
// and leave a buffer that the screen either draws or refuses as a fatal error.
#include <gtest/gtest.h>

#include <memory>

#include "common/Ascii.h"
#include "host/native/OfflineHost.h"
#include "host/shared/PosixDrive.h"
#include "libfile/DamagedLibraries.h"
#include "libfile/GslFormat.h"
#include "libfile/Library.h"
#include "platform/Pc.h"
#include "platform/runtime/FatalError.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

using testing::forEveryPrefix;
using testing::forRandomBitFlips;
using testing::smallLibrary;
using testing::TempDir;
using testing::writeBytes;

int32_t readI32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
        (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

struct Expected {
    int16_t status = 0;
    int32_t length = 0, offset = 0;
};

// The directory walk as the file's bytes say it must go.
Expected expectedLookup(const std::vector<uint8_t>& file, const std::string& upperName) {
    const uint16_t low = file.size() > 0 ? file[0] : 0;
    const uint16_t high = file.size() > 1 ? file[1] : 0;
    const auto count = static_cast<int16_t>(low | (high << 8));
    for (int i = 0; i < count; ++i) {
        const size_t at = 2 + 20 * static_cast<size_t>(i);
        if (at + 20 > file.size()) return {filestatus::kShortRead};
        std::string name(reinterpret_cast<const char*>(file.data() + at), 12);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name == upperName) return {0, readI32(file, at + 12), readI32(file, at + 16)};
    }
    return {libstatus::kNotFound};
}

class LibraryRobustness : public ::testing::Test {
protected:
    LibraryRobustness()
        : pc_(host_, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(dir_.path()),
              PcConfig{}),
          files_(pc_),
          lib_(files_) {
        pc_.screen().setMode(ScreenMode::Graphics640x480);
    }

    // Looks every name up and loads it from `file`, as the program's ShowPicture
    // does (a buffer of one zero word, drawn whatever the status).
    void check(const std::vector<uint8_t>& file, const std::string& what) {
        SCOPED_TRACE(what);
        writeBytes(dir_ / "tamo.gsl", file);
        for (const char* asked : {"pic.gmp", "raw", "absent"}) {
            SCOPED_TRACE(asked);
            const std::string upper = upperAscii(asked);
            const Expected e = expectedLookup(file, upper);

            std::string libraryName = "tamo.gsl", entryName = asked;
            int32_t length = -7, offset = -7;
            int16_t handle = 99, status = -1;
            lib_.FindLibraryEntry(libraryName, entryName, length, offset, handle, status);
            ASSERT_EQ(status, e.status);
            if (status == 0) {
                ASSERT_EQ(length, e.length);
                ASSERT_EQ(offset, e.offset);
                ASSERT_EQ(pc_.dos().openHandleCount(), 1);
                files_.FileClose(handle);
            } else {
                ASSERT_EQ(length, -7);
                ASSERT_EQ(handle, -1);
            }
            ASSERT_EQ(pc_.dos().openHandleCount(), 0);

            libraryName = "tamo.gsl", entryName = asked;
            ImageBuffer buffer(1, 0);
            lib_.LoadLibraryPicture(libraryName, entryName, buffer, status);
            ASSERT_EQ(pc_.dos().openHandleCount(), 0);
            checkLoad(file, e, status, buffer);
            try {
                pc_.screen().putPicture(0, 0, buffer, PictureAction::Replace);
            } catch (const FatalError&) {
                // refused: off the screen or larger than its buffer
            }
        }
    }

    static void checkLoad(const std::vector<uint8_t>& file, const Expected& e, int16_t status,
                          const ImageBuffer& buffer) {
        if (e.status != 0) {
            ASSERT_EQ(status, e.status);
            ASSERT_EQ(buffer, ImageBuffer(1, 0));
            return;
        }
        if (e.length < 0 || e.length > 65535) {
            ASSERT_EQ(status, libstatus::kEntryTooLarge);
            ASSERT_EQ(buffer, ImageBuffer(1, 0));
            return;
        }
        if (e.offset < 0) {
            ASSERT_EQ(status, 127);  // the seek is refused: invalid function
            ASSERT_EQ(buffer, ImageBuffer(1, 0));
            return;
        }
        if (e.length == 0) {
            ASSERT_EQ(status, filestatus::kEmptyBuffer);
            return;
        }
        const bool whole =
            static_cast<int64_t>(e.offset) + e.length <= static_cast<int64_t>(file.size());
        ASSERT_EQ(status, whole ? 0 : filestatus::kShortRead);
        ASSERT_EQ(buffer.size(), static_cast<size_t>((e.length + 1) / 2));
        for (size_t i = 0; i < static_cast<size_t>(e.length); ++i) {
            const size_t at = static_cast<size_t>(e.offset) + i;
            const uint8_t expected = at < file.size() ? file[at] : 0;
            ASSERT_EQ(static_cast<uint8_t>(buffer[i / 2] >> (8 * (i % 2))), expected)
                << "byte " << i;
        }
    }

    TempDir dir_;
    testing::FakeHost host_;
    Pc pc_;
    DosFiles files_;
    Libfile lib_;
};

TEST_F(LibraryRobustness, EveryPrefixOfALibrary) {
    forEveryPrefix(smallLibrary(),
                   [&](const auto& file, const std::string& what) { check(file, what); });
}

TEST_F(LibraryRobustness, RandomBitFlips) {
    forRandomBitFlips(smallLibrary(), 20260101, 400,
                      [&](const auto& file, const std::string& what) { check(file, what); });
}

}  // namespace
}  // namespace tamo
