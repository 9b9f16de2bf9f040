// SPDX-License-Identifier: GPL-2.0-or-later
// The program and its libraries reach time, files, the environment and the
// terminal only through the emulated PC, and each layer includes only the
// layers below it, so a scripted run is exact and a module builds on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(TAMO_SOURCE_DIR);

// The parts of common/ that hold no real-world access (no files, no
// environment): the emulated PC and the program may use them.
const std::set<std::string> kPureCommon = {"common/Ascii.h", "common/Printable.h",
                                           "common/Word16.h"};

// Which folders each folder of src/ and tools/ may include from ("common" is
// every header of common/, "pure" only those above; "version" is the header the
// build writes from the project's version, "help" the --help text it makes from
// each man page). The host side counts by its folders, a library each
// ("host/shared" is every header under src/host/shared): what every host has
// at the bottom, the native program's above it, the window above that, the
// page beside them on what every host has.
struct Rule {
    std::set<std::string> folders;
    bool pureCommon = false;
};
const std::map<std::string, Rule> kMayInclude = {
    {"src/common", {{"common"}}},
    {"src/platform", {{"platform"}, true}},
    {"src/toolkit", {{"toolkit", "platform"}, true}},
    {"src/libfile", {{"libfile", "toolkit", "platform"}, true}},
    {"src/subfont", {{"subfont", "toolkit", "platform"}, true}},
    {"src/showicon", {{"showicon", "toolkit", "platform"}, true}},
    // layout/ is the header the build makes from assets/layout.json: data only.
    {"src/map", {{"map", "layout", "libfile", "subfont", "toolkit", "platform"}, true}},
    {"src/editor",
     {{"editor", "map", "layout", "libfile", "subfont", "showicon", "toolkit", "platform"}, true}},
    // The real world knows the emulated PC's interface, never the program.
    // What every host has, the page's too: nothing of the hosts above it.
    {"src/host/shared", {{"host/shared", "platform", "common"}}},
    // What only the native program has: headless, script, terminal, command
    // line, screenshots, the virtual and system clocks.
    {"src/host/native", {{"host/native", "host/shared", "platform", "common", "help"}}},
    // The window: the one back end that may use SDL; a native host, with the
    // native program's terminal, screenshots and text echo.
    {"src/host/sdl", {{"host/sdl", "host/native", "host/shared", "platform", "common"}}},
    // The window natively on Wayland, which speaks to the compositor itself:
    // beside the SDL window, never through it (no SDL there).
    {"src/host/wayland", {{"host/wayland", "host/native", "host/shared", "platform", "common"}}},
    // The web page's host, on what every host has only; it finds the words a
    // screen reader says where the layout places them.
    {"src/host/web", {{"host/web", "host/shared", "layout", "platform", "common"}}},
    // The entry points, the terminal's and the web page's, run the program on a
    // host; the terminal's looks for the library by the name the layout gives it.
    {"src/app",
     {{"app", "editor", "host/shared", "host/native", "host/sdl", "host/wayland", "host/web",
       "layout", "platform", "common", "version"}}},
    // The library tool reads and writes libraries and PNG files, and draws on an
    // emulated PC through the offline host: never the window.
    {"tools/tamo-gsl",
     {{"libfile", "showicon", "toolkit", "platform", "host/shared", "host/native", "common",
       "version", "help"}}},
    {"tools/tamo-specimen",
     {{"subfont", "toolkit", "platform", "host/shared", "host/native", "common", "version",
       "help"}}},
    {"tools/fontgen", {{}}},
    {"tools/helpgen", {{}}},
    {"tools/icongen", {{}}},
};

// The program's modules (everything above the emulated PC) must not touch the host.
const std::set<std::string> kProgramLayers = {"toolkit",  "libfile", "subfont",
                                              "showicon", "map",     "editor"};

const std::regex kHostHeaders(
    R"(#include\s*<(cstdio|stdio\.h|iostream|fstream|filesystem|chrono|ctime|time\.h|unistd\.h|thread|fcntl\.h|sys/[a-z]+\.h|SDL2?/.*|png\.h)>)");
