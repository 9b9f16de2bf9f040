// SPDX-License-Identifier: GPL-2.0-or-later
// The built tamo.gsl against the screen layout (entry, size, place on the
// screen, click rectangles, background): every picture fits its place and
// shows a control under each click area. Then the start-up screen of the
// built tamo, compared with where the layout puts each picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/Ascii.h"
#include "common/IndexedPng.h"
#include "layout/ScreenLayout.h"
#include "libfile/GslFormat.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo::testing {
namespace {

const fs::path kSourceDir = TAMO_SOURCE_DIR;
constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kPanelRight = 470;  // the left panel is x 0-470, the map the rest

struct Rect {
    std::string label;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // inclusive
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool overlaps(const Rect& o) const {
        return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
};

Rect placeOf(const layout::Picture& p) {
    return {std::string(p.entry), p.x, p.x + p.width - 1, p.y, p.y + p.height - 1};
}

// The rectangles a click acts on, in screen pixels, on picture `p`: the regions
// and click areas that lie on it; for the markers, the city box counted from
// the marker's own corner.
std::vector<Rect> clickRectsOf(const layout::Picture& p) {
    std::vector<Rect> rects;
    auto add = [&](const layout::ClickArea& a) {
        if (a.picture == p.entry) rects.push_back({std::string(a.name), a.x1, a.x2, a.y1, a.y2});
    };
    for (const layout::ClickArea& a : layout::kRegions) add(a);
    for (const layout::ClickArea& a : layout::kClickAreas) add(a);
    if (!p.placed) {
        const layout::Area& b = layout::kCityBox;
        rects.push_back({"city", b.x1, b.x2, b.y1, b.y2});
    }
    return rects;
}

// The pictures of the built library, by lower-case entry name.
std::map<std::string, gsl::Pixels> readLibrary(std::string& reason) {
    const std::string bytes = readFile(kBinDir / "tamo.gsl");
    const std::vector<uint8_t> file(bytes.begin(), bytes.end());
    std::map<std::string, gsl::Pixels> pictures;
    const auto directory = gsl::readDirectory(file, reason);
    if (!directory) return pictures;
    for (const gsl::DirectoryRecord& record : *directory) {
        const auto data = std::span(file).subspan(size_t(record.offset), size_t(record.length));
        if (auto picture = gsl::decodePicture(data)) {
            pictures[lowerAscii(record.name)] = *picture;
        } else {
            reason += record.name + " is not a picture; ";
        }
    }
    return pictures;
}

int pixel(const gsl::Pixels& p, int x, int y) {
    return p.colours[size_t(y * p.width + x)];
}

// Where start-up draws the thirty city markers.
std::vector<Rect> cityMarkers() {
    std::vector<Rect> markers;
    markers.reserve(layout::kCities.size());
    const layout::Picture& marker = layout::picture::kCityMarker;
    for (const layout::City& c : layout::kCities)
        markers.push_back(
            {std::string(c.name), c.x, c.x + marker.width - 1, c.y, c.y + marker.height - 1});
    return markers;
}

class PictureLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        pictures = readLibrary(reason);
        ASSERT_FALSE(pictures.empty()) << "tamo.gsl: " << reason;
        EXPECT_EQ(reason, "");
    }
    static constexpr const auto& table = layout::kPictures;
    std::map<std::string, gsl::Pixels> pictures;
};

TEST_F(PictureLibrary, LayoutAndLibraryHoldTheSamePicturesAtTheSameSizes) {
    std::set<std::string> inTable;
    for (const layout::Picture& r : table) {
        SCOPED_TRACE(std::string(r.entry));
        inTable.insert(lowerAscii(std::string(r.entry)));
        const auto found = pictures.find(lowerAscii(std::string(r.entry)));
        ASSERT_NE(found, pictures.end()) << "not in tamo.gsl";
        EXPECT_EQ(found->second.width, r.width);
        EXPECT_EQ(found->second.height, r.height);
        EXPECT_LE(gsl::pictureByteCount(r.width, r.height), gsl::kMaxPictureEntryBytes);
    }
    for (const auto& [name, picture] : pictures)
        EXPECT_TRUE(inTable.count(name)) << name << " is not in the layout";
}

// The program asks for pictures and the library only by their names in the
// layout: no entry name or library name is written in its own sources.
TEST(ScreenLayout, TheProgramNamesNoPictureOfItsOwn) {
    const std::regex name(R"re("[^"\n]*\.(gmp|gsl)")re", std::regex::icase);
    int files = 0;
    for (const char* folder : {"editor", "map"}) {
        for (const auto& file : fs::directory_iterator(kSourceDir / "src" / folder)) {
            ++files;
            const std::string text = readFile(file.path());
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, name))
                << file.path() << ": " << found.str();
        }
    }
    EXPECT_GT(files, 4) << "the program's sources were not found";
    // The check sees what it looks for.
    EXPECT_TRUE(std::regex_search(std::string(R"(ShowPicture("ville.gmp", 1, 2))"), name));
    EXPECT_TRUE(std::regex_search(std::string(R"(std::string library = "TAMO.GSL";)"), name));
}

