// SPDX-License-Identifier: GPL-2.0-or-later
#include "map/Map.h"

#include "common/Ascii.h"
#include "platform/runtime/Screen.h"
#include "subfont/Subfont.h"

namespace tamo {

// Turns a click on the map into a name in the name box and, for a city, a moved marker. The city
// lists must be filled by LoadCityTable first, since the click search runs up to their count.
// Pictures go out through the callback given here, while the name box is drawn straight to the
// screen.
Map::Map(Screen& screen, Subfont& subfont, ShowPictureFn showPicture)
    : screen_(screen), subfont_(subfont), showPicture_(std::move(showPicture)) {}

// Leaves the count alone, so clicks find no city until LoadCityTable sets it.
void Map::CreateCityLists() {
    cities_.cityName.assign(layout::kCities.size() + 1, std::string());
    cities_.cityX.assign(layout::kCities.size() + 1, 0);
    cities_.cityY.assign(layout::kCities.size() + 1, 0);
}

void Map::LoadCityTable() {
    if (cities_.cityName.size() < layout::kCities.size() + 1) CreateCityLists();
    cities_.count = static_cast<int16_t>(layout::kCities.size());
    // Entry i takes layout city i - 1: entry 1 comes from kCities[0].
    for (size_t i = 1; i <= layout::kCities.size(); ++i) {
        cities_.cityName[i] = std::string(layout::kCities[i - 1].name);
        cities_.cityX[i] = layout::kCities[i - 1].x;
        cities_.cityY[i] = layout::kCities[i - 1].y;
    }
}

void Map::ShowPicture(const layout::Picture& picture, int16_t x, int16_t y) {
    showPicture_(std::string(picture.entry), x, y);
}

void Map::HandleMapClick(int16_t x, int16_t y) {
    std::string name;
    bool regionHit = false;
    // No break: where regions overlap, the last one wins.
    for (const layout::ClickArea& spot : layout::kRegions) {
        if (spot.holds(x, y)) {
            name = std::string(spot.name);
            regionHit = true;
        }
    }
    if (layout::area::kGreetingSpot.holds(x, y)) ShowGreetingPicture();
    // The marked position is kept, so later region hits draw this marker again.
    if (regionHit && markedX_ > 0) ShowPicture(layout::picture::kCityMarker, markedX_, markedY_);
    if (!regionHit) {
        for (int16_t i = 1; i <= cities_.count; ++i) {
            const int16_t cx = cities_.cityX[i], cy = cities_.cityY[i];
            // The box is relative to the city: a click at (103, 48) on a city at (100, 50) tests
            // (3, -2).
            if (layout::kCityBox.holds(x - cx, y - cy)) {
                name = cities_.cityName[i];
                // The old mark goes first, so clicking the marked city again still leaves it
                // marked.
                if (markedX_ > 0) ShowPicture(layout::picture::kCityMarker, markedX_, markedY_);
                ShowPicture(layout::picture::kMarkedCity, cx, cy);
                markedX_ = cx;
                markedY_ = cy;
                break;
            }
        }
    }
    // A click that hits nothing leaves the last name standing.
    if (!name.empty()) ShowName(upperAscii(name));
}

void Map::ShowName(const std::string& name) {
    using namespace layout::namebox;
    // Clears the previous name, which a shorter one would not cover.
    screen_.fillBox(kBox.x1, kBox.y1, kBox.x2, kBox.y2, kColour);
    // Copies: every drawing starts again at the box's own text position.
    int16_t x = kTextAt.x, y = kTextAt.y;
    subfont_.DrawFontText(name, x, y, kTextStep, 0, kTextColour);
}

void Map::ShowGreetingPicture() {
    using layout::picture::kGreeting;
    ShowPicture(kGreeting, kGreeting.x, kGreeting.y);
}

void Map::ShowFlagPicture() {
    using layout::picture::kFlag;
    ShowPicture(kFlag, kFlag.x, kFlag.y);
}

}  // namespace tamo
