// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// LIBFILE: entries of a .GSL picture library, found by name in its directory,
// and pictures loaded from it into an ImageBuffer.
#include <cstdint>
#include <string>
#include <vector>

#include "libfile/LayoutRecord.h"

namespace tamo {

class DosFiles;

// One picture in the screen-image layout, as 16-bit words; index 0 holds the
// entry's first two bytes (little-endian).
using ImageBuffer = std::vector<uint16_t>;

// The status a library routine hands back: 0 and 1 are its own, 2 is this
// reader's refusal of an entry too large to load, and any other value is a
// status code of the DOS file routines (53 library missing, 62 short read, ...).
// No file routine produces 2, so the codes never meet.
namespace libstatus {
inline constexpr int16_t kFound = 0;
inline constexpr int16_t kNotFound = 1;
// LoadLibraryPicture: the entry's length is negative or above 65,535 bytes, more
// than one read of a 16-bit byte count can put into an ImageBuffer. Nothing is
// read, the buffer keeps what it held and the library is closed.
inline constexpr int16_t kEntryTooLarge = 2;
// LoadLibraryTextEntry: a negative record index, which no table has. Nothing is
// opened or changed.
inline constexpr int16_t kBadRecordIndex = 5;
}  // namespace libstatus

// Every call opens the library anew and reads its directory from the disk
// record by record; nothing is cached between calls.
class Libfile {
public:
    explicit Libfile(DosFiles& files) : files_(files) {}

    // Normalises `libraryName` in place (cut before its first ".", then ".GSL"),
    // opens it, upper-cases `entryName` in place (a to z only) and looks it up
    // among the directory's first N records, the first match winning. Status 0:
    // `length` and `offset` are set and `handle` is open on the library, just
    // behind the matching record; the caller closes it. Status 1 (not found) or
    // a file status code: `length` and `offset` are unchanged and `handle` refers
    // to no open file (-1).
    void FindLibraryEntry(std::string& libraryName, std::string& entryName, int32_t& length,
                          int32_t& offset, int16_t& handle, int16_t& status);
    // Finds the entry and reads all its bytes into `buffer` (ceil(length / 2)
    // words, little-endian, an odd last byte in the low half of the last word).
    // Status 0, 1, kEntryTooLarge or a file status code. The buffer is unchanged
    // when the entry is not found, too large, or its offset cannot be sought;
    // after a short read (62) it holds the bytes that arrived, the rest zero.
    // The library is closed on return in every case.
    void LoadLibraryPicture(std::string& libraryName, std::string& entryName, ImageBuffer& buffer,
                            int16_t& status);

    // Loads a text entry into `table` from record k on (its first record lands
    // in record k, its N items in k + 1 to k + N) and its lines into `texts`
    // rows k + 1 to k + N, then numbers the items' lines on from the entry
    // loaded before. The caller may size both vectors as it likes: whatever
    // records and rows the entry needs beyond them are added (zero records,
    // empty texts), so nothing is ever written outside them. Reading goes on
    // while the entry's stored length is above the count of its records, flag
    // bytes and lines without their line ends, and stops sooner at a failed
    // read of a flag byte or where the next entry's data (or the file) begins;
    // lines longer than 600 characters keep their first 600. Status 0 (the
    // file status is cleared then), 1, kBadRecordIndex or a file status code
    // of the lookup (nothing loaded).
    void LoadLibraryTextEntry(std::string& libraryName, std::string& entryName, int16_t k,
                              LayoutTable& table, LayoutTexts& texts, int16_t& status);
    // The entry's first word (a text entry's item count), or the lookup's
    // status negated (-1 when the entry is not in the library). Bytes missing
    // from a short entry count as 0.
    int16_t LibraryEntryItemCount(std::string& libraryName, std::string& entryName);

private:
    // Far enough past any 32-bit offset that positions counted from one never
    // reach it, and near enough to 0 that no difference with it overflows.
    static constexpr int64_t kBeyondAnyFile = int64_t{1} << 40;
    // Where the data of the entry stored next after `offset` begins: the lowest
    // offset above it in the directory, read again through `handle`, or
    // kBeyondAnyFile when no entry lies behind it. The file is left just behind
    // the first record named `entryName`, where the lookup left it.
    int64_t nextEntryOffset(int16_t handle, const std::string& entryName, int32_t offset);

    DosFiles& files_;
};

}  // namespace tamo
