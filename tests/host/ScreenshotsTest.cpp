// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "host/native/Screenshots.h"

namespace tamo {
namespace {

// Each candidate is made when missing (as the desktop makes its user
// folders); one that cannot be made or cannot take a file is passed over, and
// said to be. The answer is absolute.
TEST(Screenshots, PicturesFolderFollowsTheXdgRulesInOrder) {
    // One row holds the three sources the choice draws on, what the folder check answers, and all
    // that must come out of it. An unset source is nullopt, which differs from a name that is set
    // but empty.
    struct Case {
        const char* name;
        std::optional<std::string> xdg, userDir, home;
        std::map<std::string, std::string> problems;  // the folders that cannot take a file
        std::string expected;
        std::vector<std::string> asked;  // the folders asked for, in order
        std::vector<std::string> passedOver;
    };
    using S = std::optional<std::string>;
    // The relative name "pics" is joined to the working folder, /work. A user folder equal to home
    // is skipped without being asked about or reported, and the trailing slash of "/home/u/" does
    // not hide that. Likewise "/ro/pics/" is the folder already refused as "/ro/pics", so it is
    // not tried twice. When nothing is left, /work is the answer and is not itself checked.
    const Case cases[] = {
        {"xdg first",
         S("/x/pics"),
         S("/home/u/Bilder"),
         S("/home/u"),
         {},
         "/x/pics",
         {"/x/pics"},
         {}},
        {"xdg relative",
         S("pics"),
         std::nullopt,
         S("/home/u"),
         {},
         "/work/pics",
         {"/work/pics"},
         {}},
        {"xdg cannot be made",
         S("/ro/pics"),
         S("/home/u/Bilder"),
         S("/home/u"),
         {{"/ro/pics", "cannot be made: Permission denied"}},
         "/home/u/Bilder",
         {"/ro/pics", "/home/u/Bilder"},
         {"/ro/pics (XDG_PICTURES_DIR): cannot be made: Permission denied"}},
        {"xdg there but not writable",
         S("/root"),
         std::nullopt,
         S("/home/u"),
         {{"/root", "cannot be written to: Permission denied"}},
         "/home/u/Pictures",
         {"/root", "/home/u/Pictures"},
         {"/root (XDG_PICTURES_DIR): cannot be written to: Permission denied"}},
        {"user dir is home",
         std::nullopt,
         S("/home/u/"),
         S("/home/u"),
         {},
         "/home/u/Pictures",
         {"/home/u/Pictures"},
         {}},
        {"nothing takes a file",
         S("/ro"),
         S("/home/u/Bilder"),
         S("/home/u"),
         {{"/ro", "not a folder"},
          {"/home/u/Bilder", "not a folder"},
          {"/home/u/Pictures", "not a folder"}},
         "/work",
         {"/ro", "/home/u/Bilder", "/home/u/Pictures"},
         {"/ro (XDG_PICTURES_DIR): not a folder",
          "/home/u/Bilder (xdg-user-dir PICTURES): not a folder",
          "/home/u/Pictures (~/Pictures): not a folder"}},
        {"user dir answers the bad xdg folder",
         S("/ro/pics"),
         S("/ro/pics/"),
         S("/home/u"),
         {{"/ro/pics", "cannot be made: Permission denied"}},
         "/home/u/Pictures",
         {"/ro/pics", "/home/u/Pictures"},
         {"/ro/pics (XDG_PICTURES_DIR): cannot be made: Permission denied"}},
        {"empty names", S(""), S(""), std::nullopt, {}, "/work", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // Stands in for the real attempt to make and write a folder, so no disk is touched. It
        // notes each folder it is asked about; an empty answer means the folder will do, and other
        // text is the reason it will not.
        auto problem = [&](const std::filesystem::path& p) {
            asked.push_back(p.string());
            const auto found = c.problems.find(p.string());
            return found == c.problems.end() ? std::string() : found->second;
        };
        const PicturesFolder chosen =
            choosePicturesFolder(c.xdg, c.userDir, c.home, "/work", problem);
        EXPECT_EQ(chosen.folder.string(), c.expected);
        // The whole list is compared, so asking in another order, twice, or past the first usable
        // folder fails.
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(chosen.passedOver, c.passedOver);
    }
}

TEST(Screenshots, ScreenshotNamesCarryTheTimeAndNeverReplaceAFile) {
    // Plays the part of the files already on disk; a name counts as used once it is inserted here.
    std::set<std::string> taken;
    auto exists = [&](const std::filesystem::path& p) { return taken.count(p.string()) > 0; };
    // Asks again with the same time on each call, so only the contents of taken can alter the
    // name. The single digits 6, 5, 9, 4 and 3 must come out padded to two places, as 0605 and
    // 090403.
    auto name = [&] { return screenshotFileName("/p", 1995, 6, 5, 9, 4, 3, exists).string(); };
    EXPECT_EQ(name(), "/p/tamo-19950605-090403.png");
    // The first name is used up, so the next call has to add a number, which starts at 2.
    taken.insert(name());
    EXPECT_EQ(name(), "/p/tamo-19950605-090403-2.png");
    // With both the plain name and -2 taken, the search must go on to -3.
    taken.insert(name());
    EXPECT_EQ(name(), "/p/tamo-19950605-090403-3.png");
}

}  // namespace
}  // namespace tamo
