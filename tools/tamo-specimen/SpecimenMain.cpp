// SPDX-License-Identifier: GPL-2.0-or-later
// tamo-specimen: pages showing every text routine, or one routine run once.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pages.h"
#include "Workbench.h"
#include "common/StandardOutput.h"
#include "help/kTamoSpecimenHelp.h"
#include "version/Version.h"

namespace {

// Turns the command line into one job: writing the specimen pages into a folder, drawing one
// routine into a PNG, listing the routines, or printing help or the version. main passes the words
// to run, which picks the job by the first word and gets an exit status back. Bad arguments travel
// up as UsageError, which main reports with status 2 and a pointer to --help; other standard
// exceptions end in status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a decimal or 0x word and returns its 16 bits; `what` names the argument in the error text.
int16_t parseWord(const std::string& what, const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    // The sign comes off before the 0x test, so -0x10 gives -16; from_chars itself accepts neither
    // a leading + nor a 0x prefix.
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long long value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Comparing `end` with the end of the text rejects trailing characters: 12a stops at the a.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw UsageError(what + " is not a number: " + text);
    if (negative) value = -value;
    // The range joins signed and unsigned 16-bit values, so 65535, 0xFFFF and -1 all return -1.
    if (value < -32768 || value > 65535)
        throw UsageError(what + " does not fit in 16 bits: " + text);
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

int draw(const std::vector<std::string>& args) {
    using namespace tamo;
    // draw MEMBER TEXT X Y DX DY [FURTHER...] OUT.png
    if (args.size() < 8) throw UsageError("draw takes MEMBER TEXT X Y DX DY [FURTHER...] OUT.png");
    const TextRoutine* routine = findTextRoutine(args[1]);
    if (!routine)
        throw UsageError("no member named " + args[1] + " (tamo-specimen list names them all)");
    // The eight fixed words are draw itself, the six up to DY, and the output file; whatever is
    // left belongs to the routine.
    const size_t further = args.size() - 8;
    if (further != routine->further.size()) {
        std::string names;
        for (std::string_view n : routine->further) names += " " + std::string(n);
        throw UsageError(std::string(routine->name) + " takes " +
                         std::to_string(routine->further.size()) + " argument" +
                         (routine->further.size() == 1 ? "" : "s") + " after DY (" +
                         names.substr(1) + "), not " + std::to_string(further));
    }
    // Braces evaluate left to right, so the leftmost bad number is the one reported.
    TextCall call{args[2],
                  parseWord("X", args[3]),
                  parseWord("Y", args[4]),
                  parseWord("DX", args[5]),
                  parseWord("DY", args[6]),
                  {}};
    for (size_t i = 0; i < further; ++i)
        call.further.push_back(parseWord(std::string(routine->further[i]), args[7 + i]));
    // The bench is made after all the numbers have parsed, so a usage error leaves no PNG behind.
    auto bench = std::make_unique<specimen::Workbench>();
    bench->run(*routine, call);
    bench->writeScreenshot(args.back());
    std::cout << "x " << call.x << " y " << call.y << "\n";
    return 0;
}

// Prints each routine with its further arguments in the order draw expects them after DY.
int list() {
    for (const tamo::TextRoutine& r : tamo::textRoutines()) {
        std::cout << r.name;
        for (std::string_view n : r.further) std::cout << " " << n;
        std::cout << "\n";
    }
    return 0;
}

int pages(const std::filesystem::path& dir) {
    const int count = tamo::specimen::writeSpecimenPages(dir);
    std::cout << count << " pages written to " << dir.string() << "\n";
    return 0;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no folder or command given");
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "--version") {
        if (args.size() != 1) throw UsageError(first + " takes nothing after it");
        if (first == "--version") {
            std::cout << "tamo-specimen " << tamo::kVersion << "\n";
        } else {
            std::cout << kTamoSpecimenHelp;
        }
        return 0;
    }
    // A folder whose name starts with - comes after --.
    if (first == "--") {
        if (args.size() != 2) throw UsageError("-- takes one folder for the pages");
        return pages(args[1]);
    }
    if (first.starts_with("-")) throw UsageError("unknown option '" + first + "'");
    if (first == "draw") return draw(args);
    if (first == "list") {
        if (args.size() != 1) throw UsageError("list takes no arguments");
        return list();
    }
    // A lone word that is no command counts as a folder name, so a mistyped command gets pages
    // written under that name.
    if (args.size() != 1) throw UsageError("give one folder for the pages, or a command");
    return pages(first);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 2;
    try {
        status = run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "tamo-specimen: " << e.what() << "; see tamo-specimen --help\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tamo-specimen: " << e.what() << "\n";
        return 1;
    }
    // Checked after the job, so a failed flush turns success into status 1 even though the PNG
    // files were already written.
    if (!tamo::flushStandardOutput()) {
        std::cerr << "tamo-specimen: " << tamo::kStandardOutputLost << "\n";
        return 1;
    }
    return status;
}
