// The city and region tables, the order of HandleMapClick, the marker moves and
// the name box.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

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
        pc = std::make_unique<Pc>(host, fixedClock(host, testMoment()), PcConfig{});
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

// Start-up's lists hold the layout's cities, entry i the i-th city, entry 0 unused.
TEST_F(MapRig, CityListsHoldTheCitiesInTheirOrder) {
    const CityTable& table = map->cities();
    ASSERT_EQ(table.count, 30);
    ASSERT_EQ(table.cityName.size(), 31u);
    ASSERT_EQ(table.cityX.size(), 31u);
    ASSERT_EQ(table.cityY.size(), 31u);
    EXPECT_EQ(table.cityName[0], "");
    for (int i = 1; i <= 30; ++i) {
        const layout::City& city = layout::kCities[static_cast<size_t>(i - 1)];
        EXPECT_EQ(table.cityName[i], city.name) << i;
        EXPECT_EQ(table.cityX[i], city.x) << i;
        EXPECT_EQ(table.cityY[i], city.y) << i;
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
    for (const layout::ClickArea& spot : layout::kRegions) {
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

bool overlap(const layout::Area& a, const layout::Area& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}
layout::Area boxOf(const layout::ClickArea& a) {
    return {a.x1, a.x2, a.y1, a.y2};
}
layout::Area cityBox(const layout::City& c) {
    return {static_cast<int16_t>(c.x + layout::kCityBox.x1),
            static_cast<int16_t>(c.x + layout::kCityBox.x2),
            static_cast<int16_t>(c.y + layout::kCityBox.y1),
            static_cast<int16_t>(c.y + layout::kCityBox.y2)};
}

// Regions do not overlap each other, any city box, or the greeting spot.
TEST(MapTables, RegionsStandAlone) {
    const auto& regions = layout::kRegions;
    ASSERT_EQ(regions.size(), 8u);
    for (size_t r = 0; r < regions.size(); ++r) {
        const layout::ClickArea& a = regions[r];
        for (size_t s = r + 1; s < regions.size(); ++s)
            EXPECT_FALSE(overlap(boxOf(a), boxOf(regions[s]))) << a.name;
        for (const layout::City& c : layout::kCities)
            EXPECT_FALSE(overlap(boxOf(a), cityBox(c))) << a.name << " and " << c.name;
        EXPECT_FALSE(overlap(boxOf(a), boxOf(layout::area::kGreetingSpot))) << a.name;
    }
}

// Every city has its own name, and its marker and click box lie on the map.
TEST(MapTables, CitiesAreDistinctAndOnTheMap) {
    const layout::Area map = layout::picture::kMap.area();
    std::set<std::string_view> names;
    for (const layout::City& c : layout::kCities) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_TRUE(names.insert(c.name).second) << "named twice";
        const layout::Area marker{
            c.x, static_cast<int16_t>(c.x + layout::picture::kCityMarker.width - 1), c.y,
            static_cast<int16_t>(c.y + layout::picture::kCityMarker.height - 1)};
        for (const layout::Area& a : {marker, cityBox(c)}) {
            EXPECT_TRUE(map.holds(a.x1, a.y1) && map.holds(a.x2, a.y2));
        }
        // The name box takes at most 13 capitals at 12 pixels a letter.
        EXPECT_LE(c.name.size(), 13u);
    }
}

// Each marker stands where its city is: one affine map from degrees to pixels,
// fitted to all thirty, puts every city within a dozen pixels of its marker's
// centre. A mistyped position or two cities swapped stand far off the fit.
TEST(MapTables, MarkersFollowTheCitiesGeography) {
    // Least squares for x (and y) = a lon + b lat + c: the normal equations.
    double m[3][3] = {}, vx[3] = {}, vy[3] = {};
    for (const layout::City& c : layout::kCities) {
        const double row[3] = {c.longitude, c.latitude, 1.0};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
            vx[i] += row[i] * (c.x + 4.5);
            vy[i] += row[i] * (c.y + 3.5);
        }
    }
    auto solve = [&](const double v[3]) {
        // Cramer's rule: three unknowns.
        auto det = [](const double a[3][3]) {
            return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                   a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                   a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        };
        const double d = det(m);
        std::array<double, 3> out{};
        for (int k = 0; k < 3; ++k) {
            double a[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) a[i][j] = j == k ? v[i] : m[i][j];
            out[static_cast<size_t>(k)] = det(a) / d;
        }
        return out;
    };
    const auto fx = solve(vx), fy = solve(vy);
    // East is right and north is up, at about 100 pixels a degree.
    EXPECT_GT(fx[0], 80.0);
    EXPECT_LT(fy[1], -80.0);
    for (const layout::City& c : layout::kCities) {
        const double x = fx[0] * c.longitude + fx[1] * c.latitude + fx[2];
        const double y = fy[0] * c.longitude + fy[1] * c.latitude + fy[2];
        EXPECT_LE(std::hypot(x - (c.x + 4.5), y - (c.y + 3.5)), 12.0) << c.name;
    }
}

}  // namespace
}  // namespace tamo::testing
