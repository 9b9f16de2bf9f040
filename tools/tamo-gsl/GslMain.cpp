// SPDX-License-Identifier: GPL-2.0-or-later
// tamo-gsl: lists, extracts, packs and shows the entries of a .GSL picture
// library, and draws icon files.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "Commands.h"
#include "common/StandardOutput.h"
#include "help/kTamoGslHelp.h"
#include "version/Version.h"

namespace {

// Turns the command line into one call of a command function and an exit status. main hands the
// words after the program's name to run, which picks a branch by the first word and checks how
// many follow before it reads them. Failures travel up as exceptions: main prints them on standard
// error and returns 2 for wrong usage, 1 for the other failures it catches.
int run(const std::vector<std::string>& args) {
    using namespace tamo::gsltool;
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    // Words after the command: "list a.gsl" gives 1. The empty case was refused above, so the
    // subtraction cannot wrap.
    const size_t n = args.size() - 1;
    if (command == "--help" || command == "-h" || command == "--version") {
        if (n != 0) throw UsageError(command + " takes nothing after it");
        if (command == "--version") {
            std::cout << "tamo-gsl " << tamo::kVersion << "\n";
        } else {
            std::cout << kTamoGslHelp;
        }
    } else if (command.starts_with("-")) {
        throw UsageError("unknown option '" + command + "'");
    } else if (command == "list") {
        if (n != 1) throw UsageError("list takes one library");
        listLibrary(args[1], std::cout);
    } else if (command == "extract") {
        if (n < 2) throw UsageError("extract takes a library, a folder and entry names");
        // With no entry names n is 2, so begin() + 3 is end() and the list is empty; the check on
        // n keeps it from passing the end.
        extractLibrary(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    } else if (command == "pack") {
        if (n < 2) throw UsageError("pack takes a library and at least one file");
        packLibrary(args[1], std::vector<std::filesystem::path>(args.begin() + 2, args.end()));
    } else if (command == "icon") {
        if (n != 2) throw UsageError("icon takes an icon file and a PNG file");
        showIcon(args[1], args[2]);
    } else if (command == "show") {
        if (n != 3) throw UsageError("show takes a library, an entry name and a PNG file");
        showEntry(args[1], args[2], args[3]);
    } else {
        throw UsageError("unknown command " + command);
    }
    // Flushed before success is returned, so that output lost while still buffered ends in status
    // 1.
    if (!tamo::flushStandardOutput()) throw ToolError(tamo::kStandardOutputLost);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const tamo::gsltool::UsageError& e) {
        std::cerr << "tamo-gsl: " << e.what() << "; see tamo-gsl --help\n";
        return 2;
    } catch (const std::bad_alloc&) {
        // What a command needs did not fit the memory the process may take.
        std::cerr << "tamo-gsl: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tamo-gsl: " << e.what() << "\n";
        return 1;
    }
}
