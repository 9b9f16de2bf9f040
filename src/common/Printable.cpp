// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Printable.h"

namespace tamo {

std::string escapedText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Taken as unsigned so that bytes from 0x80 up stay positive for the shift: 0xC3 gives digits
    // 12 and 3, written \xC3.
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

std::string escapedPath(const std::filesystem::path& path) {
    return escapedText(path.native());
}

std::string escapedExcerpt(std::string_view text, size_t limit) {
    if (text.size() <= limit) return escapedText(text);
    // The limit counts bytes before escaping, so 40 control bytes become 160 characters plus the
    // dots.
    return escapedText(text.substr(0, limit)) + "...";
}

std::string quotedExcerpt(std::string_view text) {
    return "'" + escapedExcerpt(text) + "'";
}

}  // namespace tamo
