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

namespace {

// Printed on standard output for --help and on standard error behind a usage message. The argument
// order shown for draw is the one the function below reads by index, so both have to change
// together.
constexpr const char* kUsage =
    "usage: tamo-specimen DIR\n"
    "       tamo-specimen draw MEMBER TEXT X Y DX DY [FURTHER...] OUT.png\n"
    "       tamo-specimen list\n"
    "\n"
    "  DIR   writes page-01.png, page-02.png ... into DIR (made if need be): every\n"
    "        SUBFONT member and every FastText routine drawn once under its name,\n"
    "        on 640x480 pages of the emulated PC\n"
    "  draw  runs MEMBER (a SUBFONT member or a FastText routine) once on a fresh\n"
    "        640x480 16-colour screen cleared to colour 0 and writes the screen to\n"
    "        OUT.png; prints the x and y it handed back. FURTHER are its arguments\n"
    "        after DY, in order: its colours, then sx and sy for the outline and\n"
    "        filled members (`list` names them)\n"
    "  list  every member with the names of its FURTHER arguments\n"
    "\n"
    "The ROM font tables are looked up (GetRomFontTables) before anything is drawn.\n"
    "The FastText16 routines are given the ROM 8x16 table's address. FastText24 is\n"
    "given a 16x24 table built from the 8x16 font at 2000:0000: each column doubled,\n"
    "row r of the 24 taken from row floor(2r/3) of the 16.\n"
    "\n"
    "Numbers are decimal (or 0x hex) 16-bit values, -32768 to 65535; 65535 and -1\n"
    "are the same word. PNG files are 8-bit indexed: pixel = colour number.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be written, 2 bad usage.\n";

// Separates mistakes on the command line, which main answers with the usage text and status 2,
// from errors that arise while drawing or writing.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns decimal or hex text into a 16-bit word. Values from 32768 to 65535 are accepted too and
// come out negative with the same bits, so 0xFFFF gives -1.
int16_t parseWord(const std::string& what, const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    // std::from_chars knows no plus sign, and in hex the sign stands before the prefix, so it is
    // removed first and applied at the end.
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // The prefix is stripped because std::from_chars reads bare digits only. At least one
    // character must follow it; "0x" alone is read as decimal and fails the check below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long long value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Refuses empty text, numbers beyond long long and anything left over behind the digits, such
    // as "8,".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw UsageError(what + " is not a number: " + text);
    if (negative) value = -value;
    // Done on the wide value, before the cast below drops the upper bits: 65536 would otherwise
    // turn into 0.
    if (value < -32768 || value > 65535)
        throw UsageError(what + " does not fit in 16 bits: " + text);
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

// Checks the routine's name, then the number of arguments, then each value, and only then creates
// the PC. A usage mistake therefore leaves no output file.
int draw(const std::vector<std::string>& args) {
    using namespace tamo;
    // draw MEMBER TEXT X Y DX DY [FURTHER...] OUT.png
    if (args.size() < 8) throw UsageError("draw takes MEMBER TEXT X Y DX DY [FURTHER...] OUT.png");
    const TextRoutine* routine = findTextRoutine(args[1]);
    if (!routine)
        throw UsageError("no member named " + args[1] + " (tamo-specimen list names them all)");
    // The command word, TEXT, MEMBER, four numbers and the output file make eight, so the rest
    // belong to the routine. With ten elements there are two further arguments, at indexes 7 and
    // 8.
    const size_t further = args.size() - 8;
    if (further != routine->further.size()) {
        std::string names;
        for (std::string_view n : routine->further) names += " " + std::string(n);
        throw UsageError(std::string(routine->name) + " takes " +
                         std::to_string(routine->further.size()) + " argument" +
                         (routine->further.size() == 1 ? "" : "s") + " after DY (" +
                         names.substr(1) + "), not " + std::to_string(further));
    }
    TextCall call{args[2],
                  parseWord("X", args[3]),
                  parseWord("Y", args[4]),
                  parseWord("DX", args[5]),
                  parseWord("DY", args[6]),
                  {}};
    for (size_t i = 0; i < further; ++i)
        call.further.push_back(parseWord(std::string(routine->further[i]), args[7 + i]));
    // A new Workbench for each call means that the picture holds only what this routine paints.
    auto bench = std::make_unique<specimen::Workbench>();
    bench->run(*routine, call);
    bench->writeScreenshot(args.back());
    // These are the values the routine left in the call, not the ones given on the command line.
    std::cout << "x " << call.x << " y " << call.y << "\n";
    return 0;
}

// One line per routine: its name, then the names of its further arguments in the order draw takes
// them.
int list() {
    for (const tamo::TextRoutine& r : tamo::textRoutines()) {
        std::cout << r.name;
        for (std::string_view n : r.further) std::cout << " " << n;
        std::cout << "\n";
    }
    return 0;
}

// Tries help, then the two commands, and takes any other single argument as the folder for the
// pages. A folder called draw or list therefore needs a path in front, such as ./list.
int run(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no folder or command given");
    // Only the first argument is looked at, so help is printed even if more follows.
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (args[0] == "draw") return draw(args);
    if (args[0] == "list") {
        if (args.size() != 1) throw UsageError("list takes no arguments");
        return list();
    }
    // Keeps a mistyped command with arguments from being taken for a folder; a single unknown word
    // is still used as one.
    if (args.size() != 1) throw UsageError("give one folder for the pages, or a command");
    const int pages = tamo::specimen::writeSpecimenPages(args[0]);
    std::cout << pages << " pages written to " << args[0] << "\n";
    return 0;
}

}  // namespace

// Status 2 stands for bad usage and 1 for other failures. Both handlers return at once, so the
// output check below is reached only after a run that threw nothing.
int main(int argc, char** argv) {
    int status = 2;
    try {
        status = run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "tamo-specimen: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tamo-specimen: " << e.what() << "\n";
        return 1;
    }
    // Flushing shows whether the buffered text could really be written. If not, the status is 1
    // although the command finished, and any PNG files already written remain.
    if (!(std::cout << std::flush)) {
        std::cerr << "tamo-specimen: cannot write to standard output\n";
        return 1;
    }
    return status;
}
