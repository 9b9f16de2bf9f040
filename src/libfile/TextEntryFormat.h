// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Text entries: their bytes in a library, and the plain-text form tamo-gsl
// extracts and packs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libfile/LibraryFormat.h"

namespace tamo::gsl {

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

}  // namespace tamo::gsl
