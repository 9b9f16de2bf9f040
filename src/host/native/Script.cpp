// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/native/Script.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include "common/Printable.h"
#include "host/shared/Keys.h"

namespace tamo {

namespace {

// Turns the text of a script into a list of commands, checking everything before any command runs.
// The stream is read line by line under fixed size limits; each line loses its comment and outer
// blanks, is split into words, and its first word selects how the rest is checked and stored. The
// first error throws with the file name and line number, so a caller gets a whole script or none.
// The string and file entry points both end in the stream parser. Carriage returns count as
// blanks, so scripts with CRLF line ends read the same.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The result is a view into the caller's text, as with the helpers below, and is empty when the
// text is all blanks.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A '#' at the start of the line or after a blank begins a comment; one inside
// a word ("type a#b") is text. "key #" names the key itself.
std::string_view stripComment(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '#' || (i > 0 && !isBlank(line[i - 1]))) continue;
        std::string_view before = trim(line.substr(0, i));
        std::string_view after = line.substr(i + 1);
        // "key # note" passes over this first '#', and a later one can still begin a comment: "key
        // # # note" is cut to "key # ". In "key #note" the '#' has text right behind it, so it
        // begins a comment.
        if (before == "key" && (after.empty() || isBlank(after.front()))) continue;
        return line.substr(0, i);
    }
    return line;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        // Blanks at the end of the text leave `start` at the end too, and must not add an empty
        // word.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// The text after the command word, blanks around it removed.
std::string_view restAfterCommand(std::string_view line) {
    line = trim(line);
    size_t i = 0;
    while (i < line.size() && !isBlank(line[i])) ++i;
    return trim(line.substr(i));
}

// One wait longer than all of a script's waits may be.
std::string longerThanAllowed(std::string_view word) {
    return "duration " + quotedExcerpt(word) + " is longer than the " +
           std::to_string(kMaxScriptWaitMicros / 1000000) + "s a script may wait in all";
}

// Checks the words of one line and reports errors under that line's number. It keeps only a
// reference to the file name, so the name must outlive it.
class LineParser {
public:
    LineParser(const std::string& fileName, int line) : fileName_(fileName), line_(line) {}

    // Never returns, which is why the checks below can use it as the end of a branch without
    // giving a value.
    [[noreturn]] void fail(const std::string& message) const {
        throw ScriptError(fileName_, line_, message);
    }

    int coordinate(std::string_view word, int limit, const char* what) const {
        int value = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The number must fill the whole word: "12a" stops early and is bad, as is a value too
        // large for an int. "-1" does parse, and so gets the off-screen message below. `limit`
        // itself is allowed.
        if (ec != std::errc() || end != word.data() + word.size())
            fail("bad " + std::string(what) + " " + quotedExcerpt(word));
        if (value < 0 || value > limit)
            fail(std::string(what) + " " + escapedExcerpt(word) + " is off the screen (0-" +
                 std::to_string(limit) + ")");
        return value;
    }

    uint16_t button(std::string_view word) const {
        if (word == "left") return 1;
        if (word == "right") return 2;
        fail("unknown button " + quotedExcerpt(word) + " (left or right)");
    }

