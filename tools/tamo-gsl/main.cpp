// tamo-gsl: lists, extracts, packs and shows the entries of a .GSL picture
// library, and draws icon files.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "version/Version.h"

namespace {

// Goes to standard output for --help and to standard error after a usage error. Backslashes are
// doubled for the compiler: the four in the .layout paragraph print as two, and the xargs line
// prints as '\n'. The text describes the argument counts that run checks, so the two have to
// change together.
constexpr const char* kUsage =
    "usage: tamo-gsl list LIB\n"
    "       tamo-gsl extract LIB DIR [NAME...]\n"
    "       tamo-gsl pack LIB FILE...\n"
    "       tamo-gsl show LIB NAME OUT.png\n"
    "       tamo-gsl icon FILE.ICO OUT.png\n"
    "\n"
    "  list     one line per entry: name, length, offset, and what it holds\n"
    "           (picture WxH, PCX WxH with its planes and bits, text entry of N\n"
    "           items, other)\n"
    "  extract  pictures to 16-colour indexed PNG files (name.png, the entry name in\n"
    "           lower case), text entries to name.layout (below), other entries\n"
    "           (PCX pictures among them) to raw files; without NAMEs every entry,\n"
    "           and DIR/ORDER lists the files in directory order\n"
    "  pack     a new library from the files in the order given: NAME.png becomes the\n"
    "           picture entry NAME (every pixel one of the 16 default colours, opaque),\n"
    "           NAME.layout the text entry NAME, a .pcx file (a PCX of 1 to 4 planes)\n"
    "           and any other file a raw entry under its own name; names are\n"
    "           upper-cased, at most 12 characters\n"
    "  show     a picture entry as it appears on the screen, as an indexed PNG; a\n"
    "           PCX entry drawn over the whole 640x480 screen with its own colours\n"
    "  icon     a 766-byte icon file drawn at the screen's corner, as a 32x32\n"
    "           indexed PNG\n"
    "\n"
    "A text entry's .layout file is plain text: the line \"tamo-gsl text entry\",\n"
    "then \"record 0: W0 ... W32\" (33 signed words; W0 is the item count N) and\n"
    "\"record 1:\" to \"record N:\", one per item; then blocks, each a line\n"
    "\"block F\" (F the flag byte: H for the items' first version, any other\n"
    "for the second) and N lines \"| TEXT\", one per item. In F and TEXT, \\\\ is\n"
    "a backslash and \\xNN any byte (also a space ending a line); empty lines\n"
    "and lines starting with # are skipped. pack lays each line out with a\n"
    "carriage return and a line feed behind it.\n"
    "\n"
    "A library that is cut short or whose directory points outside it is refused, as\n"
    "is an entry named NAME.GMP whose bytes are not a whole picture of the size its\n"
    "header gives (list prints its listing first). Nothing is written on an error.\n"
    "\n"
    "To rebuild a library from what extract wrote:\n"
    "  (cd DIR && xargs -d '\\n' tamo-gsl pack /path/to/NEW.gsl < ORDER)\n"
    "\n"
    "tamo-gsl --version prints the version.\n"
    "\n"
    "Exit status: 0 done, 1 error, 2 bad usage.\n";

// Handles the five library and icon commands; main deals with the help and version options before
// calling it. A usage mistake leaves as UsageError, and main turns it into status 2 with the usage
// text behind the message.
int run(const std::vector<std::string>& args) {
    using namespace tamo::gsltool;
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    // Counts the arguments after the command word: "show LIB NAME OUT.png" has four elements and n
    // is 3. Each branch tests n before it reads args[1] and beyond.
    const size_t n = args.size() - 1;
    if (command == "list") {
        if (n != 1) throw UsageError("list takes one library");
        listLibrary(args[1], std::cout);
    } else if (command == "extract") {
        if (n < 2) throw UsageError("extract takes a library, a folder and entry names");
        // n of at least 2 means at least three elements, so the range from begin() + 3 is valid
        // and is empty when no entry names were given.
        extractLibrary(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    } else if (command == "pack") {
        if (n < 2) throw UsageError("pack takes a library and at least one file");
        // Each remaining string becomes a path, in command-line order, which is the order the new
        // library's entries take. The check above ensures there is at least one.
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
    // Buffered text may fail to reach its destination only when it is flushed, so the stream is
    // tested after the flush. Throwing here lets main report the loss with status 1.
    std::cout.flush();
    if (!std::cout) throw ToolError("cannot write to standard output");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is given whenever the first argument asks for it, whatever follows.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // Unlike help, the version is printed only when it stands alone. "--version x" falls through
    // to run, which refuses it as an unknown command.
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "tamo-gsl " << tamo::kVersion << "\n";
        return 0;
    }
    // The usage handler stands first so that a wrong command line gets the usage text and status
    // 2; other standard exceptions give only their message and status 1.
    try {
        return run(args);
    } catch (const tamo::gsltool::UsageError& e) {
        std::cerr << "tamo-gsl: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tamo-gsl: " << e.what() << "\n";
        return 1;
    }
}
