// tamo: picks a host from the command line, builds the PC, runs the program
// and turns its end into an exit status (0 normal, 1 fatal error, 2 usage).
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/Environment.h"
#include "common/Printable.h"
#include "common/StandardOutput.h"
#include "editor/Tamo.h"
#include "host/CommandLine.h"
#include "host/HeadlessHost.h"
#include "host/HostTime.h"
#include "host/Script.h"
#include "host/SdlHost.h"
#include "host/clocks/HostClock.h"
#include "host/clocks/StateFile.h"
#include "platform/FatalError.h"
#include "platform/Pc.h"
#include "version/Version.h"

namespace {

constexpr int kExitFatal = 1;
constexpr int kExitUsage = 2;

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

// Whether `folder` holds the library, under any letter case (DOS names
// resolve so).
bool holdsLibrary(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "tamo.gsl") return true;
    }
    return false;
}

// Where the program runs when the current folder has no library: beside the
// installed one, ../share/tamo from the program's own folder.
std::optional<std::filesystem::path> installedLibraryFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const fs::path folder = self.parent_path().parent_path() / "share" / "tamo";
    if (!holdsLibrary(folder)) return std::nullopt;
    return folder;
}

int usageError(const std::string& message) {
    say(message + "; see tamo --help");
    return kExitUsage;
}

int run(const tamo::CommandLine& line) {
    namespace fs = std::filesystem;
    const fs::path startFolder = fs::current_path();

    tamo::PcConfig config;
    config.adapter = line.adapter;
    config.mouse = !line.noMouse;
    config.onRemark = [](const std::string& text) { say(text); };
    fs::path runFolder = startFolder;
    if (line.workingDirectory) {
        if (const std::string problem = tamo::folderProblem(*line.workingDirectory);
            !problem.empty())
            return usageError("-C: " + problem);
        runFolder = fs::absolute(*line.workingDirectory);
        config.workingDirectory = runFolder;
    }
    // A tamo.gsl in the folder it runs in comes first, as the original had it;
    // -C DIR names that folder and changes nothing else.
    if (!holdsLibrary(runFolder)) {
        if (auto installed = installedLibraryFolder()) config.workingDirectory = *installed;
    }

    std::vector<tamo::ScriptCommand> script;
    if (line.script) {
        try {
            script = tamo::loadScript(*line.script, startFolder);
        } catch (const std::exception& e) {
            say(e.what());
            return kExitUsage;
        }
    }

    tamo::ClockOptions clockOptions = line.clock;
    clockOptions.stateFile = fs::absolute(tamo::clockStateFile(
        line.stateDir, tamo::environmentValue("XDG_STATE_HOME"), tamo::environmentValue("HOME")));

    // The clock, before any window or display is touched: a system clock that
    // cannot be set stops here. The others need the host's time, so they follow it.
    std::unique_ptr<tamo::HostClock> clock;
    std::string warnings;
    if (clockOptions.kind == tamo::ClockOptions::Kind::System) {
        try {
            clock = tamo::makeSystemClock(warnings);
        } catch (const std::exception& e) {
            say(e.what());
            return kExitUsage;
        }
    }

    std::unique_ptr<tamo::Host> host;
    tamo::SdlHost* window = nullptr;
    if (line.headless) {
        tamo::HeadlessOptions options;
        options.realtime = line.realtime;
        options.wallStartMicros = tamo::hostLocalWallMicros();
        if (line.script) options.scriptName = line.script->string();
        host = std::make_unique<tamo::HeadlessHost>(std::move(script), options);
    } else {
        auto sdl = std::make_unique<tamo::SdlHost>(tamo::SdlOptions{line.scale, line.fullscreen});
        window = sdl.get();
        host = std::move(sdl);
    }

    if (!clock) clock = tamo::makeClockBackend(clockOptions, *host, warnings);
    printWarnings(warnings);
    tamo::HostClock& hostClock = *clock;

    tamo::Pc pc(*host, std::move(clock), config);
    // Ends the program's output and closes the window before a report on stderr.
    auto leave = [&] {
        if (window) window->closeWindow();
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
        return kExitUsage;
    } catch (const tamo::FatalError& e) {
        leave();
        say(e.detail().empty() ? std::string(e.what())
                               : std::string(e.what()) + " (" + e.detail() + ")");
        return kExitFatal;
    } catch (const std::exception& e) {
        leave();
        say(e.what());
        return kExitFatal;
    }
    leave();
    return 0;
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
        return 0;
    }
    if (line.version) {
        std::printf("tamo %s\n", tamo::kVersion);
        return 0;
    }
    try {
        return run(line);
    } catch (const std::exception& e) {
        say(e.what());
        return kExitFatal;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int status = runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The date line on leaving, --help and --version are the output: losing them is a failure.
    if (!tamo::flushStandardOutput()) {
        say(tamo::kStandardOutputLost);
        return status == 0 ? kExitFatal : status;
    }
    return status;
}
