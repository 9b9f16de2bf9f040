// SPDX-License-Identifier: GPL-2.0-or-later
// tamo: picks a host from the command line, builds the PC, runs the program
// and turns its end into an exit status (0 normal, 1 fatal error, 2 usage, or
// the signal's own when one ended the clock's wait for timedated).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ExitStatus.h"
#include "common/Ascii.h"
#include "common/Environment.h"
#include "common/Printable.h"
#include "common/SignalsHeld.h"
#include "common/StandardDescriptors.h"
#include "common/StandardOutput.h"
#include "editor/RunTamo.h"
#include "host/native/CommandLine.h"
#include "host/native/HeadlessHost.h"
#include "host/native/Script.h"
#include "host/native/clocks/ClockBackends.h"
#include "host/sdl/SdlHost.h"
#ifdef TAMO_HAVE_NATIVE_WAYLAND
#include "host/wayland/WaylandHost.h"
#endif
#include "host/shared/HostTime.h"
#include "host/shared/PosixDrive.h"
#include "host/shared/clocks/StateFile.h"
#include "layout/ScreenLayout.h"
#include "platform/Pc.h"
#include "platform/runtime/FatalError.h"
#include "version/Version.h"

namespace {

using tamo::exitstatus::kFatal;
using tamo::exitstatus::kNormal;
using tamo::exitstatus::kUsage;

// One line on stderr. Messages name paths and arguments as given; no control
// byte of theirs reaches the terminal (escaping twice changes nothing).
void say(const std::string& message) {
    std::fprintf(stderr, "tamo: %s\n", tamo::escapedText(message).c_str());
}

void printWarnings(const std::string& warnings) {
    std::istringstream lines(warnings);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) say(line);
    }
}

// The program's own file, where the installed library is looked for from.
std::optional<std::filesystem::path> programFile() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return self;
}

int usageError(const std::string& message) {
    say(message + "; see tamo --help");
    return kUsage;
}

