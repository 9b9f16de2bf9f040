// The city and region tables, the order of HandleMapClick, the marker moves and
// the name box.
#include <gtest/gtest.h>

#include <memory>

#include "map/Map.h"
#include "platform/Pc.h"
#include "subfont/Subfont.h"
#include "support/FakeHost.h"

namespace tamo::testing {
namespace {

struct Shown {
    std::string name;
    int16_t x, y;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
        return os << s.name << "@" << s.x << "," << s.y;
    }
};

constexpr int kBackground = 0;

// A map on a graphics screen whose picture calls are recorded, not drawn.
class MapRig : public ::testing::Test {
protected:
    MapRig() {
        std::string warnings;
        pc = std::make_unique<Pc>(
            host, makeClockBackend(*parseClockOption("fixed:1995-01-31T10:15:00"), host, warnings),
            PcConfig{});
        pc->screen().setMode(ScreenMode::Graphics640x480);
        // Not the name box's grey, so its fill shows.
        pc->screen().fillBox(0, 0, 639, 479, kBackground);
        subfont = std::make_unique<Subfont>(*pc);
        map = std::make_unique<Map>(pc->screen(), *subfont,
                                    [this](const std::string& n, int16_t x, int16_t y) {
                                        shown.push_back({n, x, y});
                                    });
        map->CreateCityLists();
        map->LoadCityTable();
    }
    std::vector<Shown> click(int16_t x, int16_t y) {
        shown.clear();
        map->HandleMapClick(x, y);
        return shown;
    }
    // The name box as drawn, and as `expected` drawn alone on a fresh box.
    void expectNameBox(const std::string& expected) {
        std::vector<int> drawn = nameBox();
        pc->screen().fillBox(265, 10, 450, 28, 8);
        int16_t x = 290, y = 15;
        subfont->DrawFontText(expected, x, y, 12, 0, 15);
        EXPECT_EQ(drawn, nameBox()) << expected;
        // Nothing round the box is touched.
        for (int x = 264; x <= 451; ++x) {
            EXPECT_EQ(pc->screen().pointColour(x, 9), kBackground) << x;
            EXPECT_EQ(pc->screen().pointColour(x, 29), kBackground) << x;
        }
        for (int y = 9; y <= 29; ++y) {
            EXPECT_EQ(pc->screen().pointColour(264, y), kBackground) << y;
            EXPECT_EQ(pc->screen().pointColour(451, y), kBackground) << y;
        }
    }
    std::vector<int> nameBox() {
        std::vector<int> colours;
        for (int y = 10; y <= 28; ++y)
            for (int x = 265; x <= 450; ++x) colours.push_back(pc->screen().pointColour(x, y));
        return colours;
    }

    FakeHost host;
    std::unique_ptr<Pc> pc;
    std::unique_ptr<Subfont> subfont;
    std::unique_ptr<Map> map;
    std::vector<Shown> shown;
};

TEST_F(MapRig, TablesCharacterForCharacter) {
    const CityRow cities[30] = {
        {"Beer Sheva", 538, 250},   {"Dimona", 575, 275},     {"Hebron", 582, 224},
        {"Qiryat Gat", 534, 216},   {"Ashqelon", 513, 212},   {"Ashdod", 525, 189},
        {"Holon", 538, 162},        {"Rehovot", 540, 177},    {"Ramallah", 588, 175},
        {"Ein Guedi", 599, 231},    {"Bet She'an", 614, 93},  {"Afula", 585, 82},
        {"Qiryat shmona", 617, 15}, {"JERUSALEM", 590, 190},  {"Jericho", 607, 175},
        {"Nablus", 595, 137},       {"Herzlya", 543, 134},    {"Bethlehem", 586, 203},
        {"Nazareth", 588, 72},      {"Neharya", 571, 43},     {"Netanya", 549, 111},
        {"Tiberias", 608, 68},      {"Ramat Gan", 543, 150},  {"Petah Tiqwa", 552, 153},
        {"Rosh Hanikra", 575, 31},  {"Akko", 569, 52},        {"HAIFA", 559, 64},
        {"TEL-AVIV", 537, 154},     {"Bnei Beraq", 546, 145}, {"Eilat", 552, 458},
    };
    const CityTable& table = map->cities();
    ASSERT_EQ(table.count, 30);
    ASSERT_EQ(table.cityName.size(), 31u);
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(table.cityName[i], cities[i - 1].name) << i;
        EXPECT_EQ(table.cityX[i], cities[i - 1].x) << i;
        EXPECT_EQ(table.cityY[i], cities[i - 1].y) << i;
    }
    const RegionSpot regions[8] = {
        {"HAGOLAN", 616, 622, 31, 37},     {"HAGALIL", 587, 593, 51, 57},
        {"SHOMERON", 586, 592, 112, 118},  {"HASHARON", 554, 560, 127, 133},
        {"HASHEFELA", 541, 546, 200, 206}, {"MIDBAR YEHUDA", 591, 597, 213, 219},
        {"HANEGEV", 537, 543, 298, 304},   {"HAARAVA", 564, 570, 356, 362},
    };
    for (size_t r = 0; r < 8; ++r) {
        EXPECT_EQ(kRegions[r].name, regions[r].name);
        EXPECT_EQ(std::tie(kRegions[r].x1, kRegions[r].x2, kRegions[r].y1, kRegions[r].y2),
                  std::tie(regions[r].x1, regions[r].x2, regions[r].y1, regions[r].y2));
    }
}

