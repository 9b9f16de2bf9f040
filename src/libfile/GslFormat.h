#pragma once
// The .GSL library layout and the screen-image picture layout in memory: a
// writer (the exact inverse of the readers), used by the tests and tamo-gsl.
//
// Library: a 16-bit signed entry count N, N directory records of 20 bytes (a
// 12-byte upper-case name padded with spaces, the 32-bit length, then the
// 32-bit offset, all little-endian), then the entries' data.
// Picture: 16-bit width and height, then per row four plane rows (plane 0
// first) of ceil(width / 8) bytes each, the leftmost pixel on the top bit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hardware/DefaultColours.h"

namespace tamo::gsl {

inline constexpr size_t kRecordSize = 20;
inline constexpr size_t kNameSize = 12;
inline constexpr size_t kCountSize = 2;
// The largest entry an ImageBuffer can hold in one read (a 16-bit byte count).
inline constexpr int32_t kMaxPictureEntryBytes = 65535;

// The 16 colours of the default palette, as pictures without a palette of their own
// are written.
using ::tamo::kDefaultColours;

struct Entry {
    std::string name;  // stored upper-cased, space-padded to 12
    std::vector<uint8_t> data;
    // Stores `name` byte for byte (no upper-casing; padded with spaces only when
    // shorter than 12), to write the directories the lookup must not match.
    bool nameAsIs = false;
    // The directory's length when it is not the byte count of `data`: a text
    // entry stores the count its reader goes by (textEntryLength).
    std::optional<int32_t> storedLength = std::nullopt;
};

// A whole library: count, directory, then the entries' data in order. Throws
// std::invalid_argument for a name longer than 12 characters, more than 32,767
// entries, a negative stored length, or a library that does not fit 32-bit
// signed offsets.
std::vector<uint8_t> buildLibrary(const std::vector<Entry>& entries);

struct DirectoryRecord {
    std::string name;  // trailing spaces removed
    int32_t length = 0;
    int32_t offset = 0;
};
// Reads the directory of a library held in memory. nullopt (with a reason) when
// the file is shorter than its count, the count is negative, the count goes
// beyond the file, a record is cut short, or an entry has a negative length or
// offset or lies outside the file.
std::optional<std::vector<DirectoryRecord>> readDirectory(std::span<const uint8_t> file,
                                                          std::string& reason);
// The same for a file of `fileSize` bytes of which `start` holds the first
// directoryBytes(start, fileSize) or more (all of them in a shorter file):
// the directory is read without the entries' data.
std::optional<std::vector<DirectoryRecord>> readDirectory(std::span<const uint8_t> start,
                                                          uint64_t fileSize, std::string& reason);
// How many of a file's first bytes its directory takes, from the count that
// `start` (its first two bytes or more) gives; the records the file cannot
// hold are not counted.
size_t directoryBytes(std::span<const uint8_t> start, uint64_t fileSize);

// A picture of colour numbers (0-15, row-major).
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> colours;
    friend bool operator==(const Pixels&, const Pixels&) = default;
};
// 4 + height * 4 * ceil(width / 8): the size of a picture in the screen-image layout.
int64_t pictureByteCount(int width, int height);
// Throws std::invalid_argument for a size outside 1-32767, a colour above 15 or
// a colour array of the wrong size. Bits past the width are 0.
std::vector<uint8_t> encodePicture(const Pixels& picture);
// nullopt when the bytes are not a whole picture of the size they claim: the
// width and height must be 1-32767 and the byte count exactly
// pictureByteCount(width, height) (the layout is always even, so no pad byte).
// Bits past the width are ignored, as the screen ignores them.
std::optional<Pixels> decodePicture(std::span<const uint8_t> bytes);
// The width and height a picture entry of `length` bytes starting with
// `start` has: nullopt unless they are 1-32767 and their byte count is
// exactly `length`. Only the first four bytes are read.
std::optional<std::pair<int, int>> claimedPictureSize(std::span<const uint8_t> start,
                                                      uint64_t length);
// True when the bytes decode and encode back to themselves (no bits set past
// the width), so a picture file carries every byte of the entry.
bool isExactPicture(std::span<const uint8_t> bytes);