// A C library call, plain or through std::, but not a member such as rig.time().
const std::string kCallNames =
    R"((getenv|exit|_exit|abort|system|printf|fprintf|puts|fputs|fopen|popen|time|localtime|)"
    R"(gettimeofday|clock_gettime)\s*\()";
const std::regex kHostCalls(R"((^|[^.>:\w]))" + kCallNames + "|std::" + kCallNames +
                            R"(|std::(cout|cerr|clog)\b)");
const std::regex kProjectInclude(R"re(#include\s*"(([a-z]+)/[^"]*)")re");
// D-Bus, which only the native program's system clock speaks.
const std::regex kDBus(R"(#include\s*<(systemd/.*|dbus/.*)>)");

// The folder a project header counts as: its top folder, or for the host side
// the host's folder ("host/web/WebHost.h" is in "host/web").
std::string folderOf(const std::string& header) {
    static const std::regex host(R"(^(host/[a-z]+)/)");
    std::smatch found;
    if (std::regex_search(header, found, host)) return found[1];
    return header.substr(0, header.find('/'));
}

// What the emulated PC and the program must leave to the host: the real clock
// and the time zone, the environment, files and folders (the DOS asks the
// drive the host lends it), the system's own files and the window. A member
// (dos.open, drive_.read) or a declaration (DosResult open(...)) is no call.
const std::string kFileAndTimeNames =
    "(open|openat|creat|stat|fstat|lstat|fstatat|statx|access|opendir|fdopendir|readdir|"
    "scandir|closedir|read|write|close|lseek|truncate|ftruncate|unlink|rename|mkdir|rmdir|"
    "localtime|localtime_r|gmtime|gmtime_r|mktime|timegm|tzset|fopen|freopen)";
const std::regex kRealWorld(
    R"re((^|[^.>:\w])(std::|::)?((getenv|secure_getenv|clock_gettime|clock_settime|)re"
    R"re(settimeofday|gettimeofday|popen|system)\s*\(|time\s*\(\s*(nullptr|NULL|0\b|&))|)re"
    R"re((^|[^.>:\w\s]|\breturn)\s*(std::|::)?)re" +
    kFileAndTimeNames +
    R"re(\s*\(|std::(filesystem|ifstream|ofstream|fstream|fopen)\b|)re"
    R"re(#include\s*<(filesystem|fstream|dirent\.h|fcntl\.h|sys/stat\.h|unistd\.h|ctime|time\.h)>|)re"
    R"re("/proc/|#include\s*<(SDL2?/.*|SDL\.h)>)re");
// A window, or the host that opens one.
const std::regex kWindow(R"(#include\s*[<"](SDL2?/.*|SDL\.h|host/sdl/.*)[>"])");

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The code of a source file without its comments ("the date and time (2Ah)"
// is no call), strings kept.
std::string codeOf(const fs::path& file) {
    static const std::regex comments(R"re(//[^\n]*|/\*[\s\S]*?\*/)re");
    const std::string text = readAll(file);
    return std::regex_replace(text, comments, " ");
}

bool isSource(const fs::path& file) {
    const auto ext = file.extension();
    return ext == ".cpp" || ext == ".h";
}

// The sources of one folder, without its subfolders when they have rules of
// their own.
std::vector<fs::path> sourcesOf(const std::string& folder) {
    std::vector<fs::path> files;
    const fs::path root = kRoot / folder;
    if (!fs::is_directory(root)) return files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_directory() &&
            kMayInclude.count(fs::relative(it->path(), kRoot).generic_string())) {
            it.disable_recursion_pending();
            continue;
        }
        if (isSource(it->path())) files.push_back(it->path());
    }
    return files;
}

std::string programLayerFolder(const std::string& layer) {
    return "src/" + layer;
}

TEST(Layering, EveryFolderOfSourcesHasARule) {
    for (const char* top : {"src", "tools"}) {
        for (auto it = fs::recursive_directory_iterator(kRoot / top);
             it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file() || !isSource(it->path())) continue;
            // The closest folder above the file with a rule covers it.
            fs::path folder = fs::relative(it->path().parent_path(), kRoot);
            while (!folder.empty() && !kMayInclude.count(folder.generic_string()))
                folder = folder.parent_path();
            EXPECT_FALSE(folder.empty()) << it->path() << " is in no folder with a layering rule";
        }
    }
    // A rule for a folder that has gone, or moved, is a stale rule.
    for (const auto& [folder, rule] : kMayInclude)
        EXPECT_FALSE(sourcesOf(folder).empty()) << folder << " has a rule but no sources";
}

bool mayInclude(const Rule& rule, const std::string& folder, const std::string& header) {
    if (rule.folders.count(folder)) return true;
    return rule.pureCommon && kPureCommon.count(header);
}

TEST(Layering, EachLayerIncludesOnlyTheLayersBelowIt) {
    for (const auto& [folder, rule] : kMayInclude) {
        for (const fs::path& file : sourcesOf(folder)) {
            const std::string text = readAll(file);
            for (std::sregex_iterator it(text.begin(), text.end(), kProjectInclude), end; it != end;
                 ++it) {
                EXPECT_TRUE(mayInclude(rule, folderOf((*it)[1]), (*it)[1]))
                    << file << " includes " << (*it)[0];
            }
        }
    }
}

// The emulated PC and the program ask the host for the time and the files and
// never read the real clock, the time zone, the environment or a file themselves; the shared layer
// and the library tool never open a window (only the window's own files use SDL).
TEST(Layering, TheRealWorldStaysOnTheHostSide) {
    std::vector<std::string> belowTheHost = {"src/platform"};
    for (const std::string& layer : kProgramLayers)
        belowTheHost.push_back(programLayerFolder(layer));
    for (const std::string& folder : belowTheHost) {
        for (const fs::path& file : sourcesOf(folder)) {
            const std::string text = codeOf(file);
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, kRealWorld)) << file << ": " << found.str();
        }
    }
    // Only the window's own folder (host/sdl) may use SDL: the rest of the host side is
    // what the tools link, and the Wayland window loads none of it.
    for (const char* folder : {"src/host/shared", "src/host/native", "src/host/wayland",
                               "src/host/web", "src/common", "tools/tamo-gsl"}) {
        for (const fs::path& file : sourcesOf(folder)) {
            const std::string text = readAll(file);
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, kWindow)) << file << ": " << found.str();
        }
    }
    // The page's build includes nothing of D-Bus: neither its own folder nor
    // what every host has (the system clock is the native program's).
    for (const char* folder : {"src/host/shared", "src/host/web"}) {
        for (const fs::path& file : sourcesOf(folder)) {
            const std::string text = readAll(file);
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, kDBus)) << file << ": " << found.str();
        }
    }
}

