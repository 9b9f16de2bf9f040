// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as tamo's command line, one argument between NUL bytes. The line
// either parses or is refused with a UsageError; what parses must keep its
// contract (a scale of 1 to 16 or none, a script implying a headless run, a
// fixed clock on a real date and time, a state file in the state folder), and
// the state-file rule must answer for any folder and environment.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "host/native/CommandLine.h"
#include "host/shared/clocks/StateFile.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

std::vector<std::string> splitArguments(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size() && out.size() < 64; ++i) {
        if (i == text.size() || text[i] == '\0') {
            out.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

void checkClock(const ClockOptions& clock) {
    if (clock.kind != ClockOptions::Kind::Fixed) return;
    const CivilTime& t = clock.fixedStart;
    require(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month),
            "a fixed clock on a day that does not exist");
    require(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
                t.second <= 59,
            "a fixed clock at a time that does not exist");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments =
        size == 0 ? std::vector<std::string>{} : splitArguments(text);
    for (const std::string& a : arguments) {
        if (auto clock = parseClockOption(a)) checkClock(*clock);
    }
    CommandLine line;
    try {
        line = parseCommandLine(arguments);
    } catch (const UsageError& e) {
        require(std::string_view(e.what()).size() > 0, "a refusal without a message");
        return 0;
    }
    require(line.scale == 0 || (line.scale >= 1 && line.scale <= 16), "scale out of range");
    require(!line.script || (line.headless && !line.script->empty()), "a script runs headless");
    require(!line.stateDir || !line.stateDir->empty(), "an empty state folder");
    require(!line.workingDirectory || !line.workingDirectory->empty(), "an empty -C folder");
    checkClock(line.clock);
    // The environment drawn from the arguments themselves.
    const std::optional<std::string> xdg =
        arguments.size() > 1 ? std::optional<std::string>(arguments[1]) : std::nullopt;
    const std::optional<std::string> home =
        arguments.size() > 2 ? std::optional<std::string>(arguments[2]) : std::nullopt;
    const fs::path state = clockStateFile(line.stateDir, xdg, home);
    require(state.filename() == "clock", "the state file is named clock");
    return 0;
}
