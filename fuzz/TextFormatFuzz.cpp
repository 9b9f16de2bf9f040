// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as the two forms of a text entry tamo-gsl reads: the plain-text
// source of `pack` (NAME.layout, parseTextEntrySource), and the bytes a library
// stores, found from a stored length (findStoredTextEntry; the length is the
// input's first four bytes, the entry's bytes the rest) and decoded exactly
// (decodeTextEntry). A parsed source is written again (textEntrySource) and
// parsed back to the same entry, and that writing is the same text again; an
// entry found or decoded encodes back to exactly the bytes it was found in,
// with the stored length it was found by.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "libfile/TextEntryFormat.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;
using namespace tamo::gsl;

// Encodes, or nothing where the encoder refuses (too many items, a carriage
// return in a line): an answer it documents.
std::optional<std::vector<uint8_t>> encoded(const TextEntry& entry) {
    try {
        return encodeTextEntry(entry);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

void checkSource(std::string_view source) {
    std::string reason;
    const auto entry = parseTextEntrySource(source, reason);
    if (!entry) {
        require(!reason.empty(), "a source refused without a reason");
        return;
    }
    const std::string written = textEntrySource(*entry);
    std::string again;
    const auto back = parseTextEntrySource(written, again);
    require(back.has_value(), "the source written for a parsed entry does not parse");
    require(*back == *entry, "the source written for an entry parses to another entry");
    require(textEntrySource(*back) == written, "the source is not written the same twice");
    // What pack then stores is found again from its stored length.
    const auto bytes = encoded(*entry);
    if (!bytes) return;
    std::string decodeReason;
    const auto decoded = decodeTextEntry(*bytes, decodeReason);
    require(decoded.has_value() && *decoded == *entry, "an encoded entry does not decode");
    const auto found = findStoredTextEntry(*bytes, textEntryLength(*entry));
    require(found.has_value(), "an encoded entry is not found from its stored length");
    require(found->entry == *entry && found->bytes == bytes->size(),
            "an encoded entry is found as another");
}

void checkStored(std::span<const uint8_t> data, int32_t length) {
    if (const auto found = findStoredTextEntry(data, length)) {
        require(found->bytes <= data.size(), "a found entry runs past the bytes");
        require(!found->entry.blocks.empty() && found->entry.records.size() >= 2,
                "a found entry has no item or no block");
        const auto bytes = encoded(found->entry);
        require(bytes.has_value(), "a found entry cannot be encoded");
        require(std::equal(bytes->begin(), bytes->end(), data.begin(),
                           data.begin() + static_cast<std::ptrdiff_t>(found->bytes)) &&
                    bytes->size() == found->bytes,
                "a found entry encodes to other bytes than it was found in");
        require(found->lengthIsByteCount ? static_cast<int64_t>(found->bytes) == length
                                         : textEntryLength(found->entry) == length,
                "a found entry does not end where its stored length says");
    }
    std::string reason;
    if (const auto decoded = decodeTextEntry(data, reason)) {
        const auto bytes = encoded(*decoded);
        require(bytes.has_value() &&
                    std::equal(bytes->begin(), bytes->end(), data.begin(), data.end()) &&
                    bytes->size() == data.size(),
                "a decoded entry does not encode to its bytes");
    } else {
        require(!reason.empty(), "bytes refused without a reason");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    checkSource(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size >= 4) {
        const auto length = static_cast<int32_t>(static_cast<uint32_t>(word(bytes, 0)) |
                                                 (static_cast<uint32_t>(word(bytes, 2)) << 16));
        checkStored(bytes.subspan(4), length);
    }
    return 0;
}