// --- PCX pictures -----------------------------------------------------------
inline constexpr size_t kPcxHeaderSize = 128;
struct PcxInfo {
    int width = 0, height = 0;  // Xmax - Xmin + 1, Ymax - Ymin + 1
    int planes = 0, bitsPerPixel = 0, bytesPerPlaneLine = 0;
};
// The header of a PCX the full-screen reader can draw: 128 bytes or more,
// manufacturer byte 0x0A, run-length coded, 1, 2, 4 or 8 bits a pixel in 1 to
// 4 planes, a positive size and bytes per plane line. nullopt otherwise, with
// the reason when the bytes begin as a PCX does (manufacturer 0x0A) and
// `reason` is given.
std::optional<PcxInfo> readPcxHeader(std::span<const uint8_t> data, std::string* reason = nullptr);
// A PCX of one bit a pixel in 4 planes (colours 0-15) or in 1 plane (colours
// 0-1), each plane line padded to an even length, runs never crossing a plane
// line, and `palette` as the header's 16 colours. Throws std::invalid_argument
// for a size outside 1-32767 or a colour the planes cannot hold.
std::vector<uint8_t> encodePcx(const Pixels& picture,
                               const std::array<std::array<uint8_t, 3>, 16>& palette,
                               int planes = 4);

// --- Text entries -----------------------------------------------------------
// N + 1 layout records of 33 little-endian words (the first one's w0 is N),
// then blocks: a flag byte ("H" for the items' first version, any other byte
// for the second) and N lines, each ended by a carriage return and a line feed.
// The directory's length of a text entry is not its byte count: the reader
// counts 66 bytes for each record, 1 for each flag byte and each line without
// its line end, and reads on while that count is below the stored length.
struct TextBlock {
    uint8_t flag = 'H';
    std::vector<std::string> lines;  // one per item, without their terminators
    friend bool operator==(const TextBlock&, const TextBlock&) = default;
};
struct TextEntry {
    std::vector<std::array<int16_t, 33>> records;  // N + 1
    std::vector<TextBlock> blocks;
    friend bool operator==(const TextEntry&, const TextEntry&) = default;
};
inline constexpr int kMostTextItems = 495;
// Throws std::invalid_argument unless there are 1 to 496 records, record 0's
// w0 is the item count, every block holds one line per item, and no line
// holds a carriage return.
std::vector<uint8_t> encodeTextEntry(const TextEntry& entry);
// The length the directory stores for the entry: 66 for each record, 1 for
// each flag byte, and the lines' lengths without their line ends. (A line
// ending in character 26 counts it, though the reader drops it; the reader
// then stops where the entry's bytes end.) Throws std::invalid_argument when
// it does not fit 32 bits.
int32_t textEntryLength(const TextEntry& entry);
// The library entry that holds `text`: its bytes, stored with textEntryLength.
Entry textLibraryEntry(std::string name, const TextEntry& text);
// Only bytes laid out exactly so, to the last byte, decode; encodeTextEntry
// gives them back byte for byte.
std::optional<TextEntry> decodeTextEntry(std::span<const uint8_t> data, std::string& reason);
// A text entry as a library holds it, found from its stored length.
struct StoredTextEntry {
    TextEntry entry;   // at least one item and one block
    size_t bytes = 0;  // how far its bytes run from its offset
    // Stored with its byte count, as tamo-gsl packed text entries before it
    // stored the reader's count.
    bool lengthIsByteCount = false;
};
// `data` runs from the entry's offset to where the next entry's bytes begin
// (or the file's end). A text entry of items and blocks laid out exactly, up
// to a block's end where the stored length is either its count or its byte
// count; of several such ends, the last. nullopt when there is none.
std::optional<StoredTextEntry> findStoredTextEntry(std::span<const uint8_t> data, int32_t length);
// The plain-text form tamo-gsl extracts and packs (NAME.layout):
//
//   tamo-gsl text entry
//   record 0: 2 0 1 0 0 0 ...        33 signed words, record 0 first
//   record 1: ...                    then one record per item
//   record 2: ...
//   block H                          a flag byte, then one "|" line per item
//   | Shalom
//   | Israel
//   block E
//   | ...
//
// Line texts and flag bytes are written with printable ASCII as it is, "\\"
// for a backslash and \xNN for any other byte (and for a space that ends the
// line). Empty lines and lines starting with "#" are skipped.
std::string textEntrySource(const TextEntry& entry);
std::optional<TextEntry> parseTextEntrySource(std::string_view source, std::string& reason);

// What an entry holds, for listings: "picture WxH", "PCX WxH, P planes of B
// bits", "text entry of N items" or "other".
std::string describeEntry(std::span<const uint8_t> data);
// For a message about an entry that is not a picture: what its bytes look like.
std::string describeNonPicture(std::span<const uint8_t> data);
// The same for an entry of `length` bytes of which `data` holds the first
// (32,737 or more, or all of them).
std::string describeNonPicture(std::span<const uint8_t> data, uint64_t length);

}  // namespace tamo::gsl