int run(const tamo::CommandLine& line) {
    namespace fs = std::filesystem;
    const fs::path startFolder = fs::current_path();

    tamo::PcConfig config;
    config.adapter = line.adapter;
    config.mouse = !line.noMouse;
    config.onRemark = [](const std::string& text) { say(text); };
    fs::path runFolder = ".";
    if (line.workingDirectory) {
        if (const std::string problem = tamo::folderProblem(*line.workingDirectory);
            !problem.empty())
            return usageError("-C: " + problem);
        runFolder = fs::absolute(*line.workingDirectory);
    }
    // Drive C: is the folder it runs in when that has a tamo.gsl, else the
    // program's own folder when that has one (the build's), else the installed
    // library's; -C DIR names the folder and changes nothing else.
    const std::optional<fs::path> program = programFile();
    const fs::path driveFolder = tamo::driveFolder(runFolder, program, tamo::layout::kLibraryName);
    // Named in full when the library is absent from all of them.
    for (const fs::path& folder : tamo::libraryFolders(runFolder, program)) {
        fs::path named = fs::absolute(folder).lexically_normal();
        if (!named.has_filename()) named = named.parent_path();
        config.libraryFolders.push_back(named.string());
    }

    std::vector<tamo::ScriptCommand> script;
    if (line.script) {
        try {
            script = tamo::loadScript(*line.script, startFolder);
        } catch (const std::exception& e) {
            return usageError(e.what());
        }
    }

    tamo::ClockOptions clockOptions = line.clock;
    clockOptions.stateFile = fs::absolute(tamo::clockStateFile(
        line.stateDir, tamo::environmentValue("XDG_STATE_HOME"), tamo::homeFolder()));

    // The clock, before any window or display is touched: a system clock that
    // cannot be set stops here. The others need the host's time, so they follow it.
    std::unique_ptr<tamo::HostClock> clock;
    std::string warnings;
    if (clockOptions.kind == tamo::ClockOptions::Kind::System) {
        try {
            clock = tamo::makeSystemClock(warnings);
        } catch (const std::exception& e) {
            say(e.what());
            return kUsage;
        }
    }

    std::unique_ptr<tamo::Host> host;
    tamo::SdlHost* window = nullptr;
#ifdef TAMO_HAVE_NATIVE_WAYLAND
    tamo::WaylandHost* wayland = nullptr;
#endif
    if (line.headless) {
        tamo::HeadlessOptions options;
        options.realtime = line.realtime;
        options.wallStartMicros = tamo::hostLocalWallMicros();
        if (line.script) options.scriptName = line.script->string();
        host = std::make_unique<tamo::HeadlessHost>(std::move(script), options);
    } else {
#ifdef TAMO_HAVE_NATIVE_WAYLAND
        // In a Wayland session the window speaks Wayland itself; SDL's window
        // is for X11, and for a session whose compositor does not answer.
        if (tamo::nativeWaylandWanted()) {
            std::string why;
            auto native = tamo::WaylandHost::connect({line.scale, line.fullscreen}, why);
            if (!why.empty()) say("the Wayland window cannot open (" + why + "); trying X11");
            if (native) {
                wayland = native.get();
                host = std::move(native);
            }
        }
#endif
        if (!host) {
            auto sdl =
                std::make_unique<tamo::SdlHost>(tamo::SdlOptions{line.scale, line.fullscreen});
            window = sdl.get();
            host = std::move(sdl);
        }
    }

    if (!clock) clock = tamo::makeClockBackend(clockOptions, *host, warnings);
    printWarnings(warnings);
    tamo::HostClock& hostClock = *clock;

    tamo::Pc pc(*host, std::move(clock), std::make_unique<tamo::PosixDrive>(driveFolder), config);
    // Ends the program's output and closes the window before a report on stderr.
    auto leave = [&] {
        if (window) window->closeWindow();
#ifdef TAMO_HAVE_NATIVE_WAYLAND
        if (wayland) wayland->closeWindow();
#endif
        host->finish(pc);
        std::fflush(stdout);
        // A clock change the state file could not keep is said, never lost in silence.
        printWarnings(hostClock.takeWarnings());
    };
    try {
        tamo::RunTamo(pc);
    } catch (const tamo::ScriptError& e) {
        // A script line that cannot be carried out (a screenshot nowhere to go).
        leave();
        say(e.what());
        return kUsage;
    } catch (const tamo::FatalError& e) {
        leave();
        say(e.detail().empty() ? std::string(e.what())
                               : std::string(e.what()) + " (" + e.detail() + ")");
        // A signal that ended the clock's wait ends the program as it asked,
        // now that the window is closed and the terminal put back.
        if (const int signal = hostClock.endingSignal(); signal != 0) tamo::endBySignal(signal);
        return kFatal;
    } catch (const std::exception& e) {
        leave();
        say(e.what());
        return kFatal;
    }
    leave();
    return kNormal;
}

int runCommandLine(const std::vector<std::string>& arguments) {
    tamo::CommandLine line;
    try {
        line = tamo::parseCommandLine(arguments);
    } catch (const tamo::UsageError& e) {
        return usageError(e.what());
    }
    if (line.help) {
        std::fputs(tamo::usageText().c_str(), stdout);
        return kNormal;
    }
    if (line.version) {
        std::printf("tamo %s\n", tamo::kVersion);
        return kNormal;
    }
    try {
        return run(line);
    } catch (const std::exception& e) {
        say(e.what());
        return kFatal;
    }
}

}  // namespace

int main(int argc, char** argv) {
    tamo::openClosedStandardDescriptors();
    const int status = runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The date line on leaving, --help and --version are the output: losing them is a failure.
    if (!tamo::flushStandardOutput()) {
        say(tamo::kStandardOutputLost);
        return status == kNormal ? kFatal : status;
    }
    return status;
}
