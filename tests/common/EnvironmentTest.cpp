// SPDX-License-Identifier: GPL-2.0-or-later
// The home folder: HOME as set, else the account's own from the password
// database (a clock file or a screenshot would otherwise go to a folder
// under the current one, a world-writable one when started from /tmp).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/Environment.h"
#include "support/InChild.h"

namespace tamo {
namespace {

TEST(HomeFolder, IsHomeWhenSetElseTheAccountsOwn) {
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string own = account->pw_dir;
    ASSERT_FALSE(own.empty());
    struct Case {
        const char* name;
        const char* home;  // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {"set", "/somewhere/else", "/somewhere/else"},
        {"unset", nullptr, own},
        {"empty", "", own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<bool> same = testing::runInChild(
            [&] { return homeFolder() == std::optional<std::string>(c.expected); },
            [&] { return c.home ? setenv("HOME", c.home, 1) == 0 : unsetenv("HOME") == 0; });
        ASSERT_TRUE(same.has_value());
        EXPECT_TRUE(*same);
    }
}

}  // namespace
}  // namespace tamo
