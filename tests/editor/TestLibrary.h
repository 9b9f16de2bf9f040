#pragma once
// A picture library of plain coloured pictures at the program's sizes, written
// into a fresh temporary folder, for the program's tests.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libfile/GslFormat.h"

namespace tamo::testlib {

struct TestPicture {
    const char* name;
    int width, height;
    uint8_t colour;
};

// Every picture one colour, so a pixel tells which picture lies on top. The
// markers keep column 0 in the map's colour, as the real ones do.
inline const std::vector<TestPicture> kPictures{
    {"israel1.gmp", 169, 480, 2}, {"ville.gmp", 9, 8, 12},       {"marque.gmp", 9, 8, 14},
    {"isrnom.gmp", 78, 19, 3},    {"ISRDEGEL.gmp", 90, 60, 1},   {"ISRchalo.gmp", 118, 48, 10},
    {"isrnote.gmp", 450, 62, 6},  {"isrhebr.gmp", 46, 20, 5},    {"isrengl.gmp", 46, 20, 4},
    {"copyrght.gmp", 205, 19, 9}, {"calenduk.gmp", 362, 186, 7}, {"montre.gmp", 130, 78, 0},
    {"ag.gmp", 40, 38, 13},
};

inline std::vector<uint8_t> buildTestLibrary() {
    std::vector<gsl::Entry> entries;
    for (const TestPicture& p : kPictures) {
        gsl::Pixels pixels{p.width, p.height,
                           std::vector<uint8_t>(static_cast<size_t>(p.width * p.height), p.colour)};
        if (p.width == 9) {
            for (int y = 0; y < p.height; ++y) pixels.colours[static_cast<size_t>(y * 9)] = 2;
        }
        entries.push_back({p.name, gsl::encodePicture(pixels), false});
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
