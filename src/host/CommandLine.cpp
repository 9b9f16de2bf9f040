/*
 * Turns the program's arguments into a CommandLine, tells why a folder can't be used, and supplies
 * the usage text. Parsing is one pass from left to right: the reader hands out an option's name
 * and sets aside a value attached to it, and the branch for that option must then either fetch the
 * value or insist that there is none. The first bad argument ends the pass with a UsageError.
 * Folder options are only checked for being non-empty during the pass; whether a folder exists and
 * can be entered is a separate question, answered with a text that is empty when nothing is wrong.
 */
#include "host/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace tamo {

namespace {

// The error text of parseScale is built from this limit, so the two stay in step; the usage text
// doesn't state it.
constexpr int kMaxScale = 16;

// "--name VALUE" or "--name=VALUE" (and "-C DIR" or "-CDIR").
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : args_(arguments) {}
    bool done() const { return next_ >= args_.size(); }

    // The next option's name; its attached value, if any, is kept for value().
    std::string take() {
        // There is no bounds check here: call take() only while done() is false.
        std::string arg = args_[next_++];
        attached_.reset();
        if (arg.starts_with("--")) {
            // The first '=' splits, so "--script=a=b.txt" gives the name "--script" and the value
            // "a=b.txt". "--script=" attaches an empty value, which still counts as one: value()
            // returns it and doesn't reach for the next argument.
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                attached_ = arg.substr(eq + 1);
                arg.resize(eq);
            }
        } else if (arg.starts_with("-C") && arg.size() > 2) {
            // "-C/tmp" gives the value "/tmp", but "-C=dir" gives "=dir", since the '=' form
            // belongs to the long options. A bare "-C" leaves its value to the next argument.
            attached_ = arg.substr(2);
            arg = "-C";
        }
        return arg;
    }
    std::string value(const std::string& option) {
        if (attached_) return *std::exchange(attached_, std::nullopt);
        if (done()) throw UsageError("option '" + option + "' needs a value");
        // The next argument is taken whatever it looks like: in "--script --headless" the file is
        // "--headless".
        return args_[next_++];
    }
    void noValue(const std::string& option) const {
        // Refuses "--headless=yes"; without this check the next take() would drop the value
        // silently.
        if (attached_) throw UsageError("option '" + option + "' takes no value");
    }

private:
    // A reference, not a copy: the argument list must outlive the reader.
    const std::vector<std::string>& args_;
    size_t next_ = 0;
    std::optional<std::string> attached_;
};

int parseScale(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "2x", and the error code catches an empty text or
    // a number too large for int. "0", "-1" and "17" do parse and fall to the range test.
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxScale)
        throw UsageError("bad --scale value '" + text + "' (a whole number from 1 to " +
                         std::to_string(kMaxScale) + ")");
    return value;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    ArgumentReader reader(arguments);
    // A repeated option overwrites the earlier value, so "--scale 2 --scale 3" leaves 3. Flags are
    // only ever switched on.
    while (!reader.done()) {
        std::string option = reader.take();
        auto flag = [&](bool& target) {
            reader.noValue(option);
            target = true;
        };
        if (option == "--headless") {
            flag(line.headless);
        } else if (option == "--script") {
            std::string file = reader.value(option);
            if (file.empty()) throw UsageError("option '--script' needs a file");
            line.script = file;
            // A script implies a headless run, and since nothing sets this back to false, the
            // order of --script and --headless doesn't matter.
            line.headless = true;
        } else if (option == "--clock") {
            std::string text = reader.value(option);
            std::string problem;
            auto clock = parseClockOption(text, &problem);
            if (!clock) {
                std::string message = "bad --clock value '" + text;
                message += "': ";
                message += problem;
                throw UsageError(message);
            }
            line.clock = *clock;
            line.clockText = text;
        } else if (option == "--state-dir") {
            std::string dir = reader.value(option);
            if (dir.empty()) throw UsageError("option '--state-dir' needs a folder");
            line.stateDir = dir;
        } else if (option == "--adapter") {
            std::string name = reader.value(option);
            auto adapter = parseAdapterProfile(name);
            if (!adapter)
                throw UsageError("bad --adapter value '" + name +
                                 "' (vga, ega, mcga, vga+hercules or none)");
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
            // Only recorded here. Parsing goes on, so a bad option after --help still throws.
            flag(line.help);
        } else if (option == "--version") {
            flag(line.version);
        } else if (option.starts_with("-")) {
            // A lone "-" ends up here too, while an empty argument counts as unexpected.
            throw UsageError("unknown option '" + option + "'");
        } else {
            throw UsageError("unexpected argument '" + option + "'");
        }
    }
    return line;
}

