// SPDX-License-Identifier: GPL-2.0-or-later
// A long headless session of the built tamo on the project's own library: a
// few hundred keys and clicks of every kind (months, years, days, the clock's
// buttons, the map's cities and regions, the help page by key and by each of
// its click areas, the flag) with screenshots along the way. Under the
// sanitizer build any invalid access or undefined behaviour ends the run;
// here and there the run must end normally, say nothing on stderr, write every
// screenshot, and give the same pictures and output when run again.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/ScreenPlaces.h"
#include "support/TempDir.h"
#include "support/TestLibrary.h"

namespace tamo::testing {
namespace {

struct Session {
    std::string script;
    std::vector<std::string> screenshots;
};

// A fixed-seed walk over everything the screen answers, but its ways out.
Session makeSession(int inputs) {
    Session s;
    uint32_t seed = 2718281u;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // A click anywhere in the area, as a user's aim varies.
    auto click = [&](const layout::Area& a) {
        s.script += clickAt({static_cast<int16_t>(a.x1 + static_cast<int>(next(a.x2 - a.x1 + 1))),
                             static_cast<int16_t>(a.y1 + static_cast<int>(next(a.y2 - a.y1 + 1)))});
    };
    const char* keys[] = {"Left", "Right", "Up",    "Down", "PgUp",
                          "PgDn", "a",     "Space", "Tab",  "Home"};
    using namespace layout::area;
    const layout::ClickArea clockButtons[] = {kHourUp, kHourDown, kMinuteUp, kMinuteDown};
    const layout::ClickArea helpAreas[] = {kBannerHelp, kNoteHelp, kHebrewHelp, kEnglishHelp};
    for (int i = 0; i < inputs; ++i) {
        switch (next(12)) {
            case 0:
            case 1:
                s.script += std::string("key ") + keys[next(10)] + "\n";
                break;
            case 2:
                click(layout::calendar::kTexts);
                break;  // the day grid
            case 3:
                click(areaOf(kMonthDown));
                break;
            case 4:
                click(areaOf(kMonthUp));
                break;
            case 5:
                click(areaOf(next(2) == 1 ? kYearUp : kYearDown));
                break;
            case 6:
                click(areaOf(clockButtons[next(4)]));
                break;
            case 7:
            case 8:
                click(layout::picture::kMap.area());
                break;
            case 9:
                click(areaOf(kReset));
                break;
            case 10: {
                // The help page, by F1 or by one of its click areas; any key closes it.
                const uint32_t way = next(5);
                s.script += way == 0 ? std::string("key F1\n") : clickOn(helpAreas[way - 1]);
                s.script += "key Space\n";
                break;
            }
            default:
                click(areaOf(kShowFlag));
                break;
        }
        if (i % 25 == 24) {
            const std::string name = "shot-" + std::to_string(i / 25) + ".png";
            s.script += "screenshot " + name + "\n";
            s.screenshots.push_back(name);
        }
    }
    s.script += "key Esc\n";
    return s;
}

TEST(Session, AFewHundredInputsOfEveryKindRunCleanAndTheSameTwice) {
    const Session session = makeSession(400);
    TempDir state;
    std::string firstOut;
    std::vector<std::string> firstShots;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("run " + std::to_string(round + 1));
        TempDir work;
        std::ofstream(work.path() / "session.script") << session.script;
        const RunResult r = runTamo({"--headless", "--script", "session.script", "--clock",
                                     "fixed:1999-12-31T23:58:00", "-C", kBinDir.string()},
                                    work.path(), state.path(), RunOptions{work.path(), {}, 600});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The way out prints the clock's date and time.
        EXPECT_NE(r.out.find(':'), std::string::npos) << r.out;
        std::vector<std::string> shots;
        for (const std::string& name : session.screenshots) {
            const auto header = readPngHeader(work.path() / name);
            ASSERT_TRUE(header) << name;
            EXPECT_EQ(header->width, 640u);
            EXPECT_EQ(header->height, 480u);
            EXPECT_EQ(header->bitDepth, 8);
            EXPECT_EQ(header->colourType, 3);  // indexed
            shots.push_back(readFile(work.path() / name));
        }
        if (round == 0) {
            firstOut = r.out;
            firstShots = shots;
        } else {
            EXPECT_EQ(r.out, firstOut);
            for (size_t i = 0; i < shots.size(); ++i)
                EXPECT_TRUE(shots[i] == firstShots[i]) << session.screenshots[i] << " differs";
        }
    }
    // The walk went through the help page and changed the screen between shots.
    EXPECT_GE(session.screenshots.size(), 16u);
    EXPECT_NE(firstShots.front(), firstShots.back());
}

}  // namespace
}  // namespace tamo::testing
