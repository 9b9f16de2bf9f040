#pragma once
// The .GSL library layout and the screen-image picture layout in memory: a
// writer (the exact inverse of the readers), used by the tests and tamo-gsl.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tamo::gsl {

inline constexpr size_t kRecordSize = 20;
inline constexpr size_t kNameSize = 12;

struct Entry {
    std::string name;            // stored upper-cased, space-padded to 12
    std::vector<uint8_t> data;
};

// A whole library: count, directory, then the entries' data in order.
std::vector<uint8_t> buildLibrary(const std::vector<Entry>& entries);

struct DirectoryRecord {
    std::string name;  // trailing spaces removed
    int32_t length = 0;
    int32_t offset = 0;
};
// Reads the directory of a library held in memory. nullopt (with a reason) when
// the count goes beyond the file, a record is cut short, or an entry lies
// outside the file.
std::optional<std::vector<DirectoryRecord>> readDirectory(std::span<const uint8_t> file,
                                                          std::string& reason);

// A picture of colour numbers (0-15, row-major).
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> colours;
};
std::vector<uint8_t> encodePicture(const Pixels& picture);
// nullopt when the bytes are not a whole picture of the size they claim.
std::optional<Pixels> decodePicture(std::span<const uint8_t> bytes);

}  // namespace tamo::gsl
