// SPDX-License-Identifier: GPL-2.0-or-later
// Text entries: a table of layout records followed by blocks of the items'
// text lines, and the first-word query that gives their item count.
#include <algorithm>
#include <cstring>

#include "common/Word16.h"
#include "libfile/Library.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

constexpr uint16_t kLineBufferChars = 600;
constexpr char kFirstVersionFlag = 'H';

// The table's records as the file lays them out, so that a read covers them
// byte for byte and the bytes that do not arrive keep the records' values.
void recordsToBytes(const LayoutTable& table, size_t first, std::vector<uint8_t>& bytes) {
    for (size_t at = 0, r = first; at < bytes.size(); at += LayoutRecord::kBytes, ++r) {
        const size_t n = std::min(LayoutRecord::kBytes, bytes.size() - at);
        const LayoutRecord& record = table[r];
        for (size_t b = 0; b < n; b += 2) {
            const auto bits = static_cast<uint16_t>(record.w[b / 2]);
            bytes[at + b] = static_cast<uint8_t>(bits & 0xFF);
            if (b + 1 < n) bytes[at + b + 1] = static_cast<uint8_t>(bits >> 8);
        }
    }
}

// Whole words only: a last odd byte leaves its word as it was.
void bytesToRecords(const std::vector<uint8_t>& bytes, size_t first, LayoutTable& table) {
    for (size_t at = 0, r = first; at < bytes.size(); at += LayoutRecord::kBytes, ++r) {
        const size_t n = std::min(LayoutRecord::kBytes, bytes.size() - at);
        LayoutRecord& record = table[r];
        for (size_t b = 0; b + 1 < n; b += 2) {
            record.w[b / 2] = static_cast<int16_t>(readLe16(&bytes[at + b]));
        }
    }
}

// How many bytes of the file the last line read took: up to the carriage
// return and the byte behind it, the whole buffer for a line longer than it,
// or the rest of the file for its last line. `buffer` was zero-filled before
// the read, so a carriage return in it is one that was read.
int32_t lineBytesTaken(const std::string& buffer, std::string_view line, int16_t status) {
    if (status == filestatus::kShortRead) return 0;  // nothing was left
    if (const size_t cr = buffer.find('\r'); cr != std::string::npos)
        return static_cast<int32_t>(cr) + 2;
    if (status == filestatus::kEmptyBuffer) return static_cast<int32_t>(buffer.size());
    if (status != 0) return 0;
    // The file's last line, shortened by one when it ended in an end-of-file mark.
    const size_t n = line.size();
    return static_cast<int32_t>(n + (n < buffer.size() && buffer[n] == 26 ? 1 : 0));
}

}  // namespace

void Libfile::LoadLibraryTextEntry(std::string& libraryName, std::string& entryName, int16_t k,
                                   LayoutTable& table, LayoutTexts& texts, int16_t& status) {
    if (k < 0) {
        status = libstatus::kBadRecordIndex;
        return;
    }
    int32_t length = 0, offset = 0;
    int16_t handle = -1;
    FindLibraryEntry(libraryName, entryName, length, offset, handle, status);
    if (status != libstatus::kFound) return;

    const int64_t end = nextEntryOffset(handle, entryName, offset);

    files_.FileSeek(handle, offset);
    uint8_t countBytes[2] = {0, 0};
    uint16_t two = 2;
    files_.FileRead(handle, countBytes, two);
    const auto items = static_cast<int16_t>(countBytes[0] | (countBytes[1] << 8));

    // The records' byte count is worked out in 16 bits, as the one read's count.
    const auto recordBytes =
        static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(items) + 1) * 66u);
    const size_t first = static_cast<size_t>(k);
    const size_t itemCount = items > 0 ? static_cast<size_t>(items) : 0;
    // Grown, never written past: the records the read covers, the entry's items,
    // and record k + 1, which the numbering below always sets.
    const size_t recordsRead = (recordBytes + LayoutRecord::kBytes - 1) / LayoutRecord::kBytes;
    const size_t needed = first + std::max({recordsRead, itemCount + 1, size_t{2}});
    if (table.size() < needed) table.resize(needed);
    if (texts.size() < first + itemCount + 1) texts.resize(first + itemCount + 1);

    files_.FileSeek(handle, offset);
    std::vector<uint8_t> raw(recordBytes);
    recordsToBytes(table, first, raw);
    uint16_t count = recordBytes;
    files_.FileReadArray(handle, raw.data(), count);
    bytesToRecords(raw, first, table);

    // The stored length is measured against the records (their 16-bit signed
    // byte count), each flag byte, and each line without its line end. `at` is
    // where the file stands: no flag or line is read from the bytes of the
    // entry stored behind this one.
    int64_t counted = static_cast<int16_t>(recordBytes);
    int64_t at = int64_t{offset} + recordBytes;
    std::string flag(1, '\0');
    const auto readFlag = [&] {
        if (at >= end) return false;
        files_.FileReadString(handle, flag);
        counted += 1;
        at += 1;
        return files_.FileErrorFlag() == 0;
    };
    std::string buffer;
    bool more = readFlag();
    while (more && counted < length) {
        const size_t version = flag[0] == kFirstVersionFlag ? 0 : 1;
        for (size_t j = first + 1; j <= first + itemCount && at < end; ++j) {
            buffer.assign(static_cast<size_t>(std::min<int64_t>(kLineBufferChars, end - at)), '\0');
            const std::string_view line = files_.FileReadLine(handle, buffer);
            texts[j][version] = std::string(line);
            counted += static_cast<int64_t>(line.size());
            at += lineBytesTaken(buffer, line, files_.FileErrorCode());
            if (files_.FileErrorFlag()) break;
        }
        more = readFlag();
    }
    files_.FileClose(handle);

    // Running line numbers, on from the last item of the entry loaded before.
    using namespace layoutrecord;
    auto& next = table[first + 1].w;
    if (k == 0) {
        next[kFirstLine] = 1;
    } else {
        const auto& before = table[first - 1].w;
        next[kFirstLine] = wrap16(before[kFirstLine] + before[kLines]);
    }
    for (size_t j = first + 2; j <= first + itemCount; ++j) {
        table[j].w[kFirstLine] = wrap16(table[j - 1].w[kFirstLine] + table[j - 1].w[kLines]);
    }
    // The entry's last item, record k + N: for a negative N one of the records
    // before the entry, and none at all before the table's start.
    if (const int32_t lastItem = int32_t{k} + items; lastItem >= 0) {
        const auto& last = table[static_cast<size_t>(lastItem)].w;
        table[0].w[kLines] = wrap16(last[kFirstLine] + last[kLines] - 1);
    }

    files_.SetFileErrorCode(0);
    status = libstatus::kFound;
}

int16_t Libfile::LibraryEntryItemCount(std::string& libraryName, std::string& entryName) {
    int32_t length = 0, offset = 0;
    int16_t handle = -1, status = 0;
    FindLibraryEntry(libraryName, entryName, length, offset, handle, status);
    if (status != libstatus::kFound) return wrap16(-static_cast<int32_t>(status));
    files_.FileSeek(handle, offset);
    uint8_t word[2] = {0, 0};
    uint16_t two = 2;
    files_.FileRead(handle, word, two);
    files_.FileClose(handle);
    return static_cast<int16_t>(word[0] | (word[1] << 8));
}

}  // namespace tamo