std::string folderProblem(const std::filesystem::path& dir) {
    const std::string named = "'" + dir.string() + "'";
    struct stat st {};
    // stat follows symbolic links, so a link to a folder passes as a folder.
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) return "no such folder " + named;
        // Happens when an earlier part of the path is a file, as in "notes.txt/sub" with notes.txt
        // a plain file.
        if (errno == ENOTDIR) return named + " lies under a file, not a folder";
        return "cannot reach " + named + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return named + " is a file, not a folder";
    // For a folder X_OK asks for the right to enter it; the right to list it or write in it isn't
    // tested.
    if (::access(dir.c_str(), X_OK) != 0)
        return "cannot enter " + named + ": " + std::strerror(errno);
    return {};
}

std::string usageText() {
    // A raw string, printed with its line breaks and spacing as they stand. Options and accepted
    // values are repeated here by hand, so a change in parseCommandLine needs one here too; the
    // adapter names also stand in the error text there.
    return R"(Usage: tamo [options]
Reads and sets the date and time, and shows a map of Israel.

  --headless             run without a window; input from --script
  --script FILE          input script for a headless run (implies --headless)
  --clock virtual        the emulated PC's own clock (default), kept as an
                         offset from the host clock in the state folder
  --clock fixed:YYYY-MM-DDTHH:MM:SS
                         start the clock there; never stored
  --clock system         the real system clock (set with CAP_SYS_TIME, else
                         through systemd's timedated)
  --state-dir DIR        keep the clock file in DIR (default
                         $XDG_STATE_HOME/tamo or ~/.local/state/tamo)
  --adapter vga|ega|mcga|vga+hercules|none
                         the display adapter the PC has (default vga)
  --no-mouse             run as if no mouse driver were installed
  -C DIR                 run in DIR (where tamo.gsl is looked for)
  --scale N              window scale factor (default: the largest that fits)
  --fullscreen           start in fullscreen (Alt+Enter toggles it)
  --realtime             headless run on the host's time, not simulated time
  --help                 show this help
  --version              show the version

Keys and clicks in the program:
  Left Right             month down / up
  Up Down                year up / down
  PgUp PgDn              hour up / down (written to the clock at once)
  + -                    minute up / down (written to the clock at once)
  *                      back to the date the clock had
  F1                     the help page (any key closes it)
  ?                      a greeting
  Enter, Esc, right button
                         leave, writing the edited date to the clock
  click the arrows on the page and on the clock face
                         as the arrow keys, PgUp PgDn and + -
  click the reset button as *
  click a day number     that day
  click the flag         its picture
  click the exit door    leave without writing the date
  click HELP, the banner or a language label
                         the help page
  click a city or region its name at the top of the screen

In the window: Alt+Enter toggles fullscreen; F12 writes a screenshot (an
indexed PNG, tamo-YYYYMMDD-HHMMSS.png) to $XDG_PICTURES_DIR, else the folder
`xdg-user-dir PICTURES` names, else ~/Pictures, else the current folder.
Closing the window leaves as the calendar's exit door does (the edited date is
not written). The window runs natively on Wayland when WAYLAND_DISPLAY is set,
else on X11; SDL_VIDEODRIVER=x11 or SDL_VIDEODRIVER=wayland chooses.

Script commands, one a line (# starts a comment):
  key K | type TEXT | move X Y | press left|right [X Y] | release left|right
  click X Y [left|right] | wait 250ms|2s | screenshot FILE | quit

Exit status: 0 normal end, 1 fatal error, 2 bad option or script.
)";
}

}  // namespace tamo
