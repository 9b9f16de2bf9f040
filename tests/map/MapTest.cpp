// SPDX-License-Identifier: GPL-2.0-or-later
// The city and region tables, the order of HandleMapClick, the marker moves and
// the name box.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "host/shared/PosixDrive.h"
#include "map/Map.h"
#include "platform/Pc.h"
#include "subfont/Subfont.h"
#include "support/FakeHost.h"
#include "support/ScreenPlaces.h"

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
using layout::namebox::kBox;

// The cities and the region the cases below click, from the layout.
const layout::City& beerSheva = city("Beer Sheva");
const layout::City& dimona = city("Dimona");
const layout::City& ashqelon = city("Ashqelon");
const layout::ClickArea& hagolan = layout::kRegions[0];

// A map on a graphics screen whose picture calls are recorded, not drawn.
class MapRig : public ::testing::Test {
protected:
    MapRig() {
        pc = std::make_unique<Pc>(host, fixedClock(host, testMoment()),
                                  std::make_unique<PosixDrive>("."), PcConfig{});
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
    // A click in the middle of a city's box or of a region's spot.
    template <class Place>
    std::vector<Shown> click(const Place& place) {
        const layout::Point p = middleOf(place);
        return click(p.x, p.y);
    }
    // The name box as drawn, and as `expected` drawn alone on a fresh box.
    void expectNameBox(const std::string& expected) {
        std::vector<int> drawn = nameBox();
        pc->screen().fillBox(kBox.x1, kBox.y1, kBox.x2, kBox.y2, layout::namebox::kColour);
        int16_t x = layout::namebox::kTextAt.x, y = layout::namebox::kTextAt.y;
        subfont->DrawFontText(expected, x, y, layout::namebox::kTextStep, 0,
                              layout::namebox::kTextColour);
        EXPECT_EQ(drawn, nameBox()) << expected;
        // Nothing round the box is touched.
        for (int x = kBox.x1 - 1; x <= kBox.x2 + 1; ++x) {
            EXPECT_EQ(pc->screen().pointColour(x, kBox.y1 - 1), kBackground) << x;
            EXPECT_EQ(pc->screen().pointColour(x, kBox.y2 + 1), kBackground) << x;
        }
        for (int y = kBox.y1 - 1; y <= kBox.y2 + 1; ++y) {
            EXPECT_EQ(pc->screen().pointColour(kBox.x1 - 1, y), kBackground) << y;
            EXPECT_EQ(pc->screen().pointColour(kBox.x2 + 1, y), kBackground) << y;
        }
    }
    std::vector<int> nameBox() {
        std::vector<int> colours;
        for (int y = kBox.y1; y <= kBox.y2; ++y)
            for (int x = kBox.x1; x <= kBox.x2; ++x)
                colours.push_back(pc->screen().pointColour(x, y));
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
    // Counted from Beer Sheva's marker.
    struct Case {
        int dx, dy;
        bool hit;
    } cases[] = {
        {1, 0, true}, {8, 7, true}, {0, 0, false}, {9, 0, false}, {1, 8, false}, {1, -1, false},
    };
    for (const Case& c : cases) {
        const auto x = static_cast<int16_t>(beerSheva.x + c.dx);
        const auto y = static_cast<int16_t>(beerSheva.y + c.dy);
        auto calls = click(x, y);
        EXPECT_EQ(!calls.empty(), c.hit) << x << "," << y;
        if (c.hit) {
            EXPECT_EQ(calls.back(), (Shown{"marque.gmp", beerSheva.x, beerSheva.y}));
        }
    }
}

TEST_F(MapRig, OverlappingBoxesGoToTheFirstCityInTableOrder) {
    const layout::City& ramatGan = city("Ramat Gan");
    const layout::City& telAviv = city("TEL-AVIV");
    const layout::City& bneiBeraq = city("Bnei Beraq");
    struct Case {
        int x, y;
        const layout::City& marked;
        const char* name;
    } cases[] = {
        {ramatGan.x + 1, telAviv.y + 1, ramatGan, "RAMAT GAN"},    // also TEL-AVIV's box
        {bneiBeraq.x + 2, ramatGan.y + 1, ramatGan, "RAMAT GAN"},  // also Bnei Beraq's box
        {telAviv.x + 3, telAviv.y + 6, telAviv, "TEL-AVIV"},       // TEL-AVIV's box alone
        {bneiBeraq.x + 7, bneiBeraq.y + 1, bneiBeraq, "BNEI BERAQ"},
    };
    for (const Case& c : cases) {
        // Each point lies in the boxes its row says, and the first city wins.
        ASSERT_TRUE(layout::kCityBox.holds(c.x - c.marked.x, c.y - c.marked.y)) << c.name;
        click(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        EXPECT_EQ(map->markedX(), c.marked.x);
        EXPECT_EQ(map->markedY(), c.marked.y);
        expectNameBox(c.name);
    }
}

TEST_F(MapRig, MarkerMovesInTheirOrder) {
    using V = std::vector<Shown>;
    const Shown beerShevaPlain{"ville.gmp", beerSheva.x, beerSheva.y};
    const Shown beerShevaMarked{"marque.gmp", beerSheva.x, beerSheva.y};
    const Shown dimonaPlain{"ville.gmp", dimona.x, dimona.y};
    const Shown dimonaMarked{"marque.gmp", dimona.x, dimona.y};
    // First city: only its marked marker.
    EXPECT_EQ(click(beerSheva), (V{beerShevaMarked}));
    // Another city: the plain marker back on the first, then the new one.
    EXPECT_EQ(click(dimona), (V{beerShevaPlain, dimonaMarked}));
    // The same city again: drawn again.
    EXPECT_EQ(click(dimona), (V{dimonaPlain, dimonaMarked}));
    // A region: the plain marker back, the mark stays where it was.
    EXPECT_EQ(click(hagolan), (V{dimonaPlain}));
    EXPECT_EQ(map->markedX(), dimona.x);
    expectNameBox("HAGOLAN");
    // A later city click draws the plain marker there once more.
    EXPECT_EQ(click(beerSheva), (V{dimonaPlain, beerShevaMarked}));
}

// Each spot answers at its four corners and not one pixel outside them.
TEST_F(MapRig, RegionSpotsAtTheirBounds) {
    for (const layout::ClickArea& spot : layout::kRegions) {
        SCOPED_TRACE(spot.name);
        const std::pair<int16_t, int16_t> corners[] = {
            {spot.x1, spot.y1}, {spot.x2, spot.y1}, {spot.x1, spot.y2}, {spot.x2, spot.y2}};
        for (const auto& [x, y] : corners) {
            pc->screen().fillBox(kBox.x1, kBox.y1, kBox.x2, kBox.y2, kBackground);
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
    // Ashqelon's marker moved so that its box covers HAGOLAN's spot, one pixel
    // left of the spot and the spot's height (the box is 8 pixels a side).
    const auto movedX = static_cast<int16_t>(hagolan.x1 - layout::kCityBox.x1);
    const auto movedY = static_cast<int16_t>(hagolan.y1 - layout::kCityBox.y1);
    ASSERT_EQ(table.cityName[5], ashqelon.name);
    table.cityX[5] = movedX;
    table.cityY[5] = movedY;
    EXPECT_TRUE(click(hagolan).empty());
    EXPECT_EQ(map->markedX(), 0);
    expectNameBox("HAGOLAN");

    click(beerSheva);
    using V = std::vector<Shown>;
    EXPECT_EQ(click(hagolan), (V{{"ville.gmp", beerSheva.x, beerSheva.y}}));
    EXPECT_EQ(map->markedX(), beerSheva.x);
    EXPECT_EQ(map->markedY(), beerSheva.y);
    expectNameBox("HAGOLAN");
    // The part of the city's box outside the spot still marks the city.
    const auto outsideX = static_cast<int16_t>(movedX + layout::kCityBox.x2);
    const auto outsideY = static_cast<int16_t>(movedY + layout::kCityBox.y2);
    ASSERT_FALSE(hagolan.holds(outsideX, outsideY));
    EXPECT_EQ(click(outsideX, outsideY),
              (V{{"ville.gmp", beerSheva.x, beerSheva.y}, {"marque.gmp", movedX, movedY}}));
    expectNameBox("ASHQELON");
}

TEST_F(MapRig, RegionBeforeAnyCityDrawsNoMarker) {
    EXPECT_TRUE(click(layout::kRegions[6]).empty());
    EXPECT_EQ(map->markedX(), 0);
    expectNameBox("HANEGEV");
}

TEST_F(MapRig, GreetingSpotAndEmptyClicks) {
    click(beerSheva);
    const std::vector<int> before = nameBox();
    using layout::area::kGreetingSpot;
    using layout::picture::kGreeting;
    const std::vector<Shown> greeting = {{std::string(kGreeting.entry), kGreeting.x, kGreeting.y}};
    struct Case {
        int x, y;
        std::vector<Shown> calls;
    } cases[] = {
        {kGreetingSpot.x1, kGreetingSpot.y1, greeting},
        {kGreetingSpot.x2, kGreetingSpot.y2, greeting},
        {kGreetingSpot.x2 + 1, kGreetingSpot.y2, {}},
        {600, 400, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(click(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)), c.calls)
            << c.x << "," << c.y;
    // Nothing named: the box keeps its last text, the mark stays.
    EXPECT_EQ(nameBox(), before);
    EXPECT_EQ(map->markedX(), beerSheva.x);
}

TEST_F(MapRig, NamesInCapitalsInsideTheBox) {
    struct Case {
        layout::Point at;
        const char* shown;
    } cases[] = {
        {middleOf(city("Bet She'an")), "BET SHE'AN"},
        {middleOf(city("TEL-AVIV")), "TEL-AVIV"},
        {middleOf(city("Qiryat shmona")), "QIRYAT SHMONA"},
        {middleOf(layout::kRegions[5]), "MIDBAR YEHUDA"},
        {middleOf(city("Eilat")), "EILAT"},
    };
    for (const Case& c : cases) {
        click(c.at.x, c.at.y);
        expectNameBox(c.shown);
        int maxX = 0;
        for (int y = kBox.y1; y <= kBox.y2; ++y)
            for (int x = kBox.x1; x <= kBox.x2; ++x)
                if (pc->screen().pointColour(x, y) == layout::namebox::kTextColour)
                    maxX = std::max(maxX, x);
        // The longest name still ends inside the box, clear of its right edge.
        EXPECT_LE(maxX, kBox.x2 - 9) << c.shown;
        EXPECT_GT(maxX, layout::namebox::kTextAt.x) << c.shown;
    }
}

TEST_F(MapRig, PictureActions) {
    map->ShowGreetingPicture();
    map->ShowFlagPicture();
    using layout::picture::kFlag;
    using layout::picture::kGreeting;
    EXPECT_EQ(shown, (std::vector<Shown>{{std::string(kGreeting.entry), kGreeting.x, kGreeting.y},
                                         {std::string(kFlag.entry), kFlag.x, kFlag.y}}));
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
