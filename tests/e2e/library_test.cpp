// The built tamo.gsl against the table of assets/README.md (entry, size,
// place on the screen, click rectangles, background): the table is parsed
// here, so the document and the pictures cannot drift apart. Then the
// start-up screen of the built tamo, compared with what the table says is
// where.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_process.h"
#include "host/IndexedPng.h"
#include "libfile/GslFormat.h"

namespace tamo::e2e {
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

struct TableRow {
    std::string entry;
    int width = 0, height = 0;
    std::optional<std::pair<int, int>> at;  // none: placed by the program (the markers)
    std::vector<Rect> rects;                // screen pixels, or the marker's own when `at` is none
    std::vector<int> background;            // empty: the whole picture is the control
    Rect place() const {
        return {entry, at->first, at->first + width - 1, at->second, at->second + height - 1};
    }
};

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The table's typography ("×", "–") in plain ASCII, for the patterns below.
std::string plain(std::string s) {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\u00d7", "x"}, {"\u2013", "-"}}) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at))
            s.replace(at, from.size(), to);
    }
    return s;
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) out.push_back(trim(cell));
    return out;
}

// The rows of the table under "Where each picture goes"; a row that does not
// parse is a failure of the document.
std::vector<TableRow> readTable() {
    std::ifstream in(kSourceDir / "assets" / "README.md");
    std::vector<TableRow> rows;
    std::string line;
    bool inTable = false;
    const std::regex size(R"((\d+)x(\d+))"), at(R"((\d+), (\d+))"),
        rect(R"((.*\S) (\d+)-(\d+) x (\d+)-(\d+))");
    while (std::getline(in, line)) {
        if (line.rfind("| entry |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        if (line.rfind("|", 0) != 0) break;
        const std::vector<std::string> c = cells(plain(line));
        if (c.size() != 5) {
            ADD_FAILURE() << "a table row without five cells: " << line;
            continue;
        }
        TableRow row;
        row.entry = c[0];
        std::smatch m;
        if (std::regex_match(c[1], m, size)) {
            row.width = std::stoi(m[1]);
            row.height = std::stoi(m[2]);
        } else {
            ADD_FAILURE() << row.entry << ": size " << c[1];
        }
        if (std::regex_match(c[2], m, at)) row.at = {std::stoi(m[1]), std::stoi(m[2])};
        std::stringstream rects(c[3]);
        std::string part;
        while (std::getline(rects, part, ';')) {
            part = trim(part);
            if (part.empty()) continue;
            if (!std::regex_match(part, m, rect)) {
                ADD_FAILURE() << row.entry << ": click rectangle " << part;
                continue;
            }
            row.rects.push_back(
                {m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
        }
        if (c[4] != "\u2014") {
            std::stringstream colours(c[4]);
            int colour = 0;
            while (colours >> colour) row.background.push_back(colour);
            if (row.background.empty()) ADD_FAILURE() << row.entry << ": background " << c[4];
        }
        rows.push_back(row);
    }
    return rows;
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
            pictures[gsl::lowerCaseName(record.name)] = *picture;
        } else {
            reason += record.name + " is not a picture; ";
        }
    }
    return pictures;
}

int pixel(const gsl::Pixels& p, int x, int y) {
    return p.colours[size_t(y * p.width + x)];
}

// Marker corners of the thirty cities, from the generator's table (the map
// is drawn from it, so it is the map's own idea of where the markers go).
std::vector<Rect> cityMarkers() {
    std::ifstream in(kSourceDir / "assets" / "gen" / "cities.js");
    std::vector<Rect> markers;
    std::string line;
    const std::regex city(R"re(\s*\[(['"])(.*)\1, (\d+), (\d+), \d+\.\d+, \d+\.\d+\],?)re");
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_match(line, m, city)) continue;
        const int x = std::stoi(m[3]), y = std::stoi(m[4]);
        markers.push_back({m[2], x, x + 8, y, y + 7});
    }
    return markers;
}

class PictureLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        table = readTable();
        ASSERT_FALSE(table.empty()) << "no table in assets/README.md";
        std::string reason;
        pictures = readLibrary(reason);
        ASSERT_FALSE(pictures.empty()) << "tamo.gsl: " << reason;
        EXPECT_EQ(reason, "");
    }
    const TableRow* row(const std::string& entry) const {
        for (const TableRow& r : table)
            if (r.entry == entry) return &r;
        return nullptr;
    }
    std::vector<TableRow> table;
    std::map<std::string, gsl::Pixels> pictures;
};

TEST_F(PictureLibrary, TableAndLibraryHoldTheSamePicturesAtTheSameSizes) {
    std::set<std::string> inTable;
    for (const TableRow& r : table) {
        SCOPED_TRACE(r.entry);
        inTable.insert(gsl::lowerCaseName(r.entry));
        const auto found = pictures.find(gsl::lowerCaseName(r.entry));
        ASSERT_NE(found, pictures.end()) << "not in tamo.gsl";
        EXPECT_EQ(found->second.width, r.width);
        EXPECT_EQ(found->second.height, r.height);
        EXPECT_LE(gsl::pictureByteCount(r.width, r.height), gsl::kMaxPictureEntryBytes);
    }
    for (const auto& [name, picture] : pictures)
        EXPECT_TRUE(inTable.count(name)) << name << " is not in the table";
}

// Every picture name the program asks for, found in its sources.
TEST_F(PictureLibrary, EveryPictureTheProgramLoadsIsInTheTable) {
    const std::regex name(R"re("([A-Za-z0-9_]+\.gmp)")re");
    std::set<std::string> loaded;
    for (const char* folder : {"editor", "map"}) {
        for (const auto& file : fs::directory_iterator(kSourceDir / "src" / folder)) {
            const std::string text = readFile(file.path());
            for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
                loaded.insert(gsl::lowerCaseName((*it)[1].str()));
        }
    }
    ASSERT_TRUE(loaded.count("israel1.gmp")) << "the program's sources were not found";
    for (const std::string& entry : loaded) {
        bool listed = false;
        for (const TableRow& r : table) listed = listed || gsl::lowerCaseName(r.entry) == entry;
        EXPECT_TRUE(listed) << entry;
    }
}

