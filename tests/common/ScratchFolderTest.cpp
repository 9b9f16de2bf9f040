// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "support/TempDir.h"

namespace tamo {
namespace {

namespace fs = std::filesystem;

// Makes real folders under a temporary base and checks a ScratchFolder from outside, by stat and
// directory listing: its name, its mode, its removal at the end of its scope, and the text of the
// exception when the parent folder does not exist.
TEST(ScratchFolder, IsPrivateAndGoesWithEverythingInIt) {
    testing::TempDir base;
    // Kept outside the block, so the path can still be looked up once the folder object is gone.
    fs::path made;
    {
        const ScratchFolder folder("tamo-scratch", base.path());
        made = folder.path();
        EXPECT_EQ(made.parent_path(), base.path());
        EXPECT_TRUE(made.filename().string().starts_with("tamo-scratch-"));
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "nobody else may look in";
        fs::create_directory(made / "inner");
        std::ofstream(made / "inner" / "file") << "bytes";
        const ScratchFolder second("tamo-scratch", base.path());
        // Same prefix and same base, so only what follows the prefix can keep the two apart.
        EXPECT_NE(second.path(), made);
    }
    EXPECT_FALSE(fs::exists(made));
    // Empty only if the second folder went too.
    EXPECT_EQ(base.names(), std::vector<std::string>{});
}

TEST(ScratchFolder, SaysWhereAndWhyItCannotBeMade) {
    testing::TempDir base;
    const fs::path missing = base.path() / "missing";
    // Still empty if nothing was thrown, which the assertion after the catch turns into a failure.
    std::optional<std::string> message;
    try {
        const ScratchFolder folder("tamo-scratch", missing);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, "cannot make a scratch folder in " + missing.string() +
                            ": No such file or directory");
}

}  // namespace
}  // namespace tamo
