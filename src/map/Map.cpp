#include "map/Map.h"

#include "platform/Screen.h"
#include "subfont/Subfont.h"

namespace tamo {

const std::array<CityRow, 30> kCities{{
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
}};

const std::array<RegionSpot, 8> kRegions{{
    {"HAGOLAN", 616, 622, 31, 37},
    {"HAGALIL", 587, 593, 51, 57},
    {"SHOMERON", 586, 592, 112, 118},
    {"HASHARON", 554, 560, 127, 133},
    {"HASHEFELA", 541, 546, 200, 206},
    {"MIDBAR YEHUDA", 591, 597, 213, 219},
    {"HANEGEV", 537, 543, 298, 304},
    {"HAARAVA", 564, 570, 356, 362},
}};

namespace {

constexpr int16_t kNameBoxX1 = 265, kNameBoxY1 = 10, kNameBoxX2 = 450, kNameBoxY2 = 28;
constexpr int16_t kNameX = 290, kNameY = 15, kNameStep = 12, kNameColour = 15;
constexpr int16_t kPanelGrey = 8;

// Only the letters a to z change, as the original's upper-casing did.
std::string upperCaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool inGreetingSpot(int16_t x, int16_t y) {
    return x >= 551 && x <= 571 && y >= 232 && y <= 263;
}

}  // namespace

Map::Map(Screen& screen, Subfont& subfont, ShowPictureFn showPicture)
    : screen_(screen), subfont_(subfont), showPicture_(std::move(showPicture)) {}

void Map::CreateCityLists() {
    cities_.cityName.assign(kCities.size() + 1, std::string());
    cities_.cityX.assign(kCities.size() + 1, 0);
    cities_.cityY.assign(kCities.size() + 1, 0);
}

void Map::LoadCityTable() {
    if (cities_.cityName.size() < kCities.size() + 1) CreateCityLists();
    cities_.count = static_cast<int16_t>(kCities.size());
    for (size_t i = 1; i <= kCities.size(); ++i) {
        cities_.cityName[i] = std::string(kCities[i - 1].name);
        cities_.cityX[i] = kCities[i - 1].x;
        cities_.cityY[i] = kCities[i - 1].y;
    }
}

void Map::HandleMapClick(int16_t x, int16_t y) {
    std::string name;
    bool regionHit = false;
    for (const RegionSpot& spot : kRegions) {
        if (x >= spot.x1 && x <= spot.x2 && y >= spot.y1 && y <= spot.y2) {
            name = std::string(spot.name);
            regionHit = true;
        }
    }
    if (inGreetingSpot(x, y)) ShowGreetingPicture();
    if (regionHit && markedX_ > 0) showPicture_("ville.gmp", markedX_, markedY_);
    if (!regionHit) {
        for (int16_t i = 1; i <= cities_.count; ++i) {
            const int16_t cx = cities_.cityX[i], cy = cities_.cityY[i];
            if (x >= cx + 1 && x <= cx + 8 && y >= cy && y <= cy + 7) {
                name = cities_.cityName[i];
                if (markedX_ > 0) showPicture_("ville.gmp", markedX_, markedY_);
                showPicture_("marque.gmp", cx, cy);
                markedX_ = cx;
                markedY_ = cy;
                break;
            }
        }
    }
    if (!name.empty()) ShowName(upperCaseAscii(name));
}

void Map::ShowName(const std::string& name) {
    screen_.fillBox(kNameBoxX1, kNameBoxY1, kNameBoxX2, kNameBoxY2, kPanelGrey);
    // Copies: every drawing starts again at the box's own text position.
    int16_t x = kNameX, y = kNameY;
    subfont_.DrawFontText(name, x, y, kNameStep, 0, kNameColour);
}

void Map::ShowGreetingPicture() {
    showPicture_("ISRchalo.gmp", 18, 71);
}

void Map::ShowFlagPicture() {
    showPicture_("ISRDEGEL.gmp", 375, 415);
}

}  // namespace tamo