TEST_F(PictureLibrary, EveryPictureFitsItsPlace) {
    const layout::Picture* map = &layout::picture::kMap;
    EXPECT_EQ(placeOf(*map).x0, kPanelRight + 1);
    EXPECT_EQ(placeOf(*map).x1, kScreenWidth - 1);
    // The help page's black box, where its emblem goes.
    const Rect helpPage{"help page", 7, 463, 24, 405};
    std::vector<Rect> panel;
    for (const layout::Picture& r : table) {
        SCOPED_TRACE(std::string(r.entry));
        if (!r.placed) {
            EXPECT_TRUE(r.width == 9 && r.height == 8) << "a marker";
            continue;
        }
        const Rect place = placeOf(r);
        EXPECT_GE(place.x0, 0);
        EXPECT_GE(place.y0, 0);
        EXPECT_LT(place.x1, kScreenWidth);
        EXPECT_LT(place.y1, kScreenHeight);
        if (r.entry == map->entry) continue;
        if (place.x0 > kPanelRight) {
            const Rect m = placeOf(*map);  // over the map, nowhere else
            EXPECT_TRUE(place.x0 >= m.x0 && place.x1 <= m.x1 && place.y0 >= m.y0 &&
                        place.y1 <= m.y1);
        } else if (r.entry == "ag.gmp") {
            EXPECT_TRUE(place.x0 >= helpPage.x0 && place.x1 <= helpPage.x1 &&
                        place.y0 >= helpPage.y0 && place.y1 <= helpPage.y1);
        } else {
            EXPECT_LE(place.x1, kPanelRight);
            for (const Rect& other : panel)
                EXPECT_FALSE(place.overlaps(other)) << "covers " << other.label;
            panel.push_back(place);
        }
    }
    const Rect page = placeOf(layout::picture::kCalendarPage);
    // Only the page clears the month name, year and day numbers of the last drawing.
    const Rect texts{"calendar texts", 65, 365, 165, 324};
    EXPECT_TRUE(page.x0 <= texts.x0 && page.x1 >= texts.x1 && page.y0 <= texts.y0 &&
                page.y1 >= texts.y1);
}

TEST_F(PictureLibrary, EveryClickRectangleLiesOnItsControl) {
    int rectangles = 0;
    for (const layout::Picture& r : table) {
        const auto found = pictures.find(lowerAscii(std::string(r.entry)));
        if (found == pictures.end()) continue;  // reported above
        const gsl::Pixels& picture = found->second;
        const int ox = r.placed ? r.x : 0, oy = r.placed ? r.y : 0;
        for (const Rect& rect : clickRectsOf(r)) {
            ++rectangles;
            SCOPED_TRACE(std::string(r.entry) + ", " + rect.label);
            EXPECT_TRUE(rect.x0 <= rect.x1 && rect.y0 <= rect.y1);
            int inside = 0, beyond = 0, onBackground = 0;
            std::string first;
            for (int y = rect.y0; y <= rect.y1; ++y) {
                for (int x = rect.x0; x <= rect.x1; ++x) {
                    const int px = x - ox, py = y - oy;
                    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
                        // Only the screen's outer column and row, the panel's, may lie
                        // beyond a picture (the banner's help area does so).
                        beyond += !(r.placed && (x == 0 || y == 0));
                        continue;
                    }
                    ++inside;
                    const int colour = pixel(picture, px, py);
                    if (((r.background >> colour) & 1) != 0 && onBackground++ == 0)
                        first = "colour " + std::to_string(colour) + " at " + std::to_string(x) +
                                ", " + std::to_string(y);
                }
            }
            EXPECT_EQ(beyond, 0) << "pixels beyond the picture";
            EXPECT_EQ(onBackground, 0) << "background pixels, the first " << first;
            EXPECT_GT(inside, 0);
        }
    }
    EXPECT_EQ(rectangles, 16 + 8 + 2) << "click areas, regions and the two markers' city box";
}