    // 250ms, 2s, 1.5s: a decimal number and its unit, kept exact in microseconds.
    int64_t duration(std::string_view word) const {
        int64_t unitMicros = 0;
        std::string_view number = word;
        // Tested before "s", because a word ending in "ms" ends in "s" as well.
        if (word.ends_with("ms")) {
            unitMicros = 1000;
            number.remove_suffix(2);
        } else if (word.ends_with("s")) {
            unitMicros = 1000000;
            number.remove_suffix(1);
        } else {
            fail("bad duration " + quotedExcerpt(word) + " (e.g. 250ms, 2s, 1.5s)");
        }
        // Without a dot, `find` gives npos and `whole` takes the full number. With one, both sides
        // need digits: ".5s" and "1.s" are refused.
        size_t dot = number.find('.');
        std::string_view whole = number.substr(0, dot);
        std::string_view fraction = dot == std::string_view::npos ? "" : number.substr(dot + 1);
        auto allDigits = [](std::string_view s) {
            for (char c : s)
                if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            return true;
        };
        if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
            (dot != std::string_view::npos && fraction.empty()))
            fail("bad duration " + quotedExcerpt(word) + " (e.g. 250ms, 2s, 1.5s)");
        // Leading zeros must not count towards the length limit below. "007" becomes "7"; for
        // "000" the search finds nothing and the minimum keeps one digit, "0".
        whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size() - 1));
        // Past the limit of the script's waits in all, and so never summed.
        if (whole.size() > (unitMicros == 1000 ? 12u : 9u)) fail(longerThanAllowed(word));
        // At most 12 digits of milliseconds or 9 of seconds are left, so the product with the unit
        // stays below 10^15 and cannot overflow.
        int64_t micros = 0;
        for (char c : whole) micros = micros * 10 + (c - '0');
        micros *= unitMicros;
        // `place` is the worth of the current digit in microseconds. For 1.5s it drops from
        // 1000000 to 100000, and 5 of those added to 1000000 make 1500000. It reaches 0 at the
        // fourth decimal of milliseconds or the seventh of seconds, which is refused even when the
        // digit is 0.
        int64_t place = unitMicros;
        for (char c : fraction) {
            place /= 10;
            if (place == 0) fail("duration " + quotedExcerpt(word) + " finer than a microsecond");
            micros += (c - '0') * place;
        }
        // The digit count alone lets some values through: 999999999.5s has nine whole digits but
        // is over the limit.
        if (micros > kMaxScriptWaitMicros) fail(longerThanAllowed(word));
        return micros;
    }

private:
    const std::string& fileName_;
    int line_;
};

// The largest valid coordinates, inclusive, of a 640 by 480 screen.
constexpr int kMaxX = 639, kMaxY = 479;

// `low` and `high` count the arguments without the command word. `w` must hold at least that word,
// or the subtraction would wrap around.
void needArgs(const LineParser& p, const std::vector<std::string_view>& w, size_t low, size_t high,
              const char* usage) {
    size_t args = w.size() - 1;
    if (args < low || args > high) p.fail(std::string("usage: ") + usage);
}

}  // namespace

