// SPDX-License-Identifier: GPL-2.0-or-later
// The page colours the program's text before the program runs, so it keeps its
// own copy of the 16 colours: the same as the PC's.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/hardware/DefaultColours.h"
#include "support/TempDir.h"

namespace tamo {
namespace {

TEST(PageColours, TheTextColoursAreThePcsDefaultColours) {
    const std::string page = testing::readFile(std::string(TAMO_SOURCE_DIR) + "/web/index.html");
    std::smatch table;
    ASSERT_TRUE(std::regex_search(page, table, std::regex(R"(const colours = \[([^\]]*)\])")))
        << "web/index.html has no colour table";
    const std::string entries = table[1].str();
    const std::regex colour("\"#([0-9a-fA-F]{3})\"");
    std::vector<std::array<uint8_t, 3>> colours;
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), colour);
         it != std::sregex_iterator(); ++it) {
        const std::string digits = (*it)[1].str();
        std::array<uint8_t, 3> rgb{};
        for (size_t i = 0; i < 3; ++i)
            rgb[i] = static_cast<uint8_t>(std::stoi(digits.substr(i, 1), nullptr, 16) * 0x11);
        colours.push_back(rgb);
    }
    ASSERT_EQ(colours.size(), kDefaultColours.size()) << entries;
    for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(colours[i], kDefaultColours[i]) << i;
}

}  // namespace
}  // namespace tamo
