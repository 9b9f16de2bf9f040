#pragma once
// LIBFILE: entries of a .GSL picture library, found by name in its directory,
// and pictures loaded from it into an ImageBuffer.
#include <cstdint>
#include <string>
#include <vector>

namespace tamo {

class DosFiles;

// One picture in the screen-image layout, as 16-bit words; index 0 holds the
// entry's first two bytes (little-endian).
using ImageBuffer = std::vector<uint16_t>;

namespace libstatus {
inline constexpr int16_t kFound = 0;
inline constexpr int16_t kNotFound = 1;
// An entry longer than 65,535 bytes cannot be held in one ImageBuffer.
inline constexpr int16_t kEntryTooLarge = 2;
}  // namespace libstatus

class Libfile {
public:
    explicit Libfile(DosFiles& files) : files_(files) {}

    void FindLibraryEntry(std::string& libraryName, std::string& entryName, int32_t& length,
                          int32_t& offset, int16_t& handle, int16_t& status);
    void LoadLibraryPicture(std::string& libraryName, std::string& entryName, ImageBuffer& buffer,
                            int16_t& status);

private:
    DosFiles& files_;
};

}  // namespace tamo
