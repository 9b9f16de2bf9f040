#pragma once
// A picture library of plain coloured pictures at the program's sizes, written
// into a fresh temporary folder, for the program's tests.
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/ScreenLayout.h"
#include "libfile/GslFormat.h"

namespace tamo::testlib {

// Every picture one colour, so a pixel tells which picture lies on top.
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

// Each picture of the layout at its size and in its colour. The markers keep
// column 0 in the map's colour, as the real ones do.
inline std::vector<uint8_t> buildTestLibrary() {
    std::vector<gsl::Entry> entries;
    for (const layout::Picture& p : layout::kPictures) {
        const uint8_t colour = colourOf(p.entry);
        gsl::Pixels pixels{p.width, p.height,
                           std::vector<uint8_t>(static_cast<size_t>(p.width * p.height), colour)};
        if (!p.placed) {
            for (int y = 0; y < p.height; ++y)
                pixels.colours[static_cast<size_t>(y * p.width)] =
                    colourOf(layout::picture::kMap.entry);
        }
        entries.push_back({std::string(p.entry), gsl::encodePicture(pixels), false});
    }
    return gsl::buildLibrary(entries);
}

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tamo-prog-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

inline void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void writeTestLibrary(const std::filesystem::path& folder) {
    writeFile(folder / "tamo.gsl", buildTestLibrary());
}

}  // namespace tamo::testlib
