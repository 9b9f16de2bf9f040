// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where a test clicks, taken from the screen's layout (assets/layout.json, as
// layout/ScreenLayout.h), so that no test writes a place of the screen again:
// the middle of a click area, of a picture or of a city's click box.
#include <stdexcept>
#include <string>
#include <string_view>

#include "layout/ScreenLayout.h"

namespace tamo::testing {

constexpr layout::Point middleOf(const layout::ClickArea& a) {
    return {static_cast<int16_t>((a.x1 + a.x2) / 2), static_cast<int16_t>((a.y1 + a.y2) / 2)};
}
constexpr layout::Point middleOf(const layout::Area& a) {
    return {static_cast<int16_t>((a.x1 + a.x2) / 2), static_cast<int16_t>((a.y1 + a.y2) / 2)};
}

// A click area as a plain rectangle.
constexpr layout::Area areaOf(const layout::ClickArea& a) {
    return {a.x1, a.x2, a.y1, a.y2};
}

// The city of that name (as the layout writes it).
inline const layout::City& city(std::string_view name) {
    for (const layout::City& c : layout::kCities)
        if (c.name == name) return c;
    throw std::invalid_argument("no city " + std::string(name) + " in the layout");
}

// The middle of the city's click box, where a user clicks it.
constexpr layout::Point middleOf(const layout::City& c) {
    return {static_cast<int16_t>(c.x + (layout::kCityBox.x1 + layout::kCityBox.x2) / 2),
            static_cast<int16_t>(c.y + (layout::kCityBox.y1 + layout::kCityBox.y2) / 2)};
}

// A script's click at that point ("click X Y\n").
inline std::string clickAt(layout::Point p) {
    return "click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}
template <class Place>
std::string clickOn(const Place& place) {
    return clickAt(middleOf(place));
}

}  // namespace tamo::testing
