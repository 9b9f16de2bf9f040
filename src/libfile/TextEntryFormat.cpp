// SPDX-License-Identifier: GPL-2.0-or-later
#include "libfile/TextEntryFormat.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "common/Word16.h"
#include "libfile/GslFormat.h"

namespace tamo::gsl {

// Moves a text entry between three forms: the bytes a library holds, the TextEntry structure, and
// a plain text that can be edited. encodeTextEntry holds the rules for writing, and
// parseTextEntrySource runs it as a check on what it has parsed. Reading goes through
// readTextEntry, whose false result decodeTextEntry treats as final, while findStoredTextEntry
// still searches the blocks read before the fault. The length to store is summed apart from the
// bytes, because line ends are written but not counted. Encoding reports bad input by throwing,
// the readers by returning nullopt.
std::vector<uint8_t> encodeTextEntry(const TextEntry& entry) {
    const size_t n = entry.records.size();
    // The lower bound protects the read of records[0] and the n - 1 below. At the upper bound the
    // records take 496 * 66 = 32736 bytes, which still fits the signed 16-bit count
    // LoadLibraryTextEntry starts from; one more record would make 32802 and turn it negative.
    if (n < 1 || n > static_cast<size_t>(kMostTextItems) + 1) {
        throw std::invalid_argument("a text entry holds 1 to 496 records");
    }
    // This word is the only item count in the bytes. A reader sizes the record table from it, so a
    // wrong value would make it take text for records or records for text.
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
        // Lines carry no item number and blocks no length, so position alone ties a line to its
        // item. With one line missing, the next block's flag byte would be read as the start of a
        // line.
        if (block.lines.size() != n - 1) {
            throw std::invalid_argument("block " + std::to_string(b + 1) + " holds " +
                                        std::to_string(block.lines.size()) + " lines for " +
                                        std::to_string(n - 1) + " items");
        }
        out.push_back(block.flag);
        for (const std::string& line : block.lines) {
            // A line feed by itself is let through, since readers look for the carriage return to
            // find a line's end.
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
    // A block with the lines "Shalom" and "Israel" counts 1 + 6 + 6 = 13, though it takes 17 bytes
    // when encoded, two more for each line.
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
    // The count is read as signed, so a word of 0x8000 or above arrives negative and is refused
    // before the cast to size_t could make it huge.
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
        // Byte offset 70, for example, gives record 70 / 66 = 1 and word (70 % 66) / 2 = 2.
        entry.records[i / 66][(i % 66) / 2] = static_cast<int16_t>(readLe16(data, i));
    }
    size_t at = recordBytes;
    // Each pass takes at least the flag byte, so the loop ends even with 0 items, when every
    // remaining byte becomes a block without lines.
    while (at < data.size()) {
        TextBlock block;
        block.flag = data[at++];
        for (int item = 0; item < items; ++item) {
            const auto* begin = data.data() + at;
            const auto* cr =
                static_cast<const uint8_t*>(std::memchr(begin, '\r', data.size() - at));
            // The bounds test has to come before cr[1], as the carriage return may be the last
            // byte. When the data ends right behind a flag or a line, memchr searches 0 bytes and
            // returns null, which is the same fault.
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
        // Stored only once all its lines are read, so a fault leaves no partial block and
        // blocks[b] always pairs with blockEnds[b].
        entry.blocks.push_back(std::move(block));
        blockEnds.push_back(at);
    }
    return true;
}

}  // namespace

int32_t textEntryLength(const TextEntry& entry) {
    // Summed in 64 bits so that the limit is tested against the true total. Two items and the
    // 13-count block above give 3 * 66 + 13 = 211, for 215 encoded bytes.
    int64_t length = 66 * static_cast<int64_t>(entry.records.size());
    for (const TextBlock& block : entry.blocks) length += countedBytes(block);
    if (length > std::numeric_limits<int32_t>::max()) {
        throw std::invalid_argument("a text entry larger than 2 GiB");
    }
    return static_cast<int32_t>(length);
}

Entry textLibraryEntry(std::string name, const TextEntry& text) {
    // A braced list is evaluated left to right, so an invalid entry throws from encodeTextEntry
    // before its length is worked out.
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
    // The records are still empty when the reader refused the item count or found too few bytes
    // for the table.
    if (found.entry.records.size() < 2) return std::nullopt;
    size_t blocks = 0;
    int64_t count = 66 * static_cast<int64_t>(found.entry.records.size());
    for (size_t b = 0; b < blockEnds.size(); ++b) {
        count += countedBytes(found.entry.blocks[b]);
        const bool byteCount = static_cast<int64_t>(blockEnds[b]) == length;
        // The search goes on after a match. With length 215, a first block ending at byte 215
        // matches as a byte count; if the second block counts 4, the running count goes from 211
        // to 215 and matches too, and all three results are then replaced together.
        if (count == length || byteCount) {
            blocks = b + 1;
            found.bytes = blockEnds[b];
            found.lengthIsByteCount = byteCount;
        }
    }
    if (blocks == 0) return std::nullopt;
    // Blocks behind the matching end merely happened to parse and are not part of the entry.
    found.entry.blocks.resize(blocks);
    return found;
}

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    // Ends up just behind the last character that is not a space: for "a  " it is 1, so both
    // spaces are written as \x20.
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

// Undoes appendEscaped but accepts more: unescaped bytes of any value pass through, and hex digits
// may be in either case. The reason carries no line number; the caller adds it.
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
        // For \x41 at the very end, i + 3 is the last index and still passes. The digits give 4 *
        // 16 + 1 = 65, and the loop's own step takes the fourth character.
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
        // Escaped like a text line, so a flag that is a space or a control byte can be read back.
        appendEscaped(out, std::string(1, static_cast<char>(block.flag)));
        out += "\n";
        for (const std::string& line : block.lines) {
            // The parser removes one space behind the bar, so this separator keeps a text's own
            // leading space intact. An empty line gets the bare bar, because a wholly blank line
            // would be skipped.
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
        // `why` may refer to `reason` itself, as when an unescape failure is passed on. The full
        // message is built before it is assigned, so the old text is still there to copy.
        reason = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (!source.empty()) {
        const size_t cut = source.find('\n');
        std::string_view line = source.substr(0, cut);
        // Without the npos case, cut + 1 would wrap to 0 and the last line would be parsed
        // forever.
        source = cut == std::string_view::npos ? std::string_view{} : source.substr(cut + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped lines are already counted, so reported line numbers match the file, and they may
        // also stand before the heading.
        if (line.empty() || line[0] == '#') continue;
        if (!headed) {
            if (line != "tamo-gsl text entry")
                return fail("the first line must be \"tamo-gsl text entry\"");
            headed = true;
            continue;
        }
        if (line.starts_with("record ")) {
            if (!entry.blocks.empty()) return fail("a record after the first block");
            // Records must come in order without gaps: after two records only "record 2:" is
            // accepted.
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
                // The empty test comes first because `end` is still null then; it also catches a
                // record with too few words. A number too large for long is clamped by strtol and
                // so still falls outside the range.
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
            // Measured after unescaping, so \x48 and H are the same flag.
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
        // Run only for its checks, and the bytes are dropped. It catches what single lines cannot
        // show, such as a wrong item count or a block with too few lines, and also a carriage
        // return written as \x0D.
        encodeTextEntry(entry);
    } catch (const std::invalid_argument& e) {
        reason = e.what();
        return std::nullopt;
    }
    // What a library holds with no item or no block is not told from other
    // bytes when it is read back (findStoredTextEntry): a raw entry, not this one.
    if (entry.records.size() < 2 || entry.blocks.empty()) {
        reason = "a text entry holds at least one item and one block";
        return std::nullopt;
    }
    return entry;
}

}  // namespace tamo::gsl