TEST(Layering, TheProgramReachesTheHostOnlyThroughThePc) {
    for (const std::string& layer : kProgramLayers) {
        for (const fs::path& file : sourcesOf(programLayerFolder(layer))) {
            const std::string text = codeOf(file);
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, kHostHeaders))
                << file << ": " << found.str();
            EXPECT_FALSE(std::regex_search(text, found, kHostCalls)) << file << ": " << found.str();
        }
    }
}

// The checks themselves must see what they are meant to catch.
TEST(Layering, TheChecksCatchWhatTheyLookFor) {
    const std::string samples[] = {
        "#include <cstdio>", "#include <SDL2/SDL.h>", "  std::getenv(\"HOME\")", "exit (1);",
        "getenv(\"TZ\")",    "std::cerr << x;",       "auto t = time(nullptr);"};
    for (const std::string& sample : samples) {
        EXPECT_TRUE(std::regex_search(sample, kHostHeaders) ||
                    std::regex_search(sample, kHostCalls))
            << sample;
    }
    const std::string fine[] = {"ExitToTextMode();", "rig.time().substr(0, 2)", "#include <string>",
                                "WaitTicks(2);"};
    for (const std::string& sample : fine) {
        EXPECT_FALSE(std::regex_search(sample, kHostHeaders) ||
                     std::regex_search(sample, kHostCalls))
            << sample;
    }
    for (const std::string sample : {"::clock_settime(CLOCK_REALTIME, &ts)",
                                     "std::getenv(\"HOME\")",
                                     "readText(\"/proc/self/status\")",
                                     "std::time(nullptr)",
                                     "file.fd = ::open(path.c_str(), O_RDONLY);",
                                     "int fd = open(name, O_RDWR);",
                                     "return ::openat(folder, name, O_RDONLY);",
                                     "if (::stat(p.c_str(), &st) != 0)",
                                     "{ lstat(p, &st); }",
                                     "(fstat(fd, &st))",
                                     "DIR* d = ::opendir(dir.c_str());",
                                     "while (dirent* e = readdir(d))",
                                     "; ::close(fd);",
                                     "localtime_r(&mtime, &tm);",
                                     "std::tm* tm = std::localtime(&t);",
                                     "= gmtime(&t)",
                                     "= mktime(&tm)",
                                     "std::FILE* f = std::fopen(\"a\", \"r\");",
                                     "std::ifstream in(file);",
                                     "std::filesystem::exists(p)",
                                     "#include <filesystem>",
                                     "#include <sys/stat.h>",
                                     "#include <ctime>"})
        EXPECT_TRUE(std::regex_search(sample, kRealWorld)) << sample;
    for (const std::string sample :
         {"pc_.host().monotonicMicros()", "clock_.now()",
          "std::string time() { return pc->clockService().readTime(); }", "#include <cstdint>",
          "const DosResult opened = dos.open(name, 0);",
          "drive_.read(it->second, destination, count)", "pc_.dos().close(handle)",
          "DosResult Dos::open(std::string_view name, uint8_t mode) {",
          "virtual DriveFile open(const DrivePath& path) = 0;",
          "DosResult read(uint16_t handle, uint8_t* destination,",
          "const DriveEntry entry = drive_.entry(path);", "files->FileOpen(\"a.dat\", handle);"})
        EXPECT_FALSE(std::regex_search(sample, kRealWorld)) << sample;
    for (const std::string sample : {"#include <SDL.h>", "#include \"host/sdl/SdlHost.h\""})
        EXPECT_TRUE(std::regex_search(sample, kWindow)) << sample;
    EXPECT_FALSE(std::regex_search(std::string("#include \"common/IndexedPng.h\""), kWindow));
    EXPECT_FALSE(std::regex_search(std::string("#include \"host/native/OfflineHost.h\""), kWindow));
    EXPECT_TRUE(std::regex_search(std::string("#include <systemd/sd-bus.h>"), kDBus));
    EXPECT_FALSE(std::regex_search(std::regex_replace(std::string("// date and time (2Ah)\nx();"),
                                                      std::regex(R"(//[^\n]*)"), " "),
                                   kRealWorld));
    std::smatch header;
    const std::string include = "#include \"common/Word16.h\"";
    ASSERT_TRUE(std::regex_search(include, header, kProjectInclude));
    EXPECT_TRUE(mayInclude(kMayInclude.at("src/platform"), folderOf(header[1]), header[1]));
    EXPECT_FALSE(mayInclude(kMayInclude.at("src/platform"), "common", "common/AtomicFile.h"));
    EXPECT_FALSE(mayInclude(kMayInclude.at("src/host/native"), "editor", "editor/RunTamo.h"));
    // The host's folders: no include runs back up, and the window and the page
    // do not know each other.
    struct HostCase {
        const char* folder;
        const char* header;
        bool allowed;
    };
    const HostCase hostCases[] = {
        {"src/host/shared", "host/shared/Keys.h", true},
        {"src/host/shared", "host/native/HeadlessHost.h", false},
        {"src/host/shared", "host/sdl/SdlHost.h", false},
        {"src/host/shared", "host/web/WebHost.h", false},
        {"src/host/native", "host/shared/InputQueue.h", true},
        {"src/host/native", "host/sdl/SdlKeys.h", false},
        {"src/host/native", "host/web/DomKeys.h", false},
        {"src/host/sdl", "host/native/Terminal.h", true},
        {"src/host/sdl", "host/web/DomKeys.h", false},
        {"src/host/web", "host/shared/Present.h", true},
        {"src/host/web", "host/native/clocks/Timedated.h", false},
        {"src/host/web", "host/sdl/SdlKeys.h", false},
    };
    for (const HostCase& c : hostCases)
        EXPECT_EQ(mayInclude(kMayInclude.at(c.folder), folderOf(c.header), c.header), c.allowed)
            << c.folder << " including " << c.header;
}

}  // namespace
