// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Text from outside the program (a name read from a file, a path, a word of a
// script) as a message shows it: printable ASCII as it is, every other byte as
// \xNN, so that no control byte of it reaches the terminal.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tamo {

std::string escapedText(std::string_view text);
std::string escapedPath(const std::filesystem::path& path);

// A quote from a longer text: its first `limit` bytes, escaped, and "..." when
// there was more.
inline constexpr size_t kExcerptBytes = 40;
std::string escapedExcerpt(std::string_view text, size_t limit = kExcerptBytes);
// The excerpt between single quotes, as messages quote a word they refuse.
std::string quotedExcerpt(std::string_view text);

}  // namespace tamo
