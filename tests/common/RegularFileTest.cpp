// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's look before its open: a FIFO, a character device and links to
// them are refused without being opened, in each way the reader has of
// opening what it looked at. The witness is inotify: an open of the node, by
// anyone, is an IN_OPEN event on it; the look (O_PATH) is none.
#include "common/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include "support/OpenWitness.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::OpenWitness;
using testing::TempDir;

class RegularFileTest : public ::testing::TestWithParam<Reopen> {
protected:
    TempDir temp_;
};

TEST_P(RegularFileTest, ARegularFileIsOpenedAndRead) {
    const fs::path file = temp_.path() / "plain";
    std::ofstream(file) << "hello";
    const fs::path link = temp_.path() / "link";
    fs::create_symlink("plain", link);
    for (const fs::path& path : {file, link}) {
        const RegularFile opened(path, O_RDONLY, GetParam());
        EXPECT_EQ(opened.size(), 5);
        const std::vector<uint8_t> bytes = opened.read(0, 10);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    }
    // Opened for writing the same way.
    {
        const RegularFile opened(file, O_WRONLY, GetParam());
        ASSERT_EQ(::pwrite(opened.fd(), "J", 1, 0), 1);
    }
    EXPECT_EQ(RegularFile(file, O_RDONLY, GetParam()).read(0, 5),
              (std::vector<uint8_t>{'J', 'e', 'l', 'l', 'o'}));
    try {
        RegularFile missing(temp_.path() / "missing", O_RDONLY, GetParam());
        FAIL() << "a missing file opened";
    } catch (const RegularFileError& e) {
        EXPECT_EQ(e.error(), ENOENT);
    }
}

TEST_P(RegularFileTest, AFifoAndADeviceAreRefusedUnopened) {
    struct Case {
        fs::path node;
        const char* kind;
    };
    std::vector<Case> cases;
    const fs::path fifo = temp_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "a FIFO"});
    // A device node of its own (/dev/zero's numbers), so that no other
    // process's open of /dev/zero is counted; making one needs CAP_MKNOD.
    const fs::path zero = temp_.path() / "zero";
    const bool device = ::mknod(zero.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
    if (device) cases.push_back({zero, "a character device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.string());
        const fs::path link = c.node.string() + ".link";
        fs::create_symlink(c.node.filename(), link);
        const OpenWitness witness(c.node);
        ASSERT_TRUE(witness.watching());
        for (const fs::path& path : {c.node, link}) {
            for (const int access : {O_RDONLY, O_WRONLY, O_RDWR}) {
                try {
                    RegularFile opened(path, access, GetParam());
                    FAIL() << "opened";
                } catch (const RegularFileError& e) {
                    EXPECT_EQ(e.error(), 0);
                    EXPECT_STREQ(e.kind(), c.kind);
                    EXPECT_EQ(std::string(e.what()),
                              path.string() + " is " + c.kind + ", not a regular file");
                }
            }
        }
        EXPECT_EQ(witness.opens(), 0) << "the node was opened";
        // The witness sees an open when there is one.
        const int fd = ::open(c.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(witness.opens(), 1);
    }
    if (!device) GTEST_SKIP() << "no device node could be made here (CAP_MKNOD)";
}

INSTANTIATE_TEST_SUITE_P(Ways, RegularFileTest,
                         ::testing::Values(Reopen::ThroughProc, Reopen::ByHandle, Reopen::ByName),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Reopen::ThroughProc:
                                     return "ThroughProc";
                                 case Reopen::ByHandle:
                                     return "ByHandle";
                                 case Reopen::ByName:
                                     break;
                             }
                             return "ByName";
                         });

}  // namespace
}  // namespace tamo
