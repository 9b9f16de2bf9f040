// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/shared/clocks/StateFile.h"

#include <charconv>

namespace tamo {

std::filesystem::path clockStateFile(const std::optional<std::filesystem::path>& stateDir,
                                     const std::optional<std::string>& xdgStateHome,
                                     const std::optional<std::string>& home) {
    namespace fs = std::filesystem;
    // A folder given outright takes the file directly, with no "tamo" folder between.
    if (stateDir) return *stateDir / "clock";
    // An empty value is not an absolute path either, so it falls through to the home folder.
    if (xdgStateHome && fs::path(*xdgStateHome).is_absolute())
        return fs::path(*xdgStateHome) / "tamo" / "clock";
    if (home && !home->empty()) return fs::path(*home) / ".local" / "state" / "tamo" / "clock";
    return fs::path(".local") / "state" / "tamo" / "clock";
}

namespace {
// The space at the end belongs to the key: the number starts right behind it.
constexpr std::string_view kOffsetKey = "offset-micros ";
}  // namespace

std::string clockOffsetText(int64_t offsetMicros) {
    return std::string(kOffsetKey) + std::to_string(offsetMicros) + "\n";
}

// The reverse of clockOffsetText: "offset-micros -3600000000" with its line end gives -3600000000,
// one hour back.
std::optional<int64_t> parseClockOffsetText(std::string_view text) {
    if (text.size() > kLongestClockOffsetText || !text.starts_with(kOffsetKey) ||
        !text.ends_with('\n'))
        return std::nullopt;
    // The key and the line end are both known to be there and cannot overlap, so the length does
    // not wrap. With nothing between them the number is empty and from_chars reports an error.
    const std::string_view number =
        text.substr(kOffsetKey.size(), text.size() - kOffsetKey.size() - 1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Stopping before the end means something follows the digits, as in "12x"; a number too large
    // for 64 bits comes back as an error.
    if (ec != std::errc() || end != number.data() + number.size() || number.starts_with('+'))
        return std::nullopt;
    if (value > kMaxClockOffsetMicros || value < -kMaxClockOffsetMicros) return std::nullopt;
    return value;
}

}  // namespace tamo
