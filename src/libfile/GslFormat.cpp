#include "libfile/GslFormat.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tamo::gsl {
namespace {

uint16_t readU16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

int32_t readI32(std::span<const uint8_t> bytes, size_t at) {
    const uint32_t value =
        static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
        (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
    return static_cast<int32_t>(value);
}

void putU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putI32(std::vector<uint8_t>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

int planeRowBytes(int width) {
    return (width + 7) / 8;
}

}  // namespace

std::string upperCaseName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string lowerCaseName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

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
        total += e.data.size();
        if (total > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            throw std::invalid_argument("library larger than 2 GiB");
        }
    }

    std::vector<uint8_t> out;
    out.reserve(total);
    putU16(out, static_cast<uint16_t>(entries.size()));
    size_t offset = directoryEnd;
    for (const Entry& e : entries) {
        std::string name = e.nameAsIs ? e.name : upperCaseName(e.name);
        name.resize(kNameSize, ' ');
        out.insert(out.end(), name.begin(), name.end());
        putI32(out, static_cast<int32_t>(e.data.size()));  // length before offset
        putI32(out, static_cast<int32_t>(offset));
        offset += e.data.size();
    }
    for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

std::optional<std::vector<DirectoryRecord>> readDirectory(std::span<const uint8_t> file,
                                                          std::string& reason) {
    if (file.size() < kCountSize) {
        reason = "the file is " + std::to_string(file.size()) +
                 " bytes long, too short for the 2-byte entry count";
        return std::nullopt;
    }
    const auto count = static_cast<int16_t>(readU16(file, 0));
    if (count < 0) {
        reason = "the entry count is negative (" + std::to_string(count) + ")";
        return std::nullopt;
    }
    const size_t room = (file.size() - kCountSize) / kRecordSize;
    if (static_cast<size_t>(count) > room) {
        const bool cut = (file.size() - kCountSize) % kRecordSize != 0;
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
    for (int i = 0; i < count; ++i) {
        const size_t at = kCountSize + kRecordSize * static_cast<size_t>(i);
        DirectoryRecord r;
        r.name.assign(reinterpret_cast<const char*>(file.data() + at), kNameSize);
        while (!r.name.empty() && r.name.back() == ' ') r.name.pop_back();
        r.length = readI32(file, at + kNameSize);
        r.offset = readI32(file, at + kNameSize + 4);
        const std::string which = "entry " + std::to_string(i + 1) + " (" + r.name + ")";
        if (r.length < 0 || r.offset < 0) {
            reason = which + " has a negative " + (r.length < 0 ? "length" : "offset");
            return std::nullopt;
        }
        if (static_cast<uint64_t>(r.offset) + static_cast<uint64_t>(r.length) > file.size()) {
            reason = which + " lies outside the file: offset " + std::to_string(r.offset) +
                     ", length " + std::to_string(r.length) + ", file " +
                     std::to_string(file.size()) + " bytes";
            return std::nullopt;
        }
        records.push_back(std::move(r));
    }
    return records;
}

int64_t pictureByteCount(int width, int height) {
    return 4 + static_cast<int64_t>(height) * 4 * planeRowBytes(width);
}

std::vector<uint8_t> encodePicture(const Pixels& picture) {
    const int w = picture.width, h = picture.height;
    if (w < 1 || w > 32767 || h < 1 || h > 32767) {
        throw std::invalid_argument("picture size out of range: " + std::to_string(w) + "x" +
                                    std::to_string(h));
    }
    if (picture.colours.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        throw std::invalid_argument("picture colour array does not match its size");
    }
    const int rowBytes = planeRowBytes(w);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(pictureByteCount(w, h)));
    putU16(out, static_cast<uint16_t>(w));
    putU16(out, static_cast<uint16_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = picture.colours.data() + static_cast<size_t>(y) * w;
        for (int plane = 0; plane < 4; ++plane) {
            for (int b = 0; b < rowBytes; ++b) {
                uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = b * 8 + bit;
                    if (x >= w) break;
                    if (row[x] > 15) {
                        throw std::invalid_argument("colour " + std::to_string(row[x]) +
                                                    " is not one of the 16 colours");
                    }
                    if ((row[x] >> plane) & 1) byte = static_cast<uint8_t>(byte | (0x80 >> bit));
                }
                out.push_back(byte);
            }
        }
    }
    return out;
}

std::optional<Pixels> decodePicture(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const auto w = static_cast<int16_t>(readU16(bytes, 0));
    const auto h = static_cast<int16_t>(readU16(bytes, 2));
    if (w < 1 || h < 1) return std::nullopt;
    if (pictureByteCount(w, h) != static_cast<int64_t>(bytes.size())) return std::nullopt;

    const int rowBytes = planeRowBytes(w);
    Pixels p;
    p.width = w;
    p.height = h;
    p.colours.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    size_t at = 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = p.colours.data() + static_cast<size_t>(y) * w;
        for (int plane = 0; plane < 4; ++plane) {
            for (int x = 0; x < w; ++x) {
                const uint8_t byte = bytes[at + static_cast<size_t>(x / 8)];
                if ((byte << (x % 8)) & 0x80) row[x] = static_cast<uint8_t>(row[x] | (1 << plane));
            }
            at += static_cast<size_t>(rowBytes);
        }
    }
    return p;
}

bool isExactPicture(std::span<const uint8_t> bytes) {
    const auto picture = decodePicture(bytes);
    if (!picture) return false;
    const std::vector<uint8_t> again = encodePicture(*picture);
    return std::equal(again.begin(), again.end(), bytes.begin(), bytes.end());
}

std::string describeEntry(std::span<const uint8_t> data) {
    if (const auto picture = decodePicture(data)) {
        std::string text =
            "picture " + std::to_string(picture->width) + "x" + std::to_string(picture->height);
        if (!isExactPicture(data)) text += " (bits set past the width)";
        return text;
    }
    if (data.size() >= 2) {
        // Text entries: N + 1 layout records of 66 bytes, then at least a flag byte.
        const auto items = static_cast<int16_t>(readU16(data, 0));
        if (items > 0 && items <= 495 &&
            static_cast<int64_t>(data.size()) >= 66 * (static_cast<int64_t>(items) + 1) + 1) {
            return "text entry of " + std::to_string(items) + " items";
        }
    }
    if (data.size() >= 128 && data[0] == 0x0A && data[2] == 1) {
        const int w =
            static_cast<int16_t>(readU16(data, 8)) - static_cast<int16_t>(readU16(data, 4)) + 1;
        const int h =
            static_cast<int16_t>(readU16(data, 10)) - static_cast<int16_t>(readU16(data, 6)) + 1;
        if (w > 0 && h > 0) return "PCX " + std::to_string(w) + "x" + std::to_string(h);
    }
    return "other";
}

}  // namespace tamo::gsl
