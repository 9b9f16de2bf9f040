// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The .GSL library in memory: a writer (the exact inverse of the reader), used
// by the tests and tamo-gsl, and the directory's reader.
//
// Library: a 16-bit signed entry count N, N directory records of 20 bytes (a
// 12-byte upper-case name padded with spaces, the 32-bit length, then the
// 32-bit offset, all little-endian), then the entries' data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tamo::gsl {

inline constexpr size_t kRecordSize = 20;
inline constexpr size_t kNameSize = 12;
inline constexpr size_t kCountSize = 2;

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

}  // namespace tamo::gsl
