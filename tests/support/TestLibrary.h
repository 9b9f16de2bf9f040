// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one test library: every picture of the screen layout at its size, in a
// picture library file of the project's own format.
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/ScreenLayout.h"
#include "libfile/GslFormat.h"
#include "support/TempDir.h"

namespace tamo::testing {

// Each picture in one colour of its own, so a pixel tells which picture lies on top.
inline constexpr std::array<std::pair<std::string_view, uint8_t>, 13> kPictureColours{{
    {layout::picture::kMap.entry, 2},
    {layout::picture::kCityMarker.entry, 12},
    {layout::picture::kMarkedCity.entry, 14},
    {layout::picture::kCountryName.entry, 3},
    {layout::picture::kFlag.entry, 1},
    {layout::picture::kGreeting.entry, 10},
    {layout::picture::kNote.entry, 6},
    {layout::picture::kHebrewLabel.entry, 5},
    {layout::picture::kEnglishLabel.entry, 4},
    {layout::picture::kBanner.entry, 9},
    {layout::picture::kCalendarPage.entry, 7},
    {layout::picture::kClockFace.entry, 0},
    {layout::picture::kEmblem.entry, 13},
}};

inline uint8_t colourOf(std::string_view entry) {
    for (const auto& [name, colour] : kPictureColours)
        if (name == entry) return colour;
    throw std::invalid_argument("no test colour for " + std::string(entry));
}

enum class TestPictures {
    // One colour a picture; the markers keep column 0 in the map's colour, as
    // the real ones do.
    Plain,
    // Colours that change every few pixels from the picture's own: what a run
    // of the built program shows then differs wherever a picture is drawn.
    Varied,
};

inline std::vector<uint8_t> buildTestLibrary(TestPictures kind = TestPictures::Plain) {
    std::vector<gsl::Entry> entries;
    for (const layout::Picture& p : layout::kPictures) {
        const uint8_t colour = colourOf(p.entry);
        gsl::Pixels pixels{p.width, p.height, {}};
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                uint8_t c = colour;
                if (kind == TestPictures::Varied) {
                    c = static_cast<uint8_t>((colour + x / 4 + y / 3) & 15);
                } else if (!p.placed && x == 0) {
                    c = colourOf(layout::picture::kMap.entry);
                }
                pixels.colours.push_back(c);
            }
        }
        entries.push_back({std::string(p.entry), gsl::encodePicture(pixels), false});
    }
    return gsl::buildLibrary(entries);
}

// Writes the test library to `file` (the program looks for it in its folder
// under the layout's library name).
inline void writeTestLibrary(const std::filesystem::path& file,
                             TestPictures kind = TestPictures::Plain) {
    writeBytes(file, buildTestLibrary(kind));
}

inline std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace tamo::testing
