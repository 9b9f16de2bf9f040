// SPDX-License-Identifier: GPL-2.0-or-later
#include "libfile/LibraryFormat.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "common/Ascii.h"
#include "common/Printable.h"
#include "common/Word16.h"

namespace tamo::gsl {

// Builds a library image in memory and reads a directory back with checks. The writer validates
// the entries and sums their sizes before it writes a byte, then emits the records and after them
// the data, so the offsets in the records must advance exactly as the data is appended later. The
// reader first settles that the count can be true for the file size, then walks the records; the
// first failure fills the reason and ends the walk. A caller holding only a file's start can learn
// from directoryBytes how much to fetch, and the reader uses the same function to check that it
// got enough.
std::vector<uint8_t> buildLibrary(const std::vector<Entry>& entries) {
    if (entries.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
        throw std::invalid_argument("a library holds at most 32767 entries");
    }
    const size_t directoryEnd = kCountSize + kRecordSize * entries.size();
    size_t total = directoryEnd;
    for (const Entry& e : entries) {
        if (e.name.size() > kNameSize) {
            throw std::invalid_argument("entry name longer than 12 characters: " + e.name);
        }
        if (e.storedLength && *e.storedLength < 0) {
            throw std::invalid_argument("negative stored length for entry " + e.name);
        }
        total += e.data.size();
        // Tested after each addition, so every offset and every data size written below fits a
        // signed 32-bit field and the narrowing casts lose nothing.
        if (total > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            throw std::invalid_argument("library larger than 2 GiB");
        }
    }

    std::vector<uint8_t> out;
    out.reserve(total);
    appendLe16(out, static_cast<uint16_t>(entries.size()));
    size_t offset = directoryEnd;
    for (const Entry& e : entries) {
        std::string name = e.nameAsIs ? e.name : upperAscii(e.name);
        // Names over 12 characters were refused above, so this only pads and never cuts.
        name.resize(kNameSize, ' ');
        out.insert(out.end(), name.begin(), name.end());
        // The length before the offset.
        appendLe32(out, static_cast<uint32_t>(
                            e.storedLength.value_or(static_cast<int32_t>(e.data.size()))));
        appendLe32(out, static_cast<uint32_t>(offset));
        // Advances by the bytes really appended, not by the stored length, which may differ. Two
        // entries of 5 and 3 bytes get offsets 42 and 47, behind a directory of 2 + 2 * 20 bytes.
        offset += e.data.size();
    }
    for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

std::optional<std::vector<DirectoryRecord>> readDirectory(std::span<const uint8_t> file,
                                                          std::string& reason) {
    return readDirectory(file, file.size(), reason);
}

size_t directoryBytes(std::span<const uint8_t> start, uint64_t fileSize) {
    if (start.size() < kCountSize || fileSize < kCountSize) return kCountSize;
    const auto count = static_cast<int16_t>(readLe16(start, 0));
    // Whole records that fit behind the count. A count of 10 in a 100-byte file is clipped to 98 /
    // 20 = 4 records, giving 82 bytes; a negative count gives just 2.
    const uint64_t room = (fileSize - kCountSize) / kRecordSize;
    return kCountSize +
           kRecordSize * static_cast<size_t>(std::min<uint64_t>(
                             static_cast<uint64_t>(std::max<int16_t>(count, 0)), room));
}

std::optional<std::vector<DirectoryRecord>> readDirectory(std::span<const uint8_t> start,
                                                          uint64_t fileSize, std::string& reason) {
    const std::span<const uint8_t> file = start;
    if (fileSize < kCountSize) {
        reason = "the file is " + std::to_string(fileSize) +
                 " bytes long, too short for the 2-byte entry count";
        return std::nullopt;
    }
    const auto count = static_cast<int16_t>(readLe16(file, 0));
    if (count < 0) {
        reason = "the entry count is negative (" + std::to_string(count) + ")";
        return std::nullopt;
    }
    // The record loop reads without bounds checks of its own and relies on this one. Since
    // directoryBytes clips the count to the file, an excessive count passes here and gets its own
    // reason below.
    if (start.size() < std::min<uint64_t>(fileSize, directoryBytes(start, fileSize))) {
        reason = "the directory could not be read";
        return std::nullopt;
    }
    const uint64_t room = (fileSize - kCountSize) / kRecordSize;
    if (static_cast<uint64_t>(count) > room) {
        // Left-over bytes mean that a record was begun. With a count of 3, a 50-byte file holds 2
        // records and 8 bytes of the third, while a 42-byte file ends cleanly after 2.
        const bool cut = (fileSize - kCountSize) % kRecordSize != 0;
        if (cut) {
            reason = "directory record " + std::to_string(room + 1) + " of " +
                     std::to_string(count) + " is cut short by the end of the file";
        } else {
            reason = "the entry count " + std::to_string(count) +
                     " goes beyond the file, which holds " + std::to_string(room) +
                     " directory records";
        }
        return std::nullopt;
    }

    std::vector<DirectoryRecord> records;
    records.reserve(static_cast<size_t>(count));
    // The lowest data offset of the entries so far: a record there or beyond
    // is entry data, not directory, so the directory ended before it.
    int64_t dataStart = static_cast<int64_t>(fileSize);
    size_t dataOwner = 0;
    for (int i = 0; i < count; ++i) {
        const size_t at = kCountSize + kRecordSize * static_cast<size_t>(i);
        // Cannot hold before some entry has lowered dataStart, because the count was checked
        // against the file size, so dataOwner then names a record already stored. With a count of
        // 3 and data starting at 42, the third record would span 42 to 62 and is refused.
        if (static_cast<int64_t>(at + kRecordSize) > dataStart) {
            reason = "the directory ends after " + std::to_string(i) + " of " +
                     std::to_string(count) + " entries: record " + std::to_string(i + 1) +
                     " would lie in the data of entry " + std::to_string(dataOwner + 1) + " (" +
                     escapedText(records[dataOwner].name) + "), which starts at offset " +
                     std::to_string(dataStart);
            return std::nullopt;
        }
        DirectoryRecord r;
        r.name.assign(reinterpret_cast<const char*>(file.data() + at), kNameSize);
        while (!r.name.empty() && r.name.back() == ' ') r.name.pop_back();
        r.length = static_cast<int32_t>(readLe32(file, at + kNameSize));
        r.offset = static_cast<int32_t>(readLe32(file, at + kNameSize + 4));
        const std::string which =
            "entry " + std::to_string(i + 1) + " (" + escapedText(r.name) + ")";
        if (r.length < 0 || r.offset < 0) {
            reason = which + " has a negative " + (r.length < 0 ? "length" : "offset") + " (" +
                     std::to_string(r.length < 0 ? r.length : r.offset) + ")";
            return std::nullopt;
        }
        // Both values are known to be non-negative here, and the 64-bit sum cannot overflow. An
        // empty entry may sit exactly at the end of the file.
        if (static_cast<uint64_t>(r.offset) + static_cast<uint64_t>(r.length) > fileSize) {
            reason = which + " lies outside the file: offset " + std::to_string(r.offset) +
                     ", length " + std::to_string(r.length) + ", file " + std::to_string(fileSize) +
                     " bytes";
            return std::nullopt;
        }
        // An empty entry has no data that could end the directory, and an offset of 0 or 1 does
        // not move the limit either. Among equal offsets the first entry stays the owner.
        if (r.length > 0 && r.offset >= static_cast<int32_t>(kCountSize) && r.offset < dataStart) {
            dataStart = r.offset;
            dataOwner = records.size();
        }
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace tamo::gsl
