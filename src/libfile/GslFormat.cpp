#include "libfile/GslFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "common/Ascii.h"
#include "common/Printable.h"
#include "common/Word16.h"

namespace tamo::gsl {
namespace {

// Two upper-case hexadecimal digits.
std::string hex2(unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

int planeRowBytes(int width) {
    return (width + 7) / 8;
}

}  // namespace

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
        name.resize(kNameSize, ' ');
        out.insert(out.end(), name.begin(), name.end());
        // The length before the offset.
        appendLe32(out, static_cast<uint32_t>(
                            e.storedLength.value_or(static_cast<int32_t>(e.data.size()))));
        appendLe32(out, static_cast<uint32_t>(offset));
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
    if (start.size() < std::min<uint64_t>(fileSize, directoryBytes(start, fileSize))) {
        reason = "the directory could not be read";
        return std::nullopt;
    }
    const uint64_t room = (fileSize - kCountSize) / kRecordSize;
    if (static_cast<uint64_t>(count) > room) {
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
        if (static_cast<uint64_t>(r.offset) + static_cast<uint64_t>(r.length) > fileSize) {
            reason = which + " lies outside the file: offset " + std::to_string(r.offset) +
                     ", length " + std::to_string(r.length) + ", file " + std::to_string(fileSize) +
                     " bytes";
            return std::nullopt;
        }
        if (r.length > 0 && r.offset >= static_cast<int32_t>(kCountSize) && r.offset < dataStart) {
            dataStart = r.offset;
            dataOwner = records.size();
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
    appendLe16(out, static_cast<uint16_t>(w));
    appendLe16(out, static_cast<uint16_t>(h));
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

std::optional<std::pair<int, int>> claimedPictureSize(std::span<const uint8_t> start,
                                                      uint64_t length) {
    if (start.size() < 4) return std::nullopt;
    const auto w = static_cast<int16_t>(readLe16(start, 0));
    const auto h = static_cast<int16_t>(readLe16(start, 2));
    if (w < 1 || h < 1) return std::nullopt;
    if (pictureByteCount(w, h) != static_cast<int64_t>(length)) return std::nullopt;
    return std::pair<int, int>{w, h};
}

std::optional<Pixels> decodePicture(std::span<const uint8_t> bytes) {
    const auto size = claimedPictureSize(bytes, bytes.size());
    if (!size) return std::nullopt;
    const int w = size->first, h = size->second;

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
    const auto size = claimedPictureSize(bytes, bytes.size());
    if (!size) return false;
    const auto rowBytes = static_cast<size_t>(planeRowBytes(size->first));
    const int spare = static_cast<int>(rowBytes) * 8 - size->first;
    if (spare == 0) return true;
    // Only the last byte of each plane row holds bits past the width.
    const auto pastWidth = static_cast<uint8_t>((1u << spare) - 1);
    for (size_t at = 4 + rowBytes - 1; at < bytes.size(); at += rowBytes) {
        if ((bytes[at] & pastWidth) != 0) return false;
    }
    return true;
}

// --- PCX ----------------------------------------------------------------------

std::optional<PcxInfo> readPcxHeader(std::span<const uint8_t> data, std::string* reason) {
    const auto refuse = [reason](std::string why) -> std::optional<PcxInfo> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    if (data.empty() || data[0] != 0x0A) return refuse("");
    if (data.size() < kPcxHeaderSize) {
        return refuse("its " + std::to_string(data.size()) +
                      " bytes are fewer than the 128 of a PCX header");
    }
    PcxInfo info;
    info.width =
        static_cast<int16_t>(readLe16(data, 8)) - static_cast<int16_t>(readLe16(data, 4)) + 1;
    info.height =
        static_cast<int16_t>(readLe16(data, 10)) - static_cast<int16_t>(readLe16(data, 6)) + 1;
    info.bitsPerPixel = data[3];
    info.planes = data[65];
    info.bytesPerPlaneLine = readLe16(data, 66);
    if (data[2] != 1)
        return refuse("its PCX header gives encoding " + std::to_string(data[2]) +
                      ", not run-length coding (1)");
    const int bits = info.bitsPerPixel;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return refuse("its PCX header gives " + std::to_string(bits) + " bits a pixel");
    }
    if (info.planes < 1 || info.planes > 4) {
        return refuse("its PCX header gives " + std::to_string(info.planes) +
                      " planes; the screen has 1 to 4");
    }
    if (info.width < 1 || info.height < 1) {
        return refuse("its PCX header gives a size of " + std::to_string(info.width) + "x" +
                      std::to_string(info.height));
    }
    if (info.bytesPerPlaneLine < 1) return refuse("its PCX header gives 0 bytes a plane line");
    return info;
}

std::vector<uint8_t> encodePcx(const Pixels& picture,
                               const std::array<std::array<uint8_t, 3>, 16>& palette, int planes) {
    const int w = picture.width, h = picture.height;
    if (w < 1 || w > 32767 || h < 1 || h > 32767 || (planes != 1 && planes != 4)) {
        throw std::invalid_argument("PCX size or planes out of range");
    }
    if (picture.colours.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        throw std::invalid_argument("picture colour array does not match its size");
    }
    const int lineBytes = (planeRowBytes(w) + 1) / 2 * 2;
    std::vector<uint8_t> out(kPcxHeaderSize, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    out[8] = static_cast<uint8_t>((w - 1) & 0xFF), out[9] = static_cast<uint8_t>((w - 1) >> 8);
    out[10] = static_cast<uint8_t>((h - 1) & 0xFF), out[11] = static_cast<uint8_t>((h - 1) >> 8);
    for (size_t i = 0; i < 16; ++i) {
        for (size_t c = 0; c < 3; ++c) out[16 + 3 * i + c] = palette[i][c];
    }
    out[65] = static_cast<uint8_t>(planes);
    out[66] = static_cast<uint8_t>(lineBytes & 0xFF),
    out[67] = static_cast<uint8_t>(lineBytes >> 8);
    out[68] = 1;  // colour palette
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = picture.colours.data() + static_cast<size_t>(y) * w;
        for (int plane = 0; plane < planes; ++plane) {
            std::fill(line.begin(), line.end(), 0);
            for (int x = 0; x < w; ++x) {
                if (row[x] >= (planes == 4 ? 16 : 2)) {
                    throw std::invalid_argument("colour " + std::to_string(row[x]) +
                                                " does not fit " + std::to_string(planes) +
                                                " planes");
                }
                if ((row[x] >> plane) & 1) {
                    line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
            for (size_t i = 0; i < line.size();) {
                size_t run = 1;
                while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
                if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
                out.push_back(line[i]);
                i += run;
            }
        }
    }
    return out;
}

// --- Text entries ---------------------------------------------------------------

std::vector<uint8_t> encodeTextEntry(const TextEntry& entry) {
    const size_t n = entry.records.size();
    if (n < 1 || n > static_cast<size_t>(kMostTextItems) + 1) {
        throw std::invalid_argument("a text entry holds 1 to 496 records");
    }
    if (entry.records[0][0] != static_cast<int16_t>(n - 1)) {
        throw std::invalid_argument("record 0 gives " + std::to_string(entry.records[0][0]) +
                                    " items but " + std::to_string(n - 1) + " item records follow");
    }
    std::vector<uint8_t> out;
    for (const auto& record : entry.records) {
        for (int16_t word : record) appendLe16(out, static_cast<uint16_t>(word));
    }
    for (size_t b = 0; b < entry.blocks.size(); ++b) {
        const TextBlock& block = entry.blocks[b];
        if (block.lines.size() != n - 1) {
            throw std::invalid_argument("block " + std::to_string(b + 1) + " holds " +
                                        std::to_string(block.lines.size()) + " lines for " +
                                        std::to_string(n - 1) + " items");
        }
        out.push_back(block.flag);
        for (const std::string& line : block.lines) {
            if (line.find('\r') != std::string::npos) {
                throw std::invalid_argument("a line of block " + std::to_string(b + 1) +
                                            " holds a carriage return, which would end it");
            }
            out.insert(out.end(), line.begin(), line.end());
            out.push_back('\r');
            out.push_back('\n');
        }
    }
    return out;
}

namespace {

// What a block adds to the reader's count: its flag byte and its lines, not
// their line ends.
int64_t countedBytes(const TextBlock& block) {
    int64_t n = 1;
    for (const std::string& line : block.lines) n += static_cast<int64_t>(line.size());
    return n;
}

// The records, then as many whole blocks as the bytes hold, each block's end
// in `blockEnds`. False, with the reason, when the bytes are not laid out so
// to their last byte; `entry` and `blockEnds` then hold what was read.
bool readTextEntry(std::span<const uint8_t> data, TextEntry& entry, std::vector<size_t>& blockEnds,
                   std::string& reason) {
    if (data.size() < 2) {
        reason = "it is shorter than an item count";
        return false;
    }
    const auto items = static_cast<int16_t>(readLe16(data, 0));
    if (items < 0 || items > kMostTextItems) {
        reason = "its item count " + std::to_string(items) + " is not 0 to 495";
        return false;
    }
    const size_t recordBytes = 66 * (static_cast<size_t>(items) + 1);
    if (data.size() < recordBytes) {
        reason = "its " + std::to_string(data.size()) + " bytes do not hold the " +
                 std::to_string(items + 1) + " records of " + std::to_string(items) + " items";
        return false;
    }
    entry.records.resize(static_cast<size_t>(items) + 1);
    for (size_t i = 0; i < recordBytes; i += 2) {
        entry.records[i / 66][(i % 66) / 2] = static_cast<int16_t>(readLe16(data, i));
    }
    size_t at = recordBytes;
    while (at < data.size()) {
        TextBlock block;
        block.flag = data[at++];
        for (int item = 0; item < items; ++item) {
            const auto* begin = data.data() + at;
            const auto* cr =
                static_cast<const uint8_t*>(std::memchr(begin, '\r', data.size() - at));
            if (!cr || cr + 1 >= data.data() + data.size() || cr[1] != '\n') {
                reason = "line " + std::to_string(item + 1) + " of block " +
                         std::to_string(entry.blocks.size() + 1) +
                         " is not ended by a carriage return and a line feed";
                return false;
            }
            block.lines.emplace_back(reinterpret_cast<const char*>(begin),
                                     static_cast<size_t>(cr - begin));
            at = static_cast<size_t>(cr - data.data()) + 2;
        }
        entry.blocks.push_back(std::move(block));
        blockEnds.push_back(at);
    }
    return true;
}

}  // namespace

int32_t textEntryLength(const TextEntry& entry) {
    int64_t length = 66 * static_cast<int64_t>(entry.records.size());
    for (const TextBlock& block : entry.blocks) length += countedBytes(block);
    if (length > std::numeric_limits<int32_t>::max()) {
        throw std::invalid_argument("a text entry larger than 2 GiB");
    }
    return static_cast<int32_t>(length);
}

Entry textLibraryEntry(std::string name, const TextEntry& text) {
    return {std::move(name), encodeTextEntry(text), false, textEntryLength(text)};
}

std::optional<TextEntry> decodeTextEntry(std::span<const uint8_t> data, std::string& reason) {
    TextEntry entry;
    std::vector<size_t> blockEnds;
    if (!readTextEntry(data, entry, blockEnds, reason)) return std::nullopt;
    return entry;
}

std::optional<StoredTextEntry> findStoredTextEntry(std::span<const uint8_t> data, int32_t length) {
    // No items: no lines to look for, and every byte would be a block of its own.
    if (data.size() < 2 || readLe16(data, 0) == 0) return std::nullopt;
    StoredTextEntry found;
    std::vector<size_t> blockEnds;
    std::string reason;
    readTextEntry(data, found.entry, blockEnds, reason);  // the blocks before a fault still count
    if (found.entry.records.size() < 2) return std::nullopt;
    size_t blocks = 0;
    int64_t count = 66 * static_cast<int64_t>(found.entry.records.size());
    for (size_t b = 0; b < blockEnds.size(); ++b) {
        count += countedBytes(found.entry.blocks[b]);
        const bool byteCount = static_cast<int64_t>(blockEnds[b]) == length;
        if (count == length || byteCount) {
            blocks = b + 1;
            found.bytes = blockEnds[b];
            found.lengthIsByteCount = byteCount;
        }
    }
    if (blocks == 0) return std::nullopt;
    found.entry.blocks.resize(blocks);
    return found;
}

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;  // trailing spaces survive editors as \x20
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F && i < end) {
            out += static_cast<char>(c);
        } else {
            out += "\\x" + hex2(c);
        }
    }
}

std::optional<std::string> unescape(std::string_view text, std::string& reason) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        const auto hexDigit = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                          : -1;
        };
        if (i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0 &&
            hexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
            continue;
        }
        reason = "a backslash that is neither \\\\ nor \\xNN";
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::string textEntrySource(const TextEntry& entry) {
    std::string out = "tamo-gsl text entry\n";
    for (size_t i = 0; i < entry.records.size(); ++i) {
        out += "record " + std::to_string(i) + ":";
        for (int16_t word : entry.records[i]) out += " " + std::to_string(word);
        out += "\n";
    }
    for (const TextBlock& block : entry.blocks) {
        out += "block ";
        appendEscaped(out, std::string(1, static_cast<char>(block.flag)));
        out += "\n";
        for (const std::string& line : block.lines) {
            out += line.empty() ? "|" : "| ";
            appendEscaped(out, line);
            out += "\n";
        }
    }
    return out;
}

std::optional<TextEntry> parseTextEntrySource(std::string_view source, std::string& reason) {
    TextEntry entry;
    bool headed = false;
    int lineNumber = 0;
    const auto fail = [&](const std::string& why) -> std::optional<TextEntry> {
        reason = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (!source.empty()) {
        const size_t cut = source.find('\n');
        std::string_view line = source.substr(0, cut);
        source = cut == std::string_view::npos ? std::string_view{} : source.substr(cut + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (!headed) {
            if (line != "tamo-gsl text entry")
                return fail("the first line must be \"tamo-gsl text entry\"");
            headed = true;
            continue;
        }
        if (line.starts_with("record ")) {
            if (!entry.blocks.empty()) return fail("a record after the first block");
            const std::string expected = "record " + std::to_string(entry.records.size()) + ":";
            if (!line.starts_with(expected)) return fail("expected \"" + expected + "\"");
            std::array<int16_t, 33> words{};
            std::string_view rest = line.substr(expected.size());
            for (size_t w = 0; w < words.size(); ++w) {
                while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
                size_t len = 0;
                while (len < rest.size() && rest[len] != ' ') ++len;
                const std::string number(rest.substr(0, len));
                rest.remove_prefix(len);
                char* end = nullptr;
                const long value = number.empty() ? 0 : std::strtol(number.c_str(), &end, 10);
                if (number.empty() || *end != '\0' || value < -32768 || value > 32767) {
                    return fail("word " + std::to_string(w) +
                                " of the record is not a number from -32768 to 32767");
                }
                words[w] = static_cast<int16_t>(value);
            }
            while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
            if (!rest.empty()) return fail("a record holds 33 words, and more follow");
            entry.records.push_back(words);
        } else if (line.starts_with("block ")) {
            const auto flag = unescape(line.substr(6), reason);
            if (!flag) return fail(reason);
            if (flag->size() != 1) return fail("a block's flag is one byte");
            entry.blocks.push_back({static_cast<uint8_t>((*flag)[0]), {}});
        } else if (line[0] == '|') {
            if (entry.blocks.empty()) return fail("a text line before the first block");
            std::string_view text = line.substr(1);
            if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
            const auto unescaped = unescape(text, reason);
            if (!unescaped) return fail(reason);
            entry.blocks.back().lines.push_back(*unescaped);
        } else {
            return fail("neither a record, a block nor a \"|\" text line");
        }
    }
    if (!headed) {
        reason = "the first line must be \"tamo-gsl text entry\"";
        return std::nullopt;
    }
    try {
        encodeTextEntry(entry);
    } catch (const std::invalid_argument& e) {
        reason = e.what();
        return std::nullopt;
    }
    return entry;
}

// --- Descriptions ---------------------------------------------------------------

namespace {

std::optional<int> looseTextItems(std::span<const uint8_t> data) {
    if (data.size() < 2) return std::nullopt;
    // N + 1 layout records of 66 bytes, then at least a flag byte.
    const auto items = static_cast<int16_t>(readLe16(data, 0));
    if (items > 0 && items <= kMostTextItems &&
        static_cast<int64_t>(data.size()) >= 66 * (static_cast<int64_t>(items) + 1) + 1) {
        return items;
    }
    return std::nullopt;
}

}  // namespace

std::string describeEntry(std::span<const uint8_t> data) {
    if (const auto picture = claimedPictureSize(data, data.size())) {
        std::string text =
            "picture " + std::to_string(picture->first) + "x" + std::to_string(picture->second);
        if (!isExactPicture(data)) text += " (bits set past the width)";
        return text;
    }
    if (const auto pcx = readPcxHeader(data)) {
        return "PCX " + std::to_string(pcx->width) + "x" + std::to_string(pcx->height) + ", " +
               std::to_string(pcx->planes) + (pcx->planes == 1 ? " plane" : " planes") + " of " +
               std::to_string(pcx->bitsPerPixel) + (pcx->bitsPerPixel == 1 ? " bit" : " bits");
    }
    if (const auto items = looseTextItems(data)) {
        return "text entry of " + std::to_string(*items) + " items";
    }
    return "other";
}

std::string describeNonPicture(std::span<const uint8_t> data) {
    return describeNonPicture(data, data.size());
}

std::string describeNonPicture(std::span<const uint8_t> data, uint64_t length) {
    std::string pcxReason;
    if (readPcxHeader(data, &pcxReason)) return "it is a " + describeEntry(data);
    if (!pcxReason.empty()) return "it begins as a PCX does, but " + pcxReason;
    if (looseTextItems(data)) return "it looks like a " + describeEntry(data);
    std::string text =
        "its " + std::to_string(length) + " bytes look like no picture, PCX or text entry";
    if (data.size() >= 4) {
        const auto w = static_cast<int16_t>(readLe16(data, 0));
        const auto h = static_cast<int16_t>(readLe16(data, 2));
        // A size a screen could show is worth naming; any other is noise.
        if (w >= 1 && w <= 640 && h >= 1 && h <= 480) {
            text += " (as a picture they would be " + std::to_string(w) + "x" + std::to_string(h) +
                    ", which takes " + std::to_string(pictureByteCount(w, h)) + " bytes)";
            return text;
        }
    }
    if (!data.empty()) {
        text += "; they begin";
        for (size_t i = 0; i < std::min<size_t>(data.size(), 8); ++i) {
            text += " " + hex2(data[i]);
        }
    }
    return text;
}

}  // namespace tamo::gsl
