// SPDX-License-Identifier: GPL-2.0-or-later
#include "libfile/GslFormat.h"

#include <algorithm>

#include "common/Word16.h"

namespace tamo::gsl {

// Two upper-case hexadecimal digits.
std::string hex2(unsigned value) {
    // The masks keep only the low eight bits: 10 gives 0A, 0x1AB gives AB.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

// Rounded up to whole bytes: 8 pixels take 1, 9 take 2.
int planeRowBytes(int width) {
    return (width + 7) / 8;
}

namespace {

// A guess from the count and the size alone; the records themselves are not looked at. One item
// needs 66 * 2 + 1 = 133 bytes, and a count of 0x8000 or more turns negative and is refused.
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

// The first match wins, so the text entry, known only by that guess, is tried last.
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

// Expects data already refused as a picture, since describeEntry tests for one first and would
// name it here. An empty pcxReason after a failed header read lets the search go on to the text
// entry. The message gives length, not data.size(), because data may hold only the beginning.
std::string describeNonPicture(std::span<const uint8_t> data, uint64_t length) {
    std::string pcxReason;
    if (readPcxHeader(data, &pcxReason)) return "it is a " + describeEntry(data);
    if (!pcxReason.empty()) return "it begins as a PCX does, but " + pcxReason;
    if (looseTextItems(data)) return "it looks like a " + describeEntry(data);
    std::string text =
        "its " + std::to_string(length) + " bytes look like no picture, PCX or text entry";
    if (data.size() >= 4) {
        // Read as signed words, so values from 0x8000 up turn negative and fail the range test
        // below.
        const auto w = static_cast<int16_t>(readLe16(data, 0));
        const auto h = static_cast<int16_t>(readLe16(data, 2));
        // A size a screen could show is worth naming; any other is noise.
        if (w >= 1 && w <= 640 && h >= 1 && h <= 480) {
            text += " (as a picture they would be " + std::to_string(w) + "x" + std::to_string(h) +
                    ", which takes " + std::to_string(pictureByteCount(w, h)) + " bytes)";
            return text;
        }
    }
    // Reached only when the first words give no likely size; shows at most eight bytes, and an
    // empty entry adds nothing.
    if (!data.empty()) {
        text += "; they begin";
        for (size_t i = 0; i < std::min<size_t>(data.size(), 8); ++i) {
            text += " " + hex2(data[i]);
        }
    }
    return text;
}

}  // namespace tamo::gsl