TEST_F(MapRig, CityBoxIsEightByEightOnePixelRightOfTheMarker) {
    struct Case {
        int16_t x, y;
        bool hit;
    } cases[] = {
        {539, 250, true},  {546, 257, true},  {538, 250, false},
        {547, 250, false}, {539, 258, false}, {539, 249, false},
    };
    for (const Case& c : cases) {
        auto calls = click(c.x, c.y);
        EXPECT_EQ(!calls.empty(), c.hit) << c.x << "," << c.y;
        if (c.hit) {
            EXPECT_EQ(calls.back(), (Shown{"marque.gmp", 538, 250}));
        }
    }
}

TEST_F(MapRig, OverlappingBoxesGoToTheFirstCityInTableOrder) {
    struct Case {
        int16_t x, y;
        int16_t markedX, markedY;
        const char* name;
    } cases[] = {
        {544, 155, 543, 150, "RAMAT GAN"},  // also TEL-AVIV's box
        {548, 151, 543, 150, "RAMAT GAN"},  // also Bnei Beraq's box
        {540, 160, 537, 154, "TEL-AVIV"},   // TEL-AVIV's box alone
        {553, 146, 546, 145, "BNEI BERAQ"},
    };
    for (const Case& c : cases) {
        click(c.x, c.y);
        EXPECT_EQ(map->markedX(), c.markedX);
        EXPECT_EQ(map->markedY(), c.markedY);
        expectNameBox(c.name);
    }
}

TEST_F(MapRig, MarkerMovesInTheirOrder) {
    using V = std::vector<Shown>;
    // First city: only its marked marker.
    EXPECT_EQ(click(539, 251), (V{{"marque.gmp", 538, 250}}));
    // Another city: the plain marker back on the first, then the new one.
    EXPECT_EQ(click(576, 276), (V{{"ville.gmp", 538, 250}, {"marque.gmp", 575, 275}}));
    // The same city again: drawn again.
    EXPECT_EQ(click(576, 276), (V{{"ville.gmp", 575, 275}, {"marque.gmp", 575, 275}}));
    // A region: the plain marker back, the mark stays where it was.
    EXPECT_EQ(click(619, 34), (V{{"ville.gmp", 575, 275}}));
    EXPECT_EQ(map->markedX(), 575);
    expectNameBox("HAGOLAN");
    // A later city click draws the plain marker there once more.
    EXPECT_EQ(click(539, 251), (V{{"ville.gmp", 575, 275}, {"marque.gmp", 538, 250}}));
}

// Each spot answers at its four corners and not one pixel outside them.
TEST_F(MapRig, RegionSpotsAtTheirBounds) {
    for (const RegionSpot& spot : kRegions) {
        SCOPED_TRACE(spot.name);
        const std::pair<int16_t, int16_t> corners[] = {
            {spot.x1, spot.y1}, {spot.x2, spot.y1}, {spot.x1, spot.y2}, {spot.x2, spot.y2}};
        for (const auto& [x, y] : corners) {
            pc->screen().fillBox(265, 10, 450, 28, kBackground);
            EXPECT_TRUE(click(x, y).empty());
            expectNameBox(std::string(spot.name));
        }
        const std::vector<int> before = nameBox();
        const std::pair<int16_t, int16_t> outside[] = {
            {static_cast<int16_t>(spot.x1 - 1), spot.y1},
            {static_cast<int16_t>(spot.x2 + 1), spot.y2},
            {spot.x1, static_cast<int16_t>(spot.y1 - 1)},
            {spot.x2, static_cast<int16_t>(spot.y2 + 1)}};
        for (const auto& [x, y] : outside) {
            EXPECT_TRUE(click(x, y).empty()) << x << "," << y;
            EXPECT_EQ(nameBox(), before) << x << "," << y;
        }
    }
    EXPECT_EQ(map->markedX(), 0);
}