std::vector<ScriptCommand> parseScript(std::istream& in, const std::string& fileName,
                                       const std::filesystem::path& baseDirectory) {
    std::vector<ScriptCommand> commands;
    std::string rawLine;
    int lineNumber = 0;
    size_t total = 0;
    int64_t waited = 0;
    for (;;) {
        // Read by hand, so that a line without end (a device, a pipe) stops at the limit.
        rawLine.clear();
        char next = 0;
        bool ended = false;
        while (in.get(next)) {
            if (next == '\n') {
                ended = true;
                break;
            }
            // Tested before the byte is added, so a line of exactly the limit passes and the next
            // byte throws. `lineNumber` still counts finished lines here, hence the + 1.
            if (rawLine.size() == kMaxScriptLineBytes)
                throw ScriptError(
                    fileName, lineNumber + 1,
                    "line longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
            rawLine += next;
        }
        // The end of the input and a read error both stop the loop above; only the error sets
        // bad(), and it must not pass for a complete script.
        if (in.bad()) throw std::runtime_error("cannot read script " + escapedText(fileName));
        // A last line without a newline is still parsed; the next round then reads nothing and
        // ends here.
        if (!ended && rawLine.empty()) break;
        ++lineNumber;
        // Counts the raw bytes, comments and blank lines included, so input made of nothing but
        // those also meets the limit.
        total += rawLine.size() + (ended ? 1 : 0);
        if (total > kMaxScriptBytes)
            throw ScriptError(
                fileName, lineNumber,
                "the script goes on past " + std::to_string(kMaxScriptBytes) + " bytes");
        std::string_view line = trim(stripComment(rawLine));
        if (line.empty()) continue;
        LineParser p(fileName, lineNumber);
        // The words are views into `rawLine`, which the next round clears, so whatever a command
        // keeps has to be copied into `c`.
        std::vector<std::string_view> w = words(line);
        std::string_view name = w[0];
        ScriptCommand c{};
        c.line = lineNumber;
        if (name == "key") {
            c.kind = ScriptCommand::Kind::Key;
            needArgs(p, w, 1, 1,
                     "key K (a character or Enter Esc Space Tab Backspace F1..F12 "
                     "Up Down Left Right PgUp PgDn Home End Ins Del)");
            auto stroke = keyForName(w[1]);
            if (!stroke) p.fail("unknown key " + quotedExcerpt(w[1]));
            // `keys` and `keyScans` are filled in step: the same index in both belongs to one
            // keystroke.
            c.keys.push_back(stroke->pair);
            c.keyScans.push_back(stroke->makeCode);
        } else if (name == "type") {
            c.kind = ScriptCommand::Kind::Type;
            // Taken from the line rather than from `w`, so that runs of blanks inside the text are
            // kept.
            std::string_view typed = restAfterCommand(line);
            if (typed.empty()) p.fail("usage: type TEXT");
            for (char ch : typed) {
                auto stroke = keyForName(std::string_view(&ch, 1));
                // The cast makes a byte above 127 print as 128 to 255 instead of as a negative
                // number.
                if (!stroke) p.fail("cannot type character " + std::to_string(uint8_t(ch)));
                c.keys.push_back(stroke->pair);
                c.keyScans.push_back(stroke->makeCode);
            }
        } else if (name == "move") {
            c.kind = ScriptCommand::Kind::Move;
            needArgs(p, w, 2, 2, "move X Y");
            c.x = p.coordinate(w[1], kMaxX, "x");
            c.y = p.coordinate(w[2], kMaxY, "y");
            c.hasPosition = true;
        } else if (name == "press") {
            c.kind = ScriptCommand::Kind::Press;
            // The position is both coordinates or neither, a choice the range in needArgs cannot
            // express. The sizes include the command word.
            if (w.size() != 2 && w.size() != 4) p.fail("usage: press left|right [X Y]");
            c.button = p.button(w[1]);
            if (w.size() == 4) {
                c.x = p.coordinate(w[2], kMaxX, "x");
                c.y = p.coordinate(w[3], kMaxY, "y");
                c.hasPosition = true;
            }
        } else if (name == "release") {
            c.kind = ScriptCommand::Kind::Release;
            needArgs(p, w, 1, 1, "release left|right");
            c.button = p.button(w[1]);
        } else if (name == "click") {
            c.kind = ScriptCommand::Kind::Click;
            needArgs(p, w, 2, 3, "click X Y [left|right]");
            c.x = p.coordinate(w[1], kMaxX, "x");
            c.y = p.coordinate(w[2], kMaxY, "y");
            c.hasPosition = true;
            // Without a third argument the button stays at the default of ScriptCommand, 1 for
            // left.
            if (w.size() == 4) c.button = p.button(w[3]);
        } else if (name == "wait") {
            c.kind = ScriptCommand::Kind::Wait;
            needArgs(p, w, 1, 1, "wait DURATION (e.g. 250ms, 2s, 1.5s)");
            c.waitMicros = p.duration(w[1]);
            // Both terms are within the limit before the addition, so the sum cannot overflow
            // before it is tested.
            waited += c.waitMicros;
            if (waited > kMaxScriptWaitMicros)
                p.fail("the waits add up to more than " +
                       std::to_string(kMaxScriptWaitMicros / 1000000) + "s");
        } else if (name == "screenshot") {
            c.kind = ScriptCommand::Kind::Screenshot;
            // The rest of the line is the name, so a file name may contain blanks.
            std::string_view file = restAfterCommand(line);
            if (file.empty()) p.fail("usage: screenshot FILE");
            std::filesystem::path path(file);
            // The stored path is absolute only if `baseDirectory` is.
            c.file = path.is_absolute() ? path : baseDirectory / path;
        } else if (name == "quit") {
            c.kind = ScriptCommand::Kind::Quit;
            needArgs(p, w, 0, 0, "quit");
        } else {
            p.fail("unknown command " + quotedExcerpt(name));
        }
        commands.push_back(std::move(c));
    }
    return commands;
}

std::vector<ScriptCommand> parseScript(const std::string& text, const std::string& fileName,
                                       const std::filesystem::path& baseDirectory) {
    std::istringstream in(text);
    return parseScript(in, fileName, baseDirectory);
}

// A pipe or a device is read as a file is: the bounds above end what never ends.
std::vector<ScriptCommand> loadScript(const std::filesystem::path& file,
                                      const std::filesystem::path& baseDirectory) {
    std::ifstream in(file, std::ios::binary);
    // Opening a directory for reading can succeed on Linux, so the stream's state alone does not
    // rule one out.
    if (!in || std::filesystem::is_directory(file))
        throw std::runtime_error("cannot read script " + escapedPath(file));
    return parseScript(in, file.string(), baseDirectory);
}

}  // namespace tamo