// Each marker on land: no water (9, the sea and the lakes) under a marker
// or in the pixel round it, where the coast line must run.
TEST_F(PictureLibrary, EveryCityMarkerStandsOnLand) {
    const std::vector<Rect> markers = cityMarkers();
    ASSERT_EQ(markers.size(), 30u);
    const layout::Picture& mapRow = layout::picture::kMap;
    ASSERT_TRUE(pictures.count("israel1.gmp"));
    const gsl::Pixels& map = pictures.at("israel1.gmp");
    constexpr int kWater = 9;
    for (const Rect& m : markers) {
        SCOPED_TRACE(m.label);
        int water = 0;
        for (int y = m.y0 - 1; y <= m.y1 + 1; ++y) {
            for (int x = m.x0 - 1; x <= m.x1 + 1; ++x) {
                const int px = x - mapRow.x, py = y - mapRow.y;
                if (px >= 0 && py >= 0 && px < map.width && py < map.height &&
                    pixel(map, px, py) == kWater)
                    ++water;
            }
        }
        EXPECT_EQ(water, 0);
        EXPECT_TRUE(placeOf(mapRow).contains(m.x0, m.y0) && placeOf(mapRow).contains(m.x1, m.y1));
    }
}

// The day numbers are drawn in one colour and again in another one pixel up
// and right, the current day in a third: under each of the 42 places a number
// can take, the page must be one colour that is none of those.
TEST_F(PictureLibrary, DayNumbersHaveAPlainCellToReadOn) {
    using namespace layout::calendar;
    const layout::Picture& page = layout::picture::kCalendarPage;
    ASSERT_TRUE(pictures.count("calenduk.gmp"));
    const gsl::Pixels& p = pictures.at("calenduk.gmp");
    for (int column = 0; column < 7; ++column) {
        for (const int y : kRowsY) {
            const int x = kGridX + kColumnStep * column;
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            std::set<int> under;
            for (int yy = y - 1; yy <= y + 7; ++yy)
                for (int xx = x; xx <= x + 18; ++xx)
                    under.insert(pixel(p, xx - page.x, yy - page.y));
            ASSERT_EQ(under.size(), 1u);
            EXPECT_FALSE(under.count(kDayColour) || under.count(kCurrentDayColour) ||
                         under.count(kDayShadeColour));
        }
        // A weekday name over the column: more than one colour in the header band.
        std::set<int> header;
        for (int y = 212; y <= 226; ++y)
            for (int x = kGridX + kColumnStep * column; x <= kGridX + kColumnStep * column + 18;
                 ++x)
                header.insert(pixel(p, x - page.x, y - page.y));
        EXPECT_GT(header.size(), 1u) << "no weekday over column " << column;
    }
}

// Where the clock prints a field of two digits: 8 pixels a column, 16 a row.
Rect digitField(const char* name, int column) {
    const int x0 = 8 * (column - 1), y0 = 16 * (layout::digits::kRow - 1);
    return {name, x0, x0 + 15, y0, y0 + 15};
}
const Rect kHourField = digitField("hour", layout::digits::kHourColumn);
const Rect kMinuteField = digitField("minute", layout::digits::kMinuteColumn);
const Rect kSecondField = digitField("second", layout::digits::kSecondColumn);

// The clock face: black windows under the hour, minute and second digits
// with a colon in each gap.
TEST_F(PictureLibrary, ClockFaceHasDigitWindowsAndColons) {
    const layout::Picture face = layout::picture::kClockFace;
    ASSERT_TRUE(pictures.count("montre.gmp"));
    const gsl::Pixels& p = pictures.at("montre.gmp");
    auto at = [&p, face](int x, int y) { return pixel(p, x - face.x, y - face.y); };
    for (const Rect& field : {kHourField, kMinuteField, kSecondField}) {
        for (int y = field.y0; y <= field.y1; ++y)
            for (int x = field.x0; x <= field.x1; ++x)
                ASSERT_EQ(at(x, y), 0) << field.label << " " << x << ", " << y;
    }
    for (const auto& [left, right] :
         {std::pair{kHourField, kMinuteField}, {kMinuteField, kSecondField}}) {
        int ink = 0;
        for (int y = left.y0; y <= left.y1; ++y)
            for (int x = left.x1 + 1; x < right.x0; ++x) ink += at(x, y) != 0;
        EXPECT_GE(ink, 4) << "no colon after the " << left.label;
    }
}

// The calendar's title box is drawn over the clock face at every redraw: the
// rows it covers must hold nothing but the box's own colour, so no part of a
// button is lost under it and start-up shows no seam before the first redraw.
TEST_F(PictureLibrary, ClockFaceKeepsEverythingAboveTheTitleBox) {
    const layout::Picture& face = layout::picture::kClockFace;
    const layout::Area& box = layout::calendar::kTitleBox;
    ASSERT_TRUE(pictures.count("montre.gmp"));
    const gsl::Pixels& p = pictures.at("montre.gmp");
    ASSERT_TRUE(face.x >= box.x1 && face.x + face.width - 1 <= box.x2);
    int covered = 0;
    for (int y = std::max<int>(face.y, box.y1);
         y <= std::min(face.y + face.height - 1, int(box.y2)); ++y) {
        for (int x = 0; x < p.width; ++x) {
            ++covered;
            EXPECT_EQ(pixel(p, x, y - face.y), layout::calendar::kTitleBoxColour)
                << "screen " << face.x + x << ", " << y;
        }
    }
    EXPECT_GT(covered, 0) << "the title box no longer covers the clock face";
}

