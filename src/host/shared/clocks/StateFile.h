// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the virtual clock keeps its offset: the one rule.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamo {

// DIR/clock with --state-dir DIR, else $XDG_STATE_HOME/tamo/clock when
// XDG_STATE_HOME is an absolute path (the base directory rules ignore a
// relative one), else $HOME/.local/state/tamo/clock, else .local/state/tamo/clock
// in the current folder.
std::filesystem::path clockStateFile(const std::optional<std::filesystem::path>& stateDir,
                                     const std::optional<std::string>& xdgStateHome,
                                     const std::optional<std::string>& home);

// The most a kept offset may be: ten thousand years (25 Gregorian cycles). It
// keeps the host's time plus the offset far from overflow.
inline constexpr int64_t kMaxClockOffsetMicros = 25LL * 146097LL * 86400LL * 1000000LL;
// The longest text clockOffsetText writes is 34 bytes; a longer one is none of its.
inline constexpr size_t kLongestClockOffsetText = 40;

// How a clock's offset is kept (in the state file, in the web page's storage):
// "offset-micros N" and a line end.
std::string clockOffsetText(int64_t offsetMicros);
// The offset of a text exactly as clockOffsetText writes it, line end included;
// nullopt for anything else (cut short, more behind it, beyond the largest offset).
std::optional<int64_t> parseClockOffsetText(std::string_view text);

}  // namespace tamo
