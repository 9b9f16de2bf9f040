// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Libraries at the edges of what the format allows, written straight to disk
// (the 64 MiB one sparse, so making it costs nothing): shared by the resource
// tests and the benchmark that times the same cases.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "libfile/GslFormat.h"

namespace tamo::huge {

inline constexpr int64_t kHugeEntryBytes = 64LL * 1024 * 1024;
inline constexpr int kMostEntries = 32767;

inline void put32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] =
            static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// A directory of `names` (each given its length and offset) as the file's first bytes.
inline std::vector<uint8_t> directory(const std::vector<std::string>& names,
                                      const std::vector<std::pair<int32_t, int32_t>>& places) {
    std::vector<uint8_t> out(2 + gsl::kRecordSize * names.size(), ' ');
    out[0] = static_cast<uint8_t>(names.size() & 0xFF);
    out[1] = static_cast<uint8_t>(names.size() >> 8);
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t at = 2 + gsl::kRecordSize * i;
        for (size_t c = 0; c < names[i].size(); ++c)
            out[at + c] = static_cast<uint8_t>(names[i][c]);
        put32(out, at + 12, places[i].first);
        put32(out, at + 16, places[i].second);
    }
    return out;
}

inline std::vector<uint8_t> smallPicture() {
    return gsl::encodePicture(gsl::Pixels{9, 8, std::vector<uint8_t>(72, 12)});
}

inline void writeAt(const std::filesystem::path& file, const std::vector<uint8_t>& bytes,
                    int64_t at, int64_t sizeAfter = -1) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + file.string());
    const bool ok =
        ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size()) &&
        (sizeAfter < 0 || ::ftruncate(fd, sizeAfter) == 0);
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
}

// 64 MiB and more: ISRAEL1.GMP takes 64 MiB of (sparse) zero bytes, and a
// small VILLE.GMP lies behind it at the end of the file.
inline void writeHugeLibrary(const std::filesystem::path& file) {
    const auto small = smallPicture();
    const int32_t dataAt = 2 + 2 * static_cast<int32_t>(gsl::kRecordSize);
    const int32_t smallAt = dataAt + static_cast<int32_t>(kHugeEntryBytes);
    std::filesystem::remove(file);
    writeAt(
        file,
        directory({"ISRAEL1.GMP", "VILLE.GMP"}, {{static_cast<int32_t>(kHugeEntryBytes), dataAt},
                                                 {static_cast<int32_t>(small.size()), smallAt}}),
        0);
    writeAt(file, small, smallAt);
}

// The most entries a signed 16-bit count allows: E1 to E32767, all on one picture.
inline std::string manyName(int i) {
    return "E" + std::to_string(i);
}
inline void writeManyEntryLibrary(const std::filesystem::path& file) {
    const auto small = smallPicture();
    const int32_t dataAt = 2 + kMostEntries * static_cast<int32_t>(gsl::kRecordSize);
    std::vector<std::string> names;
    std::vector<std::pair<int32_t, int32_t>> places;
    for (int i = 1; i <= kMostEntries; ++i) {
        names.push_back(manyName(i));
        places.emplace_back(static_cast<int32_t>(small.size()), dataAt);
    }
    std::filesystem::remove(file);
    writeAt(file, directory(names, places), 0);
    writeAt(file, small, dataAt);
}

// One picture entry of `bytes` bytes: a 640-pixel-wide picture as tall as
// fits, then padding up to the size.
inline void writeLargestPictureLibrary(const std::filesystem::path& file, int32_t bytes) {
    const int height = (bytes - 4) / (4 * 80);
    std::vector<uint8_t> colours(static_cast<size_t>(640 * height));
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<uint8_t>((i / 640 + i % 640 / 8) % 16);
    std::vector<uint8_t> picture = gsl::encodePicture(gsl::Pixels{640, height, colours});
    picture.resize(static_cast<size_t>(bytes), 0);
    std::filesystem::remove(file);
    writeAt(file, directory({"BIG.GMP"}, {{bytes, 2 + static_cast<int32_t>(gsl::kRecordSize)}}), 0);
    writeAt(file, picture, 2 + static_cast<int64_t>(gsl::kRecordSize));
}

// A PCX file whose header claims 65,535 x 65,535 pixels (Xmin -32768, Xmax
// 32766, the same for y), 4 planes of 32,768 bytes a line, followed by
// `dataBytes` bytes of runs of 63.
inline void writeHugePcx(const std::filesystem::path& file, size_t dataBytes) {
    std::vector<uint8_t> bytes(128, 0);
    bytes[0] = 0x0A;
    bytes[1] = 5;
    bytes[2] = 1;  // run-length coded
    bytes[3] = 1;  // bits per pixel
    const auto put16 = [&](size_t at, uint16_t v) {
        bytes[at] = static_cast<uint8_t>(v & 0xFF);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(4, 0x8000);
    put16(6, 0x8000);
    put16(8, 0x7FFE);
    put16(10, 0x7FFE);
    bytes[65] = 4;
    put16(66, 0x8000);
    for (size_t i = 0; i < dataBytes; ++i) bytes.push_back(i % 2 == 0 ? 0xFF : 0x5A);
    std::filesystem::remove(file);
    writeAt(file, bytes, 0);
}

}  // namespace tamo::huge