// What the program draws over its pictures at start-up: the markers, the
// clock digits, the calendar's title bar, month, year and day numbers.
std::vector<Rect> overdrawn() {
    const layout::Area& title = layout::calendar::kTitleBox;
    std::vector<Rect> regions = {
        {"title bar", title.x1, title.x2, title.y1, title.y2},
        kHourField,
        kMinuteField,
        kSecondField,
        {"month and year", 65, 235, 160, 180},
        {"day numbers", 60, 370, 226, 328},
    };
    for (const Rect& m : cityMarkers()) regions.push_back(m);
    return regions;
}

TEST_F(PictureLibrary, StartUpScreenShowsItsPicturesWhereTheLayoutSays) {
    TempDir dir;
    fs::copy_file(kBinDir / "tamo.gsl", dir.path() / "tamo.gsl");
    std::ofstream(dir.path() / "start.script") << "screenshot start.png\n";
    const RunResult run = runTamo({"--headless", "--script", (dir.path() / "start.script").string(),
                                   "--clock", "fixed:1995-06-05T10:15:00"},
                                  dir.path(), dir.path() / "state");
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage shot = readPngRgba(dir.path() / "start.png");
    ASSERT_EQ(shot.width, kScreenWidth);
    ASSERT_EQ(shot.height, kScreenHeight);
    auto colourAt = [&](int x, int y) {
        const size_t i = size_t(y * shot.width + x) * 4;
        for (size_t c = 0; c < 16; ++c) {
            const auto& rgb = gsl::kDefaultColours[c];
            if (shot.rgba[i] == rgb[0] && shot.rgba[i + 1] == rgb[1] && shot.rgba[i + 2] == rgb[2])
                return int(c);
        }
        return -1;
    };

    std::vector<Rect> skip = overdrawn();
    // Pictures drawn over the map (the country's name) cover part of it.
    std::vector<Rect> overMap;
    for (const layout::Picture& r : layout::kMainScreen)
        if (r.x > kPanelRight) overMap.push_back(placeOf(r));
    // Start-up shows these; the others wait for a key, a click or the help page.
    std::vector<layout::Picture> shown{layout::picture::kMap};
    shown.insert(shown.end(), layout::kMainScreen.begin(), layout::kMainScreen.end());
    for (const layout::Picture& r : shown) {
        const std::string entry = lowerAscii(std::string(r.entry));
        SCOPED_TRACE(entry);
        ASSERT_TRUE(pictures.count(entry));
        const gsl::Pixels& p = pictures.at(entry);
        std::vector<Rect> covered = skip;
        if (r.entry == layout::picture::kMap.entry)
            covered.insert(covered.end(), overMap.begin(), overMap.end());
        int compared = 0, differing = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const int sx = r.x + x, sy = r.y + y;
                if (std::any_of(covered.begin(), covered.end(),
                                [&](const Rect& c) { return c.contains(sx, sy); }))
                    continue;
                ++compared;
                if (colourAt(sx, sy) != pixel(p, x, y) && differing++ < 3)
                    ADD_FAILURE() << "screen " << sx << ", " << sy << " shows " << colourAt(sx, sy)
                                  << ", the picture " << pixel(p, x, y);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(compared, p.width * p.height / 3);
    }

    // Each city marker, where no later marker covers it.
    const std::vector<Rect> markers = cityMarkers();
    ASSERT_TRUE(pictures.count("ville.gmp"));
    const gsl::Pixels& marker = pictures.at("ville.gmp");
    for (size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(markers[i].label);
        int differing = 0;
        for (int y = markers[i].y0; y <= markers[i].y1; ++y) {
            for (int x = markers[i].x0; x <= markers[i].x1; ++x) {
                if (std::any_of(markers.begin() + long(i) + 1, markers.end(),
                                [&](const Rect& later) { return later.contains(x, y); }))
                    continue;
                differing += colourAt(x, y) != pixel(marker, x - markers[i].x0, y - markers[i].y0);
            }
        }
        EXPECT_EQ(differing, 0);
    }

    // The clock's digits in their windows, each field in its colour on black.
    for (const auto& [field, colour] : {std::pair{kHourField, layout::digits::kHourColour},
                                        {kMinuteField, layout::digits::kMinuteColour},
                                        {kSecondField, layout::digits::kSecondColour}}) {
        std::set<int> seen;
        for (int y = field.y0; y <= field.y1; ++y)
            for (int x = field.x0; x <= field.x1; ++x) seen.insert(colourAt(x, y));
        EXPECT_EQ(seen, (std::set<int>{0, colour})) << field.label;
    }
}

}  // namespace
}  // namespace tamo::testing