// Regions are looked at first: with a city moved under a spot, a click on
// both names the region, draws no marked marker and keeps the last mark.
TEST_F(MapRig, RegionBeforeCityWhereBothHold) {
    CityTable& table = map->cities();
    table.cityX[5] = 615;  // Ashqelon's box becomes 616-623 x 31-38, over HAGOLAN
    table.cityY[5] = 31;
    EXPECT_TRUE(click(619, 34).empty());
    EXPECT_EQ(map->markedX(), 0);
    expectNameBox("HAGOLAN");

    click(539, 251);  // Beer Sheva
    using V = std::vector<Shown>;
    EXPECT_EQ(click(619, 34), (V{{"ville.gmp", 538, 250}}));
    EXPECT_EQ(map->markedX(), 538);
    EXPECT_EQ(map->markedY(), 250);
    expectNameBox("HAGOLAN");
    // The part of the city's box outside the spot still marks the city.
    EXPECT_EQ(click(623, 38), (V{{"ville.gmp", 538, 250}, {"marque.gmp", 615, 31}}));
    expectNameBox("ASHQELON");
}

TEST_F(MapRig, RegionBeforeAnyCityDrawsNoMarker) {
    EXPECT_TRUE(click(540, 300).empty());
    EXPECT_EQ(map->markedX(), 0);
    expectNameBox("HANEGEV");
}

TEST_F(MapRig, GreetingSpotAndEmptyClicks) {
    click(539, 251);
    const std::vector<int> before = nameBox();
    struct Case {
        int16_t x, y;
        std::vector<Shown> calls;
    } cases[] = {
        {551, 232, {{"ISRchalo.gmp", 18, 71}}},
        {571, 263, {{"ISRchalo.gmp", 18, 71}}},
        {572, 263, {}},
        {600, 400, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(click(c.x, c.y), c.calls) << c.x << "," << c.y;
    // Nothing named: the box keeps its last text, the mark stays.
    EXPECT_EQ(nameBox(), before);
    EXPECT_EQ(map->markedX(), 538);
}

TEST_F(MapRig, NamesInCapitalsInsideTheBox) {
    struct Case {
        int16_t x, y;
        const char* shown;
    } cases[] = {
        {615, 94, "BET SHE'AN"},     {538, 155, "TEL-AVIV"}, {618, 16, "QIRYAT SHMONA"},
        {594, 216, "MIDBAR YEHUDA"}, {553, 459, "EILAT"},
    };
    for (const Case& c : cases) {
        click(c.x, c.y);
        expectNameBox(c.shown);
        int maxX = 0;
        for (int y = 10; y <= 28; ++y)
            for (int x = 265; x <= 450; ++x)
                if (pc->screen().pointColour(x, y) == 15) maxX = std::max(maxX, x);
        EXPECT_LE(maxX, 441) << c.shown;
        EXPECT_GT(maxX, 290) << c.shown;
    }
}

TEST_F(MapRig, PictureActions) {
    map->ShowGreetingPicture();
    map->ShowFlagPicture();
    EXPECT_EQ(shown, (std::vector<Shown>{{"ISRchalo.gmp", 18, 71}, {"ISRDEGEL.gmp", 375, 415}}));
}

// Regions do not overlap each other, any city box, or the greeting spot.
TEST(MapTables, RegionsStandAlone) {
    auto overlap = [](int ax1, int ax2, int ay1, int ay2, int bx1, int bx2, int by1, int by2) {
        return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
    };
    for (size_t r = 0; r < kRegions.size(); ++r) {
        const RegionSpot& a = kRegions[r];
        for (size_t s = r + 1; s < kRegions.size(); ++s) {
            const RegionSpot& b = kRegions[s];
            EXPECT_FALSE(overlap(a.x1, a.x2, a.y1, a.y2, b.x1, b.x2, b.y1, b.y2));
        }
        for (const CityRow& c : kCities)
            EXPECT_FALSE(overlap(a.x1, a.x2, a.y1, a.y2, c.x + 1, c.x + 8, c.y, c.y + 7)) << a.name;
        EXPECT_FALSE(overlap(a.x1, a.x2, a.y1, a.y2, 551, 571, 232, 263));
    }
}

}  // namespace
}  // namespace tamo::testing
