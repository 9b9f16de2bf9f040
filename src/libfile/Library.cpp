// SPDX-License-Identifier: GPL-2.0-or-later
#include "libfile/Library.h"

#include <algorithm>
#include <bit>

#include "common/Ascii.h"
#include "common/Word16.h"
#include "libfile/LibraryFormat.h"
#include "libfile/PictureFormat.h"
#include "toolkit/DosFiles.h"

namespace tamo {
namespace {

// The count's read is not checked: whatever bytes are missing stay 0.
int16_t readEntryCount(DosFiles& files, int16_t handle) {
    uint8_t countBytes[2] = {0, 0};
    uint16_t countSize = 2;
    files.FileRead(handle, countBytes, countSize);
    return static_cast<int16_t>(readLe16(countBytes));
}

// The next directory record; false, with the file status set, when it cannot be read whole.
bool readRecord(DosFiles& files, int16_t handle, uint8_t (&record)[gsl::kRecordSize]) {
    uint16_t recordSize = gsl::kRecordSize;
    files.FileRead(handle, record, recordSize);
    return files.FileErrorFlag() == 0;
}

// Only spaces pad a name; any other byte is part of it.
bool recordNamed(const uint8_t (&record)[gsl::kRecordSize], const std::string& name) {
    size_t nameLength = gsl::kNameSize;
    while (nameLength > 0 && record[nameLength - 1] == ' ') --nameLength;
    return name.size() == nameLength &&
           name.compare(0, nameLength, reinterpret_cast<const char*>(record), nameLength) == 0;
}

int32_t recordOffset(const uint8_t (&record)[gsl::kRecordSize]) {
    return static_cast<int32_t>(readLe32(record + gsl::kNameSize + 4));
}

}  // namespace

void Libfile::FindLibraryEntry(std::string& libraryName, std::string& entryName, int32_t& length,
                               int32_t& offset, int16_t& handle, int16_t& status) {
    status = libstatus::kFound;

    // Everything from the first "." on gives way to ".GSL", even a dot in a folder name.
    const size_t dot = libraryName.find('.');
    if (dot != std::string::npos) libraryName.resize(dot);
    libraryName += ".GSL";

    files_.FileOpen(libraryName, handle);
    if (files_.FileErrorFlag()) {
        status = files_.FileErrorCode();
        return;
    }

    entryName = upperAscii(entryName);

    const int16_t count = readEntryCount(files_, handle);
    for (int i = 1; i <= count; ++i) {
        uint8_t record[gsl::kRecordSize] = {};
        if (!readRecord(files_, handle, record)) {
            const int16_t code = files_.FileErrorCode();
            files_.FileClose(handle);
            handle = -1;
            status = code;
            return;
        }
        if (recordNamed(record, entryName)) {
            length = static_cast<int32_t>(readLe32(record + gsl::kNameSize));
            offset = recordOffset(record);
            return;  // the caller owns the open handle now
        }
    }

    files_.FileClose(handle);
    handle = -1;
    status = libstatus::kNotFound;
}

int64_t Libfile::nextEntryOffset(int16_t handle, const std::string& entryName, int32_t offset) {
    files_.FileSeek(handle, 0);
    const int16_t count = readEntryCount(files_, handle);
    int64_t next = kBeyondAnyFile;
    int32_t behindMatch = 0;
    uint8_t record[gsl::kRecordSize] = {};
    for (int i = 1; i <= count && readRecord(files_, handle, record); ++i) {
        if (const int32_t at = recordOffset(record); at > offset)
            next = std::min<int64_t>(next, at);
        if (behindMatch == 0 && recordNamed(record, entryName)) {
            behindMatch = static_cast<int32_t>(gsl::kCountSize + gsl::kRecordSize * size_t(i));
        }
    }
    // Back where the lookup left the file: a refused seek to the entry's offset
    // reads on from there, as it would without this look at the directory.
    files_.FileSeek(handle, behindMatch);
    return next;
}

void Libfile::LoadLibraryPicture(std::string& libraryName, std::string& entryName,
                                 ImageBuffer& buffer, int16_t& status) {
    int32_t length = 0, offset = 0;
    int16_t handle = -1;
    FindLibraryEntry(libraryName, entryName, length, offset, handle, status);
    if (status != libstatus::kFound) return;

    // One read of a 16-bit byte count fills the buffer: a longer entry (or a
    // negative length) would be cut at its low 16 bits and drawn from garbage,
    // so it is refused before anything is read, the buffer left as it was.
    if (length < 0 || length > gsl::kMaxPictureEntryBytes) {
        files_.FileClose(handle);
        status = libstatus::kEntryTooLarge;
        return;
    }

    // A refused seek (a negative offset, a device fault) would leave the file
    // just behind the directory record and the read would take the directory
    // as the picture: it is reported, the buffer left as it was.
    files_.FileSeek(handle, offset);
    if (files_.FileErrorFlag()) {
        status = files_.FileErrorCode();
        files_.FileClose(handle);
        return;
    }

    // length / 2 words would drop an odd final byte (and overrun by one byte
    // when the read fills it), so the buffer is rounded up to take every byte.
    buffer.assign(static_cast<size_t>((length + 1) / 2), 0);
    uint16_t count = static_cast<uint16_t>(static_cast<uint32_t>(length) & 0xFFFFu);
    files_.FileReadArray(handle, reinterpret_cast<uint8_t*>(buffer.data()), count);
    if constexpr (std::endian::native == std::endian::big) {
        for (uint16_t& word : buffer) word = static_cast<uint16_t>((word >> 8) | (word << 8));
    }
    if (files_.FileErrorFlag()) {
        status = files_.FileErrorCode();
        files_.FileClose(handle);
        return;
    }
    files_.FileClose(handle);  // a failed close is not reported
    status = libstatus::kFound;
}

}  // namespace tamo