TEST_F(PictureLibrary, EveryPictureFitsItsPlace) {
    const TableRow* map = row("israel1.gmp");
    ASSERT_TRUE(map && map->at);
    EXPECT_EQ(map->place().x0, kPanelRight + 1);
    EXPECT_EQ(map->place().x1, kScreenWidth - 1);
    // The help page's black box, where its emblem goes.
    const Rect helpPage{"help page", 7, 463, 24, 405};
    std::vector<Rect> panel;
    for (const TableRow& r : table) {
        SCOPED_TRACE(r.entry);
        if (!r.at) {
            EXPECT_TRUE(r.width == 9 && r.height == 8) << "a marker";
            continue;
        }
        const Rect place = r.place();
        EXPECT_GE(place.x0, 0);
        EXPECT_GE(place.y0, 0);
        EXPECT_LT(place.x1, kScreenWidth);
        EXPECT_LT(place.y1, kScreenHeight);
        if (&r == map) continue;
        if (place.x0 > kPanelRight) {
            const Rect m = map->place();  // over the map, nowhere else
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
    const TableRow* page = row("calenduk.gmp");
    ASSERT_TRUE(page && page->at);
    // Only the page clears the month name, year and day numbers of the last drawing.
    const Rect texts{"calendar texts", 65, 365, 165, 324};
    EXPECT_TRUE(page->place().x0 <= texts.x0 && page->place().x1 >= texts.x1 &&
                page->place().y0 <= texts.y0 && page->place().y1 >= texts.y1);
}

TEST_F(PictureLibrary, EveryClickRectangleLiesOnItsControl) {
    for (const TableRow& r : table) {
        const auto found = pictures.find(gsl::lowerCaseName(r.entry));
        if (found == pictures.end()) continue;  // reported above
        const gsl::Pixels& picture = found->second;
        const int ox = r.at ? r.at->first : 0, oy = r.at ? r.at->second : 0;
        for (const Rect& rect : r.rects) {
            SCOPED_TRACE(r.entry + ", " + rect.label);
            EXPECT_TRUE(rect.x0 <= rect.x1 && rect.y0 <= rect.y1);
            int inside = 0, beyond = 0, onBackground = 0;
            std::string first;
            for (int y = rect.y0; y <= rect.y1; ++y) {
                for (int x = rect.x0; x <= rect.x1; ++x) {
                    const int px = x - ox, py = y - oy;
                    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
                        // Only the screen's outer column and row, the panel's, may lie
                        // beyond a picture (the banner's help area does so).
                        beyond += !(r.at && (x == 0 || y == 0));
                        continue;
                    }
                    ++inside;
                    const int colour = pixel(picture, px, py);
                    if (std::find(r.background.begin(), r.background.end(), colour) !=
                            r.background.end() &&
                        onBackground++ == 0)
                        first = "colour " + std::to_string(colour) + " at " + std::to_string(x) +
                                ", " + std::to_string(y);
                }
            }
            EXPECT_EQ(beyond, 0) << "pixels beyond the picture";
            EXPECT_EQ(onBackground, 0) << "background pixels, the first " << first;
            EXPECT_GT(inside, 0);
        }
    }
}

// Each marker on land: no water (9, the sea and the lakes) under a marker
// or in the pixel round it, where the coast line must run.
TEST_F(PictureLibrary, EveryCityMarkerStandsOnLand) {
    const std::vector<Rect> markers = cityMarkers();
    ASSERT_EQ(markers.size(), 30u);
    const TableRow* mapRow = row("israel1.gmp");
    ASSERT_TRUE(mapRow && mapRow->at && pictures.count("israel1.gmp"));
    const gsl::Pixels& map = pictures.at("israel1.gmp");
    constexpr int kWater = 9;
    for (const Rect& m : markers) {
        SCOPED_TRACE(m.label);
        int water = 0;
        for (int y = m.y0 - 1; y <= m.y1 + 1; ++y) {
            for (int x = m.x0 - 1; x <= m.x1 + 1; ++x) {
                const int px = x - mapRow->at->first, py = y - mapRow->at->second;
                if (px >= 0 && py >= 0 && px < map.width && py < map.height &&
                    pixel(map, px, py) == kWater)
                    ++water;
            }
        }
        EXPECT_EQ(water, 0);
        EXPECT_TRUE(mapRow->place().contains(m.x0, m.y0) && mapRow->place().contains(m.x1, m.y1));
    }
}

// The day numbers are drawn in colour 0 and again in 15 one pixel up and
// right, the current day in 1: under each of the 42 places a number can
// take, the page must be one colour that is none of those.
TEST_F(PictureLibrary, DayNumbersHaveAPlainCellToReadOn) {
    const TableRow* page = row("calenduk.gmp");
    ASSERT_TRUE(page && page->at && pictures.count("calenduk.gmp"));
    const gsl::Pixels& p = pictures.at("calenduk.gmp");
    const int rowsY[] = {234, 251, 267, 283, 299, 317};
    for (int column = 0; column < 7; ++column) {
        for (const int y : rowsY) {
            const int x = 65 + 47 * column;
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            std::set<int> under;
            for (int yy = y - 1; yy <= y + 7; ++yy)
                for (int xx = x; xx <= x + 18; ++xx)
                    under.insert(pixel(p, xx - page->at->first, yy - page->at->second));
            ASSERT_EQ(under.size(), 1u);
            EXPECT_FALSE(under.count(0) || under.count(1) || under.count(15));
        }
        // A weekday name over the column: more than one colour in the header band.
        std::set<int> header;
        for (int y = 212; y <= 226; ++y)
            for (int x = 65 + 47 * column; x <= 65 + 47 * column + 18; ++x)
                header.insert(pixel(p, x - page->at->first, y - page->at->second));
        EXPECT_GT(header.size(), 1u) << "no weekday over column " << column;
    }
}

// The clock face: black windows under the hour, minute and second digits
// (text row 6, columns 23-24, 27-28, 31-32) with a colon in each gap.
TEST_F(PictureLibrary, ClockFaceHasDigitWindowsAndColons) {
    const TableRow* face = row("montre.gmp");
    ASSERT_TRUE(face && face->at && pictures.count("montre.gmp"));
    const gsl::Pixels& p = pictures.at("montre.gmp");
    auto at = [&](int x, int y) { return pixel(p, x - face->at->first, y - face->at->second); };
    for (const int column : {23, 27, 31}) {
        const int x0 = 8 * (column - 1);
        for (int y = 80; y <= 95; ++y)
            for (int x = x0; x < x0 + 16; ++x) ASSERT_EQ(at(x, y), 0) << x << ", " << y;
    }
    for (const int gap : {192, 224}) {
        int ink = 0;
        for (int y = 80; y <= 95; ++y)
            for (int x = gap; x < gap + 16; ++x) ink += at(x, y) != 0;
        EXPECT_GE(ink, 4) << "no colon at x " << gap;
    }
}

// What the program draws over its pictures at start-up: the markers, the
// clock digits, the calendar's title bar, month, year and day numbers.
std::vector<Rect> overdrawn() {
    std::vector<Rect> regions = {
        {"title bar", 20, 430, 120, 138},      {"hour", 176, 191, 80, 95},
        {"minute", 208, 223, 80, 95},          {"second", 240, 255, 80, 95},
        {"month and year", 65, 235, 160, 180}, {"day numbers", 60, 370, 226, 328},
    };
    for (const Rect& m : cityMarkers()) regions.push_back(m);
    return regions;
}

TEST_F(PictureLibrary, StartUpScreenShowsItsPicturesWhereTheTableSays) {
    TempDir dir;
    fs::copy_file(kBinDir / "tamo.gsl", dir.path / "tamo.gsl");
    std::ofstream(dir.path / "start.script") << "screenshot start.png\n";
    const RunResult run = runTamo({"--headless", "--script", (dir.path / "start.script").string(),
                                   "--clock", "fixed:1995-06-05T10:15:00"},
                                  dir.path, dir.path / "state");
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage shot = readPngRgba(dir.path / "start.png");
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
    for (const TableRow& r : table)
        if (r.at && r.entry != "israel1.gmp" && r.at->first > kPanelRight)
            overMap.push_back(r.place());
    // Start-up shows these; the others wait for a key, a click or the help page.
    for (const char* entry : {"israel1.gmp", "isrnom.gmp", "isrnote.gmp", "isrhebr.gmp",
                              "isrengl.gmp", "copyrght.gmp", "calenduk.gmp", "montre.gmp"}) {
        SCOPED_TRACE(entry);
        const TableRow* r = row(entry);
        ASSERT_TRUE(r && r->at && pictures.count(entry));
        const gsl::Pixels& p = pictures.at(entry);
        std::vector<Rect> covered = skip;
        if (r->entry == "israel1.gmp")
            covered.insert(covered.end(), overMap.begin(), overMap.end());
        int compared = 0, differing = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const int sx = r->at->first + x, sy = r->at->second + y;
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

    // The clock's digits in their windows: hour 10 in 14, minutes 15 in 15,
    // seconds in 12, each on black.
    for (const auto& [x0, colour] : {std::pair{176, 14}, {208, 15}, {240, 12}}) {
        std::set<int> seen;
        for (int y = 80; y <= 95; ++y)
            for (int x = x0; x < x0 + 16; ++x) seen.insert(colourAt(x, y));
        EXPECT_EQ(seen, (std::set<int>{0, colour})) << "digits at x " << x0;
    }
}

}  // namespace
}  // namespace tamo::e2e
