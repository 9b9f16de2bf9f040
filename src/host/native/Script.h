// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Headless input scripts: one command a line, '#' starts a comment.
//   key K | type TEXT | move X Y | press B [X Y] | release B | click X Y [B]
//   wait DURATION | screenshot FILE | quit
#include <cstdint>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Printable.h"
#include "platform/hardware/Keyboard.h"

namespace tamo {

struct ScriptCommand {
    enum class Kind { Key, Type, Move, Press, Release, Click, Wait, Screenshot, Quit } kind;
    int line = 0;
    std::vector<KeyPair> keys;      // Key: one pair; Type: one per character
    std::vector<uint8_t> keyScans;  // scan codes sent with `keys` (port 60h)
    int x = 0, y = 0;
    bool hasPosition = false;
    uint16_t button = 1;  // 1 left, 2 right
    int64_t waitMicros = 0;
    std::filesystem::path file;  // Screenshot: absolute
};

class ScriptError : public std::runtime_error {
public:
    ScriptError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(escapedText(file) + ":" + std::to_string(line) + ": " + message) {}
};

// What a script may hold: a pipe or a device may never end, and the
// simulated clock has to stay within its range.
inline constexpr size_t kMaxScriptLineBytes = 4096;                     // without the line end
inline constexpr size_t kMaxScriptBytes = size_t(1) << 20;              // the whole script
inline constexpr int64_t kMaxScriptWaitMicros = 999999999LL * 1000000;  // all its waits

// Relative screenshot paths are taken from `baseDirectory`.
std::vector<ScriptCommand> parseScript(std::istream& in, const std::string& fileName,
                                       const std::filesystem::path& baseDirectory);
std::vector<ScriptCommand> parseScript(const std::string& text, const std::string& fileName,
                                       const std::filesystem::path& baseDirectory);
std::vector<ScriptCommand> loadScript(const std::filesystem::path& file,
                                      const std::filesystem::path& baseDirectory);

}  // namespace tamo
