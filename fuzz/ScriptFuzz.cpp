// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a headless input script, read from its file by the script
// loader. A script either loads or is refused with a ScriptError naming a line;
// what loads must keep the command contract (positions on the screen, a key
// for every key command, durations never negative, absolute screenshot paths,
// lines in order). The loaded commands, screenshots left out (they name files
// anywhere), are then played by the headless host into a PC whose keyboard and
// mouse are read as a program reads them, for a bounded number of reads.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "host/native/HeadlessHost.h"
#include "host/native/Script.h"
#include "host/shared/PosixDrive.h"

namespace {

using namespace tamo;
using namespace tamo::fuzz;

void checkContract(const std::vector<ScriptCommand>& commands) {
    int lastLine = 0;
    for (const ScriptCommand& c : commands) {
        require(c.line > lastLine, "script lines out of order");
        lastLine = c.line;
        require(c.keys.size() == c.keyScans.size(), "a key without its scan code");
        switch (c.kind) {
            case ScriptCommand::Kind::Key:
                require(c.keys.size() == 1, "a key command holds one key");
                break;
            case ScriptCommand::Kind::Type:
                require(!c.keys.empty(), "type needs text");
                break;
            case ScriptCommand::Kind::Move:
            case ScriptCommand::Kind::Click:
                require(c.hasPosition, "a position is needed");
                break;
            case ScriptCommand::Kind::Wait:
                require(c.waitMicros >= 0, "a negative wait");
                break;
            case ScriptCommand::Kind::Screenshot:
                require(c.file.is_absolute(), "a screenshot path is absolute");
                break;
            default:
                break;
        }
        if (c.hasPosition)
            require(c.x >= 0 && c.x <= 639 && c.y >= 0 && c.y <= 479, "off the screen");
        require(c.button == 1 || c.button == 2, "a button is left or right");
    }
}

void play(std::vector<ScriptCommand> commands) {
    std::erase_if(commands,
                  [](const ScriptCommand& c) { return c.kind == ScriptCommand::Kind::Screenshot; });
    HeadlessOptions options;
    options.captureText = true;
    HeadlessHost host(std::move(commands), options);
    Pc pc(host, std::make_unique<ReadOnlyClock>(), std::make_unique<PosixDrive>(workspace().dir()),
          PcConfig{});
    uint16_t reset = 0;
    pc.mouse().reset(reset);
    for (int read = 0; read < 4000 && !pc.closeRequested(); ++read) {
        (void)pc.keyboardService().pollKey();
        uint16_t x = 0, y = 0, buttons = 0;
        pc.mouse().getState(x, y, buttons);
        require(x <= 639 && y <= 479 && buttons <= 3, "the mouse left the screen");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = workspace().write("input.script", std::span<const uint8_t>(data, size));
    std::vector<ScriptCommand> commands;
    try {
        commands = loadScript(file, workspace().dir());
    } catch (const ScriptError&) {
        return 0;
    }
    checkContract(commands);
    play(std::move(commands));
    return 0;
}
