// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The map of Israel: the thirty cities and eight region spots, the marked city,
// the name box, and the map's share of a left click.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layout/ScreenLayout.h"

namespace tamo {

class Screen;
class Subfont;

struct CityTable {
    int16_t count = 0;
    // Entries 0 to 30; entry 0 is not used.
    std::vector<std::string> cityName;
    std::vector<int16_t> cityX, cityY;
};

class Map {
public:
    // Draws a library picture with its top-left corner at (x, y), the mouse
    // cursor hidden meanwhile (the main module's ShowPicture).
    using ShowPictureFn = std::function<void(const std::string& name, int16_t x, int16_t y)>;

    Map(Screen& screen, Subfont& subfont, ShowPictureFn showPicture);

    // Creates the lists with entries 0 to 30 (start-up) ...
    void CreateCityLists();
    // ... and fills entries 1 to 30 from the layout's cities, in their order.
    void LoadCityTable();
    void HandleMapClick(int16_t x, int16_t y);

    // The two picture actions: the greeting ("?" key, the spot on the map) and
    // the flag (the picture over the top of the map).
    void ShowGreetingPicture();
    void ShowFlagPicture();

    // Fills the name box and writes `name` in it, as a clicked name is shown.
    void ShowName(const std::string& name);

    const CityTable& cities() const { return cities_; }
    // The lists are module state, as start-up fills them; a caller may change them.
    CityTable& cities() { return cities_; }
    int16_t markedX() const { return markedX_; }
    int16_t markedY() const { return markedY_; }

private:
    void ShowPicture(const layout::Picture& picture, int16_t x, int16_t y);

    Screen& screen_;
    Subfont& subfont_;
    ShowPictureFn showPicture_;
    CityTable cities_;
    int16_t markedX_ = 0, markedY_ = 0;
};

}  // namespace tamo
