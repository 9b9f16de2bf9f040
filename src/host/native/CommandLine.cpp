// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/Printable.h"
#include "help/kTamoHelp.h"

namespace tamo {

namespace {

// The upper bound parseScale() accepts, also quoted in its message.
constexpr int kMaxScale = 16;

// "--name VALUE" or "--name=VALUE" (and "-C DIR" or "-CDIR").
class ArgumentReader {
public:
    // Keeps a reference, so the vector must outlive the reader.
    explicit ArgumentReader(const std::vector<std::string>& arguments) : args_(arguments) {}
    bool done() const { return next_ >= args_.size(); }

    // The next option's name; its attached value, if any, is kept for value().
    std::string take() {
        // Needs done() to be false. Only the first '=' splits: "--script=a=b" gives "--script" and
        // "a=b", while "--script=" attaches an empty value, which differs from none.
        std::string arg = args_[next_++];
        attached_.reset();
        if (arg.starts_with("--")) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                attached_ = arg.substr(eq + 1);
                arg.resize(eq);
            }
        } else if (arg.starts_with("-C") && arg.size() > 2) {
            // Everything after the two letters is the value, an '=' included: "-C=x" names the
            // folder "=x".
            attached_ = arg.substr(2);
            arg = "-C";
        }
        return arg;
    }
    // An attached value wins and is used up. Otherwise the next argument is taken whatever it
    // looks like: in "--script --headless" the second word is the script's file.
    std::string value(const std::string& option) {
        if (attached_) return *std::exchange(attached_, std::nullopt);
        if (done()) throw UsageError("option " + quotedExcerpt(option) + " needs a value");
        return args_[next_++];
    }
    void noValue(const std::string& option) const {
        if (attached_) throw UsageError("option " + quotedExcerpt(option) + " takes no value");
    }

private:
    const std::vector<std::string>& args_;
    size_t next_ = 0;
    std::optional<std::string> attached_;
};

// from_chars skips no blanks and takes no '+', and stopping before the end is an error, so " 2",
// "+2" and "2x" are refused. A number too big for an int is caught through `ec`.
int parseScale(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxScale)
        throw UsageError("bad --scale value " + quotedExcerpt(text) +
                         " (a whole number from 1 to " + std::to_string(kMaxScale) + ")");
    return value;
}

}  // namespace

// Reads from left to right and throws at the first mistake, so a caller gets a whole CommandLine
// or none. A repeated option overwrites the earlier one, and --help does not stop the checks on
// what follows it.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    ArgumentReader reader(arguments);
    while (!reader.done()) {
        std::string option = reader.take();
        // Refuses an attached value, as in "--headless=1", before setting the field.
        auto flag = [&](bool& target) {
            reader.noValue(option);
            target = true;
        };
        if (option == "--headless") {
            flag(line.headless);
        } else if (option == "--script") {
            std::string file = reader.value(option);
            // An empty value arrives from "--script=" or from an empty argument.
            if (file.empty()) throw UsageError("option '--script' needs a file");
            line.script = file;
            line.headless = true;
        } else if (option == "--clock") {
            std::string text = reader.value(option);
            std::string problem;
            auto clock = parseClockOption(text, &problem);
            if (!clock) {
                std::string message = "bad --clock value " + quotedExcerpt(text);
                message += ": ";
                message += problem;
                throw UsageError(message);
            }
            line.clock = *clock;
            // Keeps the text as typed next to its parsed form.
            line.clockText = text;
        } else if (option == "--state-dir") {
            std::string dir = reader.value(option);
            if (dir.empty()) throw UsageError("option '--state-dir' needs a folder");
            line.stateDir = dir;
        } else if (option == "--adapter") {
            std::string name = reader.value(option);
            auto adapter = parseAdapterProfile(name);
            // The names in this message are written by hand: a profile added to
            // parseAdapterProfile() has to be added here too.
            if (!adapter)
                throw UsageError("bad --adapter value " + quotedExcerpt(name) +
                                 " (vga, ega, mcga, vga+hercules or none)");
            line.adapter = *adapter;
        } else if (option == "--no-mouse") {
            flag(line.noMouse);
        } else if (option == "-C") {
            std::string dir = reader.value(option);
            if (dir.empty()) throw UsageError("option '-C' needs a folder");
            line.workingDirectory = dir;
        } else if (option == "--scale") {
            line.scale = parseScale(reader.value(option));
        } else if (option == "--fullscreen") {
            flag(line.fullscreen);
        } else if (option == "--realtime") {
            flag(line.realtime);
        } else if (option == "--help" || option == "-h") {
            flag(line.help);
        } else if (option == "--version") {
            flag(line.version);
        } else if (option.starts_with("-")) {
            // A lone "-" ends here as well.
            throw UsageError("unknown option " + quotedExcerpt(option));
        } else {
            throw UsageError("unexpected argument " + quotedExcerpt(option));
        }
    }
    return line;
}

// Checks existence, then kind, then access, so the message names the most basic problem. stat()
// follows symbolic links: a link to a folder passes.
std::string folderProblem(const std::filesystem::path& dir) {
    const std::string named = "'" + escapedPath(dir) + "'";
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) return "no such folder " + named;
        if (errno == ENOTDIR) return named + " lies under a file, not a folder";
        return "cannot reach " + named + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return named + " is a file, not a folder";
    // On a folder this is the right to enter it; being able to list its contents is not required.
    if (::access(dir.c_str(), X_OK) != 0)
        return "cannot enter " + named + ": " + std::strerror(errno);
    return {};
}

std::string usageText() {
    return kTamoHelp;
}

}  // namespace tamo
