// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as the virtual clock's state file. The clock either takes the
// offset the file holds or says once that it cannot read it and starts at the
// host's time; it never takes half a file. Setting the clock then writes a file
// that a fresh clock reads back to the same time, with nothing to say.
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "host/native/clocks/ClockBackends.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

constexpr int64_t kHostNow = 820454400LL * 1000000LL;      // 1996-01-01, as the quiet host says
constexpr int64_t kFirstMicros = 315532800LL * 1000000LL;  // 1980-01-01
constexpr int64_t kEndMicros = 4102444800LL * 1000000LL;   // 2100-01-01

class FixedWallHost : public OfflineHost {
public:
    int64_t localWallMicros() override { return kHostNow; }
};

// The offset of a file exactly as the clock writes it: "offset-micros N\n",
// N a decimal within 10,000 years, the whole at most 40 bytes (what the
// clock writes takes 34 at most), and the clock it gives within the years DOS
// keeps (1980 to 2099) unless N is 0; nullopt for anything else.
std::optional<int64_t> asWritten(std::string_view text) {
    constexpr std::string_view kKey = "offset-micros ";
    constexpr int64_t kMost = 25LL * 146097LL * 86400LL * 1000000LL;
    if (text.size() > 40 || !text.starts_with(kKey) || !text.ends_with('\n')) return std::nullopt;
    std::string_view digits = text.substr(kKey.size(), text.size() - kKey.size() - 1);
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > kMost) return std::nullopt;
    }
    if (negative) value = -value;
    const int64_t clock = kHostNow + value;
    if (value != 0 && (clock < kFirstMicros || clock >= kEndMicros)) return std::nullopt;
    return value;
}

size_t lineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fs::path file = workspace().write("clock", std::span<const uint8_t>(data, size));
    FixedWallHost host;
    ClockOptions options;
    options.kind = ClockOptions::Kind::Virtual;
    options.stateFile = file;

    std::string warnings;
    auto clock = makeClockBackend(options, host, warnings);
    const int64_t offset = clock->nowMicros() - kHostNow;
    const std::optional<int64_t> written = asWritten(text);
    if (written) {
        require(warnings.empty() && offset == *written, "a whole state file was not taken");
    } else {
        require(lineCount(warnings) == 1, "a damaged state file is reported once");
        require(offset == 0, "a damaged state file must mean no offset");
    }
    (void)civilFromMicros(clock->nowMicros());

    // One minute on (back, at the end of 2099), kept in the file and read back
    // by a fresh clock.
    const int64_t minute = 60LL * 1000000LL;
    const int64_t wanted =
        clock->nowMicros() + (clock->nowMicros() + minute < kEndMicros ? minute : -minute);
    require(clock->setMicros(wanted), "the virtual clock refused a time");
    require(clock->takeWarnings().empty(), "the state file could not be written");
    std::string again;
    auto fresh = makeClockBackend(options, host, again);
    require(again.empty(), "the written state file does not read back");
    require(fresh->nowMicros() == wanted, "the written state file holds another time");
    return 0;
}
